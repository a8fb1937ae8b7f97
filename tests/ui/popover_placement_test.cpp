// Where a popover stands: inside the window, out from under the keyboard
// (moved up or shortened into the room above it, and back when it goes),
// kept inside when its content is larger than the window, and placed again
// by its anchor after a turn; in portrait and in landscape.
#include <algorithm>
#include <string>

#include "UiTestSupport.h"
#include "pf/ui/Keyboard.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/TextField.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Rect;
using pf::gfx::Size;

constexpr double kArrow = PopoverController::kArrowLength;
constexpr double kBorder = PopoverController::kBorder;
constexpr double kMargin = PopoverController::kScreenMargin;

// `inner` lies within `outer` (to a hundredth of a point).
::testing::AssertionResult liesWithin(const Rect& inner, const Rect& outer) {
  constexpr double e = 0.01;
  if (inner.minX() >= outer.minX() - e && inner.minY() >= outer.minY() - e && inner.maxX() <= outer.maxX() + e &&
      inner.maxY() <= outer.maxY() + e)
    return ::testing::AssertionSuccess();
  auto text = [](const Rect& r) {
    return "(" + std::to_string(r.minX()) + ", " + std::to_string(r.minY()) + ", " + std::to_string(r.size.width) +
           ", " + std::to_string(r.size.height) + ")";
  };
  return ::testing::AssertionFailure() << text(inner) << " is not inside " << text(outer);
}

class PopoverPlacementTest : public UiTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = makeWindow();
    root_ = std::make_shared<View>(Application::applicationFrame(kOrientationPortrait));
    window_->setRootView(root_);
    turn(GetParam());
    content_ = std::make_shared<ViewController>();
  }

  void turn(int orientation) {
    Application::sharedApplication().setStatusBarOrientation(orientation);
    settle();
  }
  Keyboard& keyboard() { return Application::sharedApplication().keyboard(); }
  Size screen() const { return window_->bounds().size; }
  // The screen below the status bar less the margin, above the keyboard
  // while it is up.
  Rect freeArea(bool keyboardUp) {
    const Size s = screen();
    const double bottom = keyboardUp ? s.height - keyboard().shownFrame().size.height : s.height;
    return Rect(kMargin, kStatusBarHeight + kMargin, s.width - 2 * kMargin,
                bottom - kMargin - (kStatusBarHeight + kMargin));
  }
  // A bar at the bottom of the root view with a wide button in it, as pages
  // put their write buttons; it stays at the bottom through turns.
  std::shared_ptr<View> bottomButton() {
    const Rect r = root_->bounds();
    auto bar = std::make_shared<View>(Rect(0, r.size.height - 68, r.size.width, 68));
    bar->setAutoresizingMask(kAutoresizingFlexibleTopMargin | kAutoresizingFlexibleWidth);
    root_->addSubview(bar);
    auto button = std::make_shared<View>(Rect(17, 15, 446, 39));
    bar->addSubview(button);
    return button;
  }
  Rect inWindow(const std::shared_ptr<View>& v) { return v->convertRectToView(v->bounds(), nullptr); }
  // The content's frame in the window's coordinates.
  Rect contentFrame(const PopoverController& pop) { return inWindow(pop.contentViewController()->view()); }

  std::shared_ptr<Window> window_;
  std::shared_ptr<View> root_;
  std::shared_ptr<ViewController> content_;
};

