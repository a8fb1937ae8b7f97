/*
 * Feeds one conversation's table from the shared session manager: row counts and records are
 * looked up there by the partner's account id at each call, so no row list is held here that could
 * go stale. A row number becomes a record, then a measured layout, then a height or a cell, with a
 * cache keyed by message id sparing repeated measuring. Loading requests go to the same manager.
 * In editing mode a tap flips the mark on the record itself, after which the marks are counted
 * again and the total is handed to the delegate.
 */
#include "private_messages_ui/NRPrivateMessageDetailViewAdapter.h"

#include "PmUiSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/ui/TableViewCell.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "private_messages_ui/NRPrivateMsgConversationCell.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/NRBasePageView.h"

namespace {

using pmui::manager;

// Gives 0 when the record carries no message, so several such records can share the cache key 0.
// That is why cache hits are also compared by record.
std::int64_t idOf(const NRDataPrivateMsgRecord& record) {
  return record.messageRecord() ? record.messageRecord()->msgId() : 0;
}

// Measures at once, so cellRect() is ready for the height calls. The width is a constant and does
// not follow the table's own.
std::shared_ptr<NRMsgDetailedCellLayout> makeLayout(const std::shared_ptr<NRDataPrivateMsgRecord>& record) {
  auto layout = NRMsgDetailedCellLayout::initWithDataPrivateMsg(record, 6);
  layout->layoutPrivateMsgConversationCellWithWidth(NRPrivateMessageDetailViewAdapter::kLayoutWidth);
  return layout;
}

}  // namespace

std::shared_ptr<NRPrivateMessageDetailViewAdapter> NRPrivateMessageDetailViewAdapter::initWithMsgDataRecord(
    const std::shared_ptr<NRDataPrivateMsgRecord>& record, const std::shared_ptr<NRMsgItemViewProtocol>& cellDelegate,
    const std::shared_ptr<NRDeleteBtnRecordNum>& delegate) {
  // The delegate is held weakly and set after construction; its owner must keep it alive, or the
  // count of checked messages is simply not reported.
  auto adapter = std::make_shared<NRPrivateMessageDetailViewAdapter>(record, cellDelegate);
  adapter->delegate_ = delegate;
  return adapter;
}

NRPrivateMessageDetailViewAdapter::NRPrivateMessageDetailViewAdapter(
    const std::shared_ptr<NRDataPrivateMsgRecord>& record, const std::shared_ptr<NRMsgItemViewProtocol>& cellDelegate)
    : NRBasePageViewAdapter(255, cellDelegate), msgRecord_(record) {}

NRPrivateMessageDetailViewAdapter::~NRPrivateMessageDetailViewAdapter() = default;

// Each link from record to account may be null; the result is then empty rather than a blank id.
std::optional<std::string> NRPrivateMessageDetailViewAdapter::partnerId() const {
  if (!msgRecord_ || !msgRecord_->privateUser() || !msgRecord_->privateUser()->simpleAccount()) return std::nullopt;
  return msgRecord_->privateUser()->simpleAccount()->accountId();
}

std::uint64_t NRPrivateMessageDetailViewAdapter::answeredOperations() const {
  return kLoadCacheData | kRefreshData | kGetMoreData | kRefreshLayoutCache | kWillShowNullContentView |
         kDidSelectRowWithTable | kEditingStyle | kHeightForHeader | kViewForHeader;
}

int NRPrivateMessageDetailViewAdapter::rowCount() { return manager()->getSessionDataCountWithHostId(partnerId()); }

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMessageDetailViewAdapter::recordAtRow(long row) {
  // Checked before the cast below: a row under an int count fits the narrower index.
  if (row < 0 || row >= rowCount()) return nullptr;
  auto session = manager()->getSessionManageWithHostId(partnerId());
  return session ? session->getPrivateMessageByIndex(static_cast<std::int32_t>(row)) : nullptr;
}

int NRPrivateMessageDetailViewAdapter::getDataCountWithTableView(NRBasePageView&) { return rowCount(); }

