// Whatever shows over a page (a presented page in each style, a pushed page,
// a popover from a rectangle or a bar button, an action sheet from a
// rectangle, in a view or from a bar button, an alert) and is closed after a
// turn leaves the page under it laid out for the orientation the window has
// then, both ways.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/NavigationController.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Rect;

// A page that turns every way; its content fills it by autoresizing, and it
// keeps the orientation it was last laid out for.
struct PageUnderPanel : ViewController {
  std::shared_ptr<View> content;
  // Written by both the appearance hook and the rotation hook, and compared in expectLaidOutFor.
  // It starts as unknown, so a page that neither hook ever reached cannot pass for one laid out.
  int laidOutFor = kOrientationUnknown;
  void viewDidLoad() override {
    content = std::make_shared<View>(view()->bounds());
    // The content starts at exactly the view's bounds and is never resized by hand. Its frame can
    // match the bounds after a turn only if the new size was passed down to subviews.
    content->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    view()->addSubview(content);
  }
  // Panels show this same class, so neither the page below nor the one covering it turns down a
  // rotation.
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
  // A page turned while covered can also catch up here, when it comes back into view, and not only
  // through the rotation hook.
  void viewWillAppear(bool) override { laidOutFor = interfaceOrientation(); }
  void willAnimateRotationToInterfaceOrientation(int o, double) override { laidOutFor = o; }
};

// Opening and closing are separate closures because the test turns the window between them.
// Whatever both need has to live in their captures.
struct ClosablePanel {
  std::string name;
  std::function<void()> open;
  std::function<void()> close;
};

class PanelClosedAfterTurnTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = makeWindow();
    page_ = std::make_shared<PageUnderPanel>();
    nav_ = NavigationController::create(page_);
    // Kept as a member because the popover and action sheet cases anchor to this same item.
    barItem_ = std::make_shared<BarButtonItem>(BarButtonSystemItem::Done);
    page_->navigationItem()->setRightBarButtonItem(barItem_);
    ViewController::setRootViewController(window_, nav_);
    advance(1);
  }
  void TearDown() override {
    // Takes the controllers off the window while the base fixture is still up.
    ViewController::setRootViewController(window_, nullptr);
    UiTest::TearDown();
  }
  static std::shared_ptr<ViewController> presentedIn(ModalPresentationStyle style) {
    auto vc = std::make_shared<PageUnderPanel>();
    vc->setModalPresentationStyle(style);
    return vc;
  }
  // Only builds the list: nothing is created or shown until an open closure runs. Many closures
  // hold a plain this, so the list must not outlive the fixture.
  std::vector<ClosablePanel> panels() {
    std::vector<ClosablePanel> out;
    for (const auto& [name, style] : std::vector<std::pair<std::string, ModalPresentationStyle>>{
             {"full screen", ModalPresentationStyle::FullScreen},
             {"page sheet", ModalPresentationStyle::PageSheet},
             {"form sheet", ModalPresentationStyle::FormSheet},
             {"current context", ModalPresentationStyle::CurrentContext}}) {
      // A plain copy, since C++17 does not let a lambda capture a structured binding.
      const auto s = style;
      out.push_back({"presented " + name, [this, s] { ASSERT_TRUE(page_->presentViewController(presentedIn(s), true)); },
                     [this] { page_->dismissViewControllerAnimated(true); }});
    }
    out.push_back({"a sheet over a presented page, both closed at once",
                   [this] {
                     // The first page goes up without animation so that it can present the sheet
                     // within the same call. Closing is asked of the page at the bottom, so one
                     // dismissal has to take both away.
                     auto first = presentedIn(ModalPresentationStyle::FullScreen);
                     ASSERT_TRUE(page_->presentViewController(first, false));
                     ASSERT_TRUE(first->presentViewController(presentedIn(ModalPresentationStyle::FormSheet), true));
                   },
                   [this] { page_->dismissViewControllerAnimated(true); }});
    out.push_back({"pushed page", [this] { nav_->pushViewController(std::make_shared<PageUnderPanel>(), true); },
                   [this] { nav_->popViewControllerAnimated(true); }});
    // A shared slot: open puts a controller in it and close reads it back, long after this
    // function has returned. Both popover cases use the same slot, and each open replaces what the
    // one before left there.
    auto popover = std::make_shared<std::shared_ptr<PopoverController>>();
    out.push_back({"popover from a rectangle",
                   [this, popover] {
                     *popover = std::make_shared<PopoverController>(std::make_shared<PageUnderPanel>());
                     ASSERT_TRUE((*popover)->presentPopoverFromRect(Rect(100, 100, 40, 40), page_->view(),
                                                                    kPopoverArrowDirectionAny, true));
                   },
                   [popover] { (*popover)->dismissPopoverAnimated(true); }});
    out.push_back({"popover from a bar button",
                   [this, popover] {
                     *popover = std::make_shared<PopoverController>(std::make_shared<PageUnderPanel>());
                     ASSERT_TRUE((*popover)->presentPopoverFromBarButtonItem(barItem_, kPopoverArrowDirectionAny, true));
                   },
                   [popover] { (*popover)->dismissPopoverAnimated(true); }});
    auto sheet = std::make_shared<std::shared_ptr<ActionSheet>>();
    // Captured by value in the three sheet cases, as this local is gone when they run. The copies
    // still fill the one shared slot.
    const auto makeSheet = [sheet] {
      *sheet = std::make_shared<ActionSheet>("", std::weak_ptr<ActionSheetDelegate>(), std::string("Cancel"),
                                             std::nullopt, std::vector<std::string>{"One"});
    };
    out.push_back({"action sheet from a rectangle",
                   [this, sheet, makeSheet] {
                     makeSheet();
                     ASSERT_TRUE((*sheet)->showFromRect(Rect(100, 100, 40, 40), page_->view(), true));
                   },
                   [sheet] { (*sheet)->dismissWithClickedButtonIndex(0, true); }});
    out.push_back({"action sheet in a view",
                   [this, sheet, makeSheet] {
                     makeSheet();
                     ASSERT_TRUE((*sheet)->showInView(page_->view()));
                   },
                   [sheet] { (*sheet)->dismissWithClickedButtonIndex(0, true); }});
    out.push_back({"action sheet from a bar button",
                   [this, sheet, makeSheet] {
                     makeSheet();
                     ASSERT_TRUE((*sheet)->showFromBarButtonItem(barItem_, true));
                   },
                   [sheet] { (*sheet)->dismissWithClickedButtonIndex(0, true); }});
    // An alert is given no view or anchor, so its closures need nothing from the fixture.
    auto alert = std::make_shared<std::shared_ptr<AlertView>>();
    out.push_back({"alert",
                   [alert] {
                     *alert = std::make_shared<AlertView>("Title", "Words", std::weak_ptr<AlertViewDelegate>(),
                                                          std::string("OK"), std::vector<std::string>{});
                     (*alert)->show();
                   },
                   [alert] { (*alert)->dismissWithClickedButtonIndex(0, true); }});
    return out;
  }
  // Checks from the outside in: the application's orientation, the navigation view's frame, the
  // page's place on screen, its content, and last the orientation its hooks recorded.
  void expectLaidOutFor(int orientation) {
    EXPECT_EQ(orientation, Application::sharedApplication().statusBarOrientation());
    EXPECT_EQ(Application::applicationFrame(orientation), nav_->view()->frame());
    // Stops here if the page has not returned to the window, because the conversion below would
    // then say nothing about its place on screen.
    ASSERT_EQ(window_, page_->view()->window());
    const Rect page = page_->view()->convertRectToView(page_->view()->bounds(), nullptr);
    const Rect app = Application::applicationFrame(orientation);
    // Width and bottom edge must match the application frame. The top is left open, since the page
    // belongs to a controller with a navigation bar.
    EXPECT_EQ(app.size.width, page.size.width);
    EXPECT_EQ(app.maxY(), page.maxY());
    EXPECT_EQ(page_->view()->bounds(), page_->content->frame());
    // Catches a page that got the right size but was never told of the turn.
    EXPECT_EQ(orientation, page_->laidOutFor);
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<PageUnderPanel> page_;
  std::shared_ptr<NavigationController> nav_;
  std::shared_ptr<BarButtonItem> barItem_;
};

