#pragma once
// Measuring helpers shared by the cell layouts: plain text in the system
// fonts, bundle picture sizes and the bottom edge of a set of rectangles.
// Sizes measured from text are truncated to whole points.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "pf/gfx/Geometry.h"

namespace cell_layout {

// Whole points towards zero, each side.
pf::gfx::Size truncated(pf::gfx::Size size);

// The one-line size of the text in the system font (bold when asked); zero
// for an absent or empty text or a size that is not positive.
pf::gfx::Size measure(std::string_view text, double fontSize, bool bold = false);
pf::gfx::Size measureOptional(const std::optional<std::string>& text, double fontSize, bool bold = false);

// The line height of the system font of the size, truncated.
double systemLineHeight(double fontSize);

// The size of the bundle picture; zero when there is none.
pf::gfx::Size bundleImageSize(std::string_view name);

// The largest bottom edge among the rectangles.
double maxYOf(std::initializer_list<pf::gfx::Rect> rects);

// The localised text of the key in the main bundle (the key when missing).
std::string localized(std::string_view key);

}  // namespace cell_layout
