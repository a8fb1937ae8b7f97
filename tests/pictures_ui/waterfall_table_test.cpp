// The waterfall list with a data source of fixed heights: geometry as a
// table, the placed cells after every step of a scripted scroll, the reuse
// pool, scrolling to a row and cell taps through injected touches.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/Application.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRWaterfallTableView.h"

using pf::gfx::Point;
using pf::gfx::Rect;

namespace {

// Runs the waterfall table in a 768 by 1024 window against a data source with fixed row heights.
// The source answers the table's questions about columns, rows and cells and records its
// callbacks, while this cell type counts how often it is told to unload. A test fills the source,
// attaches it and calls reloadData(), which makes the table take over the geometry. It then moves
// the offset and compares the placed cells with those worked out from the row rectangles.
struct CountingCell : NRWaterfallViewCell {
  using NRWaterfallViewCell::NRWaterfallViewCell;
  void willUnloadInScreen() override { ++unloads; }
  int unloads = 0;
};

// Columns of fixed heights; cells come from the pool when it has one.
struct Source : NRWaterfallTableViewDataDelegate, NRWaterfallTableViewDelegate {
  // Indexed by column, then row. The number of columns and of rows in each is taken from these
  // lists, so they must be filled before reloadData().
  std::vector<std::vector<double>> heights;
  // When empty, each column is 256 wide, and three of them fill the table's 768. Otherwise it
  // needs an entry for each column.
  std::vector<double> widths;
  // Counts cells newly made, not those taken from the pool, so it shows how well reuse works.
  int created = 0;
  std::vector<std::pair<int, int>> selected;
  // These lists keep growing; a test clears them before the step it wants to look at.
  std::vector<std::pair<int, int>> displayed, undisplayed;
  int scrolled = 0;
  // When off, the pool is never asked, and the cells put into it stay there for the test to
  // inspect.
  bool reuse = true;
  // Rows (column, row) for which no cell is given.
  std::set<std::pair<int, int>> noCell;