long NRPrivateMessageDetailViewAdapter::numberOfRowsInSection(pf::ui::TableView&, long) { return rowCount(); }

std::shared_ptr<NRMsgDetailedCellLayout> NRPrivateMessageDetailViewAdapter::layoutForRow(long row) {
  auto record = recordAtRow(row);
  if (!record) return nullptr;
  const std::int64_t id = idOf(*record);
  // A matching id is not enough: after a refresh another record object may bear the same id, and
  // the old layout would draw the replaced record.
  if (auto layout = layoutCache_->cellLayoutForMsgId(id); layout && layout->dataPrivateMsg() == record) return layout;
  auto layout = makeLayout(record);
  // In states 1 and 3 the layout is built anew at each call instead of being stored.
  if (record->msgState() != 1 && record->msgState() != 3) layoutCache_->setCellLayout(layout, id);
  return layout;
}

// Tries the cheapest sources first: a cached layout, then a remembered height, then a full layout.
// With 200 rows, row 89 skips the middle step, while row 90 with a remembered height of 64 returns
// 64 without being measured. A remembered 0 counts as none.
double NRPrivateMessageDetailViewAdapter::getCellHeightWithIndex(unsigned row) {
  auto record = recordAtRow(row);
  if (!record) return 0;
  const std::int64_t id = idOf(*record);
  if (auto layout = layoutCache_->cellLayoutForMsgId(id); layout && layout->dataPrivateMsg() == record) {
    // The time's frame is laid out again before the height is read, even on a cached layout.
    layout->layoutPostTimeFrameForConversation();
    return layout->cellRect().size.height;
  }
  // Far up a long conversation a remembered height spares a layout; it
  // counts only when one is remembered.
  if (rowCount() > 90 && row >= 90)
    if (auto height = layoutCache_->cellHeightForMsgId(id); height && *height != 0) return *height;
  auto layout = layoutForRow(row);
  return layout ? layout->cellRect().size.height : 0;
}

std::shared_ptr<pf::ui::TableViewCell> NRPrivateMessageDetailViewAdapter::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& ip) {
  auto delegate = msgDelegate();
  auto record = recordAtRow(ip.row);
  std::shared_ptr<NRPrivateMsgConversationCell> cell;
  if (!record) {
    // The row may have lost its record since the table counted; a cell must still be returned, so
    // a default one is built.
    cell = BaseTimelineCell::initDefaultWithStyle<NRPrivateMsgConversationCell>(0, kCellIdentifier, delegate);
  } else {
    auto layout = layoutForRow(ip.row);
    cell = std::dynamic_pointer_cast<NRPrivateMsgConversationCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (cell) {
      cell->setEditing(table.isEditing(), false);
      cell->resetByCellLayout(layout);
    } else {
      cell = NRPrivateMsgConversationCell::initWithStyle(0, kCellIdentifier, layout, delegate);
      cell->setEditing(table.isEditing(), false);
    }
  }
  // Set on both paths, since a reused cell would otherwise keep the mark of the row it showed
  // before.
  cell->setChecked(record && record->isChecked());
  return cell;
}

void NRPrivateMessageDetailViewAdapter::loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned) {
  // Cells of another type are passed over.
  if (auto row = dynamic_cast<NRPrivateMsgConversationCell*>(&cell)) row->loadImageThumbnail();
}

void NRPrivateMessageDetailViewAdapter::loadCacheDataWithTableView(NRBasePageView&) {
  manager()->loadCacheSessionData(kPageSize, partnerId(), nullptr);
}

void NRPrivateMessageDetailViewAdapter::refreshDataWithTableView(NRBasePageView&) {
  manager()->refreshSessionData(kPageSize, partnerId(), nullptr);
}

void NRPrivateMessageDetailViewAdapter::getMoreDataWithTableView(NRBasePageView&) {
  manager()->getMoreSessionData(kPageSize, partnerId(), nullptr);
}

