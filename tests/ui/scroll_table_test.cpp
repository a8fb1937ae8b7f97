// Scroll views (dragging, bounce, deceleration, paging, zoom) and table views
// (reuse, selection, editing, headers, updates).
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TableView.h"
#include "pf/ui/TouchInjector.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Point;
using pf::gfx::Size;

struct ScrollLog : ScrollViewDelegate {
  std::vector<std::string> calls;
  std::vector<double> offsets;
  std::shared_ptr<View> zoomed;
  void note(const std::string& s) {
    if (calls.empty() || calls.back() != s || s != "scroll") calls.push_back(s);
  }
  void scrollViewDidScroll(ScrollView& sv) override {
    note("scroll");
    offsets.push_back(sv.contentOffset().y);
  }
  void scrollViewWillBeginDragging(ScrollView&) override { note("willBeginDragging"); }
  void scrollViewWillEndDragging(ScrollView&, Point, Point*) override { note("willEndDragging"); }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    note(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { note("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { note("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { note("didEndScrollingAnimation"); }
  std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return zoomed; }
  void scrollViewDidEndZooming(ScrollView&, View*, double scale) override { note("zoom " + std::to_string(int(scale * 10))); }
};

class ScrollTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = makeWindow();
    scroll = std::make_shared<ScrollView>(R(0, 0, 300, 400));
    scroll->setContentSize(Size{300, 2000});
    window->addSubview(scroll);
    log = std::make_shared<ScrollLog>();
    scroll->setDelegate(log);
    touch = std::make_unique<TouchInjector>(window, clock_);
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<ScrollLog> log;
  std::unique_ptr<TouchInjector> touch;
};

TEST_F(ScrollTest, AFlickDragsThenDeceleratesOnTheClockWithCallbacksInOrder) {
  touch->drag(Point{150, 300}, Point{150, 100}, 10, 0.1);  // fast upward flick
  const double released = scroll->contentOffset().y;
  EXPECT_NEAR(released, 200, 1);  // the content followed the finger
  EXPECT_TRUE(scroll->isDecelerating());
  EXPECT_FALSE(scroll->isDragging());
  advance(0.2);
  const double mid = scroll->contentOffset().y;
  EXPECT_GT(mid, released);
  advance(5);
  EXPECT_FALSE(scroll->isDecelerating());
  const double end = scroll->contentOffset().y;
  EXPECT_GT(end, mid);
  EXPECT_LE(end, 1600);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"willBeginDragging", "scroll", "willEndDragging",
                                                  "didEndDragging(decelerate)", "willBeginDecelerating", "scroll",
                                                  "didEndDecelerating"}));
  // Offsets never went backwards during the flick.
  EXPECT_TRUE(std::is_sorted(log->offsets.begin(), log->offsets.end()));
}

