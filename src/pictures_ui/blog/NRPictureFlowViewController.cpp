// The picture-blog page: its list forwarder, the channels' state, loading and
// the lists' reports, its views and their layout in both orientations, and
// closing. The pull-to-refresh header and the waterfall's data source are in
// NRPictureFlowViewControllerWaterfall.cpp, the original-picture pager in
// NRPictureFlowViewControllerPager.cpp, the channel strip in
// NRPictureFlowViewControllerToolbar.cpp.
#include "pictures_ui/NRPictureFlowViewController.h"

#include <algorithm>

#include "app_shell/NRTipsView.h"
#include "app_shell/UINavigationControllerCustomAnimation.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRChannelListManagerProtocol.h"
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
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRPictureFlowDataCache.h"
#include "pictures_ui/NRRefreshWaterfallHeaderView.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// Hears the main-page engine and the channel lists for the page. The lists
// keep it weakly; the page owns it and unregisters it when it closes or goes.
class NRPictureFlowReports : public NRMessageEngineDelegate,
                             public NRChannelMsgListManagerReportDelegate,
                             public NRChannelListManagerReportDelegate {
 public:
  // The forwarder holds the page weakly while the page holds the forwarder, so the two make no
  // ownership cycle.
  explicit NRPictureFlowReports(std::weak_ptr<NRPictureFlowViewController> page) : page_(std::move(page)) {}

  void systemError(std::int32_t errCode) override {
    // The lock keeps the page alive for the length of the call. Once the page is gone the lock
    // yields null and the report is dropped, so a late answer from the engine does no harm; the
    // other forwards work the same way.
    if (auto p = page_.lock()) p->systemError(errCode);
  }
  // The last two arguments are dropped here, because the page needs just the outcome and whether
  // more pages follow.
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
  void ChannelListManagerDidGetTotalList(std::int32_t) override {
    if (auto p = page_.lock()) p->channelListArrived();
  }

 private:
  std::weak_ptr<NRPictureFlowViewController> page_;
};

namespace {

using nrfacade::facade;

}  // namespace

// Registering, refreshing, paging, reading and clearing the main page each build their key here.
// The four values have to stay the same between those calls, or the page would read or clear a
// different list from the one it registered for.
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
  // The cache keeps its own copy of the current channel, so it is set here and again in
  // switchChannel; the two must not drift apart.
  dataCache_->setCurrentChannelId(channelId);
}

NRPictureFlowViewController::~NRPictureFlowViewController() {
  // The address of identifying_ serves purely as a key. It has to be the same one viewDidLoad
  // passed to addObserver, otherwise the memory-warning observer would stay registered after the
  // page is gone.
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&identifying_));
  pf::core::cancelPreviousPerformRequests(static_cast<const void*>(&identifying_));
  // A page that goes without its close button being pressed still has its registrations, so they
  // are dropped here. After a normal close this finds nothing left to do.
  unregisterAll();
  dataCache_->setFinishHandler(nullptr);
  if (rawImageView_) rawImageView_->removeFromSuperview();
  rawImageView_.reset();
  guideView_.reset();
}

std::shared_ptr<NRPictureFlowViewController> NRPictureFlowViewController::me() {
  // Needs a shared_ptr that already owns the page, so it can't be called from the constructor or
  // the destructor. That is why the forwarder and the callbacks are set up in viewDidLoad.
  return std::static_pointer_cast<NRPictureFlowViewController>(shared_from_this());
}

int NRPictureFlowViewController::windowStatusOrientation() const { return statusBarOrientation(); }

// ---- channel state ----

void NRPictureFlowViewController::setIdentifyingForChannel(const std::vector<std::shared_ptr<NRDataChannel>>& channels) {
  // Channel 0 is the main page. It gets its record even when the list is empty, since its reports
  // are looked up under that id.
  if (!identifying_.count(0)) identifying_[0] = std::make_shared<NRPictureFlowIdentifyingData>();
  for (const auto& c : channels) {
    if (!c) continue;
    // An existing record is kept, with its scroll offset and loading flags; replacing it would
    // forget a load that is still running.
    if (!identifying_.count(c->channelId()))
      identifying_[c->channelId()] = std::make_shared<NRPictureFlowIdentifyingData>();
  }
}

void NRPictureFlowViewController::setChannelMsgDelegate(const std::vector<std::shared_ptr<NRDataChannel>>& channels) {
  for (const auto& c : channels) {
    if (!c) continue;
    facade()->ChannelMsgListManagerAddDelegate(reports_, c->channelId(), kContentType);
    // Remembering the id lets unregisterAll undo the registration even if the strip's channel list
    // has changed by then.
    registeredChannels_.push_back(c->channelId());
  }
}

