// Table views: section geometry, tiling with cell reuse, selection,
// editing and batched updates.
#include "pf/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/Label.h"
#include "pf/ui/Touch.h"

namespace pf::ui {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

TableViewDataSource::~TableViewDataSource() = default;

struct TableViewCell::Access {
  static void setHooks(TableViewCell& c, std::function<void(TableViewCell&, int)> action,
                       std::function<void(TableViewCell&, int, Point)> reorder) {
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
    if (label->superview().get() != this && !weak_from_this().expired()) addSubview(label);
  }
  void layoutSubviews() override {
    const Rect b = bounds();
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

// A batch of changes: rows by old paths (deletions, reloads, move sources)
// and new paths (insertions, move targets), sections likewise.
struct TableView::Batch {
  std::set<long> deletedSections, insertedSections, reloadedSections;
  std::set<IndexPath> deletedRows, insertedRows, reloadedRows;
  std::vector<std::pair<IndexPath, IndexPath>> moves;
};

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

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> ds) {
  dataSource_ = std::move(ds);
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
  delegate_ = std::move(d);
  if (loaded_) reloadData();
}

void TableView::setRowHeight(double h) {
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
  if (loaded_) {
    computeGeometry();
    tile();
  }
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(v);
  if (tableFooterView_) addSubview(tableFooterView_);
  if (loaded_) {
    computeGeometry();
    tile();
  }
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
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
  double w = bounds().size.width - 2 * rowX();
  if (indexView_ && style_ == TableViewStyle::Plain) w -= kSectionIndexWidth;
  return std::max(0.0, w);
}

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
  auto keep = shared_from_this();
  loaded_ = true;
  for (auto& [path, cell] : std::map<IndexPath, std::shared_ptr<TableViewCell>>(cells_)) enqueue(cell, path);
  cells_.clear();
  for (auto& [s, v] : headers_) v->removeFromSuperview();
  for (auto& [s, v] : footers_) v->removeFromSuperview();
  headers_.clear();
  footers_.clear();
  selected_.clear();
  confirming_.reset();
  touchRow_.reset();
  reloadSectionIndexTitles();
  computeGeometry();
  tile();
}

void TableView::reloadSectionIndexTitles() {
  auto ds = dataSource();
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
    iv->jump = [weak](long i) {
      auto t = weak.lock();
      if (!t || i < 0 || static_cast<std::size_t>(i) >= t->indexTitles_.size()) return;
      auto ds2 = t->dataSource();
      if (!ds2) return;
      const long s = ds2->sectionForSectionIndexTitle(*t, t->indexTitles_[static_cast<std::size_t>(i)], i);
      if (s < 0 || s >= t->numberOfSections()) return;
      Rect r = t->rectForSection(s);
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
  return Rect(0, s.top + s.height - s.footer, bounds().size.width, s.footer);
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
  ensureLoaded();
  if (!validPath(p)) return Rect();
  const Section& s = sections_[static_cast<std::size_t>(p.section)];
  return Rect(rowX(), s.top + s.rowTops[static_cast<std::size_t>(p.row)], rowWidth(),
              s.heights[static_cast<std::size_t>(p.row)]);
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
  ensureLoaded();
  std::vector<IndexPath> out;
  if (rect.isEmpty()) return out;
  for (long si = 0; si < static_cast<long>(sections_.size()); ++si) {
    const Section& s = sections_[static_cast<std::size_t>(si)];
    if (s.top + s.height <= rect.minY() || s.top >= rect.maxY()) continue;
    // First row whose bottom is below the rectangle's top.
    const double localTop = rect.minY() - s.top;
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
  for (auto& ip : indexPathsForRowsInRect(Rect(p.x, p.y, 1, 1)))
    if (rectForRowAtIndexPath(ip).contains(p) || style_ == TableViewStyle::Plain) return ip;
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  for (auto& [p, c] : cells_)
    if (c.get() == &cell) return p;
  return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& p) const {
  auto it = cells_.find(p);
  return it == cells_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> out;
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
  TableViewCell::Access::setHooks(*cell, nullptr, nullptr);
  if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, p);
  if (!cell->reuseIdentifier().empty()) reuse_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::configureCell(TableViewCell& cell, const IndexPath& p) {
  auto ds = dataSource();
  auto d = delegate();
  TableViewCell::Access::setGrouped(cell, style_ == TableViewStyle::Grouped);
  const bool canEdit = ds && ds->canEditRowAtIndexPath(*this, p);
  auto style = canEdit && d ? d->editingStyleForRowAtIndexPath(*this, p)
                            : (canEdit ? TableViewCellEditingStyle::Delete : TableViewCellEditingStyle::None);
  TableViewCell::Access::setEditingStyle(cell, style);
  cell.setShowsReorderControl(ds && ds->canMoveRowAtIndexPath(*this, p));
  cell.setEditing(editing_);
  if (d) cell.setIndentationLevel(d->indentationLevelForRowAtIndexPath(*this, p));
  const bool sel = std::find(selected_.begin(), selected_.end(), p) != selected_.end();
  cell.setSelected(sel);
  TableViewCell::Access::setConfirming(cell, confirming_ && *confirming_ == p);
}

std::shared_ptr<View> TableView::makeHeaderFooter(long section, bool header) {
  auto d = delegate();
  auto v = d ? (header ? d->viewForHeaderInSection(*this, section) : d->viewForFooterInSection(*this, section))
             : nullptr;
  if (v) return v;
  const Section& s = sections_[static_cast<std::size_t>(section)];
  const auto& title = header ? s.headerTitle : s.footerTitle;
  if (!title) return nullptr;
  return std::make_shared<HeaderTitleView>(*title, style_ == TableViewStyle::Grouped, !header);
}

void TableView::tile() {
  if (!loaded_ || tiling_) return;
  tiling_ = true;
  auto keep = shared_from_this();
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
    it = cells_.erase(it);
    enqueue(cell, path);
  }
  auto ds = dataSource();
  std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
  for (auto& p : wanted) {
    auto& slot = cells_[p];
    const Rect r = rectForRowAtIndexPath(p);
    if (!slot) {
      std::shared_ptr<TableViewCell> cell = ds ? ds->cellForRowAtIndexPath(*this, p) : nullptr;
      // A data source that gives no cell gets an empty row rather than a hole.
      if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, std::string());
      slot = cell;
      TableViewCell::Access::setHooks(
          *cell,
          [weak](TableViewCell& c, int what) {
            if (auto t = weak.lock()) t->cellAction(c, what);
          },
          [weak](TableViewCell& c, int phase, Point pt) {
            if (auto t = weak.lock()) t->reorder(c, phase, pt);
          });
      configureCell(*cell, p);
      cell->setFrame(r);
      if (auto d = delegate()) d->willDisplayCell(*this, *cell, p);
      std::size_t at = backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0;
      insertSubviewAt(cell, at);
      cell->layoutIfNeeded();
    } else if (!(reorderFrom_ && *reorderFrom_ == p)) {
      slot->setFrame(r);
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
        r.origin.y = std::max(r.origin.y, std::min(pinned, sec.top + sec.height - h));
      }
      const bool show = h > 0 && r.intersects(visible);
      auto it = map.find(s);
      if (!show) {
        if (it != map.end()) {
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
      bringSubviewToFront(it->second);
    }
  }
  if (backgroundView_) backgroundView_->setFrame(visible);
  if (indexView_) {
    indexView_->setFrame(Rect(visible.maxX() - kSectionIndexWidth, visible.minY() + 10, kSectionIndexWidth,
                              std::max(0.0, visible.size.height - 20)));
    bringSubviewToFront(indexView_);
  }
  tiling_ = false;
}

void TableView::layoutSubviews() {
  ensureLoaded();
  if (tableHeaderView_) tableHeaderView_->setFrame(Rect(0, 0, bounds().size.width, tableHeaderView_->frame().size.height));
  computeGeometry();
  tile();
}

void TableView::contentOffsetDidChange() {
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
      if (r.minY() < y) y = r.minY();
      else if (r.maxY() > y + h) y = r.maxY() - h;
      break;
    case TableViewScrollPosition::Top: y = r.minY(); break;
    case TableViewScrollPosition::Middle: y = r.midY() - h / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - h; break;
  }
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset(Point{contentOffset().x, y}, animated);
}

void TableView::scrollToNearestSelectedRow(TableViewScrollPosition position, bool animated) {
  if (auto p = indexPathForSelectedRow()) scrollToRowAtIndexPath(*p, position, animated);
}

// --- Selection ---

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *std::min_element(selected_.begin(), selected_.end());
}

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
  if (auto c = cellForRowAtIndexPath(p)) {
    c->setSelected(false, animated);
    c->setHighlighted(false, animated);
  }
}