// A row of buttons that act on touch down, in a view that scrolls sideways:
// a drag that starts on a button scrolls and the button never acts; a tap,
// and a press held past the delay, act as before.
TEST_F(ScrollTest, ADragStartingOnAButtonScrollsWithoutTheButtonActingAndATapStillActs) {
  auto row = std::make_shared<ScrollView>(R(0, 500, 300, 135));
  row->setContentSize(Size{1200, 135});
  window->addSubview(row);
  std::vector<std::string> acted;
  std::vector<std::shared_ptr<Button>> buttons;
  for (int i = 0; i < 6; ++i) {
    auto b = Button::buttonWithType(ButtonType::Custom);
    b->setFrame(R(20 + 158 * i, 15, 138, 105));
    b->addAction([&acted, i](Control&, const Event*) { acted.push_back("down " + std::to_string(i)); },
                 kControlEventTouchDown);
    b->addAction([&acted, i](Control&, const Event*) { acted.push_back("up " + std::to_string(i)); },
                 kControlEventTouchUpInside);
    row->addSubview(b);
    buttons.push_back(b);
  }
  // Sideways drag from the middle of button 1.
  touch->drag(Point{250, 570}, Point{50, 570}, 10, 0.2);
  EXPECT_TRUE(acted.empty()) << acted.front();
  EXPECT_GE(row->contentOffset().x, 199);
  EXPECT_FALSE(buttons[1]->isHighlighted());
  advance(5);
  EXPECT_TRUE(acted.empty());

  // A quick tap on a button in sight acts on down and up.
  int k = -1;
  Point onK;
  for (int i = 0; i < 6 && k < 0; ++i) {
    onK = buttons[static_cast<std::size_t>(i)]->convertPointToView(Point{69, 52}, nullptr);
    if (onK.x > 20 && onK.x < 280) k = i;
  }
  ASSERT_GE(k, 2);  // the row did scroll
  const std::string down = "down " + std::to_string(k), up = "up " + std::to_string(k);
  touch->tap(onK);
  EXPECT_EQ(acted, (std::vector<std::string>{down, up}));
  acted.clear();

  // A press held still: the button lights and acts once the delay is over.
  const int id = touch->down(onK);
  EXPECT_TRUE(acted.empty());
  advance(ScrollView::kContentTouchDelay + 0.01);
  EXPECT_EQ(acted, (std::vector<std::string>{down}));
  EXPECT_TRUE(buttons[static_cast<std::size_t>(k)]->isHighlighted());
  touch->up(id);
  EXPECT_EQ(acted, (std::vector<std::string>{down, up}));
  acted.clear();

  // A view that does not delay hands the touch over at once.
  row->setDelaysContentTouches(false);
  const int id2 = touch->down(onK);
  EXPECT_EQ(acted, (std::vector<std::string>{down}));
  touch->up(id2);
}

TEST_F(ScrollTest, PullingPastTheTopReadsANegativeOffsetAndSpringsBack) {
  int id = touch->down(Point{150, 100});
  for (int y = 110; y <= 300; y += 10) {
    touch->wait(0.05);
    touch->move(id, Point{150, double(y)});
  }
  // 200 points of finger beyond the edge: half of it shows.
  EXPECT_NEAR(scroll->contentOffset().y, -100, 1);
  EXPECT_TRUE(scroll->isDragging());
  touch->wait(0.3);  // held still: no speed left
  touch->up(id);
  EXPECT_EQ(log->calls.back(), "willBeginDecelerating");
  advance(ScrollView::kBounceBackDuration + 0.05);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
  EXPECT_EQ(log->calls.back(), "didEndDecelerating");

  // Without bouncing the content stops at the edge; a slow drag does not decelerate.
  log->calls.clear();
  scroll->setBounces(false);
  touch->drag(Point{150, 100}, Point{150, 300}, 10, 2.0);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
  EXPECT_EQ(log->calls.back(), "didEndDragging");
}

TEST_F(ScrollTest, PagingAnimatedOffsetsAndZoom) {
  scroll->setContentSize(Size{1200, 400});
  scroll->setPagingEnabled(true);
  touch->drag(Point{250, 200}, Point{150, 200}, 10, 0.1);  // a quick swipe left
  advance(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 300);

  log->calls.clear();
  scroll->setContentOffset(Point{600, 0}, true);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 300);
  advance(ScrollView::kScrollAnimationDuration + 0.05);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 600);
  EXPECT_EQ(log->calls.back(), "didEndScrollingAnimation");

  scroll->setPagingEnabled(false);
  log->zoomed = std::make_shared<View>(R(0, 0, 300, 400));
  scroll->addSubview(log->zoomed);
  scroll->setMinimumZoomScale(0.5);
  scroll->setMaximumZoomScale(2);
  scroll->setZoomScale(3);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentSize(), (Size{600, 800}));
  EXPECT_EQ(log->zoomed->frame(), R(0, 0, 600, 800));
  EXPECT_EQ(log->calls.back(), "zoom 20");
}

