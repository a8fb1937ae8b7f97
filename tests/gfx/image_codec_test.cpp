// Image decoding and encoding on fixtures the tests make themselves, and the
// named-picture cache.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"

namespace pf::gfx {
namespace {

using pf::core::Bytes;

// A picture with a different colour in every corner and a gradient between.
std::shared_ptr<Image> fixture(int w, int h, bool alpha) {
  // The cast comes before the multiplication so that the product is computed as size_t, not int.
  Image::Pixels px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // With alpha the left half is opaque and the right half 0.5, so one picture covers both
      // cases.
      double a = alpha ? (x < w / 2 ? 1.0 : 0.5) : 1.0;
      px[static_cast<std::size_t>(y) * w + x] = Color::rgba(double(x) / w, double(y) / h, 0.3, a).premultipliedARGB();
    }
  return Image::create(w, h, std::move(px), alpha);
}

// A picture with fine detail everywhere, so that JPEG quality shows.
std::shared_ptr<Image> noisy(int w, int h) {
  Image::Pixels px(static_cast<std::size_t>(w) * h);
  // The fixed seed gives the same picture on each run, which keeps the size comparisons
  // repeatable.
  std::uint32_t seed = 12345;
  for (auto& p : px) {
    seed = seed * 1103515245 + 12345;
    // The shift binds before the mask, so bits 8 to 31 become the colour. The lowest bits of such
    // a generator repeat quickly and are dropped.
    p = 0xff000000u | (seed >> 8 & 0xffffff);
  }
  return Image::create(w, h, std::move(px), false);
}

// The largest difference in one channel of one pixel, so a single bad pixel can't hide in an
// average. The loops follow the size of a; b must be at least as large.
double maxDifference(const Image& a, const Image& b) {
  double worst = 0;
  for (int y = 0; y < a.pixelHeight(); ++y)
    for (int x = 0; x < a.pixelWidth(); ++x) {
      Color p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      worst = std::max({worst, std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b), std::fabs(p.a - q.a)});
    }
  return worst;
}

TEST(ImageCodecTest, PngRoundTripKeepsEveryPixelAndAlpha) {
  for (bool alpha : {false, true}) {
    auto original = fixture(37, 21, alpha);
    auto png = encodePNG(*original);
    ASSERT_TRUE(png);
    EXPECT_EQ(sniffImageFormat(png->data(), png->size()), ImageFormat::PNG);
    // Starting from -1 shows that a successful decode also writes the code.
    int error = -1;
    auto decoded = decodeImage(*png, &error);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(error, kImageOK);
    EXPECT_EQ(decoded->size(), (Size{37, 21}));
    EXPECT_EQ(decoded->hasAlpha(), alpha);
    EXPECT_LE(maxDifference(*original, *decoded), 1.0 / 255 + 1e-9);  // premultiplication rounding only
    EXPECT_EQ(*decoded->metadata().at("Format").string(), "png");
  }
}

TEST(ImageCodecTest, JpegRoundTripIsCloseAndQualityShowsInTheSize) {
  auto smooth = fixture(64, 48, false);
  auto jpeg = encodeJPEG(*smooth, 0.9);
  ASSERT_TRUE(jpeg);
  auto decoded = decodeImage(*jpeg);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size(), (Size{64, 48}));
  EXPECT_FALSE(decoded->hasAlpha());
  EXPECT_LT(maxDifference(*smooth, *decoded), 0.1);
  // A smooth gradient leaves little detail for the quality setting to discard; noise makes the
  // sizes differ clearly.
  auto detail = noisy(96, 96);
  std::size_t low = encodeJPEG(*detail, 0.1)->size(), mid = encodeJPEG(*detail, 0.5)->size(),
              high = encodeJPEG(*detail, 1.0)->size();
  EXPECT_LT(low, mid);
  EXPECT_LT(mid, high);
  EXPECT_LT(low * 2, high);
}

// Puts an EXIF segment with the orientation tag right after the SOI marker.
Bytes withExifOrientation(const Bytes& jpeg, int orientation) {
  // The tag 0x0112 has type 3 (a 16-bit value) and count 1. The value sits in the first two bytes
  // of its four-byte field, hence the 0 before the orientation and the two zeros after it. The
  // last four zeros say that no further directory follows.
  Bytes app1 = {0xff, 0xe1, 0, 0, 'E', 'x', 'i', 'f', 0, 0,
                'M', 'M', 0, 42, 0, 0, 0, 8,  // big-endian TIFF header, IFD at 8
                0, 1,                          // one entry
                0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation), 0, 0,
                0, 0, 0, 0};
  // A JPEG segment length counts its own two bytes but not the marker. The segment has 36 bytes
  // here, so 34 is stored, high byte first.
  std::size_t len = app1.size() - 2;
  app1[2] = static_cast<std::uint8_t>(len >> 8);
  app1[3] = static_cast<std::uint8_t>(len);
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(ImageCodecTest, JpegOrientationComesFromExif) {
  auto jpeg = encodeJPEG(*fixture(40, 20, false), 0.8);
  auto plain = decodeImage(*jpeg);
  EXPECT_EQ(plain->orientation(), ImageOrientation::Up);
  auto turned = decodeImage(withExifOrientation(*jpeg, 6));
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->orientation(), ImageOrientation::Right);
  EXPECT_EQ(turned->size(), (Size{20, 40}));  // displayed turned
  // The stored pixels stay 40 wide; the turn shows in size() and orientation().
  EXPECT_EQ(turned->pixelWidth(), 40);
  EXPECT_EQ(turned->metadata().at("Orientation").toInt64(), 6);
}

