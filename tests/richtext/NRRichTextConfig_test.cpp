/*
 * Checks the table that turns a text-size level into font sizes and minimum line heights. One test
 * clears the level source and expects the medium sizes; the other sets each level in turn and
 * compares all the sizes with a row of expected values.
 */
#include <gtest/gtest.h>

#include "StyledTextFixture.h"
#include "richtext/NRRichTextConfig.h"

namespace {

using styled_test::LevelGuard;

TEST(RichTextConfigTest, WithoutASourceTheLevelIsMedium) {
  NRRichTextConfig::setTextFontSizeLevelSource(nullptr);
  EXPECT_EQ(NRRichTextConfig::textFontSizeLevel(), 2);
  EXPECT_EQ(NRRichTextConfig::primaryTextFontSize(), 18);
  EXPECT_EQ(NRRichTextConfig::minimumLineHeight(), 24);
}

TEST(RichTextConfigTest, SizesFollowTheLevel) {
  struct Case {
    int level;  // 0 and 7 read as medium
    double primary, primaryRef, detailed, detailedRef, contact, conversation, comment, minimumLine;
  };
  // The last two rows repeat the medium row: an unknown level falls back to 2 and is not clamped
  // to the nearest one, so 7 gives a primary size of 18, not 20.
  const Case cases[] = {
      {1, 15, 15, 17, 17, 16, 16, 16, 22},
      {2, 18, 17, 19, 19, 18, 18, 18, 24},
      {3, 20, 19, 21, 21, 20, 20, 20, 26},
      {0, 18, 17, 19, 19, 18, 18, 18, 24},
      {7, 18, 17, 19, 19, 18, 18, 18, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    LevelGuard level(c.level);
    EXPECT_EQ(NRRichTextConfig::primaryTextFontSize(), c.primary);
    EXPECT_EQ(NRRichTextConfig::primaryRefTextFontSize(), c.primaryRef);
    EXPECT_EQ(NRRichTextConfig::detailedTextFontSize(), c.detailed);
    EXPECT_EQ(NRRichTextConfig::detailedRefTextFontSize(), c.detailedRef);
    EXPECT_EQ(NRRichTextConfig::privateContactTextFontSize(), c.contact);
    EXPECT_EQ(NRRichTextConfig::privateConversationTextFontSize(), c.conversation);
    EXPECT_EQ(NRRichTextConfig::commentTextFontSize(), c.comment);
    EXPECT_EQ(NRRichTextConfig::minimumLineHeight(), c.minimumLine);
    // The same at every level.
    EXPECT_EQ(NRRichTextConfig::operationTextFontSize(), 18);
    // At level 3 this stays 24 although the plain minimum line height has grown to 26.
    EXPECT_EQ(NRRichTextConfig::minimumLineHeightForImageMode(), 24);
    EXPECT_EQ(NRRichTextConfig::minimumLineHeightForWaterfallMode(), 22);
  }
}

}  // namespace