TEST_F(ScrollTest, AZoomSetByTheProgramKeepsTheMiddleAndZoomedOutComesBackInside) {
  log->zoomed = std::make_shared<View>(R(0, 0, 300, 400));
  scroll->addSubview(log->zoomed);
  scroll->setContentSize(Size{300, 400});
  scroll->setMinimumZoomScale(1);
  scroll->setMaximumZoomScale(3);
  struct Case {
    double scale;
    Point before, after;
  };
  const Case cases[] = {
      {2, {0, 0}, {150, 200}},        // the middle of the content stays in the middle
      {3, {300, 400}, {525, 700}},    // zoomed in further about the middle shown
      {1, {600, 800}, {0, 0}},        // zoomed out from a corner: back inside the edges
      {2, {0, 0}, {150, 200}},
      {1, {300, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    scroll->setContentOffset(c.before);
    scroll->setZoomScale(c.scale);
    EXPECT_EQ(scroll->contentOffset(), c.after);
    EXPECT_EQ(log->zoomed->frame(), R(0, 0, 300 * c.scale, 400 * c.scale));
  }
  // A running move of the offset stops: it would carry the content off again.
  scroll->setZoomScale(2);
  scroll->setContentOffset(Point{300, 400}, true);
  advance(ScrollView::kScrollAnimationDuration / 3);
  scroll->setZoomScale(1);
  advance(1);
  EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
}

TEST_F(ScrollTest, AViewThatGrowsBringsContentPastItsFarEdgesBackAndKeepsAPull) {
  struct Case {
    const char* name;
    Point offset;
    pf::gfx::Rect grown;
    Point after;
  };
  const Case cases[] = {
      {"scrolled to the end, taller", {0, 1600}, R(0, 0, 300, 800), {0, 1200}},
      {"in the middle, taller", {0, 1000}, R(0, 0, 300, 800), {0, 1000}},
      {"scrolled to the end, shorter", {0, 1600}, R(0, 0, 300, 300), {0, 1600}},
      {"pulled past the top", {0, -50}, R(0, 0, 300, 800), {0, -50}},
      {"taller than the content, placed by its owner", {0, 15}, pf::gfx::Rect(0, 0, 300, 2400), {0, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scroll->setFrame(R(0, 0, 300, 400));
    scroll->setContentOffset(c.offset);
    scroll->setFrame(c.grown);
    EXPECT_EQ(scroll->contentOffset(), c.after);
  }
}

// A data source over a list of sections of row names.
struct Rows : TableViewDataSource, TableViewDelegate {
  std::vector<std::vector<std::string>> data;
  std::vector<std::string> headers;
  int created = 0;
  std::vector<std::string> events;
  // Called as a row's cell is made (before it is handed over) and as the table
  // is about to show it.
  std::function<void(TableView&, const IndexPath&)> onMake, onWillDisplay;
  long numberOfSectionsInTableView(TableView&) override { return static_cast<long>(data.size()); }
  long numberOfRowsInSection(TableView&, long s) override { return static_cast<long>(data[s].size()); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
    auto cell = tv.dequeueReusableCellWithIdentifier("row");
    if (!cell) {
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row");
      ++created;
    }
    cell->textLabel()->setText(data[p.section][p.row]);
    if (onMake) onMake(tv, p);
    return cell;
  }
  void willDisplayCell(TableView& tv, TableViewCell&, const IndexPath& p) override {
    if (onWillDisplay) onWillDisplay(tv, p);
  }
  std::optional<std::string> titleForHeaderInSection(TableView&, long s) override {
    if (static_cast<std::size_t>(s) < headers.size()) return headers[s];
    return std::nullopt;
  }
  bool supportsCommitEditing() const override { return true; }
  void commitEditingStyle(TableView& tv, TableViewCellEditingStyle style, const IndexPath& p) override {
    if (style != TableViewCellEditingStyle::Delete) return;
    data[p.section].erase(data[p.section].begin() + p.row);
    tv.deleteRowsAtIndexPaths({p}, TableViewRowAnimation::Fade);
    events.push_back("delete " + p.description());
  }
  std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
    if (p.row == 3) return std::nullopt;  // row 3 cannot be selected
    return p;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override { events.push_back("select " + p.description()); }
  void didDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
    events.push_back("deselect " + p.description());
  }
};

std::vector<std::string> names(int n, const std::string& prefix = "row ") {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

class TableTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = makeWindow();
    rows = std::make_shared<Rows>();
    rows->data = {names(100)};
    table = std::make_shared<TableView>(R(0, 0, 320, 440), TableViewStyle::Plain);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    table->layoutIfNeeded();
    touch = std::make_unique<TouchInjector>(window, clock_);
  }
  std::string textAt(const IndexPath& p) const {
    auto c = table->cellForRowAtIndexPath(p);
    return c ? c->textLabel()->text() : "<none>";
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<Rows> rows;
  std::shared_ptr<TableView> table;
  std::unique_ptr<TouchInjector> touch;
};

TEST_F(TableTest, OnlyVisibleRowsHaveCellsAndScrolledAwayCellsAreReused) {
  EXPECT_EQ(table->visibleCells().size(), 10u);  // 440 / 44
  EXPECT_EQ(rows->created, 10);
  EXPECT_EQ(table->contentSize().height, 4400);
  auto first = table->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(first);
  // One row's height down: row 0 leaves and its cell comes back as row 10.
  table->setContentOffset(Point{0, 44});
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 10}), first);
  EXPECT_EQ(textAt({0, 10}), "row 10");
  EXPECT_EQ(rows->created, 10);
  // Half a row more: eleven rows show, one new cell is made.
  table->setContentOffset(Point{0, 66});
  EXPECT_EQ(table->visibleCells().size(), 11u);
  EXPECT_EQ(rows->created, 11);
  // A drag through the whole list makes no more cells than fit on screen.
  touch->drag(Point{160, 400}, Point{160, 40}, 20, 2.0);
  advance(5);
  table->scrollToRowAtIndexPath({0, 99}, TableViewScrollPosition::Bottom, false);
  EXPECT_EQ(textAt({0, 99}), "row 99");
  EXPECT_LE(rows->created, 12);
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 4400 - 440);
  EXPECT_EQ(table->indexPathForRowAtPoint(Point{10, 4400 - 20}), (IndexPath{0, 99}));
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 5}), R(0, 220, 320, 44));
}

