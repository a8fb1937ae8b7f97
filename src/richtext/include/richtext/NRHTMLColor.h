#pragma once
// Colours written as in HTML: "#rrggbb" or "#rgb" (hex digits in either case;
// each pair divided by 255, alpha 1) or one of the sixteen basic HTML colour
// names ("black", "silver", "gray", "white", "maroon", "red", "purple",
// "fuchsia", "green", "lime", "olive", "yellow", "navy", "blue", "teal",
// "aqua"), compared without regard to case.

#include <optional>
#include <string_view>

#include "pf/gfx/Color.h"

// The colour, or nothing for any other string ("none" included).
std::optional<pf::gfx::Color> NRColorFromHTMLString(std::string_view html);
