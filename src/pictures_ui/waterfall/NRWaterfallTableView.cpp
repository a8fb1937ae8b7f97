/*
 * Shows rows of cells in side-by-side columns inside a scroll view, asking for cells only when
 * their rows come into view. reloadData asks the data source and delegate for widths and heights,
 * caches them and places the rows in view; scrolling then works from that cache, so changed data
 * needs another reloadData. On a scroll callback each column is updated on its own from its list
 * of placed cells, kept from top row to bottom row. Cells leaving the view enter a pool by reuse
 * identifier, where the data source can dequeue them when placeCell asks for one.
 */
#include "pictures_ui/NRWaterfallTableView.h"

#include <algorithm>

#include "pf/ui/Layer.h"
#include "pictures_ui/NRIndexPath.h"

using pf::gfx::Rect;
using pf::gfx::Size;

namespace {
// The three capacities are reserved up front and are not limits: the lists and pools grow past
// them.
constexpr std::size_t kColumnCapacity = 30;
constexpr std::size_t kPoolCapacity = 10;
constexpr std::size_t kVisibleCapacity = 10;
constexpr int kPlaceFront = 0;
constexpr int kPlaceEnd = 1;
// Lets visibleCellsInColumn return a reference even for a column that does not exist.
const std::vector<std::shared_ptr<NRWaterfallViewCell>> kNoCells;
}  // namespace

std::shared_ptr<NRWaterfallViewCell> NRWaterfallTableViewDataDelegate::waterfallTableViewCellForRowAtIndexPath(
    NRWaterfallTableView&, const NRIndexPath&) {
  return nullptr;
}

std::shared_ptr<NRWaterfallTableView> NRWaterfallTableView::create(const Rect& frame) {
  auto view = std::make_shared<NRWaterfallTableView>(frame);
  // The view is its own scroll delegate, which is how scrollViewDidScroll reaches it. This waits
  // until make_shared has returned because the constructor has no shared_ptr to the view yet.
  view->setDelegate(std::static_pointer_cast<pf::ui::ScrollViewDelegate>(view));
  return view;
}

NRWaterfallTableView::NRWaterfallTableView(const Rect& frame) : pf::ui::ScrollView(frame) {
  setNewContentSize(bounds().size);
}

NRWaterfallTableView::~NRWaterfallTableView() = default;

// --- questions with their defaults ---

int NRWaterfallTableView::numberOfColumns() {
  // Without a data source there is one column, and numberOfCellInCulumn gives it no rows, so a
  // reload places nothing.
  auto ds = dataSource();
  return ds ? ds->numberOfColumnsInWaterfallTableView(*this) : 1;
}

int NRWaterfallTableView::numberOfCellInCulumn(int column) {
  auto ds = dataSource();
  return ds ? ds->waterfallTableViewNumberOfRowsIncolumn(*this, column) : 0;
}

double NRWaterfallTableView::widthForRowAtInCol(int column) {
  auto d = viewDelegate();
  return d ? d->waterfallTableViewWidthForRowAtInCol(*this, column) : NRWaterfallTableViewDelegate::kDefaultColumnWidth;
}

double NRWaterfallTableView::heightForRowAtIndexPath(const NRIndexPath& path) {
  auto d = viewDelegate();
  return d ? d->waterfallTableViewHeightForRowAtIndexPath(*this, path) : NRWaterfallTableViewDelegate::kDefaultRowHeight;
}

std::shared_ptr<NRWaterfallViewCell> NRWaterfallTableView::getCellForRowAtIndexPath(const NRIndexPath& path) {
  auto ds = dataSource();
  return ds ? ds->waterfallTableViewCellForRowAtIndexPath(*this, path) : nullptr;
}

// --- cached geometry ---

int NRWaterfallTableView::numberOfCellInCulumnFromCache(int column) const {
  if (column < 0 || column >= numberOfColumnsFromCache()) return 0;
  return static_cast<int>(rowHeightArray_[static_cast<std::size_t>(column)].size());
}

double NRWaterfallTableView::widthForRowAtInColFromCache(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= colWidthArray_.size()) return 0;
  return colWidthArray_[static_cast<std::size_t>(column)];
}

double NRWaterfallTableView::columnHeightFromCache(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= colHeightArray_.size()) return 0;
  return colHeightArray_[static_cast<std::size_t>(column)];
}

double NRWaterfallTableView::heightForRowAtIndexPathFromCache(const NRIndexPath& path) const {
  if (path.row() < 0 || path.row() >= numberOfCellInCulumnFromCache(path.column())) return 0;
  return rowHeightArray_[static_cast<std::size_t>(path.column())][static_cast<std::size_t>(path.row())];
}

