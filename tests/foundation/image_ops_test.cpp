// Picture operations: upright copies without orientation, rounded-corner
// clips and filled thumbnails, on pictures made here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/NRImageOps.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace {

using pf::gfx::Color;
using pf::gfx::Image;
using pf::gfx::ImageOrientation;
using pf::gfx::Size;

// Opaque colours, one per letter.
Color letterColor(char c) {
  switch (c) {
    case 'A': return Color::rgb255(255, 0, 0);
    case 'B': return Color::rgb255(0, 255, 0);
    case 'C': return Color::rgb255(0, 0, 255);
    case 'D': return Color::rgb255(255, 255, 0);
    case 'E': return Color::rgb255(0, 255, 255);
    case 'F': return Color::rgb255(255, 0, 255);
    default: return Color::rgb255(255, 255, 255);
  }
}

char letterOf(Color c) {
  for (char l : std::string("ABCDEF")) {
    if (letterColor(l) == c) return l;
  }
  return '?';
}

// A picture from rows of letters (all rows as long as the first).
std::shared_ptr<Image> lettered(const std::vector<std::string>& rows) {
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  Image::Pixels px;
  for (const auto& row : rows)
    for (char c : row) px.push_back(letterColor(c).premultipliedARGB());
  return Image::create(w, h, std::move(px), false);
}

// The stored pixels as rows of letters.
std::vector<std::string> letters(const Image& image) {
  std::vector<std::string> rows;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    std::string row;
    for (int x = 0; x < image.pixelWidth(); ++x) row += letterOf(image.pixelColor(x, y));
    rows.push_back(row);
  }
  return rows;
}

// A picture of vertical bands: each band is `width` pixels of a colour.
std::shared_ptr<Image> bands(const std::vector<std::pair<int, Color>>& widths, int height) {
  int w = 0;
  for (const auto& [width, c] : widths) w += width;
  Image::Pixels px;
  for (int y = 0; y < height; ++y)
    for (const auto& [width, c] : widths)
      for (int i = 0; i < width; ++i) px.push_back(c.premultipliedARGB());
  return Image::create(w, height, std::move(px), false);
}

bool near(Color a, Color b, double tolerance = 0.02) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
         std::fabs(a.b - b.b) <= tolerance && std::fabs(a.a - b.a) <= tolerance;
}

// ---------------------------------------------------------------------------
// Orientation-free redraw

TEST(ImageWithZeroExifTest, EveryOrientationIsAppliedThenDropped) {
  // Stored:  ABC
  //          DEF
  const auto stored = lettered({"ABC", "DEF"});
  struct Case {
    ImageOrientation orientation;
    std::vector<std::string> upright;
  };
  const Case cases[] = {
      {ImageOrientation::Up, {"ABC", "DEF"}},
      {ImageOrientation::UpMirrored, {"CBA", "FED"}},
      {ImageOrientation::Down, {"FED", "CBA"}},
      {ImageOrientation::DownMirrored, {"DEF", "ABC"}},
      {ImageOrientation::LeftMirrored, {"AD", "BE", "CF"}},
      {ImageOrientation::Right, {"DA", "EB", "FC"}},
      {ImageOrientation::RightMirrored, {"FC", "EB", "DA"}},
      {ImageOrientation::Left, {"CF", "BE", "AD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    auto turned = stored->withOrientation(c.orientation);
    auto upright = NRImageOps::imageWithZeroExif(turned);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->orientation(), ImageOrientation::Up);
    EXPECT_EQ(upright->size(), turned->size());
    EXPECT_EQ(letters(*upright), c.upright);
  }
  // The source is untouched.
  EXPECT_EQ(letters(*stored), (std::vector<std::string>{"ABC", "DEF"}));
}

// The smallest EXIF block that carries an orientation tag (big-endian TIFF,
// one SHORT entry 0x0112), as an APP1 segment.
std::vector<std::uint8_t> exifOrientationSegment(int orientation) {
  std::vector<std::uint8_t> body = {'E', 'x', 'i', 'f', 0, 0,              // identifier
                                    'M', 'M', 0, 42, 0, 0, 0, 8,           // TIFF header, IFD at 8
                                    0, 1,                                  // one entry
                                    0x01, 0x12, 0, 3, 0, 0, 0, 1,          // orientation, SHORT, 1
                                    0, static_cast<std::uint8_t>(orientation), 0, 0,
                                    0, 0, 0, 0};                           // no next IFD
  const std::size_t length = body.size() + 2;
  std::vector<std::uint8_t> segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                                       static_cast<std::uint8_t>(length & 0xFF)};
  segment.insert(segment.end(), body.begin(), body.end());
  return segment;
}

