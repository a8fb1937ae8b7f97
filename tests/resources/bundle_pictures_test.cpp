// The pictures and the emoticon table that the libraries read from the
// bundle are there, and cells laid out with the shipped pictures put their
// parts where they belong.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "richtext/NRElement.h"
#include "richtext/NRFaceIconManager.h"
#include "richtext/NRLexer.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgTextStyle.h"
#include "richtext/NRRichTextConfig.h"

namespace {

using pf::gfx::Rect;
using pf::gfx::Size;
using Layout = NRMsgDetailedCellLayout;

// Cell width for the layout tests; a detail box 290 wide leaves 190, or 95 on each side.
constexpr double kW = 480;

// A missing picture gives a default Size, so it shows up as a size mismatch in the caller and not
// as a null dereference.
Size pictureSize(const std::string& name) {
  auto image = pf::gfx::imageNamed(name);
  return image ? image->size() : Size{};
}

TEST(BundlePicturesTest, EveryPictureTheCellLayoutsMeasureIsThere) {
  struct Case {
    std::string name;
    Size size;
  };
  // The sizes are compared exactly. The detail test further down relies on the 290 wide box, so
  // replacing that picture with one of another size means changing both places.
  const Case cases[] = {
      {Layout::kDetailDefaultImage, {290, 290}},      // the detail picture box
      {Layout::kDetailDefaultVideo, {290, 290}},      // the detail video box
      {Layout::kConversationDefaultImage, {110, 91}},  // a list thumbnail
      {Layout::kLocationIconImage, {12, 14}},
      {Layout::kMusicIconImage, {14, 14}},
      {Layout::kRefreshButtonImage, {32, 32}},
      {Layout::kRetweetButtonImage, {16, 16}},
      {Layout::kLetterArrowRightImage, {16, 16}},
      {Layout::kLetterArrowLeftImage, {16, 16}},
      {NRLexer::kWallSignImageName, {16, 16}},
      {MessageRecordTool::kVipMarkImageName, {16, 16}},
  };
  for (const Case& c : cases) {
    // The comparison prints only sizes; the trace adds which picture failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pictureSize(c.name), c.size);
  }
}

TEST(BundlePicturesTest, TheShippedEmoticonTableHasEveryCodeWithItsPicture) {
  auto bundle = pf::core::Bundle::mainBundle();
  ASSERT_TRUE(bundle);
  // A table read straight from the bundle, separate from the shared instance, whose count is
  // checked at the end.
  const NRFaceIconManager table = NRFaceIconManager::fromBundle(*bundle);
  const auto& codes = NRFaceIconManager::faceIconArray();
  // Together with the lookups in the loop, equal counts show that the table holds no codes beyond
  // those in faceIconArray().
  EXPECT_EQ(table.count(), codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(codes[i]);
    // The number of a code is its position in faceIconArray(): the first is 0, the next 1.
    // Inserting a code in the middle would shift the numbers after it, and a repeated code would
    // fail because one key cannot give two numbers.
    EXPECT_EQ(table.getFaceIconNumberByKey(codes[i]), std::int64_t(i));
    const auto name = table.getImageNameByKey(codes[i]);
    // Must hold before the name is dereferenced; the first code without a picture name ends the
    // whole test.
    ASSERT_TRUE(name);
    EXPECT_EQ(pictureSize(*name), (Size{24, 24}));
  }
  EXPECT_EQ(NRFaceIconManager::sharedInstance().count(), codes.size());
}

// Builds a message with one text element, an author and a source line, but no media. Each test
// adds its own attachments before it creates the layout.
std::shared_ptr<NRDataMsgRecord> message(const std::string& text) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(1);
  r->setTime(1'700'000'000);
  auto e = std::make_shared<NRElement>();
  e->setType(NRElementTypeText);
  e->setText(text);
  r->setElementArray(NRMakeList<std::shared_ptr<NRElement>>({e}));
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("xiaoming"));
  account->setNickName(std::string("小明"));
  r->setAccount(account);
  r->setShowSource(std::string("平板客户端"));
  return r;
}

