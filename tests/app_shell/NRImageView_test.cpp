/*
 * Tests an image view that shows a placeholder, asks a shared images manager for a picture and
 * swaps it in when the answer arrives. A loopback server paints the pictures by path and can hold
 * its replies, which lets a test change the view while a download is under way. Answers reach the
 * view through the main loop, so the tests pump it before looking. The later tests cover the
 * rounding of corners, both through the view and directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "../storage/image_test_support.h"
#include "app_shell/NRImageView.h"
#include "pf/gfx/Image.h"
#include "storage/NRImagesManagerV2.h"

namespace {

using nrtest::HttpHold;
using nrtest::HttpReply;
using pf::gfx::Color;
using pf::gfx::Rect;

constexpr int kThumbnail = 4;

bool near(Color c, Color want, double tolerance = 0.05) {
  // The default tolerance of 0.05 is about 12 of 255 levels per channel, and alpha is compared
  // too, so a transparent pixel does not pass for an opaque one.
  return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
         std::abs(c.b - want.b) <= tolerance && std::abs(c.a - want.a) <= tolerance;
}

class ImageViewTest : public image_test::ImageFixture {
 protected:
  void SetUp() override {
    ImageFixture::SetUp();
    NRImagesManagerV2::Options options;
    options.cachesFolder = (dir_ / "caches").string();
    options.documentsFolder = (dir_ / "documents").string();
    options.screenScale = 1;
    options.cleanPreviousVersionOnStart = false;
    manager_ = NRImagesManagerV2::create(options);
    // The manager's start-up work is finished before a test makes its first request, so the two
    // cannot overlap.
    manager_->waitForStartUpWork();
    // Picture n is a 60 x 40 picture of its own colour; replies wait for release.
    server_.setHandler([this](const nrtest::HttpRequestRecord& r) {
      HttpReply reply = HttpReply::ok(image_test::pngBytes(60, 40, colourOf(r.path())));
      // The flag is read when a reply is made, on the server's thread. Tests clear it before
      // calling release, so a request that comes in afterwards is not held again.
      if (hold_) reply.holdBeforeHead = HttpHold::untilReleased();
      return reply;
    });
  }

  static Color colourOf(const std::string& path) {
    // The number must be followed by a slash, though pic() ends without one: the requested path
    // carries a further part. Paths that match neither prefix, such as those of picture 3, come
    // out blue.
    if (path.find("/pics/1/") == 0) return Color::rgb255(200, 0, 0);
    if (path.find("/pics/2/") == 0) return Color::rgb255(0, 160, 0);
    return Color::rgb255(0, 0, 220);
  }
  static std::string pic(int n) { return "http://pic.example.invalid/pics/" + std::to_string(n); }

  std::shared_ptr<NRImageView> makeView(std::string context) {
    auto view = NRImageView::initWithFrame(Rect(0, 0, 60, 40), placeholder_, kThumbnail, std::move(context));
    view->setImagesManager(manager_);
    return view;
  }
  // Samples the middle of a 60 x 40 picture. That point is outside the 10 x 10 placeholder, so
  // callers first wait until the placeholder is gone.
  Color shown(const NRImageView& view) const { return view.image() ? view.image()->pixelColor(30, 20) : Color(); }

  std::shared_ptr<NRImagesManagerV2> manager_;
  std::shared_ptr<pf::gfx::Image> placeholder_ = pf::gfx::Image::filled(10, 10, Color::whiteLevel(0.8));
  // Read by the loopback server's thread.
  std::atomic<bool> hold_{false};
};

TEST_F(ImageViewTest, ShowsTheDefaultPictureThenTheDownloadedOne) {
  auto view = makeView("rec-1");
  EXPECT_EQ(view->image(), placeholder_);
  EXPECT_EQ(view->contentMode(), pf::ui::ContentMode::ScaleAspectFill);
  EXPECT_TRUE(view->clipsToBounds());
  view->loadImageWithUrl(pic(1), 150);
  ASSERT_TRUE(view->request().has_value());
  // The request is registered at once, while the picture can arrive only after the main loop has
  // been pumped.
  EXPECT_EQ(manager_->requesterCount(*view->request()), 1u);
  ASSERT_TRUE(image_test::pumpMainUntil([&] { return view->image() != placeholder_; }));
  EXPECT_TRUE(near(shown(*view), Color::rgb255(200, 0, 0)));
  EXPECT_FALSE(view->request().has_value()) << "the finished request is forgotten";

  // A second view of the same picture gets it at once from the cache.
  auto again = makeView("rec-2");
  again->loadImageWithUrl(pic(1), 150);
  // No pumping happens before this check, so the cached picture must be set within the load call
  // itself.
  EXPECT_FALSE(again->request().has_value());
  EXPECT_TRUE(near(shown(*again), Color::rgb255(200, 0, 0)));
}

TEST_F(ImageViewTest, ReusedViewNeverShowsTheEarlierRecordsPicture) {
  hold_ = true;
  auto view = makeView("rec-1");
  view->loadImageWithUrl(pic(1), 150);
  // Keeps a copy of the first request, because the next load replaces the one held by the view.
  const auto first = view->request();
  ASSERT_TRUE(server_.waitForRequests(1));

  // Reused for another record before the first picture came.
  view->setImageContext("rec-2");
  view->loadImageWithUrl(pic(2), 150);
  EXPECT_EQ(manager_->requesterCount(*first), 0u) << "the earlier request was withdrawn";
  ASSERT_TRUE(server_.waitForRequests(2));
  hold_ = false;
  server_.release();
  ASSERT_TRUE(image_test::pumpMainUntil([&] { return view->image() != placeholder_; }));
  EXPECT_TRUE(near(shown(*view), Color::rgb255(0, 160, 0)));
  // Gives a late answer for the first picture time to arrive and do damage before the colour is
  // checked again.
  image_test::pumpMainFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(near(shown(*view), Color::rgb255(0, 160, 0)));
}

TEST_F(ImageViewTest, AnswerForAnEarlierContextIsIgnored) {
  hold_ = true;
  auto view = makeView("rec-1");
  view->loadImageWithUrl(pic(3), 150);
  ASSERT_TRUE(server_.waitForRequests(1));
  view->setImageContext("rec-2");  // the cell now shows another record, no picture asked yet
  hold_ = false;
  server_.release();
  // Waits for the request to clear, not for a new image, since the image must stay the same. The
  // context change alone does not withdraw the request: its answer still arrives and is dropped.
  ASSERT_TRUE(image_test::pumpMainUntil([&] { return !view->request().has_value(); }));
  EXPECT_EQ(view->image(), placeholder_);
}

TEST_F(ImageViewTest, MissingAddressWithdrawsAndStops) {
  hold_ = true;
  auto view = makeView("rec-1");
  view->loadImageWithUrl(pic(1), 150);
  const auto name = view->request();
  ASSERT_TRUE(name.has_value());
  // A load without an address still counts as a new load, so it withdraws the pending request and
  // leaves the placeholder.
  view->loadImageWithUrl(std::nullopt, 150);
  EXPECT_FALSE(view->request().has_value());
  EXPECT_EQ(manager_->requesterCount(*name), 0u);
  EXPECT_EQ(view->image(), placeholder_);
  hold_ = false;
  server_.release();
}

TEST_F(ImageViewTest, RoundedPictureBecomesACapsule) {
  auto view = makeView("map-face");
  view->setNeedExtraProcess(true);
  view->loadImageWithUrl(pic(1), 150);
  ASSERT_TRUE(image_test::pumpMainUntil([&] { return view->image() != placeholder_; }));
  EXPECT_FALSE(view->needExtraProcess()) << "only the next picture is rounded";
  auto image = view->image();
  ASSERT_EQ(image->size(), pf::gfx::Size(60, 40));
  struct Case {
    int x, y;
    bool opaque;
  };
  // 20-point ends: circles around (20, 20) and (40, 20).
  const Case cases[] = {{30, 20, true}, {1, 20, true},  {58, 20, true}, {30, 1, true},
                        {1, 1, false},  {58, 38, false}, {4, 6, false}, {56, 34, false}};
  // Opaque points lie within 20 of the nearer end's centre or between the ends. (1, 20) is 19 from
  // (20, 20) and stays, while (4, 6) is about 21.3 away and is cut off.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    // Checking both limits makes a half-transparent pixel fail either way: alpha 0.5 is neither
    // above 0.9 nor below 0.1.
    EXPECT_EQ(image->pixelColor(c.x, c.y).a > 0.9, c.opaque);
    EXPECT_EQ(image->pixelColor(c.x, c.y).a < 0.1, !c.opaque);
  }
}

TEST_F(ImageViewTest, RoundingASquareMakesACircle) {
  auto square = pf::gfx::Image::filled(40, 40, Color::rgb255(10, 20, 30));
  auto round = NRImageView::roundCornerImage(*square, 20);
  ASSERT_NE(round, nullptr);
  // With radius 20 on a 40-point side the corners meet in a circle. (2, 2) is about 25.5 from its
  // centre and falls outside, (20, 1) is 19 away and stays.
  EXPECT_LT(round->pixelColor(2, 2).a, 0.1);
  EXPECT_GT(round->pixelColor(20, 20).a, 0.9);
  EXPECT_GT(round->pixelColor(20, 1).a, 0.9);
  EXPECT_TRUE(near(round->pixelColor(20, 20), Color::rgb255(10, 20, 30)));
}

}  // namespace
