#pragma once
// Small sizing helpers shared by the picture viewers.

#include "pf/gfx/Geometry.h"

namespace pictures_ui {

// The size scaled down (never up, aspect kept) to fit the box: first the
// width, then the height.
inline pf::gfx::Size fitDown(pf::gfx::Size size, pf::gfx::Size box) {
  if (size.width > box.width && size.width > 0) {
    size.height = size.height * box.width / size.width;
    size.width = box.width;
  }
  if (size.height > box.height && size.height > 0) {
    size.width = size.width * box.height / size.height;
    size.height = box.height;
  }
  return size;
}

inline bool isLandscape(int orientation) { return orientation == 3 || orientation == 4; }

}  // namespace pictures_ui
