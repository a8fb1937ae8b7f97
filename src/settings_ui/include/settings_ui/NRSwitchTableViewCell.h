#pragma once
// A table cell whose accessory is a switch; it has no selection highlight.
// The settings pages hand their switch rows out through dequeue, which
// reuses a free cell of the table and points the switch at one action.

#include <memory>
#include <string>

#include "pf/ui/Switch.h"
#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class TableView;
}

class NRSwitchTableViewCell : public pf::ui::TableViewCell {
 public:
  NRSwitchTableViewCell(pf::ui::TableViewCellStyle style, std::string reuseIdentifier);
  ~NRSwitchTableViewCell() override;
  const std::shared_ptr<pf::ui::Switch>& switcher() const { return switcher_; }

  // The table's free switch cell under the identifier (a new one when none
  // is free), titled, its switch tagged and set, and its value changes going
  // to the action alone (whatever the cell's switch did before is dropped).
  template <class T>
  static std::shared_ptr<NRSwitchTableViewCell> dequeue(pf::ui::TableView& table, const char* identifier,
                                                        const std::string& title, long tag, bool on,
                                                        const std::shared_ptr<T>& target,
                                                        void (T::*action)(pf::ui::Control&)) {
    auto cell = dequeue(table, identifier, title, tag, on);
    cell->switcher()->addTarget(target, action, pf::ui::kControlEventValueChanged);
    return cell;
  }

 private:
  static std::shared_ptr<NRSwitchTableViewCell> dequeue(pf::ui::TableView& table, const char* identifier,
                                                        const std::string& title, long tag, bool on);

  std::shared_ptr<pf::ui::Switch> switcher_;
};
