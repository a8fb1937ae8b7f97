// The cells of each kind of page.
#include <gtest/gtest.h>

#include "CellLayoutFixture.h"
#include "foundation/NRUtils.h"
#include "richtext/NRMsgTextStyle.h"

using namespace cell_test;

namespace {

// Width given to the cells here. In the primary cell it leaves a text column of 480 - 75 - 15 =
// 390, the value written as kW - 90 further down.
constexpr double kW = 480;

// Adds a private message builder to the shared cell fixture, because contact rows and conversation
// bubbles are laid out from a private message and not from a bare record.
class VariantLayoutTest : public CellLayoutTest {
 protected:
  // The box ends up deciding the side of a conversation bubble: the cases below use 2 for sent, 1
  // for received and 0 for neither. The other person is called 小红 while the record's own account
  // shows as 小明, so a test can tell which of the two names a row took.
  static std::shared_ptr<NRDataPrivateMsgRecord> privateMessage(const std::string& text, int box) {
    auto pm = std::make_shared<NRDataPrivateMsgRecord>();
    pm->setMsgBox(box);
    pm->setMessageRecord(message(text));
    auto user = std::make_shared<NRDataPrivateUser>();
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setNickName(std::string("小红"));
    user->setSimpleAccount(account);
    pm->setPrivateUser(user);
    return pm;
  }
};

// Pins the whole list cell with a face: each expected rectangle is built from the one above it, so
// a change to the header spacing shows up in the text, picture, time and cell height together.
TEST_F(VariantLayoutTest, PrimaryCellPutsTheTextUnderTheNicknameRightOfTheFace) {
  auto r = message(longText(2));
  addPicture(*r);
  r->setForwardTimes(3);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kW, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(kW);

  expectRect(layout->faceIconRect(), Rect(15, 15, 50, 50), "face");
  const Size nick = plainSize("小明", 18, true);
  expectRect(layout->nicknameRect(), Rect(Point{75, 15}, nick), "nickname");
  const double w = kW - 75 - 15;
  // The wrapped block starts 5 above the nickname's bottom and then insets its text by 10, so the
  // text ends up 5 below the nickname.
  const double y = 15 + nick.height - 5 + 10;
  EXPECT_DOUBLE_EQ(layout->msgContentRect().minX(), 75);
  EXPECT_DOUBLE_EQ(layout->msgContentRect().minY(), y);
  EXPECT_DOUBLE_EQ(layout->msgContentRect().width(), w);
  // The picture is aligned to the right end of the column: 75 + 390 - 110 = 355, so it ends at
  // 465, which is 15 short of the cell's edge.
  expectRect(layout->imageRect(), Rect(75 + w - 110, y, 110, 91), "picture");
  const Size count = plainSize("3", 13);
  // The count shares the nickname's top and is placed from the right, so its x depends on the
  // measured width of its digits.
  expectRect(layout->refTimesRect(), Rect(Point{kW - 15 - count.width, 15}, count), "count");
  // The time goes 10 below whichever reaches lower, the 91 high picture or the text beside it.
  const double timeY = std::max(y + 91, layout->msgContentRect().maxY()) + 10;
  expectRect(layout->postTimeRect(),
             Rect(Point{75, timeY}, plainSize(NRUtils::buildMsgTime(r->time(), false), 14)), "time");
  EXPECT_DOUBLE_EQ(layout->cellRect().height(),
                   std::max({timeY, layout->postTimeRect().maxY(), layout->postOriginRect().maxY()}) + 10);
}

// A record may have no account. The nickname then has no size but keeps its place, and the text
// moves up by the missing name's height.
TEST_F(VariantLayoutTest, WithoutAccountTheNicknameIsEmptyAndTheTimeSitsByTheFace) {
  auto r = message("匿名消息");
  r->setAccount(nullptr);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kW, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(kW);
  expectRect(layout->nicknameRect(), Rect(75, 15, 0, 0), "nickname");
  EXPECT_DOUBLE_EQ(layout->msgContentRect().minX(), 75);
  // With a nickname height of 0 the text starts at 15 - 5 + 10 = 20, the same sum as in the cell
  // with a name.
  EXPECT_DOUBLE_EQ(layout->msgContentRect().minY(), 15 - 5 + 10);
  // The short text ends above the face's bottom at 15 + 50 = 65, so the time is aligned by its
  // bottom edge to the face instead of being hung 10 below the text.
  EXPECT_DOUBLE_EQ(layout->postTimeRect().maxY(), 65);
}

TEST_F(VariantLayoutTest, CommentCellHasTheRetweetButtonOnTheTimeLine) {
  auto r = message("评论内容");
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kW, NRMsgTextTypeComment);
  layout->layoutCommentCellWithWidth(kW);
  expectRect(layout->faceIconRect(), Rect(15, 15, 50, 50), "face");
  // The button is aligned to the right margin and takes its top from the time, so it has to be
  // placed again whenever the time line moves.
  expectRect(layout->retweetButtonRect(),
             Rect(Point{kW - 15 - kRetweetButton.width, layout->postTimeRect().minY()}, kRetweetButton), "retweet");
  EXPECT_EQ(layout->msgContentRect().size.height, textSize(*r, NRMsgTextTypeComment, kW - 90).height);
}

