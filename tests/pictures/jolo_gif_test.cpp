// The emoticon decoder: its reader against giflib's, composing, the memory
// stop, the history, the order of waiting jobs, eviction, and refused or
// damaged files.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../src/pictures/gif/JoloGifState.h"
#include "../support/run_loop_wait.h"
#include "GifWriter.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ImageView.h"
#include "pictures/JoloGifDecodeManager.h"

using namespace picturestest;

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class JoloGifTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::current_path() / "jolo";
    std::filesystem::create_directories(dir_);
    root_ = std::make_shared<pf::ui::View>(pf::gfx::Rect(0, 0, 100, 100));
    JoloGifDecodeManager::clearCache();
  }
  void TearDown() override {
    ASSERT_TRUE(nrtest::spinUntil([] { return JoloGifDecodeManager::waitingCount() == 0; }));
    JoloGifDecodeManager::clearCache();
  }
  std::string path(const std::string& name) { return (dir_ / name).string(); }
  std::shared_ptr<pf::ui::ImageView> view() {
    auto v = std::make_shared<pf::ui::ImageView>(pf::gfx::Rect(0, 0, 24, 24));
    root_->addSubview(v);
    return v;
  }
  static void waitAll() {
    ASSERT_TRUE(nrtest::spinUntil([] { return JoloGifDecodeManager::waitingCount() == 0; }));
  }
  std::filesystem::path dir_;
  std::shared_ptr<pf::ui::View> root_;
};

GifFrameSpec patterned(int left, int top, int w, int h, int colours, int seed) {
  GifFrameSpec f;
  f.left = left;
  f.top = top;
  f.width = w;
  f.height = h;
  for (int i = 0; i < w * h; ++i) f.indices.push_back(std::uint8_t((i * 7 + seed + i / w) % colours));
  return f;
}

TEST_F(JoloGifTest, ImagesEqualGiflibs) {
  GifSpec s{40, 30, testPalette(), {}};
  s.frames.push_back(patterned(0, 0, 40, 30, 8, 1));
  auto interlaced = patterned(3, 2, 21, 19, 8, 5);
  interlaced.interlaced = true;
  s.frames.push_back(interlaced);
  auto local = patterned(10, 10, 16, 9, 4, 2);
  local.localPalette = {{9, 8, 7}, {60, 50, 40}, {200, 0, 100}, {1, 2, 3}};
  local.transparentIndex = 0;
  s.frames.push_back(local);
  // A large image of many colours makes the code table fill and clear.
  GifSpec big{300, 200, {}, {}};
  for (int i = 0; i < 256; ++i) big.globalPalette.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)});
  big.frames.push_back(patterned(0, 0, 300, 200, 256, 3));
  for (auto [name, spec] : {std::pair{"mixed.gif", s}, std::pair{"big.gif", big}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(writeGif(path(name), spec));
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path(name).c_str(), &error);
    ASSERT_TRUE(gif);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    const auto bytes = readFile(path(name));
    JoloGifState* state = joloGifCreate();
    for (int i = 0; i < gif->ImageCount; ++i) {
      SCOPED_TRACE(i);
      ASSERT_GE(joloGifDecode(state, bytes.data(), bytes.size()), 0);
      const SavedImage& img = gif->SavedImages[i];
      const auto& d = img.ImageDesc;
      EXPECT_EQ(state->picture.left, d.Left);
      EXPECT_EQ(state->picture.width, d.Width);
      ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
      int mismatches = 0;
      for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
          const int index = img.RasterBits[y * d.Width + x];
          const std::uint8_t mine = state->picture.pixels[(d.Top + y) * state->screenWidth + d.Left + x];
          if (mine != index) ++mismatches;
        }
      EXPECT_EQ(mismatches, 0);
      const int transparent = spec.frames[i].transparentIndex;
      for (int c = 0; c < map->ColorCount; ++c) {
        const auto& e = map->Colors[c];
        const std::uint32_t want =
            c == transparent ? 0u : 0xFF000000u | (std::uint32_t(e.Red) << 16) | (e.Green << 8) | e.Blue;
        EXPECT_EQ(state->picture.palette[c], want) << c;
      }
    }
    EXPECT_EQ(joloGifDecode(state, bytes.data(), bytes.size()), -1);
    joloGifDestroy(state);
    DGifCloseFile(gif, &error);
  }
}