  int numberOfColumnsInWaterfallTableView(NRWaterfallTableView&) override { return static_cast<int>(heights.size()); }
  int waterfallTableViewNumberOfRowsIncolumn(NRWaterfallTableView&, int c) override {
    return static_cast<int>(heights[static_cast<std::size_t>(c)].size());
  }
  // A row listed in noCell gets null before the pool is touched. Otherwise a pooled cell is
  // preferred, and a new one is made only when the pool has none or reuse is off.
  std::shared_ptr<NRWaterfallViewCell> waterfallTableViewCellForRowAtIndexPath(NRWaterfallTableView& view,
                                                                             const NRIndexPath& path) override {
    if (noCell.count({path.column(), path.row()})) return nullptr;
    if (reuse)
      if (auto cell = view.dequeueReusableCellWithIdentifier("card")) return cell;
    ++created;
    return std::make_shared<CountingCell>("card");
  }
  double waterfallTableViewHeightForRowAtIndexPath(NRWaterfallTableView&, const NRIndexPath& p) override {
    return heights[static_cast<std::size_t>(p.column())][static_cast<std::size_t>(p.row())];
  }
  double waterfallTableViewWidthForRowAtInCol(NRWaterfallTableView&, int c) override {
    return widths.empty() ? 256 : widths[static_cast<std::size_t>(c)];
  }
  void waterfallTableViewDidSelectRowAtIndexPath(NRWaterfallTableView&, const NRIndexPath& p) override {
    selected.emplace_back(p.column(), p.row());
  }
  void waterfallTableViewWillDisplayCell(NRWaterfallTableView&, NRWaterfallViewCell&, const NRIndexPath& p) override {
    displayed.emplace_back(p.column(), p.row());
  }
  void waterfallTableViewWillUndisplayCell(NRWaterfallTableView&, NRWaterfallViewCell&, const NRIndexPath& p) override {
    undisplayed.emplace_back(p.column(), p.row());
  }
  void scrollViewDidScroll(pf::ui::ScrollView&) override { ++scrolled; }
};

class WaterfallTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    window_ = std::make_shared<pf::ui::Window>(Rect(0, 0, 768, 1024));
    window_->makeKeyAndVisible();
    // The table is 1004 high, which is the height of the visible part in the numbers used
    // throughout these tests.
    table_ = NRWaterfallTableView::create(Rect(0, 20, 768, 1004));
    window_->addSubview(table_);
    // The injector shares the virtual clock, so the timing of touches follows the same time as the
    // table.
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  void TearDown() override {
    // Lets work that waits on the clock run out while the table and window still exist; the clock
    // itself is released last.
    clock_->advance(5);
    touches_.reset();
    table_.reset();
    window_.reset();
    pf::ui::Application::resetShared();
    scoped_.reset();
  }
  // One object serves as data source and as delegate. Reloading is left to the test.
  void attach() {
    table_->setDataSource(source_);
    table_->setViewDelegate(source_);
  }
  // Three columns, 40 rows each, heights from 120 to 420 in an uneven pattern.
  void fillColumns(int rows = 40) {
    source_->heights.assign(3, {});
    // For example, column 1, row 10 gives (370 + 53) % 300 = 123 and so a height of 243. The
    // largest possible height is 419.
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < rows; ++r) source_->heights[c].push_back(120 + (r * 37 + c * 53) % 300);
  }
  // Every column reaching the offset holds exactly its visible rows, in
  // order, each once, framed at its row rectangle, a subview of the table
  // and not pooled.
  void expectExactlyVisible(const std::string& step) {
    SCOPED_TRACE(step);
    const Rect visible = table_->getVisibalRect();
    // Collects cells over all the columns checked, so a cell placed in two columns is found as
    // well as one placed twice in the same column.
    std::set<NRWaterfallViewCell*> seen;
    const auto pooled = table_->pooledCells("card");
    for (int c = 0; c < table_->numberOfColumnsFromCache(); ++c) {
      // A column that ends above the visible part keeps its last cells where they are, so the rule
      // of exactly the visible rows does not apply to it.
      if (visible.minY() >= table_->columnHeightFromCache(c)) continue;
      std::vector<int> want;
      // Tests each row of the column against the visible rectangle, independently of how the table
      // trims and grows its columns while scrolling.
      for (int r = 0; r < table_->numberOfCellInCulumnFromCache(c); ++r)
        if (table_->cellRectByIndexPath(NRIndexPath(c, r)).intersects(visible)) want.push_back(r);
      std::vector<int> got;
      for (const auto& cell : table_->visibleCellsInColumn(c)) {
        got.push_back(cell->indexPath()->row());
        EXPECT_EQ(cell->frame(), table_->cellRectByIndexPath(*cell->indexPath()));
        EXPECT_EQ(cell->indexPath()->column(), c);
        EXPECT_EQ(cell->superview().get(), table_.get());
        EXPECT_TRUE(seen.insert(cell.get()).second);
        EXPECT_EQ(std::count(pooled.begin(), pooled.end(), cell), 0);
      }
      EXPECT_EQ(got, want) << "column " << c;
    }
    // Counts the cells really in the view tree. One dropped from a column's list but left in the
    // table would make this number larger than the list.
    std::size_t cellsInTable = 0;
    for (const auto& v : table_->subviews())
      if (dynamic_cast<NRWaterfallViewCell*>(v.get())) ++cellsInTable;
    EXPECT_EQ(cellsInTable, table_->visibleCells().size());
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<NRWaterfallTableView> table_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
  std::shared_ptr<Source> source_ = std::make_shared<Source>();
};

