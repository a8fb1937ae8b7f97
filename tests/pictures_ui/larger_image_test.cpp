// The full-size picture viewer on the shell: progress, cached pictures, tall
// pictures, failures, a GIF, saving, the album button, background and
// foreground, and pictures of the page in both orientations.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../pictures/GifWriter.h"
#include "ViewerTestSupport.h"
#include "no_room.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/ProgressView.h"
#include "pictures/ImageScrollView.h"
#include "pictures_ui/NRImageToolBarButton.h"
#include "pictures_ui/NRLargerImageController.h"
#include "pictures_ui/NRPhotoAlbumViewController.h"
#include "app_shell_ui/NRPlaceholderViewController.h"

using nrtest::HttpHold;
using nrtest::HttpReply;
using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

// A landscape-like picture: sky, hills and a sun.
std::string photoPng(int w, int h) {
  // Shapes are placed at fractions of w and h, so the scene is alike at each size. The blue of the
  // sky runs from 0.9 at the top to 1 at the bottom, which the pixel check on the shown picture
  // relies on.
  auto c = pf::gfx::BitmapContext::create(w, h);
  c->drawLinearGradient({0, 0}, {0, double(h)}, Color{0.35, 0.6, 0.9, 1}, Color{0.85, 0.92, 1, 1}, true, true);
  c->setFillColor(Color{1, 0.85, 0.2, 1});
  c->beginPath();
  c->addEllipseInRect(Rect(w * 0.65, h * 0.12, w * 0.18, w * 0.18));
  c->fillPath();
  c->setFillColor(Color{0.2, 0.55, 0.25, 1});
  c->beginPath();
  c->moveTo(0, h * 0.7);
  c->addQuadCurveTo(w * 0.3, h * 0.45, w * 0.6, h * 0.68);
  c->addQuadCurveTo(w * 0.8, h * 0.8, w, h * 0.6);
  c->lineTo(w, h);
  c->lineTo(0, h);
  c->closePath();
  c->fillPath();
  auto png = pf::gfx::encodePNG(*c->snapshot());
  return std::string(png->begin(), png->end());
}

using pf::core::localized;

class LargerImageTest : public viewers_test::ViewerFixture {
 protected:
  // Returns null if something other than the viewer is on top afterwards. The grey 120 by 90
  // picture is what the caller already has at hand; the viewer's own download is served by the
  // handler the test has set.
  std::shared_ptr<NRLargerImageController> open(const std::string& url, int pictureType = 1) {
    // In portrait the picture action opens the viewer; in landscape it is
    // opened as the side panel opens it.
    auto picture = pf::gfx::Image::filled(120, 90, Color{0.5, 0.5, 0.5, 1});
    if (pf::ui::isPortrait(pf::ui::Application::sharedApplication().statusBarOrientation()))
      major_->showImageView(url, message(7001, "u100"), picture, pictureType);
    else
      major_->openLargeImage(url, message(7001, "u100"), picture, pictureType);
    settle();
    return top<NRLargerImageController>();
  }
  // Loading ends on failure as well as on success. True therefore means that the outcome is known,
  // not that a picture shows, and callers go on to check the scroll view or the failure text.
  bool waitShown(const std::shared_ptr<NRLargerImageController>& page) {
    return pumpUntil([&] { return !page->isLoading(); });
  }
};

