#pragma once
// One item of a picture waterfall: the message, its laid-out text block, the
// picture's address and shown size (scaled to the column, clipped when very
// tall), and whether it is a picture item (0) or the load-more item (1).
// Also the loading state of one channel.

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

// The picture sizing of the waterfall's cells: see NRPictureFlowImageCell.h.