TEST(ImageWithZeroExifTest, JpegWithOrientationTagComesOutUprightAndUntagged) {
  // 32 x 16 stored: left half red, right half blue. Tag 6: the stored top
  // shows on the right, so upright the red half is on top.
  auto source = bands({{16, Color::red()}, {16, Color::blue()}}, 16);
  auto jpeg = pf::gfx::encodeJPEG(*source, 0.95);
  ASSERT_TRUE(jpeg);
  const auto segment = exifOrientationSegment(6);
  jpeg->insert(jpeg->begin() + 2, segment.begin(), segment.end());  // right after SOI

  int error = -1;
  auto decoded = pf::gfx::decodeImage(*jpeg, &error);
  ASSERT_TRUE(decoded) << error;
  ASSERT_EQ(decoded->orientation(), ImageOrientation::Right);
  ASSERT_EQ(decoded->size(), (Size{16, 32}));

  auto upright = NRImageOps::imageWithZeroExif(decoded);
  ASSERT_TRUE(upright);
  EXPECT_EQ(upright->orientation(), ImageOrientation::Up);
  EXPECT_EQ(upright->pixelWidth(), 16);
  EXPECT_EQ(upright->pixelHeight(), 32);
  EXPECT_FALSE(upright->metadata().count("Orientation"));
  for (int x : {0, 8, 15}) {
    EXPECT_TRUE(near(upright->pixelColor(x, 4), Color::red(), 0.1)) << x;
    EXPECT_TRUE(near(upright->pixelColor(x, 27), Color::blue(), 0.1)) << x;
  }

  // Written out and read back, the stored pixels are what shows.
  auto png = pf::gfx::encodePNG(*upright);
  ASSERT_TRUE(png);
  auto reread = pf::gfx::decodeImage(*png);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->orientation(), ImageOrientation::Up);
  EXPECT_EQ(reread->size(), (Size{16, 32}));
  EXPECT_TRUE(near(reread->pixelColor(8, 4), Color::red(), 0.1));
}

TEST(ImageWithZeroExifTest, NoPictureGivesNone) { EXPECT_FALSE(NRImageOps::imageWithZeroExif(nullptr)); }

// ---------------------------------------------------------------------------
// Rounded-corner clip

TEST(RoundCornerImageTest, CornersAreClearAndTheInsideKeepsThePicture) {
  const Color fill = Color::rgb255(200, 40, 20);
  auto image = Image::filled(60, 40, fill);
  auto round = NRImageOps::makeRoundCornerImage(image, 20, 4);
  ASSERT_TRUE(round);
  EXPECT_EQ(round->pixelWidth(), 60);
  EXPECT_EQ(round->pixelHeight(), 40);
  EXPECT_TRUE(round->hasAlpha());

  for (auto [x, y] : {std::pair{0, 0}, {59, 0}, {0, 39}, {59, 39}}) {
    EXPECT_EQ(round->pixelColor(x, y).a, 0) << x << "," << y;
  }
  // Inside and along the straight parts of the edges: the picture, opaque.
  for (auto [x, y] : {std::pair{30, 20}, {30, 0}, {30, 39}, {0, 20}, {59, 20}}) {
    EXPECT_TRUE(near(round->pixelColor(x, y), fill)) << x << "," << y;
  }
  // Quarter ellipses 20 wide and 4 high: along the top the curve reaches 20
  // points in (pixel 5 is outside it), down the left side only 4.
  EXPECT_EQ(round->pixelColor(5, 0).a, 0);
  EXPECT_TRUE(near(round->pixelColor(0, 5), fill));
  EXPECT_TRUE(near(round->pixelColor(54, 39), Color::clear()));
  EXPECT_TRUE(near(round->pixelColor(59, 34), fill));
}

TEST(RoundCornerImageTest, ZeroCornerKeepsTheRectangleAndNoPictureGivesNone) {
  auto image = Image::filled(10, 8, Color::green());
  for (auto [w, h] : {std::pair{0.0, 5.0}, {5.0, 0.0}, {0.0, 0.0}}) {
    auto square = NRImageOps::makeRoundCornerImage(image, w, h);
    ASSERT_TRUE(square);
    for (auto [x, y] : {std::pair{0, 0}, {9, 0}, {0, 7}, {9, 7}, {5, 4}}) {
      EXPECT_TRUE(near(square->pixelColor(x, y), Color::green())) << w << "x" << h << " at " << x << "," << y;
    }
  }
  EXPECT_FALSE(NRImageOps::makeRoundCornerImage(nullptr, 5, 5));
}

TEST(RoundCornerImageTest, OversizedCornersMakeAnEllipse) {
  auto image = Image::filled(60, 40, Color::blue());
  auto oval = NRImageOps::makeRoundCornerImage(image, 100, 100);
  ASSERT_TRUE(oval);
  // The ellipse inscribed in 60 x 40: centre (30, 20), semi-axes 30 and 20.
  for (auto [x, y] : {std::pair{30, 20}, {30, 2}, {2, 20}, {57, 20}, {30, 37}}) {
    EXPECT_TRUE(near(oval->pixelColor(x, y), Color::blue())) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{2, 2}, {57, 2}, {2, 37}, {57, 37}, {5, 5}}) {
    EXPECT_EQ(oval->pixelColor(x, y).a, 0) << x << "," << y;
  }
}

