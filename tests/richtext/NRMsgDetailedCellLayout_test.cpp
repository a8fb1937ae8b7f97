// The message-detail layout, its footer and the re-layouts.
#include <gtest/gtest.h>

#include <tuple>

#include "CellLayoutFixture.h"
#include "foundation/NRUtils.h"
#include "richtext/NRMsgTextStyle.h"

using namespace cell_test;

namespace {

constexpr double kWInMsgDetailedCellLayoutTest = 480;
// The content column of the detail page, 480 less 15 on each side. It is also the width at which a
// reposted message is laid out.
constexpr double kC = kWInMsgDetailedCellLayoutTest - 30;

class DetailLayoutTest : public CellLayoutTest {};

// Runs body and footer together. The footer is placed on the time line that the body laid out, so
// it depends on the body having been done first.
TEST_F(DetailLayoutTest, TextOnlyDetailEndsTenBelowTheOriginLineAndTheFooterSitsOnIt) {
  auto r = message("今天天气真好，我们一起去公园散步吧。");
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeDetail);
  layout->layoutMsgAndFooterWithWidth(kWInMsgDetailedCellLayoutTest);

  const Size text = textSize(*r, NRMsgTextTypeDetail, kC);
  expectRect(layout->msgContentRect(), Rect(Point{15, 10}, text), "text");
  ASSERT_TRUE(layout->msgContentLayoutFrame());
  // The frame starts at zero because its place in the cell is carried by the text rectangle alone.
  EXPECT_EQ(layout->msgContentLayoutFrame()->frame().origin, (Point{0, 0}));
  EXPECT_TRUE(layout->imageRect().isEmpty());
  EXPECT_TRUE(layout->mapRect().isEmpty());

  // The first cell height (text + 10) places the detail time.
  const std::string time = NRUtils::buildMsgTime(r->time(), true);
  // The layout writes the time it formatted into the record. The relayout of the time later
  // compares against this stored text.
  EXPECT_EQ(r->showTimeforDetailContent(), time);
  // The text starts at 10, and the time follows 10 below its end.
  const double timeY = 10 + text.height + 10;
  expectRect(layout->postTimeRect(), Rect(Point{15, timeY}, plainSize(time, 14)), "time");
  const Size origin = plainSize("平板客户端", 14);
  expectRect(layout->postOriginRect(),
             Rect(layout->postTimeRect().maxX() + 10, timeY, origin.width, origin.height), "origin");

  // The footer is built from the right: the button ends at the margin, 465, and the count stands
  // 10 to its left.
  expectRect(layout->refreshButtonRect(), Rect(Point{kWInMsgDetailedCellLayoutTest - 15 - kRefreshButton.width, timeY}, kRefreshButton),
             "refresh");
  const Size count = plainSize(localized("msg_detail_comment_count") + "(0)", 13);
  expectRect(layout->refTimesRect(), Rect(Point{layout->refreshButtonRect().minX() - 10 - count.width, timeY}, count),
             "count");
  // The footer only makes the cell higher if the count reaches below the body, which already
  // includes 10 under the time and origin line.
  const double body = std::max(layout->postTimeRect().maxY(), layout->postOriginRect().maxY()) + 10;
  expectRect(layout->cellRect(), Rect(0, 0, kWInMsgDetailedCellLayoutTest, std::max(body, layout->refTimesRect().maxY())), "cell");
}

