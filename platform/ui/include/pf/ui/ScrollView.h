#pragma once
// A scroll view: a window on a larger content area. The content offset is
// the bounds origin; the content inset adds room around the content. A
// finger drags the content through the view's own pan recogniser; beyond an
// edge the content follows at half the finger's pace (bouncing), so a pull
// past the top reads a negative offset while the finger is down. On release
// the content decelerates on the injectable clock (or settles on a page, or
// springs back inside the edges) and the delegate hears every step in order:
// will begin dragging, did scroll..., will end dragging (with the velocity and
// a target it may change), did end dragging (will decelerate), will begin
// decelerating, did scroll..., did end decelerating. Zooming scales the view
// the delegate names between the minimum and maximum scales. A mouse wheel or
// a touchpad scrolls the view under the pointer by lines (scrollWheel).

#include <memory>

#include "pf/ui/View.h"

namespace pf::core {
class Timer;
}

namespace pf::ui {

class PanGestureRecognizer;
class PinchGestureRecognizer;
class ScrollView;
class Window;

// Every operation has a default. Not retained by the scroll view.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate();
  virtual void scrollViewDidScroll(ScrollView& scrollView) {}
  virtual void scrollViewWillBeginDragging(ScrollView& scrollView) {}
  // The velocity is in points per second of content movement (positive:
  // the offset grows); the target offset may be changed.
  virtual void scrollViewWillEndDragging(ScrollView& scrollView, pf::gfx::Point velocity,
                                         pf::gfx::Point* targetContentOffset) {}
  virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) {}
  virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {}
  virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView& scrollView) { return nullptr; }
  virtual void scrollViewWillBeginZooming(ScrollView& scrollView, View* view) {}
  virtual void scrollViewDidZoom(ScrollView& scrollView) {}
  virtual void scrollViewDidEndZooming(ScrollView& scrollView, View* view, double scale) {}
  virtual bool scrollViewShouldScrollToTop(ScrollView& scrollView) { return true; }
  virtual void scrollViewDidScrollToTop(ScrollView& scrollView) {}
};

inline constexpr double kScrollViewDecelerationRateNormal = 0.998;
inline constexpr double kScrollViewDecelerationRateFast = 0.99;

class ScrollView : public View {
 public:
  // Seconds of an animated offset change and of springing back inside the edges.
  static constexpr double kScrollAnimationDuration = 0.3;
  static constexpr double kBounceBackDuration = 0.4;
  // With delaysContentTouches, how long a touch on content that can scroll
  // waits before its view sees it (a drag starting in that time scrolls and
  // the view never sees the touch; a touch lifted in that time is a tap).
  static constexpr double kContentTouchDelay = 0.15;
  // Release speeds below this (points per second) do not decelerate.
  static constexpr double kMinimumDecelerationVelocity = 50;

  ScrollView();
  explicit ScrollView(const pf::gfx::Rect& frame);
  ~ScrollView() override;

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  pf::gfx::Size contentSize() const { return contentSize_; }
  void setContentSize(pf::gfx::Size size);
  pf::gfx::Point contentOffset() const { return bounds().origin; }
  // Any offset is taken as it is (also beyond the edges); animated moves on the clock.
  void setContentOffset(pf::gfx::Point offset, bool animated = false);
  pf::gfx::EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(pf::gfx::EdgeInsets inset);
  pf::gfx::EdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(pf::gfx::EdgeInsets i) { indicatorInsets_ = i; }
  // The smallest and largest offsets inside the edges.
  pf::gfx::Point minimumContentOffset() const;
  pf::gfx::Point maximumContentOffset() const;

