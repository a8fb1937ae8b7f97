// Drawing a laid-out Chinese message with emoticons into a bitmap, writing it
// as PNG and checking what landed where.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "LexerFixture.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "richtext/NRLayOut.h"
#include "richtext/NRLexer.h"
#include "richtext/NRUnitTable.h"

namespace {

using pf::gfx::Color;
using pf::gfx::Rect;

// The small tolerance allows for rounding in the colour channels; alpha must be practically full,
// so an unpainted pixel does not pass as white.
bool isWhite(Color c) { return c.r > 0.97 && c.g > 0.97 && c.b > 0.97 && c.a > 0.99; }
// Partly covered glyph edges count as ink too: a grey of 0.39 per channel sums to 1.17 and is
// dark, while 0.5 sums to 1.5 and is not.
bool isDark(Color c) { return c.r + c.g + c.b < 1.2 && c.a > 0.5; }
bool nearInUnitTable(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.03 && std::abs(a.g - b.g) < 0.03 && std::abs(a.b - b.b) < 0.03;
}

// The message is parsed, laid out, drawn and read back from PNG; then every pixel is judged by the
// unit rectangles the table reports.
TEST(UnitTableDrawingTest, RenderedMessageHasGlyphsInTextUnitsAndPicturesInEmoticonUnits) {
  NRLexer::setShortLinkPrefix(richtext_test::kLinkPrefix);
  auto elements = NRLexer::DoParseMsgText("今天天气真好/微笑我们一起去公园散步吧/大哭@abc说#周末#见/酷", richtext_test::makeDelegate());
  ASSERT_TRUE(elements);
  auto font = pf::gfx::Font::systemFont(16);
  ASSERT_TRUE(font);
  auto table = NRLayOut::LayoutElementArray(elements, 180, 22, font);
  ASSERT_TRUE(table);
  ASSERT_GE(table->unitLineArray().size(), 3u);

  const pf::gfx::Point origin{10, 12};
  const pf::gfx::Size size = table->getSize();
  // With the origin at 10, 12 the extra 40 leaves a blank border on all four sides, where stray
  // drawing would show up.
  auto context = pf::gfx::BitmapContext::create(int(size.width) + 40, int(size.height) + 40);
  ASSERT_TRUE(context);
  context->setFillColor(Color::white());
  // The white goes down before the message, because the background check below expects opaque
  // white wherever no unit lies.
  context->fillRect({0, 0, double(context->width()), double(context->height())});
  table->drawInContext(*context, origin, Color::black());

  // Through a PNG file and back, as a viewer would see it.
  auto png = pf::gfx::encodePNG(*context->snapshot());
  ASSERT_TRUE(png);
  const std::filesystem::path file = std::filesystem::current_path() / "unit_table_message.png";
  {
    // The inner block closes the stream, so all bytes are in the file before it is decoded.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  }
  auto picture = pf::gfx::decodeImageFile(file.string());
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->pixelWidth(), context->width());

  // Unit rectangles in bitmap coordinates.
  std::vector<Rect> textRects;
  std::vector<std::pair<Rect, std::shared_ptr<NRUnit>>> faceRects;
  const auto& lines = table->unitLineArray();
  for (std::size_t li = 0; li < lines.size(); ++li) {
    for (std::size_t ui = 0; ui < lines[li]->unitArray().size(); ++ui) {
      const auto& unit = lines[li]->unitArray()[ui];
      // unitRect is relative to the table, so it needs the same origin that was passed to
      // drawInContext.
      const Rect r = table->unitRect(li, ui).offsetBy(origin.x, origin.y);
      if (unit->isImageUnit()) {
        faceRects.emplace_back(r, unit);
      } else if (unit->size().width > 0) {
        // Units without width are left out, since they have no area in which ink could be found.
        textRects.push_back(r);
      }
    }
  }
  ASSERT_EQ(faceRects.size(), 3u);
  ASSERT_GE(textRects.size(), 4u);

  // Every text unit has ink.
  for (const Rect& r : textRects) {
    int dark = 0;
    for (int y = int(r.minY()); y < int(r.maxY()); ++y)
      for (int x = int(r.minX()); x < int(r.maxX()); ++x) dark += isDark(picture->pixelColor(x, y));
    EXPECT_GT(dark, 10) << r.minX() << "," << r.minY();
  }
  // Every emoticon unit shows its own picture, pixel for pixel at sampled spots.
  for (const auto& [r, unit] : faceRects) {
    ASSERT_TRUE(unit->image()) << unit->text();
    // The same offset is used in the unit and in its picture, so this also requires the picture to
    // be drawn unscaled from the unit's top left corner.
    for (auto [sx, sy] : std::vector<std::pair<int, int>>{{12, 5}, {8, 7}, {5, 12}, {19, 12}, {12, 16}}) {
      const Color expected = unit->image()->pixelColor(sx, sy);
      const Color actual = picture->pixelColor(int(r.minX()) + sx, int(r.minY()) + sy);
      EXPECT_TRUE(nearInUnitTable(expected, actual)) << unit->text() << " at " << sx << "," << sy;
    }
  }
  // Outside the units (with a point of slack for glyph overhang) the
  // background shows.
  auto insideSomeUnit = [&](int x, int y) {
    for (const Rect& r : textRects)
      if (x >= r.minX() - 1 && x < r.maxX() + 2 && y >= r.minY() - 1 && y < r.maxY() + 1) return true;
    // Pictures get no slack: a pixel spilling over their edge counts as background unless a text
    // unit's slack covers it.
    for (const auto& [r, unit] : faceRects)
      if (x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY()) return true;
    return false;
  };
  int background = 0;
  for (int y = 0; y < picture->pixelHeight(); ++y) {
    for (int x = 0; x < picture->pixelWidth(); ++x) {
      if (insideSomeUnit(x, y)) continue;
      ++background;
      // A fatal check stops at the first stray pixel instead of reporting thousands.
      ASSERT_TRUE(isWhite(picture->pixelColor(x, y))) << x << "," << y;
    }
  }
  // Without this count the loop above would also pass if the rectangles covered the whole bitmap
  // and no pixel was checked.
  EXPECT_GT(background, 1000);
}

}  // namespace
