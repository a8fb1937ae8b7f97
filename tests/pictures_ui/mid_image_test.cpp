// The landscape middle-size panel on the shell: nothing in portrait, the
// default picture's sizes, the slide-in with a download that ends during it,
// errors, taps and swipes, one panel at a time, and pictures of it.

#include <gtest/gtest.h>

#include "ViewerTestSupport.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/ImageView.h"
#include "pictures/ImageScrollView.h"
#include "pictures_ui/NRLargerImageController.h"
#include "pictures_ui/NRMidImageController.h"

using nrtest::HttpHold;
using nrtest::HttpReply;
using pf::gfx::Color;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

class MidImageTest : public viewers_test::ViewerFixture {
 protected:
  std::shared_ptr<NRMidImageController> show(const std::string& url, Size defaultSize = {200, 150}) {
    major_->showImageView(url, message(8001, "u200"), pf::gfx::Image::filled(int(defaultSize.width),
                                                                             int(defaultSize.height),
                                                                             Color{0.6, 0.6, 0.65, 1}),
                          1);
    return std::dynamic_pointer_cast<NRMidImageController>(major_->midImageController());
  }
  void holdReplies(const std::string& body) {
    server_.setHandler([body](const nrtest::HttpRequestRecord&) {
      auto r = HttpReply::ok(body);
      r.holdBeforeHead = HttpHold::untilReleased();
      return r;
    });
  }
  static std::string orange(int w, int h) { return image_test::pngBytes(w, h, Color{0.95, 0.55, 0.1, 1}); }
};

TEST_F(MidImageTest, DefaultPictureSizes) {
  struct Case {
    Size image;
    Rect frame;
  };
  const Size panel{480, 748};
  const Case cases[] = {
      {{100, 80}, Rect(55, (748 - 370 + 1.5) / 2, 370, 370)},       // small: a square, no bonus point
      {{600, 300}, Rect(55, (748 - 185 + 1.5) / 2, 370, 186)},      // scaled to 370, one bonus point
      {{300, 400}, Rect(90, (748 - 400 + 1.5) / 2, 300, 400)},      // narrower: kept
      {{300, 900}, Rect(90, 0, 300, 900)},                          // higher than the panel: at the top
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.image.width << "x" << c.image.height);
    EXPECT_EQ(NRMidImageController::defaultImageFrame(c.image, panel), c.frame);
  }
}

TEST_F(MidImageTest, NothingInPortrait) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(orange(10, 10)); });
  start(pf::ui::kOrientationPortrait);
  auto panel = NRMidImageController::create(pic("mid-portrait"), message(1, "u1"), nullptr);
  panel->view();
  settle();
  EXPECT_FALSE(panel->imageScrollView());
  EXPECT_FALSE(panel->requestContext());
  EXPECT_FALSE(panel->isLoading());
  EXPECT_EQ(server_.requestCount(), 0u);
  // The empty dark panel where the shell puts it.
  major_->view()->addSubview(panel->view());
  pf::ui::Renderer::writePNG(*window_, artefact("mid_portrait_empty.png"));
  auto shot = pf::ui::Renderer::renderView(*window_);
  const auto c = shot->pixelColor(10, 500);
  EXPECT_LT(c.r + c.g + c.b, 0.6);
  panel->view()->removeFromSuperview();
}

