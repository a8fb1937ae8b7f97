#pragma once
// What the parts of the message cell layout (NRMsgDetailedCellLayout*.cpp)
// share: the measuring helpers and geometry names they use, and the size of
// a nickname in a cell header. Included by those files only.

#include <algorithm>
#include <optional>
#include <string>

#include "CellLayoutMeasure.h"
#include "pf/gfx/Geometry.h"

using cell_layout::bundleImageSize;
using cell_layout::maxYOf;
using cell_layout::measure;
using cell_layout::measureOptional;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace cell_layout {

// A nickname in bold at the font size, never wider than 300 points; zero
// when absent.
inline Size nicknameSize(const std::optional<std::string>& nickname, double fontSize) {
  constexpr double kNicknameMaxWidth = 300;
  Size s = measureOptional(nickname, fontSize, true);
  s.width = std::min(s.width, kNicknameMaxWidth);
  return s;
}

}  // namespace cell_layout