TEST_F(LargerImageTest, ProgressTextAroundTheMegabyteSwitch) {
  struct Case {
    std::int64_t received, total;
    const char* text;
  };
  // The total alone picks the unit for both figures. At 1048576 it is not above the limit, so
  // 1048576 / 1024 gives 1024.00k; one byte more switches both to megabytes, and 1048577 / 1048576
  // rounds to 1.00. Zero and negative totals are divided like the rest, so -1024 gives -1.00k.
  const Case cases[] = {
      {524288, 1048576, "512.00k/1024.00k"},
      {1048576, 1048576, "1024.00k/1024.00k"},
      {1048576, 1048577, "1.00MB/1.00MB"},
      {3145728, 6291456, "3.00MB/6.00MB"},
      // One rule for every total: kilobytes unless the total is above 1 MiB.
      {0, 0, "0.00k/0.00k"},
      {2048, 0, "2.00k/0.00k"},
      {2097152, 0, "2048.00k/0.00k"},
      {1536, -1024, "1.50k/-1.00k"},
      {0, 1048577, "0.00MB/1.00MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.received) + " of " + std::to_string(c.total));
    EXPECT_EQ(NRLargerImageController::progressText(c.received, c.total), c.text);
  }
}

TEST_F(LargerImageTest, DownloadsWithProgressThenShowsAndRenders) {
  const std::string body = photoPng(900, 600);
  server_.setHandler([body](const nrtest::HttpRequestRecord&) {
    auto r = HttpReply::ok(body);
    // The reply is held back before its head until release is called, so the loading state can be
    // checked and drawn without racing the download.
    r.holdBeforeHead = HttpHold::untilReleased();
    return r;
  });
  start(pf::ui::kOrientationPortrait);
  auto page = open(pic("view-1"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->requestImageSize(), 2000);
  EXPECT_EQ(page->imageType(), 8);
  EXPECT_TRUE(page->isLoading());
  EXPECT_EQ(page->progressInfo()->text(), localized("largerImg_Loading"));
  EXPECT_FALSE(page->saveImageButton()->isEnabled());
  // The page is 1004 high, the bar 182, and 50 stays free below it, which puts its top at 772.
  EXPECT_EQ(page->toolBarView()->frame(), Rect(663, 1004 - 182 - 50, 55, 182));
  EXPECT_EQ(page->progressView()->frame().origin, (pf::gfx::Point{246, 884}));
  ASSERT_TRUE(server_.waitForRequests(1));
  // The requested size is appended as the last part of the path, so requestImageSize can be read
  // off the request.
  EXPECT_EQ(server_.requests().back().target, "/pics/view-1/2000");
  ASSERT_TRUE(pf::ui::Renderer::writePNG(*window_, artefact("larger_loading_portrait.png")) == 0);
  server_.release();
  ASSERT_TRUE(waitShown(page));
  EXPECT_FALSE(page->imageScrollView()->isHidden());
  EXPECT_TRUE(page->saveImageButton()->isEnabled());
  // The picture handed over at opening has to leave the view tree once the downloaded one is in
  // place.
  EXPECT_FALSE(page->defaultImageView()->superview());
  // 900 is wider than the page's 768, so the width decides: the scale is about 0.853 and the
  // picture 512 high.
  EXPECT_NEAR(page->imageScrollView()->zoomScale(), 768.0 / 900, 1e-9);
  auto shot = pf::ui::Renderer::renderView(*window_);
  ASSERT_TRUE(shot);
  pf::ui::Renderer::writePNG(*window_, artefact("larger_shown_portrait.png"));
  // The picture's sky at the top of the fitted picture, black page above it.
  const double top = (1004 - 600 * 768.0 / 900) / 2 + 20;
  // The picture starts at (1004 - 512) / 2 + 20 = 266 in the window, the 20 being the status bar.
  // Row 30 is thus still the empty page, and row 274 lies 8 rows into the sky.
  EXPECT_LT(shot->pixelColor(384, 30).r, 0.05);
  EXPECT_GT(shot->pixelColor(100, int(top) + 8).b, 0.8);
  // Turned: the toolbar follows.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationLandscapeLeft);
  // The page is told directly, without turning the window, so this covers the toolbar's position
  // alone. Its left edge stays 105 from the page's right edge: 768 - 663 and 1024 - 919.
  page->willRotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft, 0);
  EXPECT_EQ(page->toolBarView()->frame().origin, (pf::gfx::Point{919, 748 - 182 - 50}));
}

TEST_F(LargerImageTest, ProgressNotificationsAndNoTotal) {
  const std::string body = photoPng(1200, 900);
  server_.setHandler([body](const nrtest::HttpRequestRecord& rec) {
    // Small chunks with a pause between them leave a span in which bytes have arrived and the page
    // is still loading.
    auto r = HttpReply::slowChunks(body, 4096, 0.01);
    // Without a length header the client can tell the end of the body only by the connection
    // closing, so the two settings go together.
    if (rec.target.find("nototal") != std::string::npos) r.withContentLength = false, r.close = true;
    return r;
  });
  start(pf::ui::kOrientationPortrait);
  for (const std::string name : {"progress", "nototal"}) {
    SCOPED_TRACE(name);
    auto page = open(pic(name));
    bool sawProgress = false;
    bool barHidden = false;
    // The checks sit inside the predicate because the half-loaded state exists only while the loop
    // is being pumped. sawProgress proves afterwards that they ran at least once.
    ASSERT_TRUE(pumpUntil([&] {
      if (page->receivedLength() > 0 && page->isLoading()) {
        sawProgress = true;
        barHidden = page->progressView()->isHidden();
        // The same rule without a total: the unknown total (-1) shows as -0.00k.
        const std::string text = page->progressInfo()->text();
        char total[32];
        // Written in kilobytes, so the body must not exceed 1 MiB; with a larger one the label
        // would switch to megabytes and this text would no longer match.
        std::snprintf(total, sizeof total, "k/%.2fk", body.size() / 1024.0);
        // -1 / 1024 is about -0.001, and printing it with two decimals keeps the sign.
        const std::string tail = name == "progress" ? total : "k/-0.00k";
        // Just the end of the text is compared, as the received part changes from pass to pass.
        // The size test comes first because the subtraction is unsigned and would wrap for a
        // shorter text.
        EXPECT_TRUE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            << text;
      }
      // Moves virtual time on with each pass, so whatever the page times by that clock can run
      // between chunks.
      advance(0.01);
      return !page->isLoading();
    }));
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(barHidden, name == "nototal");
    EXPECT_EQ(page->receivedLength(), std::int64_t(body.size()));
    EXPECT_FALSE(page->imageScrollView()->isHidden());
    page->scrollViewClose();
    settle();
  }
}

TEST_F(LargerImageTest, ACachedPictureShowsAtOnceAndTallPicturesFitTheWidth) {
  struct Case {
    int orientation, w, h;
    bool widthFit;
  };
  // Each pair lies on either side of a limit. At 4 times the width in portrait and 3 times in
  // landscape the picture is fitted to the width; one pixel less in height and it is fitted whole.
  const Case cases[] = {
      {pf::ui::kOrientationPortrait, 500, 2000, true},
      {pf::ui::kOrientationPortrait, 500, 1999, false},
      {pf::ui::kOrientationLandscapeLeft, 500, 1500, true},
      {pf::ui::kOrientationLandscapeLeft, 500, 1499, false},
  };
  server_.setHandler([](const nrtest::HttpRequestRecord& rec) {
    int w = 0, h = 0;
    // sscanf stops after the second number, so the orientation and the requested size that follow
    // in the path are ignored.
    std::sscanf(rec.target.c_str(), "/pics/tall-%dx%d", &w, &h);
    return HttpReply::ok(image_test::pngBytes(w, h, Color{0.9, 0.3, 0.2, 1}));
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " o" << c.orientation);
    start(c.orientation);
    const std::string url = pic("tall-" + std::to_string(c.w) + "x" + std::to_string(c.h) + "-" +
                                std::to_string(c.orientation));
    auto first = open(url);
    ASSERT_TRUE(waitShown(first));
    first->scrollViewClose();
    settle();
    // Taken after the first showing, so an unchanged count later proves that the second opening
    // sent no request.
    const std::size_t asked = server_.requestCount();
    auto page = open(url);  // from the cache: shown before any notification
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isLoading());
    EXPECT_FALSE(page->imageScrollView()->isHidden());
    EXPECT_EQ(server_.requestCount(), asked);
    const double pageH = pf::ui::isPortrait(c.orientation) ? 1004 : 748;
    // A width of 500 is below both page widths and is not enlarged, hence 1.0 for the tall
    // pictures. The others shrink to the page height: 1004 / 1999 is about 0.502 and 748 / 1499
    // about 0.499.
    EXPECT_NEAR(page->imageScrollView()->zoomScale(), c.widthFit ? 1.0 : pageH / c.h, 1e-9);
    EXPECT_DOUBLE_EQ(page->imageScrollView()->contentOffset().y, 0);
    page->scrollViewClose();
    settle();
    // The framework runs these two once per test, so the loop renews the shell itself for the next
    // orientation and leaves a fresh one for the final TearDown. The server handler is set once
    // before the loop and has to outlast the renewal.
    TearDown();
    SetUp();
  }
}

