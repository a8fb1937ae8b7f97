// List cells: the header, text wrapped beside and below the thumbnails, the
// marks under the media and the nested reposted message.
#include <gtest/gtest.h>

#include "CellLayoutFixture.h"
#include "richtext/NRMsgTextStyle.h"

using namespace cell_test;
using pf::gfx::TextRange;

namespace {

// Width given when a layout is created. Several tests lay out a narrower wrap inside it, and the
// cell rectangle still takes this width.
constexpr double kWInMsgDetailedCellLayoutWrapTest = 480;

class WrapLayoutTest : public CellLayoutTest {};

// A text that fits beside the thumbnail needs only the compact frame. The wide frame exists only
// for a remainder that continues below.
TEST_F(WrapLayoutTest, GuestCellShortTextBesideAPictureIsOneCompactFrame) {
  auto r = message("短短的一句话");
  addPicture(*r);
  r->setForwardTimes(7);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutWrapTest, NRMsgTextTypeTimeline);
  layout->layoutGuestTimelineCellWithWidth(kWInMsgDetailedCellLayoutWrapTest);

  const Size nick = plainSize("小明", 18, true);
  // The guest cell has no face, so everything starts at the 15 margin instead of at 75.
  expectRect(layout->nicknameRect(), Rect(Point{15, 10}, nick), "nickname");
  EXPECT_TRUE(layout->faceIconRect().isEmpty());
  const double w = kWInMsgDetailedCellLayoutWrapTest - 30;
  const Point at{15, 10 + nick.height + 10};
  // The text is measured in what the picture leaves: 450 - 110 - 5 = 335, with 5 as the gap
  // between the two.
  const Size compact = textSize(*r, NRMsgTextTypeTimeline, w - 110 - 5);
  ASSERT_TRUE(layout->msgContentCompactLayoutFrame());
  EXPECT_FALSE(layout->msgContentWideLayoutFrame());
  // The text rectangle spans the full 450 although the lines use at most 335 of it, so it overlaps
  // the picture's rectangle. Its width is not the width of the text.
  expectRect(layout->msgContentRect(), Rect(at.x, at.y, w, compact.height), "text");
  expectRect(layout->imageRect(), Rect(at.x + w - 110, at.y, 110, 91), "picture");
  const Size count = plainSize("7", 13);
  expectRect(layout->refTimesRect(), Rect(Point{kWInMsgDetailedCellLayoutWrapTest - 15 - count.width, 10}, count), "count");
  // Time under the picture; the cell ends 10 below the lowest of the wrap
  // (picture + 10) and the time line.
  EXPECT_DOUBLE_EQ(layout->postTimeRect().minY(), at.y + 91 + 10);
  EXPECT_DOUBLE_EQ(layout->cellRect().height(),
                   std::max({at.y + 91 + 10, layout->postTimeRect().maxY(), layout->postOriginRect().maxY()}) + 10);
}

