// The wheel on scroll views: a notch scrolls three lines at once inside the
// edges, fractions in proportion, a paging view a page per notch; the
// delegate hears a short drag, the end pushed shows for one did-scroll; the
// wheel goes to the innermost view under the point that scrolls its way.
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/PickerView.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TableView.h"
#include "pf/ui/TableViewCell.h"
#include "pf/ui/TouchInjector.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Point;
using pf::gfx::Size;

constexpr double kNotch = ScrollView::kWheelLinePoints * ScrollView::kWheelNotchLines;

struct WheelLog : ScrollViewDelegate {
  std::vector<std::string> calls;
  std::vector<Point> offsets;           // at each did-scroll
  std::vector<bool> draggingAtScroll;   // isDragging() at each did-scroll
  Point* newTarget = nullptr;           // set: will-end-dragging moves the target there
  void scrollViewDidScroll(ScrollView& sv) override {
    calls.push_back("scroll");
    offsets.push_back(sv.contentOffset());
    draggingAtScroll.push_back(sv.isDragging());
  }
  void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
  void scrollViewWillEndDragging(ScrollView&, Point velocity, Point* target) override {
    calls.push_back("willEndDragging");
    endVelocity = velocity;
    if (newTarget) *target = *newTarget;
  }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    calls.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { calls.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("didEndDecelerating"); }
  Point endVelocity{-1, -1};
};

class WheelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = makeWindow();
    scroll = std::make_shared<ScrollView>(R(0, 100, 300, 400));
    scroll->setContentSize(Size{300, 2000});
    window->addSubview(scroll);
    log = std::make_shared<WheelLog>();
    scroll->setDelegate(log);
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<ScrollView> scroll;
  std::shared_ptr<WheelLog> log;
};

TEST_F(WheelTest, ANotchScrollsThreeLinesAtOnceFractionsInProportionInsideTheEdges) {
  struct Case {
    double from;
    double notches;
    double to;
  } cases[] = {
      {0, 1, kNotch},                         // a notch down
      {500, -1, 500 - kNotch},                // a notch up
      {500, 0.25, 500 + kNotch / 4},          // a touchpad's small step
      {500, -2.5, 500 - 2.5 * kNotch},        // several notches in one event
      {0, -1, 0},                             // at the top nothing moves up
      {20, -1, 0},                            // stops at the top
      {1590, 1, 1600},                        // stops at the end (2000 - 400)
      {1600, 3, 1600},                        // at the end nothing moves on
      {-60, 1, kNotch},                       // from beyond the top: counted from the edge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << " by " << c.notches);
    scroll->setContentOffset(Point{0, c.from});
    EXPECT_TRUE(scroll->scrollByWheel(Point{0, c.notches}));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.to);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 0);
    // Nothing goes on by itself: no deceleration, no spring.
    EXPECT_FALSE(scroll->isMoving());
    advance(2);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.to);
  }
}

TEST_F(WheelTest, TheDelegateHearsAShortDragWithoutVelocity) {
  scroll->setContentOffset(Point{0, 300});
  log->calls.clear();
  log->offsets.clear();
  log->draggingAtScroll.clear();
  ASSERT_TRUE(scroll->scrollByWheel(Point{0, 1}));
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"willBeginDragging", "scroll", "willEndDragging", "didEndDragging"}));
  EXPECT_EQ(log->draggingAtScroll, std::vector<bool>{true});
  EXPECT_EQ(log->endVelocity, (Point{0, 0}));
  EXPECT_FALSE(scroll->isDragging());

  // A target the delegate sets is moved to, as after a drag.
  Point elsewhere{0, 900};
  log->newTarget = &elsewhere;
  log->calls.clear();
  ASSERT_TRUE(scroll->scrollByWheel(Point{0, 1}));
  EXPECT_EQ(log->calls, (std::vector<std::string>{"willBeginDragging", "scroll", "willEndDragging",
                                                  "didEndDragging(decelerate)", "willBeginDecelerating"}));
  advance(2);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 900);
  EXPECT_EQ(log->calls.back(), "didEndDecelerating");
}