TEST_F(WaterfallTableTest, WithoutDataSourceOneEmptyColumnAndDraggableContent) {
  // Before the first reload the content is just as high as the table. Afterwards it is at least 5
  // points higher, 1004 + 5 = 1009, so that there is something to drag.
  EXPECT_EQ(table_->contentSize().height, 1004);
  EXPECT_EQ(table_->numberOfColumnsFromCache(), 0);
  table_->reloadData();
  EXPECT_EQ(table_->numberOfColumnsFromCache(), 1);
  EXPECT_EQ(table_->numberOfCellInCulumnFromCache(0), 0);
  // The width of a column when no data source gives one.
  EXPECT_EQ(table_->widthForRowAtInColFromCache(0), 236);
  EXPECT_EQ(table_->contentSize().height, 1009);
  EXPECT_TRUE(table_->visibleCells().empty());
}

TEST_F(WaterfallTableTest, GeometryTable) {
  // Rows are stacked without gaps and columns start where the one before ends, so row (1, 1) of
  // the first case lies at x 251, y 500. Its tallest column is 500 + 700 = 1200 high and the
  // content 15 more, 1215. Low content is raised to 1009. A row or column that does not exist
  // gives an empty rectangle.
  struct Case {
    const char* name;
    std::vector<double> widths;
    std::vector<std::vector<double>> heights;
    std::vector<std::pair<std::pair<int, int>, Rect>> rects;  // (column, row) -> rectangle
    double contentHeight;
  };
  const std::vector<Case> cases = {
      {"three equal columns",
       {251, 251, 251},
       {{300, 300, 300}, {500, 700}, {100, 1000}},
       {{{0, 0}, Rect(0, 0, 251, 300)},
        {{0, 2}, Rect(0, 600, 251, 300)},
        {{1, 1}, Rect(251, 500, 251, 700)},
        {{2, 0}, Rect(502, 0, 251, 100)},
        {{2, 1}, Rect(502, 100, 251, 1000)},
        {{2, 2}, Rect()},
        {{3, 0}, Rect()},
        {{-1, 0}, Rect()}},
       1215},
      {"uneven widths", {100, 300}, {{50}, {60, 70}}, {{{1, 1}, Rect(100, 60, 300, 70)}}, 1009},
      {"one column of no rows", {236}, {{}}, {{{0, 0}, Rect()}}, 1009},
  };
  // All cases use the same table, so each reload must also replace the geometry and cells of the
  // case before.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    source_->widths = tc.widths;
    source_->heights = tc.heights;
    attach();
    table_->reloadData();
    ASSERT_EQ(table_->numberOfColumnsFromCache(), static_cast<int>(tc.widths.size()));
    for (const auto& [path, rect] : tc.rects)
      EXPECT_EQ(table_->cellRectByIndexPath(NRIndexPath(path.first, path.second)), rect)
          << path.first << "," << path.second;
    EXPECT_EQ(table_->contentSize().height, tc.contentHeight);
    // The content keeps the table's width even where the columns add up to less, as with 100 +
    // 300.
    EXPECT_EQ(table_->contentSize().width, 768);
    expectExactlyVisible(tc.name);
  }
}