// Each panel is opened, the window turned, and the panel closed before the page is checked.
// Turning back with nothing on top checks the plain case too, and restores the starting
// orientation for the next panel.
TEST_F(PanelClosedAfterTurnTest, ThePageUnderAPanelClosedAfterATurnIsLaidOutForTheTurnedWindow) {
  for (const int from : {kOrientationPortrait, kOrientationLandscapeLeft}) {
    // From portrait the turn goes to landscape left; on the second pass it goes from landscape
    // left to portrait.
    const int to = isPortrait(from) ? kOrientationLandscapeLeft : kOrientationPortrait;
    // Rotation is asked for only when the window is not already in the starting orientation. The
    // second pass needs it, because the first one ends back in portrait.
    ASSERT_TRUE(from == Application::sharedApplication().statusBarOrientation() ||
                ViewController::rotateToInterfaceOrientation(from, 0));
    advance(1);
    for (const ClosablePanel& panel : panels()) {
      SCOPED_TRACE(panel.name + (isPortrait(from) ? ", portrait to landscape" : ", landscape to portrait"));
      panel.open();
      // Time moves only through advance, so the panel's animation is over before the turn starts.
      // The waits below likewise let the turn and the closing finish before anything is measured.
      advance(1);
      ASSERT_TRUE(ViewController::rotateToInterfaceOrientation(to));
      advance(1);
      panel.close();
      advance(1);
      expectLaidOutFor(to);
      ASSERT_TRUE(ViewController::rotateToInterfaceOrientation(from));
      advance(1);
      expectLaidOutFor(from);
    }
  }
}

}  // namespace
}  // namespace pf::ui::testing