TEST_P(PopoverPlacementTest, ADownArrowPopoverMovesAboveTheKeyboardAndComesBackWhenItGoes) {
  auto button = bottomButton();
  auto pop = std::make_shared<PopoverController>(content_);
  pop->setPopoverContentSize({320, 480});
  ASSERT_TRUE(pop->presentPopoverFromRect(button->bounds(), button, kPopoverArrowDirectionDown, true));
  const Rect anchor = inWindow(button);
  const Rect resting = pop->popoverFrame();
  EXPECT_EQ(pop->popoverArrowDirection(), kPopoverArrowDirectionDown);
  EXPECT_TRUE(liesWithin(resting, freeArea(false)));
  EXPECT_DOUBLE_EQ(resting.maxY(), anchor.minY()) << "the arrow's tip is on the button";
  EXPECT_EQ(pop->contentViewController()->view()->frame().size, (Size{320, 480}));

  auto checkAboveTheKeyboard = [&](const char* when) {
    SCOPED_TRACE(when);
    const Rect f = pop->popoverFrame();
    EXPECT_EQ(pop->popoverArrowDirection(), kPopoverArrowDirectionDown);
    EXPECT_TRUE(liesWithin(f, freeArea(true)));
    EXPECT_LE(f.maxY(), keyboard().shownFrame().minY());
    // The content fills the box less its border and arrow, whatever it lost.
    EXPECT_TRUE(liesWithin(contentFrame(*pop), f));
    EXPECT_DOUBLE_EQ(contentFrame(*pop).size.height, std::min(480.0, f.size.height - kArrow - 2 * kBorder));
    EXPECT_GT(contentFrame(*pop).size.height, 300);
    // Horizontally it stays by the button.
    EXPECT_DOUBLE_EQ(f.midX(), resting.midX());
  };
  keyboard().show(true);
  checkAboveTheKeyboard("as the keyboard starts coming up");
  advance(1);
  checkAboveTheKeyboard("with the keyboard up");
  const Rect raised = pop->popoverFrame();

  keyboard().hide(true);
  advance(1);
  EXPECT_EQ(pop->popoverFrame(), resting) << "back by the button when the keyboard went";
  EXPECT_EQ(pop->contentViewController()->view()->frame().size, (Size{320, 480}));

  // Presented while the keyboard is up, it stands where it moved to.
  pop->dismissPopoverAnimated(false);
  keyboard().show(false);
  ASSERT_TRUE(pop->presentPopoverFromRect(button->bounds(), button, kPopoverArrowDirectionDown, true));
  checkAboveTheKeyboard("presented with the keyboard up");
  EXPECT_EQ(pop->popoverFrame(), raised);
}

TEST_P(PopoverPlacementTest, AnAnchorUnderTheKeyboardWithTheArrowUpHasTheBoxAboveTheKeyboard) {
  auto button = bottomButton();
  auto pop = std::make_shared<PopoverController>(content_);
  pop->setPopoverContentSize({300, 200});
  keyboard().show(false);
  ASSERT_TRUE(pop->presentPopoverFromRect(button->bounds(), button, kPopoverArrowDirectionUp, false));
  EXPECT_EQ(pop->popoverArrowDirection(), kPopoverArrowDirectionUp);
  EXPECT_TRUE(liesWithin(pop->popoverFrame(), freeArea(true)));
  EXPECT_EQ(contentFrame(*pop).size, (Size{300, 200})) << "there is room for all of it";
  keyboard().hide(false);
  EXPECT_TRUE(liesWithin(pop->popoverFrame(), freeArea(false)));
  EXPECT_DOUBLE_EQ(pop->popoverFrame().minY(), freeArea(false).maxY() - pop->popoverFrame().size.height)
      << "the button is at the bottom: no room below it, the box stays as low as it can";
}

// Content larger than the window (a picture source's list, say) is cut to
// the free area, from each permitted side, with the keyboard down and up.
TEST_P(PopoverPlacementTest, ContentLargerThanTheWindowIsKeptInsideIt) {
  const Size s = screen();
  struct Case {
    const char* label;
    Rect anchor;
    unsigned arrow;
    Size content;
  } cases[] = {
      {"arrow right, tall", Rect(s.width - 120, 300, 40, 40), kPopoverArrowDirectionRight, {320, 1100}},
      {"arrow left, tall", Rect(60, 400, 40, 40), kPopoverArrowDirectionLeft, {320, 1100}},
      {"arrow up, tall", Rect(200, 60, 40, 40), kPopoverArrowDirectionUp, {320, 1100}},
      {"arrow down, tall and wide", Rect(200, s.height - 120, 40, 40), kPopoverArrowDirectionDown, {1400, 1100}},
      {"arrow left, wide", Rect(60, 400, 40, 40), kPopoverArrowDirectionLeft, {1400, 300}},
  };
  for (const Case& c : cases) {
    for (bool keys : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (keys ? ", keyboard up" : ""));
      if (keys) keyboard().show(false);
      auto pop = std::make_shared<PopoverController>(std::make_shared<ViewController>());
      pop->setPopoverContentSize(c.content);
      ASSERT_TRUE(pop->presentPopoverFromRect(c.anchor, root_, c.arrow, false));
      EXPECT_EQ(pop->popoverArrowDirection(), c.arrow);
      const Rect f = pop->popoverFrame();
      EXPECT_TRUE(liesWithin(f, freeArea(keys)));
      EXPECT_TRUE(liesWithin(contentFrame(*pop), f));
      EXPECT_GT(contentFrame(*pop).size.height, 100);
      EXPECT_GT(contentFrame(*pop).size.width, 100);
      pop->dismissPopoverAnimated(false);
      keyboard().hide(false);
    }
  }
}

