// PNG and GIF pictures asked for smaller (face icons, thumbnails) are
// averaged down while they are read: what the decoder holds is bounded by
// the smaller picture, and what comes out is the whole picture averaged
// down. The fixtures are written with libpng and giflib by the test.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NR_REDUCED_DECODE_HOOKS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include "hostile_media.h"
#include "peak_memory.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace pf::gfx {
namespace {

using pf::core::Bytes;

// ---- fixtures

// A sample of channel c at (x, y): gradients across and down, and noise, so
// that every averaged pixel depends on the exact pixels it covers.
unsigned rdSample(int x, int y, int c, unsigned maxValue) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                    static_cast<std::uint32_t>(c + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  const double smooth = c % 2 ? (x % 97) / 96.0 : (y % 61) / 60.0;
  const double noise = (h & 0xffff) / 65535.0;
  return static_cast<unsigned>(std::lround((0.6 * smooth + 0.4 * noise) * maxValue));
}

void rdAppend(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void rdFlush(png_structp) {}

struct PngSpec {
  int width, height;
  int colorType;  // PNG_COLOR_TYPE_*
  int bitDepth;   // 8 or 16 (8 for a palette)
  bool interlace;
};

// A PNG of the spec. A palette file has 16 colours, four of them
// translucent or clear.
Bytes rdWritePng(const PngSpec& spec) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, rdAppend, rdFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.bitDepth,
               spec.colorType, spec.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  int channels = 1;
  if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[16];
    png_byte alphas[4] = {0, 64, 128, 200};
    for (int i = 0; i < 16; ++i)
      palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 13), static_cast<png_byte>(i * 7)};
    png_set_PLTE(png, info, palette, 16);
    png_set_tRNS(png, info, alphas, 4, nullptr);
  } else {
    channels = png_get_channels(png, info);
  }
  png_write_info(png, info);
  const int bytesPerSample = spec.bitDepth / 8;
  const unsigned maxValue = spec.bitDepth == 16 ? 65535 : 255;
  std::vector<png_byte> pixels(static_cast<std::size_t>(spec.width) * spec.height * channels * bytesPerSample);
  std::vector<png_bytep> rows(static_cast<std::size_t>(spec.height));
  for (int y = 0; y < spec.height; ++y) {
    png_bytep row = &pixels[static_cast<std::size_t>(y) * spec.width * channels * bytesPerSample];
    rows[static_cast<std::size_t>(y)] = row;
    for (int x = 0; x < spec.width; ++x)
      for (int c = 0; c < channels; ++c) {
        const unsigned v = spec.colorType == PNG_COLOR_TYPE_PALETTE ? rdSample(x, y, c, 15) : rdSample(x, y, c, maxValue);
        png_bytep p = row + (static_cast<std::size_t>(x) * channels + c) * bytesPerSample;
        if (bytesPerSample == 2) {
          p[0] = static_cast<png_byte>(v >> 8);
          p[1] = static_cast<png_byte>(v);
        } else {
          p[0] = static_cast<png_byte>(v);
        }
      }
  }
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

int rdAppendGif(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

struct GifFrameSpec {
  int left, top, width, height;
  int disposal;
  int transparent;  // an index, or NO_TRANSPARENT_COLOR
  int delay;        // hundredths of a second
  bool interlace;
  std::function<int(int x, int y)> index;  // the palette index at frame coordinates
};

// A GIF89a with 16 colours, frames written as specified.
Bytes rdWriteGif(int width, int height, const std::vector<GifFrameSpec>& frames) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, rdAppendGif, &err);
  GifColorType colors[16];
  for (int i = 0; i < 16; ++i)
    colors[i] = {static_cast<GifByteType>(i * 17), static_cast<GifByteType>((i * 53) % 256),
                 static_cast<GifByteType>(255 - i * 11)};
  ColorMapObject* map = GifMakeMapObject(16, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 4, 0, map);
  for (const GifFrameSpec& f : frames) {
    GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr);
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
      for (int x = 0; x < f.width; ++x) line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(f.index(x, y));
      EGifPutLine(gif, line.data(), f.width);
    }
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// ---- the reference: a whole picture averaged down, in floating point

