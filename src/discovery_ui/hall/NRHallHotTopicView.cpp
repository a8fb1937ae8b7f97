#include "discovery_ui/NRHallHotTopicView.h"

#include "discovery_ui/NRHotTopicViewAdapter.h"
#include "logic_facade/NRLogicService.h"
#include "timeline_ui/NRBasePageView.h"

std::shared_ptr<NRHallHotTopicView> NRHallHotTopicView::initWithFrame(
    const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto view = std::make_shared<NRHallHotTopicView>(frame, pageType, delegate);
  view->buildPage(std::make_shared<NRHotTopicViewAdapter>(static_cast<std::uint8_t>(pageType), view));
  NRLogicService::shareService()->getHotTopicViewManagerSetDelegate(view);
  view->loadPage();
  return view;
}

NRHallHotTopicView::~NRHallHotTopicView() {
  // The list stays in the manager, so a tab built again shows it at once.
  NRLogicService::shareService()->getHotTopicViewManagerCancelNetWorkRequest();
  dropPage();
}

void NRHallHotTopicView::getHotTopicViewManagerDidLoadDataFailed(const std::string& text) { failWithServerText(text); }

void NRHallHotTopicView::getHotTopicViewManagerDidLoadDataSucceedButNoData() {
  page_->onRefreshFinish();
  showFailedTip(localized("str_no_new_message"));
}

void NRHallHotTopicView::getHotTopicViewManagerDidLoadDataSucceed() { page_->refreshDataFinish(true, 0, 0, nullptr); }

// The footer follows the answer: "获取更多" only while the service has more
// topics, the list-end text once it has none.
void NRHallHotTopicView::getHotTopicViewManagerDidLoadDataHasMore(bool hasMore) {
  page_->getMoreDataFinish(hasMore, 0, 0, nullptr);
}

void NRHallHotTopicView::getHotTopicViewManagerDidLoadDataResponseError() { failWith(localized("str_net_error_retry")); }
