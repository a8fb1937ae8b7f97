// GIF decoding: frames composed as they are shown, and files whose sizes are
// hostile (frames larger than the screen or outside it, countless frames, an
// empty screen) refused or clipped without allocating what they claim. The
// files are written with giflib by the tests and then patched where giflib
// would not write them.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace pf::gfx {
namespace {

using pf::core::Bytes;

struct FrameSpec {
  int left = 0, top = 0, width = 1, height = 1;
  std::vector<int> rows;  // one palette index per row (the row is filled with it)
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = NO_TRANSPARENT_COLOR;
  int delay = 0;
  bool interlace = false;
  std::vector<GifColorType> localColors;  // empty: the global map
};

FrameSpec frame(int left, int top, int width, int height, std::vector<int> rows) {
  FrameSpec f;
  f.left = left;
  f.top = top;
  f.width = width;
  f.height = height;
  f.rows = std::move(rows);
  return f;
}

int appendToBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

const GifColorType kPalette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// A GIF89a with the four-colour palette above as its global map.
Bytes writeGif(int screenWidth, int screenHeight, const std::vector<FrameSpec>& frames) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, appendToBytes, &err);
  EXPECT_TRUE(gif);
  ColorMapObject* global = GifMakeMapObject(4, kPalette);
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, screenWidth, screenHeight, 2, 0, global), GIF_OK);
  for (const auto& f : frames) {
    GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
    GifByteType ext[4];
    std::size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    ColorMapObject* local = f.localColors.empty()
                                ? nullptr
                                : GifMakeMapObject(static_cast<int>(f.localColors.size()), f.localColors.data());
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local), GIF_OK);
    GifFreeMapObject(local);
    // The encoder has written its copy of the local map; it would drop
    // (not free) that copy when the next frame has none.
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
    std::vector<int> order;
    if (f.interlace) {
      const int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = offsets[pass]; y < f.height; y += steps[pass]) order.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(f.width));
    for (int y : order) {
      std::fill(line.begin(), line.end(), static_cast<GifPixelType>(f.rows.empty() ? 0 : f.rows[y % f.rows.size()]));
      EXPECT_EQ(EGifPutLine(gif, line.data(), f.width), GIF_OK);
    }
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(global);
  return out;
}

// The logical screen's size is stored little-endian right after the signature.
Bytes withScreen(Bytes gif, int width, int height) {
  gif[6] = static_cast<std::uint8_t>(width);
  gif[7] = static_cast<std::uint8_t>(width >> 8);
  gif[8] = static_cast<std::uint8_t>(height);
  gif[9] = static_cast<std::uint8_t>(height >> 8);
  return gif;
}

std::vector<FrameSpec> manyFrames(int count) { return std::vector<FrameSpec>(static_cast<std::size_t>(count)); }

TEST(GifDecodeTest, FramesAreComposedWithTransparencyDisposalLocalMapsAndInterlace) {
  const Color clear = Color::rgba(0, 0, 0, 0), yellow = Color::rgba(1, 1, 0, 1);
  std::vector<FrameSpec> frames;
  frames.push_back(frame(0, 0, 4, 3, {0}));
  frames.back().disposal = DISPOSE_DO_NOT;
  frames.back().delay = 5;
  // Green over the lower middle, its own bottom row transparent; the screen goes back afterwards.
  frames.push_back(frame(1, 1, 2, 2, {1, 3}));
  frames.back().disposal = DISPOSE_PREVIOUS;
  frames.back().transparent = 3;
  // Yellow from a local map in the corner, cleared afterwards.
  frames.push_back(frame(0, 0, 1, 1, {0}));
  frames.back().disposal = DISPOSE_BACKGROUND;
  frames.back().localColors = {{255, 255, 0}, {0, 0, 0}};
  // Interlaced rows red (transparent), green, blue.
  frames.push_back(frame(0, 0, 4, 3, {0, 1, 2}));
  frames.back().transparent = 0;
  frames.back().interlace = true;
  int error = -1;
  auto image = decodeImage(writeGif(4, 3, frames), &error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->frames().size(), 4u);
  const auto& f = image->frames();
  EXPECT_DOUBLE_EQ(f[0].delay, 0.05);
  EXPECT_EQ(f[0].image->pixelColor(3, 2), Color::red());
  EXPECT_EQ(f[1].image->pixelColor(1, 1), Color::green());
  EXPECT_EQ(f[1].image->pixelColor(2, 1), Color::green());
  EXPECT_EQ(f[1].image->pixelColor(1, 2), Color::red());  // transparent row shows what was there
  EXPECT_EQ(f[1].image->pixelColor(0, 0), Color::red());
  EXPECT_EQ(f[2].image->pixelColor(0, 0), yellow);
  EXPECT_EQ(f[2].image->pixelColor(1, 1), Color::red());  // the green frame was undone
  EXPECT_EQ(f[3].image->pixelColor(0, 0), clear);         // the yellow corner was cleared
  EXPECT_EQ(f[3].image->pixelColor(1, 0), Color::red());
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(f[3].image->pixelColor(x, 1), Color::green()) << x;
    EXPECT_EQ(f[3].image->pixelColor(x, 2), Color::blue()) << x;
  }
  EXPECT_EQ(image->metadata().at("FrameCount").toInt64(), 4);
  EXPECT_EQ(image->metadata().at("LoopCount").toInt64(), 1);
}

