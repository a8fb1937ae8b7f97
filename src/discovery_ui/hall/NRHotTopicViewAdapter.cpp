/*
 * Supplies the hot-topic rows from the list in the logic service. No copy is kept here: count, id,
 * tap and cell each read the list anew, so they follow a refresh at once. For the same reason a
 * row may have vanished between two calls, and the row lookups handle that case.
 */
#include "discovery_ui/NRHotTopicViewAdapter.h"

#include "discovery_ui/NRHallListTab.h"
#include "discovery_ui/NRHotTopicCell.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/ui/IndexPath.h"

namespace {
// The sign is tested before the cast, as a negative row would turn into a huge index. Rows outside
// the list give null.
std::shared_ptr<NRDataTopic> topicAt(long row) {
  const auto list = NRLogicService::shareService()->getHotTopicViewManagerGetDataSource();
  return row >= 0 && static_cast<std::size_t>(row) < list.size() ? list[static_cast<std::size_t>(row)] : nullptr;
}
}  // namespace

int NRHotTopicViewAdapter::rowCount() {
  return static_cast<int>(NRLogicService::shareService()->getHotTopicViewManagerGetDataSource().size());
}

std::optional<std::string> NRHotTopicViewAdapter::rowId(unsigned row) {
  auto topic = topicAt(row);
  if (!topic) return std::nullopt;
  // Joins id and text, so topic 12 with the text "music" becomes "12_music", and without text
  // "12_(null)".
  return std::to_string(topic->topicId()) + "_" + topic->text().value_or("(null)");
}

void NRHotTopicViewAdapter::selectRow(unsigned row) {
  if (auto t = tab()) t->topicSelected(topicAt(row));
}

double NRHotTopicViewAdapter::getCellHeightWithIndex(unsigned row) {
  if (static_cast<int>(row) >= rowCount()) return 0;
  // The cell's label height plus 2 points, which leaves room for the separator below: size 16
  // gives 48 over labels 46 high.
  return NRHotTopicCell::topicFontSize() + 30 + 2;
}

void NRHotTopicViewAdapter::refreshDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->getHotTopicViewManagerRefreshData(kPageSize);
}

void NRHotTopicViewAdapter::getMoreDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->getHotTopicViewManagerGetMoreData();
}

std::shared_ptr<pf::ui::TableViewCell> NRHotTopicViewAdapter::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                   const pf::ui::IndexPath& indexPath) {
  auto topic = topicAt(indexPath.row);
  // This cell has no labels or icon yet, since the constructor does not make them; it shows as an
  // empty row.
  if (!topic) return std::make_shared<NRHotTopicCell>(kCellIdentifier);
  auto reused = std::dynamic_pointer_cast<NRHotTopicCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (reused) {
    // Also picks up a changed text size, because resetData sets the fonts again.
    reused->resetData(topic);
    return reused;
  }
  return NRHotTopicCell::initWithTopic(topic, kCellIdentifier);
}
