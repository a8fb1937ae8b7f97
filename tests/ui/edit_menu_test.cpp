// The general pasteboard and the edit menu: visibility with its
// notifications, actions reaching the first responder's chain, and the menu
// when the window turns.
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Button.h"
#include "pf/ui/MenuController.h"
#include "pf/ui/Pasteboard.h"
#include "pf/ui/TextView.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Color;
using pf::gfx::Point;

class EditMenuTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    MenuController::resetShared();
  }
  void TearDown() override {
    MenuController::resetShared();
    UiTest::TearDown();
  }
  // Taps the menu's button for an action.
  void tapMenuButton(TouchInjector& touch, const std::string& action) {
    auto menu = MenuController::sharedMenuController();
    auto actions = menu->visibleActions();
    auto it = std::find(actions.begin(), actions.end(), action);
    ASSERT_NE(it, actions.end()) << action;
    auto button = menu->menuView()->subviews().at(static_cast<std::size_t>(it - actions.begin()));
    const auto f = button->convertRectToView(button->bounds(), nullptr);
    touch.tap(Point{f.midX(), f.midY()});
  }
};

TEST_F(EditMenuTest, PasteboardRoundTripsStringsAndPicturesAndCountsChanges) {
  auto pb = Pasteboard::generalPasteboard();
  EXPECT_EQ(pb, Pasteboard::generalPasteboard());
  int posts = 0;
  auto owner = std::make_shared<int>(0);
  pf::core::NotificationCenter::defaultCenter().addObserver(
      owner, kPasteboardChangedNotification, [&](const pf::core::Notification&) { ++posts; });
  const long start = pb->changeCount();

  pb->setString("复制的文字 || copied");
  EXPECT_EQ(pb->string(), std::optional<std::string>("复制的文字 || copied"));
  EXPECT_EQ(pb->strings(), (std::vector<std::string>{"复制的文字 || copied"}));
  EXPECT_EQ(pb->image(), nullptr);
  pb->setStrings({"one", "two"});
  EXPECT_EQ(pb->string(), std::optional<std::string>("one"));
  EXPECT_EQ(pb->strings(), (std::vector<std::string>{"one", "two"}));
  // Empty is a string; absent empties the pasteboard.
  pb->setString("");
  EXPECT_EQ(pb->string(), std::optional<std::string>(""));
  EXPECT_TRUE(pb->containsStrings());
  pb->setString(std::nullopt);
  EXPECT_EQ(pb->string(), std::nullopt);
  EXPECT_EQ(pb->numberOfItems(), 0u);
  // A picture replaces the strings.
  auto picture = pf::gfx::Image::filled(4, 3, Color::red());
  pb->setString("gone");
  pb->setImage(picture);
  EXPECT_EQ(pb->image(), picture);
  EXPECT_EQ(pb->string(), std::nullopt);
  EXPECT_FALSE(pb->containsStrings());
  EXPECT_EQ(pb->changeCount(), start + 6);
  EXPECT_EQ(posts, 6);
  pf::core::NotificationCenter::defaultCenter().removeObserver(owner);
}

// A view that can be first responder and takes only the action given.
struct ActionView : View, ActionResponder {
  using View::View;
  std::string accepts;
  std::vector<std::string> performed;
  bool canBecomeFirstResponder() const override { return true; }
  bool canPerformAction(const std::string& action, const pf::core::Object*) override { return action == accepts; }
  void performAction(const std::string& action, pf::core::Object*) override { performed.push_back(action); }
};