// Covers the split of one text into two frames: a compact one beside the thumbnails and a wide one
// below them. Together they have to cover the string without a gap or an overlap.
TEST_F(WrapLayoutTest, LongTextWithPictureAndVideoContinuesBelowAtFullWidth) {
  auto r = message(longText());
  addPicture(*r);
  addVideo(*r);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutWrapTest, NRMsgTextTypeTimeline);
  const double w = 400;
  layout->layoutMsgContentWrap(w, {20, 30});

  auto layouter = layouterFor(*r, NRMsgTextTypeTimeline);
  // Two thumbnails of 110 and a gap of 5 take 225, which leaves 400 - 225 = 175 for the compact
  // lines.
  const double narrow = w - 225;
  // The range beside the thumbnails is asked at the width the whole text
  // took at the narrow width.
  const double measured = layouter->suggestedFrameSize(narrow).width;
  const TextRange fits = layouter->fittingRange({measured, 96 + 18});
  // These two checks make sure that the text really splits: an empty or a complete range would
  // leave one of the two frames out.
  ASSERT_GT(fits.length, 0u);
  ASSERT_LT(fits.length, layouter->attributedString()->length());
  const auto& compact = layout->msgContentCompactLayoutFrame();
  const auto& wide = layout->msgContentWideLayoutFrame();
  ASSERT_TRUE(compact);
  ASSERT_TRUE(wide);
  EXPECT_EQ(compact->stringRange(), fits);
  // The wide frame starts exactly where the compact range ends, so no character is lost or drawn
  // twice.
  EXPECT_EQ(wide->stringRange().location, fits.end());
  const Size compactSize = layouter->suggestedFrameSize(narrow, fits);
  EXPECT_EQ(compact->frame(), Rect(Point{0, 0}, compactSize));
  const Size wideSize = layouter->suggestedFrameSize(w, {fits.end(), pf::gfx::TextLayouter::kToEnd});
  // Frame positions are relative to the text rectangle. The wide frame starts at the compact
  // height rounded up to a whole point.
  EXPECT_EQ(wide->frame(), Rect(Point{0, up(compactSize.height)}, wideSize));
  // The wide lines use the full width, the compact ones stay beside the thumbnails.
  EXPECT_LE(compact->usedSize().width, narrow);
  EXPECT_GT(wide->usedSize().width, narrow);
  expectRect(layout->msgContentRect(),
             Rect(20, 30, w, up(compactSize.height) + up(wideSize.height)), "text");
  // The picture sits left of the video at the right edge.
  layout->layoutWrappedImage(w, {20, 30});
  layout->layoutWrappedVideo(w, {20, 30});
  // Measured from the right edge at 20 + 400 = 420: the video starts at 310 and the picture, one
  // thumbnail further left, at 200.
  expectRect(layout->videoRect(), Rect(20 + w - 110, 30, 110, 91), "video");
  expectRect(layout->imageRect(), Rect(20 + w - 220, 30, 110, 91), "picture");
}

// The width beside the thumbnails for each mix of media.
struct NarrowCase {
  const char* name;
  bool picture, album, video, audio, audioBlock;
  // A negative value marks the cases in which no media stands beside the text, so the whole text
  // goes into the wide frame.
  double narrowCut;     // w - narrow; < 0: no compact frame
  double thumbHeight;
};

class NarrowWidthTest : public CellLayoutTest, public ::testing::WithParamInterface<NarrowCase> {};

// Checks which media narrow the text and by how much, through the range of characters that the
// compact frame takes.
TEST_P(NarrowWidthTest, CompactFrameTakesTheWidthLeftByTheThumbnails) {
  const NarrowCase& c = GetParam();
  auto r = message(longText());
  // The album flag wins over the picture flag, so the album case may set both.
  if (c.album)
    addAlbum(*r);
  else if (c.picture)
    addPicture(*r);
  if (c.video) addVideo(*r);
  if (c.audio) addAudio(*r);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutWrapTest, NRMsgTextTypeTimeline);
  // Audio takes room beside the text only when it is shown as a block; otherwise it is a small
  // mark under the text.
  layout->setIsShowAudioInfo(c.audioBlock);
  const double w = 420;
  layout->layoutImageTextWrap(w, {0, 0});
  auto layouter = layouterFor(*r, NRMsgTextTypeTimeline);
  if (c.narrowCut < 0) {
    EXPECT_FALSE(layout->msgContentCompactLayoutFrame()) << c.name;
    ASSERT_TRUE(layout->msgContentWideLayoutFrame()) << c.name;
    // With nothing beside it the wide frame starts at the first character, as there is no compact
    // part before it.
    EXPECT_EQ(layout->msgContentWideLayoutFrame()->stringRange().location, 0u) << c.name;
    return;
  }
  ASSERT_TRUE(layout->msgContentCompactLayoutFrame()) << c.name;
  // For a single picture this asks for a box of 420 - 115 = 305 by 96 + 18 = 114. An album is
  // taller and gives 122 + 18 = 140, so more lines stay narrow.
  EXPECT_EQ(layout->msgContentCompactLayoutFrame()->stringRange(),
            layouter->fittingRange({w - c.narrowCut, c.thumbHeight + 18}))
      << c.name;
}

