/*
 * Builds styled strings from element lists and reads their attributes back by UTF-16 position. The
 * first test walks one sample of each kind through a table of expected sizes and colours, for each
 * text type and text level; the later ones take up single rules such as line breaks, invalid
 * links, identifiers, sharing between builds, missing pictures and layout. Text level, picture
 * folder and font cache are state shared by the tests, so a test that depends on one of them sets
 * it before building.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "LexerFixture.h"
#include "StyledTextFixture.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/gfx/TextLayouter.h"
#include "richtext/NRAttributedElement.h"
#include "richtext/NRAttributedString.h"
#include "richtext/NRCoreTextFontDescriptor.h"
#include "richtext/NRFaceIconManager.h"
#include "richtext/NRFontCache.h"
#include "richtext/NRHTMLColor.h"
#include "richtext/NRLexer.h"
#include "richtext/NRMsgTextStyle.h"
#include "richtext/NRTextAttachment.h"

namespace {

using pf::gfx::AttributedString;
using pf::gfx::Color;
using pf::gfx::TextAttributesRef;
using styled_test::element;
using styled_test::LevelGuard;

// The result is optional, so it can be compared directly with a run's foreground colour, which may
// be absent too.
std::optional<Color> html(const char* s) { return NRColorFromHTMLString(s); }

// Takes the list by reference so that tests can pass a braced list, which lives until the call has
// returned. A null list cannot be expressed this way and is tested on initWithElementArray()
// itself.
std::shared_ptr<AttributedString> build(const NRElementList& elements, int type) {
  return NRTag::initWithElementArray(&elements, type);
}

// One row of the text-type table. Sizes named by a setting are given for the
// small, medium and large levels.
struct StyleRow {
  // One row has to hold at all three levels; only the text size in it varies with the level.
  int type;
  // Indexed by level - 1. Three equal numbers mean that the text type does not follow the text
  // level.
  double size[3];
  // Point sizes of the post time and the kind tag, which stay the same at each level.
  double timeSize, tagSize;
  // The link colour also covers mentions and authors, the topic colour also wall topics.
  // Attachments and line breaks are checked against the plain colour.
  const char *plain, *link, *topic, *time, *tag;
};

// For example, type 1 at level 2 shows black text at 18 points with links in #647683. Types 0, 14
// and -3 lie outside 1 to 13 and share one fallback: 18 points at each level and "none" for the
// colours.
const StyleRow kTable[] = {
    {1, {15, 18, 20}, 16, 14, "#000000", "#647683", "#647683", "none", "none"},
    {2, {15, 17, 19}, 16, 14, "#545454", "#647683", "#647683", "none", "none"},
    {3, {17, 19, 21}, 16, 14, "#000000", "#337498", "#337498", "none", "none"},
    {4, {17, 19, 21}, 16, 14, "#333333", "#337498", "#337498", "none", "none"},
    {5, {16, 18, 20}, 16, 14, "#000000", "#668ba7", "#668ba7", "none", "none"},
    {6, {16, 18, 20}, 16, 14, "#000000", "#668ba7", "#668ba7", "none", "none"},
    {7, {16, 18, 20}, 16, 14, "#000000", "#668ba7", "#668ba7", "none", "none"},
    {8, {18, 18, 18}, 16, 14, "#262626", "#262626", "#262626", "none", "none"},
    {9, {17, 17, 17}, 15, 13, "#ffffff", "#5d90bc", "#ffffff", "#666666", "#b3b3b3"},
    {10, {17, 17, 17}, 16, 14, "#ffffff", "#5d90bc", "#ffffff", "none", "none"},
    {11, {16, 16, 16}, 14, 13, "#b4b4b4", "#5d90bc", "#b4b4b4", "#666666", "#b3b3b3"},
    {12, {16, 16, 16}, 16, 14, "#000000", "#647683", "#647683", "none", "none"},
    {13, {18, 18, 18}, 16, 14, "#000000", "#337498", "#337498", "none", "none"},
    {0, {18, 18, 18}, 16, 14, "none", "none", "none", "none", "none"},
    {14, {18, 18, 18}, 16, 14, "none", "none", "none", "none", "none"},
    {-3, {18, 18, 18}, 16, 14, "none", "none", "none", "none", "none"},
};

// Minimum line height of the paragraphs and side of the attachments.
double paragraphLineHeight(int type, int level) {
  // Starts at level 1, hence the level - 1 in the index below.
  const double plain[] = {22, 24, 26};
  // Types 9 to 12 keep a fixed line height; the others grow with the text level.
  if (type == 9 || type == 10 || type == 11) return 24;
  if (type == 12) return 22;
  return plain[level - 1];
}
// Differs from the line height for type 11 alone, which is fixed there but follows the level here:
// at level 3 its lines are at least 24 high and its attachments 26.
double attachmentSide(int type, int level) {
  const double plain[] = {22, 24, 26};
  if (type == 9 || type == 10) return 24;
  if (type == 12) return 22;
  return plain[level - 1];
}

// One element of every kind, and what each one shows.
struct Sample {
  // The element handed to the build; its type selects the expectations.
  std::shared_ptr<NRElement> element;
  // What the element adds to the string. Its length in UTF-16 units is also the length of the run
  // expected for it, and empty means no run at all.
  std::u16string shown;
};

// Neighbouring samples differ in at least one attribute even for the fallback style without
// colours, so each visible sample can be expected to be a run of its own. Keep this in mind when
// adding or reordering samples. The last one has a type the build does not know and shows nothing.
std::vector<Sample> everyKind() {
  const std::string emoticon = NRFaceIconManager::faceIconArray()[0];  // picture h000.png
  return {
      {element(NRElementTypeText, "正文 "), u"正文 "},
      {element(NRElementTypeLink, "http://pl.example/Ab1"), u"http://pl.example/Ab1"},
      {element(NRElementTypeMention, "小明", "Abc"), u"小明"},
      {element(NRTag::kElementAuthor, "作者", "Auth_1"), u"作者"},
      {element(NRElementTypeTopic, "#话题#"), u"#话题#"},
      {element(NRElementTypeWallTopic, "北京墙"), u"北京墙"},
      {element(NRElementTypeEmoticon, emoticon), u"\uFFFC"},
      {element(NRElementTypeImage, "kd_wall_yellowsign"), u"\uFFFC"},
      {element(NRTag::kElementLineBreak, "ignored"), u"\n"},
      {element(NRTag::kElementPostTime, "3分钟前"), u"3分钟前"},
      {element(NRTag::kElementKindTag, "转播"), u"转播"},
      {element(11, "never shown"), u""},
  };
}

TEST(StyledTextTest, StyleTableForEveryTextTypeAndLevel) {
  styled_test::PictureFolder pictures;
  const std::vector<Sample> samples = everyKind();
  NRElementList elements;
  std::u16string expectedText;
  for (const auto& p : samples) {
    elements.push_back(p.element);
    expectedText += p.shown;
  }

  for (int level = 1; level <= 3; ++level) {
    // The build takes its sizes from the current level, so the level has to be set first.
    LevelGuard guard(level);
    for (const StyleRow& row : kTable) {
      SCOPED_TRACE("level " + std::to_string(level) + " type " + std::to_string(row.type));
      const double size = row.size[level - 1];
      const double side = attachmentSide(row.type, level);
      auto s = build(elements, row.type);
      ASSERT_TRUE(s);
      // Stops the test on a mismatch, since the positions below are only meaningful if the text is
      // as expected.
      ASSERT_EQ(s->utf16(), expectedText);

      // What the fixed style of the row says for each sample, by position.
      std::set<std::string> guids;
      // Start of the current sample in UTF-16 units, moved on by the length of each visible
      // sample.
      std::size_t at = 0;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::int32_t kind = samples[i].element->type();
        const std::size_t length = samples[i].shown.size();
        SCOPED_TRACE("element type " + std::to_string(kind));
        // A sample that shows nothing has no run; as the last one, its position would be the end
        // of the string.
        if (length == 0) continue;
        pf::gfx::TextRange range;
        TextAttributesRef a = s->attributesAt(at, &range);
        EXPECT_EQ(range.location, at);
        // The run has to end with its sample: neither joined with the next one nor split.
        EXPECT_EQ(range.end(), at + length);
        at += length;

        // Paragraph style and underline of every run.
        ASSERT_TRUE(a->paragraphStyle);
        EXPECT_EQ(a->paragraphStyle->minimumLineHeight, paragraphLineHeight(row.type, level));
        EXPECT_EQ(a->paragraphStyle->lineBreakMode, pf::gfx::LineBreakMode::CharacterWrap);
        EXPECT_EQ(a->underlineStyle, 0);

        // Font: none for attachments; else "Heiti SC", not bold, at S, A or B.
        const bool attachment = kind == NRElementTypeEmoticon || kind == NRElementTypeImage;
        // An attachment has no font, as its box gives the line its measures.
        if (attachment) {
          EXPECT_FALSE(a->font);
        } else {
          ASSERT_TRUE(a->font);
          EXPECT_EQ(a->font->familyName(), "Heiti SC");
          EXPECT_FALSE(a->font->isBold());
          const double expected =
              kind == NRTag::kElementPostTime ? row.timeSize : kind == NRTag::kElementKindTag ? row.tagSize : size;
          EXPECT_EQ(a->font->pointSize(), expected);
        }

        // Colours.
        std::optional<Color> colour = html(row.plain);
        // Each kind replaces the plain colour at most once, since the conditions exclude one
        // another.
        if (kind == NRElementTypeLink || kind == NRElementTypeMention || kind == NRTag::kElementAuthor)
          colour = html(row.link);
        if (kind == NRElementTypeTopic || kind == NRElementTypeWallTopic) colour = html(row.topic);
        if (kind == NRTag::kElementPostTime) colour = html(row.time);
        if (kind == NRTag::kElementKindTag) colour = html(row.tag);
        EXPECT_EQ(a->foregroundColor, colour);
        EXPECT_EQ(a->backgroundColor,
                  kind == NRTag::kElementKindTag ? std::optional<Color>(Color::darkGray()) : std::nullopt);

        // Tap targets, each run with its own identifier.
        const pf::core::Value& link = a->value(kNRLinkAttribute);
        const pf::core::Value& topic = a->value(kNRTopicAttribute);
        const pf::core::Value& user = a->value(kNRUserAttribute);
        const pf::core::Value& guid = a->value(kNRGUIDAttribute);
        // A default Value is null, which is also what a missing attribute gives, so this line
        // checks both that links have their target and that other kinds have none.
        EXPECT_EQ(link, kind == NRElementTypeLink ? pf::core::Value("http://pl.example/Ab1") : pf::core::Value());
        EXPECT_EQ(topic, kind == NRElementTypeTopic       ? pf::core::Value("#话题#")
                         : kind == NRElementTypeWallTopic ? pf::core::Value("北京墙")
                                                          : pf::core::Value());
        // The target is the account id in the spelling the element holds, "Abc" rather than the
        // shown "小明".
        EXPECT_EQ(user, kind == NRElementTypeMention   ? pf::core::Value("Abc")
                        : kind == NRTag::kElementAuthor ? pf::core::Value("Auth_1")
                                                        : pf::core::Value());
        const bool tappable = !link.isNull() || !topic.isNull() || !user.isNull();
        EXPECT_EQ(guid.string() != nullptr, tappable);
        // Collected in a set: two runs with the same identifier would leave fewer entries than
        // expected after the loop.
        if (guid.string()) guids.insert(*guid.string());

        // Attachments: side D x D, three quarters above the baseline.
        auto object = a->value(kNRTextAttachmentAttribute).objectAs<NRTextAttachment>();
        EXPECT_EQ(object != nullptr, attachment);
        EXPECT_EQ(a->attachment != nullptr, attachment);
        if (attachment && object && a->attachment) {
          EXPECT_EQ(object->displaySize(), (pf::gfx::Size{side, side}));
          EXPECT_EQ(object->contentType(), 0);
          EXPECT_EQ(a->attachment->width, side);
          // At side 24 this is 18 above the baseline and 6 below, which add up to the side again.
          EXPECT_EQ(a->attachment->ascent, side * 3 / 4);
          EXPECT_EQ(a->attachment->descent, side / 4);
          EXPECT_EQ(a->value(kNRAttachmentParagraphSpacingAttribute).toDouble(), 0);
          // Depends on the picture folder set up at the start of the test; without it there would
          // be an attachment but no contents.
          ASSERT_TRUE(object->contents());
          EXPECT_EQ(a->attachment->image, object->contents());
          const pf::gfx::Size picture =
              kind == NRElementTypeEmoticon ? pf::gfx::Size{30, 20} : pf::gfx::Size{16, 16};
          // The original size is that of the picture, 30 x 20 or 16 x 16, while the box on the
          // line stays a square of the given side.
          EXPECT_EQ(object->originalSize(), picture);
          EXPECT_EQ(object->contents()->size(), picture);
        }
      }
      EXPECT_EQ(guids.size(), 5u);  // link, mention, author, topic, wall topic
    }
  }
}

// Null and empty are told apart: no list gives no string, an empty list gives a string of length
// 0.
TEST(StyledTextTest, NullArrayGivesNullAndEmptyArrayAnEmptyString) {
  EXPECT_EQ(NRTag::initWithElementArray(nullptr, 1), nullptr);
  auto s = build({}, 1);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->length(), 0u);
}

TEST(StyledTextTest, LineBreaksInsideAnElementBecomeBlanks) {
  struct Case {
    std::optional<std::string> text;
    std::u16string shown;
  };
  // Each line-breaking character becomes one blank, so "\r\n" leaves two, and a break at the end
  // leaves one.
  const Case cases[] = {
      {"a\nb\n", u"a b "},  // shows as "a b"
      {"a", u"a"},
      {"", u""},
      {std::nullopt, u""},
      {"\n", u" "},
      {"a\r\nb", u"a  b"},
      {"x\u2028y\u2029z", u"x y z"},
      {"第一行\n第二行", u"第一行 第二行"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("<none>"));
    auto plain = build({element(NRElementTypeText, c.text)}, 1);
    EXPECT_EQ(plain->utf16(), c.shown);
    // A topic of that text: no text, no topic and no identifier when nothing is left.
    auto topic = build({element(NRElementTypeTopic, c.text)}, 1);
    EXPECT_EQ(topic->utf16(), c.shown);
    // An empty string has no position 0 to ask for attributes.
    if (!c.shown.empty()) {
      EXPECT_EQ(*topic->attributesAt(0)->value(kNRTopicAttribute).string(), pf::gfx::toUTF8(c.shown));
    }
  }
}

// Three ways to fail as a URL: a blank, a host name outside ASCII, and a percent sign without two
// hex digits. The text still appears in the link colour, but with neither link nor identifier.
TEST(StyledTextTest, LinkThatIsNoURLShowsWithoutTapTarget) {
  for (const char* text : {"http://pl.example/a b", "http://例子.cn/x", "http://pl.example/%zz"}) {
    SCOPED_TRACE(text);
    auto s = build({element(NRElementTypeLink, text)}, 3);
    TextAttributesRef a = s->attributesAt(0);
    EXPECT_TRUE(a->value(kNRLinkAttribute).isNull());
    EXPECT_TRUE(a->value(kNRGUIDAttribute).isNull());
    EXPECT_EQ(a->foregroundColor, html("#337498"));
  }
  // The counterpart: a complete escape, a query and one fragment are accepted.
  auto ok = build({element(NRElementTypeLink, "http://pl.example/a%20b?q=1#top")}, 3);
  EXPECT_FALSE(ok->attributesAt(0)->value(kNRLinkAttribute).isNull());
}

// The restyled kinds come first, so that anything they left behind would show in the run after
// them.
TEST(StyledTextTest, PostTimeAndKindTagDoNotSpreadToTheNextRun) {
  auto s = build({element(NRTag::kElementKindTag, "转播"), element(NRTag::kElementPostTime, "刚刚"),
                  element(NRElementTypeText, "后面")},
                 9);
  ASSERT_EQ(s->text(), "转播刚刚后面");
  // Each of the three texts is two UTF-16 units long, hence positions 0, 2 and 4.
  TextAttributesRef tag = s->attributesAt(0), time = s->attributesAt(2), next = s->attributesAt(4);
  // Type 9 has 13 points for the tag, 15 for the time and 17 for the text, so a size carried over
  // would be noticed.
  EXPECT_EQ(tag->font->pointSize(), 13);
  EXPECT_EQ(tag->backgroundColor, Color::darkGray());
  EXPECT_EQ(time->font->pointSize(), 15);
  EXPECT_EQ(time->foregroundColor, html("#666666"));
  EXPECT_FALSE(time->backgroundColor);
  EXPECT_EQ(next->font->pointSize(), 17);
  EXPECT_EQ(next->foregroundColor, html("#ffffff"));
  EXPECT_FALSE(next->backgroundColor);
}

TEST(StyledTextTest, LinkFollowedByPlainTextAndFreshIdentifiersPerBuild) {
  NRElementList elements{element(NRElementTypeLink, "http://pl.example/Q1"), element(NRElementTypeText, "后")};
  auto first = build(elements, 1);
  auto second = build(elements, 1);
  // The plain text is a single unit at the very end.
  TextAttributesRef plain = first->attributesAt(first->length() - 1);
  EXPECT_TRUE(plain->value(kNRLinkAttribute).isNull());
  EXPECT_TRUE(plain->value(kNRGUIDAttribute).isNull());
  EXPECT_EQ(plain->foregroundColor, html("#000000"));
  // Identifiers belong to one build: the same link built twice gets two.
  EXPECT_NE(*first->attributesAt(0)->value(kNRGUIDAttribute).string(),
            *second->attributesAt(0)->value(kNRGUIDAttribute).string());
}

// Runs without a tap target carry no identifier of their own, so the builds
// of one text style share their attributes (one object for plain text, one
// for link-coloured text without a target) instead of keeping a copy per
// message; tap targets keep their own. A copy of the string is what a build
// returns: it holds exactly its text.
TEST(StyledTextTest, RunsWithoutTapTargetShareTheirAttributesAcrossBuilds) {
  // The font size is part of the attributes, so sharing can only be expected while the level stays
  // the same.
  LevelGuard guard(2);
  // The link's text is not a URL and the mention has no account id. Both therefore end up in the
  // link colour without a target, which is what lets them share.
  NRElementList elements{element(NRElementTypeText, "甲乙"), element(NRElementTypeTopic, "#丙#"),
                         element(NRElementTypeText, "丁"), element(NRElementTypeLink, "不是网址"),
                         element(NRTag::kElementLineBreak, std::nullopt), element(NRElementTypeMention, "@戊")};
  auto first = build(elements, 1);
  auto second = build(elements, 1);
  ASSERT_EQ(first->utf16(), u"甲乙#丙#丁不是网址\n@戊");
  ASSERT_EQ(second->utf16(), first->utf16());
  // Offsets in UTF-16 units: two for the first text, three for the topic, one for the next text,
  // four for the link and one for the break give 2, 5, 6, 10 and 11.
  const std::size_t plainAt = 0, topicAt = 2, afterTopic = 5, linkAt = 6, breakAt = 10, mentionAt = 11;
  EXPECT_EQ(first->attributesAt(plainAt), second->attributesAt(plainAt));
  EXPECT_EQ(first->attributesAt(afterTopic), first->attributesAt(plainAt));
  EXPECT_EQ(first->attributesAt(breakAt), first->attributesAt(plainAt));
  EXPECT_EQ(first->attributesAt(linkAt), second->attributesAt(linkAt));
  EXPECT_EQ(first->attributesAt(mentionAt), first->attributesAt(linkAt));  // no account id: no target
  // The topic has a target and thus an identifier of its own, so its attributes cannot be shared
  // between builds.
  EXPECT_NE(first->attributesAt(topicAt), second->attributesAt(topicAt));
  EXPECT_NE(*first->attributesAt(topicAt)->value(kNRGUIDAttribute).string(),
            *second->attributesAt(topicAt)->value(kNRGUIDAttribute).string());
  // Another text type, or another text size, has attributes of its own.
  auto repost = build(elements, 2);
  EXPECT_NE(repost->attributesAt(plainAt), first->attributesAt(plainAt));
  EXPECT_EQ(repost->attributesAt(plainAt)->foregroundColor, html("#545454"));
  {
    LevelGuard larger(3);
    auto bigger = build(elements, 1);
    EXPECT_NE(bigger->attributesAt(plainAt), first->attributesAt(plainAt));
    EXPECT_EQ(bigger->attributesAt(plainAt)->font->pointSize(), 20);
  }
  LevelGuard back(2);
  // Building at level 3 in between did not displace the attributes for level 2: the same object
  // comes back.
  EXPECT_EQ(build(elements, 1)->attributesAt(plainAt), first->attributesAt(plainAt));
  // The string holds its text at its size: no room kept from the build.
  EXPECT_EQ(first->utf16().capacity(), first->utf16().size());
  EXPECT_EQ(first->runs().capacity(), first->runs().size());
}

TEST(StyledTextTest, MissingPicturesStillReserveTheirSpace) {
  // No picture folder: neither the emoticon's picture nor the bundle image exists.
  const std::string previous = pf::gfx::NamedImageCache::shared().directory();
  // Replaces the folder of the shared image cache, which other tests use as well, so the old one
  // is kept for restoring.
  pf::gfx::NamedImageCache::shared().setDirectory((std::filesystem::current_path() / "no-pictures").string());
  LevelGuard guard(3);
  auto s = build({element(NRElementTypeEmoticon, NRFaceIconManager::faceIconArray()[5]),
                  element(NRElementTypeImage, "no_such_picture"), element(NRElementTypeEmoticon, std::nullopt)},
                 11);
  // Put back before the first assertion: an ASSERT that fails leaves the test at once and would
  // otherwise leave the wrong folder to the tests after it.
  pf::gfx::NamedImageCache::shared().setDirectory(previous);
  ASSERT_EQ(s->utf16(), u"\uFFFC\uFFFC\uFFFC");
  for (std::size_t i = 0; i < 3; ++i) {
    auto a = s->attributesAt(i)->value(kNRTextAttachmentAttribute).objectAs<NRTextAttachment>();
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->contents());
    // Text type 11 sizes attachments by the plain minimum line height.
    EXPECT_EQ(a->originalSize(), (pf::gfx::Size{26, 26}));
    EXPECT_EQ(a->displaySize(), (pf::gfx::Size{26, 26}));
  }
}

// The lexer splits such a topic into children, one of them the emoticon. The build uses the
// topic's own text instead, so the key stays readable and the whole topic is one tap target.
TEST(StyledTextTest, TopicWithAnEmoticonShowsItsWholeText) {
  auto delegate = richtext_test::makeDelegate();
  auto elements = NRLexer::DoParseMsgText(std::string_view("看#a/微笑b#"), delegate);
  ASSERT_TRUE(elements);
  auto s = NRTag::initWithElementArray(elements.get(), 2);
  ASSERT_EQ(s->text(), "看#a/微笑b#");
  // Position 0 is the plain character before the topic.
  TextAttributesRef topic = s->attributesAt(1);
  EXPECT_EQ(*topic->value(kNRTopicAttribute).string(), "#a/微笑b#");
  EXPECT_EQ(topic->foregroundColor, html("#647683"));
  EXPECT_EQ(s->attributesAt(0)->foregroundColor, html("#545454"));
}

// Compares two independent ways to the same size: measuring the text with the font, and laying out
// the styled string.
TEST(StyledTextTest, MeasuredSizeFollowsTheFontAndMinimumLineHeight) {
  const std::string text = "你好世界abc";
  for (int level = 1; level <= 3; ++level) {
    LevelGuard guard(level);
    auto s = build({element(NRElementTypeText, text)}, 1);
    auto font = pf::gfx::Font::fontWithName("Heiti SC", NRRichTextConfig::primaryTextFontSize());
    pf::gfx::Size measured = pf::gfx::sizeWithFont(text, *font);
    // Without a limit the text stays on one line, so its width can be compared with the measured
    // one.
    pf::gfx::Size laid = pf::gfx::TextLayouter(s).suggestedFrameSize(pf::gfx::TextLayouter::kUnlimited);
    EXPECT_NEAR(laid.width, measured.width, 0.01);
    // The paragraph style only raises a line: the larger of font height and minimum height counts.
    EXPECT_NEAR(laid.height, std::max(measured.height, NRRichTextConfig::minimumLineHeight()), 0.01);
  }
}

TEST(StyledTextTest, EmoticonTakesItsBoxOnTheLine) {
  styled_test::PictureFolder pictures;
  LevelGuard guard(2);
  auto s = build({element(NRElementTypeText, "笑"), element(NRElementTypeEmoticon, NRFaceIconManager::faceIconArray()[0]),
                  element(NRElementTypeText, "了")},
                 1);
  auto frame = pf::gfx::TextLayouter(s).layoutFrame({0, 0, 600, 200});
  ASSERT_EQ(frame->lines().size(), 1u);
  const pf::gfx::GlyphRun* box = nullptr;
  // The first character takes position 0, so the emoticon's replacement character is the run
  // starting at 1.
  for (const auto& run : frame->lines()[0].runs)
    if (run.stringRange.location == 1) box = &run;
  // Has to stop the test here, as the pointer is dereferenced next.
  ASSERT_NE(box, nullptr);
  // Type 1 at level 2 has attachments of side 24, split into 18 above the baseline and 6 below.
  EXPECT_DOUBLE_EQ(box->width, 24);
  EXPECT_DOUBLE_EQ(box->ascent, 18);
  EXPECT_DOUBLE_EQ(box->descent, 6);
  auto font = pf::gfx::Font::fontWithName("Heiti SC", 18);
  // The box adds exactly its own width to that of the two characters around it.
  EXPECT_NEAR(frame->usedSize().width, 24 + pf::gfx::sizeWithFont("笑了", *font).width, 0.01);
}

// A link broken over several lines is laid out as several glyph runs. The common identifier is
// what shows that they belong to one tap target.
TEST(StyledTextTest, WrappedLinkCarriesOneIdentifierInEveryGlyphRun) {
  auto s = build({element(NRElementTypeText, "看"), element(NRElementTypeLink, "http://pl.example/Abcdefghij0123456789"),
                  element(NRElementTypeText, "完")},
                 1);
  // At a width of 120 the link does not fit on one line, while the height leaves room for the
  // lines it needs.
  auto frame = pf::gfx::TextLayouter(s).layoutFrame({0, 0, 120, 1000});
  ASSERT_GE(frame->lines().size(), 2u);
  std::set<std::string> guids;
  std::set<std::size_t> linesWithLink;
  for (std::size_t i = 0; i < frame->lines().size(); ++i)
    for (const auto& run : frame->lines()[i].runs)
      if (auto g = run.attributes->value(kNRGUIDAttribute).string()) {
        guids.insert(*g);
        linesWithLink.insert(i);
      }
  EXPECT_EQ(guids.size(), 1u);
  // Makes sure the link itself was broken; otherwise a single identifier would prove nothing.
  EXPECT_GE(linesWithLink.size(), 2u);
}

TEST(StyledTextTest, FontsAreMadeOncePerDistinctDescriptorAcrossBuilds) {
  LevelGuard guard(2);
  // The cache outlives single tests, so it is emptied to make the counts below depend on this test
  // alone.
  NRCoreTextFontDescriptor::fontCache().removeAllObjects();
  NRElementList elements{element(NRElementTypeText, "甲"), element(NRElementTypeLink, "http://pl.example/A"),
                         element(NRTag::kElementPostTime, "刚刚")};
  auto first = build(elements, 1);
  // Text and link have the same size and share a font; only the post time needs a second one.
  EXPECT_EQ(NRCoreTextFontDescriptor::fontCache().count(), 2u);  // 18 and 16 points
  auto second = build(elements, 1);
  // The second build adds no entry, as its descriptors equal those of the first.
  EXPECT_EQ(NRCoreTextFontDescriptor::fontCache().count(), 2u);
  for (std::size_t i = 0; i < first->length(); ++i) EXPECT_EQ(first->attributesAt(i)->font, second->attributesAt(i)->font);
  // Position 0 is the plain text and position 1 the link: a different colour does not make a
  // different font.
  EXPECT_EQ(first->attributesAt(0)->font, first->attributesAt(1)->font);
}

}  // namespace
