/*
 * Feeds a table with one group's messages, which stay behind the logic facade and are addressed by
 * wqReqParam_. Counting, reading, refreshing and paging all check for a group key before they
 * reach the facade. A row goes from index to record, then to a layout cached by message id, and
 * last to a cell. Page requests first make the reporter the engine's delegate, so that the answer
 * comes back to this list's screen.
 */
#include "microgroups_ui/NRMgBroadcastAdapter.h"

#include "foundation/MessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/ui/IndexPath.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "timeline_ui/GuestTimelineCell.h"
#include "timeline_ui/NRBasePageView.h"

namespace {

using nrfacade::facade;

}  // namespace

std::shared_ptr<NRMgBroadcastAdapter> NRMgBroadcastAdapter::initWithMsgType(
    std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
  return std::make_shared<NRMgBroadcastAdapter>(msgType, delegate);
}

NRMgBroadcastAdapter::NRMgBroadcastAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate)
    : NRBasePageViewAdapter(msgType, delegate) {}

NRMgBroadcastAdapter::~NRMgBroadcastAdapter() = default;

int NRMgBroadcastAdapter::getDataCountFromCore() {
  // A count of zero without a key also makes each row fail the range check in
  // cellForRowAtIndexPath, so no record is asked for.
  if (!hasGroupKey()) return 0;
  return facade()->numbersOfMsgRecordForDataSource(wqReqParam_);
}

std::shared_ptr<NRDataMsgRecord> NRMgBroadcastAdapter::getDataMsgRecordByIndex(unsigned index) {
  if (!hasGroupKey()) return nullptr;
  return facade()->msgRecordForCurIndex(wqReqParam_, static_cast<std::int32_t>(index));
}

std::shared_ptr<NRMsgDetailedCellLayout> NRMgBroadcastAdapter::buildLayout(
    const std::shared_ptr<NRDataMsgRecord>& record) {
  if (!record) return nullptr;
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, kCellWidth, 1);
  layout->layoutPrimaryPageCellWithWidth(kCellWidth);
  return layout;
}

// Reports more to load from 30 records on: 29 gives false, 30 gives true, and a missing key counts
// as 0.
bool NRMgBroadcastAdapter::loadCacheDataInitIsMore() { return getDataCountFromCore() > 29; }

void NRMgBroadcastAdapter::refreshDataWithTableView(NRBasePageView&) {
  // Without the group's details the key addresses no group: the page asks
  // for them, and refreshes once they arrive.
  if (!hasGroupKey()) {
    // The callback may be unset; then a refresh without a key does nothing.
    if (keyWanted_) keyWanted_();
    return;
  }
  // Must come before the request, as another screen may have become the engine's delegate since
  // the last page.
  claimEngine();
  facade()->refreshFirstPage(wqReqParam_, nullptr);
}

void NRMgBroadcastAdapter::claimEngine() {
  // If the reporter is gone the engine's delegate is left as it is, and the caller still sends its
  // request.
  if (auto reporter = reporter_.lock()) facade()->setWQMessageEngine(wqReqParam_, reporter);
}

void NRMgBroadcastAdapter::getMoreDataWithTableView(NRBasePageView&) {
  if (!hasGroupKey()) return;
  claimEngine();
  facade()->getMoreWQMsgList(wqReqParam_, nullptr);
}

void NRMgBroadcastAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  // The base goes first so that the hint set below is the last one written.
  NRBasePageViewAdapter::willShowNullContentView(page, orientation);
  page.setNullContentViewHintText(pf::core::Bundle::mainBundle()->localizedStringForKey("no_broadcast_yet"));
}

void NRMgBroadcastAdapter::refreshLayoutCache() {
  for (const auto& old : layoutCache_->layoutEnumerator()) {
    auto record = old ? old->dataMsgRecord() : nullptr;
    // Without a record there is neither content to lay out nor a message id to store the result
    // under.
    if (!record) continue;
    auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, kCellWidth, 1);
    layout->layoutGuestTimelineCellWithWidth(kCellWidth);
    layoutCache_->setCellLayout(layout, record->msgId());
  }
}

std::shared_ptr<pf::ui::TableViewCell> NRMgBroadcastAdapter::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                  const pf::ui::IndexPath& indexPath) {
  auto delegate = msgDelegate_.lock();
  const int count = getDataCountFromCore();
  // The count is read anew for each cell, and the row is checked before the cast, where -1 would
  // become a huge index. With 5 messages, row 4 is read and row 5 gets no record.
  auto record = indexPath.row >= 0 && indexPath.row < count
                    ? getDataMsgRecordByIndex(static_cast<unsigned>(indexPath.row))
                    : nullptr;
  if (record) {
    auto layout = layoutCache_->cellLayoutForMsgId(record->msgId());
    // A miss builds the layout and stores it, so the next request for this message id can find it.
    if (!layout) {
      layout = buildLayout(record);
      layoutCache_->setCellLayout(layout, record->msgId());
    }
    if (auto reused =
            std::dynamic_pointer_cast<GuestTimelineCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier))) {
      // A reused cell is handed only the new layout; the delegate is passed just when a cell is
      // created.
      reused->resetByCellLayout(layout);
      return reused;
    }
    return BaseTimelineCell::initWithStyle<GuestTimelineCell>(0, kCellIdentifier, layout, delegate);
  }
  // A row without a record still gets a cell, made without a layout.
  return BaseTimelineCell::initDefaultWithStyle<GuestTimelineCell>(0, kCellIdentifier, delegate);
}