// Fixes the order picture, video, audio, map, address. Each part is placed from the bottom of the
// one before, so an error in one height moves everything below it.
TEST_F(DetailLayoutTest, MediaStackBelowTheTextInOrder) {
  auto r = message("图片、视频、音乐和位置都有。");
  addPicture(*r);
  addVideo(*r);
  addAudio(*r);
  addPosition(*r, std::string("咖啡馆"));
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeDetail);
  layout->layoutSubElementWithWidth(kWInMsgDetailedCellLayoutTest);

  const double textBottom = 10 + textSize(*r, NRMsgTextTypeDetail, kC).height;
  // Pictures are centred in the whole cell and not in the text column: (480 - 290) / 2 = 95.
  expectRect(layout->imageRect(), Rect((kWInMsgDetailedCellLayoutTest - kDetailImage.width) / 2, textBottom + 10, 290, 290), "image");
  const double imageBottom = textBottom + 10 + 290;
  expectRect(layout->videoRect(), Rect((kWInMsgDetailedCellLayoutTest - kDetailVideo.width) / 2, imageBottom + 10, 290, 290), "video");
  const double videoBottom = imageBottom + 10 + 290;
  // The audio bar ignores the side margins and runs over the full width.
  expectRect(layout->audioRect(), Rect(0, videoBottom + 10, kWInMsgDetailedCellLayoutTest, 48), "audio");
  const double audioBottom = videoBottom + 10 + 48;
  // The gap above the map is 15, unlike the 10 between the other parts.
  expectRect(layout->mapRect(), Rect(15, audioBottom + 15, kC, 80), "map");
  const double iconY = audioBottom + 15 + 80 + 10;
  expectRect(layout->locationIconRect(), Rect(Point{15, iconY}, kLbsIcon), "icon");
  // In the detail the address gets a full line's height, rounded up, rather than the measured size
  // used in the list cells.
  const double line = up(pf::gfx::Font::systemFont(14)->lineHeight());
  expectRect(layout->addressRect(), Rect(15 + kLbsIcon.width + 3, iconY, kC, line), "address");
  // The time goes under everything, the cell ends 10 below the origin line.
  EXPECT_DOUBLE_EQ(layout->postTimeRect().minY(), std::max(iconY + kLbsIcon.height, iconY + line) + 10);
  EXPECT_DOUBLE_EQ(layout->cellRect().height(),
                   std::max(layout->postTimeRect().maxY(), layout->postOriginRect().maxY()) + 10);
}

// An album has a fixed size of its own, and the micro group flag suppresses the audio although the
// record has one.
TEST_F(DetailLayoutTest, AlbumIsCentredAndMicroGroupMessagesShowNoAudio) {
  auto r = message("相册");
  addAlbum(*r);
  addAudio(*r);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, 481, NRMsgTextTypeDetail);
  layout->setIsInMicroGroup(true);
  layout->layoutSubElementWithWidth(481);
  const double textBottom = 10 + textSize(*r, NRMsgTextTypeDetail, 451).height;
  // At a width of 481 the album starts at (481 - 345) / 2 = 68.
  expectRect(layout->imageRect(), Rect(std::ceil((481.0 - 345) / 2), textBottom + 10, 345, 350), "album");
  EXPECT_TRUE(layout->audioRect().isEmpty());
}

// A repost shows the media of the reposted message in place of its own. The nested layout works
// from its own zero point here, and the outer one moves each of its rectangles into place.
TEST_F(DetailLayoutTest, RepostDropsOwnMediaAndNestsTheReposedMessageInTheCell) {
  auto original = message("这是被转发的原文，带一张图片。", 2);
  addPicture(*original);
  auto r = message("转发理由");
  addPicture(*r);
  addVideo(*r);
  addAudio(*r);
  r->setRefMsgRecord(original);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeDetail);
  // The own media are already gone after creation, before any layout call. They are removed from
  // the caller's record itself, so the record cannot be used afterwards to show them.
  EXPECT_FALSE(r->imageUrl());
  EXPECT_FALSE(r->video());
  EXPECT_FALSE(r->audio());
  layout->layoutSubElementWithWidth(kWInMsgDetailedCellLayoutTest);

  auto nested = layout->refMsgDetailedCellLayout();
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->textType(), NRMsgTextTypeDetailRepost);
  const Point at{15, layout->msgContentRect().maxY() + 10};
  // The nested detail body at width C, moved to (15, text bottom + 10).
  const Size refText = textSize(*original, NRMsgTextTypeDetailRepost, kC - 30);
  expectRect(layout->refMsgContentRect(), Rect(Point{at.x + 15, at.y + 10}, refText), "ref text");
  expectRect(layout->imageRect(), nested->imageRect().offsetBy(at.x, at.y), "ref image");
  // The picture is centred in the nested width of 450 and then moved by 15, so it starts at 15 +
  // (450 - 290) / 2 = 95.
  EXPECT_DOUBLE_EQ(layout->imageRect().minX(), at.x + (kC - kDetailImage.width) / 2);
  expectRect(layout->refPostTimeRect(), nested->postTimeRect().offsetBy(at.x, at.y), "ref time");
  Rect bg = nested->cellRect().offsetBy(at.x, at.y);
  // The background is 5 taller than the nested cell, and the outer time starts below this enlarged
  // rectangle.
  bg.size.height += 5;
  expectRect(layout->refMsgBgRect(), bg, "background");
  // The nested message has only a picture, so empty rectangles here also show that nothing of the
  // outer message's video and audio was left behind.
  EXPECT_TRUE(layout->videoRect().isEmpty());
  EXPECT_TRUE(layout->audioRect().isEmpty());
  EXPECT_DOUBLE_EQ(layout->postTimeRect().minY(), bg.maxY() + 10);
}

