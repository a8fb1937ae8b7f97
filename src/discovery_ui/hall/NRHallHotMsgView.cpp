/*
 * Shows the hot messages as a paged list in the hall, with the logic service doing the loading.
 * Its callbacks finish the refresh or get-more on page_ without a null check, so the page is built
 * before the view becomes the service's delegate.
 */
#include "discovery_ui/NRHallHotMsgView.h"

#include "discovery_ui/NRHotMsgViewAdapter.h"
#include "logic_facade/NRLogicService.h"
#include "timeline_ui/NRBasePageView.h"

std::shared_ptr<NRHallHotMsgView> NRHallHotMsgView::initWithFrame(
    const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto view = std::make_shared<NRHallHotMsgView>(frame, pageType, delegate);
  view->buildPage(std::make_shared<NRHotMsgViewAdapter>(static_cast<std::uint8_t>(pageType), view));
  NRLogicService::shareService()->getHotDirectMsgViewManagerSetDelegate(view);
  // Started last, so that both the page and the delegate are ready for the answer.
  view->loadPage();
  return view;
}

NRHallHotMsgView::~NRHallHotMsgView() {
  // Cancelled before dropPage, while the page that an answer would be passed to still exists.
  NRLogicService::shareService()->getHotDirectMsgViewManagerCancelNetWorkRequest();
  dropPage();
}

void NRHallHotMsgView::getHotDirectMsgViewManagerDidLoadNextPageDataSucceed() {
  page_->getMoreDataFinish(true, 0, 0, nullptr);
}

void NRHallHotMsgView::getHotDirectMsgViewManagerDidLoadDataFailed(const std::string& text) {
  failWithServerText(text);
}

void NRHallHotMsgView::getHotDirectMsgViewManagerDidLoadDataSucceed() { page_->refreshDataFinish(true, 0, 0, nullptr); }

void NRHallHotMsgView::getHotDirectMsgViewManagerDidLoadDataHasMore(bool hasMore) { page_->onGetMoreFinish(hasMore); }

void NRHallHotMsgView::getHotDirectMsgViewManagerDidLoadDataResponseError() {
  failWith(localized("str_net_error_retry"));
}
