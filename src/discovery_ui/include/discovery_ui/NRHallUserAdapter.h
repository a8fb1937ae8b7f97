#pragma once
// The adapter of the hall's account lists (hot users, famous users, people
// the user may know): account rows (NRFriendInfoCell, 80 high, with the
// follower count) from a hall manager's list; the face picture is asked for
// when a row is about to show. Subclasses name the list and its requests.

#include <vector>

#include "discovery_ui/NRHallRowAdapter.h"

class NRDataSimpleAccount;
class NRFriendInfoCell;

class NRHallUserAdapter : public NRHallRowAdapter {
 public:
  static constexpr double kRowHeight = 80;
  NRHallUserAdapter(std::uint8_t msgType, const std::shared_ptr<NRMsgItemViewProtocol>& delegate,
                    std::string cellIdentifier);

  virtual std::vector<std::shared_ptr<NRDataSimpleAccount>> users() = 0;
  std::shared_ptr<NRDataSimpleAccount> userAt(long row);

  int rowCount() override;
  std::optional<std::string> rowId(unsigned row) override;
  void selectRow(unsigned row) override;
  double getCellHeightWithIndex(unsigned row) override;
  void loadImageByDisplayCell(pf::ui::TableViewCell& cell, unsigned row) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;

 protected:
  // Called for every cell of a row inside the list.
  virtual void decorateCell(NRFriendInfoCell& cell, long row) {}
  // Whether the rows show the follower count.
  virtual bool showsFansNum() const { return true; }

 private:
  std::string cellIdentifier_;
};
