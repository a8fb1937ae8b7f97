/*
 * Shows the famous users as a paged list in the hall. The view registers itself with the logic
 * service, builds its page around an adapter and starts the load; the service's callbacks then end
 * the refresh or get-more on that page, or show a failure. The callbacks use page_ unchecked, so
 * it has to exist before a load can answer.
 */
#include "discovery_ui/NRHallFamousUserView.h"

#include "discovery_ui/NRHallFamousUserAdapter.h"
#include "foundation/NRConfig.h"
#include "foundation/NRUtils.h"
#include "logic_facade/NRLogicService.h"
#include "timeline_ui/NRBasePageView.h"

namespace {
std::optional<std::string> upper(std::optional<std::string> id) {
  if (id) {
    // toupper is undefined for negative values other than EOF, so each char goes through unsigned
    // char first. A missing id stays missing.
    for (auto& c : *id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return id;
}
}  // namespace

std::shared_ptr<NRHallFamousUserView> NRHallFamousUserView::initWithFrame(
    const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate) {
  auto view = std::make_shared<NRHallFamousUserView>(frame, pageType, delegate);
  auto service = NRLogicService::shareService();
  view->currentUn_ = NRConfig::unOfCurrentUser();
  service->getFamousUserViewManagerSetDelegate(view);
  service->followManagerSetCurrentAccountId(view->currentUn_);
  service->followManagerAddDelegate(view, upper(view->currentUn_));
  view->buildPage(std::make_shared<NRHallFamousUserAdapter>(static_cast<std::uint8_t>(pageType), view));
  // Comes last, when the delegate is registered to hear the answer and the page is there to take
  // it.
  view->loadPage();
  return view;
}

NRHallFamousUserView::~NRHallFamousUserView() {
  auto service = NRLogicService::shareService();
  // Requests are cancelled and the delegate cleared before the page they report to is dropped.
  service->getFamousUserViewManagerCancelNetWorkRequest();
  service->getFamousUserViewManagerSetDelegate(nullptr);
  dropPage();
}

void NRHallFamousUserView::getFamousUserViewManagerDidLoadDataHasMore(bool hasMore) {
  page_->getMoreDataFinish(hasMore, 0, 0, nullptr);
}

void NRHallFamousUserView::getFamousUserViewManagerDidLoadDataResponseError() {
  failWith(localized("str_net_error_retry"));
}

void NRHallFamousUserView::getFamousUserViewManagerDidLoadDataFailed(const std::string& text) {
  failWithServerText(text);
}

void NRHallFamousUserView::getFamousUserViewManagerDidLoadDataSucceedNoData() {
  page_->onRefreshFinish();
  showFailedTip(localized("str_no_new_message"));
}

void NRHallFamousUserView::getFamousUserViewManagerDidLoadDataSucceed(std::int32_t page) {
  // Page 1 is the answer to a refresh, while page 2 and later ones end a get-more.
  if (page == 1) {
    page_->refreshDataFinish(true, 0, 0, nullptr);
  } else {
    page_->getMoreDataFinish(true, 0, 0, nullptr);
  }
}