TEST_F(DetailLayoutTest, OriginIsCutToFifteenCharactersAndAbsentTextHasZeroHeight) {
  auto r = message("");
  // No element list at all, rather than an empty one: the text keeps its place and the column
  // width, has no height and gets no frame.
  r->setElementArray(nullptr);
  r->setShowSource(std::string("一个名字非常非常非常非常长的第三方客户端应用程序"));
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeDetail);
  layout->layoutSubElementWithWidth(kWInMsgDetailedCellLayoutTest);
  expectRect(layout->msgContentRect(), Rect(15, 10, kC, 0), "no text");
  EXPECT_FALSE(layout->msgContentLayoutFrame());
  // The sample has exactly fifteen characters. The limit is its width in the origin's font, so the
  // long name is expected to be as wide as the sample.
  EXPECT_DOUBLE_EQ(layout->postOriginRect().width(), plainSize("十五个字符有多长啊亲爱的姑娘们", 14).width);
  // The cap follows the origin's font size (the sample is measured per size).
  for (double size : {20.0, 11.0}) {
    auto other = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeDetail);
    // The size has to be set before the layout, as both the sample and the name are measured in
    // it.
    other->setPostOriginFontSize(size);
    other->layoutSubElementWithWidth(kWInMsgDetailedCellLayoutTest);
    EXPECT_DOUBLE_EQ(other->postOriginRect().width(), plainSize("十五个字符有多长啊亲爱的姑娘们", size).width) << size;
  }
}

// The relayout formats the time anew and compares it with the text stored in the record. Only a
// different text changes the rectangles.
TEST_F(DetailLayoutTest, ShowTimeRelayoutOnlyWhenTheTextChanges) {
  auto r = message("时间");
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(kWInMsgDetailedCellLayoutTest);
  const Rect time = layout->postTimeRect();
  const Rect origin = layout->postOriginRect();

  layout->relayoutMsgShowTime();  // same text
  EXPECT_EQ(layout->postTimeRect(), time);

  // The clock decides how the relative time reads, so moving it changes the text while the
  // record's time stays the same.
  clock_->advance(3 * 3600);  // "3 hours ago" instead of "2 minutes ago"
  layout->relayoutMsgShowTime();
  const std::string text = NRUtils::buildMsgTime(r->time(), false);
  EXPECT_EQ(r->showTime(), text);
  // The new time keeps its place and changes only its size; the origin then follows its right edge
  // on the same line.
  expectRect(layout->postTimeRect(), Rect(time.origin, plainSize(text, 14)), "new time");
  EXPECT_DOUBLE_EQ(layout->postOriginRect().minX(), layout->postTimeRect().maxX() + 10);
  EXPECT_DOUBLE_EQ(layout->postOriginRect().minY(), origin.minY());
}

// The relayout also reaches the reposted message, whose time and origin are kept as separate
// rectangles in the outer cell.
TEST_F(DetailLayoutTest, DetailTimeRelayoutMovesTheRepostsOriginWithItsTime) {
  auto original = message("原文", 2);
  // Half a minute old, so that two hours later its text is sure to be a different one.
  original->setTime(std::int32_t(kNow) - 30);
  auto r = message("转发");
  r->setRefMsgRecord(original);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeDetail);
  layout->layoutMsgAndFooterWithWidth(kWInMsgDetailedCellLayoutTest);
  const Rect refTime = layout->refPostTimeRect();
  const Rect refOrigin = layout->refPostOriginRect();
  clock_->advance(2 * 3600);
  layout->relayoutMsgShowTimeForDetailedContent();
  const std::string text = NRUtils::buildMsgTime(original->time(), true);
  EXPECT_EQ(original->showTimeforDetailContent(), text);
  expectRect(layout->refPostTimeRect(), Rect(refTime.origin, plainSize(text, 14)), "ref time");
  // The origin moves by the change of the time's right edge, so the gap between them stays as it
  // was.
  EXPECT_DOUBLE_EQ(layout->refPostOriginRect().minX(),
                   refOrigin.minX() + layout->refPostTimeRect().maxX() - refTime.maxX());
}

