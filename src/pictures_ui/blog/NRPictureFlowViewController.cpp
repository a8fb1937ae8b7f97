#include "pictures_ui/NRPictureFlowViewController.h"

#include <algorithm>
#include <cmath>

#include "app_shell/NRTipsView.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "app_shell/UINavigationControllerCustomAnimation.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/Bundle.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/NavigationController.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRPictureFlowDataCache.h"
#include "pictures_ui/NRPictureFlowImageCell.h"
#include "pictures_ui/NRPictureFlowMoreCell.h"
#include "pictures_ui/NRPictureMsgLayout.h"
#include "pictures_ui/NRRefreshWaterfallHeaderView.h"
#include "pictures_ui/NRWaterfallLoadFailedViewCell.h"
#include "timeline_ui/MsgBodyView.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// Hears the main-page engine and the channel lists for the page. The lists
// keep it weakly; the page owns it and unregisters it when it closes or goes.
class NRPictureFlowReports : public NRMessageEngineDelegate, public NRChannelMsgListManagerReportDelegate {
 public:
  explicit NRPictureFlowReports(std::weak_ptr<NRPictureFlowViewController> page) : page_(std::move(page)) {}

  void systemError(std::int32_t errCode) override {
    if (auto p = page_.lock()) p->systemError(errCode);
  }
  void refreshDataFinish(bool hasMore, std::int32_t errCode, std::int32_t, const pf::core::ObjectRef&) override {
    if (auto p = page_.lock()) p->refreshDataFinish(hasMore, errCode);
  }
  void getMoreDataFinish(bool hasMore, std::int32_t errCode, std::int32_t, const pf::core::ObjectRef&) override {
    if (auto p = page_.lock()) p->getMoreDataFinish(hasMore, errCode);
  }
  void ChannelMsgListManagerFailedToLoadList(std::int32_t channelId) override {
    if (auto p = page_.lock()) p->ChannelMsgListManagerFailedToLoadList(channelId);
  }
  void ChannelMsgListManagerDidLoadNextPage(std::int32_t count, bool hasMore, std::int32_t channelId) override {
    if (auto p = page_.lock()) p->ChannelMsgListManagerDidLoadNextPage(count, hasMore, channelId);
  }
  void ChannelMsgListManagerDidLoadFirstPage(std::int32_t count, bool hasMore, std::int32_t channelId) override {
    if (auto p = page_.lock()) p->ChannelMsgListManagerDidLoadFirstPage(count, hasMore, channelId);
  }

 private:
  std::weak_ptr<NRPictureFlowViewController> page_;
};

namespace {

using nrfacade::facade;

bool portrait(int orientation) { return pf::ui::isPortrait(orientation); }

Size screenSize() { return Size{768, 1024}; }
constexpr double kStatusBar = 20;

}  // namespace

MsgTypeParam NRPictureFlowViewController::mainPageKey() {
  MsgTypeParam key;
  key.timeLineType = 0;
  key.msgContentType = 4;
  key.msgSubType = 6;
  key.msgGroupId = 0;
  return key;
}

NRPictureFlowViewController::NRPictureFlowViewController(std::int32_t channelId)
    : currentChannelId_(channelId), dataCache_(NRPictureFlowDataCache::create()) {
  dataCache_->setCurrentChannelId(channelId);
}

NRPictureFlowViewController::~NRPictureFlowViewController() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&identifying_));
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(&identifying_));
  unregisterAll();
  dataCache_->setFinishHandler(nullptr);
  if (rawImageView_) rawImageView_->removeFromSuperview();
  rawImageView_.reset();
  guideView_.reset();
}

std::shared_ptr<NRPictureFlowViewController> NRPictureFlowViewController::me() {
  return std::static_pointer_cast<NRPictureFlowViewController>(shared_from_this());
}

int NRPictureFlowViewController::windowStatusOrientation() const { return statusBarOrientation(); }

// ---- channel state ----

void NRPictureFlowViewController::setIdentifyingForChannel(const std::vector<std::shared_ptr<NRDataChannel>>& channels) {
  if (!identifying_.count(0)) identifying_[0] = std::make_shared<NRPictureFlowIdentifyingData>();
  for (const auto& c : channels) {
    if (!c) continue;
    if (!identifying_.count(c->channelId()))
      identifying_[c->channelId()] = std::make_shared<NRPictureFlowIdentifyingData>();
  }
}

void NRPictureFlowViewController::setChannelMsgDelegate(const std::vector<std::shared_ptr<NRDataChannel>>& channels) {
  for (const auto& c : channels) {
    if (!c) continue;
    facade()->ChannelMsgListManagerAddDelegate(reports_, c->channelId(), kContentType);
    registeredChannels_.push_back(c->channelId());
  }
}

