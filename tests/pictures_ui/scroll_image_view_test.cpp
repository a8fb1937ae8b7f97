// One page of the original-picture pager on the real image manager and the
// loopback picture server: fit and limits, progress texts, the grow-in, the
// failure picture and its retry, taps, pinches, a GIF, the load-more page.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>

#include "../pictures/GifWriter.h"
#include "ViewerTestSupport.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/ProgressView.h"
#include "pictures_ui/NRScrollImageView.h"

using nrtest::HttpHold;
using nrtest::HttpReply;
using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

namespace {

using pf::core::localized;

// Drives single NRScrollImageView pages in a window, with pictures from a loopback HTTP server and
// time and touches supplied by the fixture. The usual path is to set the server's handler, call
// start() for an orientation, create a page, call loadRawImage() and pump until the delegate
// reports a finished load. After that the clock is advanced and settled before geometry is read or
// touches are sent. The Recorder below is the page's delegate and turns its callbacks into counts,
// which add up over a whole test. Replies that are held back need server_.release(), so the
// loading state can be checked before any byte arrives.
struct Recorder : NRScrollerImageDelegate {
  int closed = 0, touched = 0, zoomEnd = 0, multiple = 0, loaded = 0;
  std::vector<float> fades;
  void scrollerImageZoomEnd() override { ++zoomEnd; }
  void scrollerImageZooming(float f) override { fades.push_back(f); }
  void multipleTouchesClicked() override { ++multiple; }
  void scrollerImageClosed() override { ++closed; }
  void imageLoadFinished(NRScrollImageView&) override { ++loaded; }
  void scrollerImageTouched() override { ++touched; }
};

// Adds page creation and the recorder to the shared viewer fixture. The recorder belongs to the
// fixture object, so its counts survive a test that calls TearDown() and SetUp() in its own body.
class ScrollImageViewTest : public viewers_test::ViewerFixture {
 protected:
  // Reads the orientation from the shared application, so start() has to run first. Both sizes
  // leave out the 20 points above the page: 1024 - 20 = 1004 in portrait and 768 - 20 = 748 in
  // landscape.
  Size pageSize() const {
    return pf::ui::isPortrait(pf::ui::Application::sharedApplication().statusBarOrientation()) ? Size{768, 1004}
                                                                                                : Size{1024, 748};
  }
  // Creates a page and adds it to the window but loads nothing; the test calls loadRawImage() when
  // it is ready to watch the loading state.
  std::shared_ptr<NRScrollImageView> page(const std::string& url, std::shared_ptr<const pf::gfx::Image> thumb = {}) {
    auto p = NRScrollImageView::create(Rect(Point{0, 20}, pageSize()), url, Rect(0, 0, 120, 90), 8, std::move(thumb),
                                       recorder_);
    window_->addSubview(p);
    return p;
  }
  // A point of the page in window coordinates.
  static Point inWindow(Point p) { return Point{p.x, p.y + 20}; }
  // Waits on the running total of finished loads, and failed ones count too. After a retry on the
  // same recorder the caller therefore passes 2, because 1 was already reached by the failure.
  bool waitLoaded(int count = 1) {
    return pumpUntil([&] { return recorder_->loaded >= count; });
  }
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

TEST_F(ScrollImageViewTest, FitScaleAndLimitsByOrientation) {
  // The fit is the smaller of page width / picture width and page height / picture height, and at
  // most 1. For 1536x1000 in portrait that is min(768 / 1536, 1004 / 1000) = 0.5. A picture at
  // least 4 times as high as wide in portrait, or 3 times in landscape, is fitted by width alone:
  // 1536x6144 gets 0.5, not 1004 / 6144. One point less, 2048x6143 in landscape, falls back to the
  // height.
  struct Case {
    int orientation;
    Size picture;
    double fit;
    bool scrolledToTop;
  };
  const Case cases[] = {
      {pf::ui::kOrientationPortrait, {300, 200}, 1.0, false},           // smaller: own size, max 2
      {pf::ui::kOrientationPortrait, {1536, 1000}, 0.5, false},         // width bound
      {pf::ui::kOrientationPortrait, {1000, 2008}, 0.5, false},         // height bound, not long
      {pf::ui::kOrientationPortrait, {1536, 6144}, 0.5, true},          // exactly 4 x: long, width fit
      {pf::ui::kOrientationLandscapeLeft, {2048, 6144}, 0.5, true},     // exactly 3 x in landscape
      {pf::ui::kOrientationLandscapeLeft, {2048, 6143}, 748.0 / 6143, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.picture.width << "x" << c.picture.height << " o" << c.orientation);
    start(c.orientation);
    // No request is made for this address: the test never loads the page and hands the picture's
    // size straight to setImageFitScreen().
    auto p = page(pic("none"));
    // Starts away from the top, so that a long picture jumping to its top can be told from another
    // picture, whose offset must stay other than zero.
    p->setContentOffset({0, 300});
    p->setImageFitScreen(c.picture);
    EXPECT_DOUBLE_EQ(p->originMinScale(), c.fit);
    // No fit in the table is above 1, so the expected maximum comes to 2 in each case.
    EXPECT_DOUBLE_EQ(p->maximumZoomScale(), std::max(2.0, 2 * c.fit));
    EXPECT_DOUBLE_EQ(p->minimumZoomScale(), 0.1);
    EXPECT_EQ(p->contentOffset().y == 0, c.scrolledToTop);
    p->removeFromSuperview();
    // start() runs once per case, so each case gets a fresh fixture. The last SetUp() is matched
    // by the TearDown() that gtest calls after the body.
    TearDown();
    SetUp();
  }
}

TEST_F(ScrollImageViewTest, ProgressTexts) {
  // A total of zero or less counts as unknown, and then the received amount is printed alone.
  struct Case {
    double received, total;
    const char* text;
  };
  // The two unit limits differ. A lone count of 1048576 already prints as 1.00MB, while a total of
  // 1048576 still prints in kilobytes. In the last case 99 % of 2000 is 1980, and 1980 / 1024
  // gives 1.93.
  const Case cases[] = {
      {2048, 0, "2.00KB"},
      {1048575, 0, "1024.00KB"},                   // rounds up in print, still kilobytes
      {1048576, -1, "1.00MB"},                      // 1024 KB and more: megabytes
      {524288, 1048576, "512.00KB/1024.00KB"},      // one megabyte exactly is not above it
      {1048576, 2097152, "1.00MB/2.00MB"},
      {3000, 2000, "1.93KB/1.95KB"},                // more than the total shows 99 % of it
  };
  for (const auto& c : cases) EXPECT_EQ(NRScrollImageView::progressText(c.received, c.total), c.text);
}

TEST_F(ScrollImageViewTest, DownloadsWithProgressThenGrowsFromTheThumbnail) {
  const std::string body = image_test::pngBytes(1536, 1000, Color{0.2, 0.6, 0.3, 1});
  server_.setHandler([body](const nrtest::HttpRequestRecord&) {
    // Small chunks with a pause between them stretch the download, so the pump loop below can
    // catch the page with part of the bytes received.
    auto r = HttpReply::slowChunks(body, 2048, 0.01);
    // Holds even the reply's head until release(). Otherwise the first bytes could replace the
    // loading text before it is checked.
    r.holdBeforeHead = HttpHold::untilReleased();
    return r;
  });
  start(pf::ui::kOrientationPortrait);
  auto p = page(pic("raw-1"), pf::gfx::Image::filled(120, 90, Color{0.5, 0.5, 0.5, 1}));
  EXPECT_TRUE(p->progressViewLabel()->isHidden());
  p->loadRawImage();
  ASSERT_TRUE(p->imageRequestContext());
  EXPECT_FALSE(p->progressViewLabel()->isHidden());
  EXPECT_FALSE(p->progressView()->isHidden());
  EXPECT_EQ(p->progressViewLabel()->text(), localized("str_rawImage_loading"));
  p->layoutIfNeeded();
  // The label starts 300 points below the page's middle (1004 / 2 = 502). The bar is centred, (768
  // - 150) / 2 = 309, and starts 2 points under the label's lower edge at 822.
  EXPECT_EQ(p->progressViewLabel()->frame(), Rect(0, 502 + 300, 768, 20));
  EXPECT_EQ(p->progressView()->frame(), Rect(309, 824, 150, 20));
  // The request arrives on the server's thread. Waiting for it makes sure the list has an entry
  // before back() is called.
  ASSERT_TRUE(server_.waitForRequests(1));
  EXPECT_EQ(server_.requests().back().target, "/pics/raw-1/2000");
  pf::ui::Renderer::writePNG(*window_, artefact("raw_page_loading_portrait.png"));
  server_.release();
  bool sawProgress = false;
  // The progress text is sampled on each turn of the pump, before the clock moves on. The flag is
  // needed because the expectation inside would pass unnoticed if no partial state were ever seen.
  ASSERT_TRUE(pumpUntil([&] {
    if (p->receivedLength() > 0 && !p->loadFinish()) {
      sawProgress = true;
      // The slash shows that the total is known, and the unit before it that the total is not
      // above one megabyte.
      EXPECT_NE(p->progressViewLabel()->text().find("KB/"), std::string::npos) << p->progressViewLabel()->text();
    }
    advance(0.01);
    return recorder_->loaded > 0;
  }));
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(p->loadFinish());
  EXPECT_TRUE(p->isLoadImageSuccess());
  EXPECT_TRUE(p->progressView()->isHidden());
  EXPECT_TRUE(p->progressViewLabel()->isHidden());
  EXPECT_DOUBLE_EQ(p->zoomScale(), 0.5);
  // The grow-in ends with the frame picture behind the picture.
  advance(0.6);
  settle();
  ASSERT_TRUE(p->imageBkg());
  // The frame picture is a child of the picture view, so its rectangle is in unscaled picture
  // points: 9 beyond each edge. At scale 0.5 that shows as 4.5 points on the page.
  EXPECT_EQ(p->imageBkg()->superview().get(), static_cast<pf::ui::View*>(p->rawImageView().get()));
  EXPECT_EQ(p->imageBkg()->frame(), Rect(-9, -9, 1536 + 18, 1000 + 18));
  advance(0.6);
  p->layoutIfNeeded();
  // At scale 0.5 the picture is 768x500 and is centred vertically, which leaves (1004 - 500) / 2 =
  // 252 points above it.
  EXPECT_EQ(p->getImageRect(), Rect(0, (1004 - 500) / 2.0, 768, 500));
  auto shot = pf::ui::Renderer::renderView(*window_);
  pf::ui::Renderer::writePNG(*window_, artefact("raw_page_shown_portrait.png"));
  // The middle of the page in window coordinates, where the picture's own green must show and not
  // the grey of the thumbnail.
  const Color c = shot->pixelColor(384, 20 + 502);
  EXPECT_NEAR(c.g, 0.6, 0.02);
  // Shown: a second load asks for nothing.
  const std::size_t asked = server_.requestCount();
  p->loadRawImage();
  EXPECT_FALSE(p->imageRequestContext());
  EXPECT_EQ(server_.requestCount(), asked);
  EXPECT_EQ(recorder_->loaded, 1);
}

TEST_F(ScrollImageViewTest, FailurePictureRetriesOnlyWhenTappedInside) {
  // Counted on the server's thread, read here.
  std::atomic<int> served{0};
  const std::string body = image_test::pngBytes(400, 300, Color{0.9, 0.2, 0.2, 1});
  // The body is copied into the handler, while the counter is shared by reference so that the test
  // can read how many requests were answered.
  server_.setHandler([&served, body](const nrtest::HttpRequestRecord&) {
    // Only the first request fails; the ones after it get the picture.
    if (++served == 1) return HttpReply::withStatus(404);
    // The retry's answer waits until the test has seen the page loading.
    auto reply = HttpReply::ok(body);
    reply.holdBeforeHead = HttpHold::untilReleased();
    return reply;
  });
  start(pf::ui::kOrientationLandscapeLeft);
  auto p = page(pic("broken"));
  p->loadRawImage();
  ASSERT_TRUE(waitLoaded());
  EXPECT_FALSE(p->isLoadImageSuccess());
  EXPECT_FALSE(p->loadFinish());
  EXPECT_EQ(p->progressViewLabel()->text(), localized("str_rawImage_loadfail"));
  EXPECT_FALSE(p->progressViewLabel()->isHidden());
  p->layoutIfNeeded();
  // The tile is centred and rounded to whole points: (1024 - 255) / 2 = 384.5 becomes 385 and (748
  // - 215) / 2 = 266.5 becomes 267. The text starts right below it, at 481.5 rounded to 482.
  EXPECT_EQ(p->rawImageView()->frame(), Rect(385, 267, 255, 215));
  EXPECT_EQ(p->progressViewLabel()->frame().origin.y, std::round((748 - 215) / 2.0 + 215));
  pf::ui::Renderer::writePNG(*window_, artefact("raw_page_failed_landscape.png"));
  auto shot = pf::ui::Renderer::renderView(*window_);
  EXPECT_LT(shot->pixelColor(385 + 20, 20 + 267 + 20).r, 0.2);  // the dark failure tile

  // Outside the failure picture: a single tap for the pager, no retry.
  touches_->tap(inWindow({100, 100}));
  // The two steps of 0.2 s lie on either side of the 0.35 s a single tap is held back, which
  // leaves time for a second tap to turn it into a double tap.
  advance(0.2);
  settle();
  EXPECT_EQ(recorder_->touched, 0);  // not before 0.35 s
  advance(0.2);
  settle();
  EXPECT_EQ(recorder_->touched, 1);
  EXPECT_EQ(served, 1);
  // Inside: the page loads again.
  touches_->tap(inWindow({512, 374}));
  advance(0.4);
  settle();
  // The count stays at 1 because a tap that starts a retry is used up by the page and not passed
  // on to the delegate.
  EXPECT_EQ(recorder_->touched, 1);
  ASSERT_TRUE(server_.waitForRequests(2));
  // The second reply is still held, so the page must be back in its loading state, with the
  // failure text gone.
  EXPECT_FALSE(p->loadFinish());
  EXPECT_EQ(p->progressViewLabel()->text(), localized("str_rawImage_loading"));
  server_.release();
  // One finished load for the failure and one for the retry.
  ASSERT_TRUE(waitLoaded(2));
  EXPECT_TRUE(p->isLoadImageSuccess());
  EXPECT_TRUE(p->loadFinish());
  EXPECT_EQ(served, 2);
  // The retry counts its own bytes only.
  EXPECT_LE(p->receivedLength(), double(body.size()));
}

// A page whose message has no picture (a map list of every message shown as
// pictures) asks nothing of the server and shows the failure picture and
// text at once, and again after a tap on it.
class NoPicturePage : public ScrollImageViewTest {
 protected:
  // Runs the whole check for one orientation and one kind of missing address. The load is expected
  // to finish inside loadRawImage() itself, so nothing is pumped before the count is read.
  void check(int orientation, const std::optional<std::string>& url, const char* png) {
    start(orientation);
    // Created directly and not through page(), whose plain string parameter cannot carry an absent
    // address.
    auto p = NRScrollImageView::create(Rect(Point{0, 20}, pageSize()), url, Rect(0, 0, 120, 90), 8, nullptr,
                                       recorder_);
    window_->addSubview(p);
    p->loadRawImage();
    EXPECT_EQ(recorder_->loaded, 1);
    EXPECT_FALSE(p->isLoadImageSuccess());
    EXPECT_FALSE(p->loadFinish());
    EXPECT_FALSE(p->progressViewLabel()->isHidden());
    EXPECT_EQ(p->progressViewLabel()->text(), localized("str_rawImage_loadfail"));
    p->layoutIfNeeded();
    const Size s = pageSize();
    // Rounded in the same way as the page does it: 385, 267 in landscape, and in portrait 256.5
    // and 394.5 become 257 and 395.
    const Rect tile(std::round((s.width - 255) / 2), std::round((s.height - 215) / 2), 255, 215);
    EXPECT_EQ(p->rawImageView()->frame(), tile);
    EXPECT_EQ(p->progressViewLabel()->frame().origin.y, std::round((s.height - 215) / 2 + 215));
    pf::ui::Renderer::writePNG(*window_, artefact(png));
    auto shot = pf::ui::Renderer::renderView(*window_);
    EXPECT_LT(shot->pixelColor(int(tile.origin.x + 20), int(20 + tile.origin.y + 20)).r, 0.2);  // the failure tile
    // A tap on the failure picture tries again and says the same.
    touches_->tap(inWindow({s.width / 2, s.height / 2}));
    // Longer than the 0.35 s a single tap waits before it takes effect.
    advance(0.4);
    settle();
    EXPECT_EQ(recorder_->loaded, 2);
    EXPECT_EQ(recorder_->touched, 0);
    EXPECT_EQ(p->progressViewLabel()->text(), localized("str_rawImage_loadfail"));
    EXPECT_FALSE(p->progressViewLabel()->isHidden());
    // Checked last, so it covers both the first load and the retry.
    EXPECT_TRUE(server_.requests().empty());
  }
};

TEST_F(NoPicturePage, WithoutAnAddressInLandscape) {
  check(pf::ui::kOrientationLandscapeLeft, std::nullopt, "raw_page_no_picture_landscape.png");
}

TEST_F(NoPicturePage, WithAnEmptyAddressInPortrait) {
  check(pf::ui::kOrientationPortrait, std::string(), "raw_page_no_picture_portrait.png");
}

TEST_F(ScrollImageViewTest, DoubleTapsPinchesAndTwoFingerTap) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) {
    return HttpReply::ok(image_test::pngBytes(1536, 1000, Color{0.3, 0.3, 0.8, 1}));
  });
  start(pf::ui::kOrientationPortrait);
  auto p = page(pic("zoom"));
  p->loadRawImage();
  ASSERT_TRUE(waitLoaded());
  // Lets the grow-in run out, so the gestures below start from a picture at rest.
  advance(1);
  settle();
  ASSERT_DOUBLE_EQ(p->zoomScale(), 0.5);
  const Point centre = inWindow({384, 502});
  // Double tap at the fit scale zooms to twice it; again returns.
  touches_->tap(centre, 2);
  settle();
  EXPECT_DOUBLE_EQ(p->zoomScale(), 1.0);
  // The pause keeps this double tap apart from the next one.
  advance(1);
  touches_->tap(centre, 2);
  settle();
  EXPECT_DOUBLE_EQ(p->zoomScale(), 0.5);
  // Goes well past the single tap delay, so a late single tap from either double tap would have
  // been counted by now.
  advance(1);
  settle();
  EXPECT_EQ(recorder_->touched, 0) << "a double tap is no single tap";
  EXPECT_EQ(recorder_->closed, 0);

  // A pinch to just above 5/6 of the fit scale springs back.
  recorder_->fades.clear();
  // The fingers close from 300 to 255 points, which takes the scale to 0.5 * 0.85 = 0.425. The
  // closing limit is 0.5 * 5 / 6, about 0.417, so the page stays open.
  touches_->pinch(centre, 300, 300 * 0.85);
  settle();
  EXPECT_EQ(recorder_->closed, 0);
  EXPECT_DOUBLE_EQ(p->zoomScale(), 0.5);
  EXPECT_EQ(recorder_->zoomEnd, 1);
  ASSERT_FALSE(recorder_->fades.empty());
  // The reported fade is the scale plus 1 minus the fit scale, here 0.425 + 0.5 = 0.925 at the
  // narrowest point of the pinch.
  EXPECT_NEAR(*std::min_element(recorder_->fades.begin(), recorder_->fades.end()), 0.5 * 0.85 + 1 - 0.5, 1e-6);
  EXPECT_GE(recorder_->multiple, 1);
  // Exactly 5/6 closes.
  touches_->pinch(centre, 300, 250);
  settle();
  EXPECT_EQ(recorder_->closed, 1);
  advance(1);
  // A two-finger tap closes.
  touches_->tap(centre, 1, 2);
  settle();
  EXPECT_EQ(recorder_->closed, 2);
  advance(1);
  settle();
  EXPECT_EQ(recorder_->touched, 0);
}

