/*
 * Feeds a table with one account's own posts, read from the service's broadcast list under the
 * pair accountId_ and serviceName_. Refresh, load-more, count and record lookup all use that same
 * pair, so they must name the list that was registered with the service. A row becomes a cell in
 * three steps: its record is looked up, a layout is found or built for the message id, and a
 * reused or new cell takes that layout. Tapping a row closes an open web view and tells the other
 * lists before the base handles the selection.
 */
#include "profiles_accounts/NRPersonalBroadcastAdapter.h"

#include "foundation/MessageRecords.h"
#include "logic/NRManagerConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/IndexPath.h"
#include "profiles_accounts/NRFriendsAdapter.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/GuestBroadcastCell.h"
#include "timeline_ui/NRBasePageView.h"

std::shared_ptr<NRPersonalBroadcastAdapter> NRPersonalBroadcastAdapter::initWithMsgType(
    std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
    const std::optional<std::string>& accountId, const std::shared_ptr<NRManagerConfig>& managerConfig) {
  return std::make_shared<NRPersonalBroadcastAdapter>(msgType, delegate, accountId, managerConfig);
}

NRPersonalBroadcastAdapter::NRPersonalBroadcastAdapter(std::uint8_t msgType,
                                                       const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                                                       const std::optional<std::string>& accountId,
                                                       const std::shared_ptr<NRManagerConfig>& managerConfig)
    : NRBasePageViewAdapter(msgType, delegate), accountId_(accountId), managerConfig_(managerConfig) {
  // The engine the page registered: its configuration's name when it has one.
  if (managerConfig_ && managerConfig_->name()) {
    serviceName_ = *managerConfig_->name();
  } else {
    // Without a named configuration the name is asked of the service, from a key made of the
    // account id: id "42" gives "ServiceName-42". It is settled once here and not looked up again.
    serviceName_ = NRLogicService::shareService()->broadcastManagerSreviceName(
        "ServiceName-" + accountId_.value_or("(null)"), 1);
  }
}

NRPersonalBroadcastAdapter::~NRPersonalBroadcastAdapter() = default;

// The counter bar heads the list.
std::uint64_t NRPersonalBroadcastAdapter::answeredOperations() const {
  // Adds to the base's operations rather than replacing them, so message rows keep their usual
  // behaviour.
  return NRBasePageViewAdapter::answeredOperations() | kHeightForHeader | kViewForHeader;
}

int NRPersonalBroadcastAdapter::getDataCountFromCore() {
  const auto list = NRLogicService::shareService()->broadcastManagerGetBroadcastList(accountId_, serviceName_);
  // A list the service does not have counts as 0, the same as an empty one.
  return list ? static_cast<int>(list->size()) : 0;
}

std::shared_ptr<NRDataMsgRecord> NRPersonalBroadcastAdapter::getDataMsgRecordByIndex(unsigned index) {
  const auto list = NRLogicService::shareService()->broadcastManagerGetBroadcastList(accountId_, serviceName_);
  // The index is unsigned, so the upper bound is the one to test. With 5 posts, index 4 is the
  // last and index 5 gives null.
  if (!list || index >= list->size()) return nullptr;
  // An entry that is not a message record gives null although it is counted, and
  // cellForRowAtIndexPath then draws a default cell for it.
  return std::dynamic_pointer_cast<NRDataMsgRecord>((*list)[index]);
}

std::shared_ptr<NRMsgDetailedCellLayout> NRPersonalBroadcastAdapter::buildLayout(
    const std::shared_ptr<NRDataMsgRecord>& record) {
  // Callers may pass a null record and get a null layout back.
  if (!record) return nullptr;
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(record, kCellWidth, 1);
  // Creating the layout is not enough for this list: the guest timeline arrangement is made by
  // this second call, with the same width as the first.
  layout->layoutGuestTimelineCellWithWidth(kCellWidth);
  return layout;
}

void NRPersonalBroadcastAdapter::refreshDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->broadcastManagerRefreshMsgList(accountId_, serviceName_);
}

void NRPersonalBroadcastAdapter::getMoreDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->broadcastManagerLoadMsgList(accountId_, serviceName_);
}

void NRPersonalBroadcastAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  // The base prepares the view first; the hint set after it is the one that stays.
  NRBasePageViewAdapter::willShowNullContentView(page, orientation);
  page.setNullContentViewHintText(pf::core::Bundle::mainBundle()->localizedStringForKey("no_broadcast_yet"));
}

void NRPersonalBroadcastAdapter::didSelectRowAtIndexPath(unsigned row) {
  // The web view is closed and the notification posted before the row is checked, so both happen
  // even when the row has gone.
  closeWebViewIfExist();
  pf::core::NotificationCenter::defaultCenter().post(NRFriendsAdapter::kClearPreSelectedNotification,
                                                     pf::core::Value(shared_from_this()));
  // The list may have shrunk since the table was drawn. With 5 posts, row 5 stops here and the
  // base is not asked to select it.
  if (static_cast<int>(row) >= getDataCountFromCore()) return;
  NRBasePageViewAdapter::didSelectRowAtIndexPath(row);
}

double NRPersonalBroadcastAdapter::heightForHeaderInSection(pf::ui::TableView&, long) {
  // A height of 0 when no view was set agrees with viewForHeaderInSection, which returns null in
  // that case.
  return sectionHeadView_ ? sectionHeadView_->frame().size.height : 0;
}

std::shared_ptr<pf::ui::View> NRPersonalBroadcastAdapter::viewForHeaderInSection(pf::ui::TableView&, long) {
  return sectionHeadView_;
}

std::shared_ptr<pf::ui::TableViewCell> NRPersonalBroadcastAdapter::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  auto delegate = msgDelegate_.lock();
  // The sign is tested before the cast, because row -1 would become 4294967295 as a 32-bit
  // unsigned number. A negative row is treated as a missing record.
  auto record = indexPath.row >= 0 ? getDataMsgRecordByIndex(static_cast<unsigned>(indexPath.row)) : nullptr;
  if (!record) return BaseTimelineCell::initDefaultWithStyle<GuestBroadcastCell>(0, cellIdentifier(), delegate);
  // The list hands out pointers, so this changes the service's own record and not a copy.
  record->setMsgType(msgType_);
  auto layout = currentLayoutFor(record);
  // A layout is built when none is at hand and is stored under the message id, not the row, so it
  // still fits its message after newer posts push the rows down.
  if (!layout) {
    layout = buildLayout(record);
    layoutCache_->setCellLayout(layout, record->msgId());
  }
  // A reused cell takes just the new layout; the delegate is passed when a cell is first made. A
  // cell of another class fails the cast and is replaced by a new one.
  if (auto reused = std::dynamic_pointer_cast<GuestBroadcastCell>(table.dequeueReusableCellWithIdentifier(cellIdentifier()))) {
    reused->resetByCellLayout(layout);
    return reused;
  }
  return BaseTimelineCell::initWithStyle<GuestBroadcastCell>(0, cellIdentifier(), layout, delegate);
}