void TableView::selectByUser(const IndexPath& tapped) {
  auto keep = shared_from_this();
  auto d = delegate();
  if (allowsMultipleSelection_ && std::find(selected_.begin(), selected_.end(), tapped) != selected_.end()) {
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
  if (!(tapped == *target))
    if (auto c = cellForRowAtIndexPath(tapped)) c->setHighlighted(false);
  if (d) d->didSelectRowAtIndexPath(*this, *target);
}

void TableView::touchesBegan(const TouchSet& touches, const Event&) {
  touchRow_.reset();
  if (touches.empty()) return;
  if (confirming_) {
    hideDeleteConfirmation();
    return;
  }
  if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return;
  auto p = indexPathForRowAtPoint(touches.front()->locationInView(this));
  if (!p) return;
  touchRow_ = p;
  if (auto c = cellForRowAtIndexPath(*p); c && c->selectionStyle() != TableViewCellSelectionStyle::None)
    c->setHighlighted(true);
}

void TableView::touchesMoved(const TouchSet&, const Event&) {}

void TableView::touchesEnded(const TouchSet& touches, const Event&) {
  if (!touchRow_ || touches.empty()) return;
  const IndexPath p = *touchRow_;
  touchRow_.reset();
  auto now = indexPathForRowAtPoint(touches.front()->locationInView(this));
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
  hideDeleteConfirmation();
  editing_ = editing;
  for (auto& [p, c] : cells_) {
    configureCell(*c, p);
    c->setEditing(editing, animated);
    c->layoutIfNeeded();
  }
}

std::optional<IndexPath> TableView::rowShowingDeleteConfirmation() const { return confirming_; }

void TableView::hideDeleteConfirmation() {
  if (!confirming_) return;
  const IndexPath p = *confirming_;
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
    const bool was = confirming_ && *confirming_ == *p;
    hideDeleteConfirmation();
    if (!was) {
      confirming_ = p;
      TableViewCell::Access::setConfirming(cell, true);
    }
  } else if (what == 1) {  // delete confirmed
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
    if (reorderFrom_) bringSubviewToFront(cellForRowAtIndexPath(*reorderFrom_));
    return;
  }
  if (!reorderFrom_) return;
  if (phase == 1) {
    Point c = cell.center();
    cell.setCenter(Point{c.x, pt.y});
    std::optional<IndexPath> proposed = indexPathForRowAtPoint(pt);
    if (!proposed) {
      // Past the last row: the end of the last section.
      const long last = static_cast<long>(sections_.size()) - 1;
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
  const IndexPath to = phase == 2 && reorderTo_ ? *reorderTo_ : from;
  reorderFrom_.reset();
  reorderTo_.reset();
  if (!(from == to)) {
    if (auto ds = dataSource()) ds->moveRowAtIndexPath(*this, from, to);
    moveRowAtIndexPath(from, to);
  } else {
    cell.setFrame(rectForRowAtIndexPath(from));
  }
}

// --- Updates ---

void TableView::beginUpdates() {
  ensureLoaded();
  if (batchDepth_++ == 0) batch_ = std::make_unique<Batch>();
}

int TableView::endUpdates() {
  if (batchDepth_ == 0) return kTableUpdateOK;
  if (--batchDepth_ > 0) return kTableUpdateOK;
  auto batch = std::move(batch_);
  return applyBatch(*batch);
}

int TableView::queue(const std::function<void(Batch&)>& add) {
  ensureLoaded();
  if (batchDepth_ > 0) {
    add(*batch_);
    return kTableUpdateOK;
  }
  Batch b;
  add(b);
  return applyBatch(b);
}

int TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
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

int TableView::applyBatch(const Batch& b) {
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
  for (auto& [from, to] : b.moves) {
    leaving.insert(from);
    arriving.insert(to);
  }
  std::vector<long> expected(static_cast<std::size_t>(newSections), -1);
  for (long s = 0; s < oldSections; ++s) {
    const long n = sectionMap[static_cast<std::size_t>(s)];
    if (n < 0) continue;
    long rows = oldRows[static_cast<std::size_t>(s)];
    for (auto& p : leaving)
      if (p.section == s) --rows;
    expected[static_cast<std::size_t>(n)] = rows;
  }
  for (auto& p : arriving) {
    if (p.section < 0 || p.section >= newSections) return fail(kTableUpdateBadIndex);
    if (b.insertedSections.count(p.section)) continue;
    ++expected[static_cast<std::size_t>(p.section)];
  }
  for (long n = 0; n < newSections; ++n) {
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
    if (n < 0 || b.reloadedSections.count(p.section)) return std::nullopt;
    for (auto& [from, to] : b.moves)
      if (from == p) return to;
    if (leaving.count(p) || b.reloadedRows.count(p)) return std::nullopt;
    long r = p.row - static_cast<long>(std::count_if(leaving.begin(), leaving.end(), [&](const IndexPath& q) {
               return q.section == p.section && q.row < p.row;
             }));
    for (auto& q : arriving)  // ascending
      if (q.section == n && q.row <= r) ++r;
    return IndexPath{n, r};
  };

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
  if (confirming_) {
    auto np = mapPath(*confirming_);
    confirming_ = np;
  }
  for (auto& [s, v] : headers_) v->removeFromSuperview();
  for (auto& [s, v] : footers_) v->removeFromSuperview();
  headers_.clear();
  footers_.clear();
  computeGeometry();
  // Keep the offset inside the content after rows went away.
  const Point o = contentOffset();
  const Point clamped{o.x, std::min(o.y, maximumContentOffset().y)};
  for (auto& [p, c] : cells_) configureCell(*c, p);
  if (!(clamped == o) && !isDragging())
    setContentOffset(clamped, false);
  tile();
  return kTableUpdateOK;
}

}  // namespace pf::ui