class BundleCellTest : public ::testing::Test {
 protected:
  // Fixes the font size level at 2 so that the measured positions do not depend on a setting. The
  // source is static state shared by the process, so TearDown has to clear it or later tests would
  // inherit it.
  void SetUp() override { NRRichTextConfig::setTextFontSizeLevelSource([] { return 2; }); }
  void TearDown() override { NRRichTextConfig::setTextFontSizeLevelSource(nullptr); }
};

TEST_F(BundleCellTest, DetailPictureAndVideoAreCentredInTheCell) {
  auto r = message("图片和视频");
  r->setImageUrl(std::string("http://p.example/1.jpg"));
  auto video = std::make_shared<NRDataVideo>();
  video->setRealUrl(std::string("http://v.example/1"));
  r->setVideo(video);
  auto layout = Layout::initWithMsgRecord(r, kW, NRMsgTextTypeDetail);
  // The rects checked below are read only after this call has laid out the cell.
  layout->layoutMsgAndFooterWithWidth(kW);
  // With the width 480 the left edge is (480 - 290) / 2 = 95 and the right edge 480 - 95 = 385,
  // which leaves exactly the 290 of the box.
  EXPECT_DOUBLE_EQ(layout->imageRect().minX(), (kW - 290) / 2);
  EXPECT_DOUBLE_EQ(layout->imageRect().maxX(), kW - (kW - 290) / 2);
  EXPECT_DOUBLE_EQ(layout->videoRect().minX(), (kW - 290) / 2);
  // The refresh button sits at the right margin, the count left of it.
  EXPECT_DOUBLE_EQ(layout->refreshButtonRect().maxX(), kW - 15);
  // The edge check above could also hold for a rect without area, so the button must have a real
  // size as well.
  EXPECT_FALSE(layout->refreshButtonRect().isEmpty());
  // A lower bound on the gap: at least 10 must remain between the count and the button.
  EXPECT_LE(layout->refTimesRect().maxX(), layout->refreshButtonRect().minX() - 10);
}

TEST_F(BundleCellTest, MusicAndLocationMarksLineUpLeftOfTheAddress) {
  auto r = message("音乐和位置");
  auto audio = std::make_shared<NRDataAudio>();
  audio->setUrl(std::string("http://m.example/1.mp3"));
  r->setAudio(audio);
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLatitude(39'900'000);
  gps->setLongitude(116'400'000);
  gps->setMchtName(std::string("公园"));
  r->setGpsInfo(gps);
  auto layout = Layout::initWithMsgRecord(r, kW, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(kW);

  const Rect address = layout->addressRect(), pin = layout->locationIconRect(), note = layout->audioIconRect();
  // The parts must exist before their positions mean anything; a missing one ends the test here.
  ASSERT_FALSE(address.isEmpty());
  ASSERT_FALSE(pin.isEmpty());
  ASSERT_FALSE(note.isEmpty());
  // From left to right the order is note, pin, address, with gaps of 3. If the address began at
  // 100, the pin would end at 97, and the note 3 before the left edge of the pin.
  EXPECT_DOUBLE_EQ(pin.maxX() + 3, address.minX());
  EXPECT_DOUBLE_EQ(note.maxX() + 3, pin.minX());
  EXPECT_FALSE(note.intersects(address));
  EXPECT_FALSE(pin.intersects(address));
  // All on the address line, inside the cell.
  for (const Rect& r : {pin, note}) {
    // The marks share the top edge of the address and are not centred on it, so their height
    // matters only for the bottom limit checked next.
    EXPECT_DOUBLE_EQ(r.minY(), address.minY());
    EXPECT_LE(r.maxY(), layout->cellRect().maxY());
  }
}

}  // namespace