// A turn fits the shown picture to the turned page: it stays whole on the
// screen (a very tall one is fitted to the width from its top, as when it
// opened in that orientation). The window turns at once (no time given):
// the page takes its turned size only at the layout pass after the turn.
TEST_F(LargerImageTest, ATurnFitsThePictureToTheTurnedPage) {
  struct Case {
    int from, to, w, h;
    bool widthFitAfter;
    double duration;
  };
  // Both directions run with an animated turn and with an immediate one. The same 600 by 1800
  // picture is fitted whole in portrait, at 1004 / 1800, but to the width in landscape, where 3
  // times the width counts as tall.
  const Case cases[] = {
      {pf::ui::kOrientationLandscapeLeft, pf::ui::kOrientationPortrait, 1600, 1000, false, 0.4},
      {pf::ui::kOrientationLandscapeLeft, pf::ui::kOrientationPortrait, 600, 1800, false, 0.4},
      {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft, 600, 1800, true, 0.4},
      {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft, 1600, 1000, false, 0.4},
      {pf::ui::kOrientationLandscapeLeft, pf::ui::kOrientationPortrait, 1600, 1000, false, 0},
      {pf::ui::kOrientationLandscapeLeft, pf::ui::kOrientationPortrait, 600, 1800, false, 0},
      {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft, 900, 2700, true, 0},
      {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft, 1600, 1000, false, 0},
  };
  server_.setHandler([](const nrtest::HttpRequestRecord& rec) {
    int w = 0, h = 0;
    std::sscanf(rec.target.c_str(), "/pics/turn-%dx%d", &w, &h);
    return HttpReply::ok(image_test::pngBytes(w, h, Color{0.9, 0.3, 0.2, 1}));
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " from o" << c.from << " in " << c.duration << " s");
    start(c.from);
    // Several sizes occur twice with the same starting orientation, once timed and once not. The
    // suffix gives each its own address, so a picture cached by an earlier case is not reused.
    auto page = open(pic("turn-" + std::to_string(c.w) + "x" + std::to_string(c.h) + "-" + std::to_string(c.from) +
                         (c.duration > 0 ? "-timed" : "")));
    ASSERT_TRUE(waitShown(page));
    // Opened: in the middle of the page's width (also a tall one shown from its top).
    {
      // A null target view converts to window coordinates, so the middle is compared with half the
      // screen width, 384 or 512.
      auto shownView = page->imageScrollView()->imageView();
      const auto atOpen = shownView->convertRectToView(shownView->bounds(), nullptr);
      EXPECT_NEAR(atOpen.midX(), pf::ui::isPortrait(c.from) ? 384 : 512, 1);
    }
    // Goes through the controller and turns the window as well, unlike the direct call to the page
    // in the download test.
    ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(c.to, c.duration));
    // One second outlasts the 0.4 second turn and gives the layout pass after an immediate turn
    // its chance to run.
    advance(1);
    const bool portrait = pf::ui::isPortrait(c.to);
    const double pageW = portrait ? 768 : 1024, pageH = portrait ? 1004 : 748;
    auto zoom = page->imageScrollView();
    EXPECT_EQ(zoom->bounds().size, (pf::gfx::Size{pageW, pageH}));
    const auto shown = zoom->imageView()->convertRectToView(zoom->imageView()->bounds(), nullptr);
    // The 1.0 keeps small pictures from being enlarged. 1600 by 1000 turned to portrait gives
    // min(1, 0.48, 1.004) = 0.48, so 768 by 480; 600 by 1800 turned to landscape gives min(1,
    // 1.71) = 1 and keeps its size.
    const double fit = c.widthFitAfter ? std::min(1.0, pageW / c.w) : std::min({1.0, pageW / c.w, pageH / c.h});
    EXPECT_NEAR(zoom->zoomScale(), fit, 1e-9);
    // What is left of the width is split evenly: at scale 1 a picture 600 wide starts at (1024 -
    // 600) / 2 = 212.
    EXPECT_NEAR(shown.origin.x, (pageW - c.w * fit) / 2, 1);
    EXPECT_GE(shown.origin.y, 20 - 1e-6);  // the top shows, below the status bar
    // A picture fitted to the width may run past the bottom and be scrolled, so the lower edge is
    // checked just for those fitted whole.
    if (!c.widthFitAfter) { EXPECT_LE(shown.origin.y + shown.size.height, 20 + pageH + 1e-6); }
    pf::ui::Renderer::writePNG(*window_, artefact("larger_turned_" + std::to_string(c.w) + "x" + std::to_string(c.h) +
                                                  (portrait ? "_portrait.png" : "_landscape.png")));
    page->scrollViewClose();
    settle();
    TearDown();
    SetUp();
  }
}

