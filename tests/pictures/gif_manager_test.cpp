// The GIF playback manager on files written by giflib: frame files, each
// disposal by pixel samples, delays and duration, long GIFs, shared decoders,
// stopping, still GIFs and damaged files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/run_loop_wait.h"
#include "../ui/UiTestSupport.h"
#include "GifWriter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"
#include "pictures/ImageScrollView.h"
#include "pictures/NRGifManager.h"
#include "pictures/NRNewGifDecoder.h"

using namespace picturestest;
using pf::gfx::Color;

namespace {

// Plays generated GIF files through the shared manager and inspects the images, timing and state
// that end up on the view. A request registers a decoder under the file's path, and the decoder's
// removal marks the end of the work, which play() waits for. The manager outlives each test, so
// TearDown waits until no decoder is left and resets the byte budget. Tests of the parser alone
// use a decoder directly, without manager or view.
class GifManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::current_path() / "gifs";
    std::filesystem::create_directories(dir_);
    window_ = std::make_shared<pf::ui::View>(pf::gfx::Rect(0, 0, 300, 300));
  }
  void TearDown() override {
    // A decoder still at work would be counted by the next test, some of which expect exact
    // decoder counts.
    ASSERT_TRUE(nrtest::spinUntil([] { return NRGifManager::shareInstance()->decoderCount() == 0; }));
    NRGifManager::setComposeByteBudget(256LL * 1024 * 1024);
  }
  std::string path(const std::string& name) { return (dir_ / name).string(); }
  std::shared_ptr<pf::ui::ImageView> attachedView() {
    auto v = std::make_shared<pf::ui::ImageView>(pf::gfx::Rect(0, 0, 40, 40));
    window_->addSubview(v);
    return v;
  }
  // Plays the file in a view and waits for the end.
  std::shared_ptr<pf::ui::ImageView> play(const std::string& file) {
    auto v = attachedView();
    NRGifManager::shareInstance()->decodeGif(v, file);
    EXPECT_TRUE(nrtest::spinUntil([&] { return !NRGifManager::shareInstance()->decoderForPath(file); }));
    return v;
  }
  // The tolerance of 0.02 is about five steps of an 8-bit channel, enough for rounding. Alpha is
  // compared too, which tells a cleared pixel from a black one.
  static bool same(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02 &&
           std::abs(a.a - b.a) < 0.02;
  }
  std::filesystem::path dir_;
  std::shared_ptr<pf::ui::View> window_;
};

// A red frame over the whole canvas, a green square in its middle and a blue one in its corner,
// all with disposal 1. The delays are in hundredths of a second.
GifSpec threeFrames(int d0, int d1, int d2) {
  GifSpec s{20, 20, testPalette(), {}};
  s.frames.push_back(solidFrame(0, 0, 20, 20, 1, 1, d0));
  s.frames.push_back(solidFrame(5, 5, 10, 10, 2, 1, d1));
  s.frames.push_back(solidFrame(0, 0, 5, 5, 3, 1, d2));
  return s;
}

TEST_F(GifManagerTest, FrameFilesCarryTheLocalTableAsGlobal) {
  GifSpec s{16, 16, testPalette(), {}};
  s.frames.push_back(solidFrame(0, 0, 16, 16, 1));
  auto f = solidFrame(4, 4, 8, 8, 1);
  // Index 1 is red in the global palette but 200, 100, 50 here, so using the wrong table would
  // show in the pixel below.
  f.localPalette = {{10, 20, 30}, {200, 100, 50}};
  s.frames.push_back(f);
  ASSERT_TRUE(writeGif(path("local.gif"), s));
  NRNewGifDecoder decoder;
  decoder.setGifPath(path("local.gif"));
  decoder.prepareDecodeGif();
  ASSERT_EQ(decoder.gifFrames().size(), 2u);
  const auto& data = decoder.gifFrames()[1].data;
  // The header takes 6 bytes and the screen descriptor 7, so the colour table starts at byte 13;
  // its two entries take 3 bytes each.
  ASSERT_GT(data.size(), 13u + 6u);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 6), "GIF89a");
  EXPECT_EQ(data[10] & 0x80, 0x80);  // the table counts as global
  // The low three bits hold n for a table of 2^(n+1) entries, so 0 means two.
  EXPECT_EQ(data[10] & 0x07, 0);     // two entries
  EXPECT_EQ(data[13], 10);
  // Red of the second entry: 13 + 3 = 16.
  EXPECT_EQ(data[16], 200);
  EXPECT_EQ(decoder.gifFrames()[1].area, pf::gfx::Rect(4, 4, 8, 8));
  auto frame = decoder.getFrameAsImageAtIndex(1);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(same(frame->pixelColor(6, 6), Color{200 / 255.0, 100 / 255.0, 50 / 255.0}));
  // 0x3B is the GIF trailer, so the frame's data is closed like a file of its own.
  EXPECT_EQ(data.back(), 0x3B);
}

