// The right slide-in panel: placement in both orientations and the mid
// position, the bounce of a new detail, replacing and closing, swipes,
// rotation, and touches passing through an empty panel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ShellUiTestSupport.h"
#include "app_shell/YLNavigationCtrView.h"
#include "app_shell_ui/NRPlaceholderDetailView.h"
#include "app_shell_ui/NRRightSideView.h"
#include "app_shell_ui/NRWebPanel.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Layer.h"
#include "richtext/NRClickItem.h"

namespace {

using pf::gfx::Point;
using pf::gfx::Rect;
using shell_ui_test::ShellFixture;

// Fixture for the right panel. The panel is taken through `right()` at each use. The counter of
// removal posts has to be registered by the test itself through observeRemoved(), so
// removedPosts() stays 0 in a test that does not call it.
class RightSideTest : public ShellFixture {
 protected:
  std::shared_ptr<NRRightSideView> right() { return major_->rightSideProtocol(); }
  // For nick "A" the id is "id_A" and the page's subject becomes "@A", which is how a test tells
  // whose profile is on top.
  void openProfile(const std::string& nick) {
    right()->rightSideViewPushGuestProfileView(std::string("id_") + nick, nick, true);
  }
  int removedPosts() const { return removed_; }
  void observeRemoved() {
    // The address of removed_ serves as the observer's key. The handler captures this, so the
    // registration must not outlive the fixture; TearDown removes it by the same key.
    pf::core::NotificationCenter::defaultCenter().addObserver(
        &removed_, kNotificationRightRemoved, [this](const pf::core::Notification&) { ++removed_; });
  }
  // The removal comes before the base class takes the shell down. It also runs for the tests that
  // never registered an observer, so it must do no harm for an unknown key.
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(&removed_);
    ShellFixture::TearDown();
  }
  int removed_ = 0;
};

TEST_F(RightSideTest, FramesByOrientationAndPosition) {
  struct Case {
    int orientation;
    bool mid;
    Rect frame;
  };
  // The panel is 480 wide and normally ends at the window's right edge: 1024 - 480 = 544 in
  // landscape and 768 - 480 = 288 in portrait. The portrait mid position is also 544, which pushes
  // the right part of the panel out of the 768 wide window.
  const Case cases[] = {
      {pf::ui::kOrientationLandscapeLeft, false, {544, 0, 480, 748}},
      {pf::ui::kOrientationLandscapeRight, true, {544, 0, 480, 748}},  // no mid position in landscape
      {pf::ui::kOrientationPortrait, false, {288, 0, 480, 1004}},
      {pf::ui::kOrientationPortraitUpsideDown, true, {544, 0, 480, 1004}},
  };
  for (const Case& c : cases) {
    // The orientation alone identifies a row, because each of the four orientations stands in the
    // table once.
    SCOPED_TRACE(c.orientation);
    EXPECT_EQ(c.frame, NRRightSideView::panelFrame(c.orientation, c.mid));
  }
}

// The expected origins follow from the position of the layer's centre, half of the 480 points to
// the right of the origin: 600 - 240 = 360 at the start, 220 - 240 = -20 at the overshoot and 240
// - 240 = 0 at rest. They are read from the presentation frame, since the model frame has its
// final value from the start.
TEST_F(RightSideTest, ANewDetailFliesInOvershootsAndSettles) {
  start(pf::ui::kOrientationLandscapeLeft);
  openProfile("A");
  auto stack = right()->navigationView();
  ASSERT_TRUE(stack);
  EXPECT_EQ(Rect(544, 0, 480, 748), right()->frame());
  EXPECT_EQ(Rect(0, 0, 480, 748), stack->frame());  // the model is in place at once
  // position.x through 600, 220 and 240 in 0.5 s: starts beyond the right edge.
  EXPECT_NEAR(360, stack->presentationFrame().origin.x, 1);
  // Half of the 0.5 s, the moment of the middle key value.
  advance(0.25);
  EXPECT_NEAR(-20, stack->presentationFrame().origin.x, 1);  // 20 points too far
  // 0.55 s in sum, so the animation has ended and the presentation must agree with the model.
  advance(0.3);
  EXPECT_NEAR(0, stack->presentationFrame().origin.x, 0.01);
  EXPECT_TRUE(right()->isUserInteractionEnabled());
}