TEST_F(TableTest, TapsSelectThroughTheDelegateAndDeletionGoesThroughTheDataSource) {
  touch->tap(Point{100, 44 * 2 + 20});
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());
  touch->tap(Point{100, 44 * 1 + 20});
  touch->tap(Point{100, 44 * 3 + 20});  // refused by willSelect
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isSelected());
  EXPECT_EQ(rows->events, (std::vector<std::string>{"select {0, 2}", "deselect {0, 2}", "select {0, 1}"}));
  table->deselectRowAtIndexPath({0, 1}, true);
  EXPECT_FALSE(table->indexPathForSelectedRow());

  // Editing: the delete control shows the confirmation button, which commits.
  rows->events.clear();
  table->setEditing(true, false);
  auto cell = table->cellForRowAtIndexPath({0, 4});
  ASSERT_TRUE(cell->editingControl());
  auto control = cell->editingControl();
  touch->tap(control->convertPointToView(Point{control->bounds().midX(), control->bounds().midY()}, nullptr));
  EXPECT_EQ(table->rowShowingDeleteConfirmation(), (IndexPath{0, 4}));
  auto del = cell->deleteConfirmationButton();
  ASSERT_TRUE(del);
  // Its word comes from the program's string table, as every bar item's.
  EXPECT_EQ(del->titleForState(kControlStateNormal), std::optional<std::string>("删除"));
  EXPECT_EQ(BarButtonItem(BarButtonSystemItem::Done).title(), std::optional<std::string>("完成"));
  EXPECT_EQ(BarButtonItem(BarButtonSystemItem::Edit).title(), std::optional<std::string>("编辑"));
  touch->tap(del->convertPointToView(Point{del->bounds().midX(), del->bounds().midY()}, nullptr));
  EXPECT_EQ(rows->events, (std::vector<std::string>{"delete {0, 4}"}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 99);
  EXPECT_EQ(textAt({0, 4}), "row 5");
  EXPECT_FALSE(table->rowShowingDeleteConfirmation());

  // A swipe across a row offers the delete button when not editing.
  table->setEditing(false, false);
  touch->swipe(Point{250, 44 * 6 + 20}, Point{100, 44 * 6 + 20});
  EXPECT_EQ(table->rowShowingDeleteConfirmation(), (IndexPath{0, 6}));
  touch->tap(Point{100, 44 * 8 + 20});  // a tap elsewhere only hides it
  EXPECT_FALSE(table->rowShowingDeleteConfirmation());
  EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(TableTest, SectionHeadersPinWhileTheirSectionShows) {
  rows->data = {names(3, "a"), names(20, "b"), names(2, "c")};
  rows->headers = {"A", "B", "C"};
  table->reloadData();
  EXPECT_EQ(table->rectForHeaderInSection(1), R(0, 22 + 3 * 44, 320, 22));
  EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).minY(), 22 + 3 * 44 + 22);
  auto header = std::dynamic_pointer_cast<View>(table->headerViewForSection(0));
  ASSERT_TRUE(header);
  ASSERT_TRUE(table->headerViewForSection(1));
  // Scrolled into section B: its header sticks to the top, A's is gone.
  table->setContentOffset(Point{0, 400});
  EXPECT_FALSE(table->headerViewForSection(0));
  ASSERT_TRUE(table->headerViewForSection(1));
  EXPECT_DOUBLE_EQ(table->headerViewForSection(1)->frame().minY(), 400);
  // Near the end of B, C's header pushes it up.
  const double cTop = table->rectForHeaderInSection(2).minY();
  table->setContentOffset(Point{0, cTop - 10});
  EXPECT_DOUBLE_EQ(table->headerViewForSection(1)->frame().maxY(), cTop);
}

