/*
 * Redraws pictures into new bitmaps: at their displayed size, with rounded corners, or as a
 * thumbnail that is filled completely. Each operation creates a bitmap context, draws the source
 * into it and returns a snapshot, so the source picture is not changed. A null picture or a
 * context that cannot be created gives nullptr.
 */
#include "foundation/NRImageOps.h"

#include <algorithm>
#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"

using pf::gfx::BitmapContext;
using pf::gfx::Image;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

// A bitmap of the picture's displayed size (one pixel per point).
std::unique_ptr<BitmapContext> bitmapFor(const Image& image) {
  const Size size = image.size();
  // The casts drop fractions, so 100.7 by 50.2 gives 100 by 50 pixels; callers then draw to the
  // context's size, not the picture's.
  return BitmapContext::create(static_cast<int>(size.width), static_cast<int>(size.height));
}

// Adds a closed rounded rectangle whose corners are quarter ellipses of
// `ovalWidth` by `ovalHeight`: the rectangle is scaled by the corner sizes
// and rounded with arcs of radius 1.
void addRoundedRectToPath(BitmapContext& context, const Rect& rect, double ovalWidth, double ovalHeight) {
  // Saving and restoring the state keeps the translation and scale below away from the caller's
  // later clip and drawing.
  context.saveGState();
  context.translate(rect.minX(), rect.minY());
  context.scale(ovalWidth, ovalHeight);
  // Lengths are now in units of the corner size: a width of 100 with corners of 10 becomes 10
  // units, and the arcs' radius of 1 stands for 10 pixels.
  const double fw = rect.width() / ovalWidth;
  const double fh = rect.height() / ovalHeight;
  // Starts in the middle of the right edge, so each arc begins and ends on a straight side.
  context.moveTo(fw, fh / 2);
  context.addArcToPoint(fw, fh, fw / 2, fh, 1);
  context.addArcToPoint(0, fh, 0, fh / 2, 1);
  context.addArcToPoint(0, 0, fw / 2, 0, 1);
  context.addArcToPoint(fw, 0, fw, fh / 2, 1);
  context.closePath();
  context.restoreGState();
}

}  // namespace

std::shared_ptr<Image> NRImageOps::imageWithZeroExif(const std::shared_ptr<const Image>& image) {
  if (!image) return nullptr;
  auto context = bitmapFor(*image);
  if (!context) return nullptr;
  context->drawImage(*image, Rect(0, 0, context->width(), context->height()));
  return context->snapshot();
}

std::shared_ptr<Image> NRImageOps::makeRoundCornerImage(const std::shared_ptr<const Image>& image,
                                                        double cornerWidth, double cornerHeight) {
  if (!image) return nullptr;
  auto context = bitmapFor(*image);
  if (!context) return nullptr;
  const Rect bounds(0, 0, context->width(), context->height());
  context->beginPath();
  // If either corner size is zero, negative or NaN, the corners stay square; this also keeps zero
  // out of the divisions in addRoundedRectToPath.
  if (!(cornerWidth > 0) || !(cornerHeight > 0)) {
    context->addRect(bounds);
  } else {
    // Corners reach at most half a side, so opposite arcs can meet but not overlap: 80 on a width
    // of 100 becomes 50.
    addRoundedRectToPath(*context, bounds, std::min(cornerWidth, bounds.width() / 2),
                         std::min(cornerHeight, bounds.height() / 2));
  }
  // The clip must be set before drawing, as it affects only what is drawn afterwards.
  context->clip();
  context->drawImage(*image, bounds);
  return context->snapshot();
}

std::shared_ptr<Image> NRImageOps::getThumbImageWithSameFactor(const std::shared_ptr<const Image>& image,
                                                               Size size) {
  // The negated comparisons turn away NaN as well as zero and negative sizes.
  if (!image || !(size.width > 0) || !(size.height > 0)) return nullptr;
  const Size source = image->size();
  const double w = std::ceil(size.width);
  const double h = std::ceil(size.height);
  auto context = BitmapContext::create(static_cast<int>(w), static_cast<int>(h));
  if (!context) return nullptr;
  // The larger ratio fills the thumbnail and lets the other direction overhang. For 400 by 200
  // into 100 by 100 the ratios are 0.25 and 0.5, so the picture is drawn at 200 by 100.
  const double factor = std::max(w / source.width, h / source.height);
  const double drawnWidth = source.width * factor;
  const double drawnHeight = source.height * factor;
  // Half the overhang is cut on each side to keep the middle, 50 in that example. Truncation keeps
  // the offset on whole pixels: 16.67 becomes 16.
  const double shiftX = std::trunc((drawnWidth - w) / 2);
  const double shiftY = std::trunc((drawnHeight - h) / 2);
  context->drawImage(*image, Rect(-shiftX, -shiftY, drawnWidth, drawnHeight));
  return context->snapshot();
}
