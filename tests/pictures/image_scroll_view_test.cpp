// The zoom view: fit and limits, centring, taps to the owner, double-tap
// zoom and the locked middle-size scale.

#include <gtest/gtest.h>

#include <algorithm>

#include "../ui/UiTestSupport.h"
#include "pf/gfx/Image.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/TouchInjector.h"
#include "pictures/ImageScrollView.h"
#include "pictures/ImageScrollViewDelegate.h"

using pf::gfx::Rect;

namespace {

struct Owner : ImageScrollViewDelegate, pf::ui::ScrollViewDelegate {
  std::weak_ptr<ImageScrollView> view;
  int closes = 0, clicks = 0, forwarded = 0;
  bool answersClicked = false, answersTouches = false;
  void scrollViewClose() override { ++closes; }
  bool respondsToScrollViewClicked() const override { return answersClicked; }
  bool respondsToTouchesOnImageViewEnded() const override { return answersTouches; }
  void scrollViewClicked() override { ++clicks; }
  void touchesOnImageViewEnded(const pf::ui::TouchSet&, const pf::ui::Event&) override { ++forwarded; }
  std::shared_ptr<pf::ui::View> viewForZoomingInScrollView(pf::ui::ScrollView&) override {
    auto v = view.lock();
    return v ? v->imageView() : nullptr;
  }
};

class ImageScrollViewTest : public pf::ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = makeWindow();
    view_ = std::make_shared<ImageScrollView>(Rect(0, 0, 400, 300));
    owner_ = std::make_shared<Owner>();
    owner_->view = view_;
    view_->setDelegate(owner_);
    view_->setImageScrollDelegate(owner_);
    window_->addSubview(view_);
  }
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<ImageScrollView> view_;
  std::shared_ptr<Owner> owner_;
};

struct FitCase {
  int w, h;
  bool widthOnly;
  double scale, minZoom, maxZoom;
};

TEST_F(ImageScrollViewTest, FitsAndLimitsTheZoom) {
  const FitCase cases[] = {
      {200, 100, false, 1.0, 0.5, 2.0},      // smaller: never enlarged
      {800, 300, false, 0.5, 0.5, 2.0},      // width decides
      {400, 1200, false, 0.25, 0.25, 2.0},   // height decides, lower limit follows
      {400, 1200, true, 1.0, 0.5, 2.0},      // width only
      {1600, 300, true, 0.25, 0.25, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << (c.widthOnly ? " width" : ""));
    view_->displayImage(pf::gfx::Image::filled(c.w, c.h, pf::gfx::Color{1, 0, 0}), false);
    if (c.widthOnly) view_->setImageFitScreenHorizontally();
    EXPECT_DOUBLE_EQ(view_->zoomScale(), c.scale);
    EXPECT_DOUBLE_EQ(view_->minimumZoomScale(), c.minZoom);
    EXPECT_DOUBLE_EQ(view_->maximumZoomScale(), c.maxZoom);
    EXPECT_DOUBLE_EQ(view_->imageView()->frame().size.width, c.w * c.scale);
  }
}

TEST_F(ImageScrollViewTest, CentresASmallPictureAndShowsTheTopOfATallOne) {
  view_->displayImage(pf::gfx::Image::filled(200, 100, pf::gfx::Color{1, 0, 0}), true);
  view_->layoutIfNeeded();
  EXPECT_EQ(view_->imageView()->frame(), Rect(100, 100, 200, 100));
  EXPECT_DOUBLE_EQ(view_->imageView()->alpha(), 1.0);
  view_->displayImage(pf::gfx::Image::filled(400, 2000, pf::gfx::Color{0, 1, 0}), false);
  view_->setImageFitScreenHorizontally();
  view_->setContentOffset({0, 500});
  view_->scrollImageToTop();
  EXPECT_DOUBLE_EQ(view_->contentOffset().y, 0);
}

