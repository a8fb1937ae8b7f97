// The picture-blog page's list: the pull-to-refresh header, the lists as the
// layout pass left them, the waterfall's questions and the scrolling that
// pulls, refreshes and retries.
#include <cmath>

#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/UiTypes.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRPictureFlowDataCache.h"
#include "pictures_ui/NRPictureFlowImageCell.h"
#include "pictures_ui/NRPictureFlowMoreCell.h"
#include "pictures_ui/NRPictureFlowViewController.h"
#include "pictures_ui/NRPictureMsgLayout.h"
#include "pictures_ui/NRRefreshWaterfallHeaderView.h"
#include "pictures_ui/NRWaterfallLoadFailedViewCell.h"
#include "timeline_ui/MsgBodyView.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// ---- refresh header ----

void NRPictureFlowViewController::startRefresh() {
  // The flag is raised before the header check, so the channel counts as refreshing even when the
  // page has no header.
  if (auto s = identifying(currentChannelId_)) s->isRefresh = true;
  if (!refreshHeaderView_) return;
  refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateLoading);
  auto list = waterfallView_;
  pf::ui::View::animateWithDuration(0.3, [list] {
    // The inset makes room for the header to rest above the rows, and the offset scrolls it into
    // view. Without the inset the list would settle back over it.
    list->setContentInset(pf::gfx::EdgeInsets{kHeaderHeight, 0, 0, 0});
    list->setContentOffset(Point{list->contentOffset().x, -kHeaderHeight});
  });
  list->setContentOffset(Point{list->contentOffset().x, -kHeaderHeight}, true);
}

void NRPictureFlowViewController::resetHeaderStatus(std::int32_t channelId) {
  // Any channel's refresh may end here, but the header and inset belong to the channel on show, so
  // a background channel only has its flag cleared.
  if (auto s = identifying(channelId)) s->isRefresh = false;
  if (channelId != currentChannelId_ || !refreshHeaderView_) return;
  refreshHeaderView_->setCurrentDate();
  auto list = waterfallView_;
  pf::ui::View::animateWithDuration(
      0.8,
      [list] {
        // Only the top is changed, which keeps whatever the other three sides hold.
        auto inset = list->contentInset();
        inset.top = 0;
        list->setContentInset(inset);
        // The header slides away with the inset unless the user holds the list.
        if (!list->isDragging() && list->contentOffset().y < 0) list->setContentOffset(Point{list->contentOffset().x, 0});
      },
      [weak = std::weak_ptr<NRPictureFlowViewController>(me())](bool) {
        // A refresh started meanwhile keeps its loading header.
        auto page = weak.lock();
        if (!page || !page->refreshHeaderView_) return;
        // The current channel is looked up again because the user may have switched during the 0.8
        // seconds; the header must follow the channel now on show.
        auto s = page->identifying(page->currentChannelId_);
        if (!(s && s->isRefresh)) page->refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateNormal);
      });
}

// Brings the one shared header and inset in line with the given channel's own refresh flag, at
// once and without animation. An unknown channel counts as not refreshing.
void NRPictureFlowViewController::currentChannelIsRefreshing(std::int32_t channelId) {
  auto s = identifying(channelId);
  auto inset = waterfallView_->contentInset();
  if (s && s->isRefresh) {
    if (refreshHeaderView_) refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateLoading);
    inset.top = kHeaderHeight;
  } else {
    if (refreshHeaderView_) refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateNormal);
    inset.top = 0;
  }
  waterfallView_->setContentInset(inset);
}

void NRPictureFlowViewController::scrollViewDidScroll(pf::ui::ScrollView& scrollView) {
  // Only a finger's drag may change the state; movement made by code or by momentum leaves it as
  // it is.
  if (!scrollView.isDragging() || !refreshHeaderView_) return;
  // The cast cuts towards zero, and -78 belongs to neither branch, which stops flicker at the
  // threshold: -77.9 becomes -77 and gives normal, -78.6 becomes -78 and changes nothing, -79.2
  // becomes -79 and gives pulling.
  const int y = static_cast<int>(scrollView.contentOffset().y);
  const int state = refreshHeaderView_->state();
  if (state == NRRefreshWaterfallHeaderView::kStatePulling && y >= -77 && y < 0)
    refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateNormal);
  else if (state == NRRefreshWaterfallHeaderView::kStateNormal && y <= -79)
    refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStatePulling);
}