// Writes a GIF with giflib: `count` frames of 4 x 3, frame i filled with
// palette colour i, delays in hundredths.
Bytes makeGif(const std::vector<int>& delays, bool loop) {
  // Each call overwrites the same file in the working directory, and the bytes are read back
  // before returning, so a later call doesn't disturb an earlier result.
  std::string path = "anim.gif";
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  EXPECT_TRUE(gif);
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, 4, 3, 2, 3, map), GIF_OK);
  // The looping extension belongs before the first frame. Its name block has 11 bytes, and the
  // data block holds the id 1 and a little-endian repeat count, where 0 means forever.
  if (loop) {
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    unsigned char sub[3] = {1, 0, 0};
    EGifPutExtensionBlock(gif, 3, sub);
    EGifPutExtensionTrailer(gif);
  }
  for (std::size_t i = 0; i < delays.size(); ++i) {
    // A graphics control block applies to the image that follows it, so it is written before the
    // image descriptor.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, delays[i], NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    std::size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 4, 3, false, nullptr), GIF_OK);
    for (int y = 0; y < 3; ++y) {
      GifPixelType row[4];
      // The colours wrap after three: the fourth frame is red again and white is never drawn.
      for (auto& p : row) p = static_cast<GifPixelType>(i % 3);
      EGifPutLine(gif, row, 4);
    }
  }
  // Closing finishes the file, so it must come before reading it back.
  EGifCloseFile(gif, &err);
  // giflib keeps its own copy of the map, so the caller still has to free this one.
  GifFreeMapObject(map);
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ImageCodecTest, GifFramesKeepTheirDelaysAndColours) {
  auto bytes = makeGif({20, 50, 7, 0}, true);
  int error = -1;
  auto image = decodeImage(bytes, &error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->frames().size(), 4u);
  EXPECT_DOUBLE_EQ(image->frames()[0].delay, 0.2);
  EXPECT_DOUBLE_EQ(image->frames()[1].delay, 0.5);
  EXPECT_DOUBLE_EQ(image->frames()[2].delay, 0.07);
  EXPECT_DOUBLE_EQ(image->frames()[3].delay, 0.1);  // no delay given: shown at 0.1 s
  // 0.2 + 0.5 + 0.07 + 0.1, with the substituted delay of the last frame counted in.
  EXPECT_NEAR(image->duration(), 0.87, 1e-9);
  EXPECT_EQ(image->frames()[1].image->pixelColor(2, 1), Color::green());
  EXPECT_EQ(image->frames()[2].image->pixelColor(3, 2), Color::blue());
  EXPECT_EQ(image->pixelColor(0, 0), Color::red());  // the picture itself is the first frame
  EXPECT_EQ(image->metadata().at("LoopCount").toInt64(), 0);
  EXPECT_EQ(image->metadata().at("FrameCount").toInt64(), 4);
  auto still = decodeImage(makeGif({10}, false));
  ASSERT_TRUE(still);
  // A GIF with a single frame is a plain picture and has no frame list.
  EXPECT_TRUE(still->frames().empty());
  EXPECT_EQ(still->metadata().at("LoopCount").toInt64(), 1);
}

