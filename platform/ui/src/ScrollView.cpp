// Scroll views: offsets and insets, dragging with bounce, deceleration,
// paging and animated moves on the clock, the wheel, and zooming.
#include "pf/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/Window.h"

namespace pf::ui {

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

ScrollViewDelegate::~ScrollViewDelegate() = default;

namespace {
constexpr double kFrameInterval = 1.0 / 60;
constexpr double kRubberBandFactor = 0.5;
constexpr double kMaximumDecelerationTime = 3;
}  // namespace

struct ScrollView::PanDelegate : GestureRecognizerDelegate {
  std::weak_ptr<ScrollView> owner;
  bool gestureRecognizerShouldBegin(GestureRecognizer& g) override {
    auto sv = owner.lock();
    if (!sv || !sv->scrollEnabled_) return false;
    auto& pan = static_cast<PanGestureRecognizer&>(g);
    const Point t = pan.translationInView(nullptr);
    const bool h = sv->canScrollHorizontally(), v = sv->canScrollVertically();
    // A stroke mostly along an axis this view cannot move on is left to others.
    if (std::fabs(t.x) > std::fabs(t.y)) return h;
    return v;
  }
  bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override {
    auto sv = owner.lock();
    return sv && sv->panShouldReceiveTouch(touch);
  }
};

ScrollView::ScrollView() : ScrollView(Rect()) {}
ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

ScrollView::~ScrollView() {
  if (timer_) timer_->invalidate();
}

void ScrollView::ensurePan() const {
  if (pan_ || weak_from_this().expired()) return;
  auto self = std::const_pointer_cast<ScrollView>(std::static_pointer_cast<const ScrollView>(shared_from_this()));
  pan_ = std::make_shared<PanGestureRecognizer>();
  panDelegate_ = std::make_shared<PanDelegate>();
  panDelegate_->owner = self;
  pan_->setDelegate(panDelegate_);
  pan_->setCancelsTouchesInView(canCancelContentTouches_);
  std::weak_ptr<ScrollView> weak = self;
  pan_->addTarget(std::weak_ptr<const void>(self), [weak](GestureRecognizer& g) {
    if (auto sv = weak.lock()) sv->handlePan(static_cast<PanGestureRecognizer&>(g));
  });
  self->addGestureRecognizer(pan_);
  pinch_ = std::make_shared<PinchGestureRecognizer>();
  pinch_->addTarget(std::weak_ptr<const void>(self), [weak](GestureRecognizer& g) {
    if (auto sv = weak.lock()) sv->handlePinch(static_cast<PinchGestureRecognizer&>(g));
  });
  self->addGestureRecognizer(pinch_);
}

std::shared_ptr<PinchGestureRecognizer> ScrollView::pinchGestureRecognizer() const {
  ensurePan();
  return pinch_;
}

std::shared_ptr<PanGestureRecognizer> ScrollView::panGestureRecognizer() const {
  ensurePan();
  return pan_;
}

void ScrollView::setCanCancelContentTouches(bool v) {
  canCancelContentTouches_ = v;
  if (pan_) pan_->setCancelsTouchesInView(v);
}

std::shared_ptr<View> ScrollView::hitTest(Point point, const Event* event) {
  ensurePan();
  return View::hitTest(point, event);
}

void ScrollView::setFrame(const Rect& frame) {
  const Size before = bounds().size;
  View::setFrame(frame);
  contentOffsetDidChange();
  // A view that grew (a turn, a panel folded away) shows no blank room past
  // the end of content larger than itself: content scrolled further than now
  // needed comes back to the far edge. A pull past the near edge, and content
  // that fits the view (placed by its owner), are left as they are.
  if (!(bounds().size == before)) keepInsideFarEdges();
}

void ScrollView::keepInsideFarEdges() {
  if (dragging_ || zooming_ || motion_ != Motion::None) return;
  const Point at = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
  const Point inside{hi.x > lo.x && at.x > hi.x ? hi.x : at.x, hi.y > lo.y && at.y > hi.y ? hi.y : at.y};
  if (!(inside == at)) applyOffset(inside);
}

void ScrollView::setContentSize(Size size) {
  if (size == contentSize_) return;
  contentSize_ = size;
  contentSizeDidChange();
}

void ScrollView::setContentInset(pf::gfx::EdgeInsets inset) {
  contentInset_ = inset;
  contentSizeDidChange();
}

void ScrollView::setDecelerationRate(double r) { decelerationRate_ = std::clamp(r, 0.5, 0.9999); }

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
  const Size b = bounds().size;
  const Point lo = minimumContentOffset();
  return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width),
          std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height)};
}

