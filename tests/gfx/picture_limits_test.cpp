// Pictures from outside are decoded within what a screen can show: tiny files
// that declare huge pictures or endless scans are refused or decoded smaller,
// with the memory each decode takes measured on the process (its resident
// peak) and a generous time ceiling; ordinary pictures decode as before. And
// the sizes read from headers alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hostile_media.h"
#include "peak_memory.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace pf::gfx {
namespace {

using pf::core::Bytes;

Bytes limitsTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes limitsTestBytes(const nrtest::HostileBytes& b) { return Bytes(b.begin(), b.end()); }

// ThreadSanitizer keeps shadow memory for every page the decoder touches,
// several times the page's own size, and the resident peak counts it: the
// ceilings are scaled by this much there (a whole-size decode of the huge
// pictures still goes far beyond them).
#if defined(__SANITIZE_THREAD__)
constexpr double kShadowScale = 6;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr double kShadowScale = 6;
#else
constexpr double kShadowScale = 1;
#endif
#else
constexpr double kShadowScale = 1;
#endif

std::shared_ptr<Image> limitsTestPicture(int w, int h) {
  // Red follows x and green y, each wrapping every 256 pixels; blue is half.
  Image::Pixels px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<std::size_t>(y) * w + x] = 0xff000080u | std::uint32_t(x % 256) << 16 | std::uint32_t(y % 256) << 8;
  return Image::create(w, h, std::move(px), false);
}

TEST(PictureLimitsTest, SmallFilesThatDeclareHugePicturesStayWithinTheScreenLimit) {
  const std::string blankPng = "blank-8000.png";
  ASSERT_TRUE(nrtest::writeBlankPng(blankPng, 8000, 8000));
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t fileSize;  // 0: not checked
    int error;             // kImageOK: decoded at `width` x `height`
    int width, height;
    double maxGrowthMiB;   // resident peak during the decode
  };
  const Case cases[] = {
      {"GIF: 8192 x 8192 screen, one 1 x 1 frame", limitsTestBytes(nrtest::gifWithScreen(8192, 8192)), 35,
       kImageErrorTooLarge, 0, 0, 8},
      {"GIF: 4096 x 4097 screen", limitsTestBytes(nrtest::gifWithScreen(4096, 4097)), 35, kImageErrorTooLarge, 0, 0,
       8},
      // Decoded at 1/4, not refused: 2048 x 2048 words are 16 MiB.
      {"JPEG declaring 8192 x 8192", limitsTestBytes(nrtest::jpegDeclaring(8192, 8192)), 140, kImageOK, 2048, 2048,
       28},
      // The coefficients of a progressive file are kept whole: 128 MiB here, over the decoder's budget.
      {"progressive JPEG declaring 8192 x 8192", limitsTestBytes(nrtest::jpegDeclaring(8192, 8192, true)), 0,
       kImageErrorTooLarge, 0, 0, 8},
      // 32 MiB of coefficients, within the budget; the scans stop it.
      {"progressive JPEG of 4096 x 4096 with 1,000 empty scans",
       limitsTestBytes(nrtest::jpegDeclaring(4096, 4096, true, 1000)), 0, kImageErrorTooLarge, 0, 0, 48},
      {"PNG of 8000 x 8000", limitsTestFile(blankPng), 0, kImageErrorTooLarge, 0, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fileSize) {
      EXPECT_EQ(c.bytes.size(), c.fileSize);
    }
    nrtest::ResidentPeak peak;
    ASSERT_TRUE(peak.valid());
    // (How long each takes is bench/robustness's pictures_media_bench, not this test's.)
    int error = -1;
    std::shared_ptr<Image> image = decodeImage(c.bytes, &error);
    EXPECT_EQ(error, c.error);
    if (c.error == kImageOK) {
      ASSERT_TRUE(image);
      EXPECT_EQ(image->pixelWidth(), c.width);
      EXPECT_EQ(image->pixelHeight(), c.height);
      EXPECT_EQ(image->pixelColor(c.width - 1, c.height - 1), image->pixelColor(0, 0));  // flat grey throughout
    } else {
      EXPECT_EQ(image, nullptr);
    }
    image.reset();
    EXPECT_LT(peak.growthMiB(), c.maxGrowthMiB * kShadowScale);
    std::printf("%s: %.1f MiB\n", c.what, peak.growthMiB());
  }
}

