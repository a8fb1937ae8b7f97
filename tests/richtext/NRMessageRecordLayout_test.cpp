// Geometry of timeline message views built on unit tables.
#include <gtest/gtest.h>

#include <cmath>

#include "LexerFixture.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/Font.h"
#include "richtext/NRLayOut.h"
#include "richtext/NRLexer.h"
#include "richtext/NRMessageRecordLayout.h"
#include "richtext/NRUnitTable.h"

namespace {

using pf::gfx::Rect;
using pf::gfx::Size;

// Rectangles below are computed with the same rounding towards zero as the layout, so they can be
// compared for equality.
double trunc(double v) { return std::trunc(v); }
double lineHeight(double size) { return pf::gfx::Font::systemFont(size)->lineHeight(); }
// Height of one line at font size 12, used by both the bottom row of a cell and the location line.
double L12() { return trunc(lineHeight(12)); }

std::shared_ptr<NRDataMsgRecord> message(const std::string& text) {
  // The lexer needs the prefix before it reads the text. It is static and isn't restored here, so
  // it stays set after the test.
  NRLexer::setShortLinkPrefix(richtext_test::kLinkPrefix);
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setContent(text);
  // The layout works from these elements, so a record given only its content string would have no
  // text to lay out.
  record->setElementArray(NRLexer::DoParseMsgText(text, richtext_test::makeDelegate()));
  return record;
}

void addPicture(NRDataMsgRecord& record) { record.setImageUrl("http://img.example/a.jpg"); }

void addVideo(NRDataMsgRecord& record) {
  auto video = std::make_shared<NRDataVideo>();
  video->setRealUrl("http://video.example/v.mp4");
  record.setVideo(video);
}

void addPosition(NRDataMsgRecord& record) {
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLatitude(39900000);
  gps->setLongitude(116400000);
  record.setGpsInfo(gps);
}

// The unit table the content makes for a text at a width and font size.
Size tableSize(const std::string& text, int width, double fontSize) {
  // Expected sizes come from the real text layout, so the tests check where the table is placed
  // and not how wide the glyphs are. The line height is cut to an int, as the content does for its
  // own tables.
  auto record = message(text);
  auto table = NRLayOut::LayoutElementArray(record->elementArray(), width, int(lineHeight(fontSize)),
                                            pf::gfx::Font::systemFont(fontSize));
  return table->getSize();
}

TEST(MessageRecordLayoutTest, OneLineOfTextWithFace) {
  const std::string text = "今天天气很好/微笑";
  auto layout = NRMessageRecordLayout::initWidthMsgRecord(message(text), true);
  // Width 600 leaves 550 for the body: the face takes 30 from x = 5, a gap of 5 puts the body at
  // 40, and 10 stay free on the right.
  layout->layoutWithViewWidth(600, 16, 15, false);
  layout->setThumbnailIsShow(true);

  const Size table = tableSize(text, 550, 16);
  // An empty table would let the sums below pass without any text being placed.
  ASSERT_GT(table.height, 0);
  const double head = trunc(lineHeight(16));
  EXPECT_EQ(layout->faceRect(), Rect(5, 8, 30, 30));
  EXPECT_EQ(layout->cellRect(), Rect(40, 8, 550, head + 5 + table.height + 5 + L12()));
  // The view is 16 higher than the cell: 8 above it and 8 below.
  EXPECT_EQ(layout->viewSize(), Size(600, layout->cellRect().height() + 16));

  const auto& cell = *layout->cellData();
  EXPECT_EQ(cell.headViewRect(), Rect(0, 0, 550, head));
  EXPECT_EQ(cell.contentViewRect(), Rect(0, head + 5, table.width, table.height));
  EXPECT_EQ(cell.buttomViewRect(), Rect(0, head + 5 + table.height + 5, 550, L12()));
  const auto& content = *cell.contentData();
  EXPECT_EQ(content.unitTableRect(), Rect(0, 0, table.width, table.height));
  EXPECT_EQ(content.msgRect(), content.unitTableRect());
  EXPECT_TRUE(content.imageRect().isEmpty());
  EXPECT_TRUE(content.gpsLabelRect().isEmpty());
  // Without a referenced message its rectangle is not empty at the origin but a strip of height 0
  // under the text, as wide as the text.
  EXPECT_EQ(content.refMsgRect(), Rect(0, table.height, table.width, 0));
  EXPECT_EQ(content.msgFontSize(), 16);
  EXPECT_EQ(content.refMsgFontSize(), 15);
}

TEST(MessageRecordLayoutTest, WithoutFaceTheBodyStartsAtTheEdge) {
  auto layout = NRMessageRecordLayout::initWidthMsgRecord(message("你好"), false);
  layout->setThumbnailIsShow(false);  // before the first layout: nothing happens
  EXPECT_FALSE(layout->cellData());
  layout->layoutWithViewWidth(400, 16, 15, false);
  EXPECT_TRUE(layout->faceRect().isEmpty());
  // Without the face the body moves left to x = 5 and keeps the 10 on the right: 400 - 5 - 10 =
  // 385.
  EXPECT_EQ(layout->cellData()->viewWidth(), 385);
  EXPECT_EQ(layout->cellRect().origin, (pf::gfx::Point{5, 8}));
  EXPECT_EQ(layout->viewSize().height, layout->cellRect().maxY() + 8);
}

TEST(MessageRecordLayoutTest, HidingThumbnailsDropsThePictureRow) {
  auto record = message("看这张照片");
  addPicture(*record);
  auto layout = NRMessageRecordLayout::initWidthMsgRecord(record, true);
  layout->layoutWithViewWidth(600, 16, 15, false);
  const auto& content = *layout->cellData()->contentData();
  const Rect text = content.unitTableRect();
  // A thumbnail is 75 square and sits 5 below the text, so the picture row adds 80 to the height.
  EXPECT_EQ(content.imageRect(), Rect(0, text.maxY() + 5, 75, 75));
  EXPECT_EQ(content.msgRect(), text.unionWith(content.imageRect()));
  const double shown = layout->viewSize().height;

  layout->setThumbnailIsShow(false);
  EXPECT_TRUE(layout->cellData()->contentData()->imageRect().isEmpty());
  EXPECT_EQ(layout->viewSize().height, shown - 80);
  const Rect cell = layout->cellRect();
  // Hiding what is already hidden must not take the 80 off a second time.
  layout->setThumbnailIsShow(false);
  EXPECT_EQ(layout->cellRect(), cell);
  EXPECT_EQ(layout->viewSize().height, shown - 80);

  // Showing again brings back the full height without another call to layoutWithViewWidth.
  layout->setThumbnailIsShow(true);
  EXPECT_EQ(layout->viewSize().height, shown);
}

TEST(MessageRecordLayoutTest, PicturesVideosAndLargePictures) {
  struct Case {
    const char* name;
    bool picture, video, large;
  };
  for (const Case& c : {Case{"picture and video", true, true, false}, Case{"video only", false, true, false},
                       Case{"large picture", true, true, true}, Case{"large mode, video only", false, true, true}}) {
    SCOPED_TRACE(c.name);
    auto record = message("视频和图片");
    if (c.picture) addPicture(*record);
    if (c.video) addVideo(*record);
    auto content = NRMessageRecordContentData::initWithMsgRecord(record);
    content->layoutWithViewWidth(500, c.large);
    const Rect text = content->unitTableRect();
    Rect image, video;
    // A large picture is a square as wide as the body and pushes the video out, so the video
    // rectangle stays empty even though the record has one. Large mode without a picture changes
    // nothing: the video keeps its 75 thumbnail at the left.
    if (c.picture && c.large) {
      image = Rect(0, text.maxY() + 5, 500, 500);
    } else if (c.picture) {
      image = Rect(0, text.maxY() + 5, 75, 75);
      video = Rect(85, text.maxY() + 5, 75, 75);  // 10 right of the picture, same row
    } else {
      video = Rect(0, text.maxY() + 5, 75, 75);
    }
    EXPECT_EQ(content->imageRect(), image);
    EXPECT_EQ(content->videoRect(), video);
    Rect all = text;
    if (!image.isEmpty()) all = all.unionWith(image);
    if (!video.isEmpty()) all = all.unionWith(video);
    EXPECT_EQ(content->msgRect(), all);
    // The view size is cut to whole points, while the rectangles above may keep fractions.
    EXPECT_EQ(content->viewSize(), Size(trunc(std::max(all.maxX(), text.maxX())), trunc(all.maxY())));
  }
}

TEST(MessageRecordLayoutTest, OwnPositionShowsALocationLine) {
  auto record = message("我在这里");
  addPosition(*record);
  auto content = NRMessageRecordContentData::initWithMsgRecord(record);
  content->layoutWithViewWidth(500, false);
  const Rect text = content->unitTableRect();
  // The 12-point icon is centred in the line, with the offset cut to a whole point: a line height
  // of 15 would give (15 - 12) / 2 = 1.5, so 1.
  EXPECT_EQ(content->gpsIconRect(), Rect(0, text.maxY() + 5 + trunc((L12() - 12) / 2), 12, 12));
  // The label starts after the icon and a gap of 5, at 12 + 5 = 17, and takes the rest of the
  // width: 500 - 17 = 483.
  EXPECT_EQ(content->gpsLabelRect(), Rect(17, text.maxY() + 5, 483, L12()));
  EXPECT_EQ(content->msgRect(), text.unionWith(content->gpsLabelRect()));

  // The location flag turns it off.
  auto hidden = NRMessageRecordContentData::initWithMsgRecord(record);
  // The flag is set before layout, which is when the location rectangles are worked out.
  hidden->setIsShowGpsInfo(false);
  hidden->layoutWithViewWidth(500, false);
  EXPECT_TRUE(hidden->gpsLabelRect().isEmpty());
  EXPECT_EQ(hidden->msgRect(), hidden->unitTableRect());
}

TEST(MessageRecordLayoutTest, ReferencedMessageTakesThePositionLine) {
  auto ref = message("原文/微笑在北京");
  addPosition(*ref);
  addPicture(*ref);
  auto record = message("转发一下");
  // Both messages have a position, to show that the outer one gives up its location line once it
  // refers to another message.
  addPosition(*record);
  record->setRefMsgRecord(ref);

  auto content = NRMessageRecordContentData::initWithMsgRecord(record);
  content->layoutWithViewWidth(500, false);
  // No location line of its own.
  EXPECT_TRUE(content->gpsLabelRect().isEmpty());
  const Rect msg = content->msgRect();
  EXPECT_EQ(msg, content->unitTableRect());

  // The referenced text is inset by 5 on both sides, so it is measured at 500 - 10 = 490, and with
  // the smaller default font size of 15.
  const Size refTable = tableSize("原文/微笑在北京", 490, 15);
  // The 10 is made of the gap of 5 between the two blocks and the block's own inner margin of 5;
  // the block itself therefore starts at msg.maxY() + 5.
  const Rect refText(5, msg.maxY() + 10, refTable.width, refTable.height);
  EXPECT_EQ(content->refUnitTableRect(), refText);
  const Rect refImage(5, refText.maxY() + 5, 75, 75);
  EXPECT_EQ(content->refImageRect(), refImage);
  const Rect body = refText.unionWith(refImage);
  EXPECT_EQ(content->refGpsIconRect(), Rect(5, body.maxY() + 5 + trunc((L12() - 12) / 2), 12, 12));
  // Same row as for an own position, moved in by the margin: 5 + 12 + 5 = 22 for the start, and
  // 500 - 22 - 5 = 473 for the width.
  EXPECT_EQ(content->refGpsLabelRect(), Rect(22, body.maxY() + 5, 473, L12()));
  const Rect withGps = body.unionWith(content->refGpsLabelRect());
  // The block always spans the full body width, however short its text, and adds 5 above and 5
  // below what it holds.
  EXPECT_EQ(content->refMsgRect(), Rect(0, msg.maxY() + 5, 500, withGps.height() + 10));
  EXPECT_EQ(content->viewSize(), Size(500, trunc(content->refMsgRect().maxY())));

  // Large-picture mode: the referenced picture spans the width less 10.
  content->layoutWithViewWidth(500, true);
  // The same content object is laid out again, so the second layout must replace the thumbnail
  // rectangle from the first.
  EXPECT_EQ(content->refImageRect(), Rect(5, content->refUnitTableRect().maxY() + 5, 490, 490));
}

TEST(MessageRecordLayoutTest, ReferencedTextThatLaysOutToNothingIsOnePointHigh) {
  auto ref = std::make_shared<NRDataMsgRecord>();
  // The list is empty but present, so a unit table is still made. A record with no list at all
  // gets no table, as the next test shows.
  ref->setElementArray(NRMakeList<std::shared_ptr<NRElement>>());
  auto record = message("转发");
  record->setRefMsgRecord(ref);
  auto content = NRMessageRecordContentData::initWithMsgRecord(record);
  content->layoutWithViewWidth(400, false);
  ASSERT_TRUE(content->refUnitTable());
  const Rect msg = content->msgRect();
  // The table has size 0 by 0, and the height is raised to 1. With the two margins the block
  // becomes 1 + 10 = 11 high.
  EXPECT_EQ(content->refUnitTableRect(), Rect(5, msg.maxY() + 10, 0, 1));
  EXPECT_EQ(content->refMsgRect(), Rect(0, msg.maxY() + 5, 400, 11));
}

TEST(MessageRecordLayoutTest, MessageWithoutTextGetsAOnePointTextRow) {
  auto record = std::make_shared<NRDataMsgRecord>();
  addPicture(*record);
  auto content = NRMessageRecordContentData::initWithMsgRecord(record);
  content->layoutWithViewWidth(300, false);
  EXPECT_FALSE(content->unitTable());
  // With no unit table the text row falls back to the full width and height 1, so the picture
  // starts at 1 + 5 = 6 and ends at 6 + 75 = 81, the height of the view.
  EXPECT_EQ(content->unitTableRect(), Rect(0, 0, 300, 1));
  EXPECT_EQ(content->imageRect(), Rect(0, 6, 75, 75));
  EXPECT_EQ(content->viewSize(), Size(300, 81));
}

TEST(MessageRecordLayoutTest, LongTextWrapsInsideTheBody) {
  const std::string text = "这是一条很长很长的微博消息/微笑，它会在正文的宽度里按字符换行，一直排到最后一个字符为止/大哭";
  auto layout = NRMessageRecordLayout::initWidthMsgRecord(message(text), true);
  layout->layoutWithViewWidth(300, 18, 15, false);
  const auto& content = *layout->cellData()->contentData();
  ASSERT_TRUE(content.unitTable());
  EXPECT_GE(content.unitTable()->unitLineArray().size(), 3u);
  // The 50 taken off for the face and margins applies at any view width: 300 - 50 = 250. This is
  // the wrapping limit; the text rectangle may be narrower, since lines seldom fill it exactly.
  EXPECT_EQ(content.unitTable()->width(), 250);
  EXPECT_EQ(content.unitTable()->lineHeight(), int(lineHeight(18)));
  EXPECT_LE(content.unitTableRect().width(), 250);
  EXPECT_EQ(content.unitTableRect().size, tableSize(text, 250, 18));
  // The nickname follows the message font size given to the layout, not the size for referenced
  // text.
  EXPECT_EQ(layout->cellData()->nickNameFontSize(), 18);
}

}  // namespace