void NRPictureFlowViewController::removeChannelMsgDelegate(
    const std::vector<std::shared_ptr<NRDataChannel>>& channels) {
  for (const auto& c : channels) {
    if (!c) continue;
    facade()->ChannelMsgListManagerRemoveDelegate(reports_, c->channelId(), kContentType);
    // Taking the id out here keeps unregisterAll from removing the same channel a second time.
    registeredChannels_.erase(std::remove(registeredChannels_.begin(), registeredChannels_.end(), c->channelId()),
                              registeredChannels_.end());
  }
}

void NRPictureFlowViewController::unregisterAll() {
  // The forwarder is made in viewDidLoad, so a page whose view was not loaded has nothing
  // registered.
  if (!reports_) return;
  // Also the channels the strip no longer lists: nothing stays registered.
  for (auto id : std::vector<std::int32_t>(registeredChannels_))
    facade()->ChannelMsgListManagerRemoveDelegate(reports_, id, kContentType);
  // With the list emptied and both flags below lowered, a second call does nothing. The close
  // button and the destructor can therefore both call this.
  registeredChannels_.clear();
  if (channelListJoined_) {
    channelListJoined_ = false;
    facade()->ChannelListManagerRemoveDelegate(reports_, kContentType);
  }
  if (registered_) {
    registered_ = false;
    facade()->clearEngineByMsgTypeV2(mainPageKey(), NRConfig::unOfCurrentUser(), reports_);
  }
}

std::shared_ptr<NRPictureFlowIdentifyingData> NRPictureFlowViewController::identifying(std::int32_t channelId) const {
  // Uses find rather than the index operator, which would insert an empty record for an unknown
  // channel. Callers must expect null.
  auto it = identifying_.find(channelId);
  return it == identifying_.end() ? nullptr : it->second;
}

bool NRPictureFlowViewController::isNoDataForRefreshFinish() const {
  auto s = identifying(currentChannelId_);
  return s && s->isRefreshNoData;
}

bool NRPictureFlowViewController::isFirstLoadFailed() const {
  auto s = identifying(currentChannelId_);
  // A failure counts as a first-load failure as long as the cache holds no pictures; with pictures
  // on screen, a failed refresh or next page gives false.
  return s && s->isLoadFailed && dataCache_->flatList().empty();
}

// ---- loading ----

void NRPictureFlowViewController::startLoading() {
  auto channels = facade()->ChannelListManagerGetChannelList(kContentType);
  // Remembered so that askChannelsIfLacking can ask for the list later. Until then the page works
  // with channel 0 and the channel it was opened with.
  channelsLacking_ = channels.empty();
  if (!channels.empty()) {
    toolbar_->setChannelArray(channels);
    setToolbarFrame(windowStatusOrientation(), false);
  }
  // The records come before the delegates, because getMsgDataFinish drops a report whose channel
  // has no record.
  setIdentifyingForChannel(channels);
  setChannelMsgDelegate(channels);
  // Operation 0 registers for the main page's reports. It has to precede switchChannel, which may
  // at once ask for main-page data.
  requestMainPageData(0);
  pf::core::NotificationCenter::defaultCenter().post(kChannelListClearedNotification);
  // The id equals currentChannelId_, so switchChannel takes its first branch and simply refreshes;
  // this is the page's first load.
  switchChannel(currentChannelId_);
  toolbar_->setChannelId(currentChannelId_);
}

void NRPictureFlowViewController::askChannelsIfLacking() {
  if (!channelsLacking_ || !reports_) return;
  // The page joins the channel list's reports once, however often it asks. The request below is
  // repeated on each call until a list has arrived.
  if (!channelListJoined_) {
    channelListJoined_ = true;
    facade()->ChannelListManagerAddDelegate(reports_, kContentType);
  }
  facade()->ChannelListManagerLoadFirstPage(kContentType);
}

void NRPictureFlowViewController::channelListArrived() {
  // Once a list has been taken, later reports are ignored. Without this check each one would
  // register the channels again and add their ids to registeredChannels_ twice.
  if (!channelsLacking_ || !toolbar_) return;
  auto channels = facade()->ChannelListManagerGetChannelList(kContentType);
  // An empty answer leaves channelsLacking_ set, so the next call of askChannelsIfLacking tries
  // again.
  if (channels.empty()) return;
  channelsLacking_ = false;
  toolbar_->setChannelArray(channels);
  setToolbarFrame(windowStatusOrientation(), false);
  setIdentifyingForChannel(channels);
  setChannelMsgDelegate(channels);
  toolbar_->setChannelId(currentChannelId_);
  // Shown on the open page: they count as seen.
  pf::core::NotificationCenter::defaultCenter().post(kChannelListClearedNotification);
}