void NRPictureFlowViewController::removeChannelMsgDelegate(
    const std::vector<std::shared_ptr<NRDataChannel>>& channels) {
  for (const auto& c : channels) {
    if (!c) continue;
    facade()->ChannelMsgListManagerRemoveDelegate(reports_, c->channelId(), kContentType);
    registeredChannels_.erase(std::remove(registeredChannels_.begin(), registeredChannels_.end(), c->channelId()),
                              registeredChannels_.end());
  }
}

void NRPictureFlowViewController::unregisterAll() {
  if (!reports_) return;
  // Also the channels the strip no longer lists: nothing stays registered.
  for (auto id : std::vector<std::int32_t>(registeredChannels_))
    facade()->ChannelMsgListManagerRemoveDelegate(reports_, id, kContentType);
  registeredChannels_.clear();
  if (registered_) {
    registered_ = false;
    facade()->clearEngineByMsgTypeV2(mainPageKey(), NRConfig::unOfCurrentUser(), reports_);
  }
}

std::shared_ptr<NRPictureFlowIdentifyingData> NRPictureFlowViewController::identifying(std::int32_t channelId) const {
  auto it = identifying_.find(channelId);
  return it == identifying_.end() ? nullptr : it->second;
}

bool NRPictureFlowViewController::isNoDataForRefreshFinish() const {
  auto s = identifying(currentChannelId_);
  return s && s->isRefreshNoData;
}

bool NRPictureFlowViewController::isFirstLoadFailed() const {
  auto s = identifying(currentChannelId_);
  return s && s->isLoadFailed && dataCache_->flatList().empty();
}

// ---- loading ----

void NRPictureFlowViewController::startLoading() {
  auto channels = facade()->ChannelListManagerGetChannelList(kContentType);
  if (!channels.empty()) {
    toolbar_->setChannelArray(channels);
    setToolbarFrame(windowStatusOrientation(), false);
  }
  setIdentifyingForChannel(channels);
  setChannelMsgDelegate(channels);
  requestMainPageData(0);
  pf::core::NotificationCenter::defaultCenter().post(kChannelListClearedNotification);
  switchChannel(currentChannelId_);
  toolbar_->setChannelId(currentChannelId_);
}

void NRPictureFlowViewController::requestMsgData(std::int32_t channelId, bool isRefresh) {
  auto state = identifying(channelId);
  if (!state) {
    // A channel the list did not name yet (opened from a link) gets its record now.
    state = std::make_shared<NRPictureFlowIdentifyingData>();
    identifying_[channelId] = state;
  }
  if (state->isLoadingData) return;
  state->isLoadingData = true;
  state->isLoadFailed = false;
  if (isRefresh) {
    startRefresh();
    if (channelId == 0)
      requestMainPageData(2);
    else
      facade()->ChannelMsgListManagerLoadFirstPageWithChannelId(channelId, kContentType);
  } else {
    if (channelId == 0)
      requestMainPageData(3);
    else
      facade()->ChannelMsgListManagerLoadNextPageWithChannelId(channelId, kContentType);
  }
}

void NRPictureFlowViewController::requestMainPageData(int operation) {
  const auto host = NRConfig::unOfCurrentUser();
  switch (operation) {
    case 0:
      facade()->setEngineDelegateV2(reports_, mainPageKey(), host);
      registered_ = true;
      break;
    case 1:
      facade()->clearEngineByMsgTypeV2(mainPageKey(), host, reports_);
      registered_ = false;
      break;
    case 2:
      facade()->refreshDataV2(kPageSize, mainPageKey(), host, nullptr);
      break;
    case 3:
      facade()->getMoreDataV2(kPageSize, mainPageKey(), host, nullptr);
      break;
    default:
      break;
  }
}

std::vector<std::shared_ptr<NRDataMsgRecord>> NRPictureFlowViewController::getDataFromLogicService(
    std::int32_t channelId) {
  if (channelId == 0) return facade()->listOfMsgRecordForDataSource(mainPageKey(), NRConfig::unOfCurrentUser());
  return facade()->ChannelMsgListManagerGetChannelMsgList(channelId, kContentType);
}

void NRPictureFlowViewController::refreshDataFinish(bool hasMore, std::int32_t errCode) {
  resetHeaderStatus(0);
  getMsgDataFinish(hasMore, errCode, 0);
}

void NRPictureFlowViewController::getMoreDataFinish(bool hasMore, std::int32_t errCode) {
  getMsgDataFinish(hasMore, errCode, 0);
}