TEST_F(ScrollImageViewTest, DoubleTappedInAndOutThePictureComesBackWholeWhereItWas) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) {
    return HttpReply::ok(image_test::pngBytes(1536, 1000, Color{0.3, 0.3, 0.8, 1}));
  });
  // In portrait the picture is shown at 0.5 and covers y 252 to 752. In landscape the width
  // decides, 1024 / 1536 = 2/3, and it covers about y 41 to 707. The tap points all lie inside
  // these ranges.
  struct Case {
    int orientation;
    Point tap;  // in the page, where both taps of each double tap land
  };
  // Near each corner of the picture and at its middle, in both orientations.
  const Case cases[] = {
      {pf::ui::kOrientationPortrait, {384, 502}},  {pf::ui::kOrientationPortrait, {40, 280}},
      {pf::ui::kOrientationPortrait, {730, 720}},  {pf::ui::kOrientationLandscapeLeft, {512, 374}},
      {pf::ui::kOrientationLandscapeLeft, {200, 60}}, {pf::ui::kOrientationLandscapeLeft, {820, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << " " << c.tap.x << "," << c.tap.y);
    start(c.orientation);
    auto p = page(pic("zoom-corners"));
    p->loadRawImage();
    // Asks the page itself and not the recorder, whose total is already above zero from the second
    // case on.
    ASSERT_TRUE(pumpUntil([&] { return p->loadFinish(); }));
    advance(1);
    settle();
    // The fit scale, rectangle and offset before zooming are kept as the reference for the state
    // after the second double tap.
    const double fit = p->zoomScale();
    const Rect whole = p->getImageRect();
    ASSERT_EQ(p->contentOffset(), Point(0, 0));
    touches_->tap(inWindow(c.tap), 2);
    advance(1);
    settle();
    ASSERT_DOUBLE_EQ(p->zoomScale(), fit * 2);
    touches_->tap(inWindow(c.tap), 2);
    advance(1);
    settle();
    EXPECT_DOUBLE_EQ(p->zoomScale(), fit);
    // The whole picture, centred on the page as before, nothing off screen.
    EXPECT_EQ(p->contentOffset(), Point(0, 0));
    EXPECT_EQ(p->getImageRect(), whole);
    // Subtracting the scroll offset turns the content rectangle into what is seen on the page,
    // which must lie within the page's bounds on all four sides.
    const Rect shown = p->getImageRect().offsetBy(-p->contentOffset().x, -p->contentOffset().y);
    EXPECT_TRUE(p->bounds().size.width >= shown.maxX() && shown.minX() >= 0 && shown.minY() >= 0 &&
                p->bounds().size.height >= shown.maxY());
    // Removed so that the next case's taps can only reach its own page.
    p->removeFromSuperview();
    advance(1);
    settle();
  }
}

