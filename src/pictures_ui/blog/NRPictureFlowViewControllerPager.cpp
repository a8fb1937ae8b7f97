// The picture-blog page's original-picture pager: opened from a tapped
// picture, its guide, the pictures and the next pages it asks for, and the
// fly-back to the picture's card when it closes.
#include <algorithm>

#include "common/PicturePagerHost.h"
#include "foundation/NRConfig.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ImageView.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRPictureFlowDataCache.h"
#include "pictures_ui/NRPictureFlowImageCell.h"
#include "pictures_ui/NRPictureFlowViewController.h"

using pf::gfx::Rect;
using pf::gfx::Size;

// ---- pager ----

void NRPictureFlowViewController::waterfallTableViewDidSelectRowAtIndexPath(NRWaterfallTableView& view,
                                                                           const NRIndexPath& path) {
  // Works from the card on screen, since its picture and position are the start of the opening
  // animation. A path with no visible card does nothing.
  auto cell = pictures_ui::visibleCardAt<NRPictureFlowImageCell>(view.visibleCells(), path);
  if (!cell) return;
  auto item = getCellDataFromCache(path);
  if (!item) return;
  const auto flat = dataCache_->flatList();
  // The pager counts through one flat list, not columns and rows, so the tapped item's position
  // there becomes its index. The search compares pointers: it looks for this very item, not an
  // equal one.
  const auto it = std::find(flat.begin(), flat.end(), item);
  if (it == flat.end()) return;
  const int index = static_cast<int>(it - flat.begin());
  indexPath_ = NRIndexPath::indexPathWithCulume(path.column(), path.row());
  auto snapshot = cell->getImageOfImageView();
  if (!snapshot) return;
  // Hidden after the last early return, so a tap that opens nothing leaves the card as it was.
  cell->imageView()->setHidden(true);
  openRawImageView(index, snapshot,
                   pictures_ui::cardPictureOnPage(waterfallView_->frame(), 0, cell->getImageViewFrame(),
                                                  waterfallView_->contentOffset().y, snapshot->size()));
}

void NRPictureFlowViewController::openRawImageView(int index, const std::shared_ptr<const pf::gfx::Image>& image,
                                                   const Rect& rect) {
  // A pager that is already open is kept, and the new index and picture are ignored.
  if (!rawImageView_) {
    rawImageView_ = NRRawImageView::create(view()->bounds(), index, image, rect,
                                           std::static_pointer_cast<NRRawImageViewDelegate>(me()));
    auto s = identifying(currentChannelId_);
    // The pager gets the channel's state at opening; later changes reach it through getMoreFinish.
    rawImageView_->setIsHasMoreData(s && s->hasMoreData);
    view()->addSubview(rawImageView_);
  }
  if (NRConfig::isNeedShowRawImageGuide()) showRawImageGuideView();
}

void NRPictureFlowViewController::showRawImageGuideView() {
  if (guideView_) return;
  guideView_ = NRRawImageGuideView::create(view()->bounds());
  guideView_->setRawImageGuideViewDelegate(std::static_pointer_cast<NRRawImageGuideViewDelegate>(me()));
  view()->addSubview(guideView_);
  // Recorded as soon as the guide is shown, not when it is closed.
  NRConfig::saveHadShownRawImageGuide();
}

void NRPictureFlowViewController::closeRawImageGuideView() {
  if (!guideView_) return;
  guideView_->removeFromSuperview();
  guideView_.reset();
}

void NRPictureFlowViewController::rawImageGuideViewClosed() { closeRawImageGuideView(); }

// The pager asks for further pictures here. A load it starts is an ordinary next page of the
// current channel, so its result returns through getMsgDataFinish on failure or an empty list, and
// through subthreadHandleFinish once pictures are processed.
void NRPictureFlowViewController::getMoreData() {
  auto s = identifying(currentChannelId_);
  if (!s) return;
  pictures_ui::answerPagerForMore(s->isLoadingData, s->hasMoreData, rawImageView_.get(),
                                 [this] { requestMsgData(currentChannelId_, false); });
}

void NRPictureFlowViewController::rawImageClosed(const NRRawImageElement& element,
                                                 const std::shared_ptr<const pf::gfx::Image>& image, const Rect& rect,
                                                 bool isImageLoadFinish) {
  if (!pictures_ui::takeOffPager(rawImageView_)) return;
  auto closed = std::dynamic_pointer_cast<NRPictureFlowData>(element);
  // The user may have paged on since the tap, so the card is looked up anew from the picture shown
  // last. If the element is of another type, there is no card to return to.
  indexPath_ = closed ? pictures_ui::findPictureCard(*closed, kColumnCount,
                                                     [cache = dataCache_](int column) { return cache->columnList(column); })
                      : nullptr;
  // The picture's card is brought to the middle; it stays empty while the
  // picture flies to it.
  if (indexPath_) waterfallView_->scrollToRowAtIndexPath(*indexPath_, NRWaterfallTableView::kScrollPositionMiddle, false);
  // Raised before the reload, so that the cards are rebuilt with the flag already set; endFlyBack
  // lowers it.
  isAnimationForOriginalView_ = true;
  waterfallView_->reloadData();
  // Looked up after the scroll and the reload, as both can change which cards are visible.
  auto cell = indexPath_ ? pictures_ui::visibleCardAt<NRPictureFlowImageCell>(waterfallView_->visibleCells(), *indexPath_)
                         : nullptr;
  if (!cell || !closed) {
    // Nothing flies back: the picture shows again at once.
    endFlyBack();
    return;
  }
  // Touches are blocked during the flight, since scrolling or switching channels would move the
  // target card away. endFlyBack has to follow on every path, or the page would stay blocked.
  toolbar_->setUserInteractionEnabled(false);
  waterfallView_->setUserInteractionEnabled(false);
  const Size size = pictures_ui::flyBackSize(*closed, cell->imageView()->frame().size, isImageLoadFinish);
  const Rect target = pictures_ui::cardPictureOnPage(waterfallView_->frame(), 0, cell->getImageViewFrame(),
                                                     waterfallView_->contentOffset().y, size);
  // A view left from an earlier flight is removed before its pointer is overwritten; afterwards
  // nothing could take it off the page.
  if (animationView_) animationView_->removeFromSuperview();
  std::weak_ptr<NRPictureFlowViewController> weak = me();
  animationView_ = pictures_ui::startFlyBack(*view(), image, rect, target, kFlyBackAnimation, weak, [weak] {
    if (auto page = weak.lock()) page->animationDidStopForOpenRawImageView(true);
  });
}

void NRPictureFlowViewController::animationDidStopForOpenRawImageView(bool) {
  if (animationView_) animationView_->removeFromSuperview();
  animationView_.reset();
  endFlyBack();
}

// Shared end of both ways to close, with or without a flight. The flag is lowered before the
// reload so that the card gets its picture back.
void NRPictureFlowViewController::endFlyBack() {
  isAnimationForOriginalView_ = false;
  waterfallView_->setUserInteractionEnabled(true);
  toolbar_->setUserInteractionEnabled(true);
  waterfallView_->reloadData();
}

