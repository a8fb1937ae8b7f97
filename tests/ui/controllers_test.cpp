// View controllers: appearance order through navigation and modal
// presentation, rotation hooks, popovers, alerts and action sheets.
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Button.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Point;
using pf::gfx::Size;

using Log = std::vector<std::string>;

// Each hook appends its name to a log the caller owns, so several controllers given the same log
// show how their calls interleave. The pointer is not owned, so the log has to outlive every hook
// call.
struct Logged : ViewController {
  // The title comes from the member, because n has already been moved from when the body runs.
  Logged(std::string n, Log* l) : name(std::move(n)), log(l) { setTitle(name); }
  std::string name;
  Log* log;
  void viewDidLoad() override { log->push_back(name + " load"); }
  void viewWillAppear(bool) override { log->push_back(name + " willAppear"); }
  void viewDidAppear(bool) override { log->push_back(name + " didAppear"); }
  void viewWillDisappear(bool) override { log->push_back(name + " willDisappear"); }
  void viewDidDisappear(bool) override { log->push_back(name + " didDisappear"); }
  // Answering yes for every orientation means a rotation is never refused because of this
  // controller.
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
  // The number logged here is the orientation being turned to, while didRotate logs the one left
  // behind. A turn from 1 to 4 therefore reads "willRotate 4", then "didRotate 1".
  void willRotateToInterfaceOrientation(int o, double) override { log->push_back(name + " willRotate " + std::to_string(o)); }
  void didRotateFromInterfaceOrientation(int o) override { log->push_back(name + " didRotate " + std::to_string(o)); }
};

// Writes the navigation delegate's calls into the same log as the controllers' hooks, so one
// comparison checks their order against each other. The log pointer has no initial value and must
// be set before the first call arrives.
struct NavLog : NavigationControllerDelegate {
  Log* log;
  void willShowViewController(NavigationController&, ViewController& vc, bool) override {
    log->push_back("show " + vc.title());
  }
  void didShowViewController(NavigationController&, ViewController& vc, bool) override {
    log->push_back("shown " + vc.title());
  }
};

// One log per test collects from every controller that make() builds, in call order. Tests clear
// it between steps so that each comparison covers one operation.
class ControllersTest : public UiTest {
 protected:
  std::shared_ptr<Logged> make(const std::string& n) { return std::make_shared<Logged>(n, &log); }
  Log log;
};