  bool isScrollEnabled() const { return scrollEnabled_; }
  // Whether a touch on content waits (see kContentTouchDelay): delaying is on
  // and the view can be scrolled.
  bool holdsContentTouches() const;
  void setScrollEnabled(bool v) { scrollEnabled_ = v; }
  bool bounces() const { return bounces_; }
  void setBounces(bool v) { bounces_ = v; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool v) { alwaysBounceVertical_ = v; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool v) { alwaysBounceHorizontal_ = v; }
  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool v) { paging_ = v; }
  bool isDirectionalLockEnabled() const { return directionalLock_; }
  void setDirectionalLockEnabled(bool v) { directionalLock_ = v; }
  bool showsHorizontalScrollIndicator() const { return showsH_; }
  void setShowsHorizontalScrollIndicator(bool v) { showsH_ = v; }
  bool showsVerticalScrollIndicator() const { return showsV_; }
  void setShowsVerticalScrollIndicator(bool v) { showsV_ = v; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool v) { scrollsToTop_ = v; }
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool v) { delaysContentTouches_ = v; }
  bool canCancelContentTouches() const { return canCancelContentTouches_; }
  void setCanCancelContentTouches(bool v);
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double r);

  bool isTracking() const { return dragging_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return motion_ == Motion::Decelerating; }
  // Dragged, decelerating or scrolling by an animated offset.
  bool isMoving() const { return dragging_ || motion_ != Motion::None; }
  bool isZooming() const { return zooming_; }
  bool isZoomBouncing() const { return false; }

  // Moves the least needed to show the rectangle (content coordinates).
  void scrollRectToVisible(const pf::gfx::Rect& rect, bool animated);
  // Scrolls to the top when the delegate agrees (a tap on the status bar).
  void scrollToTop();
  // Stops an animated move or a deceleration where it is.
  void stopScrolling();

  // The wheel, as desktop programs scroll by it: a notch moves the content
  // kWheelNotchLines lines of kWheelLinePoints, at once and inside the edges,
  // with no deceleration after it; a precise wheel or a touchpad sends
  // fractions of a notch and moves in proportion. A paging view turns a page
  // per whole notch instead (fractions add up), animated as a drag released
  // toward that page. The delegate hears each step as a short drag: will
  // begin dragging, did scroll, will end dragging (no velocity; a target it
  // changes is moved to as after a drag), did end dragging. A step that
  // pushes against an edge of a view that bounces pulls the content past it
  // (half a line at most, as a drag pulls there) for one did-scroll, and puts
  // it back at the edge for the next, before anything is drawn: what a
  // delegate does when a drag pulls the end of its content into sight
  // (loading more) the wheel does too.
  static constexpr double kWheelLinePoints = 20;
  static constexpr double kWheelNotchLines = 3;
  // One step of `notches` (positive toward the end of the content: down,
  // right) on this view, along the axes it scrolls on. False, and nothing
  // done, when it takes no part of the step: scrolling is off, the content
  // fits the view along every axis of the step, or a finger drags it.
  bool scrollByWheel(pf::gfx::Point notches);
  // Whether the wheel scrolls this view along an axis: scrolling is on and
  // the content is larger than the view along it (or stands beyond an edge,
  // where a step brings it back inside).
  bool scrollsByWheel(bool horizontally) const;
  // A step of the wheel at a point of the window (window coordinates): each
  // axis of it goes to the innermost scroll view under the point that
  // scrolls along that axis, the view a touch there would reach or one of
  // its ancestors. A step down or up that no view takes there moves the
  // innermost view that scrolls only across (right for down): a mouse has
  // one wheel. Whether a view took a part of it.
  static bool scrollWheel(Window& window, pf::gfx::Point point, pf::gfx::Point notches);

  // Zooming: the delegate's view is scaled about its top-left corner and the
  // content size follows it. Scales outside the limits are clamped. A zoom
  // set by the program keeps the point at the middle of the view there, as
  // far as the edges allow (zoomed out, the content comes back inside them). Two
  // touches pinch the zoom (when the delegate names a view and the limits
  // differ): beyond the limits at half the pace while bouncing, back inside
  // them on release, the offset back inside the edges of the new size; the
  // delegate hears will-begin, did-zoom... and did-end.
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale, bool animated = false);
  double minimumZoomScale() const { return minZoom_; }
  void setMinimumZoomScale(double s);
  double maximumZoomScale() const { return maxZoom_; }
  void setMaximumZoomScale(double s);
  // Zooms so that the rectangle (in the zoomed view's coordinates) fills the view.
  void zoomToRect(const pf::gfx::Rect& rect, bool animated);
  bool bouncesZoom() const { return bouncesZoom_; }
  void setBouncesZoom(bool v) { bouncesZoom_ = v; }

  std::shared_ptr<PanGestureRecognizer> panGestureRecognizer() const;
  std::shared_ptr<PinchGestureRecognizer> pinchGestureRecognizer() const;

  std::shared_ptr<View> hitTest(pf::gfx::Point point, const Event* event) override;
  // A view that grows while nothing moves it brings content larger than
  // itself, scrolled past its new far edges (right, bottom), back to them;
  // the near edges keep a pull, and content that fits is left where it was put.
  void setFrame(const pf::gfx::Rect& frame) override;

  // For subclasses: whether the pan may take this touch (default: yes).
  virtual bool panShouldReceiveTouch(const Touch& touch) { return true; }

 protected:
  // Called after every change of the content offset (before the delegate's did-scroll).
  virtual void contentOffsetDidChange() {}
  // Called after the content size changed.
  virtual void contentSizeDidChange() {}

 private:
  enum class Motion { None, Decelerating, Animating };
  struct PanDelegate;
  void ensurePan() const;
  void handlePan(PanGestureRecognizer& pan);
  void releaseDrag(pf::gfx::Point velocity, pf::gfx::Point target);
  pf::gfx::Point wheelPageTarget(pf::gfx::Point notches);
  void handlePinch(PinchGestureRecognizer& pinch);
  void scaleZoomView(View& view, double scale);
  void applyOffset(pf::gfx::Point offset);
  void keepInsideFarEdges();
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  pf::gfx::Point clampOffset(pf::gfx::Point p) const;
  pf::gfx::Point rubberBand(pf::gfx::Point p) const;
  void startMotion(Motion kind, pf::gfx::Point to, double duration, bool easeOutCubic);
  void step();
  void finishMotion(bool notify);
  void applyZoom(double scale, bool notifyEnd);
  pf::gfx::Point pageTarget(pf::gfx::Point velocity) const;

  std::weak_ptr<ScrollViewDelegate> delegate_;
  pf::gfx::Size contentSize_;
  pf::gfx::EdgeInsets contentInset_, indicatorInsets_;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool paging_ = false;
  bool directionalLock_ = false;
  bool showsH_ = true, showsV_ = true;
  bool scrollsToTop_ = true;
  bool delaysContentTouches_ = true;
  bool canCancelContentTouches_ = true;
  bool bouncesZoom_ = true;
  double decelerationRate_ = kScrollViewDecelerationRateNormal;
  bool dragging_ = false;
  bool zooming_ = false;
  pf::gfx::Point dragStartOffset_;
  pf::gfx::Point wheelPages_;  // the part of a page the wheel has turned (paging)
  bool dragH_ = true, dragV_ = true;
  double zoomScale_ = 1, minZoom_ = 1, maxZoom_ = 1;
  pf::gfx::Size zoomBaseSize_;
  mutable std::shared_ptr<PanGestureRecognizer> pan_;
  mutable std::shared_ptr<PanDelegate> panDelegate_;
  mutable std::shared_ptr<PinchGestureRecognizer> pinch_;
  double pinchStartScale_ = 1;
  // The move in progress.
  Motion motion_ = Motion::None;
  pf::gfx::Point from_, to_;
  double motionStart_ = 0, motionDuration_ = 0;
  bool easeOutCubic_ = true;
  std::shared_ptr<pf::core::Timer> timer_;
};

}  // namespace pf::ui
