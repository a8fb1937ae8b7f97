// The list page's selection: the selected row is the one showing the open
// item (the delegate's selected item id when it keeps one), through every
// reload and every new size; a tap opens what its row shows, and only a
// second tap on the open item's row closes it.
#include <algorithm>

#include "foundation/MessageRecords.h"
#include "pf/core/Clock.h"
#include "pf/ui/IndexPath.h"
#include "pf/ui/TableViewCell.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "timeline_ui/BaseTimelineCell.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRBasePageViewAdapter.h"
#include "timeline_ui/NRBasePageViewDelegate.h"

using pf::ui::IndexPath;
using Op = NRBasePageViewDelegate;

bool NRBasePageView::canResponseSeclected() {
  // A selection less than half a second after the last accepted one is
  // refused; the time is the injectable clock's monotonic reading.
  const double now = pf::core::Clock::current()->monotonic();
  if (lastSelectTime_ && now - *lastSelectTime_ < kSelectionGuard) return false;
  lastSelectTime_ = now;
  return true;
}

bool NRBasePageView::canItemSeclected() {
  auto delegate = nrDelegate_.lock();
  return delegate && delegate->answers(Op::kCanResponseSeclected) ? delegate->canResponseSeclected() : true;
}

void NRBasePageView::deselectCurSeclectedRow() {
  auto selected = timelineView_->indexPathForSelectedRow();
  auto delegate = nrDelegate_.lock();
  if (!selected || !delegate) return;
  selectedMsgId_.reset();
  if (delegate->answers(Op::kClearSelectedItemId)) delegate->clearSelectedItemId();
  timelineView_->deselectRowAtIndexPath(*selected, true);
}

void NRBasePageView::setSeclectedRowByRowPath(const IndexPath& indexPath) {
  selectedMsgId_ = listedMessageId(indexPath);
  timelineView_->selectRowAtIndexPath(indexPath, false, pf::ui::TableViewScrollPosition::None);
}

// A selected row of no message (a member) keeps its place here, where a
// plain reload lets it go.
void NRBasePageView::reloadDataKeepingSelectedMessage(NRBasePageViewAdapter&) {
  const auto place = selectionToKeep().place;
  reloadData();
  if (place) timelineView_->selectRowAtIndexPath(*place, false, pf::ui::TableViewScrollPosition::None);
}

void NRBasePageView::rightViewRemoved() {
  selectedMsgId_.reset();
  if (auto selected = timelineView_->indexPathForSelectedRow()) timelineView_->deselectRowAtIndexPath(*selected, true);
  auto delegate = nrDelegate_.lock();
  if (!delegate) return;
  if (delegate->answers(Op::kClearSelectedItemId)) delegate->clearSelectedItemId();
  if (delegate->answers(Op::kClearSelectedRefMsgRecord)) delegate->clearSelectedRefMsgRecord();
}

// ---- The selected row through reloads and new sizes ----------------------------

std::optional<std::string> NRBasePageView::openItemId() const {
  auto delegate = nrDelegate_.lock();
  if (!delegate || !delegate->answers(Op::kSelectedItemId) || !delegate->answers(Op::kItemIdAtIndexPath))
    return std::nullopt;
  return delegate->selectedItemId();
}

std::optional<std::int64_t> NRBasePageView::shownMessageId(const IndexPath& indexPath) const {
  auto cell = std::dynamic_pointer_cast<BaseTimelineCell>(timelineView_->cellForRowAtIndexPath(indexPath));
  if (!cell || !cell->contentLayout() || !cell->contentLayout()->dataMsgRecord()) return std::nullopt;
  return cell->contentLayout()->dataMsgRecord()->msgId();
}

std::optional<std::int64_t> NRBasePageView::listedMessageId(const IndexPath& indexPath) const {
  auto delegate = nrDelegate_.lock();
  if (!delegate || !delegate->answers(Op::kItemAtIndexPath)) return std::nullopt;
  auto record = delegate->itemAtIndexPath(indexPath);
  return record ? std::optional<std::int64_t>(record->msgId()) : std::nullopt;
}