TEST_F(RightSideTest, ASecondDetailReplacesTheWholeStack) {
  start(pf::ui::kOrientationLandscapeLeft);
  openProfile("A");
  advance(0.6);
  auto first = right()->navigationView();
  // A second page gives the old stack a history. Without it the test could not tell replacing the
  // stack from replacing its top page.
  first->pushView(NRPlaceholderDetailView::make(NRDetailRequest{}, Rect(0, 0, 480, 748)), true);
  advance(0.6);
  ASSERT_EQ(2u, first->viewStack().size());
  // No time is advanced between this call and the checks, so the old stack must leave the panel
  // within the call and not at the end of an animation.
  openProfile("B");
  auto second = right()->navigationView();
  ASSERT_NE(first, second);
  EXPECT_FALSE(first->superview());  // gone at once with its history
  EXPECT_EQ(1u, second->viewStack().size());
  auto page = std::dynamic_pointer_cast<NRPlaceholderDetailView>(second->topView());
  ASSERT_TRUE(page);
  EXPECT_EQ("@B", page->subject());
  // Counts the navigation views among the panel's subviews, as the panel may hold views of other
  // kinds. A count of 2 would mean that an old stack was left under the new one.
  int stacks = 0;
  for (const auto& v : right()->subviews()) stacks += std::dynamic_pointer_cast<YLNavigationCtrView>(v) ? 1 : 0;
  EXPECT_EQ(1, stacks);
}

TEST_F(RightSideTest, ARightSwipeOnTheRootClosesThePanel) {
  start(pf::ui::kOrientationLandscapeLeft);
  observeRemoved();
  openProfile("A");
  advance(0.6);
  auto stack = right()->navigationView();
  // The swipe starts at x = 700, on the panel that begins at 544, and goes right. The stack has a
  // single page, so there is nothing to go back to and the panel closes.
  touches_->swipe(inWindow({700, 300}), inWindow({900, 300}));
  // Long before the fade ends: the panel has already given up its navigation view, posted the
  // removal once and stopped taking touches, while the old stack may still be fading.
  advance(0.05);
  EXPECT_FALSE(right()->navigationView());
  EXPECT_EQ(1, removedPosts());
  EXPECT_FALSE(right()->isUserInteractionEnabled());
  advance(0.6);  // faded out and gone
  EXPECT_FALSE(stack->superview());
  EXPECT_FALSE(right()->lastNavigationView());
}

TEST_F(RightSideTest, AnEmptyPanelLetsTouchesThrough) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto below = std::make_shared<pf::ui::View>(Rect(600, 100, 100, 100));
  // The view lies under the panel, inside the panel's area, and the tested point (650, 150) is its
  // centre. A hit on it therefore proves that the empty panel above declined the touch.
  major_->view()->insertSubviewBelow(below, right());
  EXPECT_EQ(below, window_->hitTest(inWindow({650, 150}), nullptr));
  openProfile("A");
  advance(0.6);
  EXPECT_NE(below, window_->hitTest(inWindow({650, 150}), nullptr));
  // The wait after closing lets the fade finish, so the last hit test sees a panel that is empty
  // again.
  right()->rightSideViewClose();
  advance(0.6);
  EXPECT_EQ(below, window_->hitTest(inWindow({650, 150}), nullptr));
}

// The same notification has two effects: in portrait the panel slides from 288 to 544 and keeps
// its detail, in landscape it closes. Both are driven here in one run, with a turn between them.
TEST_F(RightSideTest, DraggingAListMovesThePanelAsideInPortraitAndClosesItInLandscape) {
  start(pf::ui::kOrientationPortrait);
  openProfile("A");
  advance(0.6);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForDisappearSecondPageWhenPortrait);
  // At 0.15 s the presentation must lie strictly between the two positions, which shows that the
  // move is animated; 0.2 s later it has to be finished.
  advance(0.15);
  EXPECT_GT(right()->presentationFrame().origin.x, 288);  // on its way
  EXPECT_LT(right()->presentationFrame().origin.x, 544);
  advance(0.2);
  EXPECT_TRUE(right()->isMoveToMid());
  EXPECT_EQ(Rect(544, 0, 480, 1004), right()->frame());  // 224 points on screen
  // A left swipe brings it back.
  touches_->swipe(inWindow({700, 300}), inWindow({600, 300}));
  advance(0.4);
  EXPECT_FALSE(right()->isMoveToMid());
  EXPECT_EQ(Rect(288, 0, 480, 1004), right()->frame());

  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  advance(1);
  EXPECT_EQ(Rect(544, 0, 480, 748), right()->frame());
  // The navigation view is checked without advancing the clock, as closing releases it at once.
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForDisappearSecondPageWhenPortrait);
  EXPECT_FALSE(right()->navigationView());
}

