// Text blocks of the picture screens: the waterfall item cut to three lines,
// the pager's banner message and the comment rows beside the picture.

#include <gtest/gtest.h>

#include <string>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/TextLayouter.h"
#include "pictures_ui/NRPictureMsgLayout.h"
#include "richtext/NRElement.h"
#include "richtext/NRRichTextConfig.h"

namespace {

// A fixed present, so that the time texts do not depend on when the tests run.
constexpr double kLayoutNow = 1'700'000'000.0;

// Makes a text message sent two minutes before the fixed present by one constant account. Tests
// vary the text, the type, which picks the kind tag, and the verified flag.
std::shared_ptr<NRDataMsgRecord> message(const std::string& text, int type = 1, bool vip = false) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(9);
  r->setType(std::uint8_t(type));
  r->setTime(std::int32_t(kLayoutNow) - 120);
  auto e = std::make_shared<NRElement>();
  e->setType(NRElementTypeText);
  e->setText(text);
  r->setElementArray(NRMakeList<std::shared_ptr<NRElement>>({e}));
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("xiaoming"));
  account->setNickName(std::string("小明"));
  account->setIsVIP(vip ? 1 : 0);
  r->setAccount(account);
  return r;
}

// Gives the text as laid out, with the name in front and any cut already made, or an empty string
// when there is no content layouter.
std::string shownText(const NRPictureMsgLayout& layout) {
  return layout.msgContentLayouter() ? layout.msgContentLayouter()->attributedString()->text() : std::string();
}

using pf::core::localized;

class PictureMsgLayoutTest : public ::testing::Test {
 protected:
  // The font level decides where lines break and the clock decides the time text, so both are
  // fixed before any layout is made.
  void SetUp() override {
    NRRichTextConfig::setTextFontSizeLevelSource([] { return 2; });
    clock_ = pf::core::VirtualClock::installNew(pf::core::Date{kLayoutNow});
  }
  // Both settings are global and would otherwise carry over into later tests.
  void TearDown() override {
    pf::core::Clock::install(nullptr);
    NRRichTextConfig::setTextFontSizeLevelSource(nullptr);
  }
  std::shared_ptr<pf::core::VirtualClock> clock_;
};

TEST_F(PictureMsgLayoutTest, WaterfallShortTextKeepsEverything) {
  auto layout = NRPictureMsgLayout::initWithMsgRecord(message("今天天气很好"), 236, 12);
  layout->layoutWaterfallMsgWithWidth(216, 3);
  EXPECT_EQ(shownText(*layout), "小明 : 今天天气很好");
  // The width given to the layout call counts, not the 236 given at creation.
  EXPECT_EQ(layout->cellWidth(), 216);
  EXPECT_EQ(layout->msgContentRect().origin, (pf::gfx::Point{0, 0}));
  EXPECT_GT(layout->msgContentRect().height(), 0);
  EXPECT_EQ(layout->cellRect(), pf::gfx::Rect(0, 0, 216, layout->msgContentRect().maxY()));
  ASSERT_TRUE(layout->msgContentLayoutFrame());
  // The visible range covers the whole string, so nothing was cut.
  EXPECT_EQ(layout->msgContentLayoutFrame()->visibleStringRange().length,
            layout->msgContentLayouter()->attributedString()->length());
}

TEST_F(PictureMsgLayoutTest, WaterfallLongTextIsCutToThreeLinesWithFewestCharactersDropped) {
  std::string text;
  // 40 times 9 characters, 360 in all, far more than three lines of width 216 can hold.
  for (int i = 0; i < 40; ++i) text += "长长的图片说明文字";
  auto record = message(text);
  auto layout = NRPictureMsgLayout::initWithMsgRecord(record, 236, 12);
  layout->layoutWaterfallMsgWithWidth(216, 3);
  const std::string shown = shownText(*layout);
  // Keeps the subtraction below from wrapping round on a shorter string.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  const std::string kept = shown.substr(0, shown.size() - 3);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(("小明 : " + text).rfind(kept, 0), 0u) << "the kept text is a prefix";
  const double line = NRRichTextConfig::minimumLineHeightForWaterfallMode();
  ASSERT_TRUE(layout->msgContentLayoutFrame());
  EXPECT_EQ(layout->msgContentLayoutFrame()->lines().size(), 3u);
  // The extra 1 allows for rounding.
  EXPECT_LE(layout->msgContentRect().height(), line * 3 + 1);

  // Putting back one more dropped character would push "..." to a fourth line.
  const std::u16string full = pf::gfx::AttributedString(std::string("小明 : ") + text).utf16();
  // Counted in UTF-16 units, as the attributed string counts, whereas the std::string sizes above
  // are bytes. The text here uses one unit per character, so the unit at keptLength is the first
  // dropped character.
  const std::size_t keptLength = pf::gfx::AttributedString(kept).length();
  auto withOneMore = std::make_shared<pf::gfx::AttributedString>(*layout->msgContentLayouter()->attributedString());
  // An empty range at keptLength inserts the character between the kept text and the dots. This
  // works on a copy, so the layout under test keeps its own string.
  withOneMore->replaceCharacters({keptLength, 0}, pf::gfx::AttributedString(full.substr(keptLength, 1)).text());
  pf::gfx::TextLayouter check(withOneMore);
  // A greater height than that of the three lines means a further line, so the cut dropped no more
  // than it had to.
  EXPECT_GT(check.suggestedFrameSize(216).height, layout->msgContentLayoutFrame()->usedSize().height);
}

