#include "pictures_ui/NRPictureFlowData.h"

namespace NRPictureFlowImageCell {

void getImageHeightWithoutClipFromCell(pf::gfx::Size* size) {
  if (!size || size->width <= kPictureWidth) return;
  size->height = size->height * (kPictureWidth / size->width);
  size->width = kPictureWidth;
}

bool getImageHeightFromCell(pf::gfx::Size* size) {
  if (!size) return false;
  getImageHeightWithoutClipFromCell(size);
  if (size->height <= kMaxPictureHeight) return false;
  size->height = kMaxPictureHeight;
  return true;
}

float getCellHeight(pf::gfx::Size picture, pf::gfx::Size text) {
  return float(picture.height + 24 + 12 + text.height + 12);
}

}  // namespace NRPictureFlowImageCell
