#pragma once
// The simulated on-screen keyboard of the pad: 264 points high in portrait,
// 352 in landscape, sliding up from the bottom of the screen in 0.25
// seconds. Showing posts "UIKeyboardWillShowNotification" at once and
// "UIKeyboardDidShowNotification" when the slide ends; hiding posts the two
// hide notifications the same way. The user info holds the begin and end
// frames (window coordinates of the current orientation, as rectangle
// strings "{{x, y}, {w, h}}"), the duration and the curve. While it is up the
// keyboard lives in a window of its own above the others.

#include <memory>
#include <string>

#include "pf/gfx/Geometry.h"

namespace pf::ui {

class View;
class Window;

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
inline constexpr const char* kKeyboardBoundsUserInfoKey = "UIKeyboardBoundsUserInfoKey";
inline constexpr const char* kKeyboardCenterBeginUserInfoKey = "UIKeyboardCenterBeginUserInfoKey";
inline constexpr const char* kKeyboardCenterEndUserInfoKey = "UIKeyboardCenterEndUserInfoKey";
inline constexpr double kKeyboardAnimationDuration = 0.25;

// Rectangles and points in user-info dictionaries.
std::string stringFromRect(const pf::gfx::Rect& r);
std::string stringFromPoint(pf::gfx::Point p);
// False when the text is not of the form written above.
bool rectFromString(const std::string& text, pf::gfx::Rect* out);
bool pointFromString(const std::string& text, pf::gfx::Point* out);

class Keyboard {
 public:
  Keyboard();
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Showing when shown (or hiding when hidden) does nothing.
  void show(bool animated = true);
  void hide(bool animated = true);
  // Hides the keyboard when nothing takes typed text: no first responder,
  // or one that is no longer in a window. Called when a page goes (a
  // presented controller dismissed, a navigation transition ended), so
  // that a keyboard a form sheet kept up does not outlive what it was for.
  void hideIfNothingTypes(bool animated = true);
  // Shown from show() until hide(), also while sliding.
  bool isVisible() const { return visible_; }
  // The keyboard's frame when fully shown, for the current orientation.
  pf::gfx::Rect shownFrame() const;
  static double heightForOrientation(int orientation);

  // While shown: the keyboard's window and the keyboard view in it.
  std::shared_ptr<Window> window() const { return visible_ ? window_ : nullptr; }
  std::shared_ptr<View> keyboardView() const { return visible_ ? view_ : nullptr; }

  // Follows a rotation while shown (called by the application): posts the
  // two hide notifications with the old frame at once, moves to the new
  // orientation, and posts the two show notifications with the new frame on
  // the next pass of the main run loop, after the interface's own layout.
  void orientationChanged();

 private:
  void ensureWindow();
  bool visible_ = false;
  std::shared_ptr<unsigned> generation_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<View> view_;
};

}  // namespace pf::ui