TEST_F(RightSideTest, TurningToLandscapeEndsTheMidPositionSoALeftSwipeKeepsThePanelInTheWindow) {
  start(pf::ui::kOrientationPortrait);
  openProfile("A");
  advance(0.6);
  // 0.1 s falls inside the move, which the test above still finds on its way at 0.15 s. The flag
  // is expected in both passes, so it is set when the move begins and not when it ends.
  for (const double settle : {1.0, 0.1}) {  // the move aside finished, and still running
    SCOPED_TRACE(settle);
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForDisappearSecondPageWhenPortrait);
    advance(settle);
    ASSERT_TRUE(right()->isMoveToMid());
    ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft, 0));
    advance(1);
    EXPECT_FALSE(right()->isMoveToMid());
    EXPECT_EQ(Rect(544, 0, 480, 748), right()->frame());
    // The gesture that ends the mid position in portrait. If the flag outlived the turn, the panel
    // would take this swipe for a return from the mid position and shift although it is already in
    // place.
    touches_->swipe(inWindow({700, 300}), inWindow({600, 300}));
    advance(1);
    EXPECT_EQ(Rect(544, 0, 480, 748), right()->frame());
    // The presentation frame is compared too, because a leftover animation could show the panel
    // elsewhere while the model frame is right.
    EXPECT_EQ(Rect(544, 0, 480, 748), right()->presentationFrame());
    // A null target view converts to window coordinates. The panel's right edge, 544 + 480 = 1024,
    // coincides with the window's and still counts as contained.
    EXPECT_TRUE(window_->bounds().contains(right()->convertRectToView(right()->bounds(), nullptr)));
    // Back in portrait the panel is in its full position.
    ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait, 0));
    advance(1);
    // The full portrait position is also the state the next pass of the loop starts from.
    EXPECT_FALSE(right()->isMoveToMid());
    EXPECT_EQ(Rect(288, 0, 480, 1004), right()->frame());
  }
}

TEST_F(RightSideTest, RotatingToPortraitWithTheWebPanelOpenMovesThePanelAside) {
  start(pf::ui::kOrientationLandscapeLeft);
  openProfile("A");
  advance(0.6);
  major_->showWebViewController(std::string("http://127.0.0.1:9/page"));
  advance(0.4);
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait);
  advance(1);
  EXPECT_TRUE(right()->isMoveToMid());
  // With the web panel open the turn ends at 544 and not at the usual portrait 288. The detail
  // inside still has to take the new height, from 748 to 1004.
  EXPECT_EQ(Rect(544, 0, 480, 1004), right()->frame());
  EXPECT_EQ(Rect(0, 0, 480, 1004), right()->navigationView()->frame());
}

