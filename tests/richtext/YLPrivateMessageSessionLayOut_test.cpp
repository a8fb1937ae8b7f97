// Geometry of a private-message conversation row around its content.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "pf/gfx/Font.h"
#include "richtext/YLPrivateMessageSessionLayOut.h"

namespace {

using pf::gfx::Rect;
using pf::gfx::Size;

// The expected positions use the line height cut to a whole number. A fractional height would
// shift each rectangle below the time label and break the exact comparisons.
double lineHeight12() { return std::trunc(pf::gfx::Font::systemFont(12)->lineHeight()); }

// A content layout of fixed results that records what it was asked.
class FixedContent : public YLPrivateMessageContentLayout {
 public:
  FixedContent(Size size, Rect image, Rect audio) : size_(size), image_(image), audio_(audio) {}
  void setMsgFontSize(float size) override { fontSize = size; }
  void layoutWithViewWidth(std::int32_t width) override { laidOutWidth = width; }
  Size viewSize() const override { return size_; }
  Rect imageRect() const override { return image_; }
  Rect audioRect() const override { return audio_; }

  // Starts at 0 so that the 17 passed to the row is seen to arrive here.
  float fontSize = 0;
  // Starts at -1, a width no test passes, so an untouched value shows that no layout was asked
  // for.
  std::int32_t laidOutWidth = -1;