TEST_F(TableTest, BatchedUpdatesKeepCellsAndSelectionWithTheModel) {
  table->selectRowAtIndexPath(IndexPath{0, 5}, false, TableViewScrollPosition::None);
  auto cell5 = table->cellForRowAtIndexPath({0, 5});
  // Delete rows 1 and 2 (old paths), insert a new row 0 (new path).
  rows->data[0].erase(rows->data[0].begin() + 1, rows->data[0].begin() + 3);
  rows->data[0].insert(rows->data[0].begin(), "new");
  table->beginUpdates();
  EXPECT_EQ(table->deleteRowsAtIndexPaths({{0, 1}, {0, 2}}, TableViewRowAnimation::Fade), kTableUpdateOK);
  EXPECT_EQ(table->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Top), kTableUpdateOK);
  EXPECT_EQ(table->endUpdates(), kTableUpdateOK);
  EXPECT_EQ(table->numberOfRowsInSection(0), 99);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 4}), cell5);  // row 5 is now row 4
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 4}));
  for (long r = 0; r < 10; ++r) EXPECT_EQ(textAt({0, r}), rows->data[0][r]) << r;

  // A count that does not add up is refused and the table reloads.
  rows->data[0].pop_back();
  EXPECT_EQ(table->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade), kTableUpdateInconsistent);
  EXPECT_EQ(table->numberOfRowsInSection(0), 98);
  EXPECT_EQ(table->deleteRowsAtIndexPaths({{0, 500}}, TableViewRowAnimation::Fade), kTableUpdateBadIndex);

  // Sections and moves.
  rows->data.insert(rows->data.begin(), names(2, "s"));
  EXPECT_EQ(table->insertSections({0}, TableViewRowAnimation::Fade), kTableUpdateOK);
  EXPECT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(textAt({0, 1}), "s1");
  std::swap(rows->data[0][0], rows->data[0][1]);
  EXPECT_EQ(table->moveRowAtIndexPath({0, 0}, {0, 1}), kTableUpdateOK);
  EXPECT_EQ(textAt({0, 0}), "s1");
  EXPECT_EQ(textAt({0, 1}), "s0");
}

// The table after a pass: one cell per row in view, each in the table and
// showing its row of the data, and no other cell left among its subviews.
void expectRowsInView(TableView& table, const Rows& rows) {
  const auto wanted = table.indexPathsForRowsInRect(table.bounds());
  EXPECT_EQ(table.indexPathsForVisibleRows(), wanted);
  std::set<const View*> cells;
  for (const auto& p : wanted) {
    auto cell = table.cellForRowAtIndexPath(p);
    ASSERT_TRUE(cell) << p.description();
    EXPECT_EQ(cell->superview().get(), &table) << p.description();
    EXPECT_EQ(cell->textLabel()->text(), rows.data[p.section][p.row]) << p.description();
    EXPECT_TRUE(cells.insert(cell.get()).second) << p.description() << " shares its cell";
    EXPECT_EQ(cell->frame(), table.rectForRowAtIndexPath(p)) << p.description();
  }
  for (const auto& v : table.subviews()) {
    if (dynamic_cast<const TableViewCell*>(v.get())) { EXPECT_TRUE(cells.count(v.get())) << "a cell left behind"; }
  }
}