bool ScrollView::canScrollHorizontally() const {
  return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

bool ScrollView::holdsContentTouches() const {
  return delaysContentTouches_ && scrollEnabled_ && (canScrollHorizontally() || canScrollVertically());
}

bool ScrollView::canScrollVertically() const {
  return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

Point ScrollView::clampOffset(Point p) const {
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

// Beyond an edge the content moves half as far as the finger (or stops at
// the edge without bouncing).
Point ScrollView::rubberBand(Point p) const {
  const Point c = clampOffset(p);
  if (!bounces_) return c;
  return {c.x + (p.x - c.x) * kRubberBandFactor, c.y + (p.y - c.y) * kRubberBandFactor};
}

void ScrollView::applyOffset(Point offset) {
  Rect b = bounds();
  if (b.origin == offset) return;
  b.origin = offset;
  auto keep = shared_from_this();
  setBounds(b);
  contentOffsetDidChange();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (motion_ != Motion::None) finishMotion(false);
  if (!animated) {
    applyOffset(offset);
    return;
  }
  startMotion(Motion::Animating, offset, kScrollAnimationDuration, false);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  const Rect b = bounds();
  Point o = b.origin;
  if (rect.maxX() > b.maxX()) o.x = rect.maxX() - b.size.width;
  if (rect.minX() < o.x) o.x = rect.minX();
  if (rect.maxY() > b.maxY()) o.y = rect.maxY() - b.size.height;
  if (rect.minY() < o.y) o.y = rect.minY();
  setContentOffset(clampOffset(o), animated);
}

void ScrollView::scrollToTop() {
  if (!scrollsToTop_) return;
  if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return;
  setContentOffset(Point{contentOffset().x, minimumContentOffset().y}, true);
  if (auto d = delegate()) d->scrollViewDidScrollToTop(*this);
}

void ScrollView::stopScrolling() {
  if (motion_ != Motion::None) finishMotion(false);
}

// --- Moves on the clock ---

void ScrollView::startMotion(Motion kind, Point to, double duration, bool easeOutCubic) {
  if (timer_) timer_->invalidate();
  motion_ = kind;
  from_ = contentOffset();
  to_ = to;
  motionStart_ = pf::core::monotonicNow();
  motionDuration_ = std::max(duration, kFrameInterval);
  easeOutCubic_ = easeOutCubic;
  std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
  timer_ = pf::core::Timer::create(kFrameInterval, true, [weak](pf::core::Timer&) {
    if (auto sv = weak.lock()) sv->step();
  });
  pf::core::RunLoop::main()->addTimer(timer_);
}

void ScrollView::step() {
  if (motion_ == Motion::None) return;
  const double t = std::clamp((pf::core::monotonicNow() - motionStart_) / motionDuration_, 0.0, 1.0);
  double f;
  if (easeOutCubic_) {
    f = 1 - std::pow(1 - t, 3);
  } else {  // ease in and out
    f = t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
  }
  if (t >= 1) {
    finishMotion(true);
    return;
  }
  applyOffset(Point{from_.x + (to_.x - from_.x) * f, from_.y + (to_.y - from_.y) * f});
}

void ScrollView::finishMotion(bool notify) {
  if (timer_) timer_->invalidate();
  timer_.reset();
  const Motion kind = motion_;
  motion_ = Motion::None;
  if (!notify) return;
  auto keep = shared_from_this();
  applyOffset(to_);
  if (auto d = delegate()) {
    if (kind == Motion::Decelerating)
      d->scrollViewDidEndDecelerating(*this);
    else if (kind == Motion::Animating)
      d->scrollViewDidEndScrollingAnimation(*this);
  }
}

// --- Dragging ---

Point ScrollView::pageTarget(Point velocity) const {
  const Size page = bounds().size;
  const Point o = contentOffset();
  auto axis = [](double offset, double pageLen, double v) {
    if (pageLen <= 0) return offset;
    double index = offset / pageLen;
    if (v > kMinimumDecelerationVelocity)
      index = std::ceil(index);
    else if (v < -kMinimumDecelerationVelocity)
      index = std::floor(index);
    else
      index = std::round(index);
    return index * pageLen;
  };
  return clampOffset(Point{axis(o.x, page.width, velocity.x), axis(o.y, page.height, velocity.y)});
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
  auto keep = shared_from_this();
  const View* frameOfReference = superview().get();
  switch (pan.state()) {
    case GestureState::Began: {
      if (motion_ != Motion::None) finishMotion(false);
      dragging_ = true;
      dragStartOffset_ = contentOffset();
      dragH_ = canScrollHorizontally();
      dragV_ = canScrollVertically();
      if (directionalLock_) {
        const Point t = pan.translationInView(frameOfReference);
        if (std::fabs(t.x) > std::fabs(t.y)) dragV_ = false; else dragH_ = false;
      }
      if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
      [[fallthrough]];
    }
    case GestureState::Changed: {
      if (!dragging_) return;
      const Point t = pan.translationInView(frameOfReference);
      Point o{dragH_ ? dragStartOffset_.x - t.x : dragStartOffset_.x,
              dragV_ ? dragStartOffset_.y - t.y : dragStartOffset_.y};
      applyOffset(rubberBand(o));
      break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
      if (!dragging_) return;
      dragging_ = false;
      Point v = pan.velocityInView(frameOfReference);
      if (pan.state() == GestureState::Cancelled) v = {};
      Point velocity{dragH_ ? -v.x : 0, dragV_ ? -v.y : 0};
      const Point now = contentOffset();
      Point target;
      if (paging_) {
        target = pageTarget(velocity);
      } else {
        // Where the content would stop, slowing down by the rate every millisecond.
        const double travel = decelerationRate_ / (1 - decelerationRate_) / 1000;
        const bool fast = std::hypot(velocity.x, velocity.y) >= kMinimumDecelerationVelocity;
        target = fast ? Point{now.x + velocity.x * travel, now.y + velocity.y * travel} : now;
        target = clampOffset(target);
      }
      releaseDrag(velocity, target);
      break;
    }
    default:
      break;
  }
}

// The end of a drag (the finger's or the wheel's): the delegate may change
// where the content goes; it decelerates there, springs back inside the
// edges or settles on a page.
void ScrollView::releaseDrag(Point velocity, Point target) {
  const Point now = contentOffset();
  if (auto d = delegate()) d->scrollViewWillEndDragging(*this, velocity, &target);
  const bool move = !(target == now);
  if (auto d = delegate()) d->scrollViewDidEndDragging(*this, move);
  if (!move) return;
  if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
  const Point c = clampOffset(now);
  double duration;
  if (!(c == now)) {
    duration = kBounceBackDuration;  // springs back inside the edges
  } else if (paging_) {
    duration = kScrollAnimationDuration;
  } else {
    // An ease-out cubic starts at three times its mean speed: match the release speed.
    const double distance = std::hypot(target.x - now.x, target.y - now.y);
    const double speed = std::hypot(velocity.x, velocity.y);
    duration = speed > 0 ? 3 * distance / speed : kBounceBackDuration;
    duration = std::clamp(duration, kBounceBackDuration, kMaximumDecelerationTime);
  }
  startMotion(Motion::Decelerating, target, duration, true);
}

// --- The wheel ---

bool ScrollView::scrollsByWheel(bool horizontally) const {
  if (!scrollEnabled_) return false;
  const Point lo = minimumContentOffset(), hi = maximumContentOffset(), at = contentOffset();
  // Content that fits but was left beyond an edge (the view grew after a
  // step) is brought back inside by the next one, as a drag's end would.
  return horizontally ? hi.x > lo.x || at.x < lo.x || at.x > hi.x : hi.y > lo.y || at.y < lo.y || at.y > hi.y;
}

// A page for each whole notch turned so far along an axis (fractions add up
// until they make one; a turn the other way starts over), counted from the
// page shown or, while the view moves to a page, from that page.
Point ScrollView::wheelPageTarget(Point notches) {
  const Size page = bounds().size;
  const Point at = motion_ != Motion::None ? to_ : contentOffset();
  auto axis = [](double& turned, double n, double offset, double length) {
    if (n == 0 || length <= 0) return offset;
    if ((turned < 0) != (n < 0)) turned = 0;
    turned += n;
    const double pages = std::trunc(turned + std::copysign(1e-9, turned));
    turned -= pages;
    return (std::round(offset / length) + pages) * length;
  };
  return clampOffset(Point{axis(wheelPages_.x, notches.x, at.x, page.width),
                           axis(wheelPages_.y, notches.y, at.y, page.height)});
}

bool ScrollView::scrollByWheel(Point notches) {
  const bool h = notches.x != 0 && scrollsByWheel(true);
  const bool v = notches.y != 0 && scrollsByWheel(false);
  if ((!h && !v) || dragging_ || zooming_) return false;
  notches = Point{h ? notches.x : 0, v ? notches.y : 0};
  auto keep = shared_from_this();
  Point target;
  if (paging_) {
    target = wheelPageTarget(notches);
    const Point heading = motion_ != Motion::None ? to_ : contentOffset();
    if (target == heading) return true;  // less than a page turned so far
  }
  if (motion_ != Motion::None) finishMotion(false);
  const Point from = clampOffset(contentOffset());
  dragging_ = true;
  if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
  if (!paging_) {
    const double step = kWheelLinePoints * kWheelNotchLines;
    const Point wanted{from.x + notches.x * step, from.y + notches.y * step};
    // Past an edge by a line at most, moved as a drag pulls there (half as
    // far): enough to show the edge reached, never a pull that a list takes
    // for a request (such as refreshing it).
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    const Point pulled{std::clamp(wanted.x, lo.x - kWheelLinePoints, hi.x + kWheelLinePoints),
                       std::clamp(wanted.y, lo.y - kWheelLinePoints, hi.y + kWheelLinePoints)};
    applyOffset(rubberBand(pulled));
    applyOffset(clampOffset(wanted));
    target = contentOffset();
  }
  dragging_ = false;
  releaseDrag(Point{}, target);
  return true;
}

bool ScrollView::scrollWheel(Window& window, Point point, Point notches) {
  const auto hit = window.hitTest(window.convertPointFromView(point, nullptr), nullptr);
  auto scrollerAlong = [&hit](bool horizontally) -> std::shared_ptr<ScrollView> {
    for (auto view = hit; view; view = view->superview())
      if (auto sv = std::dynamic_pointer_cast<ScrollView>(view); sv && sv->scrollsByWheel(horizontally)) return sv;
    return nullptr;
  };
  const auto across = notches.x != 0 ? scrollerAlong(true) : nullptr;
  const auto down = notches.y != 0 ? scrollerAlong(false) : nullptr;
  if (notches.y != 0 && !down) {
    // A mouse has one wheel: where nothing scrolls down, it moves the
    // innermost view that scrolls only across (a row of pages), down as right.
    for (auto view = hit; view; view = view->superview())
      if (auto sv = std::dynamic_pointer_cast<ScrollView>(view);
          sv && sv->scrollsByWheel(true) && !sv->scrollsByWheel(false)) {
        if (!across || across == sv) return sv->scrollByWheel(Point{notches.x + notches.y, 0});
        break;
      }
  }
  if (across && across == down) return across->scrollByWheel(notches);
  bool took = false;
  if (down) took = down->scrollByWheel(Point{0, notches.y});
  if (across) took = across->scrollByWheel(Point{notches.x, 0}) || took;
  return took;
}

// --- Zooming ---

void ScrollView::setMinimumZoomScale(double s) { minZoom_ = s > 0 ? s : minZoom_; }
void ScrollView::setMaximumZoomScale(double s) { maxZoom_ = s > 0 ? s : maxZoom_; }

void ScrollView::applyZoom(double scale, bool notifyEnd) {
  auto d = delegate();
  auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
  scale = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
  if (!view) {
    zoomScale_ = scale;
    return;
  }
  auto keep = shared_from_this();
  // A move still running (the scroll of an earlier zoom to a rectangle)
  // would carry the content on to where that zoom wanted it.
  if (!dragging_ && motion_ != Motion::None) finishMotion(false);
  zooming_ = true;
  d->scrollViewWillBeginZooming(*this, view.get());
  const Size b = bounds().size;
  const Point at = contentOffset();
  const double before = zoomScale_ > 0 ? zoomScale_ : 1;
  // The point at the middle of the view stays there, as far as the edges
  // allow: zoomed out again, the content comes back inside them rather than
  // standing off the view at the offset of the closer zoom.
  const Point middle{(at.x + b.width / 2) / before, (at.y + b.height / 2) / before};
  scaleZoomView(*view, scale);
  if (!dragging_)
    applyOffset(clampOffset(Point{middle.x * scale - b.width / 2, middle.y * scale - b.height / 2}));
  d->scrollViewDidZoom(*this);
  zooming_ = false;
  if (notifyEnd) d->scrollViewDidEndZooming(*this, view.get(), scale);
}

void ScrollView::setZoomScale(double scale, bool) { applyZoom(scale, true); }

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
  if (rect.isEmpty()) return;
  const Size b = bounds().size;
  const double scale = std::clamp(std::min(b.width / rect.size.width, b.height / rect.size.height), minZoom_,
                                  std::max(minZoom_, maxZoom_));
  applyZoom(scale, true);
  const Point centre{rect.midX() * scale, rect.midY() * scale};
  setContentOffset(clampOffset(Point{centre.x - b.width / 2, centre.y - b.height / 2}), animated);
}

void ScrollView::scaleZoomView(View& view, double scale) {
  const Size base = view.bounds().size;
  view.setTransform(pf::gfx::AffineTransform::scale(scale, scale));
  view.setCenter(Point{base.width * scale / 2, base.height * scale / 2});
  zoomScale_ = scale;
  setContentSize(Size{base.width * scale, base.height * scale});
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch) {
  auto d = delegate();
  auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
  if (!view) return;
  auto keep = shared_from_this();
  const double lo = minZoom_, hi = std::max(minZoom_, maxZoom_);
  switch (pinch.state()) {
    case GestureState::Began:
      if (lo == hi) return;  // a locked zoom is not pinched
      pinchStartScale_ = zoomScale_;
      zooming_ = true;
      d->scrollViewWillBeginZooming(*this, view.get());
      [[fallthrough]];
    case GestureState::Changed: {
      if (!zooming_) return;
      double target = pinchStartScale_ * pinch.scale();
      if (bouncesZoom_) {
        if (target > hi) target = hi + (target - hi) / 2;
        if (target < lo) target = lo - (lo - target) / 2;
      } else {
        target = std::clamp(target, lo, hi);
      }
      scaleZoomView(*view, target);
      d->scrollViewDidZoom(*this);
      return;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
      if (!zooming_) return;
      const double settled = std::clamp(zoomScale_, lo, hi);
      if (settled != zoomScale_) {
        scaleZoomView(*view, settled);
        d->scrollViewDidZoom(*this);
      }
      zooming_ = false;
      // Released, the content comes back inside the edges of its new size.
      if (!dragging_ && motion_ == Motion::None) applyOffset(clampOffset(contentOffset()));
      d->scrollViewDidEndZooming(*this, view.get(), settled);
      return;
    }
    default:
      return;
  }
}

}  // namespace pf::ui