TEST_F(LargerImageTest, FailuresShowTheFailureTextAndATapCloses) {
  struct Case {
    const char* name;
    HttpReply reply;
  };
  // An error status and a connection that breaks off reach the page in different ways but must end
  // in the same text and state.
  const std::vector<Case> cases = {{"missing", HttpReply::withStatus(404)}, {"dropped", HttpReply::dropped()}};
  start(pf::ui::kOrientationPortrait);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.setHandler([reply = c.reply](const nrtest::HttpRequestRecord&) { return reply; });
    auto page = open(pic(std::string("fail-") + c.name));
    ASSERT_TRUE(waitShown(page));
    EXPECT_EQ(page->progressInfo()->text(), localized("largerImg_GetImageFail"));
    EXPECT_FALSE(page->progressView()->superview());
    EXPECT_FALSE(page->saveImageButton()->isEnabled());
    EXPECT_TRUE(page->imageScrollView()->isHidden());
    pf::ui::Renderer::writePNG(*window_, artefact(std::string("larger_failed_") + c.name + ".png"));
    // A point on the page away from the toolbar. The tap also brings the root page back, from
    // which the next case opens its viewer.
    touches_->tap({100, 100});
    settle();
    EXPECT_EQ(nav_->topViewController(), major_);
  }
}