TEST_F(ControllersTest, NavigationPushPopAndModalCallAppearanceInOrder) {
  auto window = makeWindow();
  auto a = make("A");
  auto nav = NavigationController::create(a);
  auto navLog = std::make_shared<NavLog>();
  navLog->log = &log;
  nav->setDelegate(navLog);
  ViewController::setRootViewController(window, nav);
  // Setting the root loads the view and runs both appear hooks within the call. The delegate is
  // already attached, yet no "show A" is expected for the initial controller.
  EXPECT_EQ(log, (Log{"A load", "A willAppear", "A didAppear"}));
  EXPECT_EQ(a->view()->nextResponder(), a);
  // The responder chain climbs from a view to its controller, and from there to the container's
  // view instead of straight to the window.
  EXPECT_EQ(a->nextResponder(), nav->view());
  // The page starts under the bar and takes what is left of the navigation view's 1004 points of
  // height.
  EXPECT_EQ(a->view()->frame(), R(0, NavigationBar::kHeight, 768, 1004 - NavigationBar::kHeight));

  log.clear();
  auto b = make("B");
  nav->pushViewController(b, true);
  // With animation, only the first half has happened when the push returns: the "will" calls and
  // B's load. The "did" calls wait for the clock.
  EXPECT_EQ(log, (Log{"show B", "A willDisappear", "B load", "B willAppear"}));
  // The bar already shows the new title while the transition is still running.
  EXPECT_EQ(nav->navigationBar()->topItem()->title(), "B");
  // The extra 0.05 carries the clock safely past the end of the transition.
  advance(NavigationController::kTransitionDuration + 0.05);
  EXPECT_EQ(log, (Log{"show B", "A willDisappear", "B load", "B willAppear", "A didDisappear", "B didAppear",
                      "shown B"}));
  EXPECT_EQ(b->navigationController(), nav);

  // The bar's back button pops.
  log.clear();
  TouchInjector touch(window, clock_);
  auto back = nav->navigationBar()->backButton();
  ASSERT_TRUE(back);
  // Converting to a null view gives window coordinates, which is what the injector's tap takes.
  touch.tap(back->convertPointToView(Point{back->bounds().midX(), back->bounds().midY()}, nullptr));
  advance(NavigationController::kTransitionDuration + 0.05);
  // A's view was kept while B covered it, so coming back logs no second "A load".
  EXPECT_EQ(log, (Log{"show A", "B willDisappear", "A willAppear", "B didDisappear", "A didAppear", "shown A"}));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(b->parentViewController(), nullptr);

  // Pushing twice then popping to the root; an operation during a transition finishes it first.
  log.clear();
  auto c = make("C");
  nav->pushViewController(b, true);
  nav->pushViewController(c, false);
  EXPECT_EQ(nav->topViewController(), c);
  auto popped = nav->popToRootViewControllerAnimated(false);
  // The popped controllers come back in the order they were pushed, without the root that stays.
  EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{b, c}));
  EXPECT_EQ(log.back(), "shown A");
  EXPECT_EQ(nav->navigationBar()->items().size(), 1u);

  // Modal form sheet: the presenter stays; full screen covers it.
  log.clear();
  auto m = make("M");
  m->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  bool done = false;
  ASSERT_TRUE(a->presentViewController(m, true, [&] { done = true; }));
  // The size is final at once, but the position is only checked after the animation has run.
  EXPECT_EQ(m->view()->frame().size, (Size{540, 620}));
  advance(0.5);
  EXPECT_TRUE(done);
  // The sheet is centred: (768 - 540) / 2 = 114 across, and (1004 - 620) / 2 = 192 down, below the
  // 20 points at the top.
  EXPECT_EQ(m->view()->frame(), R(114, 20 + 192, 540, 620));
  EXPECT_EQ(log, (Log{"M load", "M willAppear", "M didAppear"}));
  // The sheet is opaque though its page draws no background: the screen under it does not show through.
  ASSERT_TRUE(m->view()->backgroundColor());
  EXPECT_DOUBLE_EQ(m->view()->backgroundColor()->a, 1.0);
  log.clear();
  // Here the presented controller dismisses itself. Further down the presenter makes the call, and
  // both ways must work.
  m->dismissViewControllerAnimated(false);
  EXPECT_EQ(log, (Log{"M willDisappear", "M didDisappear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);

  log.clear();
  auto f = make("F");
  a->presentViewController(f, false);
  a->dismissViewControllerAnimated(true);
  advance(0.5);
  // The default style covers the presenter, so A gets disappear and appear calls that the form
  // sheet did not cause. The unanimated presentation finishes within its call, and only the
  // dismissal needs the clock.
  EXPECT_EQ(log, (Log{"F load", "A willDisappear", "F willAppear", "A didDisappear", "F didAppear",
                      "F willDisappear", "A willAppear", "F didDisappear", "A didAppear"}));
}

TEST_F(ControllersTest, RotationHooksReachTheRootAndItsChildren) {
  auto window = makeWindow();
  auto a = make("A");
  auto nav = NavigationController::create(a);
  ViewController::setRootViewController(window, nav);
  log.clear();
  ASSERT_TRUE(ViewController::rotateToInterfaceOrientation(kOrientationLandscapeLeft, 0.4));
  EXPECT_EQ(log, (Log{"A willRotate 4"}));
  // The view already has its landscape size before didRotate is called, with 768 - 20 = 748 points
  // of height.
  EXPECT_EQ(nav->view()->frame().size, (Size{1024, 748}));
  advance(0.5);
  EXPECT_EQ(log, (Log{"A willRotate 4", "A didRotate 1"}));
}

// Counts the questions and the dismissals separately, so a refused tap (asked, not dismissed) can
// be told from an accepted one.
struct PopLog : PopoverControllerDelegate {
  bool allow = true;
  int asked = 0, dismissed = 0;
  bool popoverControllerShouldDismissPopover(PopoverController&) override {
    ++asked;
    return allow;
  }
  void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
};

TEST_F(ControllersTest, PopoverPlacesByArrowAndDismissesOnOutsideTapsWhenAllowed) {
  auto window = makeWindow();
  auto root = std::make_shared<View>(window->bounds());
  window->addSubview(root);
  auto content = make("P");
  content->setContentSizeForViewInPopover(Size{300, 200});
  auto pop = std::make_shared<PopoverController>(content);
  auto d = std::make_shared<PopLog>();
  pop->setDelegate(d);
  ASSERT_TRUE(pop->presentPopoverFromRect(R(100, 100, 40, 40), root, kPopoverArrowDirectionAny, true));
  EXPECT_EQ(pop->popoverArrowDirection(), kPopoverArrowDirectionUp);  // below the rectangle
  // The popover begins at the rectangle's lower edge, 100 + 40.
  EXPECT_DOUBLE_EQ(pop->popoverFrame().minY(), 140);
  EXPECT_EQ(content->view()->frame().size, (Size{300, 200}));
  EXPECT_EQ(log, (Log{"P load", "P willAppear", "P didAppear"}));
  // Only up or down permitted near the bottom: it goes above.
  pop->dismissPopoverAnimated(false);
  // The rectangle ends at y 990, which leaves no room for 200 points of content under it in a
  // portrait window.
  ASSERT_TRUE(pop->presentPopoverFromRect(R(300, 950, 40, 40), root,
                                          kPopoverArrowDirectionUp | kPopoverArrowDirectionDown, false));
  EXPECT_EQ(pop->popoverArrowDirection(), kPopoverArrowDirectionDown);
  EXPECT_LE(pop->popoverFrame().maxY(), 950);

  TouchInjector touch(window, clock_);
  d->allow = false;
  touch.tap(Point{700, 100});
  EXPECT_TRUE(pop->isPopoverVisible());
  EXPECT_EQ(d->asked, 1);
  // A tap inside the popover is the content's.
  touch.tap(Point{pop->popoverFrame().midX(), pop->popoverFrame().midY()});
  EXPECT_EQ(d->asked, 1);
  d->allow = true;
  touch.tap(Point{700, 100});
  EXPECT_FALSE(pop->isPopoverVisible());
  // A count of one also shows that the earlier dismissal made in code was not reported.
  EXPECT_EQ(d->dismissed, 1);
  // Dismissing in code tells no one.
  pop->presentPopoverFromRect(R(100, 100, 40, 40), root, kPopoverArrowDirectionAny, false);
  pop->dismissPopoverAnimated(true);
  EXPECT_EQ(d->dismissed, 1);
  // A view that is in no window cannot anchor a popover, so presenting fails and returns false.
  EXPECT_FALSE(pop->presentPopoverFromRect(R(0, 0, 1, 1), std::make_shared<View>(), kPopoverArrowDirectionAny, false));
}

// Both delegate interfaces use the same method names, and the first parameter's type selects the
// overload. Alerts add their tag to the entry, since two of them share one delegate.
struct AlertLog : AlertViewDelegate, ActionSheetDelegate {
  Log log;
  void clickedButtonAtIndex(AlertView& a, long i) override { log.push_back("alert" + std::to_string(a.tag()) + " clicked " + std::to_string(i)); }
  void willDismissWithButtonIndex(AlertView& a, long i) override { log.push_back("alert" + std::to_string(a.tag()) + " will " + std::to_string(i)); }
  void didDismissWithButtonIndex(AlertView& a, long i) override { log.push_back("alert" + std::to_string(a.tag()) + " did " + std::to_string(i)); }
  void clickedButtonAtIndex(ActionSheet&, long i) override { log.push_back("sheet clicked " + std::to_string(i)); }
  void willDismissWithButtonIndex(ActionSheet&, long i) override { log.push_back("sheet will " + std::to_string(i)); }
  void didDismissWithButtonIndex(ActionSheet&, long i) override { log.push_back("sheet did " + std::to_string(i)); }
};

TEST_F(ControllersTest, AlertsQueueAndReportButtonsByIndex) {
  auto window = makeWindow();
  auto d = std::make_shared<AlertLog>();
  auto a = std::make_shared<AlertView>("Title", "Message", std::weak_ptr<AlertViewDelegate>(d), "Cancel",
                                       std::vector<std::string>{"OK", "Later"});
  a->setTag(1);
  EXPECT_EQ(a->cancelButtonIndex(), 0);
  EXPECT_EQ(a->firstOtherButtonIndex(), 1);
  EXPECT_EQ(a->buttonTitleAtIndex(2), "Later");
  // Without a cancel title the other buttons start at index 0, so "Fine" is button 0.
  auto b = std::make_shared<AlertView>("Second", "", std::weak_ptr<AlertViewDelegate>(d), std::nullopt,
                                       std::vector<std::string>{"Fine"});
  b->setTag(2);
  a->show();
  b->show();
  EXPECT_TRUE(a->isVisible());
  EXPECT_FALSE(b->isVisible());
  // The count covers only alerts that wait, not the one on screen.
  EXPECT_EQ(AlertView::queuedAlertCount(), 1u);
  EXPECT_EQ(Application::sharedApplication().keyWindow()->windowLevel(), kWindowLevelAlert);
  // A real tap on the "OK" button.
  TouchInjector touch(Application::sharedApplication().keyWindow(), clock_);
  auto ok = a->buttonAtIndex(1);
  touch.tap(ok->convertPointToView(Point{ok->bounds().midX(), ok->bounds().midY()}, nullptr));
  // The whole sequence runs inside the tap, without advancing the clock, and the next alert is up
  // straight afterwards.
  EXPECT_EQ(d->log, (Log{"alert1 clicked 1", "alert1 will 1", "alert1 did 1"}));
  EXPECT_TRUE(b->isVisible());
  // An index without a button is refused and leaves the alert up, so the next press still works.
  EXPECT_FALSE(b->pressButtonAtIndex(5));
  EXPECT_TRUE(b->pressButtonAtIndex(0));
  EXPECT_EQ(d->log.back(), "alert2 did 0");
  EXPECT_EQ(Application::sharedApplication().keyWindow(), window);
}

TEST_F(ControllersTest, ANewApplicationStartsWithoutTheAlertsOfTheOneBefore) {
  makeWindow();
  auto d = std::make_shared<AlertLog>();
  auto shown = std::make_shared<AlertView>("Shown", "", std::weak_ptr<AlertViewDelegate>(d), "OK",
                                           std::vector<std::string>{});
  auto waiting = std::make_shared<AlertView>("Waiting", "", std::weak_ptr<AlertViewDelegate>(d), "OK",
                                             std::vector<std::string>{});
  shown->show();
  waiting->show();
  ASSERT_EQ(AlertView::visibleAlert(), shown);
  ASSERT_EQ(AlertView::queuedAlertCount(), 1u);
  // A weak reference lets the test see later whether anything besides its own pointer still holds
  // the alert.
  std::weak_ptr<AlertView> gone = shown;
  d->log.clear();
  Application::resetShared();
  EXPECT_EQ(AlertView::visibleAlert(), nullptr);
  EXPECT_EQ(AlertView::queuedAlertCount(), 0u);
  EXPECT_FALSE(shown->isVisible());
  EXPECT_TRUE(d->log.empty());  // nobody answered them
  shown.reset();
  EXPECT_TRUE(gone.expired());  // its window let it go
  // The next alert shows at once, not behind the forgotten one.
  auto next = std::make_shared<AlertView>("Next", "", std::weak_ptr<AlertViewDelegate>(d), "OK",
                                          std::vector<std::string>{});
  next->show();
  EXPECT_TRUE(next->isVisible());
  EXPECT_EQ(AlertView::visibleAlert(), next);
  EXPECT_TRUE(next->pressButtonAtIndex(0));
}

TEST_F(ControllersTest, ActionSheetInAPopoverTreatsAnOutsideTapAsCancel) {
  auto window = makeWindow();
  auto root = std::make_shared<View>(window->bounds());
  window->addSubview(root);
  auto d = std::make_shared<AlertLog>();
  auto sheet = std::make_shared<ActionSheet>("Share", std::weak_ptr<ActionSheetDelegate>(d), "Cancel", "Delete",
                                             std::vector<std::string>{"Copy", "Mail"});
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  // Indexes run destructive, others, cancel: Delete 0, Copy 1, Mail 2, Cancel 3. In a popover the
  // cancel button is not built but keeps its index, which an outside tap reports below.
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);
  EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
  ASSERT_TRUE(sheet->showFromRect(R(300, 300, 50, 30), root, true));
  EXPECT_FALSE(sheet->buttonAtIndex(3));  // no cancel button in a popover
  TouchInjector touch(window, clock_);
  auto copy = sheet->buttonAtIndex(1);
  touch.tap(copy->convertPointToView(Point{copy->bounds().midX(), copy->bounds().midY()}, nullptr));
  EXPECT_EQ(d->log, (Log{"sheet clicked 1", "sheet will 1", "sheet did 1"}));
  EXPECT_FALSE(sheet->isVisible());

  d->log.clear();
  auto item = std::make_shared<BarButtonItem>("Share", BarButtonItemStyle::Bordered);
  auto bar = std::make_shared<Toolbar>(R(0, 960, 768, 44));
  root->addSubview(bar);
  bar->setItems({item});
  bar->layoutIfNeeded();
  // The same sheet is shown a second time, so its first dismissal must leave it reusable.
  ASSERT_TRUE(sheet->showFromBarButtonItem(item, true));
  touch.tap(Point{700, 100});
  EXPECT_EQ(d->log, (Log{"sheet clicked 3", "sheet will 3", "sheet did 3"}));
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(sheet->popoverController());
}

// A controller left as a root when the process ends must not be destroyed
// among the static destructors, after the tables its destructor reaches
// (drawing into a view, hiding a shared tip). Stood for by a table made after
// the root was set, so destroyed before the roots would be; run in a fresh
// process.
bool gControllersAtExitTableGone = false;
struct ControllersAtExitTable {
  ~ControllersAtExitTable() { gControllersAtExitTableGone = true; }
};
// A function's static is built on the first call, and statics are destroyed in reverse order of
// construction. The moment of that call therefore decides when the flag is set during exit.
ControllersAtExitTable& controllersAtExitTable() {
  static ControllersAtExitTable table;
  return table;
}

TEST(ControllersAtExitDeathTest, ARootLeftAtTheEndIsNotDestroyedAfterTheTablesItUses) {
  // The threadsafe style runs the test binary again for the child, so no statics made by earlier
  // tests disturb the order.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Reaching : ViewController {
    ~Reaching() override {
      // _Exit stops at once without running further destructors, so status 7 can only mean that
      // the controller was destroyed after the table.
      if (gControllersAtExitTableGone) std::_Exit(7);
      auto v = std::make_shared<View>(pf::gfx::Rect(0, 0, 10, 10));
      v->setBackgroundColor(pf::gfx::Color::white());
    }
  };
  // The child drops its own window reference first, leaving the controller to whatever the root
  // registration holds. Then std::exit runs the static destructors, and status 0 means the late
  // destruction did not happen.
  EXPECT_EXIT(
      {
        auto window = std::make_shared<Window>(Application::screenBounds(kOrientationPortrait));
        ViewController::setRootViewController(window, std::make_shared<Reaching>());
        controllersAtExitTable();
        window.reset();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pf::ui::testing
