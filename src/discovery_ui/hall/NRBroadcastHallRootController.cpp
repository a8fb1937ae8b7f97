/*
 * Runs the broadcast hall: a channel panel on top and one list page at a time below it. The panel
 * reports a chosen tab through BHallHeadButtonDidClick, and ShowTheViewByType then builds or
 * reuses that tab's page and swaps it in. Pages are kept in nrTableViews_ by type; the channel tab
 * has a single slot for all channels and is rebuilt when the channel changes. The panel's height
 * fixes the top of the page, so a change of height also reframes the page shown.
 */
#include "discovery_ui/NRBroadcastHallRootController.h"

#include "discovery_ui/NRChannelPanel.h"
#include "discovery_ui/NRHallAroundMsgView.h"
#include "discovery_ui/NRHallAroundUserView.h"
#include "discovery_ui/NRHallFamousUserView.h"
#include "discovery_ui/NRHallHotMsgView.h"
#include "discovery_ui/NRHallHotTopicView.h"
#include "discovery_ui/NRHallHotUserView.h"
#include "discovery_ui/NRHallKnowUserView.h"
#include "discovery_ui/NRHallPindaoMsgView.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Application.h"
#include "pf/ui/UiTypes.h"
#include "timeline_ui/NRBasePageView.h"

using pf::gfx::Rect;

NRBroadcastHallRootController::NRBroadcastHallRootController(const Rect& frame, std::int32_t pageType,
                                                             const std::shared_ptr<NRContainerViewDelegate>& delegate)
    : NRContainerView(frame, pageType, delegate) {}

std::shared_ptr<NRBroadcastHallRootController> NRBroadcastHallRootController::initWithFrame(
    const Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate,
    std::int32_t tabIndex) {
  auto hall = std::make_shared<NRBroadcastHallRootController>(frame, pageType, delegate);
  hall->curShowView_.reset();
  hall->curnChannelID_ = -1;
  // Has to be set before the first tab is chosen, because getCurClientRect takes the top of a new
  // page from it.
  hall->curnListViewPosY_ = static_cast<std::int32_t>(kInitialPanelHeight);
  hall->curShowType_ = kNoTab;
  hall->setBackgroundColor(pf::gfx::Color::rgba(248 / 255.0, 248 / 255.0, 248 / 255.0, 1));
  hall->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  hall->channelPanel_ = NRChannelPanel::initWithFrame(Rect(0, 0, 480, kInitialPanelHeight));
  hall->channelPanel_->setDelegate(hall);
  hall->addSubview(hall->channelPanel_);
  // Seen as unsigned, a negative index becomes a huge one, so -1 and 8 both fall back to tab 0
  // while 0 to 7 pass.
  hall->switchPageToTabByIndex(static_cast<std::uint32_t>(tabIndex) >= 8 ? 0 : tabIndex);
  // The weak pointer keeps the observer from holding the hall alive; the raw pointer is the key by
  // which the destructor removes it.
  std::weak_ptr<NRBroadcastHallRootController> weak = hall;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(hall.get()), NRBasePageView::kZoomOutChannelNotification,
      [weak](const pf::core::Notification&) {
        if (auto h = weak.lock()) h->channelListViewDidScroll();
      });
  return hall;
}

NRBroadcastHallRootController::~NRBroadcastHallRootController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  if (curShowView_) curShowView_->removeFromSuperview();
  curShowView_.reset();
  if (channelPanel_) {
    channelPanel_->setDelegate(nullptr);
    channelPanel_->removeFromSuperview();
  }
}

std::shared_ptr<NRContainerView> NRBroadcastHallRootController::tabView(std::int32_t type) const {
  // Null means either a type out of range or a page not built yet, as pages are made on first use.
  return type >= 0 && type < kTypeCount ? nrTableViews_[static_cast<std::size_t>(type)] : nullptr;
}

std::int32_t NRBroadcastHallRootController::getTypeByTabIndex(std::int32_t tabIndex) {
  // Tabs 0 to 6 are their own type. Any other value, negatives included, becomes the channel tab,
  // so switchPageToTabByIndex checks the range before it calls this.
  return tabIndex >= 0 && tabIndex <= 6 ? tabIndex : kChannelTabType;
}

void NRBroadcastHallRootController::switchPageToTabByIndex(int tabIndex) {
  if (static_cast<std::uint32_t>(tabIndex) > 7) return;
  channelPanel_->switchTabByIndex(getTypeByTabIndex(tabIndex));
}

// ---- Container hooks ------------------------------------------------------------

void NRBroadcastHallRootController::viewWillLoad() {
  if (curShowView_) curShowView_->viewWillLoad();
  channelPanel_->reloadChannelList();
}

void NRBroadcastHallRootController::viewWillUnload() {
  if (curShowView_) curShowView_->viewWillUnload();
}

void NRBroadcastHallRootController::initLocalData() {
  if (curShowView_) curShowView_->initLocalData();
}

// The hall's refresh, a pull on its list and a turn also bring the server's
// channels when their load failed (the service was away).
void NRBroadcastHallRootController::startRefresh() {
  if (curShowView_) curShowView_->startRefresh();
  channelPanel_->reloadChannelListIfLacking();
}

void NRBroadcastHallRootController::willRotateToInterfaceOrientation(int orientation) {
  if (curShowView_) curShowView_->willRotateToInterfaceOrientation(orientation);
  channelPanel_->reloadChannelListIfLacking();
}

// ---- Panel ------------------------------------------------------------------------

void NRBroadcastHallRootController::BHallHeadButtonDidClick(std::int32_t tabType, std::int32_t channelId) {
  ShowTheViewByType(tabType, channelId);
}

