/*
 * Three table adapters that feed the message, topic and account pages of a search from the logic
 * service. They keep no results themselves: rows are read from the service's result lists each
 * time a page asks, so a page shows what the service holds at that moment. A refresh sends the
 * stored search word along, while a request for more rows sends none and relies on the search
 * already begun, so the word has to be set before the page refreshes. When a page is empty, all
 * three put the same "no result" hint on it.
 */
#include "discovery_ui/NRHallListTab.h"
#include "discovery_ui/NRHotTopicCell.h"
#include "discovery_ui/NRSearchTopicAdapter.h"
#include "discovery_ui/NRSearchTweetAdapter.h"
#include "discovery_ui/NRSearchUserAdapter.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TableView.h"
#include "timeline_ui/NRBasePageView.h"

namespace {
using nrfacade::facade;
void noResultHint(NRBasePageView& page) {
  page.setNullContentViewHintText(pf::core::Bundle::mainBundle()->localizedStringForKey("search_no_result"));
}
}  // namespace

// ---- Messages -----------------------------------------------------------------------

NRSearchTweetAdapter::NRSearchTweetAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : NRHallMsgListAdapter(msgType, delegate, kCellIdentifier) {}

NRSearchTweetAdapter::~NRSearchTweetAdapter() = default;

std::vector<std::shared_ptr<NRDataMsgRecord>> NRSearchTweetAdapter::messages() {
  return facade()->msgResultManagerGetDataSource();
}

void NRSearchTweetAdapter::refreshDataWithTableView(NRBasePageView&) { facade()->msgResultManagerRefreshData(word_); }

void NRSearchTweetAdapter::getMoreDataWithTableView(NRBasePageView&) { facade()->msgResultManagerGetMoreData(); }

void NRSearchTweetAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  // The base call runs first, so the hint written after it is the one that stays.
  NRHallMsgListAdapter::willShowNullContentView(page, orientation);
  noResultHint(page);
}

// ---- Topics -------------------------------------------------------------------------

std::shared_ptr<NRDataTopic> NRSearchTopicAdapter::topicAt(long row) {
  // The list is taken once, so the bound check and the index work on the same rows. With 3 topics,
  // rows 0 to 2 give a topic, while row 3 and row -1 give null.
  const auto list = facade()->topicResultManagerGetDataSource();
  return row >= 0 && static_cast<std::size_t>(row) < list.size() ? list[static_cast<std::size_t>(row)] : nullptr;
}

int NRSearchTopicAdapter::rowCount() { return static_cast<int>(facade()->topicResultManagerGetDataSource().size()); }

// A row that has dropped out of the results has no id, so callers must handle the empty optional.
std::optional<std::string> NRSearchTopicAdapter::rowId(unsigned row) {
  auto topic = topicAt(row);
  if (!topic) return std::nullopt;
  return std::to_string(topic->topicId());
}

void NRSearchTopicAdapter::selectRow(unsigned row) {
  if (auto t = tab()) t->topicSelected(topicAt(row));
}

double NRSearchTopicAdapter::getCellHeightWithIndex(unsigned row) {
  // Rows past the end take no height, which covers a table that still asks about rows of a longer,
  // earlier result.
  return static_cast<int>(row) < rowCount() ? kRowHeight : 0;
}

void NRSearchTopicAdapter::refreshDataWithTableView(NRBasePageView&) { facade()->topicResultManagerRefreshData(word_); }

void NRSearchTopicAdapter::getMoreDataWithTableView(NRBasePageView&) { facade()->topicResultManagerGetMoreData(); }

void NRSearchTopicAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  NRHallRowAdapter::willShowNullContentView(page, orientation);
  noResultHint(page);
}

std::shared_ptr<pf::ui::TableViewCell> NRSearchTopicAdapter::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                  const pf::ui::IndexPath& indexPath) {
  auto topic = topicAt(indexPath.row);
  // The table must be given a cell in any case, so a row without a topic gets an empty one.
  if (!topic) return std::make_shared<NRHotTopicCell>(kCellIdentifier);
  auto reused = std::dynamic_pointer_cast<NRHotTopicCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (reused) {
    // A reused cell still holds the topic of its former row and has to be given the new one.
    reused->resetData(topic);
    return reused;
  }
  return NRHotTopicCell::initWithTopic(topic, kCellIdentifier);
}

// ---- Accounts -----------------------------------------------------------------------

NRSearchUserAdapter::NRSearchUserAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : NRHallUserAdapter(msgType, delegate, kCellIdentifier) {}

std::vector<std::shared_ptr<NRDataSimpleAccount>> NRSearchUserAdapter::users() {
  return facade()->accountResultManagerGetDataSource(kListKey);
}

void NRSearchUserAdapter::refreshDataWithTableView(NRBasePageView&) {
  // The service keeps account results by list key. The same key must be used here, in users() and
  // where the controller registers as delegate, or the answers would belong to another list.
  facade()->accountResultManagerRefreshData(word_, kListKey);
}

void NRSearchUserAdapter::getMoreDataWithTableView(NRBasePageView&) {
  facade()->accountResultManagerGetMoreData(kListKey);
}

void NRSearchUserAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  NRHallUserAdapter::willShowNullContentView(page, orientation);
  noResultHint(page);
}