TEST_F(JoloGifTest, ComposesWithTransparencyAndDisposal) {
  GifSpec s{20, 20, testPalette(), {}};
  s.frames.push_back(solidFrame(0, 0, 20, 20, 1));
  auto hole = solidFrame(0, 0, 10, 10, 0, 2);
  hole.transparentIndex = 0;
  hole.indices[0] = 2;  // one green pixel; the rest shows the red canvas
  s.frames.push_back(hole);
  s.frames.push_back(solidFrame(15, 15, 5, 5, 3));
  ASSERT_TRUE(writeGif(path("compose.gif"), s));
  auto v = view();
  EXPECT_TRUE(JoloGifDecodeManager::loadAnimationGifForView(v, "file://" + path("compose.gif")));
  ASSERT_TRUE(v->image());
  waitAll();
  const auto& frames = v->animationImages();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1]->pixelColor(0, 0), (pf::gfx::Color{0, 1, 0}));
  EXPECT_EQ(frames[1]->pixelColor(5, 5), (pf::gfx::Color{1, 0, 0}));
  // Disposal 2 cleared the second image's rectangle before the third.
  EXPECT_EQ(frames[2]->pixelColor(5, 5).a, 0);
  EXPECT_EQ(frames[2]->pixelColor(17, 17), (pf::gfx::Color{0, 0, 1}));
  EXPECT_EQ(frames[2]->pixelColor(12, 12), (pf::gfx::Color{1, 0, 0}));
  EXPECT_NEAR(v->animationDuration(), 0.45, 1e-9);
  EXPECT_TRUE(v->isAnimating());
}

TEST_F(JoloGifTest, StopsComposingAtFiveMebibytes) {
  // The decoding thread composes a picture and counts its bytes before it
  // looks at the 5 MiB budget, so it adds at least one picture to the first
  // one even when that alone fills the budget.
  struct Case {
    int width, height, frames;
    std::size_t pictures;
  };
  const Case cases[] = {
      {200, 200, 100, 33},  // 33 x 160,000 bytes reach 5 MiB
      {1024, 640, 4, 2},    // 2.5 MiB each: the second reaches the budget
      {1280, 1024, 3, 2},   // the first picture is exactly 5 MiB
      {1200, 1100, 3, 2},   // the first picture is over 5 MiB
      {1200, 1100, 1, 1},   // no second image to add
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.frames));
    GifSpec s{c.width, c.height, testPalette(), {}};
    for (int i = 0; i < c.frames; ++i) s.frames.push_back(solidFrame(0, 0, 10, 10, std::uint8_t(i % 5)));
    const std::string file = path("budget" + std::to_string(n++) + ".gif");
    ASSERT_TRUE(writeGif(file, s));
    JoloGifDecodeManager::clearCache();
    auto v = view();
    JoloGifDecodeManager::loadAnimationGifForView(v, file);
    waitAll();
    EXPECT_EQ(v->animationImages().size(), c.pictures);
    EXPECT_EQ(JoloGifDecodeManager::bufferBytes(), std::int64_t(c.pictures) * 4 * c.width * c.height);
  }
}

TEST_F(JoloGifTest, HistoryOrderAndEviction) {
  GifSpec s{8, 8, testPalette(), {}};
  s.frames.push_back(solidFrame(0, 0, 8, 8, 1));
  s.frames.push_back(solidFrame(0, 0, 8, 8, 2));
  for (int i = 0; i < 23; ++i) ASSERT_TRUE(writeGif(path("e" + std::to_string(i) + ".gif"), s));
  auto a = view();
  JoloGifDecodeManager::loadAnimationGifForView(a, path("e0.gif"));
  waitAll();
  // From the history: animated at once, no job.
  auto b = view();
  EXPECT_TRUE(JoloGifDecodeManager::loadAnimationGifForView(b, "file://" + path("e0.gif")));
  EXPECT_EQ(JoloGifDecodeManager::waitingCount(), 0u);
  EXPECT_TRUE(b->isAnimating());
  EXPECT_EQ(b->animationImages(), a->animationImages());
  // Fill the history to 21 entries; then the next request evicts the newest.
  std::vector<std::shared_ptr<pf::ui::ImageView>> views;
  for (int i = 1; i <= 20; ++i) {
    views.push_back(view());
    JoloGifDecodeManager::loadAnimationGifForView(views.back(), path("e" + std::to_string(i) + ".gif"));
    waitAll();
  }
  ASSERT_EQ(JoloGifDecodeManager::cachedCount(), 21u);
  EXPECT_TRUE(views.back()->isAnimating());
  auto c = view();
  JoloGifDecodeManager::loadAnimationGifForView(c, path("e21.gif"));
  EXPECT_FALSE(views.back()->isAnimating());
  EXPECT_TRUE(views.back()->animationImages().empty());
  waitAll();
  EXPECT_EQ(JoloGifDecodeManager::cachedCount(), 21u);
}

