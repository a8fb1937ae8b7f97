/*
 * Fills a table with one of two account lists, chosen by friendType_: 0 reads the follow manager's
 * list, any other value the listen manager's. The rows are not held here; each count, height and
 * cell reads the service's current list again, so a list changed between two calls is seen at
 * once. Refresh and load-more only start a request, and the outcome reaches the delegates
 * registered with the manager, not this adapter. A tapped row is passed to friendsDelegate_ and
 * its id is kept as the selection.
 */
#include "profiles_accounts/NRFriendsAdapter.h"

#include "foundation/AccountRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TableView.h"
#include "profiles_accounts/NRFriendInfoCell.h"
#include "profiles_accounts/NRFriendsAdapterDelegate.h"
#include "timeline_ui/NRBasePageView.h"

std::shared_ptr<NRFriendsAdapter> NRFriendsAdapter::initWithMsgType(
    std::uint8_t msgType, const std::shared_ptr<NRFriendsAdapterDelegate>& delegate,
    const std::optional<std::string>& accountId, int friendType) {
  return std::make_shared<NRFriendsAdapter>(msgType, delegate, accountId, friendType);
}

// The base gets a null message delegate because the rows are accounts, not messages. Taps go
// through friendsDelegate_ instead, which is locked before use, so this adapter does not keep its
// page alive.
NRFriendsAdapter::NRFriendsAdapter(std::uint8_t msgType, const std::shared_ptr<NRFriendsAdapterDelegate>& delegate,
                                   const std::optional<std::string>& accountId, int friendType)
    : NRBasePageViewAdapter(msgType, nullptr), friendType_(friendType), accountId_(accountId),
      friendsDelegate_(delegate) {}

NRFriendsAdapter::~NRFriendsAdapter() = default;

// The set is written out in full and does not start from the base's. An operation added to this
// class must be added here too, or callers that ask first will pass it over.
std::uint64_t NRFriendsAdapter::answeredOperations() const {
  return kLoadCacheData | kRefreshData | kGetMoreData | kWillShowNullContentView | kItemIdAtIndexPath |
         kSelectedItemId | kClearSelectedItemId | kDidSelectRow | kHeightForHeader | kViewForHeader;
}

std::shared_ptr<NRDataSimpleAccount> NRFriendsAdapter::accountAt(long row) {
  auto facade = NRLogicService::shareService();
  const auto list = friendType_ == 0 ? facade->followManagerGetFollowList(accountId_)
                                     : facade->listenManagerGetListenList(accountId_);
  // A missing list, a negative row and a row past the end all give null. With 3 accounts, row 2 is
  // the last one and row 3 gives null. The sign is tested before the cast to an unsigned type.
  if (!list || row < 0 || static_cast<std::size_t>(row) >= list->size()) return nullptr;
  return (*list)[static_cast<std::size_t>(row)];
}

// Must choose the list by the same test as accountAt, or the rows counted would not be the rows
// drawn. A list the service does not have counts as 0.
int NRFriendsAdapter::count() {
  auto facade = NRLogicService::shareService();
  const auto list = friendType_ == 0 ? facade->followManagerGetFollowList(accountId_)
                                     : facade->listenManagerGetListenList(accountId_);
  return list ? static_cast<int>(list->size()) : 0;
}

int NRFriendsAdapter::getDataCountWithTableView(NRBasePageView&) { return count(); }
long NRFriendsAdapter::numberOfRowsInSection(pf::ui::TableView&, long) { return count(); }

// A row the list no longer has takes no height, so a table working from an older count leaves no
// gap for it.
double NRFriendsAdapter::getCellHeightWithIndex(unsigned row) {
  return static_cast<int>(row) < count() ? kRowHeight : 0;
}

void NRFriendsAdapter::loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned) {
  // Face images are loaded when a cell is about to show, not when it is built. A cell of another
  // class is left as it is.
  if (auto* friendCell = dynamic_cast<NRFriendInfoCell*>(&cell)) {
    friendCell->setBgView();
    friendCell->loadFaceImage();
  }
}

void NRFriendsAdapter::refreshDataWithTableView(NRBasePageView&) {
  auto facade = NRLogicService::shareService();
  if (friendType_ == 0) {
    facade->followManagerRefreshFollowList(accountId_);
  } else {
    facade->listenManagerRefreshListenList(accountId_);
  }
}

void NRFriendsAdapter::getMoreDataWithTableView(NRBasePageView&) {
  auto facade = NRLogicService::shareService();
  if (friendType_ == 0) {
    facade->followManagerLoadFollowList(accountId_);
  } else {
    facade->listenManagerLoadListenList(accountId_);
  }
}

void NRFriendsAdapter::willShowNullContentView(NRBasePageView& page, int orientation) {
  // The base call comes first so that the hint for this list is the last text written.
  NRBasePageViewAdapter::willShowNullContentView(page, orientation);
  page.setNullContentViewHintText(pf::core::Bundle::mainBundle()->localizedStringForKey(
      friendType_ == 0 ? "no_follower_yet" : "no_listen_yet"));
}

std::optional<std::string> NRFriendsAdapter::itemIdAtIndexPath(const pf::ui::IndexPath& indexPath) {
  auto account = accountAt(indexPath.row);
  if (!account) return std::nullopt;
  // An account without an id answers the text "(null)", while a row without an account answers no
  // value, so the two cases stay distinct.
  return account->accountId().value_or("(null)");
}

void NRFriendsAdapter::didSelectRowAtIndexPath(unsigned row) {
  // Posted before the row is looked up, so it goes out even for a row that has gone. The adapter
  // sends itself along, which lets an observer spare the list just tapped and clear the others.
  pf::core::NotificationCenter::defaultCenter().post(kClearPreSelectedNotification,
                                                     pf::core::Value(shared_from_this()));
  auto account = accountAt(row);
  if (!account) return;
  if (auto delegate = friendsDelegate_.lock()) delegate->accountSelected(account);
  // Uses the same "(null)" fallback as itemIdAtIndexPath, so the stored id and the row's id
  // compare equal. It is stored even when the delegate has expired.
  selectedItemId_ = account->accountId().value_or("(null)");
}

double NRFriendsAdapter::heightForHeaderInSection(pf::ui::TableView&, long) {
  return sectionHeadView_ ? sectionHeadView_->frame().size.height : 0;
}

std::shared_ptr<pf::ui::View> NRFriendsAdapter::viewForHeaderInSection(pf::ui::TableView&, long) {
  return sectionHeadView_;
}

std::shared_ptr<pf::ui::TableViewCell> NRFriendsAdapter::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                              const pf::ui::IndexPath& indexPath) {
  auto account = accountAt(indexPath.row);
  // The list may have shrunk since the table counted its rows; a default cell is returned then,
  // since the table still needs one.
  if (!account) return NRFriendInfoCell::initDefaultWithStyle(true, kCellIdentifier);
  // The cast gives null both when there is no cell to reuse and when the cell is of another class.
  // In both cases a new one is made below.
  auto cell = std::dynamic_pointer_cast<NRFriendInfoCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (cell) {
    cell->resetData(account);
  } else {
    cell = NRFriendInfoCell::initWithAccount(account, true, kCellIdentifier);
  }
  return cell;
}
