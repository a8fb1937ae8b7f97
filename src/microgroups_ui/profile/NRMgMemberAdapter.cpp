/*
 * Feeds a group's member list to a paged table view. No rows are kept here: counts, heights, cells
 * and taps read the list again from the logic service, so the table shows whatever the member
 * manager holds at that moment. Refresh and get-more only send a request for the group; the table
 * is told the result by whoever listens to the member manager. A tap goes through the row lookup
 * to a delegate that is held weakly.
 */
#include "microgroups_ui/NRMgMemberAdapter.h"

#include "foundation/AccountRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/ui/IndexPath.h"
#include "profiles_accounts/NRFriendInfoCell.h"
#include "timeline_ui/NRBasePageView.h"

NRMgMemberSelectDelegate::~NRMgMemberSelectDelegate() = default;

std::shared_ptr<NRMgMemberAdapter> NRMgMemberAdapter::initWithMsgType(
    std::uint8_t msgType, const std::shared_ptr<NRMgMemberSelectDelegate>& delegate, std::int64_t groupId) {
  return std::make_shared<NRMgMemberAdapter>(msgType, delegate, groupId);
}

NRMgMemberAdapter::NRMgMemberAdapter(std::uint8_t msgType, const std::shared_ptr<NRMgMemberSelectDelegate>& delegate,
                                     std::int64_t groupId)
    : NRBasePageViewAdapter(msgType, nullptr), groupId_(groupId), memberDelegate_(delegate) {}

NRMgMemberAdapter::~NRMgMemberAdapter() = default;

// The row is checked on each call because the list can shrink between the table's count and its
// next question. With three members, rows 0 to 2 answer, while 3 and -1 give null.
std::shared_ptr<NRDataSimpleAccount> NRMgMemberAdapter::memberAt(long row) const {
  const auto list = NRLogicService::shareService()->wqGroupMemberManagerGetMemberList(groupId_);
  if (!list || row < 0 || static_cast<std::size_t>(row) >= list->size()) return nullptr;
  return (*list)[static_cast<std::size_t>(row)];
}

int NRMgMemberAdapter::getDataCountFromCore() {
  const auto list = NRLogicService::shareService()->wqGroupMemberManagerGetMemberList(groupId_);
  return list ? static_cast<int>(list->size()) : 0;
}

int NRMgMemberAdapter::getDataCountWithTableView(NRBasePageView&) { return getDataCountFromCore(); }

long NRMgMemberAdapter::numberOfRowsInSection(pf::ui::TableView&, long) { return getDataCountFromCore(); }

// A row past the current end gets height 0.
double NRMgMemberAdapter::getCellHeightWithIndex(unsigned row) {
  return static_cast<int>(row) < getDataCountFromCore() ? kRowHeight : 0;
}

void NRMgMemberAdapter::loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned) {
  if (auto* member = dynamic_cast<NRFriendInfoCell*>(&cell)) {
    member->setBgView();
    member->loadFaceImage();
  }
}

void NRMgMemberAdapter::refreshDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->wqGroupMemberManagerRefresh(groupId_, kMemberType);
}

void NRMgMemberAdapter::getMoreDataWithTableView(NRBasePageView&) {
  NRLogicService::shareService()->wqGroupMemberManagerGetMore(groupId_, kMemberType);
}

void NRMgMemberAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  // The base class runs first, so the hint set below is the one that stays.
  NRBasePageViewAdapter::willShowNullContentView(page, orientation);
  page.setNullContentViewHintText("目前还没有成员");
}

// No member at the row gives no value, while a member without an account ID gives the text
// "(null)". Such members therefore share one item ID.
std::optional<std::string> NRMgMemberAdapter::itemIdAtIndexPath(const pf::ui::IndexPath& indexPath) {
  auto member = memberAt(indexPath.row);
  if (!member) return std::nullopt;
  return member->accountId().value_or("(null)");
}

void NRMgMemberAdapter::didSelectRowAtIndexPath(unsigned row) {
  auto member = memberAt(static_cast<long>(row));
  if (!member) return;
  if (auto d = memberDelegate_.lock()) d->memberSelected(member);
  // Uses the same form as itemIdAtIndexPath, so the two can be compared. It is set even when the
  // delegate is gone.
  selectedItemId_ = member->accountId().value_or("(null)");
}

std::shared_ptr<pf::ui::TableViewCell> NRMgMemberAdapter::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                               const pf::ui::IndexPath& indexPath) {
  auto member = memberAt(indexPath.row);
  // A row whose member has just vanished still gets a cell, an empty one, instead of null.
  if (!member) return NRFriendInfoCell::initDefaultWithStyle(true, kCellIdentifier);
  auto cell = std::dynamic_pointer_cast<NRFriendInfoCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (cell) {
    cell->resetData(member);
  } else {
    cell = NRFriendInfoCell::initWithAccount(member, true, kCellIdentifier);
  }
  return cell;
}
