// The photo album page's list: the waterfall's questions (columns, rows,
// sizes, cards), the load-more card and the pull that refreshes.
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "logic/NRManagerConfig.h"
#include "logic_facade/NRLogicService.h"
#include "pf/ui/ImageView.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRPhotoAlbumViewController.h"
#include "pictures_ui/NRPhotoAlbumWaterfallViewCell.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRPictureFlowMoreCell.h"
#include "pictures_ui/NRWaterfallLoadFailedViewCell.h"

namespace {

using nrfacade::facade;

// A record with picture info of its own is judged by its own sub type alone. Only without it does
// the referenced record count, and that one needs picture info too.
bool isGifRecord(const NRDataMsgRecord& r) {
  if (r.picInf()) return r.subCntType() == 1;
  const auto& ref = r.refMsgRecord();
  return ref && ref->picInf() && ref->subCntType() == 1;
}

}  // namespace

// ---- the album list's questions ----

int NRPhotoAlbumViewController::numberOfColumns() {
  // A failed first load and an empty album are both shown as a list of one column with one row,
  // holding a message card. The row count, width, height and cell methods test the same two
  // conditions and must stay in step with this one.
  if (isFirstLoadFailed() || isNoData()) return 1;
  return columns_.columnCount();
}

int NRPhotoAlbumViewController::numberOfRowsInColumn(int column) {
  if (isFirstLoadFailed() || isNoData()) return 1;
  return static_cast<int>(columns_.column(column).size());
}

double NRPhotoAlbumViewController::widthForRowAtInCol(int) {
  // The message card spans the whole list, while picture columns share one fixed width.
  if (isFirstLoadFailed() || isNoData()) return waterfallView_->waterfallView()->frame().size.width;
  return kColumnWidth;
}

double NRPhotoAlbumViewController::heightForRowAtIndexPath(const NRIndexPath& path) {
  if (isFirstLoadFailed() || isNoData()) return kEmptyRowHeight;
  auto item = getLayoutDataWithIndexPath(path);
  // A path with no item behind it takes no height, so the layout can go on without it.
  return item ? NRPhotoAlbumWaterfallViewCell::getCellHeight(item->imageSize) : 0;
}

int NRPhotoAlbumViewController::layoutDataAtIndexPath(const NRIndexPath& path) {
  auto item = getLayoutDataWithIndexPath(path);
  return item ? item->cellType : 0;
}

std::shared_ptr<NRWaterfallViewCell> NRPhotoAlbumViewController::waterfallTableViewCellForRowAtIndexPath(
    NRWaterfallTableView& view, const NRIndexPath& path) {
  const bool failed = isFirstLoadFailed();
  // When both conditions hold, the failure wins: the card then shows the load-failed style, not
  // the no-album one.
  if (failed || isNoData()) {
    auto cell =
        std::dynamic_pointer_cast<NRWaterfallLoadFailedViewCell>(view.dequeueReusableCellWithIdentifier(kLoadFailedCellId));
    if (!cell) cell = NRWaterfallLoadFailedViewCell::create(kLoadFailedCellId);
    cell->setStyle(failed ? NRWaterfallLoadFailedViewCell::kStyleLoadFailed : NRWaterfallLoadFailedViewCell::kStyleNoAlbum);
    return cell;
  }
  auto item = getLayoutDataWithIndexPath(path);
  // A missing item is treated as a picture, so the list still gets a cell, returned below before
  // anything is filled in.
  const int type = item ? item->cellType : NRPictureFlowData::kCellTypePicture;
  if (type == NRPictureFlowData::kCellTypeLoadMore) {
    auto cell = std::dynamic_pointer_cast<NRPictureFlowMoreCell>(view.dequeueReusableCellWithIdentifier(kLoadMoreCellId));
    if (!cell) cell = NRPictureFlowMoreCell::create(kLoadMoreCellId, NRPictureFlowMoreCell::kStyleFinished);
    auto s = identifying(currentId_);
    // The style is set on reused cells too, as the flags may have changed since the cell was last
    // shown. More data counts only while no refresh is running, and an unknown album passes false
    // for both.
    cell->setStyle(NRPictureFlowMoreCell::styleForList(s && s->isLoadFailed, s && s->hasMoreData && !s->isRefreshing));
    return cell;
  }
  if (type != NRPictureFlowData::kCellTypePicture) return nullptr;
  auto cell =
      std::dynamic_pointer_cast<NRPhotoAlbumWaterfallViewCell>(view.dequeueReusableCellWithIdentifier(kImageCellId));
  if (!cell) cell = NRPhotoAlbumWaterfallViewCell::create(kImageCellId);
  if (!item) return cell;
  // A dequeued cell still carries its previous picture's settings, so each one is written here,
  // false values included.
  cell->setIsProductNeed(item->isProductNeed);
  cell->setImageUrl(item->imageUrl);
  cell->setIsClip(item->isClipOfImage);
  cell->setIsGif(item->msgRecord && isGifRecord(*item->msgRecord));
  cell->layoutWithImageSize(item->imageSize);
  // indexPath_ names the card whose picture is in the pager or flying back. While it is null no
  // card is hidden, and a reused cell is made visible again.
  cell->imageView()->setHidden(indexPath_ && path.compare(indexPath_.get()));
  return cell;
}