void NRPictureFlowViewController::scrollViewWillBeginDragging(pf::ui::ScrollView&) {
  // Starting to scroll in portrait puts an open or half-open strip away; the fixed landscape strip
  // stays.
  if (pf::ui::isPortrait(windowStatusOrientation()) && toolbar_ && toolbar_->frame().origin.x > kToolbarClosedX) {
    toolbar_->setStyle(NRPictureFlowToolBar::kStyleClosed);
    slideToolbar(kToolbarClosedX, NRPictureFlowToolBar::kStyleClosed);
  }
  auto s = identifying(currentChannelId_);
  // A drag starts from pulling, and the first small pull, say to y = -10, makes
  // scrollViewDidScroll turn it to normal. Passing -79 then turns it back. A channel that is
  // refreshing keeps its loading header.
  if (refreshHeaderView_ && !(s && s->isRefresh)) refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStatePulling);
}

void NRPictureFlowViewController::scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool) {
  // The offset at release decides, not the header's state: the list must be pulled further than
  // the header is high.
  if (scrollView.contentOffset().y < -kHeaderHeight && refreshHeaderView_) {
    refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateLoading);
    requestMsgData(currentChannelId_, true);
    askChannelsIfLacking();
  }
  auto s = identifying(currentChannelId_);
  // The rest is the retry after a failed load, and it needs the failed load-more card to be on
  // screen when the drag ends.
  if (!s || !s->isLoadFailed) return;
  for (const auto& cell : waterfallView_->visibleCells()) {
    auto more = std::dynamic_pointer_cast<NRPictureFlowMoreCell>(cell);
    if (!more || more->style() != NRPictureFlowMoreCell::kStyleFailed) continue;
    // The retry needs at least two pictures in the list. The reload then asks for the load-more
    // card again, so that its style follows the channel's new state.
    if (dataCache_->flatList().size() >= 2) {
      requestMsgData(currentChannelId_, false);
      waterfallView_->reloadData();
    }
    // A pass puts at most one load-more card in the columns, so the search ends at the first.
    break;
  }
}

// ---- lists ----

int NRPictureFlowViewController::getPerColumnCount(int column) const {
  return static_cast<int>(dataCache_->rowCount(column));
}

std::shared_ptr<NRPictureFlowData> NRPictureFlowViewController::getCellDataFromCache(const NRIndexPath& path) const {
  return dataCache_->item(path.column(), path.row());
}

double NRPictureFlowViewController::getPerCellHeight(const NRIndexPath& path) const {
  auto item = getCellDataFromCache(path);
  // A path outside the lists takes no room.
  if (!item) return 0;
  // The load-more card is 72 high; the picture rule would give it 48.
  if (item->cellType == NRPictureFlowData::kCellTypeLoadMore) return kLoadMoreRowHeight;
  // This is the same height rule the cache uses to pick the shortest column; if the two drift
  // apart, the columns end unevenly.
  const Size text = item->layout ? item->layout->cellRect().size : Size{};
  return NRPictureFlowImageCell::getCellHeight(item->imageSize, text);
}

void NRPictureFlowViewController::resetCache() { dataCache_->reset(); }

// ---- waterfall ----

int NRPictureFlowViewController::numberOfColumnsInWaterfallTableView(NRWaterfallTableView&) {
  // When the first load failed or a refresh brought nothing, the list becomes one column with one
  // full-width row. The column, row, width, height and cell answers all test the same two
  // conditions and must change together, or the list would ask for cells that do not fit the
  // layout it was given.
  return isFirstLoadFailed() || isNoDataForRefreshFinish() ? 1 : kColumnCount;
}

int NRPictureFlowViewController::waterfallTableViewNumberOfRowsIncolumn(NRWaterfallTableView&, int column) {
  if (isFirstLoadFailed() || isNoDataForRefreshFinish()) return 1;
  return getPerColumnCount(column);
}

double NRPictureFlowViewController::waterfallTableViewWidthForRowAtInCol(NRWaterfallTableView& view, int) {
  if (isFirstLoadFailed() || isNoDataForRefreshFinish()) return view.frame().size.width;
  return kColumnWidth;
}

double NRPictureFlowViewController::waterfallTableViewHeightForRowAtIndexPath(NRWaterfallTableView&,
                                                                             const NRIndexPath& path) {
  if (isFirstLoadFailed() || isNoDataForRefreshFinish()) return kEmptyRowHeight;
  return getPerCellHeight(path);
}

