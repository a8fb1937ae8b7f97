/*
 * Shows a list of names in a popover-sized table and reports the row that was tapped. The owner
 * supplies the names and the current row, and the table then asks this controller, as its data
 * source and delegate, for row count, height and cells. A tap passes on only the row number; what
 * the row stands for is known to the owner alone. The receiver is held weakly, so a tap after its
 * end does nothing.
 */
#include "timeline_ui/NRGroupNameViewController.h"

#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Label.h"
#include "pf/ui/TableView.h"
#include "pf/ui/TableViewCell.h"
#include "timeline_ui/NRGroupNameSelectorDelegate.h"

using pf::gfx::Rect;

std::shared_ptr<NRGroupNameViewController> NRGroupNameViewController::init() {
  return std::make_shared<NRGroupNameViewController>();
}

NRGroupNameViewController::NRGroupNameViewController() : pf::ui::TableViewController(pf::ui::TableViewStyle::Plain) {
  nameArray_.reserve(10);
  setContentSizeForViewInPopover({kWidth, kHeight});
}

NRGroupNameViewController::~NRGroupNameViewController() = default;

void NRGroupNameViewController::loadView() {
  auto table = std::make_shared<pf::ui::TableView>(Rect(0, 0, kWidth, kHeight), pf::ui::TableViewStyle::Plain);
  table->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  table->setBackgroundColor(pf::gfx::Color::white());
  auto self = std::static_pointer_cast<NRGroupNameViewController>(shared_from_this());
  // The controller holds the table, so the table gets weak references back; strong ones would keep
  // both alive for good.
  table->setDataSource(std::weak_ptr<pf::ui::TableViewDataSource>(self));
  table->setDelegate(std::weak_ptr<pf::ui::TableViewDelegate>(self));
  setTableView(table);
}

bool NRGroupNameViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
  return orientation == pf::ui::kOrientationPortrait;
}

void NRGroupNameViewController::setNameArray(std::vector<std::string> names) {
  nameArray_ = std::move(names);
  // Names set before the view is loaded are just stored, and the table reads them when it first
  // asks for its rows.
  if (isViewLoaded()) tableView()->reloadData();
}

long NRGroupNameViewController::numberOfRowsInSection(pf::ui::TableView&, long) {
  return static_cast<long>(nameArray_.size());
}

std::optional<double> NRGroupNameViewController::heightForRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<pf::ui::TableViewCell> NRGroupNameViewController::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
  // Fonts, colours and the selected background are the same for all rows and are set once per
  // cell. Text and check mark depend on the row and are set below on every call.
  if (!cell) {
    cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Default, kCellIdentifier);
    cell->setFrame(Rect(0, 0, kWidth, kRowHeight));
    auto label = cell->textLabel();
    label->setTextAlignment(pf::gfx::TextAlignment::Center);
    label->setFont(pf::gfx::Font::systemFont(20));
    label->setTextColor(pf::gfx::Color::black());
    label->setHighlightedTextColor(pf::gfx::Color::black());
    auto selected = std::make_shared<pf::ui::ImageView>(cell->bounds());
    if (auto image = pf::gfx::imageNamed("msgCellViewSelectBg.png")) selected->setImage(image->stretchableImage(5, 10));
    cell->setSelectedBackgroundView(selected);
  }
  if (indexPath.row >= 0 && indexPath.row < static_cast<long>(nameArray_.size())) {
    cell->textLabel()->setText(nameArray_[static_cast<std::size_t>(indexPath.row)]);
  }
  // Both branches set the accessory and the indentation level, because a reused cell would
  // otherwise keep the check mark of its former row.
  if (indexPath.row == curIndex_) {
    cell->setAccessoryType(pf::ui::TableViewCellAccessoryType::Checkmark);
    cell->setIndentationWidth(20);
    cell->setIndentationLevel(1);
  } else {
    cell->setAccessoryType(pf::ui::TableViewCellAccessoryType::None);
    cell->setIndentationLevel(0);
  }
  return cell;
}

void NRGroupNameViewController::didSelectRowAtIndexPath(pf::ui::TableView&, const pf::ui::IndexPath& indexPath) {
  if (auto delegate = selectDelegate_.lock()) delegate->groupViewController(*this, static_cast<int>(indexPath.row));
}