TEST_F(ScrollImageViewTest, AnAnimatedGifPlaysAndIsNotZoomable) {
  picturestest::GifSpec spec{200, 120, picturestest::testPalette(), {}};
  // Two frames are what makes this an animation; the test after this one uses a single frame and
  // expects a still picture.
  spec.frames.push_back(picturestest::solidFrame(0, 0, 200, 120, 3, 1, 10));
  spec.frames.push_back(picturestest::solidFrame(20, 20, 60, 60, 1, 1, 10));
  const std::string file = (dir_ / "page.gif").string();
  ASSERT_TRUE(picturestest::writeGif(file, spec));
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string gif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  server_.setHandler([gif](const nrtest::HttpRequestRecord&) { return HttpReply::ok(gif); });
  start(pf::ui::kOrientationLandscapeLeft);
  auto p = page(pic("page-anim"));
  p->loadRawImage();
  ASSERT_TRUE(waitLoaded());
  ASSERT_TRUE(p->gifPath());
  EXPECT_TRUE(p->loadFinish());
  EXPECT_EQ(p->rawImageView()->bounds().size, (Size{200, 120}));
  // The animation may start after the load was reported, so it is waited for.
  ASSERT_TRUE(pumpUntil([&] { return p->rawImageView()->isAnimating(); }));
  ASSERT_TRUE(p->imageBkg());
  pf::ui::Renderer::writePNG(*window_, artefact("raw_page_gif_landscape.png"));
  // The fingers close to a third of their distance, far below the 5/6 that closes a zoomable page.
  // Here neither the scale nor the closed count may change.
  touches_->pinch(inWindow({512, 374}), 300, 100);
  settle();
  EXPECT_EQ(recorder_->closed, 0);
  EXPECT_DOUBLE_EQ(p->zoomScale(), 1.0);
  p->detach();
}