struct Averaged {
  int width, height;
  std::vector<double> channels;  // premultiplied alpha, red, green, blue of every pixel, 0-255
};

Averaged rdAverageDown(const Image& whole, int width, int height) {
  const int W = whole.pixelWidth(), H = whole.pixelHeight();
  Averaged out{width, height, std::vector<double>(static_cast<std::size_t>(width) * height * 4, 0.0)};
  const double sx = double(W) / width, sy = double(H) / height;
  // The share of source span [p, p + 1) in each cell of size s it touches.
  auto spans = [](int p, double s, int cells) {
    std::vector<std::pair<int, double>> parts;
    for (int i = std::max(0, static_cast<int>(p / s) - 1); i < cells && i * s < p + 1; ++i) {
      const double overlap = std::min(p + 1.0, (i + 1) * s) - std::max(double(p), i * s);
      if (overlap > 1e-12) parts.push_back({i, overlap});
    }
    return parts;
  };
  for (int y = 0; y < H; ++y) {
    const auto down = spans(y, sy, height);
    for (int x = 0; x < W; ++x) {
      const std::uint32_t p = whole.pixels()[static_cast<std::size_t>(y) * W + x];
      const double ch[4] = {double(p >> 24), double((p >> 16) & 0xff), double((p >> 8) & 0xff), double(p & 0xff)};
      for (const auto& [i, wx] : spans(x, sx, width))
        for (const auto& [j, wy] : down)
          for (int c = 0; c < 4; ++c)
            out.channels[(static_cast<std::size_t>(j) * width + i) * 4 + c] += ch[c] * wx * wy / (sx * sy);
    }
  }
  return out;
}

struct Difference {
  double worst = 0;  // in levels of 255
  double mean = 0;
};

Difference rdCompare(const Image& reduced, const Averaged& expected) {
  Difference d;
  double total = 0;
  for (std::size_t k = 0; k < reduced.pixels().size(); ++k) {
    const std::uint32_t p = reduced.pixels()[k];
    const double ch[4] = {double(p >> 24), double((p >> 16) & 0xff), double((p >> 8) & 0xff), double(p & 0xff)};
    for (int c = 0; c < 4; ++c) {
      const double e = std::fabs(ch[c] - expected.channels[k * 4 + c]);
      d.worst = std::max(d.worst, e);
      total += e;
    }
  }
  d.mean = total / (reduced.pixels().size() * 4.0);
  return d;
}

ImageDecodeLimits rdShortSide(int side) {
  ImageDecodeLimits limits = localPictureLimits();
  limits.maxShortSide = side;
  return limits;
}

// ---- what a decode holds

#ifdef NR_REDUCED_DECODE_HOOKS
std::atomic<std::int64_t> rdLive{0}, rdPeak{0}, rdLargest{0};
void rdNoteAllocation(const volatile void*, std::size_t size) {
  const std::int64_t live = rdLive += static_cast<std::int64_t>(size);
  std::int64_t peak = rdPeak.load();
  while (live > peak && !rdPeak.compare_exchange_weak(peak, live)) {
  }
  std::int64_t largest = rdLargest.load();
  while (static_cast<std::int64_t>(size) > largest && !rdLargest.compare_exchange_weak(largest, size)) {
  }
}
void rdNoteFree(const volatile void* p) {
  rdLive -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}
#endif

struct Held {
  std::int64_t peakBytes = -1;     // allocated and not yet freed, at the highest (-1: not watched)
  std::int64_t largestBytes = -1;  // the largest single allocation
  double residentMiB = 0;          // the resident set's growth at its peak
};

// Decodes and measures what the decode held at its peak; the picture made
// counts, as it is still held when the decode returns.
std::shared_ptr<Image> rdDecodeWatched(const Bytes& bytes, const ImageDecodeLimits& limits, Held* held,
                                       int* error) {
  nrtest::ResidentPeak resident;
#ifdef NR_REDUCED_DECODE_HOOKS
  rdLive = 0;
  rdPeak = 0;
  rdLargest = 0;
  __sanitizer_install_malloc_and_free_hooks(rdNoteAllocation, rdNoteFree);
#endif
  auto image = decodeImage(bytes, limits, error);
#ifdef NR_REDUCED_DECODE_HOOKS
  __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
  held->peakBytes = rdPeak.load();
  held->largestBytes = rdLargest.load();
#endif
  held->residentMiB = resident.growthMiB();
  return image;
}