void NRPictureFlowViewController::systemError(std::int32_t errCode) {
  auto current = identifying(currentChannelId_);
  if (current && current->isRefresh) resetHeaderStatus(0);
  getMsgDataFinish(true, errCode, 0);
}

void NRPictureFlowViewController::ChannelMsgListManagerDidLoadFirstPage(std::int32_t, bool hasMore,
                                                                        std::int32_t channelId) {
  resetHeaderStatus(channelId);
  getMsgDataFinish(hasMore, 0, channelId);
}

void NRPictureFlowViewController::ChannelMsgListManagerDidLoadNextPage(std::int32_t, bool hasMore,
                                                                       std::int32_t channelId) {
  getMsgDataFinish(hasMore, 0, channelId);
}

void NRPictureFlowViewController::ChannelMsgListManagerFailedToLoadList(std::int32_t channelId) {
  auto current = identifying(currentChannelId_);
  if (current && current->isRefresh) resetHeaderStatus(channelId);
  getMsgDataFinish(true, 2, channelId);
}

void NRPictureFlowViewController::getMsgDataFinish(bool hasMore, std::int32_t errCode, std::int32_t channelId) {
  auto state = identifying(channelId);
  if (!state) return;
  if (errCode != 0) {
    state->isRefreshNoData = false;
    state->isLoadingData = false;
    state->isLoadFailed = true;
    if (waterfallView_) waterfallView_->reloadData();
    if (rawImageView_)
      rawImageView_->getMoreFinish(hasMore, errCode);
    else
      NRTipsView::shareInstance()->showFailedTips(
          pf::core::Bundle::mainBundle()->localizedStringForKey("str_net_error_retry"), 1.0, false);
    return;
  }
  state->isLoadFailed = false;
  state->hasMoreData = hasMore;
  if (channelId == currentChannelId_) {
    auto list = getDataFromLogicService(channelId);
    if (!list.empty()) {
      state->isRefreshNoData = false;
      dataCache_->processDataToWaterfallDataCache(list);
    } else {
      state->isRefreshNoData = true;
      state->isLoadingData = false;
      if (waterfallView_) waterfallView_->reloadData();
    }
  } else {
    state->isRefreshNoData = false;
    state->isLoadingData = false;
  }
}

void NRPictureFlowViewController::subthreadHandleFinish(std::int32_t channelId) {
  auto state = identifying(channelId);
  if (state) state->isLoadingData = false;
  if (channelId == currentChannelId_ && waterfallView_) waterfallView_->reloadData();
  if (rawImageView_) rawImageView_->getMoreFinish(state ? state->hasMoreData : false, 0);
}

void NRPictureFlowViewController::switchChannel(std::int32_t channelId) {
  if (channelId == currentChannelId_) {
    requestMsgData(channelId, true);
    return;
  }
  const Point offset = waterfallView_->contentOffset();
  if (auto old = identifying(currentChannelId_)) old->offsetY = static_cast<float>(offset.y);
  currentChannelId_ = channelId;
  dataCache_->setCurrentChannelId(channelId);
  if (!identifying(channelId)) identifying_[channelId] = std::make_shared<NRPictureFlowIdentifyingData>();
  resetCache();
  waterfallView_->reloadData();
  currentChannelIsRefreshing(channelId);
  waterfallView_->setContentOffset(Point{offset.x, identifying(channelId)->offsetY}, false);
  auto list = getDataFromLogicService(channelId);
  if (!list.empty())
    dataCache_->processDataToWaterfallDataCache(list);
  else
    requestMsgData(channelId, true);
}

void NRPictureFlowViewController::toolbarChannelButtonClicked(std::int32_t channelId) { switchChannel(channelId); }

// ---- refresh header ----

void NRPictureFlowViewController::startRefresh() {
  if (auto s = identifying(currentChannelId_)) s->isRefresh = true;
  if (!refreshHeaderView_) return;
  refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateLoading);
  auto list = waterfallView_;
  pf::ui::View::animateWithDuration(0.3, [list] {
    list->setContentInset(pf::gfx::EdgeInsets{kHeaderHeight, 0, 0, 0});
    list->setContentOffset(Point{list->contentOffset().x, -kHeaderHeight});
  });
  list->setContentOffset(Point{list->contentOffset().x, -kHeaderHeight}, true);
}