// The cuts are the thumbnails' widths plus a gap of 5: 110 + 96 + 5 = 211 with the audio block,
// 110 + 110 + 5 = 225 with a video, 96 + 5 = 101 for the block alone.
INSTANTIATE_TEST_SUITE_P(
    Media, NarrowWidthTest,
    ::testing::Values(NarrowCase{"pictureAndAudioBlock", true, false, false, true, true, 211, 96},
                      NarrowCase{"pictureAndVideo", true, false, true, false, false, 225, 96},
                      NarrowCase{"picture", true, false, false, false, false, 115, 96},
                      NarrowCase{"album", true, true, false, false, false, 115, 122},
                      NarrowCase{"audioBlock", false, false, false, true, true, 101, 96},
                      NarrowCase{"video", false, false, true, false, false, 115, 96},
                      NarrowCase{"audioAsIconOnly", false, false, false, true, false, -1, 0},
                      NarrowCase{"none", false, false, false, false, false, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The marks are placed from right to left: the address first, then the location icon, then the
// music icon. Each one depends on the left edge of the one before it.
TEST_F(WrapLayoutTest, PositionAndMusicMarksLineUpRightAlignedUnderTheText) {
  auto r = message("在公园听歌");
  addAudio(*r);
  addPosition(*r, std::string("人民公园"));
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutWrapTest, NRMsgTextTypeTimeline);
  const double w = 400;
  layout->layoutPrimaryTextWrapWithWidth(w, {75, 20});

  // The wrap's top at 20 plus its inset of 10 puts the text at 30, and the marks follow 10 below
  // it.
  const double line = 30 + textSize(*r, NRMsgTextTypeTimeline, w).height + 10;
  const Size address = plainSize("人民公园", 14);
  expectRect(layout->addressRect(), Rect(Point{75 + w - address.width, line}, address), "address");
  expectRect(layout->locationIconRect(), Rect(Point{layout->addressRect().minX() - 3 - kLbsIcon.width, line}, kLbsIcon),
             "location");
  expectRect(layout->audioIconRect(),
             Rect(Point{layout->locationIconRect().minX() - 3 - kMusicIcon.width, line}, kMusicIcon), "music");
  // The audio is shown as the icon only, so its block stays empty. The two forms exclude each
  // other in this cell.
  EXPECT_TRUE(layout->audioRect().isEmpty());
  // The wrap reserves the marks' line.
  const double bottom = std::max({layout->addressRect().maxY(), layout->audioIconRect().maxY()});
  // The wrap leaves its own origin in the cell rectangle, while the width is the 480 given at
  // creation and not the 400 of the wrap. The height counts from the wrap's top, hence the - 20.
  expectRect(layout->cellRect(), Rect(75, 20, kWInMsgDetailedCellLayoutWrapTest, bottom + 10 - 20), "wrap height");
}

// The merchant's name is preferred, an empty one counts as absent, and with neither text a single
// space keeps the address measurable.
TEST_F(WrapLayoutTest, AddressTextFallsBackAndIsCappedAtTwelveCharacters) {
  struct Case {
    std::optional<std::string> merchant, address;
    std::string shown;
  };
  const std::string longName = "一个名字特别特别特别特别长的地方在这里";
  // The last sample is exactly twelve characters long. The cap is a width measured from such a
  // sample, so the expected width is the sample's and not that of the cut name.
  for (const Case& c : {Case{std::string(""), std::string("北京路1号"), "北京路1号"},
                        Case{std::nullopt, std::nullopt, " "},
                        Case{longName, std::nullopt, "十二个字符有多长啊亲爱的"}}) {
    auto r = message("位置");
    addPosition(*r, c.merchant, c.address);
    auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutWrapTest, NRMsgTextTypeTimeline);
    layout->layoutLocationAddress(400, {0, 0});
    EXPECT_DOUBLE_EQ(layout->addressRect().width(), plainSize(c.shown, 14).width) << c.shown;
    // Capped or not, the address stays aligned to the right end of the column.
    EXPECT_DOUBLE_EQ(layout->addressRect().maxX(), 400) << c.shown;
  }
}

// Time and origin share a line with the address in a narrow cell. If the origin runs into the
// location icon, the icon and the address give way to the right.
TEST_F(WrapLayoutTest, OriginOnTheAddressLinePushesTheLocationMarkRight) {
  auto r = message("定位");
  addPosition(*r, std::string("一个很长很长的商户名字"));
  r->setShowSource(std::string("一个名字非常非常非常非常长的第三方客户端应用程序"));
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, 300, NRMsgTextTypeTimeline);
  layout->setLbsAddressFontSize(14);
  layout->layoutPrimaryTextWrapWithWidth(210, {75, 20});
  // Both rectangles are taken before the origin is placed, because that step moves them.
  const Rect icon = layout->locationIconRect();
  const Rect address = layout->addressRect();
  // The time has to be placed before the origin, which continues to the right of it on the same
  // line.
  layout->layoutPostTimeFrame();
  // The collision only exists while both stand on one line, so the test stops if the time went
  // elsewhere.
  ASSERT_DOUBLE_EQ(layout->postTimeRect().minY(), address.minY());
  layout->layoutPostOriginFrame();
  ASSERT_GT(layout->postOriginRect().maxX() + 0, icon.minX());
  // The shift is the overlap plus a gap of 10: an origin ending 20 past the icon's left edge would
  // push it by 30.
  const double t = layout->postOriginRect().maxX() - icon.minX() + 10;
  expectRect(layout->locationIconRect(), icon.offsetBy(t, 0), "icon");
  // The address loses at its left what it is moved by, so its right edge stays in place and it
  // does not leave the cell.
  expectRect(layout->addressRect(), Rect(address.minX() + t, address.minY(), address.width() - t, address.height()),
             "address");
}

