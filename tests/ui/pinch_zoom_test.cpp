// Pinch zoom in scroll views: two touches scale the delegate's view, past
// the limits at half pace while bouncing and back inside on release.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TouchInjector.h"

namespace {

using pf::ui::testing::R;

// Counts the zoom callbacks and keeps the scale reported at the end, so a test can tell a pinch
// that never began from one that began and left the scale alone.
struct ZoomDelegate : pf::ui::ScrollViewDelegate {
  // The view offered for zooming. A test may set it to null, and the scroll view then has nothing
  // to scale.
  std::shared_ptr<pf::ui::View> content;
  int willBegin = 0, didZoom = 0, didEnd = 0;
  double endScale = 0;
  std::shared_ptr<pf::ui::View> viewForZoomingInScrollView(pf::ui::ScrollView&) override { return content; }
  void scrollViewWillBeginZooming(pf::ui::ScrollView&, pf::ui::View*) override { ++willBegin; }
  void scrollViewDidZoom(pf::ui::ScrollView&) override { ++didZoom; }
  void scrollViewDidEndZooming(pf::ui::ScrollView&, pf::ui::View*, double scale) override {
    ++didEnd;
    endScale = scale;
  }
};

// A 400 by 400 scroll view whose content is the same size at scale 1, with limits of 0.5 and 2, so
// the content width at any scale is 400 times that scale.
class PinchZoomTest : public pf::ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = makeWindow();
    scroll_ = std::make_shared<pf::ui::ScrollView>(R(0, 0, 400, 400));
    delegate_ = std::make_shared<ZoomDelegate>();
    delegate_->content = std::make_shared<pf::ui::View>(R(0, 0, 400, 400));
    scroll_->addSubview(delegate_->content);
    scroll_->setDelegate(delegate_);
    scroll_->setMinimumZoomScale(0.5);
    scroll_->setMaximumZoomScale(2.0);
    window_->addSubview(scroll_);
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<pf::ui::ScrollView> scroll_;
  std::shared_ptr<ZoomDelegate> delegate_;
  std::unique_ptr<pf::ui::TouchInjector> touches_;
};

TEST_F(PinchZoomTest, PinchesBetweenTheLimits) {
  struct Case {
    double from, to, scale;
  };
  // The expected scale is to / from, held to the limits: 150 / 100 gives 1.5, 300 / 100 is cut to
  // 2, and 50 / 200 = 0.25 is raised to 0.5.
  const Case cases[] = {{100, 150, 1.5}, {100, 300, 2.0}, {200, 50, 0.5}, {200, 160, 0.8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    scroll_->setZoomScale(1.0);
    // Cleared after the scale is reset, so that only callbacks from the pinch are counted.
    delegate_->willBegin = delegate_->didZoom = delegate_->didEnd = 0;
    touches_->pinch({200, 200}, c.from, c.to);
    EXPECT_NEAR(scroll_->zoomScale(), c.scale, 1e-9);
    EXPECT_EQ(delegate_->willBegin, 1);
    // More than one report shows that the scale follows the fingers during the gesture.
    EXPECT_GT(delegate_->didZoom, 1);
    EXPECT_EQ(delegate_->didEnd, 1);
    EXPECT_NEAR(delegate_->endScale, c.scale, 1e-9);
    EXPECT_NEAR(scroll_->contentSize().width, 400 * c.scale, 1e-6);
    EXPECT_FALSE(scroll_->isZooming());
    touches_->wait(1);
  }
}

TEST_F(PinchZoomTest, PastTheLimitWhileBouncingBackOnRelease) {
  auto ids = touches_->down(std::vector<pf::gfx::Point>{{150, 200}, {250, 200}});
  touches_->wait(0.05);
  touches_->move(ids, {{50, 200}, {350, 200}});  // scale 3
  EXPECT_TRUE(scroll_->isZooming());
  EXPECT_NEAR(scroll_->zoomScale(), 2.5, 1e-9);  // 2 + (3 - 2) / 2
  touches_->up(ids);
  // Read with no time passed since the release: the scale is at the limit at once, not only after
  // an animation.
  EXPECT_NEAR(scroll_->zoomScale(), 2.0, 1e-9);
  EXPECT_NEAR(delegate_->endScale, 2.0, 1e-9);
  // Without bouncing the scale stays inside the limits.
  scroll_->setBouncesZoom(false);
  // The first half leaves the scale at 2, where the check below would hold even if the pinch did
  // nothing.
  scroll_->setZoomScale(1.0);
  touches_->wait(1);
  ids = touches_->down(std::vector<pf::gfx::Point>{{150, 200}, {250, 200}});
  touches_->wait(0.05);
  touches_->move(ids, {{50, 200}, {350, 200}});
  EXPECT_NEAR(scroll_->zoomScale(), 2.0, 1e-9);
  touches_->up(ids);
}

TEST_F(PinchZoomTest, LockedOrViewlessZoomIsNotPinched) {
  // Equal limits leave no range, so the pinch must not even begin.
  scroll_->setMinimumZoomScale(0.7);
  scroll_->setMaximumZoomScale(0.7);
  scroll_->setZoomScale(0.7);
  delegate_->willBegin = 0;
  touches_->pinch({200, 200}, 100, 300);
  EXPECT_NEAR(scroll_->zoomScale(), 0.7, 1e-9);
  EXPECT_EQ(delegate_->willBegin, 0);
  scroll_->setMaximumZoomScale(2);
  // The limits now allow 0.7 to 2, so only the missing view can stop this pinch.
  delegate_->content = nullptr;
  touches_->wait(1);
  touches_->pinch({200, 200}, 100, 300);
  EXPECT_NEAR(scroll_->zoomScale(), 0.7, 1e-9);
  // One finger never pinches.
  delegate_->content = std::make_shared<pf::ui::View>(R(0, 0, 400, 400));
  touches_->wait(1);
  touches_->drag({100, 100}, {300, 300});
  // Not cleared since before the first pinch, so this zero covers all three attempts.
  EXPECT_EQ(delegate_->willBegin, 0);
  EXPECT_NEAR(scroll_->zoomScale(), 0.7, 1e-9);
}

}  // namespace
