/*
 * Two adapters feed a list page with messages from the facade, one for a kept keyword and one for
 * a topic. The page asks them to refresh or load more, they pass the request on, and messages()
 * reads back what the facade holds, so neither adapter stores rows itself. What is asked for
 * depends on the record or topic set on the adapter beforehand; until one is set, messages()
 * returns an empty list.
 */
#include "discovery_ui/NRSubcribeTopicAdapter.h"
#include "discovery_ui/NRSubscribeKeywordAdapter.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "timeline_ui/NRBasePageView.h"

namespace {
using nrfacade::facade;
using pf::core::localized;
}  // namespace

// ---- Keywords -----------------------------------------------------------------------

NRSubscribeKeywordAdapter::NRSubscribeKeywordAdapter(std::uint8_t msgType,
                                                     const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : NRHallMsgListAdapter(msgType, delegate, kCellIdentifier) {}

NRSubscribeKeywordAdapter::~NRSubscribeKeywordAdapter() = default;

std::vector<std::shared_ptr<NRDataMsgRecord>> NRSubscribeKeywordAdapter::messages() {
  // Without a word the shared results belong to no subscription shown here.
  if (!keptRecordInf_) return {};
  return facade()->msgResultKeyManagerGetDataSource();
}

void NRSubscribeKeywordAdapter::refreshDataWithTableView(NRBasePageView&) {
  // The request goes out with or without a record; value_or covers a record whose keyword is
  // unset.
  facade()->msgResultKeyManagerRefreshData(keptRecordInf_ ? keptRecordInf_->keyword().value_or("") : std::string());
}

void NRSubscribeKeywordAdapter::getMoreDataWithTableView(NRBasePageView&) { facade()->msgResultKeyManagerGetMoreData(); }

void NRSubscribeKeywordAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  // The base handling runs first, so any hint text it sets gives way to the one below.
  NRHallMsgListAdapter::willShowNullContentView(page, orientation);
  page.setNullContentViewHintText(localized("search_no_result"));
}

// ---- Topics -------------------------------------------------------------------------

NRSubcribeTopicAdapter::NRSubcribeTopicAdapter(std::uint8_t msgType,
                                               const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                                               NRContextNumberRef requestContext)
    : NRHallMsgListAdapter(msgType, delegate, kCellIdentifier), requestContext_(std::move(requestContext)) {}

NRSubcribeTopicAdapter::~NRSubcribeTopicAdapter() = default;

std::vector<std::shared_ptr<NRDataMsgRecord>> NRSubcribeTopicAdapter::messages() {
  if (!subcribeTopic_) return {};
  // Text and request context together pick the list, so reading rows, refreshing and loading more
  // must pass the same pair.
  return facade()->topicMsgListViewManagerGetDataSource(subcribeTopic_->text(), requestContext_);
}

void NRSubcribeTopicAdapter::refreshDataWithTableView(NRBasePageView&) {
  // With no topic there is no text to ask for, so nothing is sent.
  if (!subcribeTopic_) return;
  facade()->topicMsgListViewManagerRefreshData(30, subcribeTopic_->text(), requestContext_);
}

void NRSubcribeTopicAdapter::getMoreDataWithTableView(NRBasePageView&) {
  if (!subcribeTopic_) return;
  facade()->topicMsgListViewManagerGetMoreData(subcribeTopic_->text(), requestContext_);
}

void NRSubcribeTopicAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  NRHallMsgListAdapter::willShowNullContentView(page, orientation);
  page.setNullContentViewHintText(localized("search_no_result"));
}
