/*
 * Holds one of two web panels and moves it in and out at the right edge of the screen. Creation
 * picks the panel by content type, and showInSuperView places the container just off screen and
 * slides it to rest. Swipes, timeline drags and status bar turns then move it, with isMoveToMid_
 * recording whether the tall panel is tucked half away in portrait. Closing runs in two stages: a
 * slide out, then the release of the panel and a call to the delegate. Once isClosing_ is set,
 * further swipes and close requests are ignored.
 */
#include "discovery_ui/NROperationContainerView.h"

#include "app_shell_ui/NRBaseUIViewController.h"
#include "discovery_ui/NROlympicTipView.h"
#include "discovery_ui/NROlympicWeiGuanView.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;
using pf::gfx::Size;

NROperationContainerViewDelegate::~NROperationContainerViewDelegate() = default;

std::shared_ptr<NROperationContainerView> NROperationContainerView::initWithFrame(const Rect& frame,
                                                                                   const std::string& url,
                                                                                   int contentType) {
  auto container = std::make_shared<NROperationContainerView>(frame);
  container->build(url, contentType);
  return container;
}

NROperationContainerView::NROperationContainerView(const Rect& frame) : pf::ui::View(frame) {}

NROperationContainerView::~NROperationContainerView() {
  // Observers are registered under this raw pointer, so they must be removed before the address
  // can be reused by another object.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  // The casts give both pointers the common base type, which the braced list needs. Either one may
  // be null, since only one panel is created and closing releases it.
  for (auto& w : {std::static_pointer_cast<NROlympicView>(olympicWeiGuanWebView_),
                  std::static_pointer_cast<NROlympicView>(olympicTipWebView_)}) {
    if (!w) continue;
    w->setDelegate(nullptr);
    w->removeFromSuperview();
  }
}

std::shared_ptr<pf::ui::View> NROperationContainerView::self() {
  return std::static_pointer_cast<pf::ui::View>(shared_from_this());
}

int NROperationContainerView::orientationNow() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }

void NROperationContainerView::build(const std::string& url, int contentType) {
  isMoveToMid_ = false;
  auto self = std::static_pointer_cast<NROperationContainerView>(shared_from_this());
  leftSwipeGesture_ = std::make_shared<pf::ui::SwipeGestureRecognizer>();
  leftSwipeGesture_->setDirection(pf::ui::kSwipeDirectionLeft);
  rightSwipeGesture_ = std::make_shared<pf::ui::SwipeGestureRecognizer>();
  rightSwipeGesture_->setDirection(pf::ui::kSwipeDirectionRight);
  for (auto& g : {leftSwipeGesture_, rightSwipeGesture_}) {
    g->addTarget(self, &NROperationContainerView::swipeTriggered);
    addGestureRecognizer(g);
  }
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The notification center keeps these handlers, so they capture a weak pointer; a strong one
  // would stop the destructor, and with it the removal of the observers, from ever running.
  std::weak_ptr<NROperationContainerView> weak = self;
  center.addObserver(static_cast<const void*>(this), kTimelineBeginDraggingNotification,
                     [weak](const pf::core::Notification&) {
                       if (auto c = weak.lock()) c->operationContainerViewToHalfScreen();
                     });
  // The root page turns its fixed parts only; the container follows the
  // status bar's turn itself.
  center.addObserver(static_cast<const void*>(this), pf::ui::kApplicationWillChangeStatusBarOrientationNotification,
                     [weak](const pf::core::Notification& n) {
                       auto c = weak.lock();
                       // A container that is not on screen ignores the turn, since showInSuperView
                       // reads the orientation afresh.
                       if (!c || !c->superview()) return;
                       c->layoutSubviewsToOrientation(
                           static_cast<int>(n.userInfo[pf::ui::kApplicationStatusBarOrientationUserInfoKey].toInt64()));
                     });

  currentContentType_ = contentType;
  // The frame may still be empty here, as it is when the host creates the container. The panel
  // gets its real frame in showInSuperView.
  const Rect inner(0, 0, frame().size.width, frame().size.height);
  // For a content type other than these two no panel is made, so widget() returns null and its
  // callers have to check.
  if (contentType == kTipWidget) {
    olympicTipWebView_ = NROlympicTipView::initWithFrame(inner, url);
    olympicTipWebView_->setDelegate(self);
    addSubview(olympicTipWebView_);
  } else if (contentType == kTallPanel) {
    olympicWeiGuanWebView_ = NROlympicWeiGuanView::initWithFrame(inner, url);
    olympicWeiGuanWebView_->setDelegate(self);
    addSubview(olympicWeiGuanWebView_);
  }
}

// Returns null for an unknown content type and again after closing has released the panel.
std::shared_ptr<NROlympicView> NROperationContainerView::widget() const {
  if (olympicWeiGuanWebView_) return olympicWeiGuanWebView_;
  return olympicTipWebView_;
}

Size NROperationContainerView::screenSize(int orientation) {
  return pf::ui::isPortrait(orientation) ? Size{768, 1024} : Size{1024, 768};
}

// The x position is the full screen width, so the container starts just past the right edge. Size
// and y match restFrame, which keeps the slide purely horizontal; change the two together.
Rect NROperationContainerView::startFrame(int orientation) const {
  const Size s = screenSize(orientation);
  if (currentContentType_ == kTipWidget) {
    return pf::ui::isPortrait(orientation) ? Rect(s.width, 754, 194, 114) : Rect(s.width, 498, 334, 114);
  }
  return Rect(s.width, 10, 334, s.height - 40);
}