TEST(ImageCodecTest, BadInputGivesErrorCodes) {
  struct Case {
    Bytes bytes;
    int error;
  };
  auto png = *encodePNG(*fixture(8, 8, false));
  // Half the file still begins with the PNG signature, so the format is recognised and the error
  // is corruption, not an unknown format.
  Bytes truncatedPng(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  // Stops after the screen width, in the middle of the screen descriptor.
  Bytes gifHeaderOnly = {'G', 'I', 'F', '8', '9', 'a', 4, 0};
  // A GIF screen of 65535 x 65535 pixels.
  Bytes hugeGif = {'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff, 0, 0, 0, ';'};
  const Case cases[] = {{{}, kImageErrorUnknownFormat},
                        {{'h', 'e', 'l', 'l', 'o'}, kImageErrorUnknownFormat},
                        {truncatedPng, kImageErrorCorrupt},
                        {{0xff, 0xd8, 0xff, 0xe0, 0, 2}, kImageErrorCorrupt},
                        {gifHeaderOnly, kImageErrorCorrupt},
                        {hugeGif, kImageErrorTooLarge}};
  for (const auto& c : cases) {
    // Starts as success, so a refusal that forgot to set the code would be noticed.
    int error = kImageOK;
    EXPECT_EQ(decodeImage(c.bytes, &error), nullptr);
    EXPECT_EQ(error, c.error);
  }
  int error = kImageOK;
  EXPECT_EQ(decodeImageFile("no/such/file.png", &error), nullptr);
  EXPECT_EQ(error, kImageErrorIO);
}

TEST(NamedImageCacheTest, FindsBundlePicturesOnceAndRefusesNamesOutsideTheBundle) {
  namespace fs = std::filesystem;
  fs::create_directories("bundle/images");
  auto write = [](const std::string& path, const Image& image) {
    auto png = *encodePNG(image);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // cache looks for it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
  };
  write("bundle/icon.png", *Image::filled(3, 2, Color::red()));
  write("bundle/images/face.png", *Image::filled(5, 5, Color::blue()));
  // This file really exists beside the bundle, so the null results for ../secret.png below come
  // from the refusal and not from a missing file.
  write("secret.png", *Image::filled(1, 1, Color::green()));
  NamedImageCache cache("bundle");
  auto icon = cache.imageNamed("icon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->size(), (Size{3, 2}));
  // Compares pointers, not pixels: two equal but separately decoded pictures would fail.
  EXPECT_EQ(cache.imageNamed("icon.png"), cache.imageNamed("icon.png"));  // kept, not decoded again
  // The bare name also finds a picture in the images subdirectory.
  ASSERT_TRUE(cache.imageNamed("face.png"));
  EXPECT_EQ(cache.imageNamed("face.png")->pixelColor(0, 0), Color::blue());
  for (const char* bad : {"", "missing.png", "../secret.png", "images/../../secret.png", "/etc/passwd", "..\\secret.png"})
    EXPECT_EQ(cache.imageNamed(bad), nullptr) << bad;
  cache.setDirectory("elsewhere");
  // The picture was kept under the old directory, so changing the directory must also drop what
  // was kept.
  EXPECT_EQ(cache.imageNamed("icon"), nullptr);
}

TEST(NamedImageCacheTest, PrefetchedPicturesAreTheOnesAskedForAndOnlyAskedNamesAreListed) {
  namespace fs = std::filesystem;
  fs::create_directories("prefetch-bundle/images");
  auto write = [](const std::string& path, const Image& image) {
    auto png = *encodePNG(image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
  };
  // The three pictures take different paths: a and c are prefetched and then asked for, b is
  // prefetched but not asked for until the end.
  write("prefetch-bundle/images/a.png", *Image::filled(4, 3, Color::red()));
  write("prefetch-bundle/images/b.png", *Image::filled(2, 2, Color::blue()));
  write("prefetch-bundle/images/c.png", *Image::filled(1, 1, Color::green()));
  write("outside.png", *Image::filled(1, 1, Color::green()));
  NamedImageCache cache("prefetch-bundle");
  EXPECT_TRUE(cache.prefetch("a.png"));
  EXPECT_TRUE(cache.prefetch("b"));
  EXPECT_TRUE(cache.prefetch("c.png"));
  EXPECT_FALSE(cache.prefetch("missing.png"));
  // The file was written above, so false here means the name was refused.
  EXPECT_FALSE(cache.prefetch("../outside.png"));
  EXPECT_TRUE(cache.names().empty());  // decoded ahead, asked for by nobody yet
  auto a = cache.imageNamed("a.png");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size(), (Size{4, 3}));
  EXPECT_EQ(a->pixelColor(1, 1), Color::red());
  EXPECT_TRUE(cache.prefetch("a.png"));      // already kept: the same picture stays
  EXPECT_EQ(cache.imageNamed("a.png"), a);
  auto d = cache.imageNamed("c.png");         // asked for after the prefetch
  EXPECT_TRUE(cache.imageNamed("missing.png") == nullptr);
  auto names = cache.names();
  // Sorted so that the check doesn't depend on the order in which names() lists them.
  std::sort(names.begin(), names.end());
  // Neither b, which was only prefetched, nor missing.png, which was asked for but not found, is
  // listed.
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "c.png"}));
  // What was only prefetched goes; what was asked for stays the same picture.
  cache.forgetPrefetched();
  // The test still holds the first pointer, so its address can't have been reused and equality
  // means the very same picture.
  EXPECT_EQ(cache.imageNamed("a.png"), a);
  EXPECT_EQ(cache.imageNamed("c.png"), d);
  auto b = cache.imageNamed("b");  // decoded again on demand
  ASSERT_TRUE(b);
  EXPECT_EQ(b->pixelColor(0, 0), Color::blue());
}

}  // namespace
}  // namespace pf::gfx
