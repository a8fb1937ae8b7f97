/*
 * Builds the left column of the screen: a navigation bar at the left edge and, beside it, a main
 * area showing one of two pages. The bar reports taps to the column as its delegate; the column
 * then swaps or refreshes the page and tells its own delegate about a tab change. Pages are
 * created on first use and kept in their slots, so going back to a tab finds the same page object.
 * Two notifications set and clear the count shown on the bar.
 */
#include "microgroups_ui/NRMicroGroupLeftSideView.h"

#include "microgroups/NRWQNewMsgController.h"
#include "microgroups_ui/NRMicroGroupMentionedContainerView.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

NRMgLeftSideViewDelegate::~NRMgLeftSideViewDelegate() = default;

// Creation takes two steps because build calls shared_from_this, which works only once a
// shared_ptr owns the object and so cannot run in the constructor.
std::shared_ptr<NRMicroGroupLeftSideView> NRMicroGroupLeftSideView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto column = std::make_shared<NRMicroGroupLeftSideView>(frame);
  column->build(delegate);
  return column;
}

NRMicroGroupLeftSideView::NRMicroGroupLeftSideView(const Rect& frame) : pf::ui::View(frame) {}

NRMicroGroupLeftSideView::~NRMicroGroupLeftSideView() {
  // The observers were registered under this address, so they must go before the address can
  // belong to another object.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  for (auto& page : primaryViews_)
    if (page) page->removeFromSuperview();
}

void NRMicroGroupLeftSideView::build(const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  // Has to be set before the first page is made, since primaryViewOfIndex hands it on.
  delegate_ = delegate;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The center keeps the callbacks. A strong pointer in them would keep the column alive, and the
  // destructor that removes them would never run.
  std::weak_ptr<NRMicroGroupLeftSideView> weak = std::static_pointer_cast<NRMicroGroupLeftSideView>(shared_from_this());
  center.addObserver(static_cast<const void*>(this), "NotificationForPeltoGroupNewMentionedMsg",
                     [weak](const pf::core::Notification& n) {
                       if (auto c = weak.lock()) c->newMentionedMsg(n);
                     });
  center.addObserver(static_cast<const void*>(this), "NotificationForPeltoGroupClearMentionedMsg",
                     [weak](const pf::core::Notification&) {
                       if (auto c = weak.lock()) c->clearMentionedMsg();
                     });
  const double h = bounds().size.height;
  navigationBar_ = NRMicroGroupNaviBar::initWithFrame(Rect(0, 0, NRMicroGroupNaviBar::kWidth, h));
  navigationBar_->setDelegate(std::static_pointer_cast<NRMicroGroupLeftSideView>(shared_from_this()));
  navigationBar_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  addSubview(navigationBar_);
  // Must exist before primaryViewOfIndex is called, which takes the page size from its bounds.
  leftMainView_ = std::make_shared<pf::ui::View>(Rect(64, 0, 488, frame().size.height));
  addSubview(leftMainView_);
  currentMsgView_ = primaryViewOfIndex(0);
  leftMainView_->addSubview(currentMsgView_);
  // The two shades are strips 4 points wide at x 0 and x 484 of the 488 point area. They are added
  // after the page and so lie above it.
  for (int side = 0; side < 2; ++side) {
    auto image = pf::gfx::imageNamed(side == 0 ? "timeline_Shade_left.png" : "timeline_Shade_right.png");
    auto shade = std::make_shared<pf::ui::ImageView>(Rect(side == 0 ? 0 : 484, 0, 4, h));
    shade->setImage(image ? image->stretchableImage(2, 5) : nullptr);
    shade->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
    leftMainView_->addSubview(shade);
  }
}

