// Waterfall items: picture sizing, the clip and the cell height.

#include <gtest/gtest.h>

#include "pictures_ui/NRPictureFlowData.h"

namespace {

using pf::gfx::Size;

TEST(PictureFlowData, PictureSizesAndClip) {
  struct Case {
    Size in, shown, unclipped;
    bool clipped;
  };
  const Case cases[] = {
      {{432, 2000}, {216, 706}, {216, 1000}, true},
      {{100, 50}, {100, 50}, {100, 50}, false},
      {{216, 706}, {216, 706}, {216, 706}, false},
      {{216, 707}, {216, 706}, {216, 707}, true},
      {{100, 900}, {100, 706}, {100, 900}, true},   // narrower: never enlarged, still clipped
      {{648, 480}, {216, 160}, {216, 160}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in.width << "x" << c.in.height);
    Size shown = c.in;
    EXPECT_EQ(NRPictureFlowImageCell::getImageHeightFromCell(&shown), c.clipped);
    EXPECT_EQ(shown, c.shown);
    Size unclipped = c.in;
    NRPictureFlowImageCell::getImageHeightWithoutClipFromCell(&unclipped);
    EXPECT_EQ(unclipped, c.unclipped);
  }
  EXPECT_FALSE(NRPictureFlowImageCell::getImageHeightFromCell(nullptr));
}

TEST(PictureFlowData, CellHeightAndInitialState) {
  EXPECT_FLOAT_EQ(NRPictureFlowImageCell::getCellHeight({216, 706}, {216, 66}), 706 + 66 + 48);
  EXPECT_FLOAT_EQ(NRPictureFlowImageCell::getCellHeight({100, 50}, {999, 0}), 98);
  NRPictureFlowData item;
  EXPECT_EQ(item.cellType, NRPictureFlowData::kCellTypePicture);
  EXPECT_FALSE(item.imageUrl);
  EXPECT_FALSE(item.isClipOfImage || item.isProductNeed);
  NRPictureFlowIdentifyingData channel;
  EXPECT_TRUE(channel.hasMoreData);
  EXPECT_FALSE(channel.isLoadingData || channel.isRefresh || channel.isRefreshNoData || channel.isLoadFailed);
  EXPECT_EQ(channel.offsetY, 0);
}

}  // namespace
