// Table views: section geometry, tiling with cell reuse and scrolling to a
// row. Selection, touches and editing are in TableViewEditing.cpp, batched
// updates in TableViewUpdates.cpp.
#include "pf/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/Label.h"
#include "pf/ui/Touch.h"
#include "TableViewInternal.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

TableViewDataSource::~TableViewDataSource() = default;

namespace {

const Color kGroupedBackground = Color::rgb255(215, 217, 223);

// Plain section headers: a grey band with a bold white title.
class HeaderTitleView : public View {
 public:
  HeaderTitleView(std::string title, bool grouped, bool footer) : grouped_(grouped) {
    label = std::make_shared<Label>();
    label->setText(std::move(title));
    if (grouped) {
      label->setFont(footer ? pf::gfx::Font::systemFont(15) : pf::gfx::Font::boldSystemFont(17));
      label->setTextColor(Color::rgb255(76, 86, 108));
      label->setShadowColor(Color::white());
      label->setShadowOffset(Size{0, 1});
      if (footer) label->setTextAlignment(pf::gfx::TextAlignment::Center);
    } else {
      label->setFont(pf::gfx::Font::boldSystemFont(18));
      label->setTextColor(Color::white());
      label->setShadowColor(Color::rgb255(80, 80, 80));
      setBackgroundColor(Color::rgb255(144, 159, 170).withAlpha(0.9));
    }
    setOpaque(false);
  }
  void didMoveToSuperview() override {
    // The constructor cannot add the label because no shared_ptr owns the view yet, so it is added
    // on the first move to a superview; the first test prevents adding it again.
    if (label->superview().get() != this && !weak_from_this().expired()) addSubview(label);
  }
  void layoutSubviews() override {
    const Rect b = bounds();
    // Grouped titles sit at the bottom of their band: the label starts 32 above the lower edge and
    // is 30 high, leaving 2 below it. Plain titles fill the whole height.
    label->setFrame(grouped_ ? Rect(b.minX() + 20, b.maxY() - 32, b.size.width - 40, 30)
                             : Rect(b.minX() + 12, b.minY(), b.size.width - 24, b.size.height));
  }
  std::shared_ptr<Label> label;
  bool grouped_;
};

// The section index down the right edge: a touch jumps to a section.
class SectionIndexView : public View {
 public:
  std::weak_ptr<TableView> table;
  std::vector<std::string> titles;
  std::function<void(long)> jump;
  SectionIndexView() { setOpaque(false); }
  long indexAt(Point p) const {
    if (titles.empty()) return -1;
    const double h = bounds().size.height / static_cast<double>(titles.size());
    // With 26 titles in a height of 260 each takes 10, so y 57 gives index 5. Clamping lets a
    // finger that slides past either end stay on the first or last title.
    return std::clamp(static_cast<long>(p.y / h), 0L, static_cast<long>(titles.size()) - 1);
  }
  void touchesBegan(const TouchSet& t, const Event&) override { go(t); }
  void touchesMoved(const TouchSet& t, const Event&) override { go(t); }
  void touchesEnded(const TouchSet&, const Event&) override {}
  void touchesCancelled(const TouchSet&, const Event&) override {}
  void go(const TouchSet& t) {
    if (t.empty() || !jump) return;
    const long i = indexAt(t.front()->locationInView(this));
    if (i >= 0) jump(i);
  }
  void drawRect(pf::gfx::BitmapContext& ctx, const Rect&) override {
    if (titles.empty()) return;
    auto font = pf::gfx::Font::boldSystemFont(12);
    const double h = bounds().size.height / static_cast<double>(titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i)
      pf::gfx::drawText(ctx, titles[i], Rect(0, h * static_cast<double>(i), bounds().size.width, h), *font,
                        pf::gfx::LineBreakMode::Clip, pf::gfx::TextAlignment::Center, Color::rgb255(100, 100, 100));
  }
};

}  // namespace

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? kPlainHeaderHeight : kGroupedSpacing),
      sectionFooterHeight_(style == TableViewStyle::Plain ? kPlainHeaderHeight : kGroupedSpacing),
      separatorColor_(Color::rgb255(224, 224, 224)) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Grouped ? kGroupedBackground : Color::white());
}

