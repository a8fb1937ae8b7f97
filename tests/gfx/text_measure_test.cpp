// Measuring plain text: widths, wrapping, truncation and fonts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"

namespace pf::gfx {
namespace {

// The prefixes of a UTF-8 text, one per character.
std::vector<std::string> prefixes(const std::string& s) {
  std::vector<std::string> out;
  std::u16string u = toUTF16(s);
  for (std::size_t i = 1; i <= u.size(); ++i) out.push_back(toUTF8(u.substr(0, i)));
  return out;
}

double width(const std::string& s, const Font& f) { return sizeWithFont(s, f).width; }

TEST(FontTest, FamiliesResolveToTheBundledFaceWithItsMetrics) {
  auto system = Font::systemFont(16);
  auto heiti = Font::fontWithName("Heiti SC", 16);
  auto helvetica = Font::fontWithName("Helvetica", 16);
  ASSERT_TRUE(system && heiti && helvetica);
  EXPECT_GT(system->ascent(), 10);
  EXPECT_GT(system->descent(), 1);
  EXPECT_GE(system->leading(), 0);
  EXPECT_DOUBLE_EQ(system->lineHeight(), system->ascent() + system->descent() + system->leading());
  // One face behind every name the application uses.
  EXPECT_DOUBLE_EQ(heiti->ascent(), helvetica->ascent());
  EXPECT_DOUBLE_EQ(width("微博 Weibo", *heiti), width("微博 Weibo", *helvetica));
  // Metrics scale with the size (unhinted outlines).
  auto big = Font::systemFont(32);
  EXPECT_NEAR(big->ascent(), 2 * system->ascent(), 0.05);
  EXPECT_NEAR(width("微博 Weibo", *big), 2 * width("微博 Weibo", *system), 0.05);
}

TEST(FontTest, BoldFormAndBadArguments) {
  auto regular = Font::systemFont(18);
  auto bold = Font::boldSystemFont(18);
  ASSERT_TRUE(bold && bold->isBold() && !regular->isBold());
  // The face has no bold member; it is emboldened (see the drawing tests).
  EXPECT_GE(width("Bold 粗体", *bold), width("Bold 粗体", *regular));
  EXPECT_EQ(Font::systemFont(0), nullptr);
  EXPECT_EQ(Font::systemFont(-3), nullptr);
  EXPECT_EQ(Font::fontWithName("", 12), nullptr);
}

TEST(FontTest, TheSameDescriptionGivesTheSameFontFromAnyThread) {
  auto a = Font::systemFont(17);
  ASSERT_TRUE(a);
  EXPECT_EQ(Font::fontWithName("Helvetica", 17), a);
  EXPECT_EQ(a->withSize(17), a);
  EXPECT_EQ(Font::boldSystemFont(17)->withBold(false), a);
  // Any part of the description that differs gives another font.
  EXPECT_NE(Font::boldSystemFont(17), a);
  EXPECT_NE(Font::systemFont(17.5), a);
  EXPECT_NE(Font::fontWithName("Heiti SC", 17), a);
  EXPECT_EQ(Font::fontWithName("Heiti SC", 17)->familyName(), "Heiti SC");
  EXPECT_DOUBLE_EQ(Font::systemFont(17.5)->pointSize(), 17.5);
  EXPECT_TRUE(Font::boldSystemFont(17)->isBold());

  // Threads asking at once for fonts nobody made yet all get one object per
  // description, with the metrics a font made on its own has.
  std::vector<std::thread> threads;
  std::vector<std::shared_ptr<const Font>> got(8 * 3);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &got] {
      for (int k = 0; k < 3; ++k) got[t * 3 + k] = Font::fontWithName("Heiti SC", 31 + k, t % 2 == 0);
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < 8; ++t)
    for (int k = 0; k < 3; ++k) {
      const auto& f = got[t * 3 + k];
      ASSERT_TRUE(f);
      EXPECT_EQ(f, Font::fontWithName("Heiti SC", 31 + k, t % 2 == 0));
      Font alone("Heiti SC", 31 + k, t % 2 == 0);
      EXPECT_EQ(f->ascent(), alone.ascent());
      EXPECT_EQ(f->descent(), alone.descent());
      EXPECT_EQ(f->leading(), alone.leading());
    }
}

// One-line measuring takes a shorter way than wrapped measuring; both must
// give the same size to the last bit, and texts that are not one clean line
// (breaks, bad UTF-8, NUL) still measure as before.
TEST(TextMeasureTest, OneLineSizesEqualTheWrappedMeasureWithoutLimits) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::string texts[] = {
      "新浪微博是一个中文社交平台", "The quick brown fox", "微博Weibo 2012年@朋友 #话题#", "  leading and trailing  ",
      "tab\there", "emoji \xF0\x9F\x98\x80 pair", "e\xCC\x81 combining", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 right to left",
      "line\xE2\x80\xA8separator", "two\nlines", "cr\rlf\r\n", "para\xE2\x80\xA9graph", "bad \xFF byte",
      std::string("nul\0inside", 10), "\xE2\x80\xA6", " "};
  for (const auto& font : {Font::systemFont(14), Font::boldSystemFont(18), Font::fontWithName("Heiti SC", 9.5)}) {
    for (const auto& text : texts) {
      SCOPED_TRACE(text);
      const Size line = sizeWithFont(text, *font);
      const Size wrapped = sizeWithFont(text, *font, {kInf, kInf}, LineBreakMode::Clip);
      EXPECT_EQ(line.width, wrapped.width);
      EXPECT_EQ(line.height, wrapped.height);
      EXPECT_GT(line.height, 0);
      // Measured again (one-line sizes are remembered), the same.
      EXPECT_EQ(sizeWithFont(text, *font), line);
    }
  }
  // Remembered sizes belong to their font, and stay right when many
  // different texts have been measured since.
  auto small = Font::systemFont(10), large = Font::systemFont(20), bold = Font::boldSystemFont(10);
  const Size first = sizeWithFont("记住的尺寸 size", *small);
  EXPECT_NEAR(sizeWithFont("记住的尺寸 size", *large).width, 2 * first.width, 0.05);
  EXPECT_GE(sizeWithFont("记住的尺寸 size", *bold).width, first.width);
  for (int i = 0; i < 5000; ++i) sizeWithFont("第" + std::to_string(i) + "条", *small);
  EXPECT_EQ(sizeWithFont("记住的尺寸 size", *small), first);
  EXPECT_EQ(sizeWithFont("记住的尺寸 size", *small, {kInf, kInf}, LineBreakMode::Clip), first);
  // Two lines are two line heights; bad bytes still take room.
  auto font = Font::systemFont(14);
  EXPECT_NEAR(sizeWithFont("two\nlines", *font).height, 2 * font->lineHeight(), 1e-6);
  EXPECT_GT(sizeWithFont("bad \xFF", *font).width, sizeWithFont("bad ", *font).width);
}

