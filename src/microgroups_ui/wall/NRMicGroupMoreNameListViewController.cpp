#include "microgroups_ui/NRMicGroupMoreNameListViewController.h"

#include "foundation/GroupRecords.h"
#include "microgroups_ui/NRMicGroupMoreNameListCell.h"
#include "pf/core/Bundle.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TableView.h"
#include "pf/ui/UiTypes.h"

NRMicGroupMoreSelectorDelegate::~NRMicGroupMoreSelectorDelegate() = default;

std::shared_ptr<NRMicGroupMoreNameListViewController> NRMicGroupMoreNameListViewController::moreRecordViewController() {
  return std::make_shared<NRMicGroupMoreNameListViewController>();
}

NRMicGroupMoreNameListViewController::NRMicGroupMoreNameListViewController()
    : pf::ui::TableViewController(pf::ui::TableViewStyle::Plain) {
  setTitle(pf::core::Bundle::mainBundle()->localizedStringForKey("search_more_record_list_title"));
}

NRMicGroupMoreNameListViewController::~NRMicGroupMoreNameListViewController() = default;

void NRMicGroupMoreNameListViewController::viewDidLoad() {
  pf::ui::TableViewController::viewDidLoad();
  tableView()->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
}

void NRMicGroupMoreNameListViewController::viewWillAppear(bool animated) {
  pf::ui::TableViewController::viewWillAppear(animated);
  if (auto table = tableView(); table && table->superview()) table->setFrame(table->superview()->bounds());
}

long NRMicGroupMoreNameListViewController::numberOfRowsInSection(pf::ui::TableView&, long) {
  return static_cast<long>(recordList_.size());
}

std::shared_ptr<pf::ui::TableViewCell> NRMicGroupMoreNameListViewController::cellForRowAtIndexPath(
    pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<NRMicGroupMoreNameListCell>(
      table.dequeueReusableCellWithIdentifier(NRMicGroupMoreNameListCell::kIdentifier));
  if (!cell) {
    cell = NRMicGroupMoreNameListCell::initWithIndexRow(indexPath.row, NRMicGroupMoreNameListCell::kIdentifier);
    cell->setFrame(pf::gfx::Rect(0, 0, table.bounds().size.width, table.rowHeight()));
  }
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (row < recordList_.size() && recordList_[row]) {
    cell->setMicGroupMoreNameListLabelText(recordList_[row]->wqName().value_or(""));
    cell->setUnReadCount(recordList_[row]->wqNewMsgNo());
  }
  return cell;
}

void NRMicGroupMoreNameListViewController::didSelectRowAtIndexPath(pf::ui::TableView& table,
                                                                   const pf::ui::IndexPath& indexPath) {
  auto d = selectorDelegate_.lock();
  const auto row = static_cast<std::size_t>(indexPath.row);
  if (!d || row >= recordList_.size()) return;
  auto group = recordList_[row];
  recordList_.erase(recordList_.begin() + static_cast<std::ptrdiff_t>(row));
  table.beginUpdates();
  table.deleteRowsAtIndexPaths({indexPath}, pf::ui::TableViewRowAnimation::Middle);
  table.endUpdates();
  d->didSelectedRecord(group);
}
