/*
 * Checks the frames, pictures, animation and touch handling of the shell's small views against
 * numbers worked out by hand. Each test runs on a fixture that sets up a virtual clock, a fresh
 * application and a key window, and resets the application afterwards, so an orientation set in
 * one test does not reach the next. Layout tests build a view and read its frames, some after
 * layoutIfNeeded; touch tests first add the view to the window, because the injector is bound to
 * that window. Small recording classes stand in for the preview content and the next responder and
 * keep what the view under test hands them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "app_shell/JoloPageControl.h"
#include "app_shell/NRCombineButton.h"
#include "app_shell/NRGaugeView.h"
#include "app_shell/NRLoadingDialog.h"
#include "app_shell/NRNavigationButton.h"
#include "app_shell/NRNullContentView.h"
#include "app_shell/NRPicPreviewView.h"
#include "app_shell/NRTapGestureButton.h"
#include "app_shell/NRUnReadView.h"
#include "app_shell/YLScrollView.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/TouchInjector.h"

// The editor's preview delegate, as far as these tests need one.
class NRPreviewViewDelegate {};

namespace {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

class SmallViewsTest : public shell_test::UiFixture {};

// ---- badge and buttons -----------------------------------------------------

TEST_F(SmallViewsTest, BadgeBubbleWidthFollowsTheTextAndEndsAtTheRightEdge) {
  // One badge serves all the cases, so each must also replace what the previous text and width
  // left behind.
  auto badge = NRUnReadView::initWithFrame(Rect(5, 2, 52, 20));
  struct Case {
    const char* text;
    double rightEdge;
    Rect bubble;
  };
  // The bubble is 25, 32 or 37 points wide for one, two or three characters, and its x is the
  // right edge less that width: "42" at 52 gives 52 - 32 = 20, and "7" at 40 gives 40 - 25 = 15.
  // "99+" and "new" share a frame, so the number of characters decides, not their glyph widths.
  const Case cases[] = {{"7", 52, Rect(27, 0, 25, 20)},
                        {"42", 52, Rect(20, 0, 32, 20)},
                        {"99+", 52, Rect(15, 0, 37, 20)},
                        {"new", 52, Rect(15, 0, 37, 20)},
                        {"7", 40, Rect(15, 0, 25, 20)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.rightEdge));
    // The width goes in before the text because the bubble is expected to end at the width the
    // badge has when setUnRead runs.
    badge->setWidth(c.rightEdge);
    badge->setUnRead(c.text);
    EXPECT_EQ(badge->bubble()->frame(), c.bubble);
    EXPECT_EQ(badge->unReadNum()->frame(), c.bubble.offsetBy(0, -1)) << "the count sits one point higher";
    EXPECT_EQ(badge->unReadNum()->text(), c.text);
    auto image = badge->bubble()->image();
    ASSERT_NE(image, nullptr);
    // The caps keep the rounded ends undistorted while the middle is stretched to any of the three
    // widths.
    EXPECT_TRUE(image->isStretchable());
    EXPECT_EQ(image->leftCapWidth(), 12);
    EXPECT_EQ(image->topCapHeight(), 10);
  }
}

TEST_F(SmallViewsTest, NavigationButtonKeepsItsFramesAndManagesBadgeAndBackground) {
  const Rect icon(20, 14, 40, 40), text(0, 58, 80, 16);
  auto button = NRNavigationButton::initWithFrame(Rect(0, 100, 80, 80), icon, text);
  // The rectangle passed in is far smaller than either frame, which shows that the argument has no
  // influence: the frames given at creation come back unchanged.
  EXPECT_EQ(button->imageRectForContentRect(Rect(3, 3, 10, 10)), icon);
  EXPECT_EQ(button->titleRectForContentRect(Rect(3, 3, 10, 10)), text);
  // The badge hangs on the icon's top edge, 8 points higher: 14 - 8 = 6 here.
  EXPECT_EQ(button->unReadView()->frame(), Rect(5, icon.origin.y - 8, 52, 20));
  EXPECT_EQ(button->backgroundView()->frame(), Rect(0, 0, 80, 80));
  EXPECT_EQ(button->backgroundView()->superview(), nullptr) << "not shown at first";

  button->setUnRead(std::string("5"));
  EXPECT_EQ(button->unReadView()->superview(), button);
  // The background is shown after the badge on purpose. Subviews are drawn in order, so simply
  // appending it would cover the badge; it has to go in at index 0, as the next checks on front
  // and back require.
  button->setBackgroundViewShow(true);
  ASSERT_EQ(button->backgroundView()->superview(), button);
  EXPECT_EQ(button->subviews().front(), button->backgroundView()) << "background at the back";
  EXPECT_EQ(button->subviews().back(), button->unReadView()) << "badge in front";
  const auto countBefore = button->subviews().size();
  button->setBackgroundViewShow(true);  // unchanged: nothing happens
  EXPECT_EQ(button->subviews().size(), countBefore);
  button->setBackgroundViewShow(false);
  EXPECT_EQ(button->backgroundView()->superview(), nullptr);
  // An empty optional, unlike a string, takes the badge out of the button altogether.
  button->setUnRead(std::nullopt);
  EXPECT_EQ(button->unReadView()->superview(), nullptr);
}

TEST_F(SmallViewsTest, CombineButtonDrawsInItsFixedFrames) {
  const Rect icon(10, 8, 24, 24), text(38, 10, 60, 20), bg(0, 0, 110, 40);
  auto full = NRCombineButton::initWithFrame(Rect(0, 0, 110, 40), icon, text, bg);
  auto plain = NRCombineButton::initWithFrame(Rect(0, 0, 110, 40), icon, text);
  // The second bounds are much larger than the button. Equal results for both show that the
  // rectangles are neither scaled nor moved with the bounds.
  for (const Rect& bounds : {Rect(0, 0, 110, 40), Rect(0, 0, 300, 90)}) {
    EXPECT_EQ(full->imageRectForContentRect(full->contentRectForBounds(bounds)), icon);
    EXPECT_EQ(full->titleRectForContentRect(full->contentRectForBounds(bounds)), text);
    EXPECT_EQ(full->backgroundRectForBounds(bounds), bg);
    // A button created without a background rectangle must answer with an empty one, whatever the
    // bounds.
    EXPECT_TRUE(plain->backgroundRectForBounds(bounds).isEmpty()) << "no background drawn";
  }
  EXPECT_TRUE(full->showsTouchWhenHighlighted());
  full->setImage(pf::gfx::Image::filled(24, 24, Color::black()), pf::ui::kControlStateNormal);
  full->setTitle(std::string("转发"), pf::ui::kControlStateNormal);
  // The image and title views get their frames in the layout pass, so it is forced here before
  // they are read.
  full->layoutIfNeeded();
  EXPECT_EQ(full->imageView()->frame(), icon);
  EXPECT_EQ(full->titleLabel()->frame(), text);
}

// ---- placeholder, strip and gauge -------------------------------------------

TEST_F(SmallViewsTest, PlaceholderCentresItsBlockInTheHeightGiven) {
  EXPECT_EQ(NRNullContentView::width(), 400);
  EXPECT_EQ(NRNullContentView::height(), 287);
  struct Case {
    Rect frame;
    double pictureX, pictureY, hintY;
  };
  // Spare height is split evenly: d = (height - 287) / 2, never below 0, is added to the base
  // positions 20 and 227. A height of 488 gives d = 100.5, hence 120.5 and 327.5. The picture's x
  // is (width - 148) / 2 with the fraction dropped, so 481 gives 166 and not 166.5, whereas y
  // keeps its half point.
  const Case cases[] = {{Rect(0, 0, 400, 200), 126, 20, 227},   // too low: from the top
                        {Rect(0, 0, 400, 287), 126, 20, 227},   // exactly the block
                        {Rect(0, 0, 480, 487), 166, 120, 327},  // d = 100
                        {Rect(0, 0, 481, 488), 166, 120.5, 327.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.size.height);
    auto view = NRNullContentView::initWithFrame(c.frame);
    EXPECT_EQ(view->pictureView()->frame(), Rect(c.pictureX, c.pictureY, 148, 162));
    EXPECT_EQ(view->hintLabel()->frame(), Rect(0, c.hintY, c.frame.size.width, 40));
  }
  // Only the height of a later rectangle counts.
  auto view = NRNullContentView::initWithFrame(Rect(0, 0, 400, 287));
  // Of this rectangle only the height 487 is used, giving d = 100 as above. With its width of 10
  // the picture would leave x = 126, and with its origin the view itself would move.
  view->setNullContentViewFrame(Rect(50, 70, 10, 487));
  EXPECT_EQ(view->pictureView()->frame().origin, Point(126, 120));
  EXPECT_EQ(view->hintLabel()->frame().origin.y, 327);
  EXPECT_EQ(view->frame(), Rect(0, 0, 400, 287)) << "the owner sets the frame";
  view->setHintText("暂无内容");
  EXPECT_EQ(view->hintLabel()->text(), "暂无内容");
  // Zero lines means no limit, so a long hint can wrap.
  EXPECT_EQ(view->hintLabel()->numberOfLines(), 0);
  EXPECT_NE(view->pictureView()->image(), nullptr);
}

TEST_F(SmallViewsTest, LoadingStripPlacesItsStateIconLeftOfTheTitle) {
  auto strip = NRLoadingDialog::initWithFrame(Rect(0, 0, 480, 28), "更新了5条微博", NRLoadingDialog::kStateSuccess);
  strip->layoutIfNeeded();
  // The expected position is derived from the text measured in the label's own font, so the test
  // does not depend on the metrics of a particular font.
  const double textWidth = pf::gfx::sizeWithFont("更新了5条微博", *strip->titleLabel()->font()).width;
  // The title is centred in 480 points and the icon starts 30 points before it. Being 16 wide, it
  // leaves a gap of 14. Its y is (28 - 18) / 2 + 1 = 6, one point below the middle.
  EXPECT_EQ(strip->stateImageView()->frame(), Rect((480 - textWidth) / 2 - 30, (28 - 18) / 2.0 + 1, 16, 18));
  EXPECT_EQ(strip->stateImageView()->image(), pf::gfx::imageNamed(NRLoadingDialog::kSuccessImageName));
  auto bg = strip->backgroundView()->image();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->leftCapWidth(), 100);
  EXPECT_EQ(bg->topCapHeight(), 10);

  struct Case {
    int state;
    const char* expected;
  };
  // The order matters, since all cases use the same strip. State 3 expects the error icon only
  // because the error case ran just before it, and state 0 the success icon for the same reason.
  const Case cases[] = {{NRLoadingDialog::kStateError, NRLoadingDialog::kErrorImageName},
                        {3, NRLoadingDialog::kErrorImageName},  // other states keep the icon
                        {NRLoadingDialog::kStateSuccess, NRLoadingDialog::kSuccessImageName},
                        {0, NRLoadingDialog::kSuccessImageName}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    strip->setTitle("网络错误", c.state);
    strip->layoutIfNeeded();
    EXPECT_EQ(strip->stateImageView()->image(), pf::gfx::imageNamed(c.expected));
    const double w = pf::gfx::sizeWithFont("网络错误", *strip->titleLabel()->font()).width;
    // A new title has another width, so the icon must move along with it and not stay where the
    // first text put it.
    EXPECT_DOUBLE_EQ(strip->stateImageView()->frame().origin.x, (480 - w) / 2 - 30);
  }
}

TEST_F(SmallViewsTest, LoadingStripSlidesDownHoldsAndSlidesBack) {
  auto strip = NRLoadingDialog::initWithFrame(Rect(0, 0, 480, 28), "更新了3条微博", NRLoadingDialog::kStateSuccess);
  window_->addSubview(strip);
  const Rect start(0, -28, 480, 28), end(0, 0, 480, 28);
  // The strip slides down for 0.9 s, holds for 0.6 s and starts back at 1.5 s. The advances below
  // add up to 0.45, 0.95, 1.45, 2.0 and 2.5 s.
  strip->showDialogWithRect(start, end, 0.9, 0.6);
  // The model frame takes the target value at once. What is on screen during the movement is read
  // from presentationFrame.
  EXPECT_EQ(strip->frame(), end);
  advance(0.45);
  const double midDown = strip->presentationFrame().origin.y;
  // The way is 28 points long, so -14 is its middle.
  EXPECT_GT(midDown, -14) << "ease-out: more than half way at half time";
  EXPECT_LT(midDown, 0);
  advance(0.5);  // 0.95: down, holding
  EXPECT_NEAR(strip->presentationFrame().origin.y, 0, 0.01);
  advance(0.5);  // 1.45: still holding
  EXPECT_NEAR(strip->presentationFrame().origin.y, 0, 0.01);
  // While holding, the model frame is a thousandth of a point off the end position, too little to
  // see; hence the separate tight tolerance here and the looser 0.01 for the presentation frame.
  EXPECT_NEAR(strip->frame().origin.y, 0.001, 1e-9);
  advance(0.1 + 0.45);  // 2.0: half way back, ease-in: less than half way
  const double midUp = strip->presentationFrame().origin.y;
  EXPECT_GT(midUp, -14);
  EXPECT_LT(midUp, 0);
  advance(0.5);
  // By 2.5 s the return has ended, so the model and presentation frames must agree again.
  EXPECT_EQ(strip->frame(), start);
  EXPECT_EQ(strip->presentationFrame(), start);
}

TEST_F(SmallViewsTest, GaugeCentresTextAloneOrWithItsIndicator) {
  auto gauge = NRGaugeView::initWithFrame(Rect(0, 0, 300, 44));
  const std::string text = "正在加载...";
  // The text is measured with the label's font and line break mode in the gauge's full width, with
  // practically unlimited height, so that it breaks as it would in the label.
  const Size t = pf::gfx::sizeWithFont(text, *gauge->titleLabel()->font(), {300, 1e9},
                                       gauge->titleLabel()->lineBreakMode());

  gauge->setTitle(text, false);
  gauge->layoutIfNeeded();
  EXPECT_TRUE(gauge->activityView()->isHidden());
  EXPECT_FALSE(gauge->activityView()->isAnimating());
  // Both coordinates are cut to whole points, so the label does not begin between two points.
  EXPECT_EQ(gauge->titleLabel()->frame().origin, Point(std::trunc((300 - t.width) / 2), std::trunc((44 - t.height) / 2)));

  gauge->setTitle(text, true);
  gauge->layoutIfNeeded();
  auto ind = gauge->activityView();
  EXPECT_FALSE(ind->isHidden());
  EXPECT_TRUE(ind->isAnimating());
  EXPECT_EQ(ind->frame().size, Size(20, 20)) << "small grey style";
  // Indicator (20), gap (5) and text are centred as one group. With a text 100 wide the group
  // takes 125, the indicator starts at 87.5 and the label at 112.5, cut to 112.
  const double ix = (300 - (20 + 5 + t.width)) / 2;
  EXPECT_DOUBLE_EQ(ind->frame().origin.x, ix);
  // The 20 point indicator is centred in the height of 44: (44 - 20) / 2 = 12.
  EXPECT_DOUBLE_EQ(ind->frame().origin.y, 12);
  EXPECT_EQ(gauge->titleLabel()->frame().origin, Point(std::trunc(ix + 25), std::trunc((44 - t.height) / 2)));
  // The group is centred: equal room on both sides (within the rounding).
  const double left = ind->frame().minX();
  const double right = 300 - (gauge->titleLabel()->frame().minX() + t.width);
  // The indicator keeps its fraction but the label's x is truncated, so the two margins can differ
  // by less than a point: 87.5 against 88 for a text 100 wide.
  EXPECT_NEAR(left, right, 1.0);
}

// ---- preview overlay and tap view --------------------------------------------

class RecordingPreview : public NRPicPreviewContent {
 public:
  // The view takes the frame handed to the maker, so reading it back shows the place the overlay
  // chose.
  explicit RecordingPreview(const Rect& frame) : view_(std::make_shared<pf::ui::View>(frame)) {}
  std::shared_ptr<pf::ui::View> view() const override { return view_; }
  void addImage(const std::shared_ptr<const pf::gfx::Image>& image) override { images.push_back(image); }
  void setDelegate(std::weak_ptr<NRPreviewViewDelegate> d) override { delegate = std::move(d); }
  std::shared_ptr<pf::ui::View> view_;
  std::vector<std::shared_ptr<const pf::gfx::Image>> images;
  std::weak_ptr<NRPreviewViewDelegate> delegate;
};

TEST_F(SmallViewsTest, PreviewOverlayTakesTheScreenOfTheOrientation) {
  std::shared_ptr<RecordingPreview> made;
  // The maker is replaced for the whole class, and setPreviewMaker returns the one before it. The
  // lambda keeps a reference to the local variable made, so it must not stay installed beyond this
  // test.
  auto previous = NRPicPreviewView::setPreviewMaker([&](const Rect& frame) {
    made = std::make_shared<RecordingPreview>(frame);
    return made;
  });
  auto picture = pf::gfx::Image::filled(300, 200, Color::rgb255(200, 30, 30));
  auto delegate = std::make_shared<NRPreviewViewDelegate>();
  auto overlay = NRPicPreviewView::initWithFrame(Rect(0, 0, 10, 10), picture, delegate);
  // The old maker goes back right after the overlay is built and ahead of the first ASSERT, which
  // would leave the function on failure.
  NRPicPreviewView::setPreviewMaker(previous);

  ASSERT_NE(made, nullptr);
  EXPECT_EQ(overlay->frame(), Rect(0, 0, 768, 1004)) << "the size asked for is ignored";
  EXPECT_EQ(overlay->backgroundView()->frame(), Rect(0, 0, 768, 1004));
  EXPECT_DOUBLE_EQ(overlay->backgroundView()->alpha(), 0.5);
  // The content keeps its size of 638 x 713 in both orientations; only its origin changes, from
  // (65, 134) in portrait to (194, 10) in landscape.
  EXPECT_EQ(made->view_->frame(), Rect(65, 134, 638, 713));
  ASSERT_EQ(made->images.size(), 1u);
  EXPECT_EQ(made->images[0], picture);
  EXPECT_EQ(made->delegate.lock(), delegate);
  EXPECT_EQ(overlay->picture(), picture);

  // The rotation is announced to the overlay directly; the application's own orientation stays
  // portrait until it is set further down.
  overlay->willRotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft);
  EXPECT_EQ(overlay->frame(), Rect(0, 0, 1024, 748));
  EXPECT_EQ(overlay->backgroundView()->frame(), Rect(0, 0, 1024, 748));
  EXPECT_EQ(made->view_->frame(), Rect(194, 10, 638, 713));

  // This was the last strong reference, so the overlay's weak one now yields null.
  delegate.reset();
  EXPECT_EQ(overlay->delegate(), nullptr) << "the delegate is not retained";

  // Made in landscape from the start; without a maker a plain picture view stands in.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationLandscapeRight);
  auto plain = NRPicPreviewView::initWithFrame(Rect(), picture, {});
  EXPECT_EQ(plain->frame(), Rect(0, 0, 1024, 748));
  auto shown = std::dynamic_pointer_cast<pf::ui::ImageView>(plain->preview()->view());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->frame(), Rect(194, 10, 638, 713));
  EXPECT_EQ(shown->image(), picture);
}

TEST_F(SmallViewsTest, TapViewReportsTapsToLiveTargets) {
  auto view = NRTapGestureButton::initWithFrame(Rect(100, 100, 80, 80));
  window_->addSubview(view);
  // The owner's value is of no interest. It serves as a lifetime token: the handler is to fire
  // only while this object exists.
  auto owner = std::make_shared<int>(0);
  int taps = 0;
  view->addTapGestureTarget(owner, [&](pf::ui::GestureRecognizer&) { ++taps; });
  ASSERT_EQ(view->gestureRecognizers().size(), 1u);
  pf::ui::TouchInjector touches(window_, clock_);
  // The view covers 100 to 180 in both directions, so this is its centre.
  touches.tap({140, 140});
  advance(1);
  EXPECT_EQ(taps, 1);
  touches.tap({20, 20});  // outside
  advance(1);
  EXPECT_EQ(taps, 1);
  // The handler itself captures only taps, which is still alive, so a call after this point would
  // be counted and make the last check fail.
  owner.reset();
  touches.tap({140, 140});
  advance(1);
  EXPECT_EQ(taps, 1) << "a gone target hears nothing";
}

// ---- emoticon paging ---------------------------------------------------------

TEST_F(SmallViewsTest, PageControlGivesItsDotViewsThePictures) {
  auto control = JoloPageControl::initWithFrame(Rect(0, 0, 200, 36));
  control->setNumberOfPages(4);
  EXPECT_TRUE(control->subviews().empty()) << "no pictures: the usual dots";
  auto normal = pf::gfx::Image::filled(8, 8, Color::rgb255(180, 180, 180));
  auto current = pf::gfx::Image::filled(8, 8, Color::rgb255(40, 40, 40));
  control->setNormalImage(normal);
  control->setHighLightImage(current);
  // The dots are compared after the page changes, so the views must be updated by setCurrentPage
  // as well as by the image setters.
  control->setCurrentPage(2);
  ASSERT_EQ(control->subviews().size(), 4u);
  for (long i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto dot = std::dynamic_pointer_cast<pf::ui::ImageView>(control->subviews()[i]);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->image(), i == 2 ? current : normal);
    const Rect r = control->rectForDotAtIndex(i);
    // Centres are compared, not frames, so the pictures need not have the size of the dot's
    // rectangle.
    EXPECT_EQ(dot->center(), Point(r.midX(), r.midY()));
  }
  control->setNumberOfPages(2);  // the current page is clamped to 1
  ASSERT_EQ(control->subviews().size(), 2u);
  EXPECT_EQ(std::dynamic_pointer_cast<pf::ui::ImageView>(control->subviews()[1])->image(), current);

  // A tap on the left half goes one page back and the pictures follow.
  window_->addSubview(control);
  pf::ui::TouchInjector touches(window_, clock_);
  // The control is 200 wide, so x = 20 lies in its left half, and the page goes from 1 to 0.
  touches.tap({20, 18});
  EXPECT_EQ(control->currentPage(), 0);
  EXPECT_EQ(std::dynamic_pointer_cast<pf::ui::ImageView>(control->subviews()[0])->image(), current);
  EXPECT_EQ(std::dynamic_pointer_cast<pf::ui::ImageView>(control->subviews()[1])->image(), normal);
}

TEST_F(SmallViewsTest, FacesLieOutsideTheFourthPageAndThePagesRightMargin) {
  struct Case {
    double width;
    Point p;
    bool onFace;
  };
  // Points are in content coordinates: the page is x divided by the width, the offset its
  // remainder. A face needs an offset of at most width - 8, a y of at most 244 (334 on pages 1024
  // wide) and a page other than the fourth. For x = 768 + 760.5 the remainder is 760.5, above 760,
  // so there is no face; cutting it to 760 first would wrongly find one.
  const Case cases[] = {
      {768, {10, 10}, true},        {768, {760, 10}, true},     // offset 760 = 768 - 8
      {768, {761, 10}, false},      {768, {10, 244}, true},     // last 8 points; bottom edge
      {768, {10, 245}, false},      {768, {768 + 5, 100}, true},  // second page
      {768, {3 * 768 + 5, 100}, false},                           // fourth page
      {768, {4 * 768 + 5, 100}, true},                            // fifth page
      {1024, {10, 334}, true},      {1024, {10, 335}, false},   // wide pages reach lower
      {1024, {3 * 1024 + 100, 10}, false}, {1024, {1016, 10}, true}, {1024, {1017, 10}, false},
      // The offset in the page is the remainder of the exact x: the quarter
      // point past the last face column at each page's right edge holds none.
      {768, {760.5, 10}, false},    {768, {760.25, 10}, false}, {768, {759.75, 10}, true},
      {768, {768 + 760.5, 10}, false}, {768, {768 + 760, 10}, true}, {768, {4 * 768 + 760.9, 10}, false},
      {1024, {1016.5, 10}, false},  {1024, {1024 + 1016.75, 10}, false}, {1024, {1024 + 1016, 10}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + ": " + std::to_string(c.p.x) + ", " + std::to_string(c.p.y));
    // The frame's width alone tells the view which page size applies; the height is 300 in every
    // case.
    auto scroll = YLScrollView::initWithFrame(Rect(0, 0, c.width, 300));
    EXPECT_EQ(scroll->isOnFace(c.p), c.onFace);
  }
}

// The emoticon keyboard as the scroll view's next responder.
class KeyboardStandIn : public pf::ui::View {
 public:
  using pf::ui::View::View;
  // None of these overrides calls the base class, so the events end here and each one received is
  // recorded exactly once.
  void touchesBegan(const pf::ui::TouchSet&, const pf::ui::Event&) override { events.push_back("began"); }
  void touchesMoved(const pf::ui::TouchSet&, const pf::ui::Event&) override { events.push_back("moved"); }
  void touchesEnded(const pf::ui::TouchSet&, const pf::ui::Event&) override { events.push_back("ended"); }
  void touchesCancelled(const pf::ui::TouchSet&, const pf::ui::Event&) override { events.push_back("cancelled"); }
  std::vector<std::string> events;
};

TEST_F(SmallViewsTest, FaceTouchesReachTheKeyboardOnceEachAndKeepThePoint) {
  auto keyboard = std::make_shared<KeyboardStandIn>(Rect(0, 600, 768, 300));
  window_->addSubview(keyboard);
  auto scroll = YLScrollView::initWithFrame(Rect(0, 0, 768, 300));
  scroll->setContentSize({4 * 768, 300});
  scroll->setPagingEnabled(true);
  keyboard->addSubview(scroll);
  scroll->setContentOffset({768, 0});  // second page
  // Scrolling is switched off beforehand so that the check after the touch shows a real change.
  scroll->setScrollEnabled(false);
  scroll->setIsFace(true);

  pf::ui::TouchInjector touches(window_, clock_);
  // The keyboard starts at y = 600, so the touch is at y = 50 in the scroll view. With the second
  // page showing, its content x is 768 + 100, and the offset in the page is 100 again.
  const int id = touches.down({100, 650});
  EXPECT_TRUE(scroll->isScrollEnabled()) << "a touch enables scrolling";
  EXPECT_FALSE(scroll->isFace());
  EXPECT_EQ(scroll->faceOriginalPoint(), Point(100, 50)) << "offset in the page, y";
  touches.move(id, {102, 652});
  EXPECT_TRUE(scroll->isDraged());
  touches.up(id);
  EXPECT_FALSE(scroll->isDraged());
  // The whole list is compared, so an event that arrived twice, say by the scroll view's own
  // forwarding and again through the responder chain, would fail here.
  EXPECT_EQ(keyboard->events, (std::vector<std::string>{"began", "moved", "ended"}));

  // Off the faces (the page's last 8 points): the point is not kept.
  keyboard->events.clear();
  // The offset 764 lies beyond the limit of 760, so this touch must leave the point from the first
  // one in place.
  const int other = touches.down({764, 650});
  touches.up(other);
  EXPECT_EQ(scroll->faceOriginalPoint(), Point(100, 50));
  EXPECT_EQ(keyboard->events.front(), "began") << "the scroll view passes it on too";
}

}  // namespace