Bytes rdFileBytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  Bytes out;
  if (!f) return out;
  std::uint8_t buf[65536];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// The two pictures, asked for at thumbnail size: a long PNG of
// 2048 x 8192 and a GIF of 2048 x 2048 with eight frames (one across the
// whole screen, seven small ones with clear pixels). Whole, they are 64 MiB
// and 8 x 16 MiB; the decoder may hold the thumbnails, a row or a frame
// line, and its libraries' own buffers, never a picture at the stored size.
TEST(ReducedDecodeTest, LargePicturesAskedForSmallNeverExistAtTheirStoredSize) {
  ASSERT_TRUE(nrtest::writeBlankPng("reduced-long.png", 2048, 8192));
  std::vector<GifFrameSpec> frames;
  frames.push_back({0, 0, 2048, 2048, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, 10, false,
                    [](int x, int y) { return (x / 256 + y / 256) % 16; }});
  for (int i = 0; i < 7; ++i)
    frames.push_back({100 + i * 200, 300, 64, 64, DISPOSE_BACKGROUND, 0, 10, i % 2 == 1,
                      [](int x, int y) { return (x + y) % 4; }});
  struct Case {
    const char* what;
    Bytes bytes;
    int width, height;
    std::size_t frames;
  };
  const Case cases[] = {
      {"PNG of 2048 x 8192", rdFileBytes("reduced-long.png"), 150, 600, 0},
      {"GIF of 2048 x 2048, 8 frames", rdWriteGif(2048, 2048, frames), 150, 150, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Held held;
    int error = -1;
    auto image = rdDecodeWatched(c.bytes, shownSideLimits(150), &held, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->pixelWidth(), c.width);
    EXPECT_EQ(image->pixelHeight(), c.height);
    EXPECT_EQ(image->frames().size(), c.frames);
    // One stored row of 2048 pixels is 8 KiB; a thumbnail 90,000 or 352,000 bytes.
    const std::int64_t stored = std::int64_t{2048} * 2048 * 4;  // 16 MiB: the smaller stored picture
    const std::int64_t kept = std::int64_t{c.width} * c.height * 4 * std::max<std::int64_t>(1, c.frames);
    std::printf("%s: peak %.2f MiB held, largest allocation %.2f MiB, resident %.1f MiB\n", c.what,
                held.peakBytes / 1048576.0, held.largestBytes / 1048576.0, held.residentMiB);
    if (held.peakBytes >= 0) {
      EXPECT_LT(held.largestBytes, stored / 16);
      EXPECT_LT(held.peakBytes, kept + 2 * 1024 * 1024);
    }
    EXPECT_LT(held.residentMiB, 12.0);
  }
}

// A reduced decode is the whole decode averaged down: each pixel of the
// smaller picture is the mean of the stored pixels its area covers
// (premultiplied), to within rounding (a level of 255; two for an
// interlaced PNG, whose passes are merged one after another).
TEST(ReducedDecodeTest, ReducedPngIsTheWholePictureAveragedDown) {
  struct Case {
    const char* what;
    PngSpec spec;
    ImageDecodeLimits limits;
    int width, height;
    double tolerance;
  };
  ImageDecodeLimits fewPixels = localPictureLimits();
  fewPixels.maxPixels = 1000;
  const Case cases[] = {
      {"RGB, 8 bits", {301, 157, PNG_COLOR_TYPE_RGB, 8, false}, rdShortSide(40), 77, 40, 1.0},
      {"RGBA, 8 bits", {157, 301, PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, rdShortSide(40), 40, 77, 1.0},
      {"RGBA, 16 bits", {200, 123, PNG_COLOR_TYPE_RGB_ALPHA, 16, false}, rdShortSide(41), 67, 41, 1.0},
      {"palette with clear entries", {255, 97, PNG_COLOR_TYPE_PALETTE, 8, false}, rdShortSide(13), 34, 13, 1.0},
      {"grey and alpha", {120, 90, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, rdShortSide(30), 40, 30, 1.0},
      {"grey, 16 bits", {64, 64, PNG_COLOR_TYPE_GRAY, 16, false}, rdShortSide(17), 17, 17, 1.0},
      {"interlaced RGBA", {211, 173, PNG_COLOR_TYPE_RGB_ALPHA, 8, true}, rdShortSide(29), 35, 29, 2.0},
      {"interlaced palette", {97, 255, PNG_COLOR_TYPE_PALETTE, 8, true}, rdShortSide(50), 50, 131, 2.0},
      {"interlaced, reduced across", {300, 5, PNG_COLOR_TYPE_RGB, 8, true}, rdShortSide(2), 120, 2, 2.0},
      {"to a pixel count", {100, 40, PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, fewPixels, 50, 20, 1.0},
      {"to one pixel", {33, 21, PNG_COLOR_TYPE_RGB_ALPHA, 8, true}, rdShortSide(1), 2, 1, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes png = rdWritePng(c.spec);
    ASSERT_FALSE(png.empty());
    int error = -1;
    auto whole = decodeImage(png, localPictureLimits(), &error);
    ASSERT_TRUE(whole) << error;
    ASSERT_EQ(whole->pixelWidth(), c.spec.width);
    auto reduced = decodeImage(png, c.limits, &error);
    ASSERT_TRUE(reduced) << error;
    ASSERT_EQ(reduced->pixelWidth(), c.width);
    ASSERT_EQ(reduced->pixelHeight(), c.height);
    EXPECT_EQ(reduced->hasAlpha(), whole->hasAlpha());
    EXPECT_EQ(reduced->metadata().at("PixelWidth").toInt64(), c.width);
    const Difference d = rdCompare(*reduced, rdAverageDown(*whole, c.width, c.height));
    EXPECT_LE(d.worst, c.tolerance);
    EXPECT_LT(d.mean, 0.5);
  }
}

// GIF: each frame of the smaller animation is the whole frame averaged
// down, with the same delays. A frame drawn over part of an output pixel
// takes what its clear pixels leave to look like that whole output pixel
// did, so where a frame's clear pixels or edges cross detail underneath
// the result can stray from the exact average; elsewhere (opaque frames,
// frames over one colour, areas cleared whole) it is the average.
TEST(ReducedDecodeTest, ReducedGifFramesAreTheWholeFramesAveragedDown) {
  auto noise = [](int x, int y) { return static_cast<int>(rdSample(x, y, 0, 15)); };
  auto stripes = [](int x, int) { return 4 + x / 7 % 3; };
  // Clear where (x + y) is a multiple of three; otherwise colours 1 to 3.
  auto sieve = [](int x, int y) { return (x + y) % 3 == 0 ? 0 : 1 + (x * y) % 3; };
  struct Case {
    const char* what;
    int width, height;
    std::vector<GifFrameSpec> frames;
    int side;
    int outWidth, outHeight;
    double worst, mean;  // allowed difference, in levels of 255
  };
  const Case cases[] = {
      {"still", 301, 157, {{0, 0, 301, 157, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, 0, false, noise}}, 40, 77, 40,
       1.0, 0.5},
      {"still, interlaced, with clear pixels",
       157, 301, {{0, 0, 157, 301, DISPOSAL_UNSPECIFIED, 0, 0, true, sieve}}, 40, 40, 77, 1.0, 0.5},
      // Frames over a plain first frame (the last one's clear pixels over a
      // part still plain): exact, disposals included.
      {"animated over one colour",
       240,
       180,
       {{0, 0, 240, 180, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 7, false, [](int, int) { return 9; }},
        {13, 17, 101, 77, DISPOSE_PREVIOUS, NO_TRANSPARENT_COLOR, 20, false, noise},
        {50, 40, 120, 100, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, 30, true, stripes},
        {180, 10, 50, 50, DISPOSAL_UNSPECIFIED, 0, 40, false, sieve}},
       37,
       49,
       37,
       1.0,
       0.5},
      // Clear pixels over detail: close on average, a bounded stray at worst.
      {"animated with clear pixels over detail",
       240,
       180,
       {{0, 0, 240, 180, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 7, false, noise},
        {13, 17, 101, 77, DISPOSE_BACKGROUND, 0, 20, false, sieve},
        {30, 20, 150, 130, DISPOSE_PREVIOUS, 0, 30, true, sieve},
        {5, 5, 60, 60, DISPOSAL_UNSPECIFIED, 0, 40, false, sieve}},
       37,
       49,
       37,
       32.0,
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes gif = rdWriteGif(c.width, c.height, c.frames);
    int error = -1;
    auto whole = decodeImage(gif, localPictureLimits(), &error);
    ASSERT_TRUE(whole) << error;
    auto reduced = decodeImage(gif, rdShortSide(c.side), &error);
    ASSERT_TRUE(reduced) << error;
    ASSERT_EQ(reduced->pixelWidth(), c.outWidth);
    ASSERT_EQ(reduced->pixelHeight(), c.outHeight);
    EXPECT_EQ(reduced->frames().size(), whole->frames().size());
    EXPECT_EQ(reduced->metadata().at("FrameCount"), whole->metadata().at("FrameCount"));
    std::vector<const Image*> wholeFrames, reducedFrames;
    for (const auto& f : whole->frames()) wholeFrames.push_back(f.image.get());
    for (const auto& f : reduced->frames()) reducedFrames.push_back(f.image.get());
    if (wholeFrames.empty()) {
      wholeFrames.push_back(whole.get());
      reducedFrames.push_back(reduced.get());
    }
    ASSERT_EQ(reducedFrames.size(), wholeFrames.size());
    for (std::size_t k = 0; k < wholeFrames.size(); ++k) {
      SCOPED_TRACE(k);
      if (!whole->frames().empty()) { EXPECT_DOUBLE_EQ(reduced->frames()[k].delay, whole->frames()[k].delay); }
      const Difference d = rdCompare(*reducedFrames[k], rdAverageDown(*wholeFrames[k], c.outWidth, c.outHeight));
      std::printf("%s, frame %zu: worst %.1f, mean %.3f\n", c.what, k, d.worst, d.mean);
      EXPECT_LE(d.worst, c.worst);
      EXPECT_LT(d.mean, c.mean);
    }
  }
}

// What bounds a reduced decode's time: the stored size. A PNG or GIF screen
// stored above the limit is refused however small it is asked for, and a
// GIF's stored frames are counted against its budget even when the
// composed frames are small.
TEST(ReducedDecodeTest, StoredSizesStillBoundTheWork) {
  ASSERT_TRUE(nrtest::writeBlankPng("reduced-over.png", 4096, 4097));
  auto plain = [](int, int) { return 1; };
  ImageDecodeLimits tight = shownSideLimits(8);
  tight.maxComposedFrameBytes = 64 * 64 * 4 * 4;  // four stored frames of 64 x 64
  std::vector<GifFrameSpec> four(4, {0, 0, 64, 64, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, 0, false, plain});
  std::vector<GifFrameSpec> five(5, four.front());
  struct Case {
    const char* what;
    Bytes bytes;
    ImageDecodeLimits limits;
    int error;
  };
  const Case cases[] = {
      {"PNG stored over 16 megapixels", rdFileBytes("reduced-over.png"), shownSideLimits(50), kImageErrorTooLarge},
      {"GIF screen stored over 16 megapixels", [] {
         const auto g = nrtest::gifWithScreen(4096, 4097);
         return Bytes(g.begin(), g.end());
       }(), shownSideLimits(50), kImageErrorTooLarge},
      {"four stored frames within the budget", rdWriteGif(64, 64, four), tight, kImageOK},
      {"five stored frames over it, small as they come out", rdWriteGif(64, 64, five), tight, kImageErrorTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int error = -1;
    auto image = decodeImage(c.bytes, c.limits, &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(image != nullptr, c.error == kImageOK);
    if (image) { EXPECT_EQ(image->pixelWidth(), 8); }
  }
}

}  // namespace
}  // namespace pf::gfx