TEST_F(LargerImageTest, AGifPlaysAndIsNotSaved) {
  picturestest::GifSpec spec{120, 80, picturestest::testPalette(), {}};
  spec.frames.push_back(picturestest::solidFrame(0, 0, 120, 80, 3, 1, 10));
  spec.frames.push_back(picturestest::solidFrame(20, 20, 40, 40, 1, 1, 10));
  spec.frames.push_back(picturestest::solidFrame(60, 20, 40, 40, 2, 1, 10));
  const std::string file = (dir_ / "anim.gif").string();
  ASSERT_TRUE(picturestest::writeGif(file, spec));
  std::ifstream in(file, std::ios::binary);
  // The additional parentheses around the first iterator keep the line from being parsed as a
  // function declaration.
  const std::string gif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  server_.setHandler([gif](const nrtest::HttpRequestRecord&) { return HttpReply::ok(gif); });
  start(pf::ui::kOrientationLandscapeLeft);
  auto page = open(pic("anim"));
  ASSERT_TRUE(waitShown(page));
  EXPECT_TRUE(page->isGifImage());
  ASSERT_TRUE(page->gifImageView());
  ASSERT_TRUE(page->gifPath());
  // Loading has ended here, so the button is disabled because of the kind of picture, not because
  // it is still waiting.
  EXPECT_FALSE(page->saveImageButton()->isEnabled());
  // The animation may start later than loading ends, so it is waited for rather than expected at
  // once.
  ASSERT_TRUE(pumpUntil([&] { return page->gifImageView()->isAnimating(); }));
  EXPECT_EQ(page->gifImageView()->animationImages().size(), 3u);
  EXPECT_EQ(page->gifImageView()->bounds().size, (pf::gfx::Size{120, 80}));
  pf::ui::Renderer::writePNG(*window_, artefact("larger_gif_landscape.png"));
  auto shot = pf::ui::Renderer::renderView(*window_);
  // (10, 10) lies outside the two 40 by 40 patches of the later frames, so its colour does not
  // depend on which frame happens to be showing.
  const auto centre = page->gifImageView()->convertPointToView({10, 10}, nullptr);
  EXPECT_GT(shot->pixelColor(int(centre.x), int(centre.y)).b, 0.9);
}