void NRPictureFlowViewController::resetHeaderStatus(std::int32_t channelId) {
  if (auto s = identifying(channelId)) s->isRefresh = false;
  if (channelId != currentChannelId_ || !refreshHeaderView_) return;
  refreshHeaderView_->setCurrentDate();
  auto list = waterfallView_;
  pf::ui::View::animateWithDuration(
      0.8,
      [list] {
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
        auto s = page->identifying(page->currentChannelId_);
        if (!(s && s->isRefresh)) page->refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateNormal);
      });
}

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
  if (!scrollView.isDragging() || !refreshHeaderView_) return;
  const int y = static_cast<int>(scrollView.contentOffset().y);
  const int state = refreshHeaderView_->state();
  if (state == NRRefreshWaterfallHeaderView::kStatePulling && y >= -77 && y < 0)
    refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateNormal);
  else if (state == NRRefreshWaterfallHeaderView::kStateNormal && y <= -79)
    refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStatePulling);
}

void NRPictureFlowViewController::scrollViewWillBeginDragging(pf::ui::ScrollView&) {
  if (portrait(windowStatusOrientation()) && toolbar_ && toolbar_->frame().origin.x > kToolbarClosedX) {
    toolbar_->setStyle(NRPictureFlowToolBar::kStyleClosed);
    slideToolbar(kToolbarClosedX, NRPictureFlowToolBar::kStyleClosed);
  }
  auto s = identifying(currentChannelId_);
  if (refreshHeaderView_ && !(s && s->isRefresh)) refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStatePulling);
}

void NRPictureFlowViewController::scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool) {
  if (scrollView.contentOffset().y < -kHeaderHeight && refreshHeaderView_) {
    refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateLoading);
    requestMsgData(currentChannelId_, true);
  }
  auto s = identifying(currentChannelId_);
  if (!s || !s->isLoadFailed) return;
  for (const auto& cell : waterfallView_->visibleCells()) {
    auto more = std::dynamic_pointer_cast<NRPictureFlowMoreCell>(cell);
    if (!more || more->style() != NRPictureFlowMoreCell::kStyleFailed) continue;
    if (dataCache_->flatList().size() >= 2) {
      requestMsgData(currentChannelId_, false);
      waterfallView_->reloadData();
    }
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
  if (!item) return 0;
  // The load-more card is 72 high; the picture rule would give it 48.
  if (item->cellType == NRPictureFlowData::kCellTypeLoadMore) return kLoadMoreRowHeight;
  const Size text = item->layout ? item->layout->cellRect().size : Size{};
  return NRPictureFlowImageCell::getCellHeight(item->imageSize, text);
}

void NRPictureFlowViewController::resetCache() { dataCache_->reset(); }

// ---- waterfall ----

int NRPictureFlowViewController::numberOfColumnsInWaterfallTableView(NRWaterfallTableView&) {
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
  if (!item) return nullptr;
  if (item->cellType == NRPictureFlowData::kCellTypePicture) {
    auto cell = std::dynamic_pointer_cast<NRPictureFlowImageCell>(view.dequeueReusableCellWithIdentifier(kImageCellId));
    if (!cell) cell = NRPictureFlowImageCell::create(kImageCellId);
    cell->setIsProductNeed(item->isProductNeed);
    cell->setDataMsgRecord(item->layout ? item->layout->dataMsgRecord() : item->msgRecord);
    cell->setImageUrl(item->imageUrl);
    cell->setIsClip(item->isClipOfImage);
    Rect textRect = item->layout ? item->layout->cellRect() : Rect();
    textRect = Rect(std::trunc(textRect.origin.x), std::trunc(textRect.origin.y), std::trunc(textRect.size.width),
                    std::trunc(textRect.size.height));
    auto text = MsgBodyView::initWithFrame(textRect, item->layout, nullptr);
    text->setSubView();
    cell->setTextView(text);
    cell->layoutSubviewsOfCell(item->imageSize, text->frame().size);
    const bool flying = isAnimationForOriginalView_ && indexPath_ && path.compare(indexPath_.get());
    cell->imageView()->setHidden(flying);
    return cell;
  }
  if (item->cellType == NRPictureFlowData::kCellTypeLoadMore) {
    auto cell = std::dynamic_pointer_cast<NRPictureFlowMoreCell>(view.dequeueReusableCellWithIdentifier(kLoadMoreCellId));
    if (!cell) cell = NRPictureFlowMoreCell::create(kLoadMoreCellId, NRPictureFlowMoreCell::kStyleLoading);
    auto s = identifying(currentChannelId_);
    int style = NRPictureFlowMoreCell::kStyleFinished;
    if (s && s->isLoadFailed)
      style = NRPictureFlowMoreCell::kStyleFailed;
    else if (s && s->hasMoreData && !s->isRefresh)
      style = NRPictureFlowMoreCell::kStyleLoading;
    cell->setStyle(style);
    return cell;
  }
  return nullptr;
}