TEST_F(ImageScrollViewTest, TapsGoToTheOwner) {
  pf::ui::TouchInjector touch(window_, clock_);
  view_->displayImage(pf::gfx::Image::filled(200, 100, pf::gfx::Color{1, 0, 0}), false);
  view_->layoutIfNeeded();
  // A single tap is answered once no second tap can follow.
  touch.tap({20, 20});
  EXPECT_EQ(owner_->closes, 0);
  touch.wait(pf::ui::TapGestureRecognizer::kMaximumTapInterval + 0.01);
  EXPECT_EQ(owner_->closes, 1);
  view_->setSpaceClickCloseView(false);
  owner_->answersClicked = true;
  touch.wait(1);
  touch.tap({20, 20});
  touch.wait(1);
  EXPECT_EQ(owner_->closes, 1);
  EXPECT_EQ(owner_->clicks, 1);
  // A double tap outside the picture does nothing; on it, it toggles 1.0 and 2.0.
  touch.tap({20, 20}, 2);
  touch.wait(1);
  EXPECT_DOUBLE_EQ(view_->zoomScale(), 1.0);
  touch.tap({200, 150}, 2);
  touch.wait(1);
  EXPECT_DOUBLE_EQ(view_->zoomScale(), 2.0);
  view_->layoutIfNeeded();
  const auto f = view_->imageView()->frame();
  touch.tap({f.midX() - view_->contentOffset().x, f.midY() - view_->contentOffset().y}, 2);
  touch.wait(1);
  EXPECT_DOUBLE_EQ(view_->zoomScale(), 1.0);
  // The first tap of a double tap is no click.
  EXPECT_EQ(owner_->clicks, 1);
  // An owner that takes the touches gets them all, at once.
  owner_->answersTouches = true;
  touch.tap({20, 20});
  EXPECT_EQ(owner_->forwarded, 1);
  EXPECT_EQ(owner_->clicks, 1);
}

// An owner that closes on a single tap (the full-size viewer) stays open
// through a double tap, which zooms the picture.
TEST_F(ImageScrollViewTest, ADoubleTapZoomsWithoutClosing) {
  pf::ui::TouchInjector touch(window_, clock_);
  view_->displayImage(pf::gfx::Image::filled(800, 600, pf::gfx::Color{1, 0, 0}), false);
  view_->setZoomScale(1.0);
  view_->layoutIfNeeded();
  touch.tap({200, 150}, 2);
  touch.wait(1);
  EXPECT_EQ(owner_->closes, 0);
  EXPECT_DOUBLE_EQ(view_->zoomScale(), 2.0);
  touch.tap({200, 150});
  touch.wait(1);
  EXPECT_EQ(owner_->closes, 1);
}

// A tall picture fitted below its own size: the first double tap zooms it to
// 1.0 and the second to 2.0; while it is narrower than the view it stays
// centred across it (not pinned to the left edge), and back at 1.0 again.
TEST_F(ImageScrollViewTest, ADoubleTapKeepsANarrowPictureCentred) {
  pf::ui::TouchInjector touch(window_, clock_);
  view_->displayImage(pf::gfx::Image::filled(100, 600, pf::gfx::Color{1, 0, 0}), false);
  view_->layoutIfNeeded();
  ASSERT_DOUBLE_EQ(view_->zoomScale(), 0.5);
  const double steps[] = {1.0, 2.0, 1.0};
  for (double scale : steps) {
    SCOPED_TRACE(scale);
    auto shown = view_->imageView()->convertRectToView(view_->imageView()->bounds(), window_.get());
    touch.tap({shown.midX(), std::clamp(shown.midY(), 10.0, 290.0)}, 2);
    touch.wait(1);
    EXPECT_DOUBLE_EQ(view_->zoomScale(), scale);
    shown = view_->imageView()->convertRectToView(view_->imageView()->bounds(), window_.get());
    EXPECT_NEAR(shown.size.width, 100 * scale, 1e-6);
    EXPECT_NEAR(shown.midX(), 200, 1e-6);
  }
  EXPECT_EQ(owner_->closes, 0);
}

TEST_F(ImageScrollViewTest, LockedMiddleScaleShrinksTheFrame) {
  view_->displayImage(pf::gfx::Image::filled(800, 200, pf::gfx::Color{1, 0, 0}), false);
  view_->lockTheMidImageScale();
  EXPECT_DOUBLE_EQ(view_->zoomScale(), 0.5);
  EXPECT_DOUBLE_EQ(view_->minimumZoomScale(), 0.5);
  EXPECT_DOUBLE_EQ(view_->maximumZoomScale(), 0.5);
  EXPECT_EQ(view_->frame(), Rect(0, 100.5, 400, 102));
  view_->setZoomScale(2.0);
  EXPECT_DOUBLE_EQ(view_->zoomScale(), 0.5);
}

}  // namespace