TEST_F(LargerImageTest, SavingWritesTheAlbumOnceAndReportsFailure) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(photoPng(300, 200)); });
  start(pf::ui::kOrientationPortrait);
  auto page = open(pic("save-1"));
  ASSERT_TRUE(waitShown(page));
  page->btnSaveAction();
  // Checked before the loop is pumped: the button goes off within the save call itself, which
  // stops a second tap from saving again.
  EXPECT_FALSE(page->saveImageButton()->isEnabled());
  auto tips = NRTipsView::shareInstance();
  // Waits for the tip by its localized text, since the tips view is shared and may still show an
  // earlier message. labelInfo is tested for null before its text is read.
  auto showing = [&](const char* key) {
    return pumpUntil([&] { return tips->isShown() && tips->labelInfo() && tips->labelInfo()->text() == localized(key); });
  };
  EXPECT_TRUE(showing("largerImg_SaveImageSuccessed"));
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "album")) files += e.path().extension() == ".png";
  EXPECT_EQ(files, 1u);
  // A second tap while disabled does nothing.
  const auto b = page->saveImageButton()->convertPointToView({26, 26}, nullptr);
  // (26, 26) is about the middle of the 53 by 53 button, converted to the window coordinates the
  // injector takes.
  touches_->tap(b);
  settle();
  EXPECT_FALSE(page->saveImageButton()->isEnabled());
  page->scrollViewClose();
  advance(3);
  // An album folder that cannot be made.
  { std::ofstream(dir_ / "blocked") << "x"; }
  // A plain file stands where a parent folder is needed, so creating the album fails even for a
  // user whom folder permissions would not stop.
  pf::ui::PhotoAlbum::setFolder((dir_ / "blocked" / "album").string());
  // The same address as before, so the picture comes from the cache and there is no loading to
  // wait for.
  page = open(pic("save-1"));
  ASSERT_FALSE(page->isLoading());
  page->btnSaveAction();
  EXPECT_TRUE(showing("largerImg_SaveImageFail"));
  // A failed save can be tried again at once: once the folder can be made,
  // the second tap writes the picture.
  EXPECT_TRUE(page->saveImageButton()->isEnabled());
  pf::ui::Renderer::writePNG(*window_, artefact("larger_save_failed_portrait.png"));
  std::filesystem::remove(dir_ / "blocked");
  advance(3);
  touches_->tap(page->saveImageButton()->convertPointToView({26, 26}, nullptr));
  EXPECT_TRUE(showing("largerImg_SaveImageSuccessed"));
  // A successful save leaves the button off, whereas the failed one above left it on.
  EXPECT_FALSE(page->saveImageButton()->isEnabled());
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "blocked" / "album"));
}

// The word 保存 is drawn under the save icon, below the button's own
// rectangle (and, without the album button, below the toolbar's): a tap on
// it saves the picture, as a tap on the icon does, and leaves the viewer
// open, with and without the album button, in both orientations.
class LargerImageWordTapTest : public LargerImageTest, public ::testing::WithParamInterface<int> {};

TEST_P(LargerImageWordTapTest, ATapOnTheWordUnderTheSaveIconSaves) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(photoPng(300, 200)); });
  const int orientation = GetParam();
  start(orientation);
  // The album folder need not exist before the first save, and directory_iterator throws on a
  // missing folder, so that case counts as 0.
  auto saved = [&] {
    std::size_t files = 0;
    if (std::filesystem::is_directory(dir_ / "album"))
      for (const auto& e : std::filesystem::directory_iterator(dir_ / "album")) files += e.path().extension() == ".png";
    return files;
  };
  for (const int pictureType : {0, 1}) {
    const std::string name = std::string(pf::ui::isPortrait(orientation) ? "portrait" : "landscape") +
                             (pictureType == 1 ? "_album" : "_plain");
    SCOPED_TRACE(name);
    auto page = open(pic("word-" + name), pictureType);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitShown(page));
    ASSERT_TRUE(page->saveImageButton()->isEnabled());
    pf::ui::Renderer::writePNG(*window_, artefact("larger_save_word_" + name + ".png"));
    // Both rounds save into the same album, so the count is compared with its value just before
    // the tap.
    const std::size_t before = saved();
    // The middle of the word: x 12 + 31 / 2, y 55 + 15 / 2 in the button.
    touches_->tap(page->saveImageButton()->convertPointToView({27, 62}, nullptr));
    settle();
    // A tap that missed the button and reached the page would close the viewer, so this is checked
    // before the wait for the file.
    EXPECT_EQ(top<NRLargerImageController>(), page) << "the tap closed the viewer";
    EXPECT_TRUE(pumpUntil([&] { return saved() == before + 1; })) << "nothing was saved";
    page->scrollViewClose();
    advance(3);
    settle();
  }
}

// Together with the loop over both picture types this covers four combinations. Each orientation
// runs as its own test with a fresh fixture, so no renewal by hand is needed.
INSTANTIATE_TEST_SUITE_P(BothOrientations, LargerImageWordTapTest,
                         ::testing::Values(pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft));


