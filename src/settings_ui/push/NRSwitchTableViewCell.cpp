/*
 * Provides a table row with a switch as its accessory view, handed out by a factory that reuses
 * cells and resets each one's title, tag and state.
 */
#include "settings_ui/NRSwitchTableViewCell.h"

#include "pf/ui/Label.h"
#include "pf/ui/TableView.h"

NRSwitchTableViewCell::NRSwitchTableViewCell(pf::ui::TableViewCellStyle style, std::string reuseIdentifier)
    : pf::ui::TableViewCell(style, std::move(reuseIdentifier)), switcher_(std::make_shared<pf::ui::Switch>()) {
  setAccessoryView(switcher_);
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
}

NRSwitchTableViewCell::~NRSwitchTableViewCell() = default;

std::shared_ptr<NRSwitchTableViewCell> NRSwitchTableViewCell::dequeue(pf::ui::TableView& table, const char* identifier,
                                                                      const std::string& title, long tag, bool on) {
  auto cell = std::dynamic_pointer_cast<NRSwitchTableViewCell>(table.dequeueReusableCellWithIdentifier(identifier));
  // The identifier can yield no cell, or one of another class; the cast makes both null, and a new
  // cell is built.
  if (!cell) cell = std::make_shared<NRSwitchTableViewCell>(pf::ui::TableViewCellStyle::Default, identifier);
  cell->textLabel()->setText(title);
  auto& switcher = *cell->switcher();
  // A reused switch can still carry the value-changed target of its earlier use, so that is
  // dropped before the tag and state change.
  switcher.removeTarget(nullptr, pf::ui::kControlEventValueChanged);
  switcher.setTag(tag);
  switcher.setOn(on);
  return cell;
}