TEST_F(MidImageTest, ADownloadEndingMidSlideShowsAfterIt) {
  holdReplies(orange(600, 400));
  start(pf::ui::kOrientationLandscapeLeft);
  auto panel = show(pic("mid-slide"), {600, 300});
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->view()->frame(), Rect(544, 0, 480, 748));
  EXPECT_TRUE(panel->isLoading());
  ASSERT_TRUE(server_.waitForRequests(1));
  EXPECT_EQ(server_.requests().back().target, "/pics/mid-slide/460");
  settle();  // the default picture slides in
  ASSERT_TRUE(panel->imageUIView());
  EXPECT_TRUE(panel->isDelayShowImage());
  EXPECT_EQ(panel->imageUIView()->frame().size, (Size{370, 186}));
  EXPECT_TRUE(panel->activityView()->isAnimating());
  advance(0.2);
  pf::ui::Renderer::writePNG(*window_, artefact("mid_sliding_landscape.png"));
  server_.release();
  ASSERT_TRUE(pumpUntil([&] { return !panel->isLoading(); }));
  EXPECT_TRUE(panel->imageForShow());  // waits for the end of the slide
  EXPECT_TRUE(panel->imageScrollView()->isHidden());
  advance(0.4);
  EXPECT_FALSE(panel->imageForShow());
  EXPECT_FALSE(panel->imageScrollView()->isHidden());
  EXPECT_FALSE(panel->imageUIView());
  // Fitted to 370 points wide, locked, centred.
  EXPECT_NEAR(panel->imageScrollView()->zoomScale(), 370.0 / 600, 1e-9);
  EXPECT_DOUBLE_EQ(panel->imageScrollView()->maximumZoomScale(), panel->imageScrollView()->minimumZoomScale());
  EXPECT_DOUBLE_EQ(panel->imageScrollView()->frame().origin.x, 55);
  EXPECT_FALSE(panel->activityView()->isAnimating());
  advance(1);
  pf::ui::Renderer::writePNG(*window_, artefact("mid_shown_landscape.png"));
  auto shot = pf::ui::Renderer::renderView(*window_);
  const auto f = panel->imageScrollView()->frame();
  EXPECT_GT(shot->pixelColor(int(544 + f.midX()), int(f.midY())).r, 0.85);
  EXPECT_LT(shot->pixelColor(1020, 10).r, 0.2);  // the dark panel beside it
}

// A picture wider than the panel's picture width is drawn whole, shrunk to
// that width: its four corners are in sight inside the zoom view.
TEST_F(MidImageTest, AWidePictureIsDrawnWholeShrunkToTheWidth) {
  // Orange with a blue square in each corner.
  auto c = pf::gfx::BitmapContext::create(640, 480);
  c->setFillColor(Color{0.95, 0.55, 0.1, 1});
  c->fillRect(Rect(0, 0, 640, 480));
  c->setFillColor(Color{0.1, 0.2, 0.9, 1});
  for (const Rect& corner : {Rect(0, 0, 40, 40), Rect(600, 0, 40, 40), Rect(0, 440, 40, 40), Rect(600, 440, 40, 40)})
    c->fillRect(corner);
  const auto png = pf::gfx::encodePNG(*c->snapshot());
  ASSERT_TRUE(png);
  const std::string body(png->begin(), png->end());
  server_.setHandler([body](const nrtest::HttpRequestRecord&) { return HttpReply::ok(body); });
  start(pf::ui::kOrientationLandscapeLeft);
  auto panel = show(pic("mid-wide"), {640, 480});
  ASSERT_TRUE(panel);
  ASSERT_TRUE(pumpUntil([&] { return !panel->isLoading(); }));
  advance(1);
  auto zoom = panel->imageScrollView();
  ASSERT_FALSE(zoom->isHidden());
  auto picture = zoom->imageView();
  ASSERT_TRUE(picture);
  // The picture's frame in the zoom view: 370 wide, in proportion, inside it.
  const Rect shown = picture->convertRectToView(picture->bounds(), zoom.get());
  EXPECT_NEAR(shown.size.width, 370, 0.5);
  EXPECT_NEAR(shown.size.height, 480.0 * 370 / 640, 0.5);
  const Rect seen = zoom->bounds();
  EXPECT_GE(shown.minX(), seen.minX() - 0.5);
  EXPECT_GE(shown.minY(), seen.minY() - 0.5);
  EXPECT_LE(shown.maxX(), seen.maxX() + 0.5);
  EXPECT_LE(shown.maxY(), seen.maxY() + 0.5);
  pf::ui::Renderer::writePNG(*window_, artefact("mid_wide_landscape.png"));
  auto shot = pf::ui::Renderer::renderView(*window_);
  const Rect inWindow = picture->convertRectToView(picture->bounds(), nullptr);
  const pf::gfx::Point corners[] = {{inWindow.minX() + 6, inWindow.minY() + 6}, {inWindow.maxX() - 6, inWindow.minY() + 6},
                                     {inWindow.minX() + 6, inWindow.maxY() - 6}, {inWindow.maxX() - 6, inWindow.maxY() - 6}};
  for (const auto& p : corners) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    const auto px = shot->pixelColor(int(p.x), int(p.y));
    EXPECT_GT(px.b, 0.7);
    EXPECT_LT(px.r, 0.3);
  }
}

