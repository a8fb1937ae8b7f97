// The photo album page's original-picture pager: opened from a tapped card,
// the pictures and the next pages it asks for, and the fly-back to the
// picture's card when it closes.
#include <algorithm>

#include "common/PicturePagerHost.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ImageView.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRPhotoAlbumViewController.h"
#include "pictures_ui/NRPhotoAlbumWaterfallViewCell.h"
#include "pictures_ui/NRPictureFlowData.h"

using pf::gfx::Rect;

// ---- the pager ----

void NRPhotoAlbumViewController::getMoreData() {
  // Without an entry for currentId_ the pager gets no answer at all. Otherwise the entry's loading
  // and has-more flags go along with a callback that runs the same request as loadMoreData().
  auto s = identifying(currentId_);
  if (!s) return;
  pictures_ui::answerPagerForMore(s->isLoadingData, s->hasMoreData, rawImageView_.get(),
                                 [this] { requestDataWithTopicId(currentId_, true); });
}

// Opens the pager on the tapped card. The index handed over is the card's position in
// columns_.order(), the same sequence getMsgDataCacheForOriginalImageArray() returns, so the two
// must keep the same order: the fifth picture opens as index 4, whatever its column and row.
void NRPhotoAlbumViewController::cellClicked(NRWaterfallTableView& view, const NRIndexPath& path) {
  auto cell = pictures_ui::visibleCardAt<NRPhotoAlbumWaterfallViewCell>(view.visibleCells(), path);
  if (!cell) return;
  auto item = getLayoutDataWithIndexPath(path);
  const auto& order = columns_.order();
  const auto it = std::find(order.begin(), order.end(), item);
  if (!item || it == order.end()) return;
  indexPath_ = NRIndexPath::indexPathWithCulume(path.column(), path.row());
  auto picture = cell->getImageForAnimation();
  if (!picture) return;
  // The card is left blank while its picture is in the pager. If the list is redrawn meanwhile,
  // the cell builder hides it again through indexPath_.
  cell->imageView()->setHidden(true);
  const Rect start =
      pictures_ui::cardPictureOnPage(waterfallView_->frame(), kListInset, cell->getImageViewFrame(),
                                     waterfallView_->waterfallView()->contentOffset().y, picture->size());
  openRawImageView(static_cast<int>(it - order.begin()), picture, start);
}

void NRPhotoAlbumViewController::openRawImageView(int index, const std::shared_ptr<const pf::gfx::Image>& image,
                                                  const Rect& rect) {
  // At most one pager stays on the page: an earlier one is taken off before its pointer is
  // overwritten.
  if (rawImageView_) rawImageView_->removeFromSuperview();
  rawImageView_ = NRRawImageView::create(view()->bounds(), index, image, rect,
                                         std::static_pointer_cast<NRRawImageViewDelegate>(me()));
  auto s = identifying(currentId_);
  rawImageView_->setIsHasMoreData(s && s->hasMoreData);
  view()->addSubview(rawImageView_);
}

void NRPhotoAlbumViewController::rawImageClosed(const NRRawImageElement& element,
                                                const std::shared_ptr<const pf::gfx::Image>& image, const Rect& rect,
                                                bool isImageLoadFinish) {
  if (!pictures_ui::takeOffPager(rawImageView_)) return;
  auto closed = std::dynamic_pointer_cast<NRPictureFlowData>(element);
  auto list = waterfallView_->waterfallView();
  // The user may have paged on since the tap, so the card is looked up again from the picture that
  // was showing at the end. A picture with no card leaves indexPath_ null.
  indexPath_ = closed ? pictures_ui::findPictureCard(*closed, columns_.columnCount(),
                                                     [this](int column) { return columns_.column(column); })
                      : nullptr;
  // The album is drawn again first (the card shows nothing while its
  // picture flies), then the card brought to the middle.
  waterfallView_->reloadData();
  if (indexPath_) list->scrollToRowAtIndexPath(*indexPath_, NRWaterfallTableView::kScrollPositionMiddle, false);
  // This must follow the scroll, since the search covers visible cards only. The scroll is not
  // animated, so the offset read for the target below is already final.
  auto card = indexPath_ ? pictures_ui::visibleCardAt<NRPhotoAlbumWaterfallViewCell>(list->visibleCells(), *indexPath_)
                         : nullptr;
  if (!card || !closed) {
    // Nothing flies back: the picture shows again at once.
    endFlyBack();
    return;
  }
  const Rect target = pictures_ui::cardPictureOnPage(
      waterfallView_->frame(), kListInset, card->getImageViewFrame(), list->contentOffset().y,
      pictures_ui::flyBackSize(*closed, card->imageView()->frame().size, isImageLoadFinish));
  if (animationView_) animationView_->removeFromSuperview();
  // The weak pointer keeps the animation from holding the page alive; if the page is gone by the
  // end, the callback does nothing.
  std::weak_ptr<NRPhotoAlbumViewController> weak = me();
  animationView_ = pictures_ui::startFlyBack(*view(), image, rect, target, kFlyBackAnimation, weak, [weak] {
    auto page = weak.lock();
    if (!page) return;
    if (page->animationView_) page->animationView_->removeFromSuperview();
    page->animationView_.reset();
    page->endFlyBack();
  });
}

void NRPhotoAlbumViewController::endFlyBack() {
  // The path is cleared before the reload because the cell builder hides a card according to it;
  // the other way round the picture would stay hidden.
  indexPath_.reset();
  waterfallView_->reloadData();
}

