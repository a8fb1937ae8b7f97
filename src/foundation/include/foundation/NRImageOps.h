#pragma once
// Picture operations shared by the screens: an upright copy without
// orientation, a copy clipped to a rounded rectangle, and a thumbnail that a
// picture fills. Every result is a new picture of premultiplied ARGB pixels
// (one point is one pixel) with the orientation Up; the source is not
// changed. Safe on any thread (each call draws into a bitmap of its own).

#include <memory>

#include "pf/gfx/Geometry.h"

namespace pf::gfx {
class Image;
}  // namespace pf::gfx

class NRImageOps {
 public:
  NRImageOps() = delete;

  // The picture redrawn at its displayed pixel size, so that the stored
  // pixels are upright and it carries no orientation (nor the metadata of
  // its file). nullptr for no picture.
  static std::shared_ptr<pf::gfx::Image> imageWithZeroExif(const std::shared_ptr<const pf::gfx::Image>& image);

  // The picture (as displayed) clipped to a rounded rectangle of its own
  // size whose corners are quarter ellipses `cornerWidth` wide and
  // `cornerHeight` high; outside the clip the pixels are clear. A corner
  // size of 0 or less clips to the plain rectangle. Corners larger than half
  // the picture's side are reduced to half of it, so the outline stays a
  // rounded rectangle (or an ellipse). nullptr for no picture.
  static std::shared_ptr<pf::gfx::Image> makeRoundCornerImage(const std::shared_ptr<const pf::gfx::Image>& image,
                                                              double cornerWidth, double cornerHeight);

  // A thumbnail of exactly `size` (whole points; a fractional side is
  // rounded up) that the picture covers: the picture is scaled by the larger
  // of the two side ratios and centred, the overflow cut off equally on both
  // sides (the shift is truncated to whole points). nullptr for no picture
  // or a side that is not positive.
  static std::shared_ptr<pf::gfx::Image> getThumbImageWithSameFactor(
      const std::shared_ptr<const pf::gfx::Image>& image, pf::gfx::Size size);
};