// The open item: the delegate's when it keeps one, else the message this
// page selected last; a selection that names no message (a member, an
// account of a delegate that keeps none) keeps its place.
NRBasePageView::SelectionToKeep NRBasePageView::selectionToKeep() const {
  SelectionToKeep keep;
  if ((keep.itemId = openItemId())) return keep;
  auto delegate = nrDelegate_.lock();
  if (selectedMsgId_ && delegate && delegate->answers(Op::kItemAtIndexPath)) {
    keep.msgId = selectedMsgId_;
    return keep;
  }
  keep.place = timelineView_->indexPathForSelectedRow();
  return keep;
}

bool NRBasePageView::rowHoldsKept(const SelectionToKeep& keep, const IndexPath& path) {
  auto delegate = nrDelegate_.lock();
  if (!delegate) return false;
  if (keep.itemId) return delegate->itemIdAtIndexPath(path) == keep.itemId;
  if (keep.msgId) return listedMessageId(path) == keep.msgId;
  return keep.place && *keep.place == path;
}

void NRBasePageView::selectAgain(const SelectionToKeep& keep) {
  if (keep.place) {
    timelineView_->selectRowAtIndexPath(*keep.place, false, pf::ui::TableViewScrollPosition::None);
    return;
  }
  if (!keep.itemId && !keep.msgId) return;
  const long sections = timelineView_->numberOfSections();
  for (long s = 0; s < sections; ++s) {
    const long rows = timelineView_->numberOfRowsInSection(s);
    for (long r = 0; r < rows; ++r) {
      if (!rowHoldsKept(keep, IndexPath{s, r})) continue;
      timelineView_->selectRowAtIndexPath(IndexPath{s, r}, false, pf::ui::TableViewScrollPosition::None);
      return;
    }
  }
}

void NRBasePageView::keepSelectionOnOpenItem() {
  const auto keep = selectionToKeep();
  if (keep.place || (!keep.itemId && !keep.msgId)) return;
  const auto selected = timelineView_->indexPathForSelectedRow();
  if (selected && rowHoldsKept(keep, *selected)) return;
  if (selected) timelineView_->deselectRowAtIndexPath(*selected, false);
  selectAgain(keep);
}

void NRBasePageView::markRowOfOpenItem(pf::ui::TableView& table, pf::ui::TableViewCell& cell,
                                       const IndexPath& indexPath) {
  const auto keep = selectionToKeep();
  if (keep.place || (!keep.itemId && !keep.msgId)) return;
  if (rowHoldsKept(keep, indexPath)) {
    table.selectRowAtIndexPath(indexPath, false, pf::ui::TableViewScrollPosition::None);
    cell.setSelected(true, false);
  } else {
    // A place selected before the list moved under it now shows another item.
    const auto selected = table.indexPathsForSelectedRows();
    if (std::find(selected.begin(), selected.end(), indexPath) == selected.end()) return;
    table.deselectRowAtIndexPath(indexPath, false);
    cell.setSelected(false, false);
  }
}

bool NRBasePageView::rowsFollowList() {
  for (const auto& path : timelineView_->indexPathsForVisibleRows()) {
    const auto shown = shownMessageId(path);
    if (!shown) continue;
    auto delegate = nrDelegate_.lock();
    if (!delegate || !delegate->answers(Op::kItemAtIndexPath)) return false;
    if (listedMessageId(path) != shown) {
      reloadData();
      return true;
    }
  }
  return false;
}

// ---- Taps -------------------------------------------------------------------------

// A tap on the row of the open item is a second tap; so is one on the
// selected place of a row that names no item (a banner) or of a list that
// knows no open item.
bool NRBasePageView::isOpenRow(pf::ui::TableView& table, const IndexPath& indexPath) {
  auto delegate = nrDelegate_.lock();
  const auto keep = selectionToKeep();
  if (keep.itemId && delegate) {
    if (auto id = delegate->itemIdAtIndexPath(indexPath)) return *id == *keep.itemId;
  } else if (keep.msgId) {
    if (auto id = listedMessageId(indexPath)) return *id == *keep.msgId;
  }
  const auto selected = table.indexPathForSelectedRow();
  return selected && *selected == indexPath;
}