TableView::~TableView() = default;

void TableView::setBackgroundColor(std::optional<Color> color) { View::setBackgroundColor(color); }

// Does not ask the new source for anything yet. Clearing loaded_ makes the next layout, or the
// next query that goes through ensureLoaded, do a full reload.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> ds) {
  dataSource_ = std::move(ds);
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
  // Stored before the reload, so the heights and header views are asked of the new delegate.
  delegate_ = std::move(d);
  if (loaded_) reloadData();
}

void TableView::setRowHeight(double h) {
  // Negative heights become 0, which keeps the row tops in ascending order. Before the first load
  // there is nothing to redo, as computeGeometry will read the new value then.
  rowHeight_ = std::max(0.0, h);
  if (loaded_) reloadData();
}
void TableView::setSectionHeaderHeight(double h) {
  sectionHeaderHeight_ = std::max(0.0, h);
  if (loaded_) reloadData();
}
void TableView::setSectionFooterHeight(double h) {
  sectionFooterHeight_ = std::max(0.0, h);
  if (loaded_) reloadData();
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(v);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  // The rows only shift, so a relayout is enough: cells and selection stay, unlike in reloadData.
  if (loaded_) relayoutRows();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(v);
  if (tableFooterView_) addSubview(tableFooterView_);
  if (loaded_) relayoutRows();
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  // Goes to the very back; tilePass then inserts cells at index 1, just above it, and keeps its
  // frame on the visible area.
  if (backgroundView_) insertSubviewAt(backgroundView_, 0);
  setNeedsLayout();
}

// --- Data and geometry ---

void TableView::ensureLoaded() {
  if (!loaded_) reloadData();
}

double TableView::rowX() const {
  if (style_ == TableViewStyle::Plain) return 0;
  return bounds().size.width > 400 ? 45 : 10;
}

double TableView::rowWidth() const {
  // A grouped table 320 wide has margins of 10 and rows of 300; one 500 wide has margins of 45 and
  // rows of 410. In plain style the index strip, if present, is taken off the row width.
  double w = bounds().size.width - 2 * rowX();
  if (indexView_ && style_ == TableViewStyle::Plain) w -= kSectionIndexWidth;
  return std::max(0.0, w);
}

