// A whole screen: a navigation bar with a button, a table of 1,000 rows and a
// popover, driven by injected scrolls and taps and rendered to PNG.
#include <cmath>
#include <string>

#include "UiTestSupport.h"
#include "pf/core/Paths.h"
#include "pf/gfx/Image.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TableView.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Size;

bool nearInSampleScreenTest(Color a, Color b, double tolerance = 0.05) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

struct ListScreen : ViewController, TableViewDataSource, TableViewDelegate {
  std::shared_ptr<TableView> table;
  std::shared_ptr<Button> button;
  std::shared_ptr<PopoverController> popover;
  long selected = -1;
  int cellsMade = 0;
  void loadView() override {
    table = std::make_shared<TableView>(R(0, 0, 768, 960), TableViewStyle::Plain);
    table->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    setView(table);
  }
  void viewDidLoad() override {
    auto self = std::dynamic_pointer_cast<ListScreen>(shared_from_this());
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    button = std::make_shared<Button>(R(0, 0, 60, 30));
    button->setTitle("More", kControlStateNormal);
    button->setBackgroundColor(Color::red());
    std::weak_ptr<ListScreen> weak = self;
    button->addAction([weak](Control&, const Event*) {
      if (auto s = weak.lock()) s->showPopover();
    }, kControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(button));
  }
  void showPopover() {
    auto content = std::make_shared<ViewController>();
    content->view()->setBackgroundColor(Color::yellow());
    content->setContentSizeForViewInPopover(Size{200, 150});
    popover = std::make_shared<PopoverController>(content);
    popover->presentPopoverFromRect(button->bounds(), button, kPopoverArrowDirectionUp, true);
  }
  long numberOfRowsInSection(TableView&, long) override { return 1000; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
    auto cell = tv.dequeueReusableCellWithIdentifier("c");
    if (!cell) {
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "c");
      ++cellsMade;
    }
    cell->textLabel()->setText("第 " + std::to_string(p.row) + " 行 row");
    return cell;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override { selected = p.row; }
};

class SampleScreenTest : public UiTest {};

TEST_F(SampleScreenTest, NavigationTableButtonAndPopoverDrivenByTouchesRenderToPNG) {
  auto window = makeWindow();
  auto screen = std::make_shared<ListScreen>();
  screen->setTitle("Timeline");
  auto nav = NavigationController::create(screen);
  ViewController::setRootViewController(window, nav);
  window->layoutIfNeeded();
  TouchInjector touch(window, clock_);

  // A scroll: one long drag up, then let it settle.
  touch.drag(Point{300, 900}, Point{300, 300}, 20, 1.0);
  advance(5);
  auto table = screen->table;
  const double offset = table->contentOffset().y;
  EXPECT_GT(offset, 600);  // followed the finger, then glided on
  EXPECT_LT(offset, 1200);
  EXPECT_LE(screen->cellsMade, 24);  // 916 points of table, 44 per row, plus one for a part row
  EXPECT_EQ(table->numberOfRowsInSection(0), 1000);

  // A tap on a row selects it.
  const long row = static_cast<long>((offset + 200) / 44);
  const double rowY = 20 + 44 + table->rectForRowAtIndexPath({0, row}).midY() - offset;
  touch.tap(Point{300, rowY});
  EXPECT_EQ(screen->selected, row);

  // A tap on the bar's button opens the popover under it.
  auto b = screen->button;
  ASSERT_TRUE(b->window());
  const Point buttonCentre = b->convertPointToView(Point{30, 15}, nullptr);
  touch.tap(buttonCentre);
  ASSERT_TRUE(screen->popover && screen->popover->isPopoverVisible());
  const auto pop = screen->popover->popoverFrame();
  EXPECT_EQ(screen->popover->popoverArrowDirection(), kPopoverArrowDirectionUp);

  // Into the test's scratch home, never the folder it was started from.
  ASSERT_EQ(Renderer::writePNG(*window, pf::core::Paths::tmp() + "/sample_screen.png"), kRenderOK);
  auto img = Renderer::renderView(*window);
  ASSERT_TRUE(img);
  // The bar's blue-grey, the red button, the selected row's blue, a white
  // unselected row, the popover's dark frame and its yellow content.
  const Color bar = img->pixelColor(300, 20 + 40);
  EXPECT_GT(bar.b, bar.r + 0.1);
  EXPECT_TRUE(nearInSampleScreenTest(img->pixelColor(int(buttonCentre.x) - 25, int(buttonCentre.y) - 12), Color::red()));
  EXPECT_TRUE(nearInSampleScreenTest(img->pixelColor(700, int(rowY)), Color::rgb255(5, 140, 245)));
  EXPECT_TRUE(nearInSampleScreenTest(img->pixelColor(700, int(rowY) + 88), Color::white()));
  EXPECT_TRUE(nearInSampleScreenTest(img->pixelColor(int(pop.minX()) + 3, int(pop.midY())), Color::rgb255(24, 34, 52)));
  EXPECT_TRUE(nearInSampleScreenTest(img->pixelColor(int(pop.midX()), int(pop.midY())), Color::yellow()));
  // Row text: dark ink in the selected row's label area is white (highlighted), in another row black.
  int dark = 0;
  const double otherY = rowY + 44 * 3;
  for (int x = 10; x < 200; ++x)
    for (int y = int(otherY) - 10; y < int(otherY) + 10; ++y)
      if (img->pixelColor(x, y).r < 0.3) ++dark;
  EXPECT_GT(dark, 20);

  // A tap outside closes the popover.
  touch.tap(Point{100, 600});
  EXPECT_FALSE(screen->popover->isPopoverVisible());
}

}  // namespace
}  // namespace pf::ui::testing
