/*
 * Shows a head view above a banner view and splits the height between them by screen orientation.
 * Layout comes from a rotation notice or from a layout pass that finds a new size; both end in
 * layoutAdjustOrientation, which records the size it worked with. Banner data is pulled from the
 * logic service when a notification announces it, and then handed to the banner view. Clicks go to
 * the delegate while it lives, otherwise to the root page found by walking up the view tree.
 */
#include "discovery_ui/NROperationAreaRootView.h"

#include "app_shell_ui/NRMajorViewController.h"
#include "discovery_ui/NROperationAreaHeadView.h"
#include "discovery_ui/NROperationBannerView.h"
#include "discovery_ui/NROperationContainerHost.h"
#include "logic/NRBannerSetManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

NROperationAreaHeadProtocol::~NROperationAreaHeadProtocol() = default;

namespace {
// The root page that holds the area.
std::shared_ptr<NRMajorViewController> rootPageOf(const pf::ui::View& view) {
  // The walk starts at the superview, so the view's own controller is not considered. It gives
  // null while the view hangs under no root page, and callers must allow for that.
  for (auto v = view.superview(); v; v = v->superview()) {
    if (auto major = std::dynamic_pointer_cast<NRMajorViewController>(v->viewController())) return major;
  }
  return nullptr;
}
}  // namespace

std::shared_ptr<NROperationAreaRootView> NROperationAreaRootView::initWithFrame(const Rect& frame) {
  auto area = std::make_shared<NROperationAreaRootView>(frame);
  // build() calls shared_from_this(), which works only once a shared_ptr owns the object, so it
  // cannot run inside the constructor.
  area->build();
  return area;
}

NROperationAreaRootView::~NROperationAreaRootView() {
  // The observer was registered under this address, so the entry has to go before the address can
  // belong to another object.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// The banner view gets what is left: at a height of 900 it has 426 in portrait and 780 in
// landscape.
double NROperationAreaRootView::headHeight(int orientation) { return pf::ui::isPortrait(orientation) ? 474 : 120; }

void NROperationAreaRootView::build() {
  setClipsToBounds(true);
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  const Rect b = bounds();
  const double h = headHeight(orientation);
  auto self = std::static_pointer_cast<NROperationAreaRootView>(shared_from_this());
  operationAreaHeadView_ = NROperationAreaHeadView::initWithFrame(Rect(b.origin.x, b.origin.y, b.size.width, h), self);
  addSubview(operationAreaHeadView_);
  // The banner view starts at h, which meets the lower edge of the head view as long as the bounds
  // origin is 0.
  operationBannerView_ = NROperationBannerView::initWithFrame(Rect(b.origin.x, h, b.size.width, b.size.height - h));
  addSubview(operationBannerView_);
  // Horizontal swipes over the area are taken here so that they trigger no
  // entry or banner.
  const unsigned directions[2] = {pf::ui::kSwipeDirectionRight, pf::ui::kSwipeDirectionLeft};
  for (int i = 0; i < 2; ++i) {
    swipes_[i] = std::make_shared<pf::ui::SwipeGestureRecognizer>();
    swipes_[i]->setDirection(directions[i]);
    swipes_[i]->addTarget(self, &NROperationAreaRootView::handleSwipeGuesture);
    addGestureRecognizer(swipes_[i]);
  }
  bringSubviewToFront(operationAreaHeadView_);
  // Remembering the size lets the first layout pass return early when nothing has changed since.
  laidOutSize_ = b.size;
  // The block holds a weak reference because a strong one would keep the area alive through the
  // notification center, and the destructor that removes the observer would not run.
  std::weak_ptr<NROperationAreaRootView> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kNotificationOfBannerArrayReady, [weak](const pf::core::Notification& n) {
        if (auto area = weak.lock()) area->onGetBannerArrayNotification(n);
      });
}

void NROperationAreaRootView::handleSwipeGuesture(pf::ui::GestureRecognizer&) {}

void NROperationAreaRootView::willRotateToInterfaceOrientation(int orientation) { layoutAdjustOrientation(orientation); }

// Takes the orientation as an argument since the status bar may still report the old one during a
// turn. If the bounds change afterwards, layoutSubviews runs this again with the new size.
void NROperationAreaRootView::layoutAdjustOrientation(int orientation) {
  const Rect b = bounds();
  const double h = headHeight(orientation);
  operationAreaHeadView_->setFrame(Rect(b.origin.x, b.origin.y, b.size.width, h));
  operationBannerView_->setFrame(Rect(b.origin.x, h, b.size.width, b.size.height - h));
  operationAreaHeadView_->layoutAdjustOrientation(orientation);
  operationBannerView_->layoutAdjustOrientation(orientation);
  laidOutSize_ = b.size;
}

void NROperationAreaRootView::layoutSubviews() {
  pf::ui::View::layoutSubviews();
  // The root page only gives the area its new frame when the screen turns.
  const auto size = bounds().size;
  if (size == laidOutSize_) return;
  // A layout pass can run while the screen is turning, before the status bar
  // reports the new orientation: the root page's frame for the area says
  // which one it is.
  int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  // A size that matches the portrait frame settles the matter. A landscape match overrides the
  // status bar only while that still says portrait, so either landscape direction it already
  // reports is kept. With a size that matches neither, the status bar decides.
  if (size == NRMajorViewController::operationAreaFrame(pf::ui::kOrientationPortrait).size)
    orientation = pf::ui::kOrientationPortrait;
  else if (size == NRMajorViewController::operationAreaFrame(pf::ui::kOrientationLandscapeLeft).size &&
           pf::ui::isPortrait(orientation))
    orientation = pf::ui::kOrientationLandscapeLeft;
  layoutAdjustOrientation(orientation);
}

void NROperationAreaRootView::didMoveToSuperview() {
  pf::ui::View::didMoveToSuperview();
  // The page is reachable only through the superview. When none is found, the host keeps the page
  // it has.
  if (auto major = rootPageOf(*this)) NROperationContainerHost::shared()->setRootPage(major);
}

void NROperationAreaRootView::onGetBannerArrayNotification(const pf::core::Notification& n) {
  const auto type = n.userInfo[kNotificationBannerType].toInt64();
  // Other banner types leave the cells alone, since setArrayBannerInfo rebuilds them from scratch.
  if (type != 2 && type != 3) return;
  operationBannerView_->setArrayBannerInfo(NRLogicService::shareService()->getOperationBannerArray());
}

// The delegate comes first and receives the sender; the root page is the fallback and gets no
// argument. With neither present the click is dropped. The three handlers below follow the same
// rule.
void NROperationAreaRootView::onMyMicroGroupClicked(pf::ui::Control& sender) {
  if (auto d = delegate_.lock())
    d->onMyMicroGroupClicked(sender);
  else if (auto major = rootPageOf(*this))
    major->onMyMicroGroupClicked();
}

void NROperationAreaRootView::onPictureBlogClicked(pf::ui::Control& sender) {
  if (auto d = delegate_.lock())
    d->onPictureBlogClicked(sender);
  else if (auto major = rootPageOf(*this))
    major->onPictureBlogClicked();
}

void NROperationAreaRootView::onMyArroundClicked(pf::ui::Control& sender) {
  if (auto d = delegate_.lock())
    d->onMyArroundClicked(sender);
  else if (auto major = rootPageOf(*this))
    major->onMyArroundClicked();
}

void NROperationAreaRootView::onSkinClicked(pf::ui::Control& sender) {
  if (auto d = delegate_.lock())
    d->onSkinClicked(sender);
  else if (auto major = rootPageOf(*this))
    major->onSkinClicked();
}