void NRPictureFlowViewController::waterfallTableViewWillDisplayCell(NRWaterfallTableView&, NRWaterfallViewCell& cell,
                                                                    const NRIndexPath&) {
  if (cell.reuseIdentifier() != kLoadMoreCellId) return;
  auto* more = dynamic_cast<NRPictureFlowMoreCell*>(&cell);
  if (!more || more->style() != NRPictureFlowMoreCell::kStyleLoading) return;
  auto s = identifying(currentChannelId_);
  if (s && s->isLoadingData) return;
  if (more->indicatorView()) more->indicatorView()->startAnimating();
  requestMsgData(currentChannelId_, false);
}

void NRPictureFlowViewController::waterfallTableViewWillUndisplayCell(NRWaterfallTableView&,
                                                                      NRWaterfallViewCell& cell, const NRIndexPath&) {
  if (cell.reuseIdentifier() != kLoadMoreCellId) return;
  auto* more = dynamic_cast<NRPictureFlowMoreCell*>(&cell);
  if (more && more->style() == NRPictureFlowMoreCell::kStyleLoading && more->indicatorView())
    more->indicatorView()->stopAnimating();
}

// ---- pager ----

void NRPictureFlowViewController::waterfallTableViewDidSelectRowAtIndexPath(NRWaterfallTableView& view,
                                                                           const NRIndexPath& path) {
  std::shared_ptr<NRPictureFlowImageCell> cell;
  for (const auto& c : view.visibleCells()) {
    auto image = std::dynamic_pointer_cast<NRPictureFlowImageCell>(c);
    if (image && path.compare(image->indexPath().get())) {
      cell = image;
      break;
    }
  }
  if (!cell) return;
  auto item = getCellDataFromCache(path);
  if (!item) return;
  const auto flat = dataCache_->flatList();
  const auto it = std::find(flat.begin(), flat.end(), item);
  if (it == flat.end()) return;
  const int index = static_cast<int>(it - flat.begin());
  indexPath_ = NRIndexPath::indexPathWithCulume(path.column(), path.row());
  auto snapshot = cell->getImageOfImageView();
  if (!snapshot) return;
  cell->imageView()->setHidden(true);
  const Rect picture = cell->getImageViewFrame();
  const Rect list = waterfallView_->frame();
  const Rect start(list.origin.x + picture.origin.x, list.origin.y + picture.origin.y - waterfallView_->contentOffset().y,
                   snapshot->size().width, snapshot->size().height);
  openRawImageView(index, snapshot, start);
}

