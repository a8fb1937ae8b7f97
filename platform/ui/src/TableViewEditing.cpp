// Table views: selection by touch and by call, swipe to delete, the editing
// mode with its delete confirmation, and moving rows by their grips.
#include <algorithm>

#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/TableView.h"
#include "pf/ui/Touch.h"
#include "TableViewInternal.h"

namespace pf::ui {

using pf::gfx::Point;
using pf::gfx::Rect;

// --- Selection ---

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  // With several rows selected this is the lowest path, not the one selected last.
  if (selected_.empty()) return std::nullopt;
  return *std::min_element(selected_.begin(), selected_.end());
}

// Selection by call, without asking or telling the delegate about it. An empty path clears the
// selection. The loop runs over a copy because deselectRowAtIndexPath erases from selected_. An
// invalid path selects nothing, but in single selection the old rows are already cleared by then.
void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& p, bool animated, TableViewScrollPosition position) {
  ensureLoaded();
  if (!allowsMultipleSelection_ || !p)
    for (auto& old : std::vector<IndexPath>(selected_))
      if (!p || !(old == *p)) deselectRowAtIndexPath(old, animated);
  if (!p || !validPath(*p)) return;
  if (std::find(selected_.begin(), selected_.end(), *p) == selected_.end()) selected_.push_back(*p);
  if (auto c = cellForRowAtIndexPath(*p)) c->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*p, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& p, bool animated) {
  auto it = std::find(selected_.begin(), selected_.end(), p);
  if (it != selected_.end()) selected_.erase(it);
  // A row may have no cell at the moment; its path still leaves selected_.
  if (auto c = cellForRowAtIndexPath(p)) {
    c->setSelected(false, animated);
    c->setHighlighted(false, animated);
  }
}

void TableView::selectByUser(const IndexPath& tapped) {
  // Keeps the table alive through the delegate calls below, which might release its last other
  // owner.
  auto keep = shared_from_this();
  auto d = delegate();
  if (allowsMultipleSelection_ && std::find(selected_.begin(), selected_.end(), tapped) != selected_.end()) {
    // The delegate can refuse by returning nothing, or name a different row, which is then the one
    // deselected.
    std::optional<IndexPath> target = d ? d->willDeselectRowAtIndexPath(*this, tapped) : tapped;
    if (!target) return;
    deselectRowAtIndexPath(*target, false);
    if (d) d->didDeselectRowAtIndexPath(*this, *target);
    return;
  }
  std::optional<IndexPath> target = d ? d->willSelectRowAtIndexPath(*this, tapped) : tapped;
  if (!target || !validPath(*target)) {
    if (auto c = cellForRowAtIndexPath(tapped)) c->setHighlighted(false);
    return;
  }
  // In single selection the old rows go first, each with its own delegate calls. A refusal leaves
  // that old row selected beside the new one.
  if (!allowsMultipleSelection_) {
    for (auto& old : std::vector<IndexPath>(selected_)) {
      if (old == *target) continue;
      std::optional<IndexPath> out = d ? d->willDeselectRowAtIndexPath(*this, old) : old;
      if (!out) continue;
      deselectRowAtIndexPath(*out, false);
      if (d) d->didDeselectRowAtIndexPath(*this, *out);
    }
  }
  if (std::find(selected_.begin(), selected_.end(), *target) == selected_.end()) selected_.push_back(*target);
  if (auto c = cellForRowAtIndexPath(*target)) c->setSelected(true);
  // If the delegate redirected the selection, the tapped row still has the highlight from
  // touchesBegan and must lose it.
  if (!(tapped == *target))
    if (auto c = cellForRowAtIndexPath(tapped)) c->setHighlighted(false);
  if (d) d->didSelectRowAtIndexPath(*this, *target);
}