// Adds the widths to the left: with widths 100, 120 and 90, column 2 starts at 220.
double NRWaterfallTableView::columnX(int column) const {
  double x = 0;
  for (int c = 0; c < column && static_cast<std::size_t>(c) < colWidthArray_.size(); ++c)
    x += colWidthArray_[static_cast<std::size_t>(c)];
  return x;
}

// Sums the heights above the row, so the cost grows with the row number. With heights 50, 80 and
// 60, row 2 spans y 130 to 190. An unknown path gives the zero rect.
Rect NRWaterfallTableView::cellRectByIndexPath(const NRIndexPath& path) const {
  if (path.row() < 0 || path.row() >= numberOfCellInCulumnFromCache(path.column())) return Rect::zero();
  const auto& heights = rowHeightArray_[static_cast<std::size_t>(path.column())];
  double y = 0;
  for (int r = 0; r < path.row(); ++r) y += heights[static_cast<std::size_t>(r)];
  return Rect(columnX(path.column()), y, widthForRowAtInColFromCache(path.column()),
              heights[static_cast<std::size_t>(path.row())]);
}

// The reference is to the live list, which scrolling and reloading change; visibleCells returns a
// copy instead.
const std::vector<std::shared_ptr<NRWaterfallViewCell>>& NRWaterfallTableView::visibleCellsInColumn(int column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= visibleCellViewArray_.size()) return kNoCells;
  return visibleCellViewArray_[static_cast<std::size_t>(column)];
}

std::vector<std::shared_ptr<NRWaterfallViewCell>> NRWaterfallTableView::visibleCells() const {
  std::vector<std::shared_ptr<NRWaterfallViewCell>> all;
  all.reserve(kVisibleCapacity);
  for (const auto& column : visibleCellViewArray_) all.insert(all.end(), column.begin(), column.end());
  return all;
}

std::vector<std::shared_ptr<NRWaterfallViewCell>> NRWaterfallTableView::pooledCells(const std::string& id) const {
  auto it = trashCellViewCache_.find(id);
  return it == trashCellViewCache_.end() ? CellList{} : it->second;
}

// --- visibility and content size ---

Rect NRWaterfallTableView::getVisibalRect() const {
  // Only the vertical offset counts. The band starts at x = 0 and is as wide as the view, so a
  // column lying wholly beyond that width gets no cells.
  return Rect(0, contentOffset().y, bounds().width(), bounds().height());
}

bool NRWaterfallTableView::isVisibaleForCell(const Rect& rect) const { return rect.intersects(getVisibalRect()); }

// In a view 480 high, a content height of 300 becomes 485.
void NRWaterfallTableView::setNewContentSize(Size size) {
  // Never shorter than the view, so the content can always be dragged.
  if (size.height < bounds().height()) size.height = frame().height() + 5;
  setContentSize(size);
}

// --- reload ---

void NRWaterfallTableView::clearAllCache() {
  // Goes first because it needs the lists cleared below to find the cells and take them out of the
  // view. The pool they enter is emptied too, so no cell is reused across a reload.
  for (int c = 0; c < static_cast<int>(visibleCellViewArray_.size()); ++c) removeAllCellFromVisibleCache(c);
  colWidthArray_.clear();
  rowHeightArray_.clear();
  trashCellViewCache_.clear();
  visibleCellViewArray_.clear();
  colHeightArray_.clear();
}

// Gives each column its empty lists before any cell is placed, since addCellToVisibleCache indexes
// them by column. Widths and column heights are appended later by reloadData.
void NRWaterfallTableView::initCache() {
  const int columns = numberOfColumns();
  for (int c = 0; c < columns; ++c) {
    visibleCellViewArray_.emplace_back().reserve(kColumnCapacity);
    rowHeightArray_.emplace_back().reserve(kColumnCapacity);
  }
}

void NRWaterfallTableView::resetCache() {
  clearAllCache();
  initCache();
}

