// Waterfall items: picture sizing, the clip and the cell height.

#include <gtest/gtest.h>

#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRPictureFlowImageCell.h"

namespace {

using pf::gfx::Size;

TEST(PictureFlowData, PictureSizesAndClip) {
  struct Case {
    Size in, shown, unclipped;
    bool clipped;
  };
  // Widths above 216 are scaled down with the height in proportion, so 432x2000 halves to 216x1000
  // and 648x480 becomes a third, 216x160. Only then is the height limited to 706: exactly 706 does
  // not count as clipped, 707 does.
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
    // Both functions overwrite the size they are given, so each starts from its own copy of the
    // input.
    Size shown = c.in;
    EXPECT_EQ(NRPictureFlowImageCell::getImageHeightFromCell(&shown), c.clipped);
    EXPECT_EQ(shown, c.shown);
    Size unclipped = c.in;
    NRPictureFlowImageCell::getImageHeightWithoutClipFromCell(&unclipped);
    EXPECT_EQ(unclipped, c.unclipped);
  }
  // A null size is accepted and reported as not clipped.
  EXPECT_FALSE(NRPictureFlowImageCell::getImageHeightFromCell(nullptr));
}

TEST(PictureFlowData, CellHeightAndInitialState) {
  // The height is the sum of both heights and a fixed 48: 706 + 66 + 48 = 820. In the next check
  // the second width of 999 has no effect: 50 + 0 + 48 = 98.
  EXPECT_FLOAT_EQ(NRPictureFlowImageCell::getCellHeight({216, 706}, {216, 66}), 706 + 66 + 48);
  EXPECT_FLOAT_EQ(NRPictureFlowImageCell::getCellHeight({100, 50}, {999, 0}), 98);
  NRPictureFlowData item;
  EXPECT_EQ(item.cellType, NRPictureFlowData::kCellTypePicture);
  EXPECT_FALSE(item.imageUrl);
  EXPECT_FALSE(item.isClipOfImage || item.isProductNeed);
  NRPictureFlowIdentifyingData channel;
  // A new channel starts with more data expected and nothing loading, refreshing or failed.
  EXPECT_TRUE(channel.hasMoreData);
  EXPECT_FALSE(channel.isLoadingData || channel.isRefresh || channel.isRefreshNoData || channel.isLoadFailed);
  EXPECT_EQ(channel.offsetY, 0);
}

}  // namespace

#include "foundation/MessageRecords.h"
#include "pf/core/Bundle.h"
#include "pictures_ui/NRPictureKindTag.h"
#include "richtext/NRElement.h"

namespace {

TEST(PictureKindTag, ByMessageAndTextType) {
  struct Case {
    int type, textType, layoutType;
    const char* key;  // nullptr: no tag
  };
  // Neither number decides alone: text type 9 gives a retweet tag for type 2 but none for type 7,
  // and text type 12 gives a tag for type 5 but none for type 2. The layout's own message matters
  // as well.
  const Case cases[] = {
      {2, 9, 1, "str_rawimage_msgtype_retweet"},
      {2, 12, 1, nullptr},
      {5, 12, 1, "str_rawimage_msgtype_dialog"},
      {1, 9, 4, "str_rawimage_msgtype_dialog"},   // the layout's own message is a dialogue
      {7, 11, 1, "str_rawimage_msgtype_comment"},
      {7, 9, 1, nullptr},
      {1, 11, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " text type " << c.textType);
    NRDataMsgRecord msg, own;
    msg.setType(std::uint8_t(c.type));
    own.setType(std::uint8_t(c.layoutType));
    auto tag = tagElementArrayForMsg(msg, c.textType, &own);
    // Having no tag is an empty result, not an array without elements.
    if (!c.key) {
      EXPECT_FALSE(tag);
      continue;
    }
    ASSERT_TRUE(tag);
    // The size is asserted first because the checks below index both elements.
    ASSERT_EQ(tag->size(), 2u);
    EXPECT_EQ((*tag)[0]->type(), kNRElementTypeKindTag);
    EXPECT_EQ((*tag)[0]->text(), pf::core::Bundle::mainBundle()->localizedStringForKey(c.key));
    // If the lookup handed back the key for a missing string, the check above would still pass.
    // This one makes sure that a real text was found.
    EXPECT_NE((*tag)[0]->text(), std::optional<std::string>(c.key));
    EXPECT_EQ((*tag)[1]->type(), 0);
    // The second element is a single space, which follows the tag.
    EXPECT_EQ((*tag)[1]->text(), std::optional<std::string>(" "));
  }
}

}  // namespace
