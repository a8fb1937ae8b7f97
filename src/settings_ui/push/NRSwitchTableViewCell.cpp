#include "settings_ui/NRSwitchTableViewCell.h"

#include "pf/ui/Switch.h"

NRSwitchTableViewCell::NRSwitchTableViewCell(pf::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : pf::ui::TableViewCell(style, std::move(reuseIdentifier)), switcher_(std::make_shared<pf::ui::Switch>()) {
  setAccessoryView(switcher_);
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
}

NRSwitchTableViewCell::~NRSwitchTableViewCell() = default;