TEST(PictureLimitsTest, ProgressiveScansAreCountedUpToTheLimit) {
  const ImageDecodeLimits& limits = screenPictureLimits();
  ASSERT_EQ(limits.maxJpegScans, 100);
  struct Case {
    int scans;
    int error;
  };
  for (const Case& c : {Case{6, kImageOK}, Case{100, kImageOK}, Case{101, kImageErrorTooLarge}}) {
    SCOPED_TRACE(c.scans);
    int error = -1;
    auto image = decodeImage(limitsTestBytes(nrtest::jpegDeclaring(64, 48, true, c.scans)), &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(image != nullptr, c.error == kImageOK);
    if (image) {
      EXPECT_EQ(image->size(), (Size{64, 48}));
    }
  }
}

// At the edge of the screen limit: what fits decodes as it always did (long
// pictures too), a JPEG over it comes out smaller, a PNG or GIF over it is
// refused unless the picture is the user's own.
TEST(PictureLimitsTest, OrdinaryPicturesDecodeAsBeforeAndLocalOnesKeepTheOldLimit) {
  ASSERT_TRUE(nrtest::writeBlankPng("long-at-limit.png", 2048, 8192));
  ASSERT_TRUE(nrtest::writeBlankPng("long-over-limit.png", 2048, 8193));
  const auto over = limitsTestPicture(2050, 2060);
  struct Case {
    const char* what;
    Bytes bytes;
    int screenWidth, screenHeight;  // 0: refused at the screen limit
    int localWidth, localHeight;
  };
  const Case cases[] = {
      {"long PNG at the limit", limitsTestFile("long-at-limit.png"), 2048, 8192, 2048, 8192},
      {"long PNG just over", limitsTestFile("long-over-limit.png"), 0, 0, 2048, 8193},
      {"JPEG of 2048 x 2048", *encodeJPEG(*limitsTestPicture(2048, 2048), 0.8), 2048, 2048, 2048, 2048},
      {"long JPEG", limitsTestBytes(nrtest::jpegDeclaring(1000, 5000)), 1000, 5000, 1000, 5000},
      // Its shorter side over 2048: 7/8 of 2050 x 2060, rounded up as libjpeg does.
      {"JPEG just over", *encodeJPEG(*over, 0.8), 1794, 1803, 2050, 2060},
      {"GIF just over", limitsTestBytes(nrtest::gifWithScreen(4096, 4097)), 0, 0, 4096, 4097},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int error = -1;
    auto screen = decodeImage(c.bytes, &error);
    if (c.screenWidth) {
      ASSERT_TRUE(screen) << error;
      EXPECT_EQ(screen->pixelWidth(), c.screenWidth);
      EXPECT_EQ(screen->pixelHeight(), c.screenHeight);
    } else {
      EXPECT_EQ(screen, nullptr);
      EXPECT_EQ(error, kImageErrorTooLarge);
    }
    screen.reset();
    auto local = decodeImage(c.bytes, localPictureLimits(), &error);
    ASSERT_TRUE(local) << error;
    EXPECT_EQ(local->pixelWidth(), c.localWidth);
    EXPECT_EQ(local->pixelHeight(), c.localHeight);
  }
  // The colours survive the scaled decode: the scaled picture is the picture, smaller.
  auto scaled = decodeImage(*encodeJPEG(*over, 0.95));
  auto full = decodeImage(*encodeJPEG(*over, 0.95), localPictureLimits());
  ASSERT_TRUE(scaled && full);
  for (auto [x, y] : {std::pair{100, 1700}, std::pair{1000, 40}, std::pair{1700, 1700}}) {
    const Color a = scaled->pixelColor(x, y);
    const Color b = full->pixelColor(x * 8 / 7, y * 8 / 7);
    EXPECT_NEAR(a.r, b.r, 0.06);
    EXPECT_NEAR(a.g, b.g, 0.06);
    EXPECT_NEAR(a.b, b.b, 0.06);
  }
}

// Puts an APP1 EXIF segment with the orientation tag after the SOI marker,
// and a comment segment before it.
Bytes limitsTestWithExif(const Bytes& jpeg, int orientation) {
  Bytes extra = {0xff, 0xfe, 0, 6, 'h', 'e', 'l', 'o',  // COM
                 0xff, 0xe1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                 0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<std::uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), extra.begin(), extra.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(PictureLimitsTest, HeadersGiveTheDisplayedSizeWithoutDecoding) {
  const Bytes png = *encodePNG(*limitsTestPicture(30, 20));
  const Bytes jpeg = *encodeJPEG(*limitsTestPicture(30, 20), 0.7);
  const std::string blankPng = "blank-8000-info.png";
  ASSERT_TRUE(nrtest::writeBlankPng(blankPng, 8000, 8000));
  struct Case {
    const char* what;
    Bytes bytes;
    int error;
    ImageFormat format;
    Size size;
  };
  const Case cases[] = {
      {"PNG", png, kImageOK, ImageFormat::PNG, {30, 20}},
      {"PNG of 8000 x 8000, far over the screen limit", limitsTestFile(blankPng), kImageOK, ImageFormat::PNG,
       {8000, 8000}},
      {"JPEG", jpeg, kImageOK, ImageFormat::JPEG, {30, 20}},
      {"JPEG turned by EXIF", limitsTestWithExif(jpeg, 6), kImageOK, ImageFormat::JPEG, {20, 30}},
      {"JPEG declaring 8192 x 8192", limitsTestBytes(nrtest::jpegDeclaring(8192, 8192)), kImageOK, ImageFormat::JPEG,
       {8192, 8192}},
      {"GIF screen", limitsTestBytes(nrtest::gifWithScreen(8192, 8192)), kImageOK, ImageFormat::GIF, {8192, 8192}},
      {"PNG cut inside IHDR", Bytes(png.begin(), png.begin() + 20), kImageErrorCorrupt, ImageFormat::Unknown, {}},
      {"JPEG without a frame header", Bytes(jpeg.begin(), jpeg.begin() + 4), kImageErrorCorrupt,
       ImageFormat::Unknown, {}},
      {"GIF with an empty screen", limitsTestBytes(nrtest::gifWithScreen(0, 5)), kImageErrorCorrupt,
       ImageFormat::Unknown, {}},
      {"GIF of 65535 x 65535", limitsTestBytes(nrtest::gifWithScreen(65535, 65535)), kImageErrorTooLarge,
       ImageFormat::Unknown, {}},
      {"not a picture", {'h', 'e', 'l', 'l', 'o'}, kImageErrorUnknownFormat, ImageFormat::Unknown, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nrtest::ResidentPeak peak;
    int error = -1;
    auto info = readImageInfo(c.bytes.data(), c.bytes.size(), &error);
    EXPECT_EQ(error, c.error);
    EXPECT_LT(peak.growthMiB(), 1.0);
    if (c.error != kImageOK) {
      EXPECT_FALSE(info);
      continue;
    }
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, c.format);
    EXPECT_EQ(info->size(), c.size);
  }
  // For what decodes, the header says what the decoder finds.
  for (const Bytes& bytes : {png, jpeg, limitsTestWithExif(jpeg, 6), limitsTestWithExif(jpeg, 3)}) {
    auto info = readImageInfo(bytes.data(), bytes.size());
    auto image = decodeImage(bytes);
    ASSERT_TRUE(info && image);
    EXPECT_EQ(info->size(), image->size());
    EXPECT_EQ(info->orientation, image->orientation());
  }
}

}  // namespace
}  // namespace pf::gfx
