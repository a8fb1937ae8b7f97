#include "pictures/ImageScrollView.h"

#include <algorithm>

#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Touch.h"
#include "pictures/ImageScrollViewDelegate.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

ImageScrollView::ImageScrollView(const Rect& frame) : pf::ui::ScrollView(frame) {
  setShowsVerticalScrollIndicator(false);
  setShowsHorizontalScrollIndicator(false);
  setBouncesZoom(true);
  setDecelerationRate(pf::ui::kScrollViewDecelerationRateFast);
}

ImageScrollView::~ImageScrollView() { cancelSingleTap(); }

void ImageScrollView::cancelSingleTap() {
  if (singleTap_) singleTap_->invalidate();
  singleTap_.reset();
}

void ImageScrollView::singleTapped() {
  singleTap_.reset();
  auto keep = shared_from_this();
  auto d = imageScrollDelegate();
  if (d && d->respondsToScrollViewClicked()) d->scrollViewClicked();
  if (d && spaceClickCloseView_) d->scrollViewClose();
}

void ImageScrollView::displayImage(const std::shared_ptr<const pf::gfx::Image>& image, bool animation) {
  if (imageView_) {
    imageView_->removeFromSuperview();
    imageView_.reset();
  }
  setZoomScale(1.0);
  imageView_ = std::make_shared<pf::ui::ImageView>(image);
  imageView_->setBackgroundColor(pf::gfx::Color{247 / 255.0, 247 / 255.0, 247 / 255.0, 1.0});
  addSubview(imageView_);
  setContentSize(image ? image->size() : Size{});
  setImageFullScreen();
  if (animation) {
    imageView_->setAlpha(0.5);
    auto view = imageView_;
    pf::ui::View::animateWithDuration(0.5, [view] { view->setAlpha(1.0); });
  }
}

void ImageScrollView::applyFit(double s) {
  setMaximumZoomScale(std::max(2.0, s));
  setMinimumZoomScale(std::min(0.5, s));
  setZoomScale(s);
  // The picture took a new size: centred again at the next layout.
  setNeedsLayout();
}

void ImageScrollView::setImageFullScreen() {
  if (!imageView_) return;
  const Size image = imageView_->bounds().size;
  if (image.width <= 0 || image.height <= 0) return;
  const Size b = bounds().size;
  applyFit(std::min({1.0, b.width / image.width, b.height / image.height}));
}

void ImageScrollView::setImageFitScreenHorizontally() {
  if (!imageView_) return;
  const Size image = imageView_->bounds().size;
  if (image.width <= 0) return;
  applyFit(std::min(1.0, bounds().size.width / image.width));
}

void ImageScrollView::lockTheMidImageScale() {
  if (!imageView_) return;
  const Size image = imageView_->bounds().size;
  if (image.width <= 0) return;
  const double s = std::min(1.0, bounds().size.width / image.width);
  const Size c{image.width * s, image.height * s};
  setContentSize(c);
  // The picture takes the fitted size itself: an owner that zooms no view
  // (the middle-size viewer) would otherwise show it at full size, cut by
  // the frame; for an owner that zooms it, the zoom scale below does it.
  auto d = delegate();
  if (!d || d->viewForZoomingInScrollView(*this) != imageView_)
    imageView_->setFrame(Rect(imageView_->frame().origin, c));
  Rect f = frame();
  if (c.height < f.size.height) {
    f.origin.y += (f.size.height - c.height + 1) / 2;
    f.size.height = c.height + 2;
    setFrame(f);
  }
  setZoomScale(s);
  const double locked = zoomScale();
  setMinimumZoomScale(locked);
  setMaximumZoomScale(locked);
}

void ImageScrollView::scrollImageToTop() {
  if (!imageView_) return;
  // The picture's left edge, as far as the content can be scrolled: a
  // picture narrower than the view stays centred in it, not shifted off
  // its left side by the margin that centres it.
  const double widest = std::max(0.0, contentSize().width - bounds().size.width);
  setContentOffset(Point{std::clamp(imageView_->frame().origin.x, 0.0, widest), 0});
}

void ImageScrollView::contentSizeDidChange() { setNeedsLayout(); }

void ImageScrollView::layoutSubviews() {
  pf::ui::ScrollView::layoutSubviews();
  if (!imageView_) return;
  const Size b = bounds().size;
  // The frame is the zoomed one; the centre moves it without touching the zoom.
  const Size size = imageView_->frame().size;
  const double x = b.width > size.width ? (b.width - size.width) / 2 : 0;
  const double y = b.height > size.height ? (b.height - size.height) / 2 : 0;
  imageView_->setCenter(Point{x + size.width / 2, y + size.height / 2});
}

void ImageScrollView::touchesBegan(const pf::ui::TouchSet&, const pf::ui::Event&) {
  // Another tap came before the last one was taken as a single tap: it is
  // the second of a double tap (or a tap of its own, answered when it ends).
  cancelSingleTap();
}

void ImageScrollView::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  if (touches.empty() || !touches.front()) return;
  auto keep = shared_from_this();
  const auto& touch = touches.front();
  const Point at = touch->locationInView(this);
  auto d = imageScrollDelegate();
  switch (touch->tapCount()) {
    case 1:
      if (d && d->respondsToTouchesOnImageViewEnded()) {
        d->touchesOnImageViewEnded(touches, event);
        return;
      }
      // Answered once the time for a second tap has passed without one.
      cancelSingleTap();
      if (!d) return;
      {
        std::weak_ptr<ImageScrollView> weak = std::static_pointer_cast<ImageScrollView>(shared_from_this());
        singleTap_ = pf::core::Timer::create(pf::ui::TapGestureRecognizer::kMaximumTapInterval, false,
                                             [weak](pf::core::Timer&) {
                                               if (auto self = weak.lock()) self->singleTapped();
                                             });
        pf::core::RunLoop::main()->addTimer(singleTap_);
      }
      return;
    case 2:
      if (d && d->respondsToTouchesOnImageViewEnded()) {
        d->touchesOnImageViewEnded(touches, event);
        return;
      }
      if (imageView_ && imageView_->frame().contains(at)) setZoomScale(zoomScale() == 1.0 ? 2.0 : 1.0, true);
      return;
    default:
      return;
  }
}
