// Table view controllers (the table fed and heard by its controller,
// selection cleared on appearance) and the table's reorder drag.
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/TableViewController.h"
#include "pf/ui/TouchInjector.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Point;

// Runs a controller with 30 named rows through injected taps and drags and checks the model
// against the cells on screen. The fixture puts the controller inside a navigation controller in a
// window and lays it out, so that touches can be aimed at row rects. The table calls back into the
// controller, which writes selections and moves to one log and reorders its own strings. The tests
// then compare that log, the strings and the cell frames, clearing the log between drags.
struct Names : TableViewController {
  std::vector<std::string> rows;
  std::vector<std::string> log;
  Names() {
    for (int i = 0; i < 30; ++i) rows.push_back("name " + std::to_string(i));
  }
  long numberOfRowsInSection(TableView&, long) override { return static_cast<long>(rows.size()); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
    // The base class supplies the cell and only its text is set here. The row indexes the vector
    // unchecked, so it has to be below the count reported for the section.
    auto cell = TableViewController::cellForRowAtIndexPath(tv, p);
    cell->textLabel()->setText(rows[p.row]);
    return cell;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override { log.push_back("select " + p.description()); }
  bool canMoveRowAtIndexPath(TableView&, const IndexPath&) override { return true; }
  void moveRowAtIndexPath(TableView&, const IndexPath& from, const IndexPath& to) override {
    log.push_back("move " + from.description() + " to " + to.description());
    // The name is copied out before the erase destroys it. The target counts positions in the list
    // after the removal: moving 1 to 4 turns 0,1,2,3,4,5 into 0,2,3,4,1,5.
    auto name = rows[from.row];
    rows.erase(rows.begin() + from.row);
    rows.insert(rows.begin() + to.row, name);
  }
  IndexPath targetIndexPathForMoveFromRowAtIndexPath(TableView&, const IndexPath&, const IndexPath& proposed) override {
    // The first row stays first.
    return proposed.row == 0 ? IndexPath{0, 1} : proposed;
  }
};

class TableControllerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = makeWindow();
    names = std::make_shared<Names>();
    nav = NavigationController::create(names);
    // The controller has to be in the window before the layout pass, because the tests read cells
    // and row positions straight after SetUp.
    ViewController::setRootViewController(window, nav);
    window->layoutIfNeeded();
    touch = std::make_unique<TouchInjector>(window, clock_);
  }
  std::string textAt(long row) {
    auto c = names->tableView()->cellForRowAtIndexPath(IndexPath{0, row});
    return c ? c->textLabel()->text() : "<none>";
  }
  Point rowCentre(long row) {
    auto table = names->tableView();
    // The row's rect is in the table's own scrolled coordinates, while touches are given in the
    // window's. It is converted on every call, so the point follows the current scroll offset.
    const auto r = table->convertRectToView(table->rectForRowAtIndexPath(IndexPath{0, row}), nullptr);
    return Point{r.midX(), r.midY()};
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<Names> names;
  std::shared_ptr<NavigationController> nav;
  std::unique_ptr<TouchInjector> touch;
};