// The count is aligned to the right beside the refresh button, so a longer number has to grow to
// the left.
TEST_F(DetailLayoutTest, CountRelayoutKeepsTheRightEdge) {
  auto r = message("计数");
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeDetail);
  layout->layoutMsgAndFooterWithWidth(kWInMsgDetailedCellLayoutTest);
  const double right = layout->refTimesRect().maxX();
  r->setForwardTimes(12345);
  layout->relayoutDetailedMsgRefCountFrame();
  EXPECT_DOUBLE_EQ(layout->refTimesRect().maxX(), right);
  EXPECT_DOUBLE_EQ(layout->refTimesRect().width(), plainSize(localized("msg_detail_comment_count") + "(12345)", 13).width);
}

// A list cell with a picture, a video and a position: everything below the
// picture follows its real height.
struct ThumbnailCase {
  const char* name;
  Size thumbnail;
  Size expected;     // the picture's new size
  // Not zero only for pictures lower than 44, which are centred in a slot of that height.
  double moveDown;   // the picture's own move
  double delta;      // what everything below moves
};

class ThumbnailRelayoutTest : public CellLayoutTest, public ::testing::WithParamInterface<ThumbnailCase> {};

// The first layout reserves 91 for the picture. Once the real size is known, the difference is
// passed on to everything below it, while the text beside it keeps its place.
TEST_P(ThumbnailRelayoutTest, PartsBelowThePictureFollowIt) {
  const ThumbnailCase& c = GetParam();
  auto r = message("带图片的消息");
  addPicture(*r);
  addAudio(*r);
  addPosition(*r, std::string("公园"));
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(kWInMsgDetailedCellLayoutTest);
  // A copy of the whole layout, because the relayout changes the rectangles in place.
  const auto before = *layout;
  layout->relayoutWithImageThumbnail(c.thumbnail);

  expectRect(layout->imageRect(),
             Rect(Point{before.imageRect().minX(), before.imageRect().minY() + c.moveDown}, c.expected), c.name);
  EXPECT_DOUBLE_EQ(layout->cellRect().height(), before.cellRect().height() + c.delta) << c.name;
  for (auto [now, was] : {std::pair{layout->postTimeRect(), before.postTimeRect()},
                          std::pair{layout->postOriginRect(), before.postOriginRect()},
                          std::pair{layout->addressRect(), before.addressRect()},
                          std::pair{layout->locationIconRect(), before.locationIconRect()},
                          std::pair{layout->audioIconRect(), before.audioIconRect()}})
    expectRect(now, was.offsetBy(0, c.delta), c.name);
  EXPECT_EQ(layout->msgContentRect(), before.msgContentRect()) << c.name;
}

// A low picture sits (44 - 20) / 2 = 12 down in its slot, and the rest moves by 44 - 91 = -47. The
// tall one adds 150 - 91 = 59. The wide one is scaled to 301 * 390 / 1000 = 117.39, rounded up to
// 118, and adds 27.
INSTANTIATE_TEST_SUITE_P(
    Thumbnails, ThumbnailRelayoutTest,
    ::testing::Values(
        // 20 high: centred in a 44 slot (down 12); the rest moves by 20 - 91 + 24.
        ThumbnailCase{"low", {60, 20}, {60, 20}, 12, 20 - 91 + 24},
        ThumbnailCase{"tall", {100, 150}, {100, 150}, 0, 150 - 91},
        // Wider than the text (480 - 75 - 15 = 390): scaled down, height rounded up.
        ThumbnailCase{"wide", {1000, 301}, {390, std::ceil(301 * 390 / 1000.0)}, 0, std::ceil(301 * 390 / 1000.0) - 91}),
    [](const auto& info) { return std::string(info.param.name); });

// Two thumbnails in a row: the second is measured against what the first
// left (a low picture's 44-point slot included), so the same size twice
// changes nothing and the cell never grows past the picture it shows.
struct SecondThumbnailCase {
  const char* name;
  Size first, second;
  // Counted from the place before either call, so the offsets of two low pictures must not add up.
  double moveDown;  // the picture's offset from its first place
  double delta;     // the cell's growth over both calls
};

class SecondThumbnailTest : public CellLayoutTest, public ::testing::WithParamInterface<SecondThumbnailCase> {};