// A save that finds the disk full says so, leaves nothing in the album (not
// even a piece of a file) and can be tried again once there is room.
TEST_F(LargerImageTest, SavingOnAFullDiskSaysSoAndLeavesNoFileBehind) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(photoPng(300, 200)); });
  start(pf::ui::kOrientationLandscapeLeft);
  auto page = open(pic("save-full"));
  ASSERT_TRUE(waitShown(page));
  auto tips = NRTipsView::shareInstance();
  auto showing = [&](const std::string& key) {
    return pumpUntil([&] { return tips->isShown() && tips->labelInfo() && tips->labelInfo()->text() == localized(key); });
  };
  {
    // The shortage lasts as long as this object: it covers the save call and is over before the
    // retry at the end.
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    page->btnSaveAction();
  }
  // localized hands back the key itself when there is no text for it. Without this check the wait
  // below would also be met by a tip showing the bare key.
  EXPECT_NE(localized("largerImg_SaveImageFail_disk_full"), "largerImg_SaveImageFail_disk_full");
  EXPECT_TRUE(showing("largerImg_SaveImageFail_disk_full"));
  pf::ui::Renderer::writePNG(*window_, artefact("larger_save_disk_full_landscape.png"));
  // Counts entries of any name, not just .png, so a partial file under a temporary name would be
  // noticed too.
  std::size_t entries = 0;
  if (std::filesystem::exists(dir_ / "album"))
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_ / "album")) ++entries;
  EXPECT_EQ(entries, 0u);
  EXPECT_TRUE(page->saveImageButton()->isEnabled());
  advance(3);
  touches_->tap(page->saveImageButton()->convertPointToView({26, 26}, nullptr));
  EXPECT_TRUE(showing("largerImg_SaveImageSuccessed"));
}
TEST_F(LargerImageTest, TheAlbumButtonOnlyForPictureTypeOne) {
  // The replies never complete, so the pages stay in loading; the toolbar's layout has to be right
  // without a picture.
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::stalled(); });
  start(pf::ui::kOrientationPortrait);
  auto withAlbum = open(pic("album-a"), 1);
  EXPECT_TRUE(withAlbum->photoAlbumButton());
  // The album button takes the upper place, which moves the save button down to 98. Without it the
  // save button moves to the top and the toolbar shrinks to 53.
  EXPECT_EQ(withAlbum->saveImageButton()->frame(), Rect(0, 98, 53, 53));
  withAlbum->scrollViewClose();
  auto plain = open(pic("album-b"), 0);
  EXPECT_FALSE(plain->photoAlbumButton());
  EXPECT_EQ(plain->toolBarView()->frame().size, (pf::gfx::Size{55, 53}));
  EXPECT_EQ(plain->saveImageButton()->frame(), Rect(0, 0, 53, 53));
  plain->scrollViewClose();
  // Lets go of the stalled replies, so the server is not left holding them when the test ends.
  server_.release();
}

TEST_F(LargerImageTest, BackgroundWithdrawsAndForegroundStartsAgain) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::stalled(); });
  start(pf::ui::kOrientationPortrait);
  auto page = open(pic("bg"));
  ASSERT_TRUE(server_.waitForRequests(1));
  ASSERT_TRUE(page->requestContext());
  // Only the request is given up: the context is gone, yet the page still counts as loading, and
  // the return to the foreground creates a new context.
  page->serviceDidEnterBackGround();
  EXPECT_FALSE(page->requestContext());
  EXPECT_TRUE(page->isLoading());
  // Replaced before the page returns, so a picture can come only from a new request; the first one
  // is still stalled.
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(photoPng(200, 150)); });
  page->serviceWillEnterForeground();
  EXPECT_TRUE(page->requestContext());
  ASSERT_TRUE(waitShown(page));
  EXPECT_FALSE(page->imageScrollView()->isHidden());
  server_.release();
}

TEST_F(LargerImageTest, AHeadPictureIsAskedAtSizeZero) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(photoPng(100, 100)); });
  start(pf::ui::kOrientationPortrait);
  // This entry point passes the type through, so 3 is read back from imageType, and it gives the
  // viewer no album button.
  major_->showLargeImageView(std::string("http://head.example.invalid/face/77"), 77, 3, nullptr);
  settle();
  auto page = top<NRLargerImageController>();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->requestImageSize(), 0);
  EXPECT_EQ(page->imageType(), 3);
  EXPECT_FALSE(page->photoAlbumButton());
  ASSERT_TRUE(waitShown(page));
  // Size 0 is still written out as the last part of the path rather than dropped.
  EXPECT_EQ(server_.requests().back().target, "/face/77/0");
}