TEST_F(JoloGifTest, TheNewestWaitingJobIsNext) {
  GifSpec s{300, 300, testPalette(), {}};
  for (int i = 0; i < 40; ++i) s.frames.push_back(patterned(0, 0, 300, 300, 8, i));
  ASSERT_TRUE(writeGif(path("slow.gif"), s));
  GifSpec small{8, 8, testPalette(), {}};
  small.frames.push_back(solidFrame(0, 0, 8, 8, 1));
  small.frames.push_back(solidFrame(0, 0, 8, 8, 2));
  ASSERT_TRUE(writeGif(path("q1.gif"), small));
  ASSERT_TRUE(writeGif(path("q2.gif"), small));
  auto v0 = view(), v1 = view(), v2 = view();
  JoloGifDecodeManager::loadAnimationGifForView(v0, path("slow.gif"));
  JoloGifDecodeManager::loadAnimationGifForView(v1, path("q1.gif"));
  JoloGifDecodeManager::loadAnimationGifForView(v2, path("q2.gif"));
  EXPECT_EQ(JoloGifDecodeManager::waitingCount(), 3u);
  // q2 (the newest) finishes while q1 still waits.
  ASSERT_TRUE(nrtest::spinUntil([&] { return v2->isAnimating(); }));
  EXPECT_TRUE(v0->isAnimating());
  EXPECT_FALSE(v1->isAnimating());
  waitAll();
  EXPECT_TRUE(v1->isAnimating());
}

TEST_F(JoloGifTest, RefusedAndDamagedFiles) {
  GifSpec s{20, 20, testPalette(), {}};
  s.frames.push_back(patterned(0, 0, 20, 20, 8, 1));
  s.frames.push_back(patterned(0, 0, 20, 20, 8, 2));
  ASSERT_TRUE(writeGif(path("ok.gif"), s));
  const auto good = readFile(path("ok.gif"));
  auto decodeAll = [](std::vector<std::uint8_t> bytes) {
    JoloGifState* state = joloGifCreate();
    int images = 0;
    while (joloGifDecode(state, bytes.data(), bytes.size()) >= 0 && images < 100) ++images;
    EXPECT_EQ(joloGifDecode(state, bytes.data(), bytes.size()), -1);
    joloGifDestroy(state);
    return images;
  };
  EXPECT_EQ(decodeAll(good), 2);
  // Header refusals: short, other signature, a side above 32767 or above the picture limits.
  EXPECT_EQ(decodeAll({good.begin(), good.begin() + 12}), 0);
  auto other = good;
  other[4] = '8';
  EXPECT_EQ(decodeAll(other), 0);
  for (int width : {40000, 20000}) {
    auto wide = good;
    wide[6] = std::uint8_t(width & 0xFF);
    wide[7] = std::uint8_t(width >> 8);
    EXPECT_EQ(decodeAll(wide), 0) << width;
  }
  // An image past the screen's edge ends the decoding.
  auto past = good;
  past[6] = 10;
  EXPECT_EQ(decodeAll(past), 0);
  // Minimum code sizes outside 2 to 11 end the image as an error.
  const std::size_t lzwAt = 13 + 8 * 3 + 8 + 10;  // header, table, control extension, descriptor
  ASSERT_EQ(good[lzwAt - 10], 0x2C);
  for (std::uint8_t size : {0, 1, 12, 255}) {
    auto bad = good;
    bad[lzwAt] = size;
    EXPECT_EQ(decodeAll(bad), 0) << int(size);
  }
  // Every cut of the file ends without reading past its end.
  for (std::size_t cut = 0; cut < good.size(); ++cut) EXPECT_LE(decodeAll({good.begin(), good.begin() + std::ptrdiff_t(cut)}), 2);
  // Through the manager: not a file address, not a GIF; both pass through the history.
  auto v = view();
  EXPECT_FALSE(JoloGifDecodeManager::loadAnimationGifForView(v, "http://example.com/f.gif"));
  std::ofstream(path("text.gif")) << "not a picture";
  EXPECT_FALSE(JoloGifDecodeManager::loadAnimationGifForView(v, path("text.gif")));
  waitAll();
  EXPECT_FALSE(v->image());
  EXPECT_FALSE(v->isAnimating());
  EXPECT_EQ(JoloGifDecodeManager::cachedCount(), 2u);
}

}  // namespace