TEST_F(EditMenuTest, MenuShowsOnlyWhatTheChainCanPerformAndSendsItThere) {
  auto window = makeWindow();
  auto outer = std::make_shared<ActionView>(R(0, 100, 600, 400));
  outer->accepts = "handleShare:";
  auto body = std::make_shared<ActionView>(R(50, 50, 300, 200));
  body->accepts = "handleCopyContent:";
  outer->addSubview(body);
  window->addSubview(outer);
  std::vector<std::string> posts;
  auto owner = std::make_shared<int>(0);
  auto& nc = pf::core::NotificationCenter::defaultCenter();
  for (const char* n : {kMenuControllerWillShowMenuNotification, kMenuControllerDidShowMenuNotification,
                        kMenuControllerWillHideMenuNotification, kMenuControllerDidHideMenuNotification})
    nc.addObserver(owner, n, [&posts](const pf::core::Notification& note) { posts.push_back(note.name); });

  auto menu = MenuController::sharedMenuController();
  menu->setMenuItems({std::make_shared<MenuItem>("复制", "handleCopyContent:"),
                      std::make_shared<MenuItem>("Share", "handleShare:"),
                      std::make_shared<MenuItem>("Never", "handleNothing:")});
  menu->setTargetRect(R(100, 100, 0, 0), body);
  // Without a first responder there is nothing to show.
  menu->setMenuVisible(true, true);
  EXPECT_FALSE(menu->isMenuVisible());
  EXPECT_TRUE(posts.empty());

  ASSERT_TRUE(body->becomeFirstResponder());
  menu->setMenuVisible(true, true);
  EXPECT_TRUE(menu->isMenuVisible());
  // The body's own action, then the outer view's through the chain; never the unknown one.
  EXPECT_EQ(menu->visibleActions(), (std::vector<std::string>{"handleCopyContent:", "handleShare:"}));
  EXPECT_EQ(posts, (std::vector<std::string>{kMenuControllerWillShowMenuNotification}));
  advance(MenuController::kFadeDuration + 0.01);
  EXPECT_EQ(posts.back(), kMenuControllerDidShowMenuNotification);
  // It points down at the target from above it, inside the window.
  const auto target = body->convertRectToView(R(100, 100, 0, 0), nullptr);
  const auto frame = menu->menuFrame();
  EXPECT_TRUE(menu->pointsDown());
  EXPECT_DOUBLE_EQ(frame.maxY(), target.minY());
  EXPECT_NEAR(frame.midX(), target.midX(), 1);

  TouchInjector touch(window, clock_);
  tapMenuButton(touch, "handleShare:");
  EXPECT_EQ(outer->performed, (std::vector<std::string>{"handleShare:"}));
  EXPECT_TRUE(body->performed.empty());
  EXPECT_FALSE(menu->isMenuVisible());
  advance(MenuController::kFadeDuration + 0.01);
  EXPECT_EQ(posts, (std::vector<std::string>{kMenuControllerWillShowMenuNotification,
                                             kMenuControllerDidShowMenuNotification,
                                             kMenuControllerWillHideMenuNotification,
                                             kMenuControllerDidHideMenuNotification}));
  EXPECT_EQ(menu->menuView(), nullptr);

  // Shown again without animation; the first responder's own action.
  menu->setMenuVisible(true, false);
  EXPECT_EQ(posts.back(), kMenuControllerDidShowMenuNotification);
  tapMenuButton(touch, "handleCopyContent:");
  EXPECT_EQ(body->performed, (std::vector<std::string>{"handleCopyContent:"}));

  // A touch outside the menu hides it (and still reaches its view).
  menu->setMenuVisible(true, false);
  ASSERT_TRUE(menu->isMenuVisible());
  touch.tap(Point{700, 900});
  EXPECT_FALSE(menu->isMenuVisible());
  advance(MenuController::kFadeDuration + 0.01);
  EXPECT_EQ(menu->menuView(), nullptr);

  // Near the top there is no room above: it sits below the target.
  menu->setTargetRect(R(10, -120, 40, 20), body);  // 30 to 50 in the window
  menu->setMenuVisible(true, false);
  EXPECT_FALSE(menu->pointsDown());
  EXPECT_DOUBLE_EQ(menu->menuFrame().minY(), 50);
  menu->setMenuVisible(false, false);
  nc.removeObserver(owner);
}

TEST_F(EditMenuTest, TextViewCopiesAndPastesThroughTheMenuAndThePasteboard) {
  auto window = makeWindow();
  auto tv = std::make_shared<TextView>(R(0, 100, 400, 200));
  window->addSubview(tv);
  tv->setText("hello world");
  ASSERT_TRUE(tv->becomeFirstResponder());
  auto menu = MenuController::sharedMenuController();
  menu->setTargetRect(R(0, 0, 50, 20), tv);
  auto pb = Pasteboard::generalPasteboard();
  pb->setString(std::nullopt);

  // Nothing selected and nothing to paste: only select all.
  menu->setMenuVisible(true, false);
  EXPECT_EQ(menu->visibleActions(), (std::vector<std::string>{kActionSelectAll}));
  TouchInjector touch(window, clock_);
  tapMenuButton(touch, kActionSelectAll);
  EXPECT_EQ(tv->selectedRange(), (TextRange16{0, 11}));

  tv->setSelectedRange({6, 5});
  menu->setMenuVisible(true, false);
  EXPECT_EQ(menu->visibleActions(), (std::vector<std::string>{kActionCut, kActionCopy, kActionSelectAll}));
  tapMenuButton(touch, kActionCopy);
  EXPECT_EQ(pb->string(), std::optional<std::string>("world"));

  // Paste replaces the selection through the change filter.
  struct NoDigits : TextViewDelegate {
    bool shouldChangeTextInRange(TextView&, TextRange16, const std::string& t) override {
      return t.find_first_of("0123456789") == std::string::npos;
    }
  };
  auto filter = std::make_shared<NoDigits>();
  tv->setTextDelegate(filter);
  tv->setSelectedRange({0, 5});
  menu->setMenuVisible(true, false);
  tapMenuButton(touch, kActionPaste);
  EXPECT_EQ(tv->text(), "world world");
  pb->setString("2024");
  tv->setSelectedRange({0, 5});
  menu->setMenuVisible(true, false);
  tapMenuButton(touch, kActionPaste);
  EXPECT_EQ(tv->text(), "world world");
}