TEST_F(GifManagerTest, EachDisposalByPixelSamples) {
  // The disposal is that of the second frame, and it takes effect before the third frame is drawn.
  struct Case {
    int disposal;
    Color afterCorner;  // the second frame's area once the third frame is drawn
  };
  const Case cases[] = {
      {1, Color{0, 1, 0}},           // kept
      {2, Color{0, 0, 0, 0}},        // cleared to transparent
      {3, Color{1, 0, 0}},           // restored to what was before
      {0, Color{0, 1, 0}},           // left as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disposal);
    GifSpec s{20, 20, testPalette(), {}};
    s.frames.push_back(solidFrame(0, 0, 20, 20, 1, 1, 10));
    s.frames.push_back(solidFrame(5, 5, 10, 10, 2, c.disposal, 10));
    // The last frame covers just a 2 by 2 corner, so the pixel at 10, 10 shows what the disposal
    // left behind. The pixel at 18, 18 lies outside both small frames and must stay red even when
    // the second frame's area is cleared.
    s.frames.push_back(solidFrame(0, 0, 2, 2, 3, 1, 10));
    // Decoders are looked up by path, so each case gets a file of its own.
    const std::string file = path("disposal" + std::to_string(c.disposal) + ".gif");
    ASSERT_TRUE(writeGif(file, s));
    auto v = play(file);
    const auto& frames = v->animationImages();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(same(frames[1]->pixelColor(10, 10), Color{0, 1, 0}));
    EXPECT_TRUE(same(frames[1]->pixelColor(1, 1), Color{1, 0, 0}));
    EXPECT_TRUE(same(frames[2]->pixelColor(10, 10), c.afterCorner));
    EXPECT_TRUE(same(frames[2]->pixelColor(1, 1), Color{0, 0, 1}));
    EXPECT_TRUE(same(frames[2]->pixelColor(18, 18), Color{1, 0, 0}));
    EXPECT_TRUE(v->isAnimating());
    EXPECT_EQ(v->animationRepeatCount(), 0);
  }
}

TEST_F(GifManagerTest, ZeroDelaysAndTheDuration) {
  ASSERT_TRUE(writeGif(path("delays.gif"), threeFrames(5, 0, 20)));
  auto v = play(path("delays.gif"));
  EXPECT_EQ(v->animationImages().size(), 3u);
  // The delays add up to 25 hundredths, yet 0.35 seconds are expected: the zero delay counts as 10
  // hundredths.
  EXPECT_NEAR(v->animationDuration(), 0.35, 1e-9);
}

TEST_F(GifManagerTest, TwoHundredFramesPlayAllAndMoreOnlyThirty) {
  // The two sides of the limit: 200 frames are all played, while one more cuts the animation to
  // 30.
  for (int n : {200, 201}) {
    SCOPED_TRACE(n);
    GifSpec s{8, 8, testPalette(), {}};
    for (int i = 0; i < n; ++i) s.frames.push_back(solidFrame(0, 0, 8, 8, std::uint8_t(1 + i % 3), 1, 2));
    const std::string file = path("long" + std::to_string(n) + ".gif");
    ASSERT_TRUE(writeGif(file, s));
    auto v = play(file);
    EXPECT_EQ(v->animationImages().size(), n == 200 ? 200u : 30u);
  }
}

TEST_F(GifManagerTest, TheByteBudgetStopsComposing) {
  // A composed frame costs the whole canvas, 20 * 20 * 4 = 1600 bytes, however small its own
  // rectangle is. Three frames take 4800 of the 4810 bytes and the fourth no longer fits. Charged
  // by rectangle, all four would take 3700 and pass.
  NRGifManager::setComposeByteBudget(3 * 20 * 20 * 4 + 10);
  GifSpec s = threeFrames(1, 1, 1);
  s.frames.push_back(solidFrame(0, 0, 20, 20, 4, 1, 1));
  ASSERT_TRUE(writeGif(path("budget.gif"), s));
  auto v = play(path("budget.gif"));
  EXPECT_EQ(v->animationImages().size(), 3u);
  // Three delays of one hundredth; the frame that was left out adds nothing to the duration.
  EXPECT_NEAR(v->animationDuration(), 0.03, 1e-9);
}