// Asks the data source and delegate for counts, titles and heights, and stacks the sections from
// top to bottom. Section tops are in content coordinates, while row tops are relative to their
// section and include its header. With a header of 22, three rows of 44 and no footer, the row
// tops are 22, 66 and 110 and the section height is 154. Cells are not touched; the caller runs
// tile afterwards.
void TableView::computeGeometry() {
  auto ds = dataSource();
  auto d = delegate();
  const long count = ds ? std::max(0L, ds->numberOfSectionsInTableView(*this)) : 0;
  sections_.assign(static_cast<std::size_t>(count), Section{});
  double y = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
  for (long s = 0; s < count; ++s) {
    Section& sec = sections_[static_cast<std::size_t>(s)];
    sec.rows = std::max(0L, ds->numberOfRowsInSection(*this, s));
    sec.headerTitle = ds->titleForHeaderInSection(*this, s);
    sec.footerTitle = ds->titleForFooterInSection(*this, s);
    // Plain sections without a title take no room, while grouped ones still get the standard
    // spacing. A height from the delegate overrides either, and 0 hides the header or footer since
    // tilePass skips it.
    auto defaultHeight = [&](bool titled) {
      if (style_ == TableViewStyle::Plain) return titled ? sectionHeaderHeight_ : 0.0;
      return titled ? kGroupedTitledHeaderHeight : kGroupedSpacing;
    };
    std::optional<double> hh = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
    std::optional<double> fh = d ? d->heightForFooterInSection(*this, s) : std::nullopt;
    sec.header = std::max(0.0, hh.value_or(defaultHeight(sec.headerTitle.has_value())));
    sec.footer = std::max(0.0, fh.value_or(style_ == TableViewStyle::Plain
                                               ? (sec.footerTitle ? sectionFooterHeight_ : 0.0)
                                               : defaultHeight(sec.footerTitle.has_value())));
    sec.top = y;
    double ry = sec.header;
    sec.rowTops.resize(static_cast<std::size_t>(sec.rows));
    sec.heights.resize(static_cast<std::size_t>(sec.rows));
    for (long r = 0; r < sec.rows; ++r) {
      double h = rowHeight_;
      if (d)
        if (auto dh = d->heightForRowAtIndexPath(*this, IndexPath{s, r})) h = std::max(0.0, *dh);
      sec.rowTops[static_cast<std::size_t>(r)] = ry;
      sec.heights[static_cast<std::size_t>(r)] = h;
      ry += h;
    }
    sec.height = ry + sec.footer;
    y += sec.height;
  }
  if (tableFooterView_) {
    Rect f = tableFooterView_->frame();
    // The footer keeps its own height but is stretched to the table's width and placed under the
    // last section, so its position is known only after the loop.
    tableFooterView_->setFrame(Rect(0, y, bounds().size.width, f.size.height));
    y += f.size.height;
  }
  if (tableHeaderView_) {
    Rect f = tableHeaderView_->frame();
    tableHeaderView_->setFrame(Rect(0, 0, bounds().size.width, f.size.height));
  }
  setContentSize(Size{bounds().size.width, y});
}

void TableView::reloadData() {
  // Clearing the cells now would pull them from under the pass that is walking them, so the
  // request waits.
  if (tiling_) {
    defer(Deferred::Reload);
    return;
  }
  // The callbacks below may release the last outside reference to the table. This also means the
  // table must be owned by a shared_ptr before it is loaded.
  auto keep = shared_from_this();
  // Set before any callback, so that a data source asking for, say, numberOfSections does not
  // start another reload through ensureLoaded.
  loaded_ = true;
  // A full reload covers whatever weaker work was still waiting.
  deferred_ = Deferred::None;
  // Walks a copy, because enqueue calls the delegate, which could change cells_ in the middle of
  // the loop.
  for (auto& [path, cell] : std::map<IndexPath, std::shared_ptr<TableViewCell>>(cells_)) enqueue(cell, path);
  cells_.clear();
  for (auto& [s, v] : headers_) v->removeFromSuperview();
  for (auto& [s, v] : footers_) v->removeFromSuperview();
  headers_.clear();
  footers_.clear();
  // These hold index paths, which may mean other rows once the data has changed.
  selected_.clear();
  confirming_.reset();
  touchRow_.reset();
  // Must come before tile, since rowWidth depends on whether the index strip exists.
  reloadSectionIndexTitles();
  computeGeometry();
  tile();
}

void TableView::reloadSectionIndexTitles() {
  auto ds = dataSource();
  // Grouped tables have no index; an empty list also removes a strip made earlier.
  indexTitles_ = ds && style_ == TableViewStyle::Plain ? ds->sectionIndexTitlesForTableView(*this)
                                                       : std::vector<std::string>{};
  if (indexTitles_.empty()) {
    if (indexView_) indexView_->removeFromSuperview();
    indexView_.reset();
    return;
  }
  if (!indexView_) {
    auto iv = std::make_shared<SectionIndexView>();
    std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
    // The strip belongs to the table, so the callback holds the table weakly to avoid a cycle.
    iv->jump = [weak](long i) {
      auto t = weak.lock();
      if (!t || i < 0 || static_cast<std::size_t>(i) >= t->indexTitles_.size()) return;
      auto ds2 = t->dataSource();
      if (!ds2) return;
      // Titles need not match sections one to one, so the data source translates; its answer is
      // checked before use.
      const long s = ds2->sectionForSectionIndexTitle(*t, t->indexTitles_[static_cast<std::size_t>(i)], i);
      if (s < 0 || s >= t->numberOfSections()) return;
      Rect r = t->rectForSection(s);
      // Limits the jump to the end of the content, so choosing a short last section does not
      // scroll beyond it.
      t->setContentOffset(Point{t->contentOffset().x, std::min(r.minY(), t->maximumContentOffset().y)}, false);
    };
    indexView_ = iv;
    addSubview(indexView_);
  }
  static_cast<SectionIndexView&>(*indexView_).titles = indexTitles_;
  indexView_->setNeedsDisplay();
}