// ---- Turns ----

// The edit menu when the window turns: the text it points at is laid out
// anew, so the menu goes as the turn begins (with its hide notifications and
// without its buttons left behind), whether it had finished fading in or
// not; shown again after the turn it points at its target where the target
// now is.

struct TurningPage : ViewController {
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
};

// A body of text that takes the copy action; it keeps to the middle of its page.
struct CopyBody : View, ActionResponder {
  using View::View;
  bool canBecomeFirstResponder() const override { return true; }
  bool canPerformAction(const std::string& action, const pf::core::Object*) override { return action == "copy:"; }
  void performAction(const std::string&, pf::core::Object*) override {}
};

class EditMenuTurnTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    MenuController::resetShared();
    window_ = makeWindow();
    page_ = std::make_shared<TurningPage>();
    ViewController::setRootViewController(window_, page_);
    body_ = std::make_shared<CopyBody>(pf::gfx::Rect(184, 400, 400, 200));
    body_->setAutoresizingMask(kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin);
    page_->view()->addSubview(body_);
    ASSERT_TRUE(body_->becomeFirstResponder());
    auto& nc = pf::core::NotificationCenter::defaultCenter();
    for (const char* n : {kMenuControllerWillHideMenuNotification, kMenuControllerDidHideMenuNotification})
      nc.addObserver(this, n, [this](const pf::core::Notification& note) { posts_.push_back(note.name); });
  }
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    MenuController::resetShared();
    UiTest::TearDown();
  }
  void turnTo(int orientation) {
    ASSERT_TRUE(ViewController::rotateToInterfaceOrientation(orientation, 0)) << orientation;
    ASSERT_EQ(Application::sharedApplication().statusBarOrientation(), orientation);
  }
  std::shared_ptr<MenuController> showMenu(bool animated) {
    auto menu = MenuController::sharedMenuController();
    menu->setTargetRect(pf::gfx::Rect(200, 20, 0, 0), body_);
    menu->setMenuVisible(true, animated);
    return menu;
  }
  void expectAtTarget(const MenuController& menu) {
    const pf::gfx::Rect target = body_->convertRectToView(pf::gfx::Rect(200, 20, 0, 0), nullptr);
    const pf::gfx::Rect frame = menu.menuFrame();
    EXPECT_TRUE(menu.pointsDown());
    EXPECT_DOUBLE_EQ(frame.maxY(), target.minY());
    EXPECT_NEAR(frame.midX(), target.midX(), 1);
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<TurningPage> page_;
  std::shared_ptr<CopyBody> body_;
  std::vector<std::string> posts_;
};

TEST_F(EditMenuTurnTest, TheMenuGoesWhenTheWindowTurnsAndComesBackAtItsTarget) {
  struct Case {
    const char* name;
    bool faded;  // the fade-in had ended before the turn
    int shownIn, turnedTo;
  };
  const Case cases[] = {
      {"portrait to landscape, shown", true, kOrientationPortrait, kOrientationLandscapeRight},
      {"landscape to portrait, shown", true, kOrientationLandscapeRight, kOrientationPortrait},
      {"portrait to landscape, still fading in", false, kOrientationPortrait, kOrientationLandscapeLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (Application::sharedApplication().statusBarOrientation() != c.shownIn) turnTo(c.shownIn);
    advance(0.05);
    auto menu = showMenu(true);
    ASSERT_TRUE(menu->isMenuVisible());
    if (c.faded) advance(MenuController::kFadeDuration + 0.01);
    auto shown = menu->menuView();
    ASSERT_TRUE(shown);
    posts_.clear();

    turnTo(c.turnedTo);
    EXPECT_FALSE(menu->isMenuVisible());
    EXPECT_EQ(menu->menuView(), nullptr);
    EXPECT_EQ(shown->superview(), nullptr) << "no callout left pointing at the old place";
    EXPECT_EQ(posts_, (std::vector<std::string>{kMenuControllerWillHideMenuNotification,
                                                kMenuControllerDidHideMenuNotification}));
    advance(0.05);

    // Shown again in the turned window: at the target where it now is.
    menu = showMenu(false);
    ASSERT_TRUE(menu->isMenuVisible());
    expectAtTarget(*menu);
    menu->setMenuVisible(false, false);
  }
}

}  // namespace
}  // namespace pf::ui::testing