TEST_F(PictureMsgLayoutTest, VerifiedMarkOnlyForOwnContentAndWaterfall) {
  // The sender is verified in each round, so the text type alone decides whether the mark appears.
  for (int textType : {9, 10, 11, 12}) {
    SCOPED_TRACE(textType);
    auto layout = NRPictureMsgLayout::initWithMsgRecord(message("图", 1, true), 236, textType);
    layout->layoutMsgContentWithWidth(216, 0, true, false);
    const std::string shown = shownText(*layout);
    const bool marked = shown.find("\xEF\xBF\xBC") != std::string::npos;  // an inline picture
    EXPECT_EQ(marked, textType == 10 || textType == 12) << shown;
  }
}

TEST_F(PictureMsgLayoutTest, BannerMessageHasKindTagAndTimeAndLimit) {
  auto repost = message("转一下这条", 2);
  auto layout = NRPictureMsgLayout::initWithMsgRecord(repost, 450, 9);
  layout->layoutRawImageMainMsgWithWidth(450, 0);
  // Checked before the expected text dereferences it.
  ASSERT_TRUE(repost->showTime());
  const std::string shown = shownText(*layout);
  EXPECT_EQ(shown, "小明 " + localized("str_rawimage_msgtype_retweet") + " : 转一下这条 " + *repost->showTime());
  EXPECT_EQ(layout->cellRect(), pf::gfx::Rect(0, 0, 450, layout->msgContentRect().maxY()));

  // A cut banner message keeps the time after the "...".
  std::string text;
  for (int i = 0; i < 60; ++i) text += "很长的转播内容";
  // 420 characters, too many for the two lines allowed below.
  auto longRecord = message(text, 2);
  auto cut = NRPictureMsgLayout::initWithMsgRecord(longRecord, 450, 9);
  cut->layoutRawImageMainMsgWithWidth(450, 2);
  // The cut takes characters from before the time and not from the end of the string, so the time
  // must survive whole.
  const std::string tail = "... " + *longRecord->showTime();
  const std::string cutText = shownText(*cut);
  ASSERT_GE(cutText.size(), tail.size());
  EXPECT_EQ(cutText.substr(cutText.size() - tail.size()), tail);
  EXPECT_LE(cut->msgContentLayoutFrame()->lines().size(), 2u);
}

TEST_F(PictureMsgLayoutTest, CommentRowPlacesFaceNicknameAndText) {
  auto comment = message("评论一下", 7);
  auto layout = NRPictureMsgLayout::initWithMsgRecord(comment, 714, 11);
  layout->layoutRawImageCommentMsgWithWidth(714);
  // The face takes 40 and a gap of 10 follows, which is why the nickname and the text start at x
  // 50.
  EXPECT_EQ(layout->faceIconRect(), pf::gfx::Rect(0, 10, 40, 40));
  EXPECT_EQ(layout->nicknameRect().origin, (pf::gfx::Point{50, 2}));
  ASSERT_TRUE(layout->nicknameLayoutFrame());
  const std::string nick = layout->nicknameLayoutFrame()->attributedString()->text();
  // The tag and the time stand in the nickname line here, so the content below is the bare text,
  // unlike in the banner.
  EXPECT_EQ(nick, "小明 " + localized("str_rawimage_msgtype_comment") + " : " + *comment->showTime());
  EXPECT_EQ(layout->msgContentRect().origin, (pf::gfx::Point{50, layout->nicknameRect().maxY()}));
  // The 65 is the 50 to the left of the text and 15 more.
  EXPECT_LE(layout->msgContentRect().width(), 714 - 65);
  EXPECT_EQ(shownText(*layout), "评论一下");
  // The face ends at 50, so a short text cannot make the row lower than 60: a text ending at 44
  // gives 60, one ending at 70 gives 80.
  EXPECT_EQ(layout->cellRect().height(), std::max(50.0, layout->msgContentRect().maxY()) + 10);

  // A repost in a comment row has no tag; an empty row is still 60 high.
  auto empty = message("", 2);
  auto row = NRPictureMsgLayout::initWithMsgRecord(empty, 714, 11);
  row->layoutRawImageCommentMsgWithWidth(714);
  // The same type does get its tag in the banner message.
  EXPECT_EQ(row->nicknameLayoutFrame()->attributedString()->text().find(localized("str_rawimage_msgtype_retweet")),
            std::string::npos);
  EXPECT_GE(row->cellRect().height(), 60);
}

}  // namespace