// In a channel cell the picture goes under the text and never beside it, so the text keeps the
// full 390 wide column in all three cases.
TEST_F(VariantLayoutTest, ChannelCellShowsALargePictureOnlyWhenAsked) {
  struct Case {
    const char* name;
    bool album;
    bool larger;
    Size expected;  // zero: no picture
  };
  // A plain picture needs the larger flag to appear at all, while an album appears without it and
  // in its own size. A default Size has width 0, which the check below reads as no picture.
  for (const Case& c : {Case{"small", false, false, {}}, Case{"large", false, true, {372, 288}},
                        Case{"album", true, false, {345, 350}}}) {
    auto r = message("频道里的图片消息");
    if (c.album)
      addAlbum(*r);
    else
      addPicture(*r);
    auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kW, NRMsgTextTypeTimeline);
    // The flag has to be set before the layout call, which reads it while it places the picture.
    layout->setIsShowLaragerImage(c.larger);
    layout->layoutChannelCellWithWidth(kW);
    const Rect text = layout->msgContentRect();
    // The text in one piece under the nickname.
    EXPECT_EQ(text.size, textSize(*r, NRMsgTextTypeTimeline, kW - 90)) << c.name;
    if (c.expected.width == 0) {
      EXPECT_TRUE(layout->imageRect().isEmpty()) << c.name;
    } else {
      expectRect(layout->imageRect(), Rect(Point{75, text.maxY() + 10}, c.expected), c.name);
    }
  }
}

// The outer layout is not asked for a large picture here. The nested layout gets the flag from the
// channel layout itself, which is why the reposted picture shows without any setup.
TEST_F(VariantLayoutTest, ChannelRepostShowsTheReposedPictureLarge) {
  auto original = message("原文", 2);
  addPicture(*original);
  auto r = message("转发到频道");
  r->setRefMsgRecord(original);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kW, NRMsgTextTypeTimeline);
  layout->layoutChannelCellWithWidth(kW);
  auto nested = layout->refMsgDetailedCellLayout();
  ASSERT_TRUE(nested);
  EXPECT_TRUE(nested->isShowLaragerImage());
  // The reposted block starts 5 below the lower of the face's bottom, 65, and the text's bottom.
  const double refY = std::max(65.0, layout->msgContentRect().maxY()) + 5;
  // The nested layout already works in the outer cell's coordinates here, so its rectangles are
  // taken over without an offset.
  EXPECT_EQ(layout->refMsgContentRect(), nested->msgContentRect());
  EXPECT_DOUBLE_EQ(layout->refMsgContentRect().minX(), 75 + 11);
  EXPECT_DOUBLE_EQ(layout->refMsgContentRect().minY(), refY + 10);
  expectRect(layout->imageRect(), Rect(75 + 11, layout->refMsgContentRect().maxY() + 10, 372, 288), "picture");
  // The picture is the last part of the reposted message, and the background closes 10 below it.
  EXPECT_DOUBLE_EQ(layout->refMsgBgRect().maxY(), layout->imageRect().maxY() + 10);
}