void NRPictureFlowViewController::openRawImageView(int index, const std::shared_ptr<const pf::gfx::Image>& image,
                                                   const Rect& rect) {
  if (!rawImageView_) {
    rawImageView_ = NRRawImageView::create(view()->bounds(), index, image, rect,
                                           std::static_pointer_cast<NRRawImageViewDelegate>(me()));
    auto s = identifying(currentChannelId_);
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
  NRConfig::saveHadShownRawImageGuide();
}

void NRPictureFlowViewController::closeRawImageGuideView() {
  if (!guideView_) return;
  guideView_->removeFromSuperview();
  guideView_.reset();
}

void NRPictureFlowViewController::rawImageGuideViewClosed() { closeRawImageGuideView(); }

std::vector<NRRawImageElement> NRPictureFlowViewController::getMsgDataCacheForOriginalImageArray() {
  std::vector<NRRawImageElement> out;
  for (const auto& item : dataCache_->flatList()) out.push_back(item);
  return out;
}

void NRPictureFlowViewController::getMoreData() {
  auto s = identifying(currentChannelId_);
  if (!s || s->isLoadingData) return;
  if (s->hasMoreData)
    requestMsgData(currentChannelId_, false);
  else if (rawImageView_)
    rawImageView_->getMoreFinish(false, 0);
}

void NRPictureFlowViewController::rawImageClosed(const NRRawImageElement& element,
                                                 const std::shared_ptr<const pf::gfx::Image>& image, const Rect& rect,
                                                 bool isImageLoadFinish) {
  if (!rawImageView_) return;
  rawImageView_->removeFromSuperview();
  rawImageView_.reset();
  indexPath_.reset();
  auto closed = std::dynamic_pointer_cast<NRPictureFlowData>(element);
  if (closed && closed->imageUrl) {
    for (int column = 0; column < kColumnCount && !indexPath_; ++column) {
      const auto items = dataCache_->columnList(column);
      for (std::size_t row = 0; row < items.size(); ++row) {
        if (items[row]->imageUrl == closed->imageUrl) {
          indexPath_ = NRIndexPath::indexPathWithCulume(column, static_cast<int>(row));
          waterfallView_->scrollToRowAtIndexPath(*indexPath_, NRWaterfallTableView::kScrollPositionMiddle, false);
          break;
        }
      }
    }
  }
  isAnimationForOriginalView_ = true;
  waterfallView_->reloadData();
  std::shared_ptr<NRPictureFlowImageCell> cell;
  if (indexPath_) {
    for (const auto& c : waterfallView_->visibleCells()) {
      auto imageCell = std::dynamic_pointer_cast<NRPictureFlowImageCell>(c);
      if (imageCell && indexPath_->compare(imageCell->indexPath().get())) {
        cell = imageCell;
        break;
      }
    }
  }
  if (!cell || !closed) {
    // Nothing flies back: the picture shows again at once.
    endFlyBack();
    return;
  }
  if (animationView_) animationView_->removeFromSuperview();
  animationView_ = std::make_shared<pf::ui::ImageView>(image);
  animationView_->setFrame(rect);
  view()->addSubview(animationView_);
  toolbar_->setUserInteractionEnabled(false);
  waterfallView_->setUserInteractionEnabled(false);
  Size size = cell->imageView()->frame().size;
  if (closed->isClipOfImage) size = isImageLoadFinish ? closed->imageSizeWithoutClip : closed->imageSize;
  const Rect picture = cell->getImageViewFrame();
  const Rect list = waterfallView_->frame();
  const Rect target(list.origin.x + picture.origin.x,
                    list.origin.y + picture.origin.y - waterfallView_->contentOffset().y, size.width, size.height);
  std::weak_ptr<NRPictureFlowViewController> weak = me();
  auto flying = animationView_;
  pf::ui::View::beginAnimations(kFlyBackAnimation);
  pf::ui::View::setAnimationDuration(0.5);
  pf::ui::View::setAnimationDelegate(std::weak_ptr<const void>(weak));
  pf::ui::View::setAnimationDidStopCallback([weak](const std::string& id, bool finished, const pf::core::Value&) {
    if (id != kFlyBackAnimation) return;
    if (auto page = weak.lock()) page->animationDidStopForOpenRawImageView(finished);
  });
  flying->setFrame(target);
  pf::ui::View::commitAnimations();
}

void NRPictureFlowViewController::animationDidStopForOpenRawImageView(bool) {
  if (animationView_) animationView_->removeFromSuperview();
  animationView_.reset();
  endFlyBack();
}

void NRPictureFlowViewController::endFlyBack() {
  isAnimationForOriginalView_ = false;
  waterfallView_->setUserInteractionEnabled(true);
  toolbar_->setUserInteractionEnabled(true);
  waterfallView_->reloadData();
}

// ---- views ----

void NRPictureFlowViewController::viewDidLoad() {
  NRBaseUIViewController::viewDidLoad();
  isFirstTimeShow_ = true;
  auto self = me();
  reports_ = std::make_shared<NRPictureFlowReports>(self);
  dataCache_->setFinishHandler([weak = std::weak_ptr<NRPictureFlowViewController>(self)](int channel) {
    if (auto page = weak.lock()) page->subthreadHandleFinish(channel);
  });
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(&identifying_), pf::ui::kApplicationDidReceiveMemoryWarningNotification,
      [weak = std::weak_ptr<NRPictureFlowViewController>(self)](const pf::core::Notification&) {
        if (auto page = weak.lock()) page->didReceiveMemoryWarning();
      });

  auto root = view();
  const struct {
    long tag;
    const char* image;
    Point origin;
  } backgrounds[] = {{kLeftBackgroundTag, "pelto_pickd_heng_bg01.png", {0, 0}},
                     {kDetailBackgroundTag, "pelto_pickd_xiangqing_heng_bg02.png", {0, 0}},
                     {kRightBackgroundTag, "pelto_pickd_heng_bg02.png", {948, 0}}};
  for (const auto& b : backgrounds) {
    auto image = pf::gfx::imageNamed(b.image);
    auto bg = std::make_shared<pf::ui::ImageView>(image);
    bg->setFrame(Rect(b.origin, image ? image->size() : Size{}));
    bg->setTag(b.tag);
    root->addSubview(bg);
  }
  waterfallView_ = NRWaterfallTableView::create(Rect());
  waterfallView_->setViewDelegate(std::static_pointer_cast<NRWaterfallTableViewDelegate>(self));
  waterfallView_->setDataSource(std::static_pointer_cast<NRWaterfallTableViewDataDelegate>(self));
  waterfallView_->setBackgroundColor(std::nullopt);
  root->addSubview(waterfallView_);
  refreshHeaderView_ = NRRefreshWaterfallHeaderView::create(Rect(0, -kHeaderHeight, 755, kHeaderHeight));
  refreshHeaderView_->setBackgroundColor(std::nullopt);
  refreshHeaderView_->setState(NRRefreshWaterfallHeaderView::kStateNormal);
  waterfallView_->addSubview(refreshHeaderView_);
  closeButton_ = std::make_shared<pf::ui::Button>(Rect());
  closeButton_->setTag(kCloseButtonTag);
  closeButton_->addTarget(self, &NRPictureFlowViewController::closeButtonClicked, pf::ui::kControlEventTouchUpInside);
  root->addSubview(closeButton_);
  toolbar_ = NRPictureFlowToolBar::create(Rect());
  toolbar_->setDelegate(std::static_pointer_cast<NRPictureFlowToolBarDelegate>(self));
  root->addSubview(toolbar_);
  setViewsFrameByOritation(windowStatusOrientation());
  root->setBackgroundColor(pf::gfx::Color::white());
  startLoading();
}