TEST(RoundCornerImageTest, TurnedPictureIsClippedAsDisplayed) {
  auto turned = lettered({"AAAA", "BBBB"})->withOrientation(ImageOrientation::Right);  // 2 x 4 upright
  auto round = NRImageOps::makeRoundCornerImage(turned, 0, 0);
  ASSERT_TRUE(round);
  EXPECT_EQ(letters(*round), (std::vector<std::string>{"BA", "BA", "BA", "BA"}));
}

// ---------------------------------------------------------------------------
// Filled thumbnail

TEST(ThumbImageTest, WideSourceIsCroppedEquallyLeftAndRight) {
  // Source 40 x 20: 10 red, 20 green, 10 blue.
  auto source = bands({{10, Color::red()}, {20, Color::green()}, {10, Color::blue()}}, 20);
  struct Case {
    Size target;
    int lastRed, firstBlue;  // columns in the thumbnail
  };
  // Factor 1 for both: 30 wide cuts 5 on each side; 31 wide cuts 4.5,
  // truncated to a shift of 4.
  for (const Case& c : {Case{{30, 20}, 4, 25}, Case{{31, 20}, 5, 26}}) {
    SCOPED_TRACE(c.target.width);
    auto thumb = NRImageOps::getThumbImageWithSameFactor(source, c.target);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), c.target);
    for (int y : {0, 10, 19}) {
      EXPECT_TRUE(near(thumb->pixelColor(0, y), Color::red()));
      EXPECT_TRUE(near(thumb->pixelColor(c.lastRed, y), Color::red()));
      EXPECT_TRUE(near(thumb->pixelColor(c.lastRed + 1, y), Color::green()));
      EXPECT_TRUE(near(thumb->pixelColor(c.firstBlue - 1, y), Color::green()));
      EXPECT_TRUE(near(thumb->pixelColor(c.firstBlue, y), Color::blue()));
      EXPECT_TRUE(near(thumb->pixelColor(int(c.target.width) - 1, y), Color::blue()));
    }
  }
}

TEST(ThumbImageTest, TallSourceIsScaledToTheWidthAndCroppedTopAndBottom) {
  // Source 10 x 40 upright (a 40 x 10 band picture turned): 10 red rows on
  // top, 20 green, 10 blue. Target 20 x 20: factor 2, drawn 20 x 80, shifted
  // up by 30, so only the green middle shows.
  auto stored = bands({{10, Color::blue()}, {20, Color::green()}, {10, Color::red()}}, 10);
  auto tall = stored->withOrientation(ImageOrientation::Left);  // stored left becomes the bottom
  ASSERT_EQ(tall->size(), (Size{10, 40}));
  auto thumb = NRImageOps::getThumbImageWithSameFactor(tall, {20, 20});
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->size(), (Size{20, 20}));
  for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {10, 10}, {0, 19}, {19, 19}}) {
    EXPECT_TRUE(near(thumb->pixelColor(x, y), Color::green())) << x << "," << y;
  }
  // Target 20 x 60: drawn 20 x 80, shifted up by 10: 10 red rows remain.
  thumb = NRImageOps::getThumbImageWithSameFactor(tall, {20, 60});
  ASSERT_TRUE(thumb);
  EXPECT_TRUE(near(thumb->pixelColor(10, 0), Color::red()));
  EXPECT_TRUE(near(thumb->pixelColor(10, 8), Color::red()));
  EXPECT_TRUE(near(thumb->pixelColor(10, 12), Color::green()));
  EXPECT_TRUE(near(thumb->pixelColor(10, 47), Color::green()));
  EXPECT_TRUE(near(thumb->pixelColor(10, 52), Color::blue()));
  EXPECT_TRUE(near(thumb->pixelColor(10, 59), Color::blue()));
}

TEST(ThumbImageTest, TheThumbnailIsAlwaysCovered) {
  auto source = Image::filled(7, 3, Color::orange());
  for (Size target : {Size{1, 1}, Size{64, 64}, Size{5, 90}, Size{90, 5}, Size{7, 3}, Size{2.5, 3.2}}) {
    auto thumb = NRImageOps::getThumbImageWithSameFactor(source, target);
    ASSERT_TRUE(thumb) << target.width << "x" << target.height;
    EXPECT_EQ(thumb->pixelWidth(), int(std::ceil(target.width)));
    EXPECT_EQ(thumb->pixelHeight(), int(std::ceil(target.height)));
    const int w = thumb->pixelWidth() - 1, h = thumb->pixelHeight() - 1;
    for (auto [x, y] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}, {w / 2, h / 2}}) {
      EXPECT_TRUE(near(thumb->pixelColor(x, y), Color::orange()))
          << target.width << "x" << target.height << " at " << x << "," << y;
    }
  }
}

TEST(ThumbImageTest, NoPictureOrNoSizeGivesNone) {
  auto source = Image::filled(4, 4, Color::red());
  EXPECT_FALSE(NRImageOps::getThumbImageWithSameFactor(nullptr, {10, 10}));
  EXPECT_FALSE(NRImageOps::getThumbImageWithSameFactor(source, {0, 10}));
  EXPECT_FALSE(NRImageOps::getThumbImageWithSameFactor(source, {10, -1}));
}

}  // namespace
