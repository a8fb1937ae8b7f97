// Image views: content modes and frame animation on the clock.
#include "pf/ui/ImageView.h"

#include <algorithm>
#include <cmath>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"

namespace pf::ui {

using pf::gfx::Rect;
using pf::gfx::Size;

// Places an image of the given size in b. The result may reach outside b, as nothing is clipped
// here.
Rect rectForContentMode(ContentMode mode, Size img, const Rect& b) {
  const double w = img.width, h = img.height;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      // An image without area would divide by zero below, so the bounds are returned instead.
      if (w <= 0 || h <= 0) return b;
      const double sx = b.size.width / w, sy = b.size.height / h;
      // For a 200x100 image in a 100x100 box, fit takes 0.5 and gives 100x50 at y = 25; fill takes
      // 1 and gives 200x100 at x = -50.
      const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      return Rect(b.midX() - w * s / 2, b.midY() - h * s / 2, w * s, h * s);
    }
    default:
      break;
  }
  // The remaining modes keep the image's own size. Both axes start centred and each case moves
  // only the axes it names, so Top stays centred across.
  double x = b.midX() - w / 2, y = b.midY() - h / 2;
  switch (mode) {
    case ContentMode::Top: y = b.minY(); break;
    case ContentMode::Bottom: y = b.maxY() - h; break;
    case ContentMode::Left: x = b.minX(); break;
    case ContentMode::Right: x = b.maxX() - w; break;
    case ContentMode::TopLeft: x = b.minX(); y = b.minY(); break;
    case ContentMode::TopRight: x = b.maxX() - w; y = b.minY(); break;
    case ContentMode::BottomLeft: x = b.minX(); y = b.maxY() - h; break;
    case ContentMode::BottomRight: x = b.maxX() - w; y = b.maxY() - h; break;
    default: break;
  }
  return Rect(x, y, w, h);
}

ImageView::ImageView() : ImageView(Rect()) {}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

ImageView::ImageView(ImageRef image, ImageRef highlightedImage) : ImageView(Rect()) {
  // The size has to be read before image is moved from.
  if (image) setFrame(Rect(pf::gfx::Point{0, 0}, image->size()));
  image_ = std::move(image);
  highlightedImage_ = std::move(highlightedImage);
}

ImageView::~ImageView() {
  // Stops the repeating timer, which was also handed to the main run loop.
  if (timer_) timer_->invalidate();
}

void ImageView::setImage(ImageRef image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(ImageRef image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool h) {
  highlighted_ = h;
  setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<ImageRef> images) {
  animationImages_ = std::move(images);
  if (animationImages_.empty()) stopAnimating();
}

// The duration covers one pass over the images: 12 images in 0.6 s give 0.05 s each. Without a
// positive duration each frame lasts 1/30 s.
double ImageView::frameDuration() const {
  const double n = static_cast<double>(animationImages_.size());
  return animationDuration_ > 0 ? animationDuration_ / n : 1.0 / 30;
}

// Calling this while animating changes nothing, so the start time is kept. The view must already
// be owned by a shared_ptr, because shared_from_this is used; that rules out a call from a
// constructor.
void ImageView::startAnimating() {
  if (animationImages_.empty() || animating_) return;
  animating_ = true;
  startTime_ = pf::core::monotonicNow();
  std::weak_ptr<ImageView> weak = std::static_pointer_cast<ImageView>(shared_from_this());
  timer_ = pf::core::Timer::create(frameDuration(), true, [weak](pf::core::Timer&) {
    // The weak reference keeps the timer from holding the view alive.
    auto self = weak.lock();
    if (!self) return;
    self->setNeedsDisplay();
    if (self->currentAnimationFrame() < 0) self->stopAnimating();
  });
  pf::core::RunLoop::main()->addTimer(timer_);
  setNeedsDisplay();
}

void ImageView::stopAnimating() {
  // The timer goes before the flag is tested, and the redraw is asked for only if an animation was
  // running, so repeated calls are harmless.
  if (timer_) timer_->invalidate();
  timer_.reset();
  if (!animating_) return;
  animating_ = false;
  setNeedsDisplay();
}

int ImageView::currentAnimationFrame() const {
  if (!animating_ || animationImages_.empty()) return -1;
  const double elapsed = pf::core::monotonicNow() - startTime_;
  const double frame = frameDuration();
  const auto n = static_cast<long long>(animationImages_.size());
  // The frame follows from elapsed time, so late ticks skip frames and do not slow the animation.
  // The small term keeps a tick that rounds to just under a boundary, such as 2.9999999999, from
  // showing the previous frame.
  const auto index = static_cast<long long>(std::floor(elapsed / frame + 1e-9));
  // With 4 images and a repeat count of 2, index 8 ends the animation; a count of zero or less
  // repeats without end.
  if (repeatCount_ > 0 && index >= n * repeatCount_) return -1;
  return static_cast<int>(index % n);
}

// A running animation wins over the highlighted image, which wins over the plain one; when the
// animation ends, the view falls back to those.
ImageRef ImageView::displayedImage() const {
  const int frame = currentAnimationFrame();
  if (frame >= 0) return animationImages_[static_cast<std::size_t>(frame)];
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{0, 0}; }

void ImageView::drawRect(pf::gfx::BitmapContext& ctx, const Rect&) {
  auto img = displayedImage();
  if (!img) return;
  const Rect b = bounds();
  ctx.saveGState();
  // Aspect fill and the unscaled modes can draw past the bounds; the saved state keeps this clip
  // from reaching later drawing.
  if (clipsToBounds()) ctx.clipToRect(b);
  ctx.drawImage(*img, rectForContentMode(contentMode(), img->size(), b));
  ctx.restoreGState();
}

}  // namespace pf::ui