void NRWaterfallTableView::reloadData() {
  resetCache();
  double x = 0;
  double tallest = 0;
  // The column count is asked again on every pass, and the row count likewise below, so the data
  // source should answer both cheaply.
  for (int c = 0; c < numberOfColumns(); ++c) {
    if (static_cast<std::size_t>(c) >= rowHeightArray_.size()) {
      // The data source answers more columns than at the start of the reload.
      visibleCellViewArray_.emplace_back().reserve(kColumnCapacity);
      rowHeightArray_.emplace_back().reserve(kColumnCapacity);
    }
    const double w = widthForRowAtInCol(c);
    colWidthArray_.push_back(w);
    double y = 0;
    for (int r = 0; r < numberOfCellInCulumn(c); ++r) {
      const double h = heightForRowAtIndexPath(NRIndexPath(c, r));
      rowHeightArray_[static_cast<std::size_t>(c)].push_back(h);
      const Rect rect(x, y, w, h);
      // Every row's height is asked for, but only rows in view at the current scroll offset get a
      // cell.
      if (isVisibaleForCell(rect)) placeCell(c, r, rect, kPlaceEnd);
      y += h;
    }
    colHeightArray_.push_back(y);
    tallest = std::max(tallest, y);
    x += w;
  }
  // The tallest column sets the scroll range for all of them.
  setNewContentSize(Size{bounds().width(), tallest + kBottomMargin});
}

// --- placing and pooling ---

bool NRWaterfallTableView::placeCell(int column, int row, const Rect& rect, int position) {
  auto cell = getCellForRowAtIndexPath(NRIndexPath(column, row));
  // A row without a cell stays empty.
  if (!cell) return false;
  // The cell may come from the pool of this view or be placed already.
  auto pool = trashCellViewCache_.find(cell->reuseIdentifier());
  // A data source may return a cell it kept without dequeuing it. Left in the pool, that cell
  // could be handed out for another row while on screen.
  if (pool != trashCellViewCache_.end()) std::erase(pool->second, cell);
  // One cell object can show only one row, so a cell already placed in any column keeps its frame
  // and index path.
  for (auto& list : visibleCellViewArray_)
    if (std::find(list.begin(), list.end(), cell) != list.end()) return false;
  // Frame and index path must be set before the two calls below: addSubCell passes the path to the
  // delegate, and addCellToVisibleCache picks the column from it.
  cell->setFrame(rect);
  cell->setIndexPath(NRIndexPath::indexPathWithCulume(column, row));
  addSubCell(cell);
  addCellToVisibleCache(cell, position);
  return true;
}

void NRWaterfallTableView::addSubCell(const std::shared_ptr<NRWaterfallViewCell>& cell) {
  if (auto d = viewDelegate()) d->waterfallTableViewWillDisplayCell(*this, *cell, *cell->indexPath());
  // A reused cell may still carry animations from its former row.
  cell->layer()->removeAllAnimations();
  addSubview(cell);
  // A delegate the cell already has is kept, so a data source can install its own; taps then go
  // there and not to waterfallCellSelected here.
  if (!cell->eventDelegate()) {
    auto self = std::static_pointer_cast<NRWaterfallTableView>(shared_from_this());
    cell->setEventDelegate(std::static_pointer_cast<NRWaterfallViewCellDelegate>(self));
  }
}

void NRWaterfallTableView::addCellToVisibleCache(const std::shared_ptr<NRWaterfallViewCell>& cell, int position) {
  auto& list = visibleCellViewArray_[static_cast<std::size_t>(cell->indexPath()->column())];
  // Growing upward inserts at the front, which keeps the list in row order; srollingWithColumn
  // takes its first and last rows from the ends.
  if (list.empty() || position != kPlaceFront)
    list.push_back(cell);
  else
    list.insert(list.begin(), cell);
}

