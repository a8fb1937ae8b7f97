// Table views: batched row and section changes (inserted, deleted,
// reloaded, moved) checked against the data source and applied at once.
#include <algorithm>

#include "pf/ui/TableView.h"
#include "TableViewInternal.h"

namespace pf::ui {

using pf::gfx::Point;
using pf::gfx::Rect;

// --- Updates ---

void TableView::beginUpdates() {
  // Loading comes first because applyBatch takes the counts in sections_ as the state before the
  // change.
  ensureLoaded();
  // Calls nest: the outermost begin makes the batch, and inner ones add to it until the matching
  // outermost end.
  if (batchDepth_++ == 0) batch_ = std::make_unique<Batch>();
}

int TableView::endUpdates() {
  // An end without a begin changes nothing and reports OK.
  if (batchDepth_ == 0) return kTableUpdateOK;
  // An inner end reports OK unchecked; the outermost end returns the result for the whole batch.
  if (--batchDepth_ > 0) return kTableUpdateOK;
  // The depth is already zero and the batch is moved out, so updates begun from a callback during
  // the apply start a batch of their own.
  auto batch = std::move(batch_);
  return applyOrDefer(*batch);
}

// Outside begin and end, a single call becomes its own batch and is applied at once. Inside, it is
// only recorded, and its errors show up at the outermost endUpdates.
int TableView::queue(const std::function<void(Batch&)>& add) {
  ensureLoaded();
  if (batchDepth_ > 0) {
    add(*batch_);
    return kTableUpdateOK;
  }
  Batch b;
  add(b);
  return applyOrDefer(b);
}

// Changes told while the table makes its cells: the rows made so far may
// already be the changed data's, so the old paths no longer name them; the
// whole table is reloaded once the pass ends.
int TableView::applyOrDefer(const Batch& batch) {
  if (!tiling_) return applyBatch(batch);
  defer(Deferred::Reload);
  return kTableUpdateOK;
}

int TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
  // The set drops a path given twice, so the row is counted once in the checks.
  return queue([&](Batch& b) { b.insertedRows.insert(paths.begin(), paths.end()); });
}
int TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
  return queue([&](Batch& b) { b.deletedRows.insert(paths.begin(), paths.end()); });
}
int TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
  return queue([&](Batch& b) { b.reloadedRows.insert(paths.begin(), paths.end()); });
}
int TableView::insertSections(const std::vector<long>& sections, TableViewRowAnimation) {
  return queue([&](Batch& b) { b.insertedSections.insert(sections.begin(), sections.end()); });
}
int TableView::deleteSections(const std::vector<long>& sections, TableViewRowAnimation) {
  return queue([&](Batch& b) { b.deletedSections.insert(sections.begin(), sections.end()); });
}
int TableView::reloadSections(const std::vector<long>& sections, TableViewRowAnimation) {
  return queue([&](Batch& b) { b.reloadedSections.insert(sections.begin(), sections.end()); });
}
int TableView::moveRowAtIndexPath(const IndexPath& from, const IndexPath& to) {
  return queue([&](Batch& b) { b.moves.emplace_back(from, to); });
}