long TableView::numberOfSections() {
  ensureLoaded();
  return static_cast<long>(sections_.size());
}

long TableView::numberOfRowsInSection(long section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
  return sections_[static_cast<std::size_t>(section)].rows;
}

// Checks against the geometry already computed and does not load it, so callers that may run
// before the first load call ensureLoaded first.
bool TableView::validPath(const IndexPath& p) const {
  return p.section >= 0 && p.section < static_cast<long>(sections_.size()) && p.row >= 0 &&
         p.row < sections_[static_cast<std::size_t>(p.section)].rows;
}

Rect TableView::rectForSection(long section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return Rect();
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return Rect(0, s.top, bounds().size.width, s.height);
}

Rect TableView::rectForHeaderInSection(long section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return Rect();
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return Rect(0, s.top, bounds().size.width, s.header);
}

Rect TableView::rectForFooterInSection(long section) {
  ensureLoaded();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return Rect();
  const Section& s = sections_[static_cast<std::size_t>(section)];
  // Measured up from the section's bottom, as the footer is the last part of its height.
  return Rect(0, s.top + s.height - s.footer, bounds().size.width, s.footer);
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
  ensureLoaded();
  if (!validPath(p)) return Rect();
  const Section& s = sections_[static_cast<std::size_t>(p.section)];
  return Rect(rowX(), s.top + s.rowTops[static_cast<std::size_t>(p.row)], rowWidth(),
              s.heights[static_cast<std::size_t>(p.row)]);
}

// Gives the rows that overlap the rectangle, in ascending order. A row that merely touches the
// edge is not counted, and neither is a row of height 0, so such rows never get a cell from
// tilePass.
std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
  ensureLoaded();
  std::vector<IndexPath> out;
  if (rect.isEmpty()) return out;
  for (long si = 0; si < static_cast<long>(sections_.size()); ++si) {
    const Section& s = sections_[static_cast<std::size_t>(si)];
    if (s.top + s.height <= rect.minY() || s.top >= rect.maxY()) continue;
    // First row whose bottom is below the rectangle's top.
    const double localTop = rect.minY() - s.top;
    // Binary search for the last row starting at or above localTop. With row tops 22, 66 and 110,
    // a localTop of 70 finds 110, and one step back gives row 1. A localTop of 10 lies in the
    // header and would give -1, which is raised to 0.
    auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), localTop);
    long r = std::max(0L, static_cast<long>(it - s.rowTops.begin()) - 1);
    for (; r < s.rows; ++r) {
      const double top = s.top + s.rowTops[static_cast<std::size_t>(r)];
      const double h = s.heights[static_cast<std::size_t>(r)];
      if (top >= rect.maxY()) break;
      if (top + h > rect.minY() && h > 0) out.push_back(IndexPath{si, r});
    }
  }
  return out;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
  // A rectangle of size 1 is used because an empty one finds no rows. Plain tables accept any x,
  // so a point over the index strip still finds its row; grouped tables also require the point to
  // lie within the row, so their side margins find nothing.
  for (auto& ip : indexPathsForRowsInRect(Rect(p.x, p.y, 1, 1)))
    if (rectForRowAtIndexPath(ip).contains(p) || style_ == TableViewStyle::Plain) return ip;
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  for (auto& [p, c] : cells_)
    if (c.get() == &cell) return p;
  return std::nullopt;
}

