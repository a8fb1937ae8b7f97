/*
 * Page of nearby messages under a toolbar whose button opens them on a map. Refreshing runs in two
 * stages: the adapter starts a locate whose outcome this view receives as location observer, and
 * on success the adapter requests messages, whose results arrive through the aroundMsg callbacks
 * and end the page's refresh or paging. reLoadFlag_ remembers a locating failure after which
 * viewWillLoad should refresh again.
 */
#include "discovery_ui/NRHallAroundMsgView.h"

#include "NearbyToolbar.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "discovery_ui/NRHallAroundMsgAdapter.h"
#include "discovery_ui/NRHallNearbyList.h"
#include "foundation/MessageAttachments.h"
#include "logic_facade/NRLogicService.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/UiTypes.h"
#include "timeline_ui/NRBasePageView.h"

using pf::gfx::Rect;

namespace {
using nrfacade::facade;
}  // namespace

// Construction takes two steps because build calls shared_from_this, which works only once a
// shared_ptr owns the view.
std::shared_ptr<NRHallAroundMsgView> NRHallAroundMsgView::initWithFrame(
    const Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto view = std::make_shared<NRHallAroundMsgView>(frame, pageType, delegate);
  view->build();
  return view;
}

void NRHallAroundMsgView::build() {
  auto self = std::static_pointer_cast<NRHallAroundMsgView>(shared_from_this());
  std::weak_ptr<NRHallAroundMsgView> weak = self;
  const double w = frame().size.width;
  toolBar_ = std::make_shared<pf::ui::View>(Rect(0, 0, w, kToolbarHeight));
  toolBar_->setBackgroundColor(pf::gfx::Color::white());
  toolBar_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  butMap_ = nearby_toolbar::captionButton(Rect(7, 3, 117, 40), "hall_icon_goto_map.png",
                                          "hall_icon_goto_map_pressed.png", "str_hall_lbs_map");
  // The view owns the button, so the handler holds the view weakly to avoid a cycle.
  butMap_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto v = weak.lock()) v->btnActionMap();
      },
      pf::ui::kControlEventTouchUpInside);
  toolBar_->addSubview(butMap_);
  addSubview(toolBar_);
  // self goes in twice: as message-item delegate and as location observer.
  buildPage(std::make_shared<NRHallAroundMsgAdapter>(static_cast<std::uint8_t>(pageType()), self, self), kListTop);
  page_->setHeadViewHeight(164);
  // Setting the delegate and clearing the cache come before loadPage, so that the first load
  // starts without old messages and its answers reach this view.
  facade()->aroundMsgSetDelegate(self);
  facade()->aroundMsgClearCache();
  loadPage();
  auto shade = std::make_shared<pf::ui::ImageView>(Rect(0, kToolbarHeight, w, 16));
  shade->setImage(pf::gfx::imageNamed("hall_toobar_mid_top3.png"));
  shade->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  shade->setUserInteractionEnabled(false);
  addSubview(shade);
  bringSubviewToFront(toolBar_);
}

// The request is cancelled and the delegate detached before the cache is cleared and the page
// dropped, so no answer is delivered for a page that is going away.
NRHallAroundMsgView::~NRHallAroundMsgView() {
  auto service = facade();
  service->aroundMsgCancel();
  service->aroundMsgRemoveDelegate();
  service->aroundMsgClearCache();
  dropPage();
}

std::shared_ptr<NRHallAroundMsgAdapter> NRHallAroundMsgView::adapter() const {
  return std::dynamic_pointer_cast<NRHallAroundMsgAdapter>(adapter_);
}

void NRHallAroundMsgView::viewWillLoad() {
  if (reLoadFlag_) startRefresh();
  if (page_) page_->shownAgain();
}

void NRHallAroundMsgView::btnActionMap() {
  const auto messages = facade()->aroundMsgGetMsgList();
  if (messages.empty()) return;
  if (auto root = nearby_toolbar::rootPage())
    root->showMapViewWithNeighbourhoodTweets(NRHallNearbyList::make({}, messages), facade()->aroundMsgGetGpsInfo());
}

void NRHallAroundMsgView::LBSGettingFailed(std::int32_t code) {
  reLoadFlag_ = false;
  // A replaced observer isn't a failed locate, so it raises no error text. The flag is set before
  // the refresh is ended, in time for the page to ask for that text.
  if (auto a = adapter(); a && code != kLBSErrorObserverReplaced) a->setLocatingFailed(true);
  nearby_toolbar::endWithError(*page_);
  page_->reloadData();
  auto self = std::static_pointer_cast<NRHallAroundMsgView>(shared_from_this());
  facade()->LBSRemoveObserver(self);
  if (nearby_toolbar::reportLocatingFailure(code)) reLoadFlag_ = true;
}

void NRHallAroundMsgView::LBSGettingEncryptDataSucceed() {
  reLoadFlag_ = false;
  auto self = std::static_pointer_cast<NRHallAroundMsgView>(shared_from_this());
  facade()->LBSRemoveObserver(self);
  if (auto a = adapter(); a && !a->LBSGettingEncryptDataSucceed()) {
    a->setLocatingFailed(true);
    nearby_toolbar::locatedWithoutData(*page_);
  }
}

void NRHallAroundMsgView::dataSourceNeedReload(std::int32_t height) {
  page_->reloadData();
  // A height of 0 leaves the scroll position alone.
  if (height != 0) page_->scrollWithOffset(height, false);
}

void NRHallAroundMsgView::aroundMsgGetMoreSucceed(std::int32_t count, bool hasMore) {
  page_->getMoreDataFinish(hasMore, 0, count, nullptr);
}

void NRHallAroundMsgView::aroundmsgGetFailed(std::int32_t code) {
  nearby_toolbar::endWithError(*page_);
  showFailedTip(localized(code == -10002 ? "str_net_over_time_retry" : "str_net_error_retry"));
}

void NRHallAroundMsgView::aroundMsgRefreshSucceed(std::int32_t count, bool hasMore) {
  // A negative count is reported as 0.
  page_->refreshDataFinish(hasMore, 0, count < 0 ? 0 : count, nullptr);
}
