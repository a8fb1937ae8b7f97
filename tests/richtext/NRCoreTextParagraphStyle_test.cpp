/*
 * These tests check a paragraph style that holds plain settings and converts them into the
 * structure the text layouter reads. The default style takes its minimum line height from the text
 * size level in force when it is created, and a copy shares no tab stops with its source.
 * Conversion scales the paragraph spacings by the line height multiple without changing the style.
 */
#include <gtest/gtest.h>

#include "StyledTextFixture.h"
#include "pf/gfx/AttributedString.h"
#include "richtext/NRCoreTextParagraphStyle.h"

namespace {

TEST(ParagraphStyleTest, DefaultsTakeTheMinimumLineHeightOfTheLevelAtCreation) {
  for (auto [level, height] : {std::pair{1, 22.0}, {2, 24.0}, {3, 26.0}}) {
    // The level has to be set before the style is created, since the height is read at that
    // moment: level 2 gives 24.
    styled_test::LevelGuard guard(level);
    auto s = NRCoreTextParagraphStyle::defaultParagraphStyle();
    EXPECT_EQ(s->minimumLineHeight(), height);
    EXPECT_EQ(s->firstLineIndent(), 0);
    EXPECT_EQ(s->defaultTabInterval(), 0);
    EXPECT_EQ(s->paragraphSpacing(), 0);
    EXPECT_EQ(s->paragraphSpacingBefore(), 0);
    EXPECT_EQ(s->headIndent(), 0);
    EXPECT_EQ(s->lineHeightMultiple(), 0);
    EXPECT_EQ(s->maximumLineHeight(), 0);
    EXPECT_EQ(s->lineLeading(), 0);
    EXPECT_EQ(s->textAlignment(), 4);
    EXPECT_EQ(s->writingDirection(), -1);
    EXPECT_EQ(s->lineBreakMode(), 1);
    EXPECT_TRUE(s->tabStops().empty());
  }
  // Made earlier, kept: a later level change does not touch an existing style.
  styled_test::LevelGuard small(1);
  auto s = NRCoreTextParagraphStyle::defaultParagraphStyle();
  // Both guards are alive here. They are destroyed in reverse order, so the one for level 3 ends
  // first.
  styled_test::LevelGuard large(3);
  EXPECT_EQ(s->minimumLineHeight(), 22);
}

TEST(ParagraphStyleTest, CopyTakesEveryField) {
  NRCoreTextParagraphStyle s;
  // The lengths and the multiple all differ from each other, so a copy that mixed up two of them
  // would be noticed.
  s.setFirstLineIndent(1);
  s.setDefaultTabInterval(2);
  s.setParagraphSpacingBefore(3);
  s.setParagraphSpacing(4);
  s.setHeadIndent(5);
  s.setLineHeightMultiple(1.5);
  s.setMinimumLineHeight(7);
  s.setMaximumLineHeight(8);
  s.setLineLeading(9);
  s.setTextAlignment(2);
  s.setWritingDirection(1);
  s.setLineBreakMode(0);
  s.setTabStops({10, 20});
  auto c = s.copy();
  // Comparing the converted structures covers all settings at once, including the scaled spacing
  // of 4 * 1.5 = 6.
  EXPECT_EQ(*c->createCTParagraphStyle(), *s.createCTParagraphStyle());
  c->setTabStops({});
  EXPECT_EQ(s.tabStops().size(), 2u);
}

TEST(ParagraphStyleTest, LayouterStyleCarriesAllSettings) {
  NRCoreTextParagraphStyle s;
  s.setFirstLineIndent(1);
  s.setDefaultTabInterval(2);
  s.setParagraphSpacingBefore(3);
  s.setParagraphSpacing(4);
  s.setHeadIndent(5);
  s.setMinimumLineHeight(7);
  s.setMaximumLineHeight(8);
  s.setLineLeading(9);
  // The style keeps the alignment as a small integer, so the enum is cast on the way in and comes
  // back as an enum after conversion.
  s.setTextAlignment(static_cast<std::uint8_t>(pf::gfx::TextAlignment::Center));
  s.setWritingDirection(0);
  s.setTabStops({10, 20});

  struct Case {
    double multiple;
    double spacing, spacingBefore;  // multiplied unless the multiple is 0 or 1
  };
  // With 1.5 the spacings become 4 * 1.5 = 6 and 3 * 1.5 = 4.5. A multiple of 0 means none is set,
  // so multiplying by it would wrongly wipe out both.
  for (const Case& c : {Case{0, 4, 3}, Case{1, 4, 3}, Case{1.5, 6, 4.5}}) {
    SCOPED_TRACE(c.multiple);
    // The same style is converted three times. If conversion wrote scaled values back, they would
    // carry over into later calls.
    s.setLineHeightMultiple(c.multiple);
    auto p = s.createCTParagraphStyle();
    EXPECT_EQ(p->alignment, pf::gfx::TextAlignment::Center);
    EXPECT_EQ(p->firstLineHeadIndent, 1);
    EXPECT_EQ(p->defaultTabInterval, 2);
    EXPECT_EQ(p->tabStops, (std::vector<double>{10, 20}));
    EXPECT_EQ(p->paragraphSpacing, c.spacing);
    EXPECT_EQ(p->paragraphSpacingBefore, c.spacingBefore);
    EXPECT_EQ(p->headIndent, 5);
    EXPECT_EQ(p->baseWritingDirection, 0);
    EXPECT_EQ(p->lineHeightMultiple, c.multiple);
    EXPECT_EQ(p->minimumLineHeight, 7);
    EXPECT_EQ(p->maximumLineHeight, 8);
    EXPECT_EQ(p->lineSpacing, 9);
    // The break mode is not set in this test, so this is the value a new style starts with.
    EXPECT_EQ(p->lineBreakMode, pf::gfx::LineBreakMode::CharacterWrap);
  }
  // The style's own fields are left alone.
  EXPECT_EQ(s.paragraphSpacing(), 4);
}

}  // namespace