// The row's text is shortened until it fits, and the dots are part of the attributed string
// itself, so the layouter holds the shortened text and not the record's full text.
TEST_F(VariantLayoutTest, ContactRowCutsLongTextToThreeLineHeightsWithDots) {
  auto pm = privateMessage(longText(), 1);
  auto layout = NRMsgDetailedCellLayout::initWithDataPrivateMsg(pm, NRMsgTextTypePrivateContact);
  EXPECT_EQ(layout->dataMsgRecord(), pm->messageRecord());
  layout->layoutPrivateMsgCellWithWidth(kW);

  // The name comes from the private user, 小红, and not from the account of the message record.
  const Size nick = plainSize("小红", 18, true);
  expectRect(layout->nicknameRect(), Rect(Point{75, 15}, nick), "nickname");
  const Size time = plainSize(NRUtils::buildMsgTime(pm->messageRecord()->time(), false), 14);
  // The time stands on the nickname's line at the right margin, not under the text as in the other
  // list cells.
  expectRect(layout->postTimeRect(), Rect(Point{kW - 15 - time.width, 15}, time), "time");

  const auto& shown = layout->msgContentLayouter()->attributedString();
  const std::u16string text = shown->utf16();
  // The arrow and three dots make at least four units. Without this stop a shorter string would
  // make size() - 3 wrap around in the next check.
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text.substr(text.size() - 3), u"...");
  EXPECT_EQ(text[0], u'\uFFFC');  // the arrow picture
  // The dots take the row's text style.
  auto dots = shown->attributesAt(text.size() - 1);
  // Index 0 is the arrow's placeholder character, so the message's own style is read from index 1.
  auto body = shown->attributesAt(1);
  // Stops the test before a missing font is dereferenced in the comparison below.
  ASSERT_TRUE(dots->font && body->font);
  EXPECT_TRUE(dots->font->sameAs(*body->font));
  EXPECT_EQ(dots->foregroundColor, body->foregroundColor);
  // What is shown fits in three minimum line heights.
  const double w = kW - 75 - 15;
  // The limit is a height and not a line count: taller lines simply mean that fewer of them fit.
  EXPECT_LE(layout->msgContentRect().height(), NRRichTextConfig::minimumLineHeight() * 3);
  EXPECT_EQ(layout->msgContentRect().origin, (Point{75, 15 + nick.height + 5}));
  EXPECT_LE(layout->msgContentRect().width(), w);
  EXPECT_DOUBLE_EQ(layout->cellRect().height(),
                   std::max(layout->msgContentRect().maxY(), layout->postTimeRect().maxY()) + 10);
}

// A sent message gets a localized label between the arrow and the text. A received one has the
// arrow alone in front.
TEST_F(VariantLayoutTest, SentContactRowStartsWithTheFromMeLabel) {
  auto pm = privateMessage("你好", 2);
  auto layout = NRMsgDetailedCellLayout::initWithDataPrivateMsg(pm, NRMsgTextTypePrivateContact);
  layout->layoutPrivateMsgCellWithWidth(kW);
  const std::string shown = layout->msgContentLayouter()->attributedString()->text();
  // The three escaped bytes are U+FFFC in UTF-8, the placeholder character that holds the arrow
  // picture's position in the string.
  EXPECT_EQ(shown, "\xEF\xBF\xBC" + localized("PrivateMessage_FromMe") + "你好");
}

// The editable layout builds on the normal row layout: it keeps that row's text origin and frame
// height and only fits the text again into the narrower column. The normal layout therefore has to
// run first.
TEST_F(VariantLayoutTest, EditableRowRefitsTheTextIntoTheNarrowerWidth) {
  auto pm = privateMessage(longText(), 1);
  auto layout = NRMsgDetailedCellLayout::initWithDataPrivateMsg(pm, NRMsgTextTypePrivateContact);
  layout->layoutPrivateMsgCellWithWidth(kW);
  const double height = layout->msgContentLayoutFrame()->frame().height();
  const Point origin = layout->msgContentRect().origin;

  layout->layoutEditablePrivateMsgCellWithWidth(kW - 60);
  // The row gives up 60 points for editing, so the column shrinks from 390 to 420 - 75 - 15 = 330.
  const double w = kW - 60 - 75 - 15;
  expectRect(layout->msgContentRect(), Rect(origin, Size{w, height}), "text");
  const auto& frame = layout->msgContentLayoutFrame();
  EXPECT_EQ(frame->frame(), Rect(0, 0, w, height));
  // Read again after the second layout, because the narrower column holds less text and the string
  // is cut at a different place.
  const std::u16string text = layout->msgContentLayouter()->attributedString()->utf16();
  EXPECT_EQ(text.substr(text.size() - 3), u"...");
  // The whole string is visible in the frame, so the dots at its end are really shown and not
  // clipped away.
  EXPECT_EQ(frame->visibleStringRange().length, text.size());
}

// Pairs the message box with the alignment the layout should report; the alignment then selects
// which geometry the test expects.
struct BubbleCase {
  const char* name;
  int box;
  int alignment;
};

class ConversationBubbleTest : public VariantLayoutTest, public ::testing::WithParamInterface<BubbleCase> {};