TEST_F(WrapLayoutTest, PlainRepostOfTextOnlyGetsABackgroundFiveTaller) {
  auto original = message("被转发的文字", 2);
  auto r = message("转发说");
  r->setRefMsgRecord(original);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutWrapTest, NRMsgTextTypeTimeline);
  layout->layoutGuestTimelineCellWithWidth(kWInMsgDetailedCellLayoutWrapTest);

  auto nested = layout->refMsgDetailedCellLayout();
  ASSERT_TRUE(nested);
  // The nested layout has a text type of its own for reposts, so the reposted text has to be
  // measured in that style.
  EXPECT_EQ(nested->textType(), NRMsgTextTypeTimelineRepost);
  const Point p{15, layout->msgContentRect().maxY() + 10};
  // The nested plain wrap insets again by 15 and 10.
  const Size refText = textSize(*original, NRMsgTextTypeTimelineRepost, kWInMsgDetailedCellLayoutWrapTest - 30 - 30);
  expectRect(layout->refMsgContentRect(), Rect(p.x + 15, p.y + 10, kWInMsgDetailedCellLayoutWrapTest - 60, refText.height), "ref text");
  expectRect(nested->cellRect(), Rect(p.x, p.y, kWInMsgDetailedCellLayoutWrapTest - 30, refText.height + 10 + 10), "nested cell");
  // The background is 5 taller than the nested cell, and the time below is measured from the
  // background and not from the nested cell.
  expectRect(layout->refMsgBgRect(), Rect(15, p.y, kWInMsgDetailedCellLayoutWrapTest - 30, nested->cellRect().height() + 5), "background");
  // With a repost the time goes below the wrapped cell.
  EXPECT_DOUBLE_EQ(layout->postTimeRect().minY(), layout->refMsgBgRect().maxY() + 10);
}

