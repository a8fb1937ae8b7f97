#pragma once
// What the table view's files share: the table's own access to its cells'
// hooks and states, and a batch of row and section changes.

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "pf/ui/TableView.h"
#include "pf/ui/TableViewCell.h"

namespace pf::ui {

struct TableViewCell::Access {
  static void setHooks(TableViewCell& c, std::function<void(TableViewCell&, int)> action,
                       std::function<void(TableViewCell&, int, pf::gfx::Point)> reorder) {
    c.tableAction_ = std::move(action);
    c.reorderAction_ = std::move(reorder);
  }
  static void setEditingStyle(TableViewCell& c, TableViewCellEditingStyle s) {
    c.editingStyle_ = s;
    c.setNeedsLayout();
  }
  static void setConfirming(TableViewCell& c, bool v) {
    c.showingDeleteConfirmation_ = v;
    c.setNeedsLayout();
    c.layoutIfNeeded();
  }
  static void setGrouped(TableViewCell& c, bool g) { c.grouped_ = g; }
};

// A batch of changes: rows by old paths (deletions, reloads, move sources)
// and new paths (insertions, move targets), sections likewise.
struct TableView::Batch {
  std::set<long> deletedSections, insertedSections, reloadedSections;
  std::set<IndexPath> deletedRows, insertedRows, reloadedRows;
  std::vector<std::pair<IndexPath, IndexPath>> moves;
};

}  // namespace pf::ui