TEST_F(GifManagerTest, TwoViewsShareOneDecoderAndTheLastLeavingStopsIt) {
  GifSpec s{64, 64, testPalette(), {}};
  // The checks below need the first decode to be still registered when the second view joins, so
  // the file has many frames.
  for (int i = 0; i < 60; ++i) s.frames.push_back(solidFrame(0, 0, 64, 64, std::uint8_t(1 + i % 3), 1, 2));
  ASSERT_TRUE(writeGif(path("shared.gif"), s));
  auto manager = NRGifManager::shareInstance();
  auto a = attachedView();
  auto b = attachedView();
  manager->decodeGif(a, path("shared.gif"));
  auto decoder = manager->decoderForPath(path("shared.gif"));
  ASSERT_TRUE(decoder);
  manager->decodeGif(b, path("shared.gif"));
  EXPECT_EQ(manager->decoderCount(), 1u);
  EXPECT_EQ(decoder->requestViewCount(), 2u);
  // The first view has a picture already, before the test has waited for anything.
  EXPECT_TRUE(a->image());
  ASSERT_TRUE(nrtest::spinUntil([&] { return !manager->decoderForPath(path("shared.gif")); }));
  EXPECT_EQ(a->animationImages().size(), 60u);
  EXPECT_EQ(b->animationImages().size(), 60u);
  EXPECT_TRUE(a->isAnimating() && b->isAnimating());

  // The last view leaving stops the decoder; the end still removes it and a new request decodes anew.
  auto c = attachedView();
  manager->decodeGif(c, path("shared.gif"));
  // This reference has to outlast the manager's own, because the decoder is asked for its state
  // after it was removed.
  auto second = manager->decoderForPath(path("shared.gif"));
  ASSERT_TRUE(second);
  manager->cancelDecodeGif(path("shared.gif"), c);
  // Cancelling just marks the decoder as stopped; its removal follows later and has to be waited
  // for.
  EXPECT_TRUE(second->isStopDecoding());
  ASSERT_TRUE(nrtest::spinUntil([&] { return !manager->decoderForPath(path("shared.gif")); }));
  EXPECT_TRUE(second->isDecodingFinished());
  EXPECT_FALSE(c->isAnimating());
  EXPECT_LT(c->animationImages().size(), 2u);
  auto d = attachedView();
  manager->decodeGif(d, path("shared.gif"));
  // A stopped decoder is not taken up again. The new one is left running here, and TearDown waits
  // for it.
  EXPECT_NE(manager->decoderForPath(path("shared.gif")), second);
}

TEST_F(GifManagerTest, AOneFrameGifIsStillWithoutAThread) {
  GifSpec s{30, 20, testPalette(), {}};
  s.frames.push_back(solidFrame(0, 0, 30, 20, 3));
  ASSERT_TRUE(writeGif(path("still.gif"), s));
  auto manager = NRGifManager::shareInstance();
  auto v = attachedView();
  manager->decodeGif(v, path("still.gif"));
  // Checked straight after the call with no wait in between, so the picture must have been set
  // within decodeGif itself.
  EXPECT_EQ(manager->decoderCount(), 0u);
  ASSERT_TRUE(v->image());
  EXPECT_TRUE(same(v->image()->pixelColor(3, 3), Color{0, 0, 1}));
  EXPECT_FALSE(v->isAnimating());
  // With a zoom view the picture goes there and the image view hides.
  auto zoom = std::make_shared<ImageScrollView>(pf::gfx::Rect(0, 0, 100, 100));
  // Hidden beforehand, so that its being visible afterwards can be put down to the call.
  zoom->setHidden(true);
  auto w = attachedView();
  manager->decodeGif(w, path("still.gif"), zoom);
  EXPECT_FALSE(zoom->isHidden());
  EXPECT_TRUE(w->isHidden());
  ASSERT_TRUE(zoom->imageView());
  // The picture keeps its own 30 by 20 size, not that of either view.
  EXPECT_EQ(zoom->imageView()->image()->size(), pf::gfx::Size(30, 20));
}

TEST_F(GifManagerTest, DamagedFilesEndTheParse) {
  GifSpec s = threeFrames(1, 2, 3);
  ASSERT_TRUE(writeGif(path("whole.gif"), s));
  std::ifstream in(path("whole.gif"), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Every cut of the file parses without reading past its end.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    // A new decoder for each cut, so no frames carry over. A shortened file may still yield the
    // frames it holds, hence an upper bound and not an exact count.
    NRNewGifDecoder decoder;
    decoder.decodeGIF(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
    EXPECT_LE(decoder.gifFrames().size(), 3u);
  }
  NRNewGifDecoder whole;
  whole.decodeGIF(bytes);
  // The uncut bytes must give all three frames, or a parser that finds nothing would pass the loop
  // above.
  EXPECT_EQ(whole.gifFrames().size(), 3u);
  // A missing or unreadable file is shown as nothing and starts no thread.
  auto v = attachedView();
  NRGifManager::shareInstance()->decodeGif(v, path("missing.gif"));
  EXPECT_FALSE(v->image());
  EXPECT_EQ(NRGifManager::shareInstance()->decoderCount(), 0u);
}

TEST_F(GifManagerTest, ImagesWithoutTheirOwnExtensionReplaceTheLastRecord) {
  GifSpec s{10, 10, testPalette(), {}};
  s.frames.push_back(solidFrame(0, 0, 10, 10, 1, 1, 3));
  auto second = solidFrame(0, 0, 10, 10, 2);
  // Without its own control extension the second image takes over the record of the first. One
  // frame remains, and even the first-frame picture shows green, index 2, instead of red.
  second.graphicControl = false;
  s.frames.push_back(second);
  ASSERT_TRUE(writeGif(path("noext.gif"), s));
  NRNewGifDecoder decoder;
  decoder.setGifPath(path("noext.gif"));
  decoder.prepareDecodeGif();
  ASSERT_EQ(decoder.gifFrames().size(), 1u);
  auto picture = decoder.getFirstFrameGifImage();
  ASSERT_TRUE(picture);
  EXPECT_TRUE(same(picture->pixelColor(2, 2), Color{0, 1, 0}));
}

}  // namespace