void NRBroadcastHallRootController::channelPanelHeightDidChange(NRChannelPanel&, std::int32_t newHeight) {
  // Stored even when no page is shown, since the next page is framed from it.
  curnListViewPosY_ = newHeight;
  if (curShowView_) curShowView_->setFrame(getCurClientRect());
}

// A drag on the hall's list (a pull among them).
void NRBroadcastHallRootController::channelListViewDidScroll() {
  channelPanel_->zoomOut();
  channelPanel_->reloadChannelListIfLacking();
}

Rect NRBroadcastHallRootController::getCurClientRect() const {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  // The height comes from the orientation, not from this view's frame. Below a panel 300 high a
  // page gets 1004 - 300 = 704 in portrait and 748 - 300 = 448 in landscape.
  const double screenHeight = pf::ui::isPortrait(orientation) ? 1004 : 748;
  return Rect(0, curnListViewPosY_, frame().size.width, screenHeight - curnListViewPosY_);
}

std::shared_ptr<NRContainerView> NRBroadcastHallRootController::BuildViewByType(std::int32_t type,
                                                                                std::int32_t channelId) {
  if (type < 0 || type >= kTypeCount) return nullptr;
  auto& slot = nrTableViews_[static_cast<std::size_t>(type)];
  // A page already built is returned whatever channelId says, so ShowTheViewByType empties the
  // channel slot before it asks for another channel.
  if (slot) return slot;
  const Rect rect = getCurClientRect();
  const auto pagesDelegate = delegate();
  std::shared_ptr<NRContainerView> view;
  switch (type) {
    case 0:
      view = NRHallHotTopicView::initWithFrame(rect, pageType(), pagesDelegate);
      break;
    case 1:
      view = NRHallHotMsgView::initWithFrame(rect, pageType(), pagesDelegate);
      break;
    case 2:
      view = NRHallHotUserView::initWithFrame(rect, pageType(), pagesDelegate);
      break;
    case 3:
      view = NRHallFamousUserView::initWithFrame(rect, pageType(), pagesDelegate);
      break;
    case 4:
      view = NRHallKnowUserView::initWithFrame(rect, pageType(), pagesDelegate);
      break;
    case 5:
      view = NRHallAroundUserView::initWithFrame(rect, pageType(), pagesDelegate);
      break;
    case 6:
      view = NRHallAroundMsgView::initWithFrame(rect, pageType(), pagesDelegate);
      break;
    case kChannelTabType:
      view = NRHallPindaoMsgView::initWithFrame(rect, pageType(), pagesDelegate, channelId);
      break;
    default:
      break;
  }
  if (!view) return nullptr;
  view->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  view->setDelegate(pagesDelegate);
  view->setBackgroundColor(pf::gfx::Color::clear());
  view->setCaptureScrollFlag(true);
  view->setCaptureAllScrollFlag(true);
  slot = view;
  return view;
}

void NRBroadcastHallRootController::ShowTheViewByType(std::int32_t type, std::int32_t channelId) {
  if (static_cast<std::uint32_t>(type) > 7) return;
  // The channel tab is left out because its type stays the same when a different channel is
  // chosen.
  if (curShowView_ && type == curShowType_ && type != kChannelTabType) {
    // The shown tab tapped again: a list whose last load failed asks again.
    curShowView_->viewWillLoad();
    return;
  }
  // Holds a replaced channel page until the new one is in place, so that it is not destroyed in
  // the middle of the switch.
  std::shared_ptr<NRContainerView> oldChannelView;
  std::shared_ptr<NRContainerView> view;
  auto& slot = nrTableViews_[static_cast<std::size_t>(type)];
  if (!slot) {
    view = BuildViewByType(type, channelId);
  } else if (type == kChannelTabType && curnChannelID_ != channelId) {
    // curnChannelID_ goes back to -1 when another tab is shown. After channel 12, tab 0 and
    // channel 12 again, -1 differs from 12, so the page is built afresh.
    oldChannelView = slot;
    slot.reset();
    view = BuildViewByType(type, channelId);
  } else {
    view = slot;
  }
  if (!view) return;
  // A reused page may still have the frame of an earlier panel height or orientation.
  view->setFrame(getCurClientRect());
  view->viewWillLoad();
  if (!curShowView_) {
    // The first page has nothing to replace, so it is added without the startRefresh that a later
    // switch makes.
    curShowView_ = view;
    curShowType_ = type;
    addSubview(view);
  } else {
    // When channel 12 is shown and chosen again, its page is already in place and is only raised,
    // without startRefresh.
    if ((type == kChannelTabType && curnChannelID_ == channelId) ||
        (type != kChannelTabType && view == curShowView_)) {
      bringSubviewToFront(view);
    } else {
      if (type == kChannelTabType) NRLogicService::shareService()->ChannelListManagerCleanup(0);
      view->startRefresh();
      // The new page goes in below the old one and is raised before the old one is removed, so the
      // hall holds a page throughout the swap.
      insertSubviewBelow(view, curShowView_);
      curShowView_->viewWillUnload();
      bringSubviewToFront(view);
      if (curShowView_ != view) curShowView_->removeFromSuperview();
    }
    curShowView_ = view;
    curShowType_ = type;
    // Forgets the channel on a switch to another tab; for the channel tab the id is set again a
    // few lines below.
    curnChannelID_ = -1;
  }
  oldChannelView.reset();
  if (type == kChannelTabType) curnChannelID_ = channelId;
  // The page may just have been added or raised above the panel, so the panel is put back on top.
  bringSubviewToFront(channelPanel_);
}