// Finds only rows that have a cell at the moment; a valid row out of view gives null.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& p) const {
  auto it = cells_.find(p);
  return it == cells_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> out;
  // The map is sorted by index path, so the cells come out in table order whatever order they were
  // made in.
  for (auto& [p, c] : cells_) out.push_back(c);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  for (auto& [p, c] : cells_) out.push_back(p);
  return out;
}

std::shared_ptr<View> TableView::headerViewForSection(long section) const {
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(long section) const {
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

// --- Tiling ---

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = reuse_.find(identifier);
  if (it == reuse_.end() || it->second.empty()) return nullptr;
  auto cell = it->second.back();
  // The cell leaves the queue here and now belongs to the caller alone; if the data source does
  // not return it, it is not queued again.
  it->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

std::size_t TableView::reuseQueueSize(const std::string& identifier) const {
  auto it = reuse_.find(identifier);
  return it == reuse_.end() ? 0 : it->second.size();
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell, const IndexPath& p) {
  cell->removeFromSuperview();
  // A queued cell must no longer report actions or drags to the table; tilePass sets new hooks
  // when it is shown again.
  TableViewCell::Access::setHooks(*cell, nullptr, nullptr);
  if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, p);
  // Queued after the delegate call, so the delegate cannot dequeue this very cell while being told
  // about it. Cells with no identifier could not be asked for sensibly and are let go.
  if (!cell->reuseIdentifier().empty()) reuse_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::configureCell(TableViewCell& cell, const IndexPath& p) {
  auto ds = dataSource();
  auto d = delegate();
  TableViewCell::Access::setGrouped(cell, style_ == TableViewStyle::Grouped);
  const bool canEdit = ds && ds->canEditRowAtIndexPath(*this, p);
  // Without a delegate an editable row gets Delete, and a row that cannot be edited gets None
  // whatever the delegate would say.
  auto style = canEdit && d ? d->editingStyleForRowAtIndexPath(*this, p)
                            : (canEdit ? TableViewCellEditingStyle::Delete : TableViewCellEditingStyle::None);
  TableViewCell::Access::setEditingStyle(cell, style);
  cell.setShowsReorderControl(ds && ds->canMoveRowAtIndexPath(*this, p));
  cell.setEditing(editing_);
  if (d) cell.setIndentationLevel(d->indentationLevelForRowAtIndexPath(*this, p));
  // Cells are recycled, so selection is set from the table's own list both ways; otherwise a
  // reused cell could show the state of its former row.
  const bool sel = std::find(selected_.begin(), selected_.end(), p) != selected_.end();
  cell.setSelected(sel);
  TableViewCell::Access::setConfirming(cell, confirming_ && *confirming_ == p);
}

std::shared_ptr<View> TableView::makeHeaderFooter(long section, bool header) {
  auto d = delegate();
  auto v = d ? (header ? d->viewForHeaderInSection(*this, section) : d->viewForFooterInSection(*this, section))
             : nullptr;
  // The delegate's view wins over a title. With neither, the result is null and tilePass leaves
  // the space empty.
  if (v) return v;
  const Section& s = sections_[static_cast<std::size_t>(section)];
  const auto& title = header ? s.headerTitle : s.footerTitle;
  if (!title) return nullptr;
  return std::make_shared<HeaderTitleView>(*title, style_ == TableViewStyle::Grouped, !header);
}

// A reload, a relayout or a move asked for while the table makes its cells
// (by a cell, the data source, the delegate or an observer they notify) would
// pull the rows away under the pass: it is kept and done once the pass ends,
// the strongest asked standing for the others. A pass that keeps asking is
// cut after a few rounds; what it asked then waits for the next layout pass.
void TableView::defer(Deferred what) {
  // Relies on the Deferred values being numbered from weakest to strongest, so that a waiting
  // Reload is not replaced by a later Tile.
  if (static_cast<int>(what) > static_cast<int>(deferred_)) deferred_ = what;
}

void TableView::relayoutRows() {
  if (tiling_) {
    defer(Deferred::Relayout);
    return;
  }
  // Counts and heights are asked again, but cells still in view are kept and just given new frames
  // by tile.
  computeGeometry();
  tile();
}

void TableView::tile() {
  // Before the first load there is no geometry to tile from.
  if (!loaded_) return;
  if (tiling_) {
    defer(Deferred::Tile);
    return;
  }
  auto keep = shared_from_this();
  tilePass();
  if (finishing_) return;  // the loop below goes on with what the pass asked
  // Marks that this call owns the loop. A reload or relayout run below calls tile again; that
  // inner call does its pass and returns, leaving new requests to this loop instead of nesting
  // deeper.
  finishing_ = true;
  for (int round = 0; deferred_ != Deferred::None; ++round) {
    if (round == kDeferredRounds) {
      // The request stays in deferred_, so the next layout pass picks it up.
      setNeedsLayout();
      break;
    }
    // Cleared before the work starts, so a request made during that work is recorded as new and
    // not wiped afterwards.
    switch (std::exchange(deferred_, Deferred::None)) {
      case Deferred::Reload: reloadData(); break;
      case Deferred::Relayout: relayoutRows(); break;
      case Deferred::Tile: tilePass(); break;
      case Deferred::None: break;
    }
  }
  finishing_ = false;
}

// Brings the subviews in line with the visible area: drops rows that left, makes cells for rows
// that came in, then places headers, footers, background and index. While tiling_ is set, reloads,
// relayouts and tiling asked for by callbacks are deferred, which keeps sections_ and cells_
// steady under the loops.
void TableView::tilePass() {
  tiling_ = true;
  auto keep = shared_from_this();
  // The bounds move with the scroll offset, so they can be compared directly with the row and
  // section rectangles.
  const Rect visible = bounds();
  std::vector<IndexPath> wanted = indexPathsForRowsInRect(visible);
  std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
  // Rows that left the view go to the reuse queue first, so the rows coming in can take them.
  for (auto it = cells_.begin(); it != cells_.end();) {
    if (wantedSet.count(it->first) && validPath(it->first)) {
      ++it;
      continue;
    }
    auto cell = it->second;
    auto path = it->first;
    // Erased before enqueue, so the delegate hears of the row's end when the table no longer lists
    // its cell.
    it = cells_.erase(it);
    enqueue(cell, path);
  }
  auto ds = dataSource();
  std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
  for (auto& p : wanted) {
    const Rect r = rectForRowAtIndexPath(p);
    auto found = cells_.find(p);
    if (found == cells_.end() || !found->second) {
      std::shared_ptr<TableViewCell> cell = ds ? ds->cellForRowAtIndexPath(*this, p) : nullptr;
      // A data source that gives no cell gets an empty row rather than a hole.
      if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, std::string());
      // Recorded before the callbacks below, so a delegate that looks up this row or this cell
      // already finds it.
      cells_[p] = cell;
      TableViewCell::Access::setHooks(
          *cell,
          [weak](TableViewCell& c, int what) {
            if (auto t = weak.lock()) t->cellAction(c, what);
          },
          [weak](TableViewCell& c, int phase, Point pt) {
            if (auto t = weak.lock()) t->reorder(c, phase, pt);
          });
      configureCell(*cell, p);
      // The cell is configured and has its final size before willDisplayCell, and is added only
      // afterwards, so the delegate's changes are in place before it is shown.
      cell->setFrame(r);
      if (auto d = delegate()) d->willDisplayCell(*this, *cell, p);
      // New cells go in at the back, above a background view if there is one, so they do not cover
      // the headers or the index.
      std::size_t at = backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0;
      insertSubviewAt(cell, at);
      cell->layoutIfNeeded();
    } else if (!(reorderFrom_ && *reorderFrom_ == p)) {
      found->second->setFrame(r);
    }
  }
  // Section headers and footers in view; plain headers stay pinned at the top while their section shows.
  const Point o = contentOffset();
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    const Section& sec = sections_[static_cast<std::size_t>(s)];
    for (int which = 0; which < 2; ++which) {
      const bool header = which == 0;
      auto& map = header ? headers_ : footers_;
      const double h = header ? sec.header : sec.footer;
      Rect r(0, header ? sec.top : sec.top + sec.height - sec.footer, bounds().size.width, h);
      if (header && style_ == TableViewStyle::Plain) {
        const double pinned = o.y + contentInset().top;
        // With a section at 100, height 300 and a header of 22, an offset of 50 leaves the header
        // at 100 and 150 pins it at 150. At 390 it stops at 400 - 22 = 378, so the end of the
        // section pushes it out of view.
        r.origin.y = std::max(r.origin.y, std::min(pinned, sec.top + sec.height - h));
      }
      const bool show = h > 0 && r.intersects(visible);
      auto it = map.find(s);
      if (!show) {
        if (it != map.end()) {
          // Header and footer views are not queued for reuse; one that scrolls back in is made
          // anew by makeHeaderFooter.
          it->second->removeFromSuperview();
          map.erase(it);
        }
        continue;
      }
      if (it == map.end()) {
        auto v = makeHeaderFooter(s, header);
        if (!v) continue;
        it = map.emplace(s, v).first;
        addSubview(v);
      }
      it->second->setFrame(r);
      // Repeated on each pass so that headers and footers stay above the cells.
      bringSubviewToFront(it->second);
    }
  }
  // Following the visible area makes the background appear to stand still while the rows scroll.
  if (backgroundView_) backgroundView_->setFrame(visible);
  if (indexView_) {
    indexView_->setFrame(Rect(visible.maxX() - kSectionIndexWidth, visible.minY() + 10, kSectionIndexWidth,
                              std::max(0.0, visible.size.height - 20)));
    // Comes after the headers were raised, so a pinned header does not cover the index.
    bringSubviewToFront(indexView_);
  }
  tiling_ = false;
}