void NRPictureFlowViewController::requestMsgData(std::int32_t channelId, bool isRefresh) {
  auto state = identifying(channelId);
  if (!state) {
    // A channel the list did not name yet (opened from a link) gets its record now.
    state = std::make_shared<NRPictureFlowIdentifyingData>();
    identifying_[channelId] = state;
  }
  // One load at a time for each channel, whether refresh or next page. The flag is lowered in
  // getMsgDataFinish or, when pictures have to be processed first, in subthreadHandleFinish. A
  // path that ended without lowering it would block the channel's later loads.
  if (state->isLoadingData) return;
  state->isLoadingData = true;
  state->isLoadFailed = false;
  if (isRefresh) {
    startRefresh();
    // Channel 0 goes through the main-page engine, other ids through the channel message lists.
    // For example, a refresh of channel 0 runs requestMainPageData(2), then refreshDataFinish,
    // then getMsgDataFinish with channel 0, while channel 7 comes back through
    // ChannelMsgListManagerDidLoadFirstPage with id 7.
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

// The operation picks the step: 0 registers the forwarder, 1 unregisters it, 2 refreshes and 3
// fetches the next page; other values do nothing. Answers to 2 and 3 arrive through the forwarder,
// so 0 must have run before them.
void NRPictureFlowViewController::requestMainPageData(int operation) {
  const auto host = NRConfig::unOfCurrentUser();
  switch (operation) {
    case 0:
      facade()->setEngineDelegateV2(reports_, mainPageKey(), host);
      // Tells unregisterAll that the engine still has to be cleared; operation 1 lowers it again.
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
  // Reads what the logic layer already holds and starts no request. The split between channel 0
  // and the rest must match the one in requestMsgData.
  if (channelId == 0) return facade()->listOfMsgRecordForDataSource(mainPageKey(), NRConfig::unOfCurrentUser());
  return facade()->ChannelMsgListManagerGetChannelMsgList(channelId, kContentType);
}

void NRPictureFlowViewController::refreshDataFinish(bool hasMore, std::int32_t errCode) {
  // The pull-to-refresh header is put back before the result is handled, on success and failure
  // alike. getMoreDataFinish leaves the header alone.
  resetHeaderStatus(0);
  getMsgDataFinish(hasMore, errCode, 0);
}

void NRPictureFlowViewController::getMoreDataFinish(bool hasMore, std::int32_t errCode) {
  getMsgDataFinish(hasMore, errCode, 0);
}

void NRPictureFlowViewController::systemError(std::int32_t errCode) {
  auto current = identifying(currentChannelId_);
  // This report doesn't say which kind of load failed, so the header is reset just when the
  // channel in view is marked as refreshing.
  if (current && current->isRefresh) resetHeaderStatus(0);
  // On an error the true for "more data" is not stored in the channel's record. It is passed on to
  // an open pager and nowhere else.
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
  // The list manager gives no error code here, so a fixed non-zero one is passed to select the
  // failure branch of getMsgDataFinish.
  getMsgDataFinish(true, 2, channelId);
}

// Every load report ends here. A failure clears the loading flag and tells the user. A success for
// the channel in view hands its list to the cache, and a success for another channel just updates
// that channel's record.
void NRPictureFlowViewController::getMsgDataFinish(bool hasMore, std::int32_t errCode, std::int32_t channelId) {
  auto state = identifying(channelId);
  if (!state) return;
  if (errCode != 0) {
    state->isRefreshNoData = false;
    state->isLoadingData = false;
    state->isLoadFailed = true;
    // The flags are set before the reload, so code that asks isFirstLoadFailed or
    // isNoDataForRefreshFinish during it gets the new answer.
    if (waterfallView_) waterfallView_->reloadData();
    // An open pager covers the page and is told of the failure itself; the tip is shown when there
    // is no pager.
    if (rawImageView_)
      rawImageView_->getMoreFinish(hasMore, errCode);
    else
      NRTipsView::shareInstance()->showLoadFailedTips(
          pf::core::Bundle::mainBundle()->localizedStringForKey("str_net_error_retry"));
    return;
  }
  state->isLoadFailed = false;
  state->hasMoreData = hasMore;
  // The user may have switched channels while the load ran. Feeding another channel's list to the
  // cache would mix it into the one on screen.
  if (channelId == currentChannelId_) {
    auto list = getDataFromLogicService(channelId);
    if (!list.empty()) {
      state->isRefreshNoData = false;
      // isLoadingData stays true here on purpose: the load counts as finished when the cache calls
      // its finish handler, which leads to subthreadHandleFinish.
      dataCache_->processDataToWaterfallDataCache(list);
    } else {
      state->isRefreshNoData = true;
      state->isLoadingData = false;
      if (waterfallView_) waterfallView_->reloadData();
    }
  } else {
    // Nothing is processed for a channel out of view. Its list stays with the logic layer, where
    // switchChannel reads it when the user goes there.
    state->isRefreshNoData = false;
    state->isLoadingData = false;
  }
}

// Second half of a successful load, run by the cache's finish handler once the list has been
// processed. The loading flag falls first, so a next page can be requested from within the reload
// or by the pager.
void NRPictureFlowViewController::subthreadHandleFinish(std::int32_t channelId) {
  auto state = identifying(channelId);
  if (state) state->isLoadingData = false;
  // The channel is compared again because it may have changed while the cache was working.
  if (channelId == currentChannelId_ && waterfallView_) waterfallView_->reloadData();
  if (rawImageView_) rawImageView_->getMoreFinish(state ? state->hasMoreData : false, 0);
}

void NRPictureFlowViewController::switchChannel(std::int32_t channelId) {
  if (channelId == currentChannelId_) {
    requestMsgData(channelId, true);
    return;
  }
  // The offset is read before currentChannelId_ changes, so it is filed under the channel being
  // left. Leave channel 0 at y = 1200 for channel 7, and channel 0's record keeps 1200; coming
  // back scrolls there again.
  const Point offset = waterfallView_->contentOffset();
  if (auto old = identifying(currentChannelId_)) old->offsetY = static_cast<float>(offset.y);
  currentChannelId_ = channelId;
  dataCache_->setCurrentChannelId(channelId);
  // A channel the list did not name gets its record here; the offsetY read further down relies on
  // it being there.
  if (!identifying(channelId)) identifying_[channelId] = std::make_shared<NRPictureFlowIdentifyingData>();
  resetCache();
  waterfallView_->reloadData();
  currentChannelIsRefreshing(channelId);
  waterfallView_->setContentOffset(Point{offset.x, identifying(channelId)->offsetY}, false);
  auto list = getDataFromLogicService(channelId);
  // Pictures already held are shown without a new request, so going back to a visited channel does
  // not refresh it. A channel with no pictures is loaded as a refresh.
  if (!list.empty())
    dataCache_->processDataToWaterfallDataCache(list);
  else
    requestMsgData(channelId, true);
}

void NRPictureFlowViewController::toolbarChannelButtonClicked(std::int32_t channelId) { switchChannel(channelId); }

// ---- views ----

void NRPictureFlowViewController::viewDidLoad() {
  NRBaseUIViewController::viewDidLoad();
  isFirstTimeShow_ = true;
  auto self = me();
  reports_ = std::make_shared<NRPictureFlowReports>(self);
  // The handler holds the page weakly. The page owns the cache, so a strong pointer stored in the
  // handler would keep both alive for good.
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
    // A missing image gives an empty frame instead of a crash. The view is still added with its
    // tag, so the layout code finds it.
    bg->setFrame(Rect(b.origin, image ? image->size() : Size{}));
    bg->setTag(b.tag);
    root->addSubview(bg);
  }
  waterfallView_ = NRWaterfallTableView::create(Rect());
  waterfallView_->setViewDelegate(std::static_pointer_cast<NRWaterfallTableViewDelegate>(self));
  waterfallView_->setDataSource(std::static_pointer_cast<NRWaterfallTableViewDataDelegate>(self));
  waterfallView_->setBackgroundColor(std::nullopt);
  root->addSubview(waterfallView_);
  // The negative y puts the header just above the start of the table's content, where pulling the
  // table down brings it into view.
  refreshHeaderView_ =
      NRRefreshWaterfallHeaderView::create(Rect(0, -kHeaderHeight, root->bounds().size.width, kHeaderHeight));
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
  // The layout uses the table, the close button and the strip without null checks, so it has to
  // wait until all of them exist.
  setViewsFrameByOritation(windowStatusOrientation());
  root->setBackgroundColor(pf::gfx::Color::white());
  // Comes last, because loading fills the strip and may reload the table.
  startLoading();
}

void NRPictureFlowViewController::viewDidAppear(bool animated) {
  NRBaseUIViewController::viewDidAppear(animated);
  // The strip is laid out once more on the first appearance; coming back to the page later skips
  // this.
  if (!isFirstTimeShow_) return;
  isFirstTimeShow_ = false;
  setToolbarFrame(windowStatusOrientation(), false);
}

// Places everything for the given orientation, which during a rotation is the new one. The screen
// constants are portrait sizes: landscape swaps them and takes the status bar off the other side.
// The fixed frames belong together, for example the close button ends at 715 + 53 = 768 in
// portrait and at 971 + 53 = 1024 in landscape.
void NRPictureFlowViewController::setViewsFrameByOritation(int orientation) {
  auto root = view();
  const Size screen{kScreenWidth, kScreenHeight};
  auto detail = root->viewWithTag(kDetailBackgroundTag);
  if (pf::ui::isPortrait(orientation)) {
    root->setFrame(Rect(0, 0, screen.width, screen.height - kStatusBarHeight));
    waterfallView_->setFrame(Rect(7.5, 0, 755, 1004));
    closeButton_->setBackgroundImage(pf::gfx::imageNamed("img_detail_close.png"), pf::ui::kControlStateNormal);
    closeButton_->setBackgroundImage(pf::gfx::imageNamed("img_detail_close_highlight.png"),
                                     pf::ui::kControlStateHighlighted);
    closeButton_->setFrame(Rect(715, 0, 53, 53));
    closeButton_->setAlpha(1);
    if (detail) detail->setFrame(Rect(Point{0, 0}, detail->frame().size));
  } else {
    root->setFrame(Rect(0, 0, screen.height, screen.width - kStatusBarHeight));
    waterfallView_->setFrame(Rect(187.5, 0, 755, 748));
    closeButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_pickd_close_default.png"), pf::ui::kControlStateNormal);
    closeButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_pickd_close_pressed.png"),
                                     pf::ui::kControlStateHighlighted);
    closeButton_->setFrame(Rect(971, 0, 53, 53));
    auto left = root->viewWithTag(kLeftBackgroundTag);
    // In landscape the detail background starts where the left one ends; with the left one at x =
    // 0 that is simply its width. In portrait it goes back to x = 0.
    if (detail && left)
      detail->setFrame(Rect(Point{left->frame().origin.x + left->frame().size.width, 0}, detail->frame().size));
    // The side backgrounds are shown as the turn to landscape is animated, but after a turn to
    // portrait they are hidden in didRotateFromInterfaceOrientation, so they remain visible while
    // the page is still moving.
    if (left) left->setHidden(false);
    if (auto right = root->viewWithTag(kRightBackgroundTag)) right->setHidden(false);
  }
  if (refreshHeaderView_) {
    // As wide as the page, in either orientation.
    Rect header = refreshHeaderView_->frame();
    // Reads the frame set on the root above, so this has to come after the orientation branch.
    header.size.width = root->frame().size.width;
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
  // The page takes its new frame before the pager and the guide, which lie on top of it, are told
  // to follow.
  setViewsFrameByOritation(orientation);
  if (rawImageView_) rawImageView_->willAnimateRotationToInterfaceOrientation(orientation);
  if (guideView_) guideView_->willAnimateRotationToInterfaceOrientation(orientation);
}

void NRPictureFlowViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
  NRBaseUIViewController::didRotateFromInterfaceOrientation(fromOrientation);
  // The parameter names the orientation being left, so the new one is read from the status bar.
  if (pf::ui::isPortrait(windowStatusOrientation())) {
    if (auto left = view()->viewWithTag(kLeftBackgroundTag)) left->setHidden(true);
    if (auto right = view()->viewWithTag(kRightBackgroundTag)) right->setHidden(true);
  }
  waterfallView_->reloadData();
  setToolbarFrame(fromOrientation, true);
  // Each finished rotation is another chance to fetch a channel list that was empty when the page
  // loaded.
  askChannelsIfLacking();
}

void NRPictureFlowViewController::didReceiveMemoryWarning() {
  if (rawImageView_) rawImageView_->didReceiveMemoryWarning();
}

// ---- closing ----

void NRPictureFlowViewController::closeButtonClicked(pf::ui::Control&) {
  // Popping may release the navigation controller's hold on the page; this reference keeps it
  // alive until the method returns.
  auto keep = me();
  removeChannelMsgDelegate(toolbar_->channelArray());
  requestMainPageData(1);
  // Picks up what the two calls above left over: channels no longer in the strip and the
  // channel-list registration. Operation 1 has lowered registered_, so the engine isn't cleared
  // twice.
  unregisterAll();
  if (auto nav = navigationController()) UINavigationControllerCustomAnimation::popViewControllerCustomAnimated(*nav);
}