void NRPictureFlowViewController::viewDidAppear(bool animated) {
  NRBaseUIViewController::viewDidAppear(animated);
  if (!isFirstTimeShow_) return;
  isFirstTimeShow_ = false;
  setToolbarFrame(windowStatusOrientation(), false);
}

void NRPictureFlowViewController::setViewsFrameByOritation(int orientation) {
  auto root = view();
  const Size screen = screenSize();
  auto detail = root->viewWithTag(kDetailBackgroundTag);
  if (portrait(orientation)) {
    root->setFrame(Rect(0, 0, screen.width, screen.height - kStatusBar));
    waterfallView_->setFrame(Rect(7.5, 0, 755, 1004));
    closeButton_->setBackgroundImage(pf::gfx::imageNamed("img_detail_close.png"), pf::ui::kControlStateNormal);
    closeButton_->setBackgroundImage(pf::gfx::imageNamed("img_detail_close_highlight.png"),
                                     pf::ui::kControlStateHighlighted);
    closeButton_->setFrame(Rect(715, 0, 53, 53));
    closeButton_->setAlpha(1);
    if (detail) detail->setFrame(Rect(Point{0, 0}, detail->frame().size));
  } else {
    root->setFrame(Rect(0, 0, screen.height, screen.width - kStatusBar));
    waterfallView_->setFrame(Rect(187.5, 0, 755, 748));
    closeButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_pickd_close_default.png"), pf::ui::kControlStateNormal);
    closeButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_pickd_close_pressed.png"),
                                     pf::ui::kControlStateHighlighted);
    closeButton_->setFrame(Rect(971, 0, 53, 53));
    auto left = root->viewWithTag(kLeftBackgroundTag);
    if (detail && left)
      detail->setFrame(Rect(Point{left->frame().origin.x + left->frame().size.width, 0}, detail->frame().size));
    if (left) left->setHidden(false);
    if (auto right = root->viewWithTag(kRightBackgroundTag)) right->setHidden(false);
  }
  if (refreshHeaderView_) {
    // As wide as the waterfall, so that its texts stand centred over the columns.
    Rect header = refreshHeaderView_->frame();
    header.size.width = waterfallView_->frame().size.width;
    refreshHeaderView_->setFrame(header);
  }
  setToolbarFrame(orientation, false);
}

void NRPictureFlowViewController::willRotateToInterfaceOrientation(int orientation, double duration) {
  NRBaseUIViewController::willRotateToInterfaceOrientation(orientation, duration);
  if (rawImageView_) rawImageView_->willRotateToInterfaceOrientation(orientation);
}

void NRPictureFlowViewController::willAnimateRotationToInterfaceOrientation(int orientation, double duration) {
  NRBaseUIViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
  setViewsFrameByOritation(orientation);
  if (rawImageView_) rawImageView_->willAnimateRotationToInterfaceOrientation(orientation);
  if (guideView_) guideView_->willAnimateRotationToInterfaceOrientation(orientation);
}

void NRPictureFlowViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
  NRBaseUIViewController::didRotateFromInterfaceOrientation(fromOrientation);
  if (portrait(windowStatusOrientation())) {
    if (auto left = view()->viewWithTag(kLeftBackgroundTag)) left->setHidden(true);
    if (auto right = view()->viewWithTag(kRightBackgroundTag)) right->setHidden(true);
  }
  waterfallView_->reloadData();
  setToolbarFrame(fromOrientation, true);
}

