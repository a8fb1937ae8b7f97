#pragma once
// Small value types shared by the view classes.

#include <cstdint>

namespace pf::ui {

// Which of a view's margins and sides follow a change of its superview's size.
enum AutoresizingMask : unsigned {
  kAutoresizingNone = 0,
  kAutoresizingFlexibleLeftMargin = 1u << 0,
  kAutoresizingFlexibleWidth = 1u << 1,
  kAutoresizingFlexibleRightMargin = 1u << 2,
  kAutoresizingFlexibleTopMargin = 1u << 3,
  kAutoresizingFlexibleHeight = 1u << 4,
  kAutoresizingFlexibleBottomMargin = 1u << 5,
};

// How a view's content fits its bounds (kept for the views that draw pictures).
enum class ContentMode : int {
  ScaleToFill = 0,
  ScaleAspectFit = 1,
  ScaleAspectFill = 2,
  Redraw = 3,
  Center = 4,
  Top = 5,
  Bottom = 6,
  Left = 7,
  Right = 8,
  TopLeft = 9,
  TopRight = 10,
  BottomLeft = 11,
  BottomRight = 12,
};

// Status-bar (interface) orientations.
enum InterfaceOrientation : int {
  kOrientationUnknown = 0,
  kOrientationPortrait = 1,
  kOrientationPortraitUpsideDown = 2,
  kOrientationLandscapeRight = 3,
  kOrientationLandscapeLeft = 4,
};
inline bool isPortrait(int orientation) { return orientation == 1 || orientation == 2; }
inline bool isLandscape(int orientation) { return orientation == 3 || orientation == 4; }

// The pad's screen in points and its status bar.
inline constexpr double kScreenShortSide = 768;
inline constexpr double kScreenLongSide = 1024;
inline constexpr double kStatusBarHeight = 20;
// Keyboard heights of the pad.
inline constexpr double kKeyboardHeightPortrait = 264;
inline constexpr double kKeyboardHeightLandscape = 352;

enum class AnimationCurve : int { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// Options of block-style view animations.
enum AnimationOptions : unsigned {
  kAnimationOptionLayoutSubviews = 1u << 0,
  kAnimationOptionAllowUserInteraction = 1u << 1,
  kAnimationOptionBeginFromCurrentState = 1u << 2,
  kAnimationOptionRepeat = 1u << 3,
  kAnimationOptionAutoreverse = 1u << 4,
  kAnimationOptionOverrideInheritedDuration = 1u << 5,
  kAnimationOptionOverrideInheritedCurve = 1u << 6,
  kAnimationOptionAllowAnimatedContent = 1u << 7,
  kAnimationOptionCurveEaseInOut = 0u << 16,
  kAnimationOptionCurveEaseIn = 1u << 16,
  kAnimationOptionCurveEaseOut = 2u << 16,
  kAnimationOptionCurveLinear = 3u << 16,
};

}  // namespace pf::ui