TEST(GifDecodeTest, FramesOutsideTheScreenAreClipped) {
  const std::vector<FrameSpec> frames = {
      frame(0, 0, 4, 3, {2}),
      frame(3, 2, 2, 2, {1}),          // one pixel on the screen
      frame(60000, 60000, 4, 3, {3}),  // none
  };
  int error = -1;
  auto image = decodeImage(writeGif(4, 3, frames), &error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->frames().size(), 3u);
  EXPECT_EQ(image->frames()[1].image->pixelColor(3, 2), Color::green());
  EXPECT_EQ(image->frames()[1].image->pixelColor(2, 2), Color::blue());
  EXPECT_EQ(image->frames()[1].image->pixelColor(3, 1), Color::blue());
  EXPECT_EQ(image->frames()[2].image->pixels(), image->frames()[1].image->pixels());
}

TEST(GifDecodeTest, HostileSizesAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
    int error;
  };
  const FrameSpec big = frame(0, 0, 2000, 2000, {1});
  const FrameSpec wide = frame(0, 0, 5, 3, {1});
  const Case cases[] = {
      // A frame far larger than its screen, every pixel present in the file.
      {"oversize frame", withScreen(writeGif(2000, 2000, {big}), 4, 4), kImageErrorCorrupt},
      {"frame wider than the screen", withScreen(writeGif(5, 3, {wide}), 4, 3), kImageErrorCorrupt},
      {"empty screen", withScreen(writeGif(4, 3, manyFrames(1)), 0, 0), kImageErrorCorrupt},
      {"screen without height", withScreen(writeGif(4, 3, manyFrames(1)), 4, 0), kImageErrorCorrupt},
      // Composed frames of 64 MiB each: the fifth passes the budget.
      {"frames of a large screen", writeGif(4096, 4096, manyFrames(5)), kImageErrorTooLarge},
      // Tiny frames on a tiny screen, but so many that their bookkeeping alone is too much.
      {"very many frames", writeGif(1, 1, manyFrames(65537)), kImageErrorTooLarge},
  };
  // Under the larger limits of the user's own pictures; pictures from
  // outside are refused earlier still (picture_limits_test.cpp).
  for (const auto& c : cases) {
    int error = kImageOK;
    EXPECT_EQ(decodeImage(c.bytes, localPictureLimits(), &error), nullptr) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(GifDecodeTest, ManyFramesWithinTheBudgetDecode) {
  // The user's own pictures have the larger budget of 256 MiB (65536 frames
  // at the least cost of 4 KiB); pictures from outside half of it.
  int error = -1;
  EXPECT_EQ(decodeImage(writeGif(1, 1, manyFrames(32769)), &error), nullptr);
  EXPECT_EQ(error, kImageErrorTooLarge);
  EXPECT_TRUE(decodeImage(writeGif(1, 1, manyFrames(32768)), &error)) << error;
  auto image = decodeImage(writeGif(1, 1, manyFrames(65536)), localPictureLimits(), &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->frames().size(), 65536u);
  EXPECT_EQ(image->metadata().at("FrameCount").toInt64(), 65536);
}

}  // namespace
}  // namespace pf::gfx