void NRPictureFlowViewController::didReceiveMemoryWarning() {
  if (rawImageView_) rawImageView_->didReceiveMemoryWarning();
}

// ---- toolbar ----

void NRPictureFlowViewController::setToolbarFrame(int orientation, bool isDidRotate) {
  if (!toolbar_) return;
  const Size screen = screenSize();
  Rect frame = toolbar_->frame();
  if (isDidRotate) {
    if (portrait(windowStatusOrientation())) {
      setToolbarAnimationForGuide();
      return;
    }
  } else if (portrait(orientation)) {
    frame.origin = Point{kToolbarOpenX, (screen.height - frame.size.height) / 2};
    toolbar_->setFrame(frame);
    toolbar_->setStyle(NRPictureFlowToolBar::kStyleOpen);
  } else {
    frame.origin = Point{kToolbarLandscapeX, (screen.width - frame.size.height) / 2};
    toolbar_->setFrame(frame);
    toolbar_->setStyle(NRPictureFlowToolBar::kStyleFixed);
  }
  setToolbarIdleOrBusy(toolbar_->style());
}

void NRPictureFlowViewController::setToolbarAnimationForGuide() {
  auto bar = toolbar_;
  pf::ui::View::beginAnimations(kToolbarAnimation);
  pf::ui::View::setAnimationDuration(0.5);
  Rect frame = bar->frame();
  frame.origin.x = kToolbarClosedX;
  bar->setFrame(frame);
  pf::ui::View::commitAnimations();
  bar->setStyle(NRPictureFlowToolBar::kStyleClosed);
  setToolbarIdleOrBusy(NRPictureFlowToolBar::kStyleClosed);
}

void NRPictureFlowViewController::setToolbarIdleOrBusy(int style) {
  const void* key = static_cast<const void*>(&identifying_);
  if (style == NRPictureFlowToolBar::kStyleOpen || style == NRPictureFlowToolBar::kStyleFixed) {
    pf::core::cancelPreviousPerformRequests(key);
    toolbar_->setAlpha(1);
  } else if (style == NRPictureFlowToolBar::kStyleClosed) {
    pf::core::cancelPreviousPerformRequests(key);
    std::weak_ptr<NRPictureFlowViewController> weak = me();
    pf::core::performAfterDelay(
        key,
        [weak] {
          if (auto page = weak.lock()) page->setToolbarIdleState();
        },
        0.8);
  }
}

void NRPictureFlowViewController::setToolbarIdleState() {
  auto bar = toolbar_;
  pf::ui::View::animateWithDuration(0.5, [bar] { bar->setAlpha(0.4); });
}

void NRPictureFlowViewController::slideToolbar(double x, int style) {
  toolbar_->setStyle(style);
  auto bar = toolbar_;
  pf::ui::View::animateWithDuration(0.3, [bar, x] {
    Rect frame = bar->frame();
    frame.origin.x = x;
    bar->setFrame(frame);
  });
  setToolbarIdleOrBusy(style);
}

void NRPictureFlowViewController::gestureTapEvent(Point) {
  if (toolbar_->frame().origin.x >= kToolbarMidX)
    slideToolbar(kToolbarClosedX, NRPictureFlowToolBar::kStyleClosed);
  else
    slideToolbar(kToolbarOpenX, NRPictureFlowToolBar::kStyleOpen);
}

void NRPictureFlowViewController::gestureMoveEvent(Point delta) {
  if (!portrait(windowStatusOrientation())) return;
  Rect frame = toolbar_->frame();
  const double x = frame.origin.x + delta.x;
  if (x < kToolbarClosedX || x > kToolbarOpenX) return;
  frame.origin.x = x;
  toolbar_->setFrame(frame);
  setToolbarIdleOrBusy(NRPictureFlowToolBar::kStyleOpen);
}

void NRPictureFlowViewController::gestureEndEvent(Point delta) {
  if (!portrait(windowStatusOrientation())) return;
  if (toolbar_->frame().origin.x + delta.x < kToolbarMidX)
    slideToolbar(kToolbarClosedX, NRPictureFlowToolBar::kStyleClosed);
  else
    slideToolbar(kToolbarOpenX, NRPictureFlowToolBar::kStyleOpen);
}

// ---- closing ----

void NRPictureFlowViewController::closeButtonClicked(pf::ui::Control&) {
  auto keep = me();
  removeChannelMsgDelegate(toolbar_->channelArray());
  requestMainPageData(1);
  unregisterAll();
  if (auto nav = navigationController()) UINavigationControllerCustomAnimation::popViewControllerCustomAnimated(*nav);
}
