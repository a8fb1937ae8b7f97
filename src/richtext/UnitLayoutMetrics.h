#pragma once
// Small helpers shared by the unit-table message layouts.

#include <cstdint>

#include "pf/gfx/Geometry.h"

namespace richtext {

// Toward zero, as every measured size is stored.
inline double truncPoints(double value) { return double(static_cast<std::int64_t>(value)); }

// Line height of the system font of the size (0 for a size that is not positive).
double systemLineHeight(double pointSize);

// The line height of the 12-point system font, truncated.
double smallLineHeight();

// The union of two rectangles when both are non-empty, else the first.
inline pf::gfx::Rect joinIfBothNonEmpty(const pf::gfx::Rect& a, const pf::gfx::Rect& b) {
  return (!a.isEmpty() && !b.isEmpty()) ? a.unionWith(b) : a;
}

}  // namespace richtext
