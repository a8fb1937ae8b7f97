#include "private_messages_ui/NRPrivateMessageAdapter.h"

#include "PmUiSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRUtils.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/core/Format.h"
#include "pf/ui/TableViewCell.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages_ui/NRPrivateMessageViewController.h"
#include "private_messages_ui/NRPrivateMsgContactsCell.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/NRBasePageView.h"

namespace {

using pmui::manager;

std::int64_t newestIdOf(const NRDataPrivateMsgRecord& record) {
  return record.messageRecord() ? record.messageRecord()->msgId() : 0;
}

}  // namespace

std::shared_ptr<NRPrivateMessageAdapter> NRPrivateMessageAdapter::initWithMsgType(
    std::uint8_t msgType, const std::shared_ptr<NRPrivateMessageViewController>& page) {
  return std::make_shared<NRPrivateMessageAdapter>(msgType, page);
}

NRPrivateMessageAdapter::NRPrivateMessageAdapter(std::uint8_t msgType,
                                                 const std::shared_ptr<NRPrivateMessageViewController>& page)
    : NRBasePageViewAdapter(msgType, page), page_(page) {}

NRPrivateMessageAdapter::~NRPrivateMessageAdapter() = default;

std::uint64_t NRPrivateMessageAdapter::answeredOperations() const {
  return kLoadCacheData | kLoadCacheDataInitIsMore | kRefreshData | kGetMoreData | kHintForRefreshFinish |
         kWillShowNullContentView | kItemIdAtIndexPath | kSelectedItemId | kClearSelectedItemId | kDidSelectRow |
         kEditingStyle | kCanResponseSeclected;
}

std::shared_ptr<NRDataPrivateMsgRecord> NRPrivateMessageAdapter::recordAtRow(long row) {
  if (row < 0 || row >= manager()->getCount()) return nullptr;
  return manager()->getMsgRecordByIndex(static_cast<std::int32_t>(row));
}

std::shared_ptr<NRMsgDetailedCellLayout> NRPrivateMessageAdapter::layoutForRecord(
    const std::shared_ptr<NRDataPrivateMsgRecord>& record) {
  if (!record) return nullptr;
  const std::int64_t id = newestIdOf(*record);
  // The time a row shows goes with the clock ("刚刚" turns into minutes).
  bool timeChanged = false;
  if (const auto& message = record->messageRecord()) {
    std::string shown = NRUtils::buildMsgTime(message->time(), false);
    if (message->showTime() != shown) {
      message->setShowTime(std::move(shown));
      timeChanged = true;
    }
  }
  // A layout is taken again only for the same conversation's same record: a
  // message being sent carries a serial number as its id, which may be the id
  // of another conversation's newest message.
  if (auto layout = layoutCache_->cellLayoutForMsgId(id);
      layout && !timeChanged && layout->dataPrivateMsg() == record && layout->dataMsgRecord() == record->messageRecord()) {
    // The open conversation shares the message and may have set its time
    // text since this layout measured it: the time is measured again.
    layout->layoutPostTimeFrameAsHeader();
    return layout;
  }
  auto layout = NRMsgDetailedCellLayout::initWithDataPrivateMsg(record, 5);
  layout->layoutPrivateMsgCellWithWidth(NRPrivateMsgContactsCell::kWidth);
  layoutCache_->setCellLayout(layout, id);
  return layout;
}

int NRPrivateMessageAdapter::getDataCountWithTableView(NRBasePageView&) {
  curDataSourMsgCnt_ = manager()->getCount();
  return curDataSourMsgCnt_;
}

long NRPrivateMessageAdapter::numberOfRowsInSection(pf::ui::TableView&, long) {
  curDataSourMsgCnt_ = manager()->getCount();
  return curDataSourMsgCnt_;
}

double NRPrivateMessageAdapter::getCellHeightWithIndex(unsigned row) {
  auto layout = layoutForRecord(recordAtRow(row));
  return layout ? layout->cellRect().size.height : 0;
}

void NRPrivateMessageAdapter::loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned) {
  auto row = dynamic_cast<NRPrivateMsgContactsCell*>(&cell);
  if (!row) return;
  row->setBgView();
  row->loadFaceIcon();
  row->setFailedMark();
  row->setNewMsgMark();
}

void NRPrivateMessageAdapter::loadCacheDataWithTableView(NRBasePageView&) {
  lastCacheLoad_ = manager()->loadCacheData(kPageSize, nullptr);
}

bool NRPrivateMessageAdapter::loadCacheDataInitIsMore() { return lastCacheLoad_ > 19; }

void NRPrivateMessageAdapter::refreshDataWithTableView(NRBasePageView&) { manager()->refreshData(kPageSize, nullptr); }

void NRPrivateMessageAdapter::getMoreDataWithTableView(NRBasePageView&) { manager()->getMoreData(kPageSize, nullptr); }

std::optional<std::string> NRPrivateMessageAdapter::hintForRefreshFinish(int count) {
  if (count < 1) return pmui::localized("str_get_data_ok_prvmsg");
  return pf::core::formatString(pmui::localized("str_get_data_ok_prvmsg_num"),
                                {pf::core::Value(static_cast<std::int64_t>(count))});
}

void NRPrivateMessageAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  NRBasePageViewAdapter::willShowNullContentView(page, orientation);
  page.setNullContentViewHintText(pmui::localized("PrivateMessage_no_recive"));
}

std::optional<std::string> NRPrivateMessageAdapter::itemIdAtIndexPath(const pf::ui::IndexPath& indexPath) {
  auto record = recordAtRow(indexPath.row);
  if (!record || !record->privateUser() || !record->privateUser()->simpleAccount()) return std::nullopt;
  return record->privateUser()->simpleAccount()->accountId();
}

void NRPrivateMessageAdapter::didSelectRowAtIndexPath(unsigned row) {
  closeWebViewIfExist();
  auto record = recordAtRow(row);
  auto page = page_.lock();
  if (!record || !page) return;
  selectedItemId_ = itemIdAtIndexPath(pf::ui::IndexPath{0, long(row)});
  page->itemSelected(record);
}

pf::ui::TableViewCellEditingStyle NRPrivateMessageAdapter::editingStyleForRowAtIndexPath(pf::ui::TableView&,
                                                                                        const pf::ui::IndexPath&) {
  return pf::ui::TableViewCellEditingStyle::Delete;
}

std::shared_ptr<pf::ui::TableViewCell> NRPrivateMessageAdapter::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                                     const pf::ui::IndexPath& ip) {
  auto page = page_.lock();
  auto record = recordAtRow(ip.row);
  if (!record)
    return BaseTimelineCell::initDefaultWithStyle<NRPrivateMsgContactsCell>(0, kCellIdentifier, page);
  auto layout = layoutForRecord(record);
  auto cell = std::dynamic_pointer_cast<NRPrivateMsgContactsCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (cell)
    cell->resetByCellLayout(layout);
  else
    cell = NRPrivateMsgContactsCell::initWithStyle(0, kCellIdentifier, layout, page);
  return cell;
}

void NRPrivateMessageAdapter::commitEditingStyle(pf::ui::TableView&, pf::ui::TableViewCellEditingStyle style,
                                                 const pf::ui::IndexPath& ip) {
  if (style != pf::ui::TableViewCellEditingStyle::Delete) return;
  if (auto id = itemIdAtIndexPath(ip)) manager()->deleteMessageIndex(id);
}