std::shared_ptr<NRWaterfallViewCell> NRPictureFlowViewController::waterfallTableViewCellForRowAtIndexPath(
    NRWaterfallTableView& view, const NRIndexPath& path) {
  // No data wins over a failed load when both hold, as the style below is chosen by this flag
  // alone.
  const bool noData = isNoDataForRefreshFinish();
  if (noData || isFirstLoadFailed()) {
    auto cell = std::dynamic_pointer_cast<NRWaterfallLoadFailedViewCell>(
        view.dequeueReusableCellWithIdentifier(kLoadFailedCellId));
    if (!cell) cell = NRWaterfallLoadFailedViewCell::create(kLoadFailedCellId);
    cell->setStyle(noData ? NRWaterfallLoadFailedViewCell::kStyleNoBroadcast
                          : NRWaterfallLoadFailedViewCell::kStyleLoadFailed);
    return cell;
  }
  auto item = getCellDataFromCache(path);
  // The lists may have been replaced or cleared since the rows were counted, so a path can point
  // at nothing.
  if (!item) return nullptr;
  if (item->cellType == NRPictureFlowData::kCellTypePicture) {
    auto cell = std::dynamic_pointer_cast<NRPictureFlowImageCell>(view.dequeueReusableCellWithIdentifier(kImageCellId));
    if (!cell) cell = NRPictureFlowImageCell::create(kImageCellId);
    cell->setIsProductNeed(item->isProductNeed);
    cell->setDataMsgRecord(item->layout ? item->layout->dataMsgRecord() : item->msgRecord);
    cell->setImageUrl(item->imageUrl);
    cell->setIsClip(item->isClipOfImage);
    Rect textRect = item->layout ? item->layout->cellRect() : Rect();
    // Fractions are cut so the text lies on whole points: 10.6 becomes 10.
    textRect = Rect(std::trunc(textRect.origin.x), std::trunc(textRect.origin.y), std::trunc(textRect.size.width),
                    std::trunc(textRect.size.height));
    // The text view is built anew for a reused cell too, since it belongs to this item's layout.
    auto text = MsgBodyView::initWithFrame(textRect, item->layout, nullptr);
    text->setSubView();
    cell->setTextView(text);
    cell->layoutSubviewsOfCell(item->imageSize, text->frame().size);
    // While a picture flies between the pager and the list, the card at that path hides its own,
    // so it is not seen twice. The value is set both ways because a reused cell may still be
    // hidden from earlier.
    const bool flying = isAnimationForOriginalView_ && indexPath_ && path.compare(indexPath_.get());
    cell->imageView()->setHidden(flying);
    return cell;
  }
  if (item->cellType == NRPictureFlowData::kCellTypeLoadMore) {
    auto cell = std::dynamic_pointer_cast<NRPictureFlowMoreCell>(view.dequeueReusableCellWithIdentifier(kLoadMoreCellId));
    if (!cell) cell = NRPictureFlowMoreCell::create(kLoadMoreCellId, NRPictureFlowMoreCell::kStyleLoading);
    auto s = identifying(currentChannelId_);
    // A running refresh counts as having no further page, and a channel without a state gives
    // false for both questions.
    cell->setStyle(NRPictureFlowMoreCell::styleForList(s && s->isLoadFailed, s && s->hasMoreData && !s->isRefresh));
    return cell;
  }
  return nullptr;
}

void NRPictureFlowViewController::waterfallTableViewWillDisplayCell(NRWaterfallTableView&, NRWaterfallViewCell& cell,
                                                                    const NRIndexPath&) {
  if (cell.reuseIdentifier() != kLoadMoreCellId) return;
  auto* more = dynamic_cast<NRPictureFlowMoreCell*>(&cell);
  if (!more) return;
  auto s = identifying(currentChannelId_);
  // The card is handed the loading flag together with the request for the next page; false asks
  // for more rather than a refresh.
  more->cameOnScreen(s && s->isLoadingData, [this] { requestMsgData(currentChannelId_, false); });
}

void NRPictureFlowViewController::waterfallTableViewWillUndisplayCell(NRWaterfallTableView&,
                                                                      NRWaterfallViewCell& cell, const NRIndexPath&) {
  if (cell.reuseIdentifier() != kLoadMoreCellId) return;
  if (auto* more = dynamic_cast<NRPictureFlowMoreCell*>(&cell)) more->leftScreen();
}

// The pictures the pager pages through: every card, in the list's order.
std::vector<NRRawImageElement> NRPictureFlowViewController::getMsgDataCacheForOriginalImageArray() {
  // The load-more card is missing from the flat list, so the pager gets pictures only.
  const auto pictures = dataCache_->flatList();
  return {pictures.begin(), pictures.end()};
}
