// Attributed text: runs of attributes, the layouter's sizes and fitting
// ranges, frames with lines and glyph runs, attachments, drawing.
#include <gtest/gtest.h>

#include <cwctype>
#include <thread>
#include <vector>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/Text.h"
#include "pf/gfx/TextLayouter.h"

namespace pf::gfx {
namespace {

TextAttributes withFont(double size, std::optional<Color> color = std::nullopt) {
  TextAttributes a;
  a.font = Font::fontWithName("Heiti SC", size);
  a.foregroundColor = color;
  return a;
}

TextAttributes attachmentOf(double side, std::shared_ptr<const Image> image = nullptr) {
  TextAttributes a = withFont(12);
  a.attachment = std::make_shared<TextAttachment>(TextAttachment{side * 3 / 4, side / 4, side, std::move(image)});
  return a;
}

TEST(AttributedStringTest, RangesCountUTF16UnitsAndRunsSplitAndMerge) {
  AttributedString s("微博", withFont(16));
  TextAttributes link = withFont(16);
  link.custom["DTLink"] = "http://t.cn/abc";
  s.append("😀http", link);  // a surrogate pair then four units
  s.append(" end", withFont(16));
  EXPECT_EQ(s.length(), 2u + 2 + 4 + 4);
  TextRange range;
  auto at = s.attributesAt(3, &range);
  EXPECT_EQ(range, (TextRange{2, 6}));
  EXPECT_EQ(*at->value("DTLink").string(), "http://t.cn/abc");
  EXPECT_TRUE(s.attributesAt(0)->value("DTLink").isNull());
  EXPECT_EQ(s.text({2, 2}), "😀");
  // Equal neighbours are one run; an edit in the middle splits it in three.
  EXPECT_EQ(s.runs().size(), 3u);
  s.updateAttributes({3, 2}, [](TextAttributes& a) { a.underlineStyle = 1; });
  EXPECT_EQ(s.runs().size(), 5u);
  // Replacing takes the attributes of the first replaced character.
  s.replaceCharacters({4, 4}, "...");
  EXPECT_EQ(s.text(), "微博😀... end");
  EXPECT_FALSE(s.attributesAt(5)->value("DTLink").isNull());
  EXPECT_EQ(s.substring({1, 3}).text(), "博😀");
  // Out-of-range requests are clamped, not errors.
  EXPECT_EQ(s.substring({5, 100}).length(), 6u);
  EXPECT_EQ(s.attributesAt(100)->font, nullptr);
}

TEST(AttributedStringTest, AppendingSharedAttributesKeepsTheObjectAndJoinsEqualRuns) {
  auto plain = std::make_shared<const TextAttributes>(withFont(16));
  TextAttributes tapped = withFont(16);
  tapped.custom["DTGUID"] = "guid-1";
  auto tap = std::make_shared<const TextAttributes>(tapped);
  AttributedString s;
  s.append(std::u16string_view(u"今天"), plain);
  s.append(std::u16string_view(u""), tap);  // nothing to append: no run
  s.append(std::u16string_view(u"天气"), plain);
  s.append(std::u16string_view(u"#话题#"), tap);
  // Another object with the same attributes joins the run before it, as the
  // copying append joins equal neighbours.
  s.append(std::u16string_view(u"好"), std::make_shared<const TextAttributes>(tapped));
  s.append(std::u16string_view(u"!"), nullptr);
  EXPECT_EQ(s.text(), "今天天气#话题#好!");
  ASSERT_EQ(s.runs().size(), 3u);
  EXPECT_EQ(s.runs()[0].range, (TextRange{0, 4}));
  EXPECT_EQ(s.runs()[0].attributes, plain);  // shared, not copied
  EXPECT_EQ(s.runs()[1].range, (TextRange{4, 5}));
  EXPECT_EQ(s.runs()[1].attributes, tap);
  EXPECT_EQ(s.runs()[2].range, (TextRange{9, 1}));
  EXPECT_EQ(*s.runs()[2].attributes, TextAttributes{});
  // The same text built by the copying append is the same string.
  AttributedString copied;
  copied.append("今天天气", withFont(16));
  copied.append("#话题#好", tapped);
  copied.append("!", TextAttributes{});
  EXPECT_EQ(s, copied);

  // A copy takes only the room it needs; clearing leaves an empty string.
  AttributedString copy(s);
  EXPECT_EQ(copy, s);
  s.clear();
  EXPECT_EQ(s.length(), 0u);
  EXPECT_TRUE(s.runs().empty());
  EXPECT_EQ(copy.text(), "今天天气#话题#好!");
  s.append(std::u16string_view(u"再来"), plain);
  EXPECT_EQ(s.runs().size(), 1u);
  EXPECT_EQ(s.runs()[0].range, (TextRange{0, 2}));
}

TEST(TextLayouterTest, SuggestedSizeAndFittingRangeAgreeWithPlainMeasuring) {
  auto font = Font::fontWithName("Heiti SC", 16);
  TextAttributes attrs = withFont(16);
  auto style = std::make_shared<ParagraphStyle>();
  style->lineBreakMode = LineBreakMode::CharacterWrap;
  attrs.paragraphStyle = style;
  const std::string text = "转发微博并且评论一下今天天气很好我们去公园散步吧";  // 24 characters
  auto string = std::make_shared<AttributedString>(text, attrs);
  TextLayouter layouter(string);
  double w = sizeWithFont("转发微博并且评论一下", *font).width + 0.5;  // ten characters a line
  Size suggested = layouter.suggestedFrameSize(w);
  EXPECT_NEAR(suggested.height, 3 * font->lineHeight(), 1e-6);
  EXPECT_EQ(suggested, sizeWithFont(text, *font, {w, 1e6}, LineBreakMode::CharacterWrap));
  // Two lines fit in two and a half line heights.
  TextRange fit = layouter.fittingRange({w, 2.5 * font->lineHeight()});
  EXPECT_EQ(fit, (TextRange{0, 20}));
  EXPECT_EQ(layouter.fittingRange({w, 2.5 * font->lineHeight()}, 20), (TextRange{20, 4}));
  EXPECT_EQ(layouter.fittingRange({w, 1}), (TextRange{0, 0}));
  // A frame of exactly the suggested size holds everything.
  auto frame = layouter.layoutFrame(Rect({0, 0}, suggested));
  EXPECT_EQ(frame->visibleStringRange(), (TextRange{0, 24}));
  ASSERT_EQ(frame->lines().size(), 3u);
  EXPECT_EQ(frame->lines()[1].stringRange, (TextRange{10, 10}));
}

TEST(TextLayouterTest, FramesReportLinesAndRunsWithTheirAttributesAndPositions) {
  auto string = std::make_shared<AttributedString>("第一行", withFont(16));
  TextAttributes topic = withFont(16, Color::blue());
  topic.custom["DTTopic"] = "话题";
  topic.custom["DTGUID"] = "guid-1";
  string->append("#话题#", topic);
  string->append("\n", withFont(16));
  string->append("second line", withFont(20));
  TextLayouter layouter(string);
  auto frame = layouter.layoutFrame(Rect(10, 20, 500, 500));
  ASSERT_EQ(frame->lines().size(), 2u);
  const TextLine& first = frame->lines()[0];
  const TextLine& second = frame->lines()[1];
  EXPECT_EQ(first.stringRange, (TextRange{0, 8}));  // the line break belongs to the first line
  EXPECT_EQ(second.stringRange, (TextRange{8, 11}));
  EXPECT_DOUBLE_EQ(first.frame.minY(), 20);
  EXPECT_DOUBLE_EQ(first.baselineOrigin.x, 10);
  EXPECT_DOUBLE_EQ(second.frame.minY(), first.frame.maxY());
  EXPECT_GT(second.ascent, first.ascent);  // the larger font
  ASSERT_EQ(first.runs.size(), 2u);
  EXPECT_EQ(first.runs[0].stringRange, (TextRange{0, 3}));
  EXPECT_EQ(first.runs[1].stringRange, (TextRange{3, 4}));
  EXPECT_EQ(*first.runs[1].attributes->value("DTGUID").string(), "guid-1");
  EXPECT_EQ(first.runs[1].glyphCount, 4u);
  EXPECT_NEAR(first.runs[1].frame.minX(), first.runs[0].frame.maxX(), 1e-9);
  EXPECT_NEAR(first.runs[0].width, sizeWithFont("第一行", *Font::fontWithName("Heiti SC", 16)).width, 1e-6);
  // A link that wraps: every glyph run of it carries the same GUID.
  TextAttributes link = withFont(16);
  link.custom["DTGUID"] = "g";
  auto wrapped = std::make_shared<AttributedString>("看这里", withFont(16));
  wrapped->append("http://t.cn/longlonglink", link);
  auto style = std::make_shared<ParagraphStyle>();
  style->lineBreakMode = LineBreakMode::CharacterWrap;
  wrapped->updateAttributes({0, wrapped->length()}, [&](TextAttributes& a) { a.paragraphStyle = style; });
  auto wf = TextLayouter(wrapped).layoutFrame(Rect(0, 0, 120, 1000));
  ASSERT_GE(wf->lines().size(), 2u);
  int linkRuns = 0;
  for (const auto& line : wf->lines())
    for (const auto& run : line.runs)
      if (!run.attributes->value("DTGUID").isNull()) ++linkRuns;
  EXPECT_GE(linkRuns, 2);
}

TEST(TextLayouterTest, AttachmentsTakeTheirWidthAndRaiseTheLine) {
  auto font = Font::fontWithName("Heiti SC", 12);
  auto plain = std::make_shared<AttributedString>("文字", withFont(12));
  auto withIcon = std::make_shared<AttributedString>("文字", withFont(12));
  withIcon->append("\xEF\xBF\xBC", attachmentOf(24));
  auto f0 = TextLayouter(plain).layoutFrame(Rect(0, 0, 300, 100));
  auto f1 = TextLayouter(withIcon).layoutFrame(Rect(0, 0, 300, 100));
  ASSERT_EQ(f1->lines().size(), 1u);
  const TextLine& line = f1->lines()[0];
  ASSERT_EQ(line.runs.size(), 2u);
  const GlyphRun& icon = line.runs[1];
  EXPECT_EQ(icon.stringRange, (TextRange{2, 1}));
  EXPECT_NEAR(icon.width, 24, 1e-3);
  EXPECT_NEAR(icon.ascent, 18, 1e-3);
  EXPECT_NEAR(icon.descent, 6, 1e-3);
  EXPECT_NEAR(line.ascent, 18, 1e-3);  // taller than the 12-point text
  EXPECT_NEAR(line.frame.width(), f0->lines()[0].frame.width() + 24, 1e-3);
  EXPECT_GT(line.frame.height(), f0->lines()[0].frame.height());
  // An attachment smaller than the text leaves the line's ascent alone.
  auto small = std::make_shared<AttributedString>("文字", withFont(12));
  small->append("\xEF\xBF\xBC", attachmentOf(4));
  EXPECT_NEAR(TextLayouter(small).layoutFrame(Rect(0, 0, 300, 100))->lines()[0].ascent, font->ascent(), 1e-3);
}

TEST(TextLayouterTest, ParagraphStyleSetsLineHeightsAndSpacing) {
  auto font = Font::fontWithName("Heiti SC", 16);
  auto style = std::make_shared<ParagraphStyle>();
  style->minimumLineHeight = 30;
  style->paragraphSpacing = 5;
  TextAttributes attrs = withFont(16);
  attrs.paragraphStyle = style;
  auto s = std::make_shared<AttributedString>("一\n二", attrs);
  auto frame = TextLayouter(s).layoutFrame(Rect(0, 0, 200, 200));
  ASSERT_EQ(frame->lines().size(), 2u);
  EXPECT_DOUBLE_EQ(frame->lines()[0].frame.height(), 30);
  EXPECT_DOUBLE_EQ(frame->lines()[1].frame.minY(), 35);
  // The extra height sits above the text: the baseline keeps the descent at the bottom.
  EXPECT_NEAR(frame->lines()[0].baselineOrigin.y, 30 - font->descent(), 1e-9);
  EXPECT_EQ(frame->usedSize().height, 65);
}

void expectSameFrames(const TextFrame& a, const TextFrame& b) {
  EXPECT_EQ(a.frame(), b.frame());
  EXPECT_EQ(a.visibleStringRange(), b.visibleStringRange());
  EXPECT_EQ(a.usedSize(), b.usedSize());
  ASSERT_EQ(a.lines().size(), b.lines().size());
  for (std::size_t i = 0; i < a.lines().size(); ++i) {
    SCOPED_TRACE(i);
    const TextLine& x = a.lines()[i];
    const TextLine& y = b.lines()[i];
    EXPECT_EQ(x.stringRange, y.stringRange);
    EXPECT_EQ(x.frame, y.frame);
    EXPECT_EQ(x.baselineOrigin, y.baselineOrigin);
    ASSERT_EQ(x.runs.size(), y.runs.size());
    for (std::size_t k = 0; k < x.runs.size(); ++k) {
      EXPECT_EQ(x.runs[k].stringRange, y.runs[k].stringRange);
      EXPECT_EQ(x.runs[k].frame, y.runs[k].frame);
      EXPECT_EQ(x.runs[k].glyphCount, y.runs[k].glyphCount);
    }
  }
}

// A frame asked for at the size suggestedFrameSize gave is made from the
// layout that measured it; it must be the frame a fresh layouter lays out
// there, whatever the alignment, direction, truncation or range, and a frame
// of another size or range must not take that layout.
TEST(TextLayouterTest, AFrameAtTheSuggestedSizeIsTheFrameLaidOutAnew) {
  struct Case {
    const char* name;
    const char* text;
    TextAlignment alignment;
    LineBreakMode mode;
    double headIndent;
    bool attachment;
  } cases[] = {
      {"natural", "今天天气真好，和朋友一起去公园散步，拍了好多照片。 Hello world again", TextAlignment::Natural,
       LineBreakMode::WordWrap, 0, true},
      {"centred", "今天天气真好，和朋友一起去公园散步，拍了好多照片。", TextAlignment::Center, LineBreakMode::WordWrap, 0,
       false},
      {"right", "今天天气真好，和朋友一起去公园散步\n第二段", TextAlignment::Right, LineBreakMode::CharacterWrap, 0, false},
      {"justified", "hello wonderful world of wrapped words here", TextAlignment::Justified, LineBreakMode::WordWrap, 0,
       false},
      {"right to left", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 "
                        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
       TextAlignment::Natural, LineBreakMode::WordWrap, 0, false},
      {"tail truncated", "这是一条很长很长的微博内容需要被截断显示这是一条很长很长的微博内容", TextAlignment::Natural,
       LineBreakMode::TruncateTail, 0, false},
      {"indented", "第一段文字比较长需要换行才能放下\n第二段", TextAlignment::Left, LineBreakMode::CharacterWrap, 12,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto style = std::make_shared<ParagraphStyle>();
    style->alignment = c.alignment;
    style->lineBreakMode = c.mode;
    style->headIndent = c.headIndent;
    TextAttributes attrs = withFont(16);
    attrs.paragraphStyle = style;
    auto string = std::make_shared<AttributedString>(c.text, attrs);
    if (c.attachment) {
      TextAttributes icon = attachmentOf(22);
      icon.paragraphStyle = style;
      string->append("\xEF\xBF\xBC", icon);
    }
    const TextRange ranges[] = {{0, TextLayouter::kToEnd}, {2, 9}};
    for (const TextRange range : ranges) {
      for (double width : {130.0, 400.0}) {
        SCOPED_TRACE(width);
        TextLayouter measured(string);
        const Size size = measured.suggestedFrameSize(width, range);
        // At the size it gave, and at the width it was asked.
        for (const Rect rect : {Rect(Point{3, 4}, size), Rect(3, 4, width, size.height)}) {
          TextLayouter other(string);
          const Size again = measured.suggestedFrameSize(width, range);
          EXPECT_EQ(again, size);
          expectSameFrames(*measured.layoutFrame(rect, range), *other.layoutFrame(rect, range));
        }
        // Another range, a lower height or another width after measuring.
        const Rect lower(0, 0, size.width, size.height / 2);
        measured.suggestedFrameSize(width, range);
        expectSameFrames(*measured.layoutFrame(lower, range), *TextLayouter(string).layoutFrame(lower, range));
        measured.suggestedFrameSize(width, range);
        expectSameFrames(*measured.layoutFrame(Rect(Point{}, size), {1, 5}),
                         *TextLayouter(string).layoutFrame(Rect(Point{}, size), {1, 5}));
        const Rect narrower(0, 0, size.width - 20, size.height);
        measured.suggestedFrameSize(width, range);
        expectSameFrames(*measured.layoutFrame(narrower, range), *TextLayouter(string).layoutFrame(narrower, range));
        // What fits from the start of a measured range, at either width and
        // any height, is what a fresh layouter finds.
        for (double w : {size.width, width, size.width + 7})
          for (double h : {0.0, 17.0, size.height / 2, size.height, size.height + 40}) {
            measured.suggestedFrameSize(width, {range.location, TextLayouter::kToEnd});
            EXPECT_EQ(measured.fittingRange({w, h}, range.location),
                      TextLayouter(string).fittingRange({w, h}, range.location))
                << w << " x " << h;
          }
        // A new string drops what was measured for the old one.
        measured.suggestedFrameSize(width, range);
        auto replaced = std::make_shared<AttributedString>("短", attrs);
        measured.setAttributedString(replaced);
        expectSameFrames(*measured.layoutFrame(Rect(Point{}, size), range),
                         *TextLayouter(replaced).layoutFrame(Rect(Point{}, size), range));
      }
    }
  }
}

// The part of a measured text that ends where one of its lines ends (the part
// beside a picture) is taken from the lines just measured; its size and frame
// must be what a fresh layouter gives, and its frame must draw the same
// pixels. Ends inside a line, on white space or in a right-aligned text are
// laid out anew and must agree as well.
TEST(TextLayouterTest, TheLeadingLinesOfAMeasuredTextAreThoseOfItsPartLaidOutAnew) {
  auto plain = withFont(17, Color::black());
  auto link = withFont(17, Color::blue());
  auto small = withFont(13, Color::red());
  auto right = std::make_shared<ParagraphStyle>();
  right->alignment = TextAlignment::Right;
  std::vector<std::shared_ptr<AttributedString>> strings;
  auto add = [&](std::initializer_list<std::pair<const char*, TextAttributes>> parts) {
    auto s = std::make_shared<AttributedString>();
    for (const auto& [text, attrs] : parts) s->append(text, attrs);
    strings.push_back(s);
  };
  add({{"刚看完电影，结局太感人了，强烈推荐给大家！周末一起去看吧，电影院就在家门口，票也不贵，", plain},
       {"#周末生活#", link},
       {"爆米花和可乐套餐只要二十块钱，比网上买还便宜。", plain}});
  add({{"Hello world! 第一次用这个客户端，界面很漂亮 ", plain},
       {"@xiaoming", link},
       {" AVAVA Tomorrow, we'll watch \"Wavy Yachts\" at LAVA's office.", plain}});
  add({{"今天天气真好", plain}, {"\xEF\xBF\xBC", attachmentOf(22)}, {"和朋友一起去公园散步，拍了好多照片。", small},
       {"\xEF\xBF\xBC", attachmentOf(30)}, {"还有第二行的内容也在这里继续写下去直到很长很长为止。", plain}});
  add({{"第一段文字比较长需要换行才能放下的内容\n第二段也比较长需要换行才能放下的内容\r\n第三段", plain}});
  add({{"supercalifragilisticexpialidocious-andanotherveryveryverylongwordthatmustbreak inside", plain}});
  TextAttributes rightAttrs = plain;
  rightAttrs.paragraphStyle = right;
  add({{"右对齐的文字需要换行才能放下，一行一行地排下去。", rightAttrs}});

  int derivable = 0;
  for (const auto& string : strings) {
    for (std::size_t start : {std::size_t{0}, std::size_t{3}}) {
      for (double width : {95.0, 161.0, 240.0}) {
        SCOPED_TRACE(string->text() + " from " + std::to_string(start) + " at " + std::to_string(width));
        auto whole = TextLayouter(string).layoutFrame(Rect(0, 0, width, 1e6), {start, TextLayouter::kToEnd});
        std::vector<std::size_t> ends;
        for (const TextLine& line : whole->lines()) {
          const std::size_t end = line.stringRange.end();
          for (std::size_t e : {end - 1, end, end + 1})
            if (e > start && e < string->length()) ends.push_back(e);
          if (!std::iswspace(string->utf16()[end - 1])) ++derivable;
        }
        for (std::size_t end : ends) {
          SCOPED_TRACE(end);
          const TextRange part{start, end - start};
          TextLayouter measured(string);
          measured.suggestedFrameSize(width, {start, TextLayouter::kToEnd});
          const Size size = measured.suggestedFrameSize(width, part);
          TextLayouter fresh(string);
          ASSERT_EQ(size, fresh.suggestedFrameSize(width, part));
          const Rect rect(Point{2, 3}, size);
          auto a = measured.layoutFrame(rect, part);
          auto b = fresh.layoutFrame(rect, part);
          expectSameFrames(*a, *b);
          const int w = static_cast<int>(size.width) + 6, h = static_cast<int>(size.height) + 6;
          auto ca = BitmapContext::create(w, h), cb = BitmapContext::create(w, h);
          a->draw(*ca);
          b->draw(*cb);
          int differing = 0;
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              if (!(ca->pixelColor(x, y) == cb->pixelColor(x, y))) ++differing;
          EXPECT_EQ(differing, 0);
        }
      }
    }
  }
  EXPECT_GT(derivable, 50);  // the table reaches the shared lines often
}

// Counts pixels that differ from white in a rectangle.
int inkIn(const BitmapContext& ctx, Rect r) {
  int n = 0;
  for (int y = int(r.minY()); y < int(r.maxY()); ++y)
    for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
      Color c = ctx.pixelColor(x, y);
      if (c.r < 0.6 || c.g < 0.6 || c.b < 0.6) ++n;
    }
  return n;
}

TEST(TextDrawingTest, ChineseMessageWithAttachmentDrawsGlyphsAndPictureInPlace) {
  auto ctx = BitmapContext::create(240, 80);
  ctx->setFillColor(Color::white());
  ctx->fillRect(Rect(0, 0, 240, 80));
  auto s = std::make_shared<AttributedString>("你好世界", withFont(20, Color::black()));
  s->append("\xEF\xBF\xBC", attachmentOf(24, Image::filled(24, 24, Color::red())));
  s->append("微博", withFont(20, Color::blue()));
  auto frame = TextLayouter(s).layoutFrame(Rect(10, 10, 220, 60));
  frame->draw(*ctx);
  ASSERT_EQ(frame->lines().size(), 1u);
  const auto& runs = frame->lines()[0].runs;
  ASSERT_EQ(runs.size(), 3u);
  // Each Chinese glyph leaves ink inside its own box; the gap below the line stays blank.
  double advance = runs[0].width / 4;
  for (int i = 0; i < 4; ++i) {
    Rect glyph(runs[0].frame.minX() + i * advance, runs[0].frame.minY(), advance, runs[0].frame.height());
    EXPECT_GT(inkIn(*ctx, glyph), 15) << i;
  }
  EXPECT_EQ(inkIn(*ctx, Rect(0, 0, 240, 8)), 0);
  EXPECT_EQ(inkIn(*ctx, Rect(0, frame->lines()[0].frame.maxY() + 2, 240, 80 - frame->lines()[0].frame.maxY() - 2)), 0);
  // The picture fills the attachment's box.
  Point mid{runs[1].frame.midX(), runs[1].frame.midY()};
  EXPECT_EQ(ctx->pixelColor(int(mid.x), int(mid.y)), Color::red());
  // The blue run is blue.
  bool blue = false;
  for (int y = int(runs[2].frame.minY()); y < int(runs[2].frame.maxY()) && !blue; ++y)
    for (int x = int(runs[2].frame.minX()); x < int(runs[2].frame.maxX()) && !blue; ++x) {
      Color c = ctx->pixelColor(x, y);
      blue = c.b > 0.9 && c.r < 0.1 && c.g < 0.1;
    }
  EXPECT_TRUE(blue);
}

TEST(TextDrawingTest, PlainTextDrawsInItsColourAndBoldInksMore) {
  auto ink = [](const Font& font) {
    auto ctx = BitmapContext::create(200, 40);
    ctx->setFillColor(Color::white());
    ctx->fillRect(Rect(0, 0, 200, 40));
    drawText(*ctx, "粗体文字", Point{5, 5}, font, Color::black());
    return inkIn(*ctx, Rect(0, 0, 200, 40));
  };
  EXPECT_GT(ink(*Font::boldSystemFont(20)), ink(*Font::systemFont(20)) * 11 / 10);
  auto ctx = BitmapContext::create(100, 30);
  Size s = drawText(*ctx, "红", Rect(0, 0, 100, 30), *Font::systemFont(20), LineBreakMode::WordWrap,
                    TextAlignment::Center, Color::red());
  int reds = 0, left = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) {
      Color c = ctx->pixelColor(x, y);
      if (c.a > 0.5) {
        ++reds;
        EXPECT_GT(c.r, 0.9);
        EXPECT_LT(c.g, 0.1);
        if (x < 50 - s.width / 2 - 1) ++left;
      }
    }
  EXPECT_GT(reds, 20);
  EXPECT_EQ(left, 0);  // centred: nothing left of the centred box
}

TEST(TextThreadTest, MeasuringFromSeveralThreadsGivesTheSameAnswers) {
  auto font = Font::systemFont(15);
  const std::string text = "后台线程测量文字 background measuring";
  Size expected = sizeWithFont(text, *font, {120, 1000}, LineBreakMode::WordWrap);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) {
        auto f = Font::systemFont(15);
        TextAttributes attrs;
        attrs.font = f;
        auto s = std::make_shared<AttributedString>(text, attrs);
        Size a = sizeWithFont(text, *f, {120, 1000}, LineBreakMode::WordWrap);
        Size b = TextLayouter(s).suggestedFrameSize(120);
        if (a != expected || b != expected) ++mismatches[t];
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace pf::gfx
