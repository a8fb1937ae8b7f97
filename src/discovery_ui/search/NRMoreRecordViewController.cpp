/*
 * Lists the records that found no room as chips, one per table row, and hands a picked one to its
 * delegate. A pick removes the record from the list and its row from the table before the delegate
 * hears of it, so rows and recordList_ stay in step.
 */
#include "discovery_ui/NRMoreRecordViewController.h"

#include "discovery_ui/NRRecordItem.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/Label.h"
#include "pf/ui/TableView.h"
#include "pf/ui/TableViewCell.h"
#include "pf/ui/UiTypes.h"

NRMoreRecordSelectorDelegate::~NRMoreRecordSelectorDelegate() = default;

std::shared_ptr<NRMoreRecordViewController> NRMoreRecordViewController::moreRecordViewController() {
  return std::make_shared<NRMoreRecordViewController>();
}

NRMoreRecordViewController::NRMoreRecordViewController() : pf::ui::TableViewController(pf::ui::TableViewStyle::Plain) {}

NRMoreRecordViewController::~NRMoreRecordViewController() = default;

void NRMoreRecordViewController::viewDidLoad() {
  pf::ui::TableViewController::viewDidLoad();
  setTitle(pf::core::Bundle::mainBundle()->localizedStringForKey("search_more_record_list_title"));
  tableView()->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
}

void NRMoreRecordViewController::viewWillAppear(bool animated) {
  pf::ui::TableViewController::viewWillAppear(animated);
  // The table is fitted to its container at each appearance, and skipped while it has no parent.
  if (auto table = tableView(); table && table->superview()) table->setFrame(table->superview()->bounds());
}

long NRMoreRecordViewController::numberOfRowsInSection(pf::ui::TableView&, long) {
  return static_cast<long>(recordList_.size());
}

std::shared_ptr<pf::ui::TableViewCell> NRMoreRecordViewController::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier("SimpleTableIdentifier");
  if (!cell) cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Value1, "SimpleTableIdentifier");
  // Font and text are set on reused cells as well, so nothing from an earlier row remains. A row
  // past the end gets an empty text.
  cell->textLabel()->setFont(pf::gfx::Font::systemFont(18));
  const auto row = static_cast<std::size_t>(indexPath.row);
  cell->textLabel()->setText(row < recordList_.size() ? NRRecordItem::titleOf(recordList_[row]).value_or("") : "");
  return cell;
}

void NRMoreRecordViewController::didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  auto d = selectorDelegate_.lock();
  const auto row = static_cast<std::size_t>(indexPath.row);
  // Without a delegate the pick is ignored and the row stays, so no record is lost.
  if (!d || row >= recordList_.size()) return;
  auto record = recordList_[row];
  // The list must shrink before the table update: after deleting one of 5 rows the table expects
  // numberOfRowsInSection to give 4.
  recordList_.erase(recordList_.begin() + static_cast<std::ptrdiff_t>(row));
  table.beginUpdates();
  table.deleteRowsAtIndexPaths({indexPath}, pf::ui::TableViewRowAnimation::Middle);
  table.endUpdates();
  // Comes last because NRKeptRecordView answers by dismissing the popover and letting go of it,
  // which should not happen in the middle of a table update.
  d->didSelectedRecord(record);
}
