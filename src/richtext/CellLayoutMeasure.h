#pragma once
// Measuring helpers shared by the cell layouts: plain text in the system
// fonts, bundle picture sizes and the bottom edge of a set of rectangles.
// Sizes measured from text are rounded up to whole points, so that a box of
// that size holds the whole text.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "pf/gfx/Geometry.h"

namespace cell_layout {

// Whole points upwards, each side (a side within a millionth of a point above
// a whole number stays that number).
pf::gfx::Size roundedUp(pf::gfx::Size size);
double roundedUp(double value);

// The one-line size of the text in the system font (bold when asked); zero
// for an absent or empty text or a size that is not positive.
pf::gfx::Size measure(std::string_view text, double fontSize, bool bold = false);
pf::gfx::Size measureOptional(const std::optional<std::string>& text, double fontSize, bool bold = false);

// The one-line size of a fixed sample text (a string literal whose size caps
// a part of the cell) in the system font: measured once per sample and size,
// then remembered (safe from any thread).
pf::gfx::Size measureSample(const char* sample, double fontSize);

// The line height of the system font of the size, rounded up.
double systemLineHeight(double fontSize);

// The size of the bundle picture; zero when there is none.
pf::gfx::Size bundleImageSize(std::string_view name);

// The largest bottom edge among the rectangles.
double maxYOf(std::initializer_list<pf::gfx::Rect> rects);

// The localised text of the key in the main bundle (the key when missing).
std::string localized(std::string_view key);

}  // namespace cell_layout