void NRWaterfallTableView::removeCellFromVisibleCache(std::size_t index, int column) {
  auto& list = visibleCellViewArray_[static_cast<std::size_t>(column)];
  if (index >= list.size()) return;
  auto cell = list[index];
  // The delegate is told while the cell is still in the view and its index path still names the
  // row.
  if (auto d = viewDelegate()) d->waterfallTableViewWillUndisplayCell(*this, *cell, *cell->indexPath());
  cell->removeFromSuperview();
  addCellToTrashCache(cell);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

// Empties the column in one go, without the will-undisplay call that removeCellFromVisibleCache
// makes for a single cell.
void NRWaterfallTableView::removeAllCellFromVisibleCache(int column) {
  auto& list = visibleCellViewArray_[static_cast<std::size_t>(column)];
  for (const auto& cell : list) {
    cell->removeFromSuperview();
    addCellToTrashCache(cell);
  }
  list.clear();
}

void NRWaterfallTableView::addCellToTrashCache(const std::shared_ptr<NRWaterfallViewCell>& cell) {
  cell->willUnloadInScreen();
  auto it = trashCellViewCache_.find(cell->reuseIdentifier());
  // The first cell of an identifier creates its pool. Later ones are added only if absent, as a
  // cell pooled twice could be dequeued for two rows.
  if (it == trashCellViewCache_.end()) {
    CellList pool;
    pool.reserve(kPoolCapacity);
    pool.push_back(cell);
    trashCellViewCache_.emplace(cell->reuseIdentifier(), std::move(pool));
  } else if (std::find(it->second.begin(), it->second.end(), cell) == it->second.end()) {
    it->second.push_back(cell);
  }
}

// Hands out the most recently pooled cell and drops it from the pool. On null, the data source has
// to make a new cell.
std::shared_ptr<NRWaterfallViewCell> NRWaterfallTableView::dequeueReusableCellWithIdentifier(const std::string& id) {
  auto it = trashCellViewCache_.find(id);
  if (it == trashCellViewCache_.end() || it->second.empty()) return nullptr;
  auto cell = it->second.back();
  it->second.pop_back();
  return cell;
}

// --- scrolling ---

Rect NRWaterfallTableView::getOldVisibelRect(int column) const {
  // The list must not be empty. The result spans from the first cell's top to the last cell's
  // bottom, including any gap left by a row without a cell.
  const auto& list = visibleCellViewArray_[static_cast<std::size_t>(column)];
  const Rect first = list.front()->frame();
  const Rect last = list.back()->frame();
  return Rect(first.origin.x, first.minY(), first.width(), last.maxY() - first.minY());
}

// Finds the rows in view by adding heights from row 0. With rows 100 high and a view from 250 to
// 450, rows 2, 3 and 4 are placed and the loop ends at y = 500. The column's list must be empty,
// because cells are appended.
void NRWaterfallTableView::refillColumn(int column) {
  const int rows = numberOfCellInCulumnFromCache(column);
  const auto& heights = rowHeightArray_[static_cast<std::size_t>(column)];
  const double x = columnX(column);
  const double w = widthForRowAtInColFromCache(column);
  const Rect visible = getVisibalRect();
  double y = 0;
  for (int r = 0; r < rows && y <= visible.maxY(); ++r) {
    const double h = heights[static_cast<std::size_t>(r)];
    const Rect rect(x, y, w, h);
    if (rect.intersects(visible)) placeCell(column, r, rect, kPlaceEnd);
    y += h;
  }
}

void NRWaterfallTableView::srollingWithColumn(int column) {
  // The view's top is at or past this column's end, so there is nothing to add. Cells still placed
  // stay until the offset comes back above that end.
  if (contentOffset().y >= columnHeightFromCache(column)) return;
  auto& list = visibleCellViewArray_[static_cast<std::size_t>(column)];
  if (list.empty()) {
    refillColumn(column);
    return;
  }
  const Rect former = getOldVisibelRect(column);
  const int rows = numberOfCellInCulumnFromCache(column);
  const auto& heights = rowHeightArray_[static_cast<std::size_t>(column)];
  if (isVisibaleForCell(former)) {
    // Ordinary scrolling: trim the ends that left, grow the ends that came
    // in, until nothing changes (a large step may uncover several rows).
    for (;;) {
      // Records trimming only, since a successful placement continues the loop directly. A pass
      // that neither trims nor places ends it.
      bool changed = false;
      if (!isVisibaleForCell(list.front()->frame())) {
        removeCellFromVisibleCache(0, column);
        changed = true;
      } else if (!isVisibaleForCell(list.back()->frame())) {
        removeCellFromVisibleCache(list.size() - 1, column);
        changed = true;
      }
      // The run as a whole can meet the view while none of its cells does, when the view falls in
      // the gap of a row without a cell.
      if (list.empty()) {
        refillColumn(column);
        return;
      }
      // Read afresh on each pass: placeCell can reallocate the list and leave these references
      // dangling, so every successful placement goes straight back to the top.
      const auto& first = list.front();
      const auto& last = list.back();
      const int firstRow = first->indexPath()->row();
      const int lastRow = last->indexPath()->row();
      if (firstRow >= 1) {
        const double h = heights[static_cast<std::size_t>(firstRow - 1)];
        const Rect above(first->frame().origin.x, first->frame().minY() - h, first->frame().width(), h);
        // A row that gets no cell ends the growth at this end (asking again
        // would never place it).
        if (isVisibaleForCell(above) && placeCell(column, firstRow - 1, above, kPlaceFront)) continue;
      }
      if (lastRow + 1 < rows) {
        const Rect below(last->frame().origin.x, last->frame().maxY(), last->frame().width(),
                         heights[static_cast<std::size_t>(lastRow + 1)]);
        if (isVisibaleForCell(below) && placeCell(column, lastRow + 1, below, kPlaceEnd)) continue;
      }
      if (!changed) break;
    }
    return;
  }
  // A jump: the former run is wholly out of view.
  const Rect firstFrame = list.front()->frame();
  // Frames and rows are copied before the list is emptied, because the pooled cells get new ones
  // as soon as they are reused.
  const Rect lastFrame = list.back()->frame();
  const int firstRow = list.front()->indexPath()->row();
  const int lastRow = list.back()->indexPath()->row();
  removeAllCellFromVisibleCache(column);
  const Rect visible = getVisibalRect();
  // The view jumped above the former run, so walk up from its first row. If row 10 was at 1000,
  // rows are 100 high and the view is 320 to 480, rows 4 and 3 are placed and row 2 ends the walk.
  if (former.minY() > visible.maxY()) {
    Rect rect = firstFrame;
    bool placed = false;
    for (int r = firstRow - 1; r >= 0; --r) {
      const double h = heights[static_cast<std::size_t>(r)];
      rect = Rect(rect.origin.x, rect.minY() - h, rect.width(), h);
      if (isVisibaleForCell(rect)) {
        placeCell(column, r, rect, kPlaceFront);
        // Marks that the walk has reached the view, even if the row got no cell; the next row out
        // of view then ends it.
        placed = true;
      } else if (placed) {
        break;
      }
    }
  } else if (lastFrame.maxY() <= visible.minY()) {
    Rect rect = lastFrame;
    bool placed = false;
    for (int r = lastRow + 1; r < rows; ++r) {
      rect = Rect(rect.origin.x, rect.maxY(), rect.width(), heights[static_cast<std::size_t>(r)]);
      if (isVisibaleForCell(rect)) {
        placeCell(column, r, rect, kPlaceEnd);
        placed = true;
      } else if (placed) {
        break;
      }
    }
  }
  // Covers what the walks left empty, including a former top equal to the view's bottom edge,
  // which meets neither condition above.
  if (list.empty()) refillColumn(column);
}

void NRWaterfallTableView::scrollViewDidScroll(pf::ui::ScrollView& scrollView) {
  // The delegate hears first, so it still sees the cells as they were before this step.
  if (auto d = viewDelegate()) d->scrollViewDidScroll(scrollView);
  for (int c = 0; c < numberOfColumnsFromCache(); ++c) srollingWithColumn(c);
}

void NRWaterfallTableView::scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) {
  if (auto d = viewDelegate()) d->scrollViewWillBeginDragging(scrollView);
}