// The outer cell takes over the nested message's media rectangles as they are, since in this cell
// both use the same coordinates.
TEST_F(WrapLayoutTest, PrimaryRepostWithPictureCopiesTheNestedThumbnail) {
  auto original = message("原文", 2);
  addPicture(*original);
  addAudio(*original);
  auto r = message("转发");
  r->setRefMsgRecord(original);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutWrapTest, NRMsgTextTypeTimeline);
  // Set on the outer layout only; the layout passes it on to the nested one, which is checked
  // below.
  layout->setIsShowAudioInfo(true);
  layout->layoutPrimaryPageCellWithWidth(kWInMsgDetailedCellLayoutWrapTest);

  auto nested = layout->refMsgDetailedCellLayout();
  ASSERT_TRUE(nested);
  EXPECT_TRUE(nested->isShowAudioInfo());
  const double w = kWInMsgDetailedCellLayoutWrapTest - 75 - 15;
  const double refY = std::max(65.0, layout->msgContentRect().maxY()) + 5;
  const Point p{75 + 11, refY};
  // Audio block and picture of the reposted message, at the nested text's right edge.
  expectRect(layout->audioRect(), Rect(p.x + (w - 18) - 96, p.y + 10 + 6, 96, 85), "audio");
  // The picture stands directly left of the audio block, at 458 - 110 - 96 = 252.
  expectRect(layout->imageRect(), Rect(p.x + (w - 18) - 110 - 96, p.y + 10, 110, 91), "picture");
  EXPECT_TRUE(layout->audioIconRect().isEmpty());
  // The background starts 11 left of the nested text and takes exactly the nested cell's height,
  // without the extra 5 of the plain repost above.
  expectRect(layout->refMsgBgRect(), Rect(75, refY, kWInMsgDetailedCellLayoutWrapTest - 75 - 11, nested->cellRect().height()), "background");
}

// The wrap already reserves the address line and 10 below it, so the header adds nothing more. It
// also sets the cell's origin back to zero after the wrap left its own there.
TEST_F(WrapLayoutTest, HeaderHeightWithLocationKeepsTheWrappedHeight) {
  auto r = message("有位置的消息");
  addPosition(*r, std::string("图书馆"));
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutWrapTest, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(kWInMsgDetailedCellLayoutWrapTest);
  const double wrapBottom = layout->addressRect().maxY() + 10;
  EXPECT_DOUBLE_EQ(layout->cellRect().height(), wrapBottom);
  EXPECT_EQ(layout->cellRect().origin, (Point{0, 0}));
}

// The card is created with one width and laid out with another: the text uses 320 - 30 = 290,
// while the card's rectangle keeps the 300 from creation.
TEST_F(WrapLayoutTest, HotSpotCardMeasuresItsHeightFromTheInsetOrigin) {
  auto r = message("地图热点的消息");
  addPosition(*r, std::string("广场"));
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, 300, NRMsgTextTypeMapHotSpot);
  layout->layoutHotSpotTextWithWidth(320);
  const Size text = textSize(*r, NRMsgTextTypeMapHotSpot, 290);
  expectRect(layout->msgContentRect(), Rect(15, 10, 290, text.height), "text");
  // The record has a position, but the card is itself a place on the map and shows neither address
  // nor icon.
  EXPECT_TRUE(layout->addressRect().isEmpty());
  EXPECT_TRUE(layout->locationIconRect().isEmpty());
  // The height is the text's bottom plus 10, less the 10 of the card's own origin, so it comes to
  // the text's height plus 10.
  expectRect(layout->cellRect(), Rect(15, 10, 300, 10 + text.height + 10 - 10), "card");
}

}  // namespace