TEST_F(WheelTest, AStepPushingAnEdgeShowsThePullForOneDidScrollOnlyWhereTheViewBounces) {
  struct Case {
    bool bounces;
    double from;
    double notches;
    std::vector<double> seen;  // the offsets the delegate reads
  } cases[] = {
      // Pushed past the end: half of the line past it (a drag's pull), then back.
      {true, 1580, 1, {1600 + ScrollView::kWheelLinePoints / 2, 1600}},
      {true, 1600, 1, {1600 + ScrollView::kWheelLinePoints / 2, 1600}},
      // However many notches: never more than half a line past the edge.
      {true, 10, -40, {-ScrollView::kWheelLinePoints / 2, 0}},
      // Inside the edges: one did-scroll.
      {true, 800, 1, {800 + kNotch}},
      // A view that does not bounce stops at the edge.
      {false, 1580, 1, {1600}},
      {false, 1600, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "bounces " << c.bounces << " from " << c.from << " by " << c.notches);
    scroll->setBounces(c.bounces);
    scroll->setContentOffset(Point{0, c.from});
    log->offsets.clear();
    log->draggingAtScroll.clear();
    scroll->scrollByWheel(Point{0, c.notches});
    std::vector<double> seen;
    for (auto p : log->offsets) seen.push_back(p.y);
    EXPECT_EQ(seen, c.seen);
    for (bool dragging : log->draggingAtScroll) EXPECT_TRUE(dragging);
    EXPECT_FALSE(scroll->isMoving());
  }
}

// A list that asks for more when its end comes past the bottom, as lists do
// on a drag (the offset plus the view's height beyond the content).
struct LoadingList : TableViewDataSource, TableViewDelegate {
  long rows = 30;
  int asked = 0;
  long numberOfRowsInSection(TableView&, long) override { return rows; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
    return cell;
  }
  void scrollViewDidScroll(ScrollView& sv) override {
    if (sv.contentOffset().y + sv.bounds().size.height > sv.contentSize().height) ++asked;
  }
};

TEST_F(WheelTest, NotchesDownAListReachItsEndAndTheEndAsksForMoreOnce) {
  auto list = std::make_shared<LoadingList>();
  auto table = std::make_shared<TableView>(R(0, 0, 300, 400), TableViewStyle::Plain);
  table->setRowHeight(44);  // 30 rows: 1320 points
  table->setDataSource(list);
  table->setDelegate(list);
  window->addSubview(table);
  table->reloadData();
  const Point at{150, 200};
  int notches = 0;
  while (list->asked == 0 && notches < 100) {
    EXPECT_TRUE(ScrollView::scrollWheel(*window, at, Point{0, 1}));
    ++notches;
  }
  EXPECT_EQ(list->asked, 1);
  EXPECT_EQ(notches, 16);  // 920 points to the end: the 16th notch pushes past it
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 920);
  // The rows the list then loads: the wheel goes on past the old end.
  list->rows = 40;
  table->reloadData();
  ScrollView::scrollWheel(*window, at, Point{0, 1});
  EXPECT_DOUBLE_EQ(table->contentOffset().y, 920 + kNotch);
  EXPECT_EQ(list->asked, 1);
}

