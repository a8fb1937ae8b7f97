// The album's column lists rebuilt from its records: picture sources
// (own or quoted), one card per file name, sizes, ties and the load-more card.
#include <gtest/gtest.h>

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRPhotoAlbumColumns.h"
#include "pictures_ui/NRPictureFlowData.h"

namespace {

using pf::gfx::Size;

// Feeds hand-built message records to the album's column layout and checks the cards that come
// out: which records yield a card, the column each lands in, its size, and where the load-more
// card goes. The records come from one helper, which attaches picture info only when given a URL,
// so a record made without one has no picture of its own. Each call to the layout rebuilds the
// columns from the records passed, and the checks then read both the flat order and the columns.
std::shared_ptr<NRDataMsgRecord> record(std::int64_t id, const std::string& url = "", int w = 0, int h = 0) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(id);
  if (!url.empty()) {
    auto pic = std::make_shared<NRDataPicInf>();
    pic->setPicUrl(url);
    pic->setPicWidth(w);
    pic->setPicHeight(h);
    r->setPicInf(pic);
  }
  return r;
}

TEST(AlbumColumnsTest, RecordsBecomeCardsInTheShortestColumn) {
  // Has no picture of its own, so the card takes the quoted record's: 432 x 300 scaled to width
  // 216 gives height 150.
  auto quoting = record(2);
  quoting->setRefMsgRecord(record(20, "http://p.test/a/quoted.jpg", 432, 300));
  auto bare = record(3);
  bare->setRefMsgRecord(record(30));
  const std::vector<std::shared_ptr<NRDataMsgRecord>> records = {
      record(1, "http://p.test/a/one.jpg", 216, 300),   // col 0
      quoting,                                          // col 1: the quoted picture, 216 x 150
      bare,                                             // no picture anywhere: skipped
      record(4, "http://p.test/b/one.jpg", 100, 100),   // same file name as 1: skipped
      record(5, "http://p.test/c/unknown.jpg", 0, 480), // col 2: the 216 x 160 box
      record(6, "http://p.test/c/tall.jpg", 1000, 5000),// col 1 (190 < 200 < 340): cut
  };
  NRPhotoAlbumColumns album;
  album.handleDataForWaterfall(records);
  ASSERT_EQ(album.columnCount(), 3);
  // Six records minus two skipped leave four. The load-more card sits in a column but is not
  // counted here, and stopping on a mismatch keeps the loop below from indexing past the end.
  ASSERT_EQ(album.order().size(), 4u);

  struct Want {
    std::int64_t msgId;
    const char* url;
    int column;
    Size size;
    // The height before the cut: 5000 * 216 / 1000 = 1080 for the tall picture, which is shown at
    // 706.
    Size unclipped;
    bool clipped;
    bool productNeed;
  };
  const Want wants[] = {
      {1, "http://p.test/a/one.jpg", 0, {216, 300}, {216, 300}, false, false},
      {2, "http://p.test/a/quoted.jpg", 1, {216, 150}, {216, 150}, false, false},
      {5, "http://p.test/c/unknown.jpg", 2, {216, 160}, {216, 160}, false, true},
      {6, "http://p.test/c/tall.jpg", 1, {216, 706}, {216, 1080}, true, false},
  };
  for (std::size_t i = 0; i < std::size(wants); ++i) {
    SCOPED_TRACE(wants[i].msgId);
    const auto& item = album.order()[i];
    EXPECT_EQ(item->msgRecord->msgId(), wants[i].msgId);
    EXPECT_EQ(item->imageUrl, wants[i].url);
    EXPECT_EQ(item->imageSize, wants[i].size);
    EXPECT_EQ(item->imageSizeWithoutClip, wants[i].unclipped);
    EXPECT_EQ(item->isClipOfImage, wants[i].clipped);
    EXPECT_EQ(item->isProductNeed, wants[i].productNeed);
    const auto& col = album.column(wants[i].column);
    // Compares pointers, so the column must hold the very same card object as the flat order, not
    // an equal copy.
    EXPECT_NE(std::find(col.begin(), col.end(), item), col.end());
  }
  // Heights 340, 190 + 746, 200: the load-more card ends column 2.
  ASSERT_EQ(album.column(2).size(), 2u);
  EXPECT_EQ(album.column(2).back()->cellType, NRPictureFlowData::kCellTypeLoadMore);
  EXPECT_EQ(album.column(2).back()->imageSize, (Size{236, 72}));
  EXPECT_EQ(album.getLayoutDataWithIndexPath(NRIndexPath(1, 1)), album.order()[3]);
  // Column 1 holds two cards and there are three columns, so this path and the next each point one
  // past the end and must give null.
  EXPECT_FALSE(album.getLayoutDataWithIndexPath(NRIndexPath(1, 2)));
  EXPECT_FALSE(album.getLayoutDataWithIndexPath(NRIndexPath(3, 0)));
}

TEST(AlbumColumnsTest, TiesGoToTheLowerColumnAndAnEmptyAlbumHasNoLoadMoreCard) {
  NRPhotoAlbumColumns album;
  EXPECT_EQ(album.columnCount(), 0);
  // Equal sizes make every placement a tie: cards 1 to 3 fill columns 0 to 2, card 4 returns to
  // column 0, and columns 1 and 2 then tie for the load-more card.
  album.handleDataForWaterfall({record(1, "u/1.jpg", 200, 200), record(2, "u/2.jpg", 200, 200),
                                record(3, "u/3.jpg", 200, 200), record(4, "u/4.jpg", 200, 200)});
  EXPECT_EQ(album.column(0).size(), 2u);  // card 1, then card 4
  EXPECT_EQ(album.column(0)[1]->msgRecord->msgId(), 4);
  EXPECT_EQ(album.column(1).size(), 2u);  // card 2, then the load-more card
  EXPECT_EQ(album.column(1)[1]->cellType, NRPictureFlowData::kCellTypeLoadMore);
  EXPECT_EQ(album.column(2).size(), 1u);

  // A record without a picture replaces the earlier content: the three columns remain, but the old
  // cards and the load-more card are gone.
  album.handleDataForWaterfall({record(9)});
  EXPECT_EQ(album.columnCount(), 3);
  EXPECT_TRUE(album.order().empty());
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(album.column(c).empty());
}

}  // namespace