// However the web panel goes after a turn (its ×, the close request a tap
// posts, the close of the half mode, or a second turn while it slides out),
// the detail under it is laid out for the window as it stands: whole in it.
TEST_F(RightSideTest, AWebPanelThatGoesAfterATurnLeavesTheDetailWholeInTheWindow) {
  // One way of closing the web panel: the name goes into the trace, and half tells the loop to
  // switch the web panel to its half mode before the turn.
  struct Close {
    const char* name;
    bool half;
    std::function<void(NRMajorViewController&)> close;
  };
  const std::vector<Close> closes = {
      {"its ×", false, [](NRMajorViewController& c) { c.iPadWebViewDidClose(); }},
      {"the close request of a banner's tap", false,
       [](NRMajorViewController& c) { c.OnItemClick(std::make_shared<NRClickTimelineBanner>(NRClickItemTypeTimelineBanner)); }},
      {"its ×, half mode", true, [](NRMajorViewController& c) { c.iPadWebViewDidClose(); }},
      {"a tap beside the half mode", true, [](NRMajorViewController& c) { c.iPadWebViewShouldCloseWhenHalfScreen(); }},
  };
  start(pf::ui::kOrientationLandscapeLeft);
  openProfile("A");
  advance(0.6);
  // Two starting orientations, four ways of closing and two timings make 16 passes over one shell
  // and one detail. Each pass must therefore end as it began: turned back to `from`, without a web
  // panel and with the detail still open.
  for (const int from : {pf::ui::kOrientationLandscapeLeft, pf::ui::kOrientationPortrait}) {
    const int to = pf::ui::isPortrait(from) ? pf::ui::kOrientationLandscapeLeft : pf::ui::kOrientationPortrait;
    for (const Close& c : closes) {
      for (const bool turnWhileSliding : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (pf::ui::isPortrait(from) ? " portrait to landscape" : " landscape to portrait") +
                     (turnWhileSliding ? ", turned back and forth as it slides out" : ""));
        ASSERT_EQ(from, pf::ui::Application::sharedApplication().statusBarOrientation());
        major_->showWebViewController(std::string("http://127.0.0.1:9/page"));
        advance(0.4);
        if (c.half) {
          major_->webView()->switchThreeQuarterToHalfScreen(false);
          ASSERT_TRUE(major_->webView()->isAlignWithDetailPage());
        }
        ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(to));
        advance(1);
        c.close(*major_);
        // No time passes between the close and these turns, so they meet the slide-out while it
        // runs. Two turns end in `to` again, which lets both timings share the checks below.
        if (turnWhileSliding) {
          ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(from, 0));
          ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(to, 0));
        }
        advance(1);
        ASSERT_FALSE(major_->webView());
        // The second argument asks for the full position. From landscape to portrait the open web
        // panel had put the panel at 544, so closing it has to bring the panel back to 288.
        EXPECT_EQ(NRRightSideView::panelFrame(to, false), right()->frame());
        EXPECT_EQ(NRRightSideView::panelFrame(to, false), right()->presentationFrame());
        ASSERT_TRUE(right()->navigationView());
        const Rect detail = right()->navigationView()->convertRectToView(right()->navigationView()->bounds(), nullptr);
        EXPECT_EQ(pf::ui::isPortrait(to) ? 1004 : 748, detail.size.height);
        EXPECT_TRUE(window_->bounds().contains(detail)) << detail.origin.x << " " << detail.size.width;
        ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(from));
        advance(1);
        EXPECT_EQ(NRRightSideView::panelFrame(from, false), right()->frame());
      }
    }
    // After eight passes the window is turned for good, so that the next starting orientation
    // finds the state its first assertion demands.
    ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(to));
    advance(1);
  }
}

// A mid position the user chose (a list dragged in portrait) is theirs: a
// web panel opened and closed over it without a turn leaves it aside, and a
// left swipe brings it back.
TEST_F(RightSideTest, TheMidPositionTheUserChoseOutlivesAWebPanel) {
  start(pf::ui::kOrientationPortrait);
  openProfile("A");
  advance(0.6);
  // This stands for the user's drag. The position is asserted before the web panel opens, so what
  // is checked after its close can be traced to the drag and not to the web panel.
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForDisappearSecondPageWhenPortrait);
  advance(1);
  ASSERT_TRUE(right()->isMoveToMid());
  major_->showWebViewController(std::string("http://127.0.0.1:9/page"));
  advance(0.4);
  major_->iPadWebViewDidClose();
  advance(1);
  ASSERT_FALSE(major_->webView());
  EXPECT_TRUE(right()->isMoveToMid());
  EXPECT_EQ(Rect(544, 0, 480, 1004), right()->frame());
  touches_->swipe(inWindow({700, 300}), inWindow({600, 300}));
  advance(0.4);
  EXPECT_EQ(Rect(288, 0, 480, 1004), right()->frame());
}

// Writes pictures for a person to look at. The assertions cover the rendering and writing, not
// what the pictures show.
TEST_F(RightSideTest, PicturesOfThePanel) {
  start(pf::ui::kOrientationLandscapeLeft);
  openProfile("Landscape");
  advance(0.6);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("right_panel_landscape.png")));
  pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait);
  advance(1);
  openProfile("Portrait");
  advance(0.6);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("right_panel_portrait.png")));
  right()->rightSideViewShouldClose();
  advance(0.4);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("right_panel_portrait_mid.png")));
  // Half way through the bounce of a new detail.
  openProfile("Bounce");
  // 0.12 s lies in the first leg of the flight, before the overshoot at 0.25 s, so the picture
  // catches the page still coming in.
  advance(0.12);
  ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("right_panel_bounce.png")));
}

}  // namespace