Rect NROperationContainerView::restFrame(int orientation) const {
  const Size s = screenSize(orientation);
  const bool portrait = pf::ui::isPortrait(orientation);
  if (currentContentType_ == kTipWidget) {
    // Both offsets leave a gap of 10 at the right: in portrait 768 - 204 = 564 and 564 + 194 =
    // 758, in landscape 1024 - 344 = 680 and 680 + 334 = 1014.
    return portrait ? Rect(s.width - 204, 754, 194, 114) : Rect(s.width - 344, 498, 334, 114);
  }
  // In portrait the tall panel rests flush with the edge at 768 - 334 = 434, or at 768 - 220 = 548
  // when tucked away, which leaves 220 of its 334 visible. Landscape ignores the flag but does not
  // clear it, so turning back to portrait restores the tucked position.
  if (portrait) return Rect(isMoveToMid_ ? s.width - 220 : s.width - 334, 10, 334, s.height - 40);
  return Rect(s.width - 344, 10, 334, s.height - 40);
}

void NROperationContainerView::showInSuperView(const std::shared_ptr<pf::ui::View>& superview,
                                               const std::shared_ptr<pf::ui::View>& sibling) {
  if (!superview) return;
  const int orientation = orientationNow();
  // The starting frame is set outside the animation so that the slide has a position to start
  // from. The panel then takes its size from the container's new bounds.
  setFrame(startFrame(orientation));
  if (auto w = widget()) w->setFrame(bounds());
  // The sibling is usable as a reference only if it lies in the same superview; otherwise the
  // container is simply added as the last subview.
  if (sibling && sibling->superview() == superview)
    superview->insertSubviewAbove(self(), sibling);
  else
    superview->addSubview(self());
  std::weak_ptr<pf::ui::View> weak = self();
  const Rect rest = restFrame(orientation);
  pf::ui::View::animateWithDuration(kSlideSeconds, [weak, rest] {
    if (auto v = weak.lock()) v->setFrame(rest);
  });
}

void NROperationContainerView::layoutSubviewsToOrientation(int orientation) {
  // The order matters: the container's frame determines bounds(), the panel takes that as its
  // frame, and only then does the panel arrange its contents.
  setFrame(restFrame(orientation));
  if (auto w = widget()) {
    w->setFrame(bounds());
    w->layoutForOrientationInterface(orientation);
  }
}

void NROperationContainerView::slideToX(double x) {
  std::weak_ptr<pf::ui::View> weak = self();
  pf::ui::View::animateWithDuration(kSlideSeconds, [weak, x] {
    auto v = weak.lock();
    if (!v) return;
    // The frame is read inside the block, so only x changes and the current y and size are kept.
    Rect f = v->frame();
    f.origin.x = x;
    v->setFrame(f);
  });
}

void NROperationContainerView::operationContainerViewToHalfScreen() {
  const int orientation = orientationNow();
  // Timeline drags and right swipes both lead here. Only the tall panel in portrait has a tucked
  // position, and the flag keeps repeated drag notifications from starting the slide again.
  if (!pf::ui::isPortrait(orientation) || currentContentType_ != kTallPanel || isMoveToMid_ || isClosing_) return;
  isMoveToMid_ = true;
  slideToX(screenSize(orientation).width - 220);
}

void NROperationContainerView::swipeTriggered(pf::ui::GestureRecognizer& g) {
  if (isClosing_) return;
  const int orientation = orientationNow();
  const bool portrait = pf::ui::isPortrait(orientation);
  if (&g == rightSwipeGesture_.get()) {
    // A right swipe works in steps for the tall panel in portrait: the first tucks it away, the
    // second closes it. In landscape, or for the small panel, the first swipe already closes.
    if (!portrait || currentContentType_ == kTipWidget || isMoveToMid_)
      olympicViewWillDisappear(nullptr);
    else
      operationContainerViewToHalfScreen();
  } else if (&g == leftSwipeGesture_.get()) {
    // A left swipe only undoes the tucked position, bringing the tall panel back to 768 - 334 =
    // 434, the same place restFrame gives.
    if (!portrait || currentContentType_ != kTallPanel || !isMoveToMid_) return;
    isMoveToMid_ = false;
    slideToX(screenSize(orientation).width - frame().size.width);
  }
}

// The argument is unused, which is why the host and the swipe handler can pass null. The panel's
// close button also ends up here, through the delegate call.
void NROperationContainerView::olympicViewWillDisappear(NROlympicView*) {
  if (isClosing_) return;
  isClosing_ = true;
  const double x = screenSize(orientationNow()).width;
  std::weak_ptr<NROperationContainerView> weak = std::static_pointer_cast<NROperationContainerView>(shared_from_this());
  pf::ui::View::animateWithDuration(
      kSlideSeconds,
      [weak, x] {
        auto v = weak.lock();
        if (!v) return;
        Rect f = v->frame();
        f.origin.x = x;
        v->setFrame(f);
      },
      [weak](bool) {
        // The completion flag is ignored, so cleanup goes ahead even if the slide was cut short.
        // The locked pointer keeps the container alive while the delegate drops its own reference.
        if (auto v = weak.lock()) v->olympicViewDidDisappear();
      });
}

void NROperationContainerView::olympicViewDidDisappear() {
  if (auto w = widget()) {
    w->setDelegate(nullptr);
    w->removeFromSuperview();
  }
  olympicWeiGuanWebView_.reset();
  olympicTipWebView_.reset();
  // The delegate is told last, after the panel is detached and released, because it may respond by
  // removing this container and giving up its ownership.
  if (auto d = delegate_.lock()) d->closeOperationContainerView();
}