TEST(TextMeasureTest, WidthsGrowWithEveryCharacterForChineseLatinAndMixed) {
  auto font = Font::systemFont(16);
  for (const std::string text : {"新浪微博是一个中文社交平台", "The quick brown fox jumps", "微博Weibo 2012年@朋友"}) {
    SCOPED_TRACE(text);
    double previous = 0;
    for (const auto& p : prefixes(text)) {
      Size s = sizeWithFont(p, *font);
      EXPECT_GT(s.width, previous) << p;
      EXPECT_DOUBLE_EQ(s.height, font->lineHeight());
      previous = s.width;
    }
  }
  // A Chinese character is about one em wide.
  EXPECT_NEAR(width("微", *font), 16, 1.0);
  EXPECT_EQ(sizeWithFont("", *font), (Size{0, 0}));
}

TEST(TextMeasureTest, CharacterWrapBreaksExactlyWhereTheNextCharacterWouldOverflow) {
  auto font = Font::systemFont(15);
  for (const std::string text : {"转发微博并且评论一下今天天气很好我们去公园散步吧", "abcdefghijklmnopqrstuvwxyz0123456789",
                                 "微博Weibo测试mixed文本text"}) {
    SCOPED_TRACE(text);
    auto pre = prefixes(text);
    for (std::size_t k : {3u, 7u, 10u}) {
      // A width between the k-character prefix and the next one.
      double w = (width(pre[k - 1], *font) + width(pre[k], *font)) / 2;
      Size s = sizeWithFont(text, *font, {w, 10000}, LineBreakMode::CharacterWrap);
      // The first line (cut out by a one-line height) holds exactly k characters.
      Size first = sizeWithFont(text, *font, {w, font->lineHeight()}, LineBreakMode::CharacterWrap);
      EXPECT_NEAR(first.width, width(pre[k - 1], *font), 1e-6);
      EXPECT_LE(s.width, w);
      EXPECT_GT(s.height, font->lineHeight());
      // Exactly the prefix's width also fits on the line (the test is "wider than").
      Size exact = sizeWithFont(text, *font, {width(pre[k], *font), font->lineHeight()}, LineBreakMode::CharacterWrap);
      EXPECT_NEAR(exact.width, width(pre[k], *font), 1e-6);
    }
  }
}

