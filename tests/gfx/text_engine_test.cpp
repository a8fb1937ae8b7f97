// The text engine lays text out without colours and underlines when it only
// measures; the lines and runs must be those of the layout made for drawing.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TextEngine.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Font.h"

namespace pf::gfx {
namespace {

// Each optional left as nullopt stays unset in the attributes, so a test can tell text with no
// foreground colour apart from text explicitly set to black. The font family is fixed, so the
// pieces differ only in size, colours, underline and kerning.
TextAttributes styled(double size, std::optional<Color> fg, std::optional<Color> bg = std::nullopt, int underline = 0,
                      std::optional<double> kerning = std::nullopt) {
  TextAttributes a;
  a.font = Font::fontWithName("Heiti SC", size);
  a.foregroundColor = fg;
  a.backgroundColor = bg;
  a.underlineStyle = underline;
  a.kerning = kerning;
  return a;
}

// Positions and sizes are compared with exact equality, not a tolerance: both layouts must come
// from the same arithmetic, so even a last-bit difference fails. The paragraphs are left out
// because measuring and drawing layouts differ there by design.
void expectSameLayout(const text::Layout& a, const text::Layout& b) {
  EXPECT_EQ(a.requested, b.requested);
  EXPECT_EQ(a.visibleEnd, b.visibleEnd);
  EXPECT_EQ(a.usedWidth, b.usedWidth);
  EXPECT_EQ(a.usedHeight, b.usedHeight);
  EXPECT_EQ(a.reusableAtUsedWidth, b.reusableAtUsedWidth);
  // The loop indexes b.lines by a's count, so unequal sizes must stop here. ASSERT returns from
  // this helper only; the calling test goes on with its next case.
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    SCOPED_TRACE(i);
    const text::Line& x = a.lines[i];
    const text::Line& y = b.lines[i];
    EXPECT_EQ(x.paragraph, y.paragraph);
    EXPECT_EQ(x.lineIndex, y.lineIndex);
    EXPECT_EQ(x.range, y.range);
    EXPECT_EQ(x.x, y.x);
    EXPECT_EQ(x.width, y.width);
    EXPECT_EQ(x.top, y.top);
    EXPECT_EQ(x.height, y.height);
    EXPECT_EQ(x.baseline(), y.baseline());
    EXPECT_EQ(x.ascent, y.ascent);
    EXPECT_EQ(x.descent, y.descent);
    EXPECT_EQ(x.leading, y.leading);
    EXPECT_EQ(x.drawX, y.drawX);
    ASSERT_EQ(x.runCount, y.runCount);
    for (std::size_t k = 0; k < x.runCount; ++k) {
      // Runs live in one array per layout and a line only refers to its part of it, so each line
      // has to be looked up through its own layout.
      const text::Run& p = a.runsBegin(x)[k];
      const text::Run& q = b.runsBegin(y)[k];
      EXPECT_EQ(p.range, q.range);
      EXPECT_EQ(p.x, q.x);
      EXPECT_EQ(p.width, q.width);
      EXPECT_EQ(p.glyphs, q.glyphs);
    }
  }
}

TEST(TextEngineTest, MeasuringLayoutsHaveTheLinesAndRunsOfDrawingLayouts) {
  const Color blue = Color::blue(), grey{0.5, 0.5, 0.5, 0.4};
  std::vector<AttributedString> strings;
  {
    AttributedString s;
    s.append("刚看完电影，结局太感人了，强烈推荐给大家！", styled(17, Color::black()));
    s.append("#周末生活#", styled(17, blue));
    s.append("爆米花和可乐套餐只要二十块钱。", styled(17, Color::black()));
    strings.push_back(s);
  }
  {
    // Mixes what measuring leaves out (colours, a background, two underline styles) with what
    // moves glyphs: kerning pairs, a smaller size, extra spacing and a paragraph break.
    AttributedString s;
    s.append("Hello AVAVA world! ", styled(17, std::nullopt));
    s.append("@xiaoming", styled(17, blue, std::nullopt, 1));
    s.append("Tomorrow we'll watch \"Wavy Yachts\" ", styled(17, grey, Color::red()));
    s.append("http://t.example/abc", styled(17, blue, std::nullopt, 2));
    s.append(" at LAVA's office.\nA second paragraph, spaced out", styled(15, Color::black(), std::nullopt, 0, 1.5));
    strings.push_back(s);
  }
  {
    AttributedString s("今天天气真好", styled(18, Color::black()));
    TextAttributes icon = styled(18, Color::green(), Color::white());
    icon.attachment = std::make_shared<TextAttachment>(TextAttachment{18, 6, 24, nullptr});
    // These bytes are U+FFFC, the object replacement character, which holds the attachment's place
    // in the text.
    s.append("\xEF\xBF\xBC", icon);
    s.append("和朋友一起去公园散步，拍了好多照片。\r\n第二段", styled(13, Color::red(), grey, 1));
    strings.push_back(s);
  }
  {
    // Different fractional indents for the first and later lines make x depend on a line's place
    // in its paragraph.
    auto indented = std::make_shared<ParagraphStyle>();
    indented->firstLineHeadIndent = 3.3;
    indented->headIndent = 7.1;
    TextAttributes a = styled(16, Color::black());
    a.paragraphStyle = indented;
    AttributedString s("缩进的段落文字需要换行才能放下的内容，一行一行地排下去。", a);
    a.foregroundColor = blue;
    s.append("#话题#", a);
    strings.push_back(s);
  }
  for (const AttributedString& s : strings) {
    // Five widths, three heights and two ranges give 30 cases per string. At infinite width only
    // the text's own breaks can end a line; the range starting at 4 begins inside the first piece.
    for (double width : {60.0, 97.0, 160.0, 333.0, std::numeric_limits<double>::infinity()})
      for (double height : {25.0, 70.0, std::numeric_limits<double>::infinity()})
        for (TextRange range : {TextRange{0, s.length()}, TextRange{4, 30}}) {
          SCOPED_TRACE(s.text() + " at " + std::to_string(width) + " x " + std::to_string(height));
          auto measuring = text::layout(s, range, width, height, false, false);
          auto drawing = text::layout(s, range, width, height, false, true);
          EXPECT_TRUE(measuring->paragraphs.empty());
          EXPECT_FALSE(drawing->paragraphs.empty());
          expectSameLayout(*measuring, *drawing);
          // Runs recorded character by character are the same runs.
          text::setWholeItemRuns(false);
          auto byCharacter = text::layout(s, range, width, height, false, true);
          // The switch outlives the call, so it goes back on before anything else is laid out.
          // Left off, later cases would compare character-by-character layouts with each other and
          // show nothing.
          text::setWholeItemRuns(true);
          expectSameLayout(*byCharacter, *drawing);
        }
  }
}

// A layout keeps its lines and runs in arrays of exactly their size (the
// builder's growing arrays are reused, not kept), and the runs of each line
// follow one another in line order.
TEST(TextEngineTest, LayoutsKeepTheirLinesAndRunsAtTheirSize) {
  AttributedString s;
  s.append("刚看完电影，结局太感人了，强烈推荐给大家！", styled(17, Color::black()));
  s.append("#周末生活#", styled(17, Color::blue()));
  s.append("爆米花和可乐套餐只要二十块钱。\n第二段文字", styled(15, Color::black()));
  for (double width : {60.0, 160.0, std::numeric_limits<double>::infinity()})
    for (bool drawing : {false, true}) {
      SCOPED_TRACE(std::to_string(width) + (drawing ? " drawing" : " measuring"));
      auto l = text::layout(s, {0, s.length()}, width, std::numeric_limits<double>::infinity(), false, drawing);
      ASSERT_FALSE(l->lines.empty());
      // Growing an array by push_back usually leaves spare capacity, so this equality fails if the
      // builder's own array is handed over.
      EXPECT_EQ(l->lines.capacity(), l->lines.size());
      EXPECT_EQ(l->runs.capacity(), l->runs.size());
      // Running index of the run the next line must start with: lines of 2 and 3 runs start at 0
      // and 2, and a third line at 5.
      std::uint32_t next = 0;
      std::size_t covered = 0;
      for (const text::Line& line : l->lines) {
        EXPECT_EQ(line.firstRun, next);
        next += line.runCount;
        std::size_t at = line.range.location;
        for (const text::Run* r = l->runsBegin(line); r != l->runsEnd(line); ++r) {
          EXPECT_EQ(r->range.location, at);
          at += r->range.length;
          covered += r->range.length;
        }
        // Not an equality, because a line's range may take in its line break, which belongs to no
        // run.
        EXPECT_LE(at, line.range.end());
      }
      // Together with the check on firstRun, this shows that every run belongs to exactly one
      // line.
      EXPECT_EQ(next, l->runs.size());
      // The line breaks are the only characters no run holds.
      EXPECT_EQ(covered + 1, s.length());
      // Its leading lines are kept at their size too.
      if (l->lines.size() > 2 && !drawing) {
        const text::Line& second = l->lines[1];
        // The range starts at 0, so the second line's end is also its length. A null result is
        // accepted and skips the checks.
        auto lead = text::leadingLines(*l, s, {0, second.range.end()});
        if (lead) {
          EXPECT_EQ(lead->lines.size(), 2u);
          EXPECT_EQ(lead->lines.capacity(), 2u);
          // Runs are stored in line order, so those of the first two lines are a prefix: a second
          // line with firstRun 2 and 3 runs means 5 in all.
          EXPECT_EQ(lead->runs.size(), std::size_t{second.firstRun + second.runCount});
          EXPECT_EQ(lead->runs.capacity(), lead->runs.size());
        }
      }
    }
}

}  // namespace
}  // namespace pf::gfx