 private:
  Size size_;
  Rect image_;
  Rect audio_;
};

// Filled when the factory runs, not when it is made. An empty content pointer therefore means that
// the row never asked for a content layout.
struct Made {
  std::shared_ptr<NRDataMsgRecord> record;
  std::shared_ptr<FixedContent> content;
};

// In these tests msgBox 2 puts the row on the right, while 1 and 0 put it on the left.
std::shared_ptr<NRDataPrivateMsgRecord> privateMessage(std::int32_t msgBox) {
  auto record = std::make_shared<NRDataPrivateMsgRecord>();
  record->setMsgBox(msgBox);
  record->setMessageRecord(std::make_shared<NRDataMsgRecord>());
  return record;
}

// The returned function copies the sizes but also the bare pointer, so the Made it points to must
// outlive the last call. Each call overwrites what the previous one stored.
YLPrivateMessageContentLayoutFactory fixed(Size size, Rect image, Rect audio, Made* made) {
  return [=](const std::shared_ptr<NRDataMsgRecord>& record) {
    auto content = std::make_shared<FixedContent>(size, image, audio);
    made->record = record;
    made->content = content;
    return content;
  };
}

TEST(PrivateMessageRowTest, SentTextSitsRightOfCentreInItsBubble) {
  Made made;
  auto record = privateMessage(2);
  YLPrivateMessageSessionLayOut row(record, fixed({200, 40}, {}, {}, &made));
  row.layoutWithViewWidth(700, 17, 15);
  ASSERT_TRUE(made.content);
  EXPECT_EQ(made.record, record->messageRecord());
  // The content gets the view width less 147 points, here 553.
  EXPECT_EQ(made.content->laidOutWidth, 700 - 147);
  EXPECT_EQ(made.content->fontSize, 17);
  EXPECT_EQ(row.contentData(), made.content);
  EXPECT_TRUE(row.isRightSide());

  const double l12 = lineHeight12();
  EXPECT_EQ(row.timeLabelRect(), Rect(0, 5, 700, l12));
  // The icon keeps 10 points to the right edge: 700 - 10 - 40 = 650.
  EXPECT_EQ(row.faceIconRect(), Rect(650, 5 + l12 + 3, 40, 40));
  // The right edge of the content stays 17 points left of the icon, at 633, so a width of 200
  // starts it at 433.
  const Rect content(650 - 17 - 200, 5 + l12 + 6, 200, 40);
  EXPECT_EQ(row.contentViewRect(), content);
  // 20 points left of the content, 35 wider and 32 taller.
  EXPECT_EQ(row.bubbleRect(), Rect(content.minX() - 20, content.minY() - 6, 235, 72));
  // The retry button: 5 points left of the bubble, centred on it.
  EXPECT_EQ(row.reTryBtnRect(), Rect(row.bubbleRect().minX() - 32, row.bubbleRect().midY() - 13.5, 27, 27));
  EXPECT_EQ(row.reTryBtnRect().maxX(), row.bubbleRect().minX() - 5);
  // The bubble's bottom is cut to a whole number before the 8 points of space below are added.
  EXPECT_EQ(row.viewSize(), Size(700, std::trunc(row.bubbleRect().maxY()) + 8));
}

TEST(PrivateMessageRowTest, ReceivedPictureAndAudioUseTheTighterBubble) {
  struct Case {
    const char* name;
    Rect image, audio;
  };
  // Either a non-empty image or a non-empty audio rectangle selects this bubble. The size still
  // comes from viewSize, so the audio width of 98.75 has no effect on it.
  for (const Case& c : {Case{"picture", {0, 0, 75, 75}, {}}, Case{"audio", {}, {0, 0, 98.75, 25}}}) {
    SCOPED_TRACE(c.name);
    Made made;
    YLPrivateMessageSessionLayOut row(privateMessage(1), fixed({98, 75}, c.image, c.audio, &made));
    row.layoutWithViewWidth(600, 16, 15);
    EXPECT_FALSE(row.isRightSide());
    const double l12 = lineHeight12();
    EXPECT_EQ(row.faceIconRect(), Rect(10, 5 + l12 + 3, 40, 40));
    // Mirrors the right side: 10 + 40 for the icon and 17 for the gap give 67.
    const Rect content(67, 5 + l12 + 6, 98, 75);
    EXPECT_EQ(row.contentViewRect(), content);
    // The bubble starts 15 points left of the content. It measures 121 by 92 here, where the text
    // bubble's margins would give 133 by 107.
    EXPECT_EQ(row.bubbleRect(), Rect(52, content.minY() - 6, 98 + 25 - 2, 75 + 12 + 5));
    EXPECT_EQ(row.reTryBtnRect().minX(), row.bubbleRect().maxX() + 5);
    EXPECT_EQ(row.reTryBtnRect().midY(), row.bubbleRect().midY());
  }
}

TEST(PrivateMessageRowTest, ContentOnePointHighGetsABoxOfItsOwn) {
  const double l12 = lineHeight12();
  {
    Made made;
    // 453 is the full content width for a 600 point view (600 - 147), yet the replacement box
    // ignores it.
    YLPrivateMessageSessionLayOut row(privateMessage(2), fixed({453, 1}, {}, {}, &made));
    row.layoutWithViewWidth(600, 16, 15);
    // Right edge kept in place: 550 - 17.
    EXPECT_EQ(row.contentViewRect(), Rect(533 - 20, 5 + l12 + 6, 20, 30));
    // The usual text margins apply to the replacement box: 20 + 35 = 55 wide and 30 + 32 = 62
    // high.
    EXPECT_EQ(row.bubbleRect(), Rect(513 - 20, 5 + l12, 55, 62));
  }
  {
    Made made;
    YLPrivateMessageSessionLayOut row(privateMessage(0), fixed({453, 1}, {}, {}, &made));
    row.layoutWithViewWidth(600, 16, 15);
    // On the left the box is 20 high instead of 30, and it keeps its left edge at 67.
    EXPECT_EQ(row.contentViewRect(), Rect(67, 5 + l12 + 6, 20, 20));
    EXPECT_EQ(row.bubbleRect(), Rect(52, 5 + l12, 55, 52));
  }
}

TEST(PrivateMessageRowTest, RegisteredFactoryIsTheDefault) {
  Made made;
  // The factory is static state shared by all rows and holds a pointer to the local Made, so it
  // has to be cleared before this test returns.
  YLPrivateMessageSessionLayOut::setContentDataFactory(fixed({120, 30}, {}, {}, &made));
  auto row = YLPrivateMessageSessionLayOut::initWithPrivateMessage(privateMessage(2));
  row->layoutWithViewWidth(500, 16, 15);
  EXPECT_EQ(row->contentViewRect().size, Size(120, 30));
  ASSERT_TRUE(made.content);
  EXPECT_EQ(made.content->laidOutWidth, 353);

  // Laying out again makes a new content layout.
  auto first = made.content;
  // Holding the first layout keeps its address in use, so the inequality below can't fail through
  // reuse of the memory.
  row->layoutWithViewWidth(400, 16, 15);
  EXPECT_NE(made.content, first);
  EXPECT_EQ(made.content->laidOutWidth, 253);

  // Without a content layout the row shows the empty box.
  YLPrivateMessageSessionLayOut::setContentDataFactory(nullptr);
  auto bare = YLPrivateMessageSessionLayOut::initWithPrivateMessage(privateMessage(1));
  bare->layoutWithViewWidth(500, 16, 15);
  EXPECT_FALSE(bare->contentData());
  EXPECT_EQ(bare->contentViewRect().size, Size(20, 20));
}

}  // namespace