// Checks the batch against the cached counts and the data source's new ones, then carries the
// surviving cells, the selection and an open delete confirmation over to their new paths. The
// batch touches none of these until the checks have passed; a failed check reloads the whole table
// and returns its code.
int TableView::applyBatch(const Batch& b) {
  // Keeps the table alive if the data source, called below, drops the last outside reference.
  auto keep = shared_from_this();
  auto ds = dataSource();
  const long oldSections = static_cast<long>(sections_.size());
  std::vector<long> oldRows;
  for (auto& s : sections_) oldRows.push_back(s.rows);

  auto fail = [&](int code) {
    reloadData();
    return code;
  };
  // Old paths must exist; new paths are checked against the new counts below.
  for (long s : b.deletedSections)
    if (s < 0 || s >= oldSections) return fail(kTableUpdateBadIndex);
  for (long s : b.reloadedSections)
    if (s < 0 || s >= oldSections) return fail(kTableUpdateBadIndex);
  for (auto& p : b.deletedRows)
    if (!validPath(p)) return fail(kTableUpdateBadIndex);
  for (auto& p : b.reloadedRows)
    if (!validPath(p)) return fail(kTableUpdateBadIndex);
  for (auto& [from, to] : b.moves)
    if (!validPath(from)) return fail(kTableUpdateBadIndex);

  // Old section -> new section (-1: deleted).
  std::vector<long> sectionMap(static_cast<std::size_t>(oldSections), -1);
  // Deleted sections before s pull it down, then inserted ones at or before it push it up. With
  // section 1 deleted and 0 inserted, old section 2 gives 2 - 1 = 1, and 0 <= 1 makes it 2 again.
  // The set yields insertions in ascending order, so each is compared with an index already
  // shifted.
  for (long s = 0; s < oldSections; ++s) {
    if (b.deletedSections.count(s)) continue;
    long n = s - static_cast<long>(std::count_if(b.deletedSections.begin(), b.deletedSections.end(),
                                                 [s](long d) { return d < s; }));
    for (long ins : b.insertedSections)
      if (ins <= n) ++n;
    sectionMap[static_cast<std::size_t>(s)] = n;
  }
  const long newSections = oldSections - static_cast<long>(b.deletedSections.size()) +
                           static_cast<long>(b.insertedSections.size());
  const long reported = ds ? std::max(0L, ds->numberOfSectionsInTableView(*this)) : 0;
  if (reported != newSections) return fail(kTableUpdateInconsistent);
  for (long s : b.insertedSections)
    if (s < 0 || s >= newSections) return fail(kTableUpdateBadIndex);

  // Rows leaving (deleted, moved away) by old path and arriving (inserted, moved in) by new path.
  std::set<IndexPath> leaving = b.deletedRows, arriving = b.insertedRows;
  // A move counts as one row leaving its old section and one arriving in its new one.
  for (auto& [from, to] : b.moves) {
    leaving.insert(from);
    arriving.insert(to);
  }
  // The -1 stays for inserted sections, which have no old count to compare with.
  std::vector<long> expected(static_cast<std::size_t>(newSections), -1);
  for (long s = 0; s < oldSections; ++s) {
    const long n = sectionMap[static_cast<std::size_t>(s)];
    if (n < 0) continue;
    long rows = oldRows[static_cast<std::size_t>(s)];
    for (auto& p : leaving)
      if (p.section == s) --rows;
    // A section of 5 rows that loses 2 starts at 3 here; one arrival below makes it 4, and the
    // data source must then report 4.
    expected[static_cast<std::size_t>(n)] = rows;
  }
  for (auto& p : arriving) {
    if (p.section < 0 || p.section >= newSections) return fail(kTableUpdateBadIndex);
    // The data source alone sets an inserted section's size; rows named in it are still
    // range-checked below.
    if (b.insertedSections.count(p.section)) continue;
    ++expected[static_cast<std::size_t>(p.section)];
  }
  for (long n = 0; n < newSections; ++n) {
    // The data source is not null here: without one the reported count is 0, and this loop has no
    // section to visit.
    const long have = ds->numberOfRowsInSection(*this, n);
    if (expected[static_cast<std::size_t>(n)] >= 0 && have != expected[static_cast<std::size_t>(n)])
      return fail(kTableUpdateInconsistent);
    for (auto& p : arriving)
      if (p.section == n && (p.row < 0 || p.row >= have)) return fail(kTableUpdateBadIndex);
  }

  // Maps an old path to its new one (none: the row is gone or reloaded).
  auto mapPath = [&](const IndexPath& p) -> std::optional<IndexPath> {
    if (p.section < 0 || p.section >= oldSections) return std::nullopt;
    const long n = sectionMap[static_cast<std::size_t>(p.section)];
    // Tested before the moves, so a row moved out of a deleted or reloaded section gives up its
    // old cell too.
    if (n < 0 || b.reloadedSections.count(p.section)) return std::nullopt;
    // Moves come before the leaving test, because a move's source is also in that set and would be
    // taken as gone.
    for (auto& [from, to] : b.moves)
      if (from == p) return to;
    if (leaving.count(p) || b.reloadedRows.count(p)) return std::nullopt;
    // Row 4 with rows 1 and 2 leaving falls to 2; arrivals at 2 and 3 then push it to 4.
    long r = p.row - static_cast<long>(std::count_if(leaving.begin(), leaving.end(), [&](const IndexPath& q) {
               return q.section == p.section && q.row < p.row;
             }));
    for (auto& q : arriving)  // ascending
      if (q.section == n && q.row <= r) ++r;
    return IndexPath{n, r};
  };

  // A separate map is needed because old and new paths overlap: rekeying in place could overwrite
  // a cell not yet mapped.
  std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
  for (auto& [p, c] : cells_) {
    auto np = mapPath(p);
    if (np)
      moved[*np] = c;
    else
      enqueue(c, p);
  }
  cells_ = std::move(moved);
  std::vector<IndexPath> sel;
  for (auto& p : selected_)
    if (auto np = mapPath(p)) sel.push_back(*np);
  selected_ = std::move(sel);
  // A confirmation on a row that is gone or reloaded is dropped.
  if (confirming_) {
    auto np = mapPath(*confirming_);
    confirming_ = np;
  }
  // These views are keyed by section number, which may have shifted, so they are dropped rather
  // than mapped.
  for (auto& [s, v] : headers_) v->removeFromSuperview();
  for (auto& [s, v] : footers_) v->removeFromSuperview();
  headers_.clear();
  footers_.clear();
  // Comes before the clamp, so that the largest offset is that of the new content.
  computeGeometry();
  // Keep the offset inside the content after rows went away.
  const Point o = contentOffset();
  const Point clamped{o.x, std::min(o.y, maximumContentOffset().y)};
  for (auto& [p, c] : cells_) configureCell(*c, p);
  // An offset of 900 with a new maximum of 640 goes to 640, but a drag in progress is left alone.
  if (!(clamped == o) && !isDragging())
    setContentOffset(clamped, false);
  tile();
  return kTableUpdateOK;
}

}  // namespace pf::ui
