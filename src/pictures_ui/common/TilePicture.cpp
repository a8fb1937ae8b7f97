/*
 * Redraws a picture at tile width, in whole pixels.
 */
#include "TilePicture.h"

#include <algorithm>
#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"

namespace pictures_ui {

std::shared_ptr<const pf::gfx::Image> tilePictureOfWidth(std::shared_ptr<const pf::gfx::Image> image, double width) {
  if (!image) return nullptr;
  const pf::gfx::Size shown = image->size();  // orientation applied
  // Written as negated comparisons so that a NaN size or width also returns the picture unchanged.
  if (!(width > 0) || !(shown.width > width) || !(shown.height > 0)) return image;
  const int w = std::max(1, static_cast<int>(std::lround(width)));
  // Very flat pictures keep one row: 1000 by 1 at width 100 would round to 0.
  const int h = std::max(1, static_cast<int>(std::lround(shown.height * width / shown.width)));
  auto context = pf::gfx::BitmapContext::create(w, h);
  if (!context) return image;
  context->drawImage(*image, pf::gfx::Rect(0, 0, w, h));
  return context->snapshot();
}

}  // namespace pictures_ui