TEST_F(WheelTest, ThePartsOfAStepGoToTheInnermostViewUnderThePointThatScrollsTheirWay) {
  // The scroll view of the fixture (vertical) holds a horizontal strip, a
  // short vertical list whose content fits, a vertical list that scrolls
  // but is turned off, and a vertical list that scrolls.
  auto strip = std::make_shared<ScrollView>(R(0, 0, 300, 100));
  strip->setContentSize(Size{900, 100});
  auto fits = std::make_shared<ScrollView>(R(0, 100, 300, 100));
  fits->setContentSize(Size{300, 80});
  fits->setAlwaysBounceVertical(true);
  auto off = std::make_shared<ScrollView>(R(0, 200, 300, 100));
  off->setContentSize(Size{300, 500});
  off->setScrollEnabled(false);
  auto inner = std::make_shared<ScrollView>(R(0, 300, 300, 100));
  inner->setContentSize(Size{300, 500});
  for (auto& v : {strip, fits, off, inner}) scroll->addSubview(v);
  auto offsets = [&] {
    return std::vector<Point>{scroll->contentOffset(), strip->contentOffset(), fits->contentOffset(),
                              off->contentOffset(), inner->contentOffset()};
  };
  const std::vector<Point> rest(5, Point{0, 0});
  struct Case {
    Point at;  // window coordinates (the fixture's view starts 100 points down)
    Point notches;
    int moved;  // which view moved (index into offsets), -1 none
    Point to;
  } cases[] = {
      {{150, 150}, {0, 1}, 0, {0, kNotch}},       // down over the strip: the outer view
      {{150, 150}, {1, 0}, 1, {kNotch, 0}},       // sideways over the strip: the strip
      {{150, 250}, {0, 1}, 0, {0, kNotch}},       // a list whose content fits: the outer view
      {{150, 350}, {0, 1}, 0, {0, kNotch}},       // a list turned off: the outer view
      {{150, 450}, {0, 1}, 4, {0, kNotch}},       // a list that scrolls: that list only
      {{150, 450}, {1, 0}, -1, {}},               // sideways over it: nothing scrolls that way
      {{150, 50}, {0, 1}, -1, {}},                // above every scroll view
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "at " << c.at.x << "," << c.at.y << " by " << c.notches.x << ","
                                    << c.notches.y);
    for (auto& v : {scroll, strip, fits, off, inner}) v->setContentOffset(Point{0, 0});
    EXPECT_EQ(ScrollView::scrollWheel(*window, c.at, c.notches), c.moved >= 0);
    auto want = rest;
    if (c.moved >= 0) want[c.moved] = c.to;
    EXPECT_EQ(offsets(), want);
  }

  // A diagonal step over the strip: across to the strip, down to the outer view.
  for (auto& v : {scroll, strip}) v->setContentOffset(Point{0, 0});
  EXPECT_TRUE(ScrollView::scrollWheel(*window, Point{150, 150}, Point{0.5, 1}));
  EXPECT_EQ(strip->contentOffset(), (Point{kNotch / 2, 0}));
  EXPECT_EQ(scroll->contentOffset(), (Point{0, kNotch}));

  // A strip under no view that scrolls down: a mouse's one wheel moves it
  // across, down as right, up as left.
  auto lone = std::make_shared<ScrollView>(R(0, 520, 300, 100));
  lone->setContentSize(Size{900, 100});
  window->addSubview(lone);
  EXPECT_TRUE(ScrollView::scrollWheel(*window, Point{150, 570}, Point{0, 1}));
  EXPECT_EQ(lone->contentOffset(), (Point{kNotch, 0}));
  EXPECT_TRUE(ScrollView::scrollWheel(*window, Point{150, 570}, Point{0, -1}));
  EXPECT_EQ(lone->contentOffset(), (Point{0, 0}));
  EXPECT_EQ(scroll->contentOffset(), (Point{0, kNotch}));
}

TEST_F(WheelTest, ContentLeftBeyondAnEdgeAfterTheViewGrewComesBackInsideOnTheNextNotch) {
  // A step scrolled the content; then the view grew (a panel above it
  // folded away) and the content fits, still scrolled by the step.
  scroll->setContentSize(Size{300, 450});
  scroll->setContentOffset(Point{0, 50});
  scroll->setFrame(R(0, 0, 300, 500));
  for (double notches : {-1.0, 1.0}) {
    SCOPED_TRACE(notches);
    scroll->setContentOffset(Point{0, 50});
    EXPECT_TRUE(ScrollView::scrollWheel(*window, Point{150, 300}, Point{0, notches}));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
  }
  // Inside the edges, such a view leaves the wheel to others.
  EXPECT_FALSE(ScrollView::scrollWheel(*window, Point{150, 300}, Point{0, 1}));
}