// A bubble with a side has a width of 75 even around a single character. Sent and received bubbles
// mirror each other, and a message that is neither has no such minimum and no time.
TEST_P(ConversationBubbleTest, OneWordBubbleIsSeventyFiveWide) {
  const BubbleCase& c = GetParam();
  auto pm = privateMessage("好", c.box);
  auto layout = NRMsgDetailedCellLayout::initWithDataPrivateMsg(pm, NRMsgTextTypePrivateConversation);
  layout->layoutPrivateMsgConversationCellWithWidth(kW);
  EXPECT_EQ(layout->alignment(), c.alignment);

  // Measured with a separate layouter of the same style, so the expected size does not come from
  // the layout under test.
  auto layouter = layouterFor(*pm->messageRecord(), NRMsgTextTypePrivateConversation);
  const Size exact = layouter->suggestedFrameSize(kW - 90);
  const double a = std::ceil(exact.width);
  const Rect text = layout->msgContentRect();
  const Rect bubble = layout->refMsgBgRect();
  const Size time = plainSize(NRUtils::buildMsgTime(pm->messageRecord()->time(), false), 14);
  if (c.alignment == 2) {
    expectRect(layout->postTimeRect(), Rect(Point{kW - 30 - time.width, 10}, time), "time");
    // Placed from the right: the text ends at 480 - 45 = 435, and its width is rounded up to a
    // whole point before it is subtracted.
    expectRect(text, Rect(kW - 45 - a, 10 + time.height + 15, a, up(exact.height)), "text");
    // The bubble reaches 30 past the text on the outer side, to 465, and the extra width goes
    // inwards, so its left edge is at 465 - 75 = 390.
    expectRect(bubble, Rect(text.maxX() + 30 - 75, text.minY() - 10, 75, text.height() + 20), "bubble");
  } else if (c.alignment == 1) {
    expectRect(layout->postTimeRect(), Rect(Point{30, 10}, time), "time");
    expectRect(text, Rect(45, 10 + time.height + 15, a, up(exact.height)), "text");
    // The mirror case: the bubble starts at 45 - 30 = 15 and the spare width goes to the right of
    // the text.
    expectRect(bubble, Rect(45 - 30, text.minY() - 10, 75, text.height() + 20), "bubble");
  } else {
    // Without a side there is no time line, so the text starts at 15 and the bubble wraps it by 15
    // left and right and 10 above and below.
    EXPECT_TRUE(layout->postTimeRect().isEmpty());
    EXPECT_DOUBLE_EQ(text.minY(), 15);
    expectRect(bubble, Rect(45 - 15, 5, text.width() + 30, text.height() + 20), "bubble");
  }
  EXPECT_DOUBLE_EQ(layout->cellRect().height(), std::max(bubble.maxY(), text.maxY()) + 10);
}

// The case name becomes the suffix of the test's name, so it has to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Boxes, ConversationBubbleTest,
                         ::testing::Values(BubbleCase{"sent", 2, 2}, BubbleCase{"received", 1, 1},
                                           BubbleCase{"neither", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// When the picture is the wider part it sets the bubble's width, and picture and text share the
// right edge at 435.
TEST_F(VariantLayoutTest, SentPictureWiderThanItsTextIsRightAligned) {
  auto pm = privateMessage("图", 2);
  addPicture(*pm->messageRecord());
  auto layout = NRMsgDetailedCellLayout::initWithDataPrivateMsg(pm, NRMsgTextTypePrivateConversation);
  layout->layoutPrivateMsgConversationCellWithWidth(kW);
  const Rect text = layout->msgContentRect();
  expectRect(layout->imageRect(), Rect(Point{kW - 45 - kConversationImage.width, text.maxY() + 10}, kConversationImage),
             "picture");
  const Rect bubble = layout->refMsgBgRect();
  // The width is the picture plus 15 inside and 30 on the outer side. The height runs from 10
  // above the text to 10 below the picture, which gives the extra 20.
  expectRect(bubble, Rect(layout->imageRect().minX() - 15, text.minY() - 10, kConversationImage.width + 45,
                          layout->imageRect().maxY() - text.minY() + 20),
             "bubble");
}

// The text of every text type is measured in its own style.
class TextTypeTest : public CellLayoutTest, public ::testing::WithParamInterface<int> {};

// Runs the detail layout with each text type, so a type whose style is measured in one way and
// laid out in another fails here. The topic and emoticon elements bring in parts that are not
// plain text.
TEST_P(TextTypeTest, DetailTextTakesTheMeasuredSizeOfItsStyle) {
  const int type = GetParam();
  auto r = message(longText(4));
  r->elementArray()->push_back(element(NRElementTypeTopic, std::string("#周末#")));
  r->elementArray()->push_back(element(NRElementTypeEmoticon, std::string("/微笑")));
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kW, type);
  layout->layoutSubElementWithWidth(kW);
  const Size expected = textSize(*r, type, kW - 30);
  expectRect(layout->msgContentRect(), Rect(Point{15, 10}, expected), "text");
  // Guards the test itself: a text on a single line would not show whether the column width was
  // used.
  EXPECT_GT(expected.height, 40);  // wraps
  // Nothing is cut off: the frame made from the measured size has room for the last character too.
  EXPECT_EQ(layout->msgContentLayoutFrame()->visibleStringRange().length,
            layout->msgContentLayouter()->attributedString()->length());
}

// The end of Range is exclusive, so this covers the types 1 to 13.
INSTANTIATE_TEST_SUITE_P(AllTypes, TextTypeTest, ::testing::Range(1, 14));

}  // namespace
