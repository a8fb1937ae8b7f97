#pragma once
// One item of a picture waterfall: the message, its laid-out text block, the
// picture's address and shown size (scaled to the column, clipped when very
// tall), and whether it is a picture item (0) or the load-more item (1).
// Also the loading state of one channel, and the picture and cell sizing of
// the waterfall's picture cells.

#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/gfx/Geometry.h"

class NRDataMsgRecord;
class NRMsgDetailedCellLayout;

class NRPictureFlowData : public pf::core::Object {
 public:
  static constexpr int kCellTypePicture = 0;
  static constexpr int kCellTypeLoadMore = 1;

  std::shared_ptr<NRMsgDetailedCellLayout> layout;
  std::shared_ptr<NRDataMsgRecord> msgRecord;
  std::optional<std::string> imageUrl;
  pf::gfx::Size imageSize;
  pf::gfx::Size imageSizeWithoutClip;
  bool isClipOfImage = false;
  bool isProductNeed = false;
  int cellType = kCellTypePicture;
};

class NRPictureFlowIdentifyingData : public pf::core::Object {
 public:
  bool hasMoreData = true;
  bool isLoadingData = false;
  bool isRefresh = false;
  bool isRefreshNoData = false;
  bool isLoadFailed = false;
  float offsetY = 0;
};

// The picture sizing of the waterfall's picture cells.
namespace NRPictureFlowImageCell {

inline constexpr double kPictureWidth = 216;
inline constexpr double kMaxPictureHeight = 706;
// A picture whose size the server did not send is shown in this box.
inline constexpr pf::gfx::Size kUnknownPictureSize{216, 160};

// Scales a wider picture to the column width (never enlarging) and clips its
// height to 706; returns whether it clipped.
bool getImageHeightFromCell(pf::gfx::Size* size);
// The same scaling without the clip.
void getImageHeightWithoutClipFromCell(pf::gfx::Size* size);
// Picture height + 24 + 12 + text height + 12.
float getCellHeight(pf::gfx::Size picture, pf::gfx::Size text);

}  // namespace NRPictureFlowImageCell