void TableView::touchesBegan(const TouchSet& touches, const Event&) {
  touchRow_.reset();
  if (touches.empty()) return;
  // A touch during a delete confirmation only dismisses it. touchRow_ stays empty, so touchesEnded
  // selects nothing.
  if (confirming_) {
    hideDeleteConfirmation();
    return;
  }
  if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
  auto p = indexPathForRowAtPoint(touches.front()->locationInView(this));
  if (!p) return;
  touchRow_ = p;
  // Style None skips the highlight only; touchRow_ is set, so the row can still be selected.
  if (auto c = cellForRowAtIndexPath(*p); c && c->selectionStyle() != TableViewCellSelectionStyle::None)
    c->setHighlighted(true);
}

void TableView::touchesMoved(const TouchSet&, const Event&) {}

void TableView::touchesEnded(const TouchSet& touches, const Event&) {
  if (!touchRow_ || touches.empty()) return;
  const IndexPath p = *touchRow_;
  touchRow_.reset();
  auto now = indexPathForRowAtPoint(touches.front()->locationInView(this));
  // Lifting the finger over another row, or none, gives up the tap.
  if (!now || !(*now == p)) {
    if (auto c = cellForRowAtIndexPath(p)) c->setHighlighted(false);
    return;
  }
  selectByUser(p);
}

void TableView::touchesCancelled(const TouchSet&, const Event&) {
  if (!touchRow_) return;
  if (auto c = cellForRowAtIndexPath(*touchRow_)) c->setHighlighted(false);
  touchRow_.reset();
}

bool TableView::panShouldReceiveTouch(const Touch& touch) {
  // A drag on a reorder grip moves the row, not the table.
  for (auto v = touch.view(); v && v.get() != this; v = v->superview())
    for (auto& [p, c] : cells_)
      if (c->reorderControl() == v) return false;
  return true;
}

std::shared_ptr<View> TableView::hitTest(Point point, const Event* event) {
  // The swipe that offers deletion joins before any touch is dispatched.
  if (!swipe_ && !weak_from_this().expired()) {
    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    swipe->setDirection(kSwipeDirectionLeft | kSwipeDirectionRight);
    // Weak because the table holds the recognizer, which holds the closure. swipe_ makes sure this
    // is set up only once.
    std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
    swipe->addTarget(std::weak_ptr<const void>(weak.lock()), [weak](GestureRecognizer& g) {
      if (auto t = weak.lock()) t->handleSwipe(g.locationInView(nullptr));
    });
    swipe_ = swipe;
    addGestureRecognizer(swipe);
  }
  return ScrollView::hitTest(point, event);
}

// --- Editing ---

void TableView::setEditing(bool editing, bool animated) {
  ensureLoaded();
  // Must run before editing_ changes: the delegate hears of the end of a swipe confirmation only
  // while editing_ is still false.
  hideDeleteConfirmation();
  editing_ = editing;
  for (auto& [p, c] : cells_) {
    configureCell(*c, p);
    c->setEditing(editing, animated);
    // The cell creates and removes its controls during layout, so this makes them appear at once.
    c->layoutIfNeeded();
  }
}

std::optional<IndexPath> TableView::rowShowingDeleteConfirmation() const { return confirming_; }

void TableView::hideDeleteConfirmation() {
  if (!confirming_) return;
  const IndexPath p = *confirming_;
  // Cleared before the cell and delegate are called, so that a nested call returns at the top.
  confirming_.reset();
  if (auto c = cellForRowAtIndexPath(p)) TableViewCell::Access::setConfirming(*c, false);
  if (!editing_)
    if (auto d = delegate()) d->didEndEditingRowAtIndexPath(*this, p);
}