TEST_F(WaterfallTableTest, ScriptedScrollKeepsExactlyTheVisibleCells) {
  fillColumns();
  // Column 2 is much shorter than the others.
  source_->heights[2].resize(6);
  attach();
  table_->reloadData();
  expectExactlyVisible("reload");
  // The six rows left add up to 226 + 263 + 300 + 337 + 374 + 411 = 1911. The limit of 2500 makes
  // sure that offset 2600 in the list below lies past this column.
  const double shortColumn = table_->columnHeightFromCache(2);
  ASSERT_LT(shortColumn, 2500);

  // Small steps, then steps larger than a row, then back up.
  const std::vector<double> offsets = {10, 60, 200, 201, 650, 1300, 1290, 900, 1700, 2600, 2400, 0};
  for (double y : offsets) {
    table_->setContentOffset(Point{0, y});
    expectExactlyVisible("offset " + std::to_string(y));
  }

  // A column shorter than the offset keeps its placed cells where they are.
  table_->setContentOffset(Point{0, shortColumn - 100});
  // A copy of the list, so that it can be compared with the column after the next scroll.
  const auto kept = table_->visibleCellsInColumn(2);
  ASSERT_FALSE(kept.empty());
  // The offset is now 1500 points beyond the column's end, so none of its rows is visible and yet
  // its cells must stay.
  table_->setContentOffset(Point{0, shortColumn + 1500});
  EXPECT_EQ(table_->visibleCellsInColumn(2), kept);
  for (const auto& cell : kept) EXPECT_EQ(cell->superview().get(), table_.get());
  expectExactlyVisible("past the short column");

  // A jump far down and back up rebuilds the columns.
  table_->setContentOffset(Point{0, 6000});
  expectExactlyVisible("jump down");
  table_->setContentOffset(Point{0, 300});
  expectExactlyVisible("jump back up");
  // The largest offset at which the visible part still ends inside the content.
  table_->setContentOffset(Point{0, table_->contentSize().height - 1004});
  expectExactlyVisible("bottom");
  EXPECT_GT(source_->scrolled, 0);
}