TEST_F(MidImageTest, ACachedPictureNeverShowsTheDefault) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(orange(300, 200)); });
  start(pf::ui::kOrientationLandscapeLeft);
  auto first = show(pic("mid-cached"));
  ASSERT_TRUE(pumpUntil([&] { return !first->isLoading(); }));
  major_->hideMidImageView();
  advance(1);
  auto panel = show(pic("mid-cached"));
  EXPECT_FALSE(panel->isLoading());
  EXPECT_FALSE(panel->imageScrollView()->isHidden());
  settle();
  EXPECT_FALSE(panel->imageUIView());  // the default picture never came
  EXPECT_LT(panel->view()->presentationAlpha(), 1.0);  // sliding and fading in
  advance(0.6);
  EXPECT_DOUBLE_EQ(panel->view()->presentationAlpha(), 1.0);
}

TEST_F(MidImageTest, AnErrorKeepsTheDefault) {
  // The error is held until the default picture is up: an error that came first would leave nothing to keep.
  server_.setHandler([](const nrtest::HttpRequestRecord&) {
    auto r = HttpReply::withStatus(404);
    r.holdBeforeHead = HttpHold::untilReleased();
    return r;
  });
  start(pf::ui::kOrientationLandscapeLeft);
  auto panel = show(pic("mid-404"));
  ASSERT_TRUE(server_.waitForRequests(1));
  settle();
  ASSERT_TRUE(panel->imageUIView());
  server_.release();
  ASSERT_TRUE(pumpUntil([&] { return !panel->isLoading(); }));
  advance(1);
  ASSERT_TRUE(panel->imageUIView());
  EXPECT_TRUE(panel->imageUIView()->superview());
  EXPECT_TRUE(panel->imageScrollView()->isHidden());
  EXPECT_FALSE(panel->activityView()->isAnimating());
}

TEST_F(MidImageTest, TapsAndSwipes) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(orange(400, 300)); });
  start(pf::ui::kOrientationLandscapeLeft);
  auto panel = show(pic("mid-taps"));
  ASSERT_TRUE(pumpUntil([&] { return !panel->isLoading(); }));
  advance(1);
  // A tap on the dark area closes the panel.
  touches_->tap({560, 20});
  advance(1);
  EXPECT_FALSE(major_->midImageController());
  // A tap on the picture opens the full-size viewer with the album button.
  panel = show(pic("mid-taps"));
  advance(1);
  const auto f = panel->imageScrollView()->frame();
  touches_->tap({544 + f.midX(), f.midY()});
  settle();
  auto larger = top<NRLargerImageController>();
  ASSERT_TRUE(larger);
  EXPECT_TRUE(larger->isNeedAlbumBtn());
  larger->scrollViewClose();
  settle();
  // A swipe to the right closes it.
  ASSERT_TRUE(major_->midImageController());
  touches_->swipe({600, 400}, {900, 405});
  advance(1);
  EXPECT_FALSE(major_->midImageController());
}

TEST_F(MidImageTest, TheSameAddressHidesAnotherReplaces) {
  holdReplies(orange(50, 50));
  start(pf::ui::kOrientationLandscapeLeft);
  auto a = show(pic("mid-a"));
  ASSERT_TRUE(a);
  auto b = show(pic("mid-b"));
  EXPECT_NE(a, b);
  EXPECT_FALSE(a->view()->superview());
  EXPECT_EQ(major_->midImageController(), b);
  show(pic("mid-b"));
  advance(1);
  EXPECT_FALSE(major_->midImageController());
  server_.release();
}

}  // namespace