// Both expectations depend on the second thumbnail alone. A relayout that forgot the first one's
// slot or offset would shift the parts a little further with every call.
TEST_P(SecondThumbnailTest, TheCellFollowsOnlyTheLastThumbnail) {
  const SecondThumbnailCase& c = GetParam();
  auto r = message("带图片的消息");
  addPicture(*r);
  addPosition(*r, std::string("公园"));
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(kWInMsgDetailedCellLayoutTest);
  const auto before = *layout;
  layout->relayoutWithImageThumbnail(c.first);
  layout->relayoutWithImageThumbnail(c.second);
  expectRect(layout->imageRect(),
             Rect(Point{before.imageRect().minX(), before.imageRect().minY() + c.moveDown}, c.second), c.name);
  EXPECT_DOUBLE_EQ(layout->cellRect().height(), before.cellRect().height() + c.delta) << c.name;
  expectRect(layout->postTimeRect(), before.postTimeRect().offsetBy(0, c.delta), c.name);
  expectRect(layout->addressRect(), before.addressRect().offsetBy(0, c.delta), c.name);
}

// In lowThenLower the first picture sits (44 - 30) / 2 = 7 down and the second 12, not 19; the
// slot stays 44, so the second call moves nothing below. In tallThenLow the growth of 59 is taken
// back and the cell ends at 44 - 91 = -47.
INSTANTIATE_TEST_SUITE_P(
    Thumbnails, SecondThumbnailTest,
    ::testing::Values(SecondThumbnailCase{"lowTwice", {60, 20}, {60, 20}, 12, 44 - 91},
                      SecondThumbnailCase{"tallTwice", {100, 150}, {100, 150}, 0, 150 - 91},
                      SecondThumbnailCase{"lowThenLower", {60, 30}, {60, 20}, 12, 44 - 91},
                      SecondThumbnailCase{"lowThenTall", {60, 20}, {100, 150}, 0, 150 - 91},
                      SecondThumbnailCase{"tallThenLow", {100, 150}, {60, 20}, 12, 44 - 91}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty rectangles are moved like full ones, so a part that is not there still has a position.
// Whether it exists is told by its size and not by an origin of zero.
TEST_F(DetailLayoutTest, RepostWithoutMediaTakesTheReposedMessagesEmptyRectangles) {
  auto r = message("转发理由");
  r->setRefMsgRecord(message("没有图片的原文", 2));
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeDetail);
  layout->layoutSubElementWithWidth(kWInMsgDetailedCellLayoutTest);
  auto nested = layout->refMsgDetailedCellLayout();
  ASSERT_TRUE(nested);
  const Point at{15, layout->msgContentRect().maxY() + 10};
  // Each part of the reposted message, empty or not, moved by the offset.
  for (auto [mine, theirs, what] :
       {std::tuple{layout->imageRect(), nested->imageRect(), "image"},
        std::tuple{layout->videoRect(), nested->videoRect(), "video"},
        std::tuple{layout->audioRect(), nested->audioRect(), "audio"},
        std::tuple{layout->mapRect(), nested->mapRect(), "map"},
        std::tuple{layout->addressRect(), nested->addressRect(), "address"},
        std::tuple{layout->locationIconRect(), nested->locationIconRect(), "location icon"},
        std::tuple{layout->audioIconRect(), nested->audioIconRect(), "audio icon"}}) {
    EXPECT_TRUE(theirs.isEmpty()) << what;
    expectRect(mine, theirs.offsetBy(at.x, at.y), what);
  }
}

// A video takes its real height however low it is, with no slot of 44 around it. The reposted
// message's background changes by the same amount as the cell.
TEST_F(DetailLayoutTest, VideoThumbnailHasNoMinimumAndGrowsTheRepostBackground) {
  auto original = message("原文带视频", 2);
  addVideo(*original);
  auto r = message("转发");
  r->setRefMsgRecord(original);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(kWInMsgDetailedCellLayoutTest);
  const auto before = *layout;
  // Makes sure that the nested message's video was taken over, as there would be nothing to resize
  // otherwise.
  ASSERT_FALSE(before.videoRect().isEmpty());
  layout->relayoutWithVideoThumbnail({80, 20});
  expectRect(layout->videoRect(), Rect(before.videoRect().origin, Size{80, 20}), "video");
  // The cell shrinks by 91 - 20 = 71. A picture of that height would take only 47 away because of
  // its slot.
  const double d = 20 - 91;
  EXPECT_DOUBLE_EQ(layout->cellRect().height(), before.cellRect().height() + d);
  EXPECT_DOUBLE_EQ(layout->refMsgBgRect().height(), before.refMsgBgRect().height() + d);
  EXPECT_DOUBLE_EQ(layout->postTimeRect().minY(), before.postTimeRect().minY() + d);
}

}  // namespace

