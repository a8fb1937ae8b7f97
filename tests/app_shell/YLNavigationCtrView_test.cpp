/*
 * Checks how YLNavigationCtrView pushes, pops, drags, rotates and draws its pages, with injected
 * touches and a virtual clock. The fixture builds a chain of window, panel, stack and pages, and
 * two fakes record what leaves the stack: Panel notes requests about its position, Owner notes
 * pushes and attempts to pop the last page. Many tests read the model frame right after an action
 * and advance the clock before reading the screen, because the model jumps to its end value while
 * the presentation is still moving.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell/YLView.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"

namespace {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using shell_test::makePage;
using shell_test::RecordingPage;

// The right panel as the stack sees it.
class Panel : public pf::ui::View, public YLNavigationCtrViewParent {
 public:
  using pf::ui::View::View;
  bool isMoveToMid() const override { return mid; }
  // The request is recorded but no frame changes, so the coordinates used in the drag tests hold
  // before and after a release.
  void resetMidFrame(bool toMid) override { resets.push_back(toMid); }
  bool mid = false;
  std::vector<bool> resets;
};

// willPush and stackSizeAtWillPush grow together, so entry i of one belongs to entry i of the
// other.
class Owner : public YLNavigationCtrViewDelegate {
 public:
  void navigationCtrViewWillPushView(YLNavigationCtrView& stack, const std::shared_ptr<YLView>& page) override {
    willPush.push_back(page);
    stackSizeAtWillPush.push_back(stack.viewStack().size());
  }
  void navigationCtrViewNeedPopRootView(YLNavigationCtrView&) override { ++rootPops; }
  std::vector<std::shared_ptr<YLView>> willPush;
  std::vector<std::size_t> stackSizeAtWillPush;
  int rootPops = 0;
};

// The panel sits on the right of a portrait window: x 288, below the status bar.
constexpr double kPanelX = 288, kPanelY = 20;

// The stack fills the panel, so a window point is the stack's point plus (288, 20), and a centred
// page of 480 by 1004 has its centre at (240, 502) in stack coordinates.
class NavigationTest : public shell_test::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    window_->setBackgroundColor(Color::whiteLevel(0.9));
    panel_ = std::make_shared<Panel>(Rect(kPanelX, kPanelY, 480, 1004));
    window_->addSubview(panel_);
    stack_ = YLNavigationCtrView::initWithFrame(panel_->bounds());
    panel_->addSubview(stack_);
    owner_ = std::make_shared<Owner>();
    // The stack does not keep its delegate alive, so owner_ has to hold it for as long as a test
    // expects calls.
    stack_->setDelegate(owner_);
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  void TearDown() override {
    touches_.reset();
    UiFixture::TearDown();
  }

  // Root plus `more` pages pushed with animation, every animation finished.
  std::vector<std::shared_ptr<RecordingPage>> pushPages(int more) {
    std::vector<std::shared_ptr<RecordingPage>> pages{makePage(Color::rgba(0.6, 0.8, 1))};
    stack_->setRootView(pages[0]);
    for (int i = 0; i < more; ++i) {
      pages.push_back(makePage(Color::rgba(1, 1, 0.6)));
      stack_->pushView(pages.back(), true);
      // The push animation is over by 0.55 seconds, so 0.6 leaves each page settled before the
      // next one arrives.
      advance(0.6);
    }
    return pages;
  }

  // A drag of the top page: down, a first move of 12 points that starts the
  // pan, `seconds` later the move to `dx` from the start, then the lift.
  void dragTop(double dx, double seconds) {
    const Point from{kPanelX + 240, 500};
    const int id = touches_->down(from);
    touches_->wait(0.01);
    // The 12 points go the same way as dx, so the drag never reverses. Time counts from this move,
    // which makes the release speed about dx / seconds: 100 points in 0.1695 seconds is about 590
    // per second.
    touches_->move(id, {from.x + (dx < 0 ? -12 : 12), from.y});
    touches_->wait(seconds);
    touches_->move(id, {from.x + dx, from.y});
    touches_->up(id);
  }
  // A slow drag in many small steps (well under the flick speed).
  void slowDrag(double dx) { touches_->pan({kPanelX + 240, 500}, {kPanelX + 240 + dx, 500}, 20, 4.0); }

  std::shared_ptr<Panel> panel_;
  std::shared_ptr<YLNavigationCtrView> stack_;
  std::shared_ptr<Owner> owner_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
};

TEST_F(NavigationTest, EmptyStackHasContentViewAndPanRecognizer) {
  EXPECT_TRUE(stack_->viewStack().empty());
  EXPECT_FALSE(stack_->topView());
  ASSERT_TRUE(stack_->contentView());
  EXPECT_EQ(stack_->contentView()->frame(), Rect(0, 0, 480, 1004));
  EXPECT_EQ(stack_->backgroundColor(), Color::clear());
  ASSERT_EQ(stack_->gestureRecognizers().size(), 1u);
  EXPECT_EQ(stack_->gestureRecognizers()[0], stack_->panRecognizer());
}

TEST_F(NavigationTest, CentredRectangles) {
  auto wide = YLNavigationCtrView::initWithFrame(Rect(0, 0, 600, 1004));
  // The incoming origin (5, 5) is ignored and only the size counts: (600 - 480) / 2 = 60 across
  // and (1004 - 1004) / 2 = 0 down.
  EXPECT_EQ(wide->transFrameOriginToCenter(Rect(5, 5, 480, 1004)), Rect(60, 0, 480, 1004));
  EXPECT_EQ(wide->frameIn(Rect(0, 0, 400, 800)), Rect(100, 102, 400, 800));
  EXPECT_EQ(wide->frameBegin(Rect(0, 0, 480, 1004)), Rect(600, 0, 480, 1004));
}

TEST_F(NavigationTest, RootPushWithoutAnimationCentresPageAndTellsEveryone) {
  // A stack wider than a page makes centring visible: at a width of 480 the centred x would be 0,
  // the same as no centring at all.
  auto wide = YLNavigationCtrView::initWithFrame(Rect(0, 0, 600, 1004));
  wide->setDelegate(owner_);
  auto root = makePage(Color::white());
  wide->setRootView(root);
  ASSERT_EQ(owner_->willPush.size(), 1u);
  EXPECT_EQ(owner_->willPush[0], root);
  EXPECT_EQ(owner_->stackSizeAtWillPush[0], 0u);  // told before the push
  EXPECT_EQ(root->loads, 1);
  EXPECT_EQ(wide->topView(), root);
  EXPECT_EQ(root->navigationCtr(), wide);
  EXPECT_EQ(root->superview(), wide->contentView());
  EXPECT_EQ(root->frame(), Rect(60, 0, 480, 1004));
  EXPECT_FALSE(root->layer()->hasAnimations());
}

// position.x is the page's centre: 600 at the start, 220 after 0.25 seconds, between 220 and 240
// at 0.35 and 240 by 0.55. With a half width of 240, the left edge runs from 360 to -20 and back
// to 0.
TEST_F(NavigationTest, PushBouncesInFromTheRightAndSettlesAt240) {
  auto pages = pushPages(0);
  auto page = makePage(Color::white());
  stack_->pushView(page, true);
  EXPECT_EQ(stack_->topView(), page);  // at once
  EXPECT_EQ(page->loads, 1);
  auto x = [&] { return std::get<double>(page->layer()->presentationValueForKeyPath("position.x")); };
  EXPECT_NEAR(x(), 600, 1e-6);
  advance(0.25);
  EXPECT_NEAR(x(), 220, 1e-6);  // overshot to the left
  advance(0.1);
  EXPECT_GT(x(), 220);
  EXPECT_LT(x(), 240);
  advance(0.2);
  EXPECT_EQ(std::get<double>(page->layer()->valueForKeyPath("position.x")), 240);
  EXPECT_FALSE(page->layer()->hasAnimations());
  EXPECT_EQ(page->frame(), Rect(0, 0, 480, 1004));
  // Clipping pass: only the bottom page shows its shadow.
  EXPECT_FALSE(pages[0]->clipsToBounds());
  EXPECT_TRUE(page->clipsToBounds());
}

// The root plus six pages is one more than the limit of six, so pages[0] leaves both the stack and
// the view tree, and pages[1] becomes the bottom page, the one that is not clipped.
TEST_F(NavigationTest, SeventhPageDropsTheRootAndPoppingToTheEndClosesThePanel) {
  auto pages = pushPages(6);
  ASSERT_EQ(pages.size(), 7u);
  ASSERT_EQ(stack_->viewStack().size(), YLNavigationCtrView::kMaxPages);
  EXPECT_EQ(stack_->viewStack().front(), pages[1]);
  EXPECT_FALSE(pages[0]->superview());
  EXPECT_FALSE(pages[1]->clipsToBounds());
  for (int i = 2; i < 7; ++i) EXPECT_TRUE(pages[i]->clipsToBounds()) << i;

  for (int i = 0; i < 5; ++i) stack_->popViewWithAnimation(false);
  EXPECT_EQ(stack_->topView(), pages[1]);
  EXPECT_EQ(owner_->rootPops, 0);
  stack_->popViewWithAnimation(false);
  EXPECT_EQ(owner_->rootPops, 1);
  EXPECT_EQ(stack_->topView(), pages[1]);  // the root stays; the panel closes
  EXPECT_EQ(stack_->viewStack().size(), 1u);
}

TEST_F(NavigationTest, PopWithoutAnimationRemovesTopAndCentresTheNewTop) {
  auto pages = pushPages(2);
  // Moves the covered page away so that the later check at x 0 proves the pop centred it; left
  // alone, the check would pass without any work.
  pages[1]->setFrame(Rect(30, 0, 480, 1004));  // somewhere off centre
  stack_->popViewWithAnimation(false);
  EXPECT_FALSE(pages[2]->superview());
  EXPECT_FALSE(pages[2]->clipsToBounds());
  EXPECT_EQ(stack_->topView(), pages[1]);
  EXPECT_EQ(pages[1]->frame(), Rect(0, 0, 480, 1004));
  EXPECT_EQ(stack_->viewStack().size(), 2u);
}

// An animated pop takes effect in two stages. The list shrinks and the model frame reaches x 480
// at once, while topView() and the view tree keep the outgoing page until the slide is over, so a
// caller asking topView() right after the pop still gets the old page.
TEST_F(NavigationTest, PopWithAnimationSlidesOutToTheContentWidthThenRemoves) {
  auto pages = pushPages(1);
  stack_->popViewWithAnimation(true);
  EXPECT_EQ(stack_->viewStack().size(), 1u);
  EXPECT_EQ(pages[1]->frame(), Rect(480, 0, 480, 1004));  // the model is at its end
  advance(0.15);
  const double midX = pages[1]->presentationFrame().origin.x;
  EXPECT_GT(midX, 0);
  EXPECT_LT(midX, 480);
  EXPECT_EQ(pages[1]->superview(), stack_->contentView());
  EXPECT_EQ(stack_->topView(), pages[1]);  // until the slide ends
  advance(0.2);
  EXPECT_FALSE(pages[1]->superview());
  EXPECT_EQ(stack_->topView(), pages[0]);
}

// A drag of the top page and what it ends in.
struct DragCase {
  const char* name;
  double dx;
  double seconds;  // from the start of the pan to the release; 0: a slow drag
  bool pops;
};

class DragOutsideMidTest : public NavigationTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragOutsideMidTest, PopsOrSnapsBackOver0_1Seconds) {
  const DragCase& c = GetParam();
  auto pages = pushPages(1);
  if (c.seconds > 0)
    dragTop(c.dx, c.seconds);
  else
    slowDrag(c.dx);
  EXPECT_TRUE(panel_->resets.empty());
  // An empty timestamp means that no drag is running, and both outcomes have to clear it.
  EXPECT_FALSE(stack_->originTimestamp());
  if (c.pops) {
    EXPECT_EQ(stack_->viewStack().size(), 1u);
    advance(0.31);
    EXPECT_FALSE(pages[1]->superview());
    EXPECT_EQ(stack_->topView(), pages[0]);
    return;
  }
  EXPECT_EQ(stack_->viewStack().size(), 2u);
  EXPECT_EQ(pages[1]->frame(), Rect(0, 0, 480, 1004));
  // The model is already back at x 0 while the screen still shows the page further right, which
  // proves that the return is animated.
  EXPECT_GT(pages[1]->presentationFrame().origin.x, 1);
  advance(0.11);
  EXPECT_EQ(pages[1]->presentationFrame().origin.x, 0);
  EXPECT_TRUE(pages[1]->clipsToBounds());
}

// The cases sit on both sides of two limits. For distance, 241 points pops and 240 does not, at
// about 60 points per second so that speed plays no part. For speed, 100 / 0.1695 is about 590 and
// pops, while 100 / 0.1705 is about 586.5 and does not. The short flick, 60 / 0.05 = 1200, shows
// that speed alone is enough.
INSTANTIATE_TEST_SUITE_P(Thresholds, DragOutsideMidTest,
                         ::testing::Values(DragCase{"Slow241Pops", 241, 0, true},
                                           DragCase{"Slow240SnapsBack", 240, 0, false},
                                           DragCase{"At590PerSecondPops", 100, 0.1695, true},
                                           DragCase{"At586PerSecondSnapsBack", 100, 0.1705, false},
                                           DragCase{"ShortFlickPops", 60, 0.05, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigationTest, DragFollowsTheFingerAndShowsTheShadowButNeverGoesLeft) {
  auto pages = pushPages(1);
  int began = 0;
  int key = 0;
  // The address of key serves as the observer's identity and its value is not used. The block
  // captures began by reference, so the observer must be removed before the test returns.
  pf::core::NotificationCenter::defaultCenter().addObserver(&key, kNotificationRightSideViewWillMove,
                                                            [&](const pf::core::Notification& n) {
                                                              EXPECT_TRUE(n.object.isNull());
                                                              ++began;
                                                            });
  const Point from{kPanelX + 240, 500};
  int id = touches_->down(from);
  touches_->wait(0.1);
  touches_->move(id, {from.x + 50, from.y});
  EXPECT_EQ(began, 1);
  ASSERT_TRUE(stack_->originTimestamp());
  EXPECT_EQ(stack_->originPos(), Point(240, 502));
  EXPECT_EQ(pages[1]->center(), Point(290, 502));
  EXPECT_FALSE(pages[1]->clipsToBounds());
  touches_->wait(0.1);
  touches_->move(id, {from.x + 30, from.y});
  // The page moves by the change since the last move, 30 - 50 = -20, so its centre goes from 290
  // to 270.
  EXPECT_EQ(pages[1]->center().x, 270);
  touches_->wait(0.1);
  touches_->move(id, {from.x - 40, from.y});  // would go left of the start: refused
  // The step is -40 - 30 = -70 and would put the centre at 200, left of 240, so the whole step is
  // dropped, not cut short at 240.
  EXPECT_EQ(pages[1]->center().x, 270);
  touches_->wait(0.1);
  touches_->move(id, {from.x - 20, from.y});  // further right from the refused spot
  // The refused move still became the new reference point: the step is -20 - (-40) = 20, and 270 +
  // 20 = 290.
  EXPECT_EQ(pages[1]->center().x, 290);
  touches_->wait(1);
  touches_->up(id);
  pf::core::NotificationCenter::defaultCenter().removeObserver(&key);
}

TEST_F(NavigationTest, CancelledDragPutsThePageBack) {
  auto pages = pushPages(1);
  const Point from{kPanelX + 240, 500};
  const int id = touches_->down(from);
  touches_->wait(0.5);
  // At 300 points, past the limit of 240, a lift would pop the page, so its return shows that a
  // cancel does not go by distance.
  touches_->move(id, {from.x + 300, from.y});
  EXPECT_EQ(pages[1]->center().x, 540);
  touches_->cancel(id);
  EXPECT_FALSE(stack_->originTimestamp());
  EXPECT_EQ(stack_->viewStack().size(), 2u);
  advance(0.11);
  EXPECT_EQ(pages[1]->presentationFrame(), Rect(0, 0, 480, 1004));
  EXPECT_TRUE(pages[1]->clipsToBounds());
}

struct MidDragCase {
  const char* name;
  double dx;
  bool pops;
  bool toMid;  // what the panel is told
};

class DragInMidTest : public NavigationTest, public ::testing::WithParamInterface<MidDragCase> {};

TEST_P(DragInMidTest, TellsThePanelAndPopsOrSnapsBackAtOnce) {
  const MidDragCase& c = GetParam();
  panel_->mid = true;
  auto pages = pushPages(1);
  ASSERT_TRUE(stack_->isMidPos());
  slowDrag(c.dx);
  // Each release gives the panel exactly one message, whether the page pops or stays.
  ASSERT_EQ(panel_->resets.size(), 1u);
  EXPECT_EQ(panel_->resets[0], c.toMid);
  if (c.pops) {
    EXPECT_EQ(stack_->viewStack().size(), 1u);
    return;
  }
  EXPECT_EQ(stack_->viewStack().size(), 2u);
  EXPECT_EQ(pages[1]->presentationFrame(), Rect(0, 0, 480, 1004));  // no animation
  EXPECT_TRUE(pages[1]->clipsToBounds());
}

// More than 120 points to the right pops, and exactly 120 does not. To the left the limit lies
// between 59 and 61: short of it the panel is told to stay in the mid position, beyond it to
// leave, and the page stays on the stack both times.
INSTANTIATE_TEST_SUITE_P(Thresholds, DragInMidTest,
                         ::testing::Values(MidDragCase{"Right121Pops", 121, true, true},
                                           MidDragCase{"Right120SnapsBack", 120, false, true},
                                           MidDragCase{"Left59StaysMid", -59, false, true},
                                           MidDragCase{"Left61BringsThePanelIn", -61, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigationTest, MidPositionLetsThePageGoAtMost240Left) {
  panel_->mid = true;
  auto pages = pushPages(1);
  const Point from{kPanelX + 300, 500};
  int id = touches_->down(from);
  for (double dx : {-100.0, -200.0, -240.0}) {
    touches_->wait(0.5);
    touches_->move(id, {from.x + dx, from.y});
    EXPECT_EQ(pages[1]->center().x, 240 + dx);
  }
  touches_->wait(0.5);
  // The step of -10 from centre 0 would pass the limit, so the page does not move at all.
  touches_->move(id, {from.x - 250, from.y});
  EXPECT_EQ(pages[1]->center().x, 0);  // refused
  touches_->wait(0.5);
  touches_->up(id);
  EXPECT_EQ(panel_->resets, std::vector<bool>{false});
}

TEST_F(NavigationTest, MidPositionCountsOnlyInPortrait) {
  panel_->mid = true;
  EXPECT_TRUE(stack_->isMidPos());
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationLandscapeLeft);
  EXPECT_FALSE(stack_->isMidPos());
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationPortraitUpsideDown);
  EXPECT_TRUE(stack_->isMidPos());
  // The orientation is still a portrait one here, so the false result comes from the stack having
  // no panel to ask.
  auto orphan = YLNavigationCtrView::initWithFrame(Rect(0, 0, 480, 1004));
  EXPECT_FALSE(orphan->isMidPos());
}

TEST_F(NavigationTest, RotationLaysOutTopAndBottomPagesOnly) {
  auto pages = pushPages(2);
  // The top and bottom pages become 480 by 748 at x (600 - 480) / 2 = 60. A page in between keeps
  // its old frame, so its geometry can't be relied on until a pop brings it to the top.
  stack_->resetFrameToInterfaceOrientation(Rect(0, 0, 600, 748), pf::ui::kOrientationLandscapeRight);
  EXPECT_EQ(stack_->frame(), Rect(0, 0, 600, 748));
  EXPECT_EQ(stack_->contentView()->frame(), Rect(0, 0, 600, 748));
  EXPECT_EQ(pages[2]->frame(), Rect(60, 0, 480, 748));
  EXPECT_EQ(pages[0]->frame(), Rect(60, 0, 480, 748));
  EXPECT_EQ(pages[1]->frame(), Rect(0, 0, 480, 1004));  // until it is on top again

  stack_->resetFrameFromInterfaceOrientation(Rect(), pf::ui::kOrientationPortrait);
  EXPECT_EQ(pages[2]->fromOrientations, std::vector<int>{pf::ui::kOrientationPortrait});
  EXPECT_TRUE(pages[0]->fromOrientations.empty());

  // A pop lays the new top out for the current orientation.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationLandscapeRight);
  // The pop takes no orientation argument and works from the application's current one, which is
  // why that is set first.
  stack_->popViewWithAnimation(false);
  EXPECT_EQ(pages[1]->frame(), Rect(60, 0, 480, 748));
}

TEST_F(NavigationTest, RemoveNonTopKeepsPagesInTheTree) {
  auto pages = pushPages(2);
  // This shortens the list but leaves the older pages as subviews of the content view. The page
  // that remains counts as the last one, so the next pop goes to the delegate and does not slide
  // it out.
  stack_->removeNonTop();
  ASSERT_EQ(stack_->viewStack().size(), 1u);
  EXPECT_EQ(stack_->viewStack()[0], pages[2]);
  EXPECT_EQ(pages[0]->superview(), stack_->contentView());
  stack_->popViewWithAnimation(true);
  EXPECT_EQ(owner_->rootPops, 1);
}

TEST_F(NavigationTest, StackDoesNotKeepItsDelegatesOrItsPagesKeepIt) {
  auto pages = pushPages(1);
  std::weak_ptr<Owner> weakOwner = owner_;
  owner_.reset();
  EXPECT_TRUE(weakOwner.expired());
  stack_->popViewWithAnimation(false);
  stack_->popViewWithAnimation(false);  // the root: no delegate to ask, nothing happens

  std::weak_ptr<YLNavigationCtrView> weakStack = stack_;
  // The panel holds its subviews, so the stack must leave the tree before the test's own reference
  // is the last one.
  stack_->removeFromSuperview();
  stack_.reset();
  EXPECT_TRUE(weakStack.expired());
  EXPECT_FALSE(pages[0]->navigationCtr());
}

// Pixel checks on pictures of the window with a root page and a second page
// pushed: while the second comes in, and once it has settled.
TEST_F(NavigationTest, RendersTwoPagesPushed) {
  const Color rootColor = Color::rgba(0.6, 0.8, 1), topColor = Color::rgba(1, 1, 0.6);
  const Color background = Color::whiteLevel(0.9);
  auto near = [](Color a, Color b) {
    return std::fabs(a.r - b.r) < 0.02 && std::fabs(a.g - b.g) < 0.02 && std::fabs(a.b - b.b) < 0.02;
  };
  auto root = makePage(rootColor);
  stack_->setRootView(root);
  auto page = makePage(topColor);
  stack_->pushView(page, true);
  advance(0.1);

  // Coming in: the root on the left, the new page on the right with its
  // shadow along its left edge (it does not clip yet).
  const double left = page->presentationFrame().origin.x;
  ASSERT_GT(left, 150);
  ASSERT_LT(left, 400);
  auto moving = pf::ui::Renderer::renderView(*window_);
  ASSERT_TRUE(moving);
  EXPECT_TRUE(near(moving->pixelColor(int(kPanelX + left / 2), 500), rootColor));
  EXPECT_TRUE(near(moving->pixelColor(int(kPanelX + left) + 20, 500), topColor));
  // The root's red is 0.6, so a value under 0.5 one pixel left of the new page shows the shadow
  // darkening it.
  EXPECT_LT(moving->pixelColor(int(kPanelX + left) - 1, 500).r, 0.5);

  // Settled: the new page covers the panel; the root's shadow shows left of it.
  advance(0.5);
  auto settled = pf::ui::Renderer::renderView(*window_);
  ASSERT_TRUE(settled);
  EXPECT_TRUE(near(settled->pixelColor(int(kPanelX) + 100, 500), topColor));
  EXPECT_TRUE(near(settled->pixelColor(int(kPanelX) + 470, 900), topColor));
  EXPECT_TRUE(near(settled->pixelColor(100, 500), background));
  // x 287 and 279 lie left of the panel, which starts at 288, so they also show that neither the
  // panel nor the stack clips its children. The shadow is 10 points wide, which puts both samples
  // inside it and x 276 outside.
  const Color shadowEdge = settled->pixelColor(int(kPanelX) - 1, 500);
  const Color shadowFar = settled->pixelColor(int(kPanelX) - 9, 500);
  EXPECT_LT(shadowEdge.r, 0.6);  // darkest next to the page
  EXPECT_LT(shadowEdge.r, shadowFar.r);
  EXPECT_GT(shadowFar.r, 0.8);
  EXPECT_TRUE(near(settled->pixelColor(int(kPanelX) - 12, 500), background));

  const auto file = std::filesystem::current_path() / "navigation-two-pages.png";
  EXPECT_EQ(pf::ui::Renderer::writePNG(*window_, file.string()), pf::ui::kRenderOK);
  EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