// After a turn the box stands by its anchor where the turn moved it, inside
// the new window; turned back, it is where it was.
TEST_P(PopoverPlacementTest, AfterATurnTheBoxFollowsItsAnchorInsideTheWindow) {
  auto button = bottomButton();
  auto pop = std::make_shared<PopoverController>(content_);
  pop->setPopoverContentSize({320, 480});
  ASSERT_TRUE(pop->presentPopoverFromRect(button->bounds(), button, kPopoverArrowDirectionDown, false));
  const Rect before = pop->popoverFrame();
  const int other = isLandscape(GetParam()) ? kOrientationPortrait : kOrientationLandscapeRight;
  for (bool keys : {false, true}) {
    SCOPED_TRACE(keys ? "keyboard up" : "keyboard down");
    if (keys) keyboard().show(false);
    turn(other);
    advance(0.1);
    const Rect f = pop->popoverFrame();
    EXPECT_TRUE(liesWithin(f, freeArea(keys)));
    EXPECT_DOUBLE_EQ(f.midX(), inWindow(button).midX());
    if (!keys) { EXPECT_DOUBLE_EQ(f.maxY(), inWindow(button).minY()); }
    turn(GetParam());
    advance(0.1);
    EXPECT_TRUE(liesWithin(pop->popoverFrame(), freeArea(keys)));
    if (keys) keyboard().hide(false);
    EXPECT_EQ(pop->popoverFrame(), before);
  }
}

// A page that presents its popover again when the keyboard comes (to place
// it by its anchor) leaves an input of the popover typing: the box moves,
// its content stays in the window with the focus and the keyboard.
TEST_P(PopoverPlacementTest, PresentedAgainWhileShownItKeepsItsInputTyping) {
  auto field = std::make_shared<TextField>(Rect(10, 10, 200, 30));
  content_->view()->addSubview(field);
  auto pop = std::make_shared<PopoverController>(content_);
  pop->setPopoverContentSize({320, 300});
  auto anchor = std::make_shared<View>(Rect(300, 600, 40, 40));
  root_->addSubview(anchor);
  ASSERT_TRUE(pop->presentPopoverFromRect(anchor->bounds(), anchor, kPopoverArrowDirectionDown, false));
  std::weak_ptr<PopoverController> weak = pop;
  std::weak_ptr<View> weakAnchor = anchor;
  pf::core::NotificationCenter::defaultCenter().addObserver(this, kKeyboardWillShowNotification,
                                                            [weak, weakAnchor](const pf::core::Notification&) {
    auto p = weak.lock();
    auto a = weakAnchor.lock();
    if (p && a) p->presentPopoverFromRect(a->bounds(), a, kPopoverArrowDirectionDown, true);
  });
  ASSERT_TRUE(field->becomeFirstResponder());
  advance(0.5);
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_TRUE(pop->isPopoverVisible());
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(keyboard().isVisible());
  EXPECT_TRUE(field->insertText("hai"));
  EXPECT_EQ(field->text(), "hai");
  EXPECT_TRUE(liesWithin(pop->popoverFrame(), freeArea(true)));

  // Presented again from elsewhere: the box follows the new anchor.
  const Rect before = pop->popoverFrame();
  anchor->setFrame(anchor->frame().offsetBy(-200, 0));
  ASSERT_TRUE(pop->presentPopoverFromRect(anchor->bounds(), anchor, kPopoverArrowDirectionDown, false));
  EXPECT_DOUBLE_EQ(pop->popoverFrame().midX(), std::max(before.midX() - 200, kMargin + before.size.width / 2));
  EXPECT_TRUE(field->isFirstResponder());
  keyboard().hide(false);
  pop->dismissPopoverAnimated(false);
}

INSTANTIATE_TEST_SUITE_P(Orientations, PopoverPlacementTest,
                         ::testing::Values(kOrientationPortrait, kOrientationLandscapeRight),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(isLandscape(info.param) ? "landscape" : "portrait");
                         });

}  // namespace
}  // namespace pf::ui::testing