// The detail row of a repost: a picture lower than 44 points sits in its
// 44-point slot once; the same size again moves nothing, the referenced
// message's background grows with the row only once.
TEST_F(DetailLayoutTest, ARepostsLowPictureSettlesAfterOneRelayout) {
  auto ref = message("原文带一张很矮的图", 2);
  addPicture(*ref);
  auto r = message("转发");
  r->setRefMsgRecord(ref);
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeDetail);
  layout->layoutMsgAndFooterWithWidth(kWInMsgDetailedCellLayoutTest);
  const auto before = *layout;
  layout->relayoutWithImageThumbnail({80, 16});
  const auto once = *layout;
  EXPECT_DOUBLE_EQ(once.imageRect().height(), 16);
  // The picture is centred in its slot: (44 - 16) / 2 = 14.
  EXPECT_DOUBLE_EQ(once.imageRect().minY(), before.imageRect().minY() + 14);
  const double grown = once.cellRect().height() - before.cellRect().height();
  // The change is measured from the slot and not from the picture's 16, and it is negative, since
  // the space reserved before was far higher.
  EXPECT_DOUBLE_EQ(grown, 44 - before.imageRect().height());
  EXPECT_DOUBLE_EQ(once.refMsgBgRect().height() - before.refMsgBgRect().height(), grown);
  // Repeated several times, so that even a small drift in each call would add up and be seen.
  for (int i = 0; i < 3; ++i) layout->relayoutWithImageThumbnail({80, 16});
  EXPECT_EQ(layout->imageRect(), once.imageRect());
  EXPECT_EQ(layout->cellRect(), once.cellRect());
  EXPECT_EQ(layout->refMsgBgRect(), once.refMsgBgRect());
  EXPECT_EQ(layout->postTimeRect(), once.postTimeRect());
  EXPECT_EQ(layout->refreshButtonRect(), once.refreshButtonRect());
}

// The detail of a message (or of a repost) with a short text: a picture as
// the detail asks for it (at most 320) keeps its size under the text, and
// only a picture wider than the text's column (480 - 30 = 450; 420 for the
// reposted message's) is scaled down to it. The text's own lines are far
// narrower and do not narrow the picture.
TEST_F(DetailLayoutTest, APictureUnderAShortTextTakesTheTextsColumn) {
  struct Case {
    const char* name;
    bool repost;
    Size thumbnail;
    Size shown;
  };
  // Scaling keeps the proportions: 900 by 200 is halved to 450 by 100, and in a repost 840 by 100
  // is halved to 420 by 50.
  const std::vector<Case> cases = {
      {"wide", false, {320, 213}, {320, 213}},
      {"widerThanTheColumn", false, {900, 200}, {450, 100}},
      {"repostWide", true, {320, 213}, {320, 213}},
      {"repostWiderThanTheColumn", true, {840, 100}, {420, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto withPicture = message("图", 3);
    // Both names refer to the same record unless the case is a repost, where r becomes a new
    // message that holds the one with the picture.
    std::shared_ptr<NRDataMsgRecord> r = withPicture;
    if (c.repost) {
      r = message("转", 4);
      r->setRefMsgRecord(withPicture);
    }
    // The picture goes to the inner record and must be there before the layout is created from r.
    addPicture(*withPicture);
    auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWInMsgDetailedCellLayoutTest, NRMsgTextTypeDetail);
    layout->layoutMsgAndFooterWithWidth(kWInMsgDetailedCellLayoutTest);
    const Rect text = c.repost ? layout->refMsgContentRect() : layout->msgContentRect();
    // The test only proves something if the lines are much narrower than the pictures; a long text
    // would hide a wrong limit.
    ASSERT_LT(text.width(), 100);  // the lines of the short text
    const auto before = *layout;
    layout->relayoutWithImageThumbnail(c.thumbnail);
    // The shown pictures are all at least 44 high, so none is centred in a slot and the origin
    // stays where it was.
    expectRect(layout->imageRect(), Rect(before.imageRect().origin, c.shown), c.name);
    // 290 is the height reserved for a detail picture before its real size is known.
    EXPECT_DOUBLE_EQ(layout->cellRect().height(), before.cellRect().height() + c.shown.height - 290);
  }
}
