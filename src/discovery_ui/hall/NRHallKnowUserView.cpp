/*
 * Shows suggested users on a hall page and brings the service's answers to it. The adapter is
 * attached and the delegate set before loadPage, because the callbacks use page_ without a null
 * check. A good answer also carries one type code per user, which goes to the adapter for the
 * relation text.
 */
#include "discovery_ui/NRHallKnowUserView.h"

#include "discovery_ui/NRKnowUserViewAdapter.h"
#include "logic_facade/NRLogicService.h"
#include "timeline_ui/NRBasePageView.h"

std::shared_ptr<NRHallKnowUserView> NRHallKnowUserView::initWithFrame(
    const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto view = std::make_shared<NRHallKnowUserView>(frame, pageType, delegate);
  view->buildPage(std::make_shared<NRKnowUserViewAdapter>(static_cast<std::uint8_t>(pageType), view));
  NRLogicService::shareService()->getKnownUserViewManagerSetDelegate(view);
  view->loadPage();
  return view;
}

NRHallKnowUserView::~NRHallKnowUserView() {
  auto service = NRLogicService::shareService();
  // The running request is cancelled before the list is emptied, so that its answer does not fill
  // the list again.
  service->getKnownUserViewManagerCancelNetWorkRequest();
  service->getKnownUserViewManagerRemoveAllData();
  dropPage();
}

void NRHallKnowUserView::getKnownUserViewManagerDidLoadDataResponseError() { failWith(localized("str_net_error_retry")); }

void NRHallKnowUserView::getKnownUserViewManagerDidLoadDataFailed(const std::string& text) { failWithServerText(text); }

void NRHallKnowUserView::getKnownUserViewManagerDidLoadDataNoResponse() { failWith(localized("str_net_error_retry")); }

void NRHallKnowUserView::getKnownUserViewManagerDidLoadDataSucceedNoData() {
  page_->onRefreshFinish();
  showFailedTip(localized("str_no_new_message"));
}

void NRHallKnowUserView::getKnownUserViewManagerDidLoadDataSucceed() {
  // The codes must reach the adapter before the page finishes its refresh, since rows drawn from
  // then on look up their relation text in them by row number.
  if (auto adapter = std::dynamic_pointer_cast<NRKnowUserViewAdapter>(adapter_))
    adapter->setTypeArray(NRLogicService::shareService()->getKnownUserViewManagerDatatype());
  // One batch: a next-page request would replace the list, so none is offered.
  page_->refreshDataFinish(false, 0, 0, nullptr);
}
