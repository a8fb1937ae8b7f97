/*
 * Builds message rows for the hall lists whose cells share one timeline layout. Subclasses supply
 * messages() and buildLayout(), and this class does the counting, the lookup and the cell reuse.
 * Layouts are cached by message id, so a row that scrolls back into view is not measured again.
 */
#include "discovery_ui/NRHallMsgListAdapter.h"

#include "foundation/MessageRecords.h"
#include "pf/ui/IndexPath.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/PrimaryTimelineCell.h"

NRHallMsgListAdapter::NRHallMsgListAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                                           std::string cellIdentifier)
    : NRBasePageViewAdapter(msgType, delegate), cellIdentifier_(std::move(cellIdentifier)) {}

NRHallMsgListAdapter::~NRHallMsgListAdapter() = default;

std::uint64_t NRHallMsgListAdapter::answeredOperations() const {
  // No hint after a refresh: the hall lists have no "new messages" count.
  return NRBasePageViewAdapter::answeredOperations() & ~static_cast<std::uint64_t>(kHintForRefreshFinish);
}

int NRHallMsgListAdapter::getDataCountFromCore() { return static_cast<int>(messages().size()); }

std::shared_ptr<NRDataMsgRecord> NRHallMsgListAdapter::getDataMsgRecordByIndex(unsigned index) {
  // The list is fetched anew on each call, so an index that was valid earlier may now lie past the
  // end and yields null.
  const auto list = messages();
  return index < list.size() ? list[index] : nullptr;
}

std::shared_ptr<pf::ui::TableViewCell> NRHallMsgListAdapter::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                  const pf::ui::IndexPath& indexPath) {
  auto delegate = msgDelegate();
  auto record = indexPath.row >= 0 ? getDataMsgRecordByIndex(static_cast<unsigned>(indexPath.row)) : nullptr;
  // A row without a record still gets a cell, because the table needs one for each row it asks
  // about.
  if (!record) return BaseTimelineCell::initDefaultWithStyle<PrimaryTimelineCell>(0, cellIdentifier_, delegate);
  // Set before the layout is built, so buildLayout sees the record with this list's type.
  record->setMsgType(msgType_);
  auto layout = layoutCache_->cellLayoutForMsgId(record->msgId());
  if (!layout) {
    layout = buildLayout(record);
    // Stored under the message id and not the row, so the entry stays right when rows shift after
    // a refresh.
    layoutCache_->setCellLayout(layout, record->msgId());
  }
  // A waiting cell of another class fails the cast, and a new one is made below. A reused cell
  // takes just the layout; the delegate is given at creation.
  if (auto reused = std::dynamic_pointer_cast<PrimaryTimelineCell>(table.dequeueReusableCellWithIdentifier(cellIdentifier_))) {
    reused->resetByCellLayout(layout);
    return reused;
  }
  return BaseTimelineCell::initWithStyle<PrimaryTimelineCell>(0, cellIdentifier_, layout, delegate);
}
