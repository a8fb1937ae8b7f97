#pragma once
// A table cell whose accessory is a switch; it has no selection highlight.

#include <memory>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class Switch;
}

class NRSwitchTableViewCell : public pf::ui::TableViewCell {
 public:
  NRSwitchTableViewCell(pf::ui::TableViewCellStyle style, std::string reuseIdentifier);
  ~NRSwitchTableViewCell() override;
  const std::shared_ptr<pf::ui::Switch>& switcher() const { return switcher_; }

 private:
  std::shared_ptr<pf::ui::Switch> switcher_;
};