// Returns the page for tab 0 or 1, making it on the first request, and null for any other index.
// The slot is taken by reference, so assigning to it is what stores the page.
std::shared_ptr<NRContainerView> NRMicroGroupLeftSideView::primaryViewOfIndex(int index) {
  if (index < 0 || index > 1) return nullptr;
  auto& slot = primaryViews_[static_cast<std::size_t>(index)];
  if (slot) return slot;
  Rect frame = leftMainView_->bounds();
  // Leaves room for the shades: with a main area 488 wide the page is 480 wide and runs from x 4
  // to x 484.
  frame.origin.x = 4;
  frame.size.width -= 8;
  if (index == 0) {
    auto page = NRMicroGroupMyGroupsView::initWithFrame(frame, delegate_.lock());
    page->setGroupsViewDelegate(std::static_pointer_cast<NRMicroGroupLeftSideView>(shared_from_this()));
    slot = page;
  } else {
    auto page = NRMicroGroupMentionedContainerView::initWithFrame(frame, delegate_.lock());
    // Runs only when the page is created; a later switch to this tab gets the stored page and
    // skips it.
    page->startRefresh();
    slot = page;
  }
  slot->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
  return slot;
}

void NRMicroGroupLeftSideView::onNaviBtnClick(pf::ui::Button&, std::int32_t tag) {
  if (tag == NRMicroGroupNaviBar::kRefreshTag) {
    if (currentMsgView_) currentMsgView_->startRefresh();
    return;
  }
  // Other tags have no page. Without this check the null from primaryViewOfIndex would be used
  // below.
  if (tag != 0 && tag != 1) return;
  auto page = primaryViewOfIndex(tag);
  if (currentMsgView_) currentMsgView_->removeFromSuperview();
  // Index 0 puts the page beneath the shades; addSubview would cover them.
  leftMainView_->insertSubviewAt(page, 0);
  page->viewWillLoad();
  currentMsgView_ = page;
  // Told last, when the new page is already in place and current.
  if (auto d = leftSideViewDelegate_.lock()) d->tabPageWillChange();
}

void NRMicroGroupLeftSideView::onNaviBtnClickWhenSelected(pf::ui::Button&, std::int32_t) {
  if (currentMsgView_) currentMsgView_->startRefresh();
}

void NRMicroGroupLeftSideView::closeWebView() {
  if (auto d = leftSideViewDelegate_.lock()) d->closeWebViewIfExist();
}

void NRMicroGroupLeftSideView::newMentionedMsg(const pf::core::Notification& notification) {
  // If the notification's object yields no poller, the count on the bar stays as it was.
  auto poller = notification.object.objectAs<NRWQNewMsgController>();
  if (poller) navigationBar_->setNewMentionNum(poller->newMentionedMsg());
}

void NRMicroGroupLeftSideView::clearMentionedMsg() { navigationBar_->setNewMentionNum(0); }

void NRMicroGroupLeftSideView::willAnimateRotationToInterfaceOrientation(int orientation) {
  const double h = pf::ui::isPortrait(orientation) ? 1004 : 748;
  auto main = leftMainView_->frame();
  // The height comes from the orientation, not from the current bounds, which still have the size
  // from before the turn.
  leftMainView_->setFrame(Rect(64, 0, main.size.width, h));
  // The side bar follows the column's height by itself: the column takes its
  // new size after the turn is announced, and a height set here as well was
  // then changed by the turn's difference once more (a landscape bar ended
  // 256 points short, its refresh button drawn below it where no tap reached).
  for (auto& page : primaryViews_) {
    if (!page) continue;
    // The page of the hidden tab has no superview to resize it, so the height is set on both pages
    // by hand. The frame comes before the rotation call because the mentioned page fits its list
    // to its own bounds there.
    auto f = page->frame();
    f.size.height = h;
    page->setFrame(f);
    page->willRotateToInterfaceOrientation(orientation);
  }
  navigationBar_->respondToRotate(orientation);
}

void NRMicroGroupLeftSideView::didRotateFromInterfaceOrientation(int orientation) {
  for (auto& page : primaryViews_)
    if (page) page->didRotateFromInterfaceOrientation(orientation);
}
