/*
 * Connects a page of hot users with the logic service. The factory registers the view as delegate
 * first and loads the page last, so answers have a receiver and a page to land on. Each answer
 * then closes the page's open refresh, with a tip when there is nothing new or the request failed.
 */
#include "discovery_ui/NRHallHotUserView.h"

#include "discovery_ui/NRHallHotUserAdapter.h"
#include "foundation/NRConfig.h"
#include "logic_facade/NRLogicService.h"
#include "timeline_ui/NRBasePageView.h"

std::shared_ptr<NRHallHotUserView> NRHallHotUserView::initWithFrame(
    const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto view = std::make_shared<NRHallHotUserView>(frame, pageType, delegate);
  auto service = NRLogicService::shareService();
  view->currentUn_ = NRConfig::unOfCurrentUser();
  service->getHotUserViewManagerSetDelegate(view);
  // Both follow-manager calls are keyed by currentUn_, so it has to be filled before them.
  service->followManagerSetCurrentAccountId(view->currentUn_);
  service->followManagerAddDelegate(view, view->currentUn_);
  view->buildPage(std::make_shared<NRHallHotUserAdapter>(static_cast<std::uint8_t>(pageType), view));
  view->loadPage();
  return view;
}

NRHallHotUserView::~NRHallHotUserView() {
  auto service = NRLogicService::shareService();
  service->getHotUserViewManagerCancelNetWorkRequest();
  // Cleared before the list is emptied, so the manager no longer has this view as its delegate by
  // then.
  service->getHotUserViewManagerSetDelegate(nullptr);
  service->getHotUserViewManagerRemoveAllData();
  dropPage();
}

void NRHallHotUserView::getHotUserViewManagerDidLoadDataResponseError() { failWith(localized("str_net_error_retry")); }

void NRHallHotUserView::getHotUserViewManagerDidLoadDataFailed(const std::string& text) { failWithServerText(text); }

// A request that ended without an answer is a transport failure too; the
// refresh must not stay open.
void NRHallHotUserView::getHotUserViewManagerDidLoadDataNoResponse() { failWith(localized("str_net_error_retry")); }

void NRHallHotUserView::getHotUserViewManagerDidLoadDataSucceedNoData() {
  page_->onRefreshFinish();
  showFailedTip(localized("str_no_new_message"));
}

void NRHallHotUserView::getHotUserViewManagerDidLoadDataSucceed() {
  // The refresh closes with "more" set and the next-page step then closes without it, so the last
  // state the page hears is that nothing follows.
  page_->refreshDataFinish(true, 0, 0, nullptr);
  page_->getMoreDataFinish(false, 0, 0, nullptr);
}