TEST_F(LargerImageTest, TheAlbumOfTheAuthorOrOfTheReferencedAuthor) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::stalled(); });
  start(pf::ui::kOrientationPortrait);
  // The second lets the push to the album page finish. An empty optional means that no album is on
  // top, which keeps that apart from an album with an empty account.
  auto albumOpened = [&]() -> std::optional<std::string> {
    advance(1);
    auto album = top<NRPhotoAlbumViewController>();
    if (!album) return std::nullopt;
    return album->accountId();
  };
  // Own author.
  auto page = open(pic("album-own"));
  page->photoAlbumAction();
  EXPECT_EQ(albumOpened(), std::optional<std::string>("u100"));
  // Takes both the album and the viewer beneath it off the stack, so the next part starts from the
  // root page.
  nav_->popToViewController(major_, false);
  // A repost: the referenced message's author; without one, nothing.
  auto repost = message(7002, "u100");
  repost->setRefMsgRecord(message(6001, "u300"));
  // Called directly because open builds its own message and could not pass the repost.
  major_->showImageView(pic("album-ref"), repost, nullptr, 1);
  top<NRLargerImageController>()->photoAlbumAction();
  EXPECT_EQ(albumOpened(), std::optional<std::string>("u300"));
  nav_->popToViewController(major_, false);
  // The repost still refers to a message, but that message has no account. The viewer must stay on
  // top rather than fall back to u100, the author of the repost.
  repost->setRefMsgRecord(std::make_shared<NRDataMsgRecord>());
  major_->showImageView(pic("album-none"), repost, nullptr, 1);
  page = top<NRLargerImageController>();
  page->photoAlbumAction();
  advance(1);
  EXPECT_EQ(top<NRLargerImageController>(), page);
  page->scrollViewClose();
  server_.release();
}

TEST_F(LargerImageTest, ToolbarButtonKeepsItsRectangles) {
  // Both rectangles are fixed at construction and do not scale with the frame. The title starts at
  // y 55, below the button's first height of 53, which is how the word comes to lie under the
  // icon.
  NRImageToolBarButton button(Rect(0, 0, 53, 53), Rect(2, 2, 20, 20), Rect(12, 55, 31, 15));
  button.setFrame(Rect(10, 10, 200, 100));
  EXPECT_EQ(button.imageRectForContentRect(Rect(0, 0, 200, 100)), Rect(2, 2, 20, 20));
  EXPECT_EQ(button.titleRectForContentRect(Rect(0, 0, 200, 100)), Rect(12, 55, 31, 15));
}

// A picture of this device still to be sent (its message names the local
// file it opens with) shows from that file, with 保存, and nothing is asked
// of the network; a link or another file than the message's own is not read.
TEST_F(LargerImageTest, AMessagesOwnLocalPictureShowsFromItsFile) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::absolute("local-pictures");
  fs::create_directories(folder);
  const std::string file = (folder / "4711.png").string();
  {
    // The inner block closes the stream, so the whole picture is on disk before the viewer reads
    // it.
    std::ofstream out(file, std::ios::binary);
    out << photoPng(300, 200);
  }
  const std::string link = (folder / "link.png").string();
  // An earlier run that stopped at a failed ASSERT never reached the clean-up at the end. A link
  // left from it would make create_symlink throw; removing one that is not there does nothing.
  fs::remove(link);
  fs::create_symlink(file, link);
  // With 404 as the answer to any request, a picture that shows can have come only from the file.
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::withStatus(404); });
  start(pf::ui::kOrientationLandscapeLeft);
  // url is what the viewer is asked to open, local the file the message names. In the second case
  // they agree, but the path is a link; in the third the path is a real picture, but the message
  // names another one.
  struct Case {
    const char* name;
    std::string url;
    std::string local;
    bool shown;
  } cases[] = {{"own file", file, file, true}, {"a link", link, link, false}, {"not its own", file, link, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = message(7002, "u100");
    record->setLocalImageUrl(c.local);
    major_->openLargeImage(c.url, record, pf::gfx::Image::filled(120, 90, Color{0.5, 0.5, 0.5, 1}), 0);
    settle();
    auto page = top<NRLargerImageController>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitShown(page));
    // A picture shown from its own file can be saved like a downloaded one; a refused one ends in
    // the same state as a failed download.
    EXPECT_EQ(page->saveImageButton()->isEnabled(), c.shown);
    EXPECT_EQ(page->imageScrollView()->isHidden(), !c.shown);
    if (!c.shown) EXPECT_EQ(page->progressInfo()->text(), localized("largerImg_GetImageFail"));
    touches_->tap({100, 100});
    settle();
  }
  fs::remove_all(folder);
}

}  // namespace