// Rebuilds from the records the cached layouts hold, not from the current rows, and stores each
// result under its message's id. Entries without a record are left alone.
void NRPrivateMessageDetailViewAdapter::refreshLayoutCache() {
  for (auto& old : layoutCache_->layoutEnumerator()) {
    auto record = old ? old->dataPrivateMsg() : nullptr;
    if (!record) continue;
    layoutCache_->setCellLayout(makeLayout(record), idOf(*record));
  }
}

void NRPrivateMessageDetailViewAdapter::willShowNullContentView(NRBasePageView& page, int) {
  // The frame is in the page's own coordinates, hence the zero origin with the page's full size.
  page.setNullContentViewFrame(pf::gfx::Rect(0, 0, page.frame().size.width, page.frame().size.height));
  page.setNullContentViewHintText(pmui::localized(emptyListTextKey_));
}

pf::ui::TableViewCellEditingStyle NRPrivateMessageDetailViewAdapter::editingStyleForRowAtIndexPath(
    pf::ui::TableView&, const pf::ui::IndexPath&) {
  // The check mark is drawn by the cell through setChecked, so the table adds no insert or delete
  // control.
  return pf::ui::TableViewCellEditingStyle::None;
}

// Looks for the same record object first, then for an equal message id; -1 means the message has
// no row now. States 1, 2 and 4 are matched by object alone.
long NRPrivateMessageDetailViewAdapter::rowOfMessage(const std::shared_ptr<NRDataPrivateMsgRecord>& shown) {
  if (!shown) return -1;
  const int rows = rowCount();
  for (long r = 0; r < rows; ++r)
    if (recordAtRow(r) == shown) return r;
  // A refresh may have put the service's copy in the record's place.
  if (!shown->messageRecord() || shown->msgState() == 1 || shown->msgState() == 2 || shown->msgState() == 4) return -1;
  const std::int64_t id = idOf(*shown);
  for (long r = 0; r < rows; ++r) {
    auto record = recordAtRow(r);
    // The message must be present, or its id of 0 could match by accident.
    if (record && record->messageRecord() && idOf(*record) == id) return r;
  }
  return -1;
}

// Counts from the records rather than adding or subtracting one per tap, so messages that left the
// conversation drop out of the total.
std::uint32_t NRPrivateMessageDetailViewAdapter::recountChecked() {
  std::uint32_t count = 0;
  const int rows = rowCount();
  for (long r = 0; r < rows; ++r)
    if (auto record = recordAtRow(r); record && record->isChecked()) ++count;
  checkCount_ = count;
  return count;
}

void NRPrivateMessageDetailViewAdapter::didSelectRowAtIndexPath(const pf::ui::IndexPath& ip, pf::ui::TableView& table) {
  table.deselectRowAtIndexPath(ip, true);
  if (!table.isEditing()) return;
  // What is chosen is the message the row showed when it was tapped: the
  // conversation may have changed under rows not drawn again yet (a message
  // deleted elsewhere left it), and the row's index would name another.
  auto cell = std::dynamic_pointer_cast<NRPrivateMsgConversationCell>(table.cellForRowAtIndexPath(ip));
  auto shown = cell ? cell->privateRecord() : nullptr;
  // With no cell or no record in it, the index is all there is to go by.
  if (!shown) shown = recordAtRow(ip.row);
  // If the tapped row 4 shows a message that has moved to row 3, this gives 3: that record is
  // flipped, and the mismatch with row 4 leads to a reload.
  const long row = rowOfMessage(shown);
  auto record = row >= 0 ? recordAtRow(row) : nullptr;
  if (record) record->setIsChecked(!record->isChecked());
  if (record && row == ip.row && cell && cell->privateRecord() == record) {
    cell->setChecked(record->isChecked());
  } else {
    // Gone, or shown at another row now: the rows are drawn as they are.
    table.reloadData();
  }
  // Reported even when the tapped message is gone, because the total may have changed with it.
  if (auto d = delegate_.lock()) d->setDeleteBtnRecordNum(static_cast<int>(recountChecked()));
}