void NRPhotoAlbumViewController::waterfallTableViewWillDisplayCell(NRWaterfallTableView&, NRWaterfallViewCell& cell,
                                                                   const NRIndexPath&) {
  // Only the load-more card reacts to coming on screen; picture and message cards leave here.
  if (cell.reuseIdentifier() != kLoadMoreCellId) return;
  // The album's own load checks whether one already runs.
  if (auto* more = dynamic_cast<NRPictureFlowMoreCell*>(&cell)) more->cameOnScreen(false, [this] { loadMoreData(); });
}

void NRPhotoAlbumViewController::waterfallTableViewWillUndisplayCell(NRWaterfallTableView&, NRWaterfallViewCell& cell,
                                                                     const NRIndexPath&) {
  if (cell.reuseIdentifier() != kLoadMoreCellId) return;
  // Counterpart of cameOnScreen(), so the card learns of both ends of its stay on screen.
  if (auto* more = dynamic_cast<NRPictureFlowMoreCell*>(&cell)) more->leftScreen();
}

void NRPhotoAlbumViewController::startRefresh() {
  // Passes false where loadMoreData() passes true, then also asks for what failed to be loaded
  // again.
  requestDataWithTopicId(currentId_, false);
  reloadWhatFailed(true);
}

void NRPhotoAlbumViewController::loadMoreData() { requestDataWithTopicId(currentId_, true); }

// Letting go of the list retries a failed load, provided the load-more card is on screen in its
// failed style. Without a recorded failure the visible cells are not even searched.
void NRPhotoAlbumViewController::scrollViewDidEndDragging(pf::ui::ScrollView&, bool) {
  auto s = identifying(currentId_);
  if (!s || !s->isLoadFailed) return;
  for (const auto& cell : waterfallView_->waterfallView()->visibleCells()) {
    auto more = std::dynamic_pointer_cast<NRPictureFlowMoreCell>(cell);
    if (!more || more->style() != NRPictureFlowMoreCell::kStyleFailed) continue;
    // With fewer than two entries in the order no request goes out, yet the search still ends at
    // this card.
    if (columns_.order().size() >= 2) {
      requestDataWithTopicId(currentId_, true);
      // Redrawing makes the load-more card take its style anew from the album's flags after the
      // request.
      waterfallView_->reloadData();
    }
    break;
  }
}

// The pictures the pager pages through: every card, in the list's order.
std::vector<NRRawImageElement> NRPhotoAlbumViewController::getMsgDataCacheForOriginalImageArray() {
  // The result is a copy of the list, so later changes to columns_ do not alter it.
  // rawImageClosed() casts such an element back to NRPictureFlowData to find its card.
  const auto& pictures = columns_.order();
  return {pictures.begin(), pictures.end()};
}
