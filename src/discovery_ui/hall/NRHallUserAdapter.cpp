/*
 * Shows accounts as friend cells on top of the row adapter. Subclasses supply the list through
 * users(), and may add to a finished cell in decorateCell. Every lookup goes through userAt, which
 * reads the list again and answers null outside it.
 */
#include "discovery_ui/NRHallUserAdapter.h"

#include "profiles_accounts/NRFriendInfoCell.h"
#include "discovery_ui/NRHallListTab.h"
#include "foundation/AccountRecords.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TableView.h"

NRHallUserAdapter::NRHallUserAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                                     std::string cellIdentifier)
    : NRHallRowAdapter(msgType, delegate), cellIdentifier_(std::move(cellIdentifier)) {}

std::shared_ptr<NRDataSimpleAccount> NRHallUserAdapter::userAt(long row) {
  const auto list = users();
  return row >= 0 && static_cast<std::size_t>(row) < list.size() ? list[static_cast<std::size_t>(row)] : nullptr;
}

int NRHallUserAdapter::rowCount() { return static_cast<int>(users().size()); }

std::optional<std::string> NRHallUserAdapter::rowId(unsigned row) {
  auto user = userAt(row);
  if (!user) return std::nullopt;
  // A user without an id still gets the text "(null)", whereas a missing row gives no id at all.
  // Several such users would share that id.
  return user->accountId().value_or("(null)");
}

void NRHallUserAdapter::selectRow(unsigned row) {
  if (auto t = tab()) t->userSelected(userAt(row));
}

double NRHallUserAdapter::getCellHeightWithIndex(unsigned row) {
  // A row past the end takes no height, so it leaves no gap.
  return static_cast<int>(row) < rowCount() ? kRowHeight : 0;
}

void NRHallUserAdapter::loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned) {
  // The table may hold cells of other kinds; those are skipped.
  if (auto* friendCell = dynamic_cast<NRFriendInfoCell*>(&cell)) {
    friendCell->setBgView();
    friendCell->loadFaceImage();
  }
}

std::shared_ptr<pf::ui::TableViewCell> NRHallUserAdapter::cellForRowAtIndexPath(pf::ui::TableView& table,
                                                                               const pf::ui::IndexPath& indexPath) {
  auto user = userAt(indexPath.row);
  // The list can change between counting and drawing, so a row without a user gets the default
  // cell.
  if (!user) return NRFriendInfoCell::initDefaultWithStyle(true, cellIdentifier_);
  auto cell = std::dynamic_pointer_cast<NRFriendInfoCell>(table.dequeueReusableCellWithIdentifier(cellIdentifier_));
  if (cell) {
    // A reused cell still shows its former user until this replaces the data.
    cell->resetData(user);
  } else {
    cell = NRFriendInfoCell::initWithAccount(user, showsFansNum(), cellIdentifier_);
  }
  // Runs for new and reused cells alike, so that additions made for an earlier row are replaced.
  decorateCell(*cell, indexPath.row);
  return cell;
}