TEST_F(TableControllerTest, TheControllerFeedsItsTableAndClearsTheSelectionWhenItReappears) {
  auto table = names->tableView();
  ASSERT_TRUE(table);
  // The casts turn the controller into the interface types that the table returns, so both sides
  // of the comparison are the same pointer type.
  EXPECT_EQ(table->dataSource(), std::static_pointer_cast<TableViewDataSource>(names));
  EXPECT_EQ(table->delegate(), std::static_pointer_cast<TableViewDelegate>(names));
  EXPECT_EQ(table->numberOfRowsInSection(0), 30);
  EXPECT_EQ(textAt(2), "name 2");

  touch->tap(rowCentre(2));
  EXPECT_EQ(names->log, (std::vector<std::string>{"select " + IndexPath{0, 2}.description()}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));

  // Off and back on screen: the selection is cleared on the way in.
  auto detail = std::make_shared<ViewController>();
  nav->pushViewController(detail, true);
  advance(1);
  // Leaving the screen does not clear the selection, even after the push has had a second to
  // finish.
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
  nav->popViewControllerAnimated(true);
  // Checked before the clock moves, so the clearing belongs to the start of the pop and not to the
  // end of its animation.
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  advance(1);

  // Without clearing, the selection stays.
  names->setClearsSelectionOnViewWillAppear(false);
  // Selected in code because the earlier pop has cleared row 2. The push and pop that follow are
  // not animated, so no time has to pass.
  table->selectRowAtIndexPath(IndexPath{0, 4}, false, TableViewScrollPosition::None);
  nav->pushViewController(detail, false);
  nav->popViewControllerAnimated(false);
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 4}));

  // Editing the controller edits the table.
  names->setEditing(true, false);
  EXPECT_TRUE(table->isEditing());
  names->setEditing(false, false);
  EXPECT_FALSE(table->isEditing());

  // The default controller has one empty section.
  auto plain = std::make_shared<TableViewController>(TableViewStyle::Grouped);
  EXPECT_EQ(plain->tableView()->style(), TableViewStyle::Grouped);
  EXPECT_EQ(plain->tableView()->numberOfSections(), 1);
  EXPECT_EQ(plain->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(TableControllerTest, ReorderDragInEditingModeMovesTheRowThroughTheDataSource) {
  names->setEditing(true, false);
  auto table = names->tableView();
  table->layoutIfNeeded();
  for (auto& c : table->visibleCells()) c->layoutIfNeeded();
  // Finds the centre of a row's grip in window coordinates. A missing grip is reported by a
  // non-fatal check, since a fatal one cannot return from a lambda with a result, and the empty
  // rect then stands in.
  auto grip = [&](long row) {
    auto cell = table->cellForRowAtIndexPath(IndexPath{0, row});
    auto g = cell ? cell->reorderControl() : nullptr;
    EXPECT_TRUE(g) << row;
    const auto r = g ? g->convertRectToView(g->bounds(), nullptr) : pf::gfx::Rect();
    return Point{r.midX(), r.midY()};
  };
  const double offset = table->contentOffset().y;

  // Row 1 dragged by its grip down onto row 4.
  const Point from = grip(1);
  // The finger keeps the grip's x and changes only y, so the drag is purely vertical.
  touch->drag(from, Point{from.x, rowCentre(4).y}, 10, 0.5);
  EXPECT_EQ(names->log, (std::vector<std::string>{"move " + IndexPath{0, 1}.description() + " to " +
                                                  IndexPath{0, 4}.description()}));
  EXPECT_EQ(names->rows[4], "name 1");
  EXPECT_EQ(names->rows[1], "name 2");
  table->layoutIfNeeded();
  EXPECT_EQ(textAt(4), "name 1");
  EXPECT_EQ(textAt(1), "name 2");
  // The moved cell rests exactly in the slot of its new row.
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 4})->frame(), table->rectForRowAtIndexPath(IndexPath{0, 4}));
  // The drag moved the row, not the table.
  EXPECT_DOUBLE_EQ(table->contentOffset().y, offset);

  // The delegate's target wins: onto the first row lands on the second.
  names->log.clear();
  const Point g5 = grip(5);
  // Row 5 still holds "name 5", as the first drag shuffled only rows 1 to 4. The drop proposes row
  // 0, the delegate answers row 1, and the list becomes 0,5,2,3,4,1.
  touch->drag(g5, Point{g5.x, rowCentre(0).y}, 10, 0.5);
  EXPECT_EQ(names->log, (std::vector<std::string>{"move " + IndexPath{0, 5}.description() + " to " +
                                                  IndexPath{0, 1}.description()}));
  EXPECT_EQ(names->rows[0], "name 0");
  EXPECT_EQ(names->rows[1], "name 5");

  // A cancelled drag puts the row back where it was.
  names->log.clear();
  const auto before = names->rows;
  const Point g3 = grip(3);
  int id = touch->down(g3);
  touch->move(id, Point{g3.x, rowCentre(6).y});
  // In mid-drag the cell is away from its slot, which gives the matching check after the cancel
  // its meaning.
  EXPECT_NE(table->cellForRowAtIndexPath(IndexPath{0, 3})->frame(), table->rectForRowAtIndexPath(IndexPath{0, 3}));
  touch->cancel(id);
  EXPECT_TRUE(names->log.empty());
  EXPECT_EQ(names->rows, before);
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 3})->frame(), table->rectForRowAtIndexPath(IndexPath{0, 3}));

  // Out of editing the grips are gone.
  names->setEditing(false, false);
  table->cellForRowAtIndexPath(IndexPath{0, 3})->layoutIfNeeded();
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath{0, 3})->reorderControl(), nullptr);
}

}  // namespace
}  // namespace pf::ui::testing