// A row opens the message it shows: when the list under the rows changed
// without them, they follow it first and the tap goes to the row where that
// message now lies (nowhere when it has left the list). Whether the tap is a
// second one is told by the item the row shows, not by a place selected
// before the list moved.
std::optional<IndexPath> NRBasePageView::willSelectRowAtIndexPath(pf::ui::TableView& table, const IndexPath& indexPath) {
  if (!canResponseSeclected() || !canItemSeclected()) return std::nullopt;
  auto delegate = nrDelegate_.lock();
  IndexPath row = indexPath;
  if (const auto shown = shownMessageId(indexPath); shown && delegate && delegate->answers(Op::kItemAtIndexPath)) {
    if (listedMessageId(indexPath) != shown) {
      reloadData();
      const auto found = rowOfMessage(*delegate, indexPath.section, *shown);
      if (!found) return std::nullopt;
      row = *found;
    }
  }
  if (!isOpenRow(table, row)) {
    if (delegate && delegate->answers(Op::kWillSelectRow)) return delegate->willSelectRowAtIndexPath(row);
    return row;
  }
  // A second tap on the open item's row.
  selectedMsgId_.reset();
  if (delegate && delegate->answers(Op::kDidDeselectRow)) delegate->didDeselectRowAtIndexPath(static_cast<unsigned>(row.row));
  if (auto selected = table.indexPathForSelectedRow(); selected && *selected != row)
    table.deselectRowAtIndexPath(*selected, true);
  table.deselectRowAtIndexPath(row, true);
  return std::nullopt;
}

// A row selected by a caller goes through the same check: rows the list left
// behind follow it first.
void NRBasePageView::didSelectRowAtIndexPath(pf::ui::TableView& table, const IndexPath& indexPath) {
  auto delegate = nrDelegate_.lock();
  if (!delegate) return;
  IndexPath row = indexPath;
  if (delegate->answers(Op::kItemAtIndexPath)) {
    auto shown = shownMessageId(indexPath);
    auto listed = delegate->itemAtIndexPath(indexPath);
    if (shown && (!listed || listed->msgId() != *shown)) {
      reloadData();
      const auto found = rowOfMessage(*delegate, indexPath.section, *shown);
      if (!found) return;
      setSeclectedRowByRowPath(*found);
      row = *found;
    }
  }
  if (row.row >= delegate->getDataCountWithTableView(*this)) return;
  // A delegate that keeps the open item tells it from now on.
  const bool keepsOpenItem = delegate->answers(Op::kSelectedItemId) && delegate->answers(Op::kItemIdAtIndexPath);
  selectedMsgId_ = keepsOpenItem ? std::nullopt : listedMessageId(row);
  if (delegate->answers(Op::kDidSelectRow)) delegate->didSelectRowAtIndexPath(static_cast<unsigned>(row.row));
  if (delegate->answers(Op::kDidSelectRowWithTable)) delegate->didSelectRowAtIndexPath(row, table);
}

std::optional<IndexPath> NRBasePageView::rowOfMessage(NRBasePageViewDelegate& delegate, long section,
                                                      std::int64_t msgId) {
  const int rows = delegate.getDataCountWithTableView(*this);
  for (int i = 0; i < rows; ++i) {
    auto record = delegate.itemAtIndexPath(IndexPath{section, i});
    if (record && record->msgId() == msgId) return IndexPath{section, i};
  }
  return std::nullopt;
}

void NRBasePageView::didDeselectRowAtIndexPath(pf::ui::TableView& table, const IndexPath& indexPath) {
  auto delegate = nrDelegate_.lock();
  if (delegate && delegate->answers(Op::kDidDeselectRowWithTable)) delegate->didDeselectRowAtIndexPath(indexPath, table);
}