void TableView::layoutSubviews() {
  if (tiling_) {
    defer(Deferred::Relayout);
    return;
  }
  // A Reload can still be waiting here when tile gave up after its last round; a plain relayout
  // would keep the old cells, so it is honoured first.
  if (!loaded_ || deferred_ == Deferred::Reload) {
    reloadData();
    return;
  }
  if (tableHeaderView_) tableHeaderView_->setFrame(Rect(0, 0, bounds().size.width, tableHeaderView_->frame().size.height));
  relayoutRows();
}

void TableView::contentOffsetDidChange() {
  // Scrolling changes which rows show, not their geometry, so tiling is enough. An offset set
  // before the first load does not force one.
  if (loaded_) tile();
}

void TableView::scrollToRowAtIndexPath(const IndexPath& p, TableViewScrollPosition position, bool animated) {
  ensureLoaded();
  if (!validPath(p)) return;
  const Rect r = rectForRowAtIndexPath(p);
  const double h = bounds().size.height;
  double y = contentOffset().y;
  switch (position) {
    case TableViewScrollPosition::None:
      // None scrolls as little as possible, and not at all for a row in full view. With a height
      // of 400 and an offset of 100, a row from 480 to 524 ends below 500, so y becomes 524 - 400
      // = 124.
      if (r.minY() < y) y = r.minY();
      else if (r.maxY() > y + h) y = r.maxY() - h;
      break;
    case TableViewScrollPosition::Top: y = r.minY(); break;
    case TableViewScrollPosition::Middle: y = r.midY() - h / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - h; break;
  }
  // Rows near either end cannot always reach the asked position; the clamp stops at the scroll
  // limits.
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset(Point{contentOffset().x, y}, animated);
}

void TableView::scrollToNearestSelectedRow(TableViewScrollPosition position, bool animated) {
  // With no selected row the table stays where it is.
  if (auto p = indexPathForSelectedRow()) scrollToRowAtIndexPath(*p, position, animated);
}

}  // namespace pf::ui