TEST_F(WheelTest, AHiddenViewTakesNoWheelAndADraggedOneIgnoresIt) {
  scroll->setHidden(true);
  EXPECT_FALSE(ScrollView::scrollWheel(*window, Point{150, 300}, Point{0, 1}));
  scroll->setHidden(false);
  EXPECT_TRUE(ScrollView::scrollWheel(*window, Point{150, 300}, Point{0, 1}));
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, kNotch);

  // While a finger drags the content, the finger decides where it is.
  TouchInjector touches(window, clock_);
  const int id = touches.down(Point{150, 300});
  touches.wait(0.05);
  touches.move(id, Point{150, 250});
  ASSERT_TRUE(scroll->isDragging());
  const double dragged = scroll->contentOffset().y;
  EXPECT_FALSE(ScrollView::scrollWheel(*window, Point{150, 300}, Point{0, 1}));
  EXPECT_DOUBLE_EQ(scroll->contentOffset().y, dragged);
  touches.up(id);
}

TEST_F(WheelTest, APagingViewTurnsAPagePerWholeNotch) {
  scroll->setContentSize(Size{1200, 400});  // four pages side by side
  scroll->setPagingEnabled(true);
  log->calls.clear();
  ASSERT_TRUE(scroll->scrollByWheel(Point{1, 0}));
  EXPECT_EQ(log->calls, (std::vector<std::string>{"willBeginDragging", "willEndDragging",
                                                  "didEndDragging(decelerate)", "willBeginDecelerating"}));
  EXPECT_TRUE(scroll->isMoving());
  // A second notch while it moves turns on from the page it moves to.
  ASSERT_TRUE(scroll->scrollByWheel(Point{1, 0}));
  advance(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 600);
  EXPECT_EQ(log->calls.back(), "didEndDecelerating");

  // Fractions add up to a page; until then nothing moves and nobody hears.
  log->calls.clear();
  EXPECT_TRUE(scroll->scrollByWheel(Point{0.4, 0}));
  EXPECT_TRUE(scroll->scrollByWheel(Point{0.4, 0}));
  EXPECT_TRUE(log->calls.empty());
  EXPECT_FALSE(scroll->isMoving());
  EXPECT_TRUE(scroll->scrollByWheel(Point{0.4, 0}));
  advance(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 900);
  // The last page is the last: further notches stay there.
  EXPECT_TRUE(scroll->scrollByWheel(Point{1, 0}));
  advance(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 900);
  // A turn the other way starts over: what was turned toward the end is dropped.
  EXPECT_TRUE(scroll->scrollByWheel(Point{0.6, 0}));
  EXPECT_TRUE(scroll->scrollByWheel(Point{-0.6, 0}));
  advance(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 900);
  EXPECT_TRUE(scroll->scrollByWheel(Point{-0.6, 0}));
  advance(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 600);
}

struct WheelHours : PickerViewDataSource, PickerViewDelegate {
  std::vector<long> selected;
  long numberOfComponentsInPickerView(PickerView&) override { return 1; }
  long numberOfRowsInComponent(PickerView&, long) override { return 24; }
  void didSelectRow(PickerView&, long row, long) override { selected.push_back(row); }
};

TEST_F(WheelTest, APickersWheelSettlesOnTheRowANotchTurnsTo) {
  // The picker's wheel moves the target of a drag's end to a row: the
  // wheel's step ends there too, and the row is selected.
  auto picker = std::make_shared<PickerView>(R(0, 500, 768, 300));
  auto hours = std::make_shared<WheelHours>();
  picker->setDataSource(hours);
  picker->setDelegate(hours);
  window->addSubview(picker);
  settle();
  const auto rect = picker->rectForComponent(0);
  const Point at = picker->convertPointToView(Point{rect.midX(), rect.midY()}, nullptr);
  for (double notches : {1.0, 1.0, -1.0}) {
    EXPECT_TRUE(ScrollView::scrollWheel(*window, at, Point{0, notches}));
    advance(1);
  }
  EXPECT_EQ(hours->selected, (std::vector<long>{1, 2, 1}));
  EXPECT_EQ(picker->selectedRowInComponent(0), 1);
}

}  // namespace
}  // namespace pf::ui::testing