TEST_F(ScrollImageViewTest, AOneFrameGifIsAStillZoomablePicture) {
  picturestest::GifSpec spec{400, 300, picturestest::testPalette(), {}};
  spec.frames.push_back(picturestest::solidFrame(0, 0, 400, 300, 2, 0, 0));
  const std::string file = (dir_ / "still.gif").string();
  ASSERT_TRUE(picturestest::writeGif(file, spec));
  std::ifstream in(file, std::ios::binary);
  const std::string gif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  server_.setHandler([gif](const nrtest::HttpRequestRecord&) { return HttpReply::ok(gif); });
  start(pf::ui::kOrientationPortrait);
  auto p = page(pic("page-still-gif"));
  p->loadRawImage();
  ASSERT_TRUE(waitLoaded());
  EXPECT_TRUE(p->loadFinish());
  ASSERT_TRUE(p->rawImageView()->image());
  EXPECT_EQ(p->rawImageView()->bounds().size, (Size{400, 300}));
  EXPECT_FALSE(p->rawImageView()->isAnimating());
  EXPECT_FALSE(p->imageBkg()) << "no frame around a still GIF";
  // At 400x300 the picture is smaller than the page, so its fit is 1 and the double tap goes to
  // the maximum of 2.
  EXPECT_DOUBLE_EQ(p->maximumZoomScale(), 2.0);
  touches_->tap(inWindow({384, 502}), 2);
  settle();
  EXPECT_DOUBLE_EQ(p->zoomScale(), 2.0);
}