TEST_F(TableTest, WhatACellsMakingAsksOfItsTableIsDoneAfterThePass) {
  struct Case {
    const char* name;
    bool atDisplay;  // asked from willDisplayCell instead of the data source
    std::function<void(TableView&, Rows&)> ask;
    long firstRow;  // the row on top afterwards
  };
  const Case cases[] = {
      {"reload", false, [](TableView& t, Rows&) { t.reloadData(); }, 0},
      {"reload at display", true, [](TableView& t, Rows&) { t.reloadData(); }, 0},
      {"reload twice", false, [](TableView& t, Rows&) { t.reloadData(); t.reloadData(); }, 0},
      {"data changed and reloaded", false,
       [](TableView& t, Rows& r) {
         r.data[0].insert(r.data[0].begin(), "new");
         t.reloadData();
       }, 0},
      {"rows deleted", false,
       [](TableView& t, Rows& r) {
         r.data[0].erase(r.data[0].begin(), r.data[0].begin() + 2);
         t.deleteRowsAtIndexPaths({{0, 0}, {0, 1}}, TableViewRowAnimation::Fade);
       }, 0},
      {"a batch", true,
       [](TableView& t, Rows& r) {
         r.data[0].insert(r.data[0].begin() + 1, "inserted");
         t.beginUpdates();
         t.insertRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::Fade);
         t.endUpdates();
       }, 0},
      {"scrolled", false, [](TableView& t, Rows&) { t.scrollToRowAtIndexPath({0, 50}, TableViewScrollPosition::Top, false); }, 50},
      {"resized and laid out", false,
       [](TableView& t, Rows&) {
         t.setFrame(R(0, 0, 320, 220));
         t.layoutIfNeeded();
       }, 0},
      {"a header view", true, [](TableView& t, Rows&) { t.setTableHeaderView(std::make_shared<View>(R(0, 0, 320, 30))); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rows->data = {names(100)};
    table->setTableHeaderView(nullptr);
    table->setFrame(R(0, 0, 320, 440));
    table->setContentOffset(Point{0, 0});
    table->reloadData();
    bool asked = false;
    auto once = [&](TableView& t, const IndexPath& p) {
      if (asked || p.row != 3) return;
      asked = true;
      c.ask(t, *rows);
    };
    (c.atDisplay ? rows->onWillDisplay : rows->onMake) = once;
    // A reload makes every row in view again: row 3's making asks.
    table->setContentOffset(Point{0, 0});
    table->reloadData();
    rows->onMake = nullptr;
    rows->onWillDisplay = nullptr;
    EXPECT_TRUE(asked);
    EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<long>(rows->data[0].size()));
    expectRowsInView(*table, *rows);
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath{0, c.firstRow}));
    // Nothing is left to do at the next layout pass.
    table->setNeedsLayout();
    table->layoutIfNeeded();
    expectRowsInView(*table, *rows);
  }
}

TEST_F(TableTest, ACellThatAlwaysReloadsItsTableEndsThePassAndWaitsForTheNextLayout) {
  int makes = 0;
  rows->onMake = [&](TableView& t, const IndexPath&) {
    ++makes;
    t.reloadData();
  };
  table->reloadData();
  // A few rounds of the visible rows, not an endless loop.
  EXPECT_GT(makes, 10);
  EXPECT_LT(makes, 100);
  rows->onMake = nullptr;
  expectRowsInView(*table, *rows);
  // The last reload asked is done at the next layout pass.
  rows->data[0][0] = "changed";
  table->layoutIfNeeded();
  EXPECT_EQ(textAt({0, 0}), "changed");
}

}  // namespace
}  // namespace pf::ui::testing