TEST(TextMeasureTest, LineCountsFollowTheWidth) {
  auto font = Font::systemFont(16);
  const std::string text = "今天天气很好我们去公园散步吧然后一起吃饭";  // 20 characters
  double one = width("今", *font);
  double lh = font->lineHeight();
  struct Case {
    double width;
    int lines;
  } cases[] = {{one * 20 + 1, 1}, {one * 10 + 0.5, 2}, {one * 7 + 0.5, 3}, {one * 5 + 0.5, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Size s = sizeWithFont(text, *font, {c.width, 1e6}, LineBreakMode::CharacterWrap);
    EXPECT_NEAR(s.height, c.lines * lh, 1e-6);
  }
  // A width below one character still makes progress: one character a line.
  Size narrow = sizeWithFont("一二三", *font, {2, 1e6}, LineBreakMode::CharacterWrap);
  EXPECT_NEAR(narrow.height, 3 * lh, 1e-6);
  // The height cuts the lines, but one line is always given.
  Size cut = sizeWithFont(text, *font, {one * 5 + 0.5, lh * 2.5}, LineBreakMode::CharacterWrap);
  EXPECT_NEAR(cut.height, 2 * lh, 1e-6);
  Size tiny = sizeWithFont(text, *font, {one * 5 + 0.5, 1}, LineBreakMode::CharacterWrap);
  EXPECT_NEAR(tiny.height, lh, 1e-6);
}

TEST(TextMeasureTest, WordWrapKeepsWordsWhole) {
  auto font = Font::systemFont(16);
  const std::string text = "hello wonderful world";
  // Room for "hello wonder" but not the whole second word.
  double w = width("hello wonder", *font);
  Size first = sizeWithFont(text, *font, {w, font->lineHeight()}, LineBreakMode::WordWrap);
  EXPECT_LE(first.width, width("hello ", *font) + 1e-6);
  EXPECT_GE(first.width, width("hello", *font) - 1e-6);
  Size all = sizeWithFont(text, *font, {w, 1e6}, LineBreakMode::WordWrap);
  EXPECT_NEAR(all.height, 3 * font->lineHeight(), 1e-6);
  // The same width with character wrap fills the line.
  Size chars = sizeWithFont(text, *font, {w, font->lineHeight()}, LineBreakMode::CharacterWrap);
  EXPECT_NEAR(chars.width, w, 1e-6);
}

TEST(TextMeasureTest, TruncationAddsTheEllipsisWithinTheWidth) {
  auto font = Font::systemFont(16);
  const std::string text = "这是一条很长很长的微博内容需要被截断显示";
  double full = width(text, *font);
  double w = full / 2;
  double ellipsis = width("…", *font);
  for (LineBreakMode mode : {LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle, LineBreakMode::TruncateTail}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Size s = sizeWithFont(text, *font, {w, font->lineHeight()}, mode);
    EXPECT_LE(s.width, w + 1e-6);
    // Nearly full: the kept characters and the ellipsis fill all but less than one character.
    EXPECT_GT(s.width, w - width("很", *font) - 1e-6);
    EXPECT_GT(s.width, ellipsis);
    EXPECT_NEAR(s.height, font->lineHeight(), 1e-6);
  }
  // Text that fits is not cut.
  Size fits = sizeWithFont("短文本", *font, {w, font->lineHeight()}, LineBreakMode::TruncateTail);
  EXPECT_NEAR(fits.width, width("短文本", *font), 1e-6);
  // Tail truncation over two lines wraps the first and cuts the second.
  Size two = sizeWithFont(text, *font, {w, 2 * font->lineHeight()}, LineBreakMode::TruncateTail);
  EXPECT_NEAR(two.height, 2 * font->lineHeight(), 1e-6);
  // A height of no bound (the largest double, as views measure with) wraps
  // every line and cuts none.
  for (double unbounded : {std::numeric_limits<double>::max(), 1e12}) {
    Size all = sizeWithFont(text, *font, {w, unbounded}, LineBreakMode::TruncateTail);
    EXPECT_GE(all.height, 2 * font->lineHeight() - 1e-6) << unbounded;
    EXPECT_EQ(all, sizeWithFont(text, *font, {w, unbounded}, LineBreakMode::WordWrap)) << unbounded;
  }
}

// The right edge of the ink drawn in the bitmap (0 when nothing was drawn).
int inkRightEdge(const BitmapContext& ctx) {
  for (int x = ctx.width() - 1; x >= 0; --x) {
    for (int y = 0; y < ctx.height(); ++y) {
      if (ctx.pixelColor(x, y).a > 0) return x + 1;
    }
  }
  return 0;
}

TEST(TextMeasureTest, ACutLineMeasuresWhatIsDrawnNotTheWidthItWasCutTo) {
  // A nickname cell sizes its label from this width and places the next
  // text after it; the line drawn is the kept characters and the ellipsis.
  auto font = Font::systemFont(16);
  struct Case {
    std::string text;
    double width;
    double height;  // 0: one line height
  };
  const Case cases[] = {
      {"这是一条很长很长的微博内容需要被截断显示这是一条很长很长的微博内容", 220, 1},
      {"这是一条很长很长的微博内容需要被截断显示这是一条很长很长的微博内容", 220, 0},
      {"averyveryverylongnicknamethatdoesnotfitatall_2012", 220, 1},
      {"averyveryverylongnicknamethatdoesnotfitatall_2012", 150, 0},
      {"a very long nick name with spaces in it", 150, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.width));
    const double height = c.height > 0 ? c.height : font->lineHeight();
    const Size cut = sizeWithFont(c.text, *font, {c.width, height}, LineBreakMode::TruncateTail);
    EXPECT_LE(cut.width, c.width + 1e-6);
    EXPECT_LT(cut.width, width(c.text, *font));
    // Drawn the same way: the ink ends within the ellipsis' side bearing
    // of the width measured.
    auto ctx = BitmapContext::create(static_cast<int>(c.width) + 20, 40);
    ASSERT_TRUE(ctx);
    drawText(*ctx, c.text, Rect(0, 0, c.width, height), *font, LineBreakMode::TruncateTail, TextAlignment::Left,
             Color::black());
    const int ink = inkRightEdge(*ctx);
    EXPECT_GT(ink, 0);
    EXPECT_LE(ink, std::ceil(cut.width) + 1);
    EXPECT_GT(ink, cut.width - 4);
  }
  // A cut at the head or in the middle draws up to the width it was cut to.
  const std::string text = "这是一条很长很长的微博内容需要被截断显示";
  for (LineBreakMode mode : {LineBreakMode::TruncateHead, LineBreakMode::TruncateMiddle}) {
    Size cut = sizeWithFont(text, *font, {100, font->lineHeight()}, mode);
    EXPECT_LE(cut.width, 100 + 1e-6);
    EXPECT_GT(cut.width, 100 - width("很", *font));
  }
}

}  // namespace
}  // namespace pf::gfx