TEST_F(ScrollImageViewTest, LoadMorePageFailsAndAsksAgainWhenTapped) {
  start(pf::ui::kOrientationPortrait);
  // This kind of page gets no delegate; its wish for more data goes out as a notification, which
  // the test observes.
  auto p = NRScrollImageView::createLoadMore(Rect(Point{0, 20}, pageSize()));
  window_->addSubview(p);
  EXPECT_TRUE(p->isLoadMorePage());
  EXPECT_EQ(p->getMoreLabel()->text(), localized("str_rawImage_load_waiting"));
  p->startAnimating();
  EXPECT_TRUE(p->isActivityIndicatorAnimating());
  int asked = 0;
  // A token that identifies the observer. It is removed at the end because the callback holds a
  // reference to the local counter, while the notification centre is shared.
  auto owner = std::make_shared<int>(0);
  pf::core::NotificationCenter::defaultCenter().addObserver(owner, NRScrollImageView::kGetMoreNotification,
                                                            [&](const pf::core::Notification&) { ++asked; });
  // Success leaves no failure picture behind, and only the failed result below creates one.
  p->loadDataFinishSuccess(true);
  EXPECT_FALSE(p->loadFailedImageView());
  p->loadDataFinishSuccess(false);
  EXPECT_FALSE(p->isActivityIndicatorAnimating());
  ASSERT_TRUE(p->loadFailedImageView());
  // Not rounded here: the tile sits at 256.5, 394.5, where the failure tile of a picture page
  // would be at 257, 395.
  EXPECT_EQ(p->loadFailedImageView()->frame(), Rect((768 - 255) / 2.0, (1004 - 215) / 2.0, 255, 215));
  EXPECT_EQ(p->getMoreLabel()->text(), localized("str_rawImage_loadfail"));
  pf::ui::Renderer::writePNG(*window_, artefact("raw_loadmore_failed_portrait.png"));
  touches_->tap(inWindow({20, 20}));  // outside: nothing
  advance(0.5);
  settle();
  EXPECT_EQ(asked, 0);
  touches_->tap(inWindow({384, 502}));
  advance(0.5);
  settle();
  EXPECT_EQ(asked, 1);
  // Asking again puts the page back into its waiting state: failure picture gone, spinner running,
  // waiting text shown.
  EXPECT_FALSE(p->loadFailedImageView());
  EXPECT_TRUE(p->isActivityIndicatorAnimating());
  EXPECT_EQ(p->getMoreLabel()->text(), localized("str_rawImage_load_waiting"));
  pf::core::NotificationCenter::defaultCenter().removeObserver(owner);
}

}  // namespace