void TableView::handleSwipe(Point windowPoint) {
  auto ds = dataSource();
  if (editing_ || !ds || !ds->supportsCommitEditing()) return;
  auto p = indexPathForRowAtPoint(convertPointFromView(windowPoint, nullptr));
  if (!p || !ds->canEditRowAtIndexPath(*this, *p)) return;
  auto d = delegate();
  if (d && d->editingStyleForRowAtIndexPath(*this, *p) != TableViewCellEditingStyle::Delete) return;
  // Closes another row's confirmation first, so its didEndEditing arrives before the
  // willBeginEditing of this row.
  hideDeleteConfirmation();
  if (d) d->willBeginEditingRowAtIndexPath(*this, *p);
  confirming_ = p;
  if (auto c = cellForRowAtIndexPath(*p)) {
    c->setHighlighted(false);
    TableViewCell::Access::setConfirming(*c, true);
  }
}

void TableView::cellAction(TableViewCell& cell, int what) {
  auto keep = shared_from_this();
  auto p = indexPathForCell(cell);
  if (!p) return;
  auto ds = dataSource();
  if (what == 0) {  // the editing control
    if (cell.editingStyle() == TableViewCellEditingStyle::Insert) {
      if (ds) ds->commitEditingStyle(*this, TableViewCellEditingStyle::Insert, *p);
      return;
    }
    // Noted before hideDeleteConfirmation clears confirming_. A second tap on the same control
    // thus closes the confirmation instead of opening it again.
    const bool was = confirming_ && *confirming_ == *p;
    hideDeleteConfirmation();
    if (!was) {
      confirming_ = p;
      TableViewCell::Access::setConfirming(cell, true);
    }
  } else if (what == 1) {  // delete confirmed
    // State and button are reset before the commit, because the data source may delete the row in
    // that call.
    confirming_.reset();
    TableViewCell::Access::setConfirming(cell, false);
    if (ds) ds->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, *p);
    if (!editing_)
      if (auto d = delegate()) d->didEndEditingRowAtIndexPath(*this, *p);
  } else if (what == 2) {
    if (auto d = delegate()) d->accessoryButtonTappedForRowWithIndexPath(*this, *p);
  }
}

void TableView::reorder(TableViewCell& cell, int phase, Point windowPoint) {
  auto keep = shared_from_this();
  const Point pt = convertPointFromView(windowPoint, nullptr);
  if (phase == 0) {
    reorderFrom_ = indexPathForCell(cell);
    reorderTo_ = reorderFrom_;
    // Raised so that the dragged row passes over its neighbours.
    if (reorderFrom_) bringSubviewToFront(cellForRowAtIndexPath(*reorderFrom_));
    return;
  }
  if (!reorderFrom_) return;
  if (phase == 1) {
    Point c = cell.center();
    // The row follows the finger vertically only; x stays as it was.
    cell.setCenter(Point{c.x, pt.y});
    std::optional<IndexPath> proposed = indexPathForRowAtPoint(pt);
    if (!proposed) {
      // Past the last row: the end of the last section.
      const long last = static_cast<long>(sections_.size()) - 1;
      // The moved row still counts in its own section. If the last section has 5 rows, the end is
      // row 4 for a row from that section and row 5 for one from another.
      if (last >= 0 && pt.y >= rectForSection(last).minY())
        proposed = IndexPath{last, std::max(0L, sections_.back().rows - (reorderFrom_->section == last ? 1 : 0))};
    }
    if (proposed) {
      auto d = delegate();
      reorderTo_ = d ? d->targetIndexPathForMoveFromRowAtIndexPath(*this, *reorderFrom_, *proposed) : *proposed;
    }
    return;
  }
  const IndexPath from = *reorderFrom_;
  // A cancelled drag (phase 3) falls back to the starting row, so the cell returns to its place
  // below.
  const IndexPath to = phase == 2 && reorderTo_ ? *reorderTo_ : from;
  reorderFrom_.reset();
  reorderTo_.reset();
  if (!(from == to)) {
    // The data source moves its item first, so its data already match when the table moves the
    // row.
    if (auto ds = dataSource()) ds->moveRowAtIndexPath(*this, from, to);
    moveRowAtIndexPath(from, to);
  } else {
    cell.setFrame(rectForRowAtIndexPath(from));
  }
}

}  // namespace pf::ui