void NRWaterfallTableView::scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool willDecelerate) {
  if (auto d = viewDelegate()) d->scrollViewDidEndDragging(scrollView, willDecelerate);
}

void NRWaterfallTableView::scrollToRowAtIndexPath(const NRIndexPath& path, int position, bool animated) {
  if (path.column() < 0 || path.column() >= numberOfColumnsFromCache()) return;
  if (path.row() < 0 || path.row() >= numberOfCellInCulumnFromCache(path.column())) return;
  const Rect r = cellRectByIndexPath(path);
  double y = 0;
  double span = 0;
  switch (position) {
    case kScrollPositionNone:
    case kScrollPositionTop:
      y = r.minY();
      span = bounds().height();
      break;
    case kScrollPositionMiddle:
      // Centres the row: in a view 400 high, a row 100 high at y = 1000 gives 1000 - 150 = 850.
      y = r.minY() - (frame().height() - r.height()) / 2;
      span = bounds().height();
      break;
    case kScrollPositionBottom:
      y = r.maxY() - frame().height();
      span = bounds().height();
      break;
    // Any other position leaves y and span at 0, which scrolls to the top.
    default:
      break;
  }
  // Keeps the target within the content: with content 1200 high and a view of 400, a target of
  // 1000 becomes 800.
  if (y < 0)
    y = 0;
  else if (y + span > contentSize().height)
    y = contentSize().height - span;
  setContentOffset(pf::gfx::Point{0, y}, animated);
}

void NRWaterfallTableView::waterfallCellSelected(NRWaterfallViewCell& cell) {
  auto d = viewDelegate();
  // The index path is the one placeCell set; a cell without one is ignored.
  if (d && cell.indexPath()) d->waterfallTableViewDidSelectRowAtIndexPath(*this, *cell.indexPath());
}