TEST_F(WaterfallTableTest, ScrollingTrimsAndGrowsTheEndsOfAColumn) {
  // Rows of equal height make the expected ones easy to work out: row r covers 400 * r to 400 * r
  // + 400, and the column ends at 3200.
  source_->heights = {std::vector<double>(8, 400)};
  attach();
  table_->reloadData();
  // Rows 0 to 2 meet 0..1004.
  ASSERT_EQ(table_->visibleCellsInColumn(0).size(), 3u);
  auto top = table_->visibleCellsInColumn(0).front();
  source_->displayed.clear();
  // Offset 410: row 0 leaves, row 3 enters within one scroll event.
  table_->setContentOffset(Point{0, 410});
  // A reference to the table's own list and not a copy, so the checks after later scrolls see the
  // current cells.
  const auto& col = table_->visibleCellsInColumn(0);
  ASSERT_EQ(col.size(), 3u);
  EXPECT_EQ(col.front()->indexPath()->row(), 1);
  EXPECT_EQ(col.back()->indexPath()->row(), 3);
  EXPECT_EQ(source_->undisplayed, (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(source_->displayed, (std::vector<std::pair<int, int>>{{0, 3}}));
  // The new row reused the cell that left.
  EXPECT_EQ(col.back(), top);
  // Still the three cells of the first load, because the row that entered took over the one that
  // had just left.
  EXPECT_EQ(source_->created, 3);
  EXPECT_EQ(static_cast<CountingCell&>(*top).unloads, 1);

  // A jump takes the column away in bulk, without undisplay reports.
  source_->undisplayed.clear();
  table_->setContentOffset(Point{0, 2000});
  EXPECT_TRUE(source_->undisplayed.empty());
  ASSERT_EQ(col.size(), 3u);
  // From 2000 to 3004 the first visible row is 5. Row 4 ends at exactly 2000, and touching the
  // edge does not count as visible.
  EXPECT_EQ(col.front()->indexPath()->row(), 5);
  EXPECT_EQ(col.back()->indexPath()->row(), 7);
  // And back up: filled upward from the row above the former first one.
  table_->setContentOffset(Point{0, 100});
  ASSERT_EQ(col.size(), 3u);
  EXPECT_EQ(col.front()->indexPath()->row(), 0);
  EXPECT_EQ(col.back()->indexPath()->row(), 2);
}

TEST_F(WaterfallTableTest, ARowWithoutACellStaysEmptyWhileScrollingOn) {
  source_->heights = {std::vector<double>(12, 400)};
  // Row 4 covers 1600 to 2000.
  source_->noCell = {{0, 4}};
  attach();
  table_->reloadData();
  // Scrolling down onto the empty row ends (no endless asking) and keeps the rows above it.
  for (double y : {300.0, 600.0, 900.0}) table_->setContentOffset(Point{0, y});
  const auto& col = table_->visibleCellsInColumn(0);
  ASSERT_FALSE(col.empty());
  EXPECT_EQ(col.back()->indexPath()->row(), 3);
  // A jump past it fills the column again, and scrolling back up stops below the empty row.
  table_->setContentOffset(Point{0, 3000});
  ASSERT_FALSE(col.empty());
  // Row 7 covers 2800 to 3200 and so is the first to meet offset 3000.
  EXPECT_EQ(col.front()->indexPath()->row(), 7);
  // Going up in steps of 300, row 6 is added first and then row 5, which covers 2000 to 2400 and
  // is the topmost visible row at 2100.
  for (double y : {2700.0, 2400.0, 2100.0}) table_->setContentOffset(Point{0, y});
  EXPECT_EQ(col.front()->indexPath()->row(), 5);
}

TEST_F(WaterfallTableTest, PoolGivesMostRecentFirstAndIsEmptiedOnReload) {
  fillColumns();
  // Without reuse the rebuilt columns take nothing from the pool, so after the jump it still holds
  // all the cells that were placed before.
  source_->reuse = false;
  attach();
  table_->reloadData();
  EXPECT_EQ(table_->dequeueReusableCellWithIdentifier("card"), nullptr);
  // A jump pools every placed cell, column by column in row order.
  const auto placed = table_->visibleCells();
  table_->setContentOffset(Point{0, 3000});
  expectExactlyVisible("jump");
  const auto pooled = table_->pooledCells("card");
  ASSERT_EQ(pooled, placed);
  for (const auto& cell : placed) EXPECT_EQ(static_cast<CountingCell&>(*cell).unloads, 1);
  EXPECT_EQ(table_->dequeueReusableCellWithIdentifier("other"), nullptr);
  // The cell pooled last comes out first, and each call takes one away, which leaves two fewer
  // below.
  EXPECT_EQ(table_->dequeueReusableCellWithIdentifier("card"), placed.back());
  EXPECT_EQ(table_->dequeueReusableCellWithIdentifier("card"), placed[placed.size() - 2]);
  EXPECT_EQ(table_->pooledCells("card").size(), placed.size() - 2);

  // After a reload the pool is empty and every cell is new.
  source_->reuse = true;
  // This list keeps the old cells alive, so no new cell can get the address of an old one and the
  // comparison by pointer holds.
  const auto old = table_->visibleCells();
  const int before = source_->created;
  table_->reloadData();
  EXPECT_TRUE(table_->pooledCells("card").empty());
  for (const auto& cell : table_->visibleCells()) {
    EXPECT_EQ(std::count(old.begin(), old.end(), cell), 0);
    EXPECT_EQ(std::count(placed.begin(), placed.end(), cell), 0);
  }
  EXPECT_EQ(source_->created - before, static_cast<int>(table_->visibleCells().size()));
  for (const auto& cell : old) EXPECT_EQ(cell->superview(), nullptr);
}

TEST_F(WaterfallTableTest, ScrollToRowPositionsAndClamping) {
  fillColumns();
  attach();
  table_->reloadData();
  const double content = table_->contentSize().height;
  // Finds the column that sets the content height. Scrolling to its last row asks for more than
  // the content allows and so tests the clamping.
  int tall = 0;
  for (int c = 1; c < 3; ++c)
    if (table_->columnHeightFromCache(c) > table_->columnHeightFromCache(tall)) tall = c;
  const Rect mid = table_->cellRectByIndexPath(NRIndexPath(1, 10));
  // Positions 0 and 1 put the row at the top, 2 in the middle and 3 at the bottom; the unknown 7
  // goes to offset 0. Row (1, 10) covers 2495 to 2738, which gives 2495, then 2495 - (1004 - 243)
  // / 2 = 2114.5, then 2738 - 1004 = 1734. Row (1, 0) in the middle would need a negative offset
  // and is clamped to 0.
  struct Case {
    int column, row, position;
    double expected;
  };
  const std::vector<Case> cases = {
      {1, 10, 0, mid.minY()},
      {1, 10, 1, mid.minY()},
      {1, 10, 2, mid.minY() - (1004 - mid.height()) / 2},
      {1, 10, 3, mid.maxY() - 1004},
      {1, 10, 7, 0},
      {tall, 39, 1, content - 1004},
      {tall, 39, 2, content - 1004},
      {1, 0, 2, 0},
  };
  for (const auto& tc : cases) {
    // Starts at neither 0 nor a target, so an expected offset of 0 cannot be met by simply not
    // moving.
    table_->setContentOffset(Point{0, 77});
    table_->scrollToRowAtIndexPath(NRIndexPath(tc.column, tc.row), tc.position, false);
    EXPECT_DOUBLE_EQ(table_->contentOffset().y, tc.expected) << tc.row << " at " << tc.position;
    expectExactlyVisible("scroll to row");
  }
  // Outside the cached rows nothing moves.
  for (auto p : {NRIndexPath(3, 0), NRIndexPath(-1, 0), NRIndexPath(0, 40), NRIndexPath(0, -1)}) {
    table_->setContentOffset(Point{0, 77});
    table_->scrollToRowAtIndexPath(p, 1, false);
    EXPECT_EQ(table_->contentOffset().y, 77);
  }
  // Animated: the offset arrives on the clock.
  table_->setContentOffset(Point{0, 0});
  table_->scrollToRowAtIndexPath(NRIndexPath(0, 20), 1, true);
  clock_->advance(1);
  // Moving the clock is followed by one turn of the run loop, so that work now due can run before
  // the offset is read.
  pf::core::RunLoop::current()->runFor(0);
  EXPECT_DOUBLE_EQ(table_->contentOffset().y, table_->cellRectByIndexPath(NRIndexPath(0, 20)).minY());
  expectExactlyVisible("animated");
}

TEST_F(WaterfallTableTest, TapsSelectOnlyWithOneFinger) {
  source_->heights = {{300, 300}, {200, 200}};
  attach();
  table_->reloadData();
  // Row (1, 1) lies at x 256..512, y 200..400 of the content; the table starts at y 20.
  const Point cell{300, 20 + 250};
  touches_->tap(cell);
  EXPECT_EQ(source_->selected, (std::vector<std::pair<int, int>>{{1, 1}}));

  source_->selected.clear();
  // The same single tap with two fingers must not select.
  touches_->tap(cell, 1, 2);
  EXPECT_TRUE(source_->selected.empty());

  int id = touches_->down(cell);
  // A finger that drifts by a few points still counts as a tap and selects the row.
  touches_->move(id, Point{cell.x + 3, cell.y + 2});
  touches_->up(id);
  clock_->advance(0.5);
  EXPECT_EQ(source_->selected, (std::vector<std::pair<int, int>>{{1, 1}}));

  source_->selected.clear();
  id = touches_->down(Point{50, 100});
  // A touch that is cancelled and not lifted selects nothing, even after time has passed.
  touches_->cancel(id);
  clock_->advance(0.5);
  EXPECT_TRUE(source_->selected.empty());
}

// compare() answers whether column and row are both equal; it gives no order, and null is equal to
// nothing.
TEST(NRIndexPathTest, CompareIsEquality) {
  auto p = NRIndexPath::indexPathWithCulume(2, 5);
  EXPECT_TRUE(p->compare(NRIndexPath::indexPathWithCulume(2, 5).get()));
  EXPECT_FALSE(p->compare(NRIndexPath::indexPathWithCulume(5, 2).get()));
  EXPECT_FALSE(p->compare(NRIndexPath::indexPathWithCulume(2, 6).get()));
  EXPECT_FALSE(p->compare(nullptr));
}

}  // namespace
