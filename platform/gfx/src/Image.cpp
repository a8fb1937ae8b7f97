/*
 * Keeps a picture's pixels with its orientation, stretching caps, frames and metadata, and derives
 * changed pictures by copying the object. The pixels sit behind a shared pointer to const data, so
 * such a copy does not duplicate them and the original stays as it was. width_ and height_ count
 * stored pixels, while size() and the caps are measured on the picture as displayed.
 */
#include "pf/gfx/Image.h"

#include <algorithm>

namespace pf::gfx {

// Both sides are widened before they are multiplied, so the product is not formed in int. A buffer
// of another length gives null, since pixelColor indexes it by width and height alone.
std::shared_ptr<Image> Image::create(int w, int h, Pixels pixels, bool hasAlpha) {
  if (w <= 0 || h <= 0 || pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
    return nullptr;
  return std::make_shared<Image>(w, h, std::make_shared<const Pixels>(std::move(pixels)), hasAlpha);
}

std::shared_ptr<Image> Image::filled(int w, int h, Color color) {
  if (w <= 0 || h <= 0) return nullptr;
  return create(w, h, Pixels(static_cast<std::size_t>(w) * h, color.premultipliedARGB()), color.a < 1);
}

Image::Image(int w, int h, std::shared_ptr<const Pixels> pixels, bool hasAlpha)
    : width_(w), height_(h), pixels_(std::move(pixels)), hasAlpha_(hasAlpha) {}

// The four quarter-turn orientations swap the sides: 400x300 stored pixels under Right are
// displayed as 300x400.
Size Image::size() const {
  switch (orientation_) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
      return {double(height_), double(width_)};
    default:
      return {double(width_), double(height_)};
  }
}

// x and y are stored coordinates; the orientation is not applied to them.
Color Image::pixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  return Color::fromPremultipliedARGB((*pixels_)[static_cast<std::size_t>(y) * width_ + x]);
}

std::shared_ptr<Image> Image::withOrientation(ImageOrientation o) const {
  auto copy = std::make_shared<Image>(*this);
  copy->orientation_ = o;
  return copy;
}

std::shared_ptr<Image> Image::stretchableImage(int left, int top) const {
  Size s = size();
  EdgeInsets caps;
  // The caps leave one unit between them to stretch: a width of 21 with left 10 gives right 10. A
  // left of 21 or more takes the whole width and right becomes 0.
  if (left > 0) {
    caps.left = std::min<double>(left, s.width);
    caps.right = std::max(0.0, s.width - caps.left - 1);
  }
  if (top > 0) {
    caps.top = std::min<double>(top, s.height);
    caps.bottom = std::max(0.0, s.height - caps.top - 1);
  }
  return resizableImage(caps);
}

std::shared_ptr<Image> Image::resizableImage(const EdgeInsets& in) const {
  auto copy = std::make_shared<Image>(*this);
  Size s = size();
  EdgeInsets c{std::max(0.0, in.top), std::max(0.0, in.left), std::max(0.0, in.bottom),
               std::max(0.0, in.right)};
  // Caps that overlap are cut back so that they share the picture.
  if (c.left + c.right > s.width) {
    // Caps of 30 and 10 on a width of 20 give k = 0.5, so 15 and 5. The second is found by
    // subtraction so that the two add up to the width.
    double k = s.width / (c.left + c.right);
    c.left *= k;
    c.right = s.width - c.left;
  }
  if (c.top + c.bottom > s.height) {
    double k = s.height / (c.top + c.bottom);
    c.top *= k;
    c.bottom = s.height - c.top;
  }
  copy->caps_ = c;
  copy->stretchable_ = c != EdgeInsets{};
  return copy;
}

double Image::duration() const {
  double d = 0;
  for (const auto& f : frames_) d += f.delay;
  return d;
}

std::shared_ptr<Image> Image::withFrames(std::vector<ImageFrame> frames) const {
  auto copy = std::make_shared<Image>(*this);
  copy->frames_ = std::move(frames);
  return copy;
}

std::shared_ptr<Image> Image::withMetadata(pf::core::Dictionary metadata) const {
  auto copy = std::make_shared<Image>(*this);
  copy->metadata_ = std::move(metadata);
  return copy;
}

}  // namespace pf::gfx
