/*
 * Spreads the pictures of message records over three columns of about equal height, for a
 * waterfall list. handleDataForWaterfall() empties the old state, takes at most one picture per
 * record, works out its sizes and adds it to the column that is shortest so far. The same item
 * also goes into order_, which keeps the order of the records, so both views share one object.
 * Readers reach the items by column and row.
 */
#include "pictures_ui/NRPhotoAlbumColumns.h"

#include <set>
#include <string>

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRPhotoAlbumWaterfallViewCell.h"
#include "pictures_ui/NRPictureFlowData.h"

using pf::gfx::Size;

namespace {

bool hasPicture(const NRDataMsgRecord* r) {
  return r && r->picInf() && r->picInf()->picUrl() && !r->picInf()->picUrl()->empty();
}

// The last path component; a trailing "/" is a component of its own.
std::string fileName(const std::string& url) {
  if (!url.empty() && url.back() == '/') return "/";
  const auto slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

// Ties go to the leftmost column: {100, 80, 80} gives 1. The result is -1 only when the
// comparisons fail, as with NaN, so callers test for it.
int shortest(const double h[3]) {
  if (h[0] <= h[1] && h[0] <= h[2]) return 0;
  if (h[1] <= h[0] && h[1] <= h[2]) return 1;
  if (h[2] <= h[0] && h[2] <= h[1]) return 2;
  return -1;
}

}  // namespace

void NRPhotoAlbumColumns::resetCache() {
  order_.clear();
  columns_.assign(kColumnCount, Items{});
  for (auto& c : columns_) c.reserve(30);
}

const NRPhotoAlbumColumns::Items& NRPhotoAlbumColumns::column(int c) const {
  static const Items kNone;
  return c >= 0 && c < columnCount() ? columns_[static_cast<std::size_t>(c)] : kNone;
}

std::shared_ptr<NRPictureFlowData> NRPhotoAlbumColumns::getLayoutDataWithIndexPath(const NRIndexPath& path) const {
  const Items& items = column(path.column());
  if (path.row() < 0 || static_cast<std::size_t>(path.row()) >= items.size()) return nullptr;
  return items[static_cast<std::size_t>(path.row())];
}

void NRPhotoAlbumColumns::handleDataForWaterfall(const std::vector<std::shared_ptr<NRDataMsgRecord>>& records) {
  resetCache();
  std::set<std::string> seen;
  double heights[kColumnCount] = {0, 0, 0};
  for (const auto& record : records) {
    if (!record) continue;
    const NRDataMsgRecord* source = nullptr;
    if (hasPicture(record.get()))
      source = record.get();
    else if (hasPicture(record->refMsgRecord().get()))
      source = record->refMsgRecord().get();
    if (!source) continue;
    const std::string url = *source->picInf()->picUrl();
    // Pictures count as the same by file name alone: a/1.jpg and b/1.jpg both give 1.jpg, and the
    // later one is dropped.
    if (!seen.insert(fileName(url)).second) continue;

    auto item = std::make_shared<NRPictureFlowData>();
    const auto& inf = *source->picInf();
    Size start{NRPhotoAlbumWaterfallViewCell::kUnknownPictureSize};
    item->isProductNeed = true;
    if (inf.picWidth() != 0 && inf.picHeight() != 0) {
      start = Size{static_cast<double>(inf.picWidth()), static_cast<double>(inf.picHeight())};
      item->isProductNeed = false;
    }
    Size fitted = start;
    // The call gets fitted by pointer and may change it; start keeps the size before fitting for
    // the line below.
    item->isClipOfImage = NRPhotoAlbumWaterfallViewCell::getImageHeightFromCell(&fitted);
    item->imageSizeWithoutClip =
        item->isClipOfImage ? NRPhotoAlbumWaterfallViewCell::getImageHeightWithoutClipFromCell(start) : fitted;
    item->imageSize = fitted;
    // The outer record is kept even when the picture came from the message it refers to.
    item->msgRecord = record;
    item->imageUrl = url;
    item->cellType = NRPictureFlowData::kCellTypePicture;
    const int c = shortest(heights);
    if (c >= 0) {
      columns_[static_cast<std::size_t>(c)].push_back(item);
      heights[c] += NRPhotoAlbumWaterfallViewCell::getCellHeight(fitted);
    }
    order_.push_back(item);
  }
  // The load-more item stands in a column but not in order_, so an empty order_ still means no
  // pictures.
  if (!order_.empty()) {
    auto more = std::make_shared<NRPictureFlowData>();
    more->cellType = NRPictureFlowData::kCellTypeLoadMore;
    more->imageSize = Size{236, 72};
    const int c = shortest(heights);
    if (c >= 0) columns_[static_cast<std::size_t>(c)].push_back(more);
  }
}
