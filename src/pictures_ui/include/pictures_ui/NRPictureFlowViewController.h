#pragma once
// The picture-blog page: the picture messages of one channel at a time as a
// three-column waterfall, with pull-to-refresh, an automatic load-more card,
// the channel strip at the left and the original-picture pager opened from a
// tapped picture. Channel 0 is the main page (a timeline list of the current
// account); every other channel is a picture-blog channel list. The page
// keeps no messages of its own: after every successful load it takes the
// channel's whole list from the logic facade and lays it out on a thread
// (NRPictureFlowDataCache).
//
// The page listens to the facade's lists through a small forwarder it owns,
// which it unregisters from every list when it closes and when it goes
// away. Main thread only, except the layout pass.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app_shell_ui/NRBaseUIViewController.h"
#include "foundation/MsgTypeParam.h"
#include "logic/NRChannelMsgListManagerProtocol.h"
#include "logic/NRMessageEngineDelegate.h"
#include "pictures_ui/NRPictureFlowToolBar.h"
#include "pictures_ui/NRRawImageGuideView.h"
#include "pictures_ui/NRRawImageView.h"
#include "pictures_ui/NRWaterfallTableView.h"

class NRDataChannel;
class NRIndexPath;
class NRPictureFlowData;
class NRPictureFlowDataCache;
class NRPictureFlowIdentifyingData;
class NRPictureFlowReports;
class NRRefreshWaterfallHeaderView;
namespace pf::ui {
class Button;
class Control;
class ImageView;
}  // namespace pf::ui

class NRPictureFlowViewController : public NRBaseUIViewController,
                                    public NRWaterfallTableViewDelegate,
                                    public NRWaterfallTableViewDataDelegate,
                                    public NRPictureFlowToolBarDelegate,
                                    public NRRawImageViewDelegate,
                                    public NRRawImageGuideViewDelegate {
 public:
  static constexpr std::uint8_t kContentType = 4;
  static constexpr int kPageSize = 30;
  static constexpr int kColumnCount = 3;
  static constexpr double kColumnWidth = 251;
  static constexpr double kEmptyRowHeight = 72;
  static constexpr double kLoadMoreRowHeight = 72;
  static constexpr double kHeaderHeight = 78;
  // The screen in portrait terms, and the status bar's height.
  static constexpr double kScreenWidth = 768;
  static constexpr double kScreenHeight = 1024;
  static constexpr double kStatusBarHeight = 20;
  static constexpr double kToolbarOpenX = -4;
  static constexpr double kToolbarClosedX = -142;
  static constexpr double kToolbarMidX = -71;
  static constexpr double kToolbarLandscapeX = 17;
  static constexpr long kLeftBackgroundTag = 888;
  static constexpr long kDetailBackgroundTag = 889;
  static constexpr long kRightBackgroundTag = 800;
  static constexpr long kCloseButtonTag = 844;
  static constexpr const char* kImageCellId = "imageCell";
  static constexpr const char* kLoadMoreCellId = "loadMoreCell";
  static constexpr const char* kLoadFailedCellId = "loadFailedCell";
  static constexpr const char* kChannelListClearedNotification = "NotificationForPictureBlogChannelListCleared";
  static constexpr const char* kFlyBackAnimation = "NRPictureFlowAnimationForCloseOriginalImage";
  static constexpr const char* kToolbarAnimation = "toolbarAnimation";

  // The main page's list: timeline 0, pictures, sub type 6, group 0.
  static MsgTypeParam mainPageKey();

  explicit NRPictureFlowViewController(std::int32_t channelId);  // use create<NRPictureFlowViewController>
  ~NRPictureFlowViewController() override;

  void closeButtonClicked(pf::ui::Control& sender);

  // Channel state.
  void setIdentifyingForChannel(const std::vector<std::shared_ptr<NRDataChannel>>& channels);
  void setChannelMsgDelegate(const std::vector<std::shared_ptr<NRDataChannel>>& channels);
  void removeChannelMsgDelegate(const std::vector<std::shared_ptr<NRDataChannel>>& channels);
  std::shared_ptr<NRPictureFlowIdentifyingData> identifying(std::int32_t channelId) const;
  bool isNoDataForRefreshFinish() const;
  bool isFirstLoadFailed() const;
  std::int32_t currentChannelId() const { return currentChannelId_; }

  // Loading.
  void requestMsgData(std::int32_t channelId, bool isRefresh);
  void requestMainPageData(int operation);
  std::vector<std::shared_ptr<NRDataMsgRecord>> getDataFromLogicService(std::int32_t channelId);
  void getMsgDataFinish(bool hasMore, std::int32_t errCode, std::int32_t channelId);
  void subthreadHandleFinish(std::int32_t channelId);
  void switchChannel(std::int32_t channelId);

  // Reports of the main-page engine and the channel lists (through the forwarder).
  void systemError(std::int32_t errCode);
  void refreshDataFinish(bool hasMore, std::int32_t errCode);
  void getMoreDataFinish(bool hasMore, std::int32_t errCode);
  void ChannelMsgListManagerFailedToLoadList(std::int32_t channelId);
  void ChannelMsgListManagerDidLoadNextPage(std::int32_t count, bool hasMore, std::int32_t channelId);
  void ChannelMsgListManagerDidLoadFirstPage(std::int32_t count, bool hasMore, std::int32_t channelId);
  // The channel list came whole: a strip opened without channels (their load
  // failed, the service away) takes them.
  void channelListArrived();
  // Asks for the channel list again when the page opened without it (a pull,
  // a turn).
  void askChannelsIfLacking();
  bool channelsLacking() const { return channelsLacking_; }

  // Refresh header.
  void startRefresh();
  void resetHeaderStatus(std::int32_t channelId);
  void currentChannelIsRefreshing(std::int32_t channelId);

  // Lists (under the data cache's lock).
  int getPerColumnCount(int column) const;
  std::shared_ptr<NRPictureFlowData> getCellDataFromCache(const NRIndexPath& path) const;
  double getPerCellHeight(const NRIndexPath& path) const;
  void resetCache();
  const std::shared_ptr<NRPictureFlowDataCache>& dataCache() const { return dataCache_; }

  // Waterfall.
  int numberOfColumnsInWaterfallTableView(NRWaterfallTableView& view) override;
  int waterfallTableViewNumberOfRowsIncolumn(NRWaterfallTableView& view, int column) override;
  double waterfallTableViewWidthForRowAtInCol(NRWaterfallTableView& view, int column) override;
  double waterfallTableViewHeightForRowAtIndexPath(NRWaterfallTableView& view, const NRIndexPath& path) override;
  std::shared_ptr<NRWaterfallViewCell> waterfallTableViewCellForRowAtIndexPath(NRWaterfallTableView& view,
                                                                             const NRIndexPath& path) override;
  void waterfallTableViewWillDisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                         const NRIndexPath& path) override;
  void waterfallTableViewWillUndisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                           const NRIndexPath& path) override;
  void waterfallTableViewDidSelectRowAtIndexPath(NRWaterfallTableView& view, const NRIndexPath& path) override;
  void scrollViewDidScroll(pf::ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool willDecelerate) override;

  // Toolbar.
  void gestureTapEvent(pf::gfx::Point point) override;
  void gestureMoveEvent(pf::gfx::Point delta) override;
  void gestureEndEvent(pf::gfx::Point delta) override;
  void toolbarChannelButtonClicked(std::int32_t channelId) override;
  void setToolbarFrame(int orientation, bool isDidRotate);
  void setToolbarAnimationForGuide();
  void setToolbarIdleOrBusy(int style);
  void setToolbarIdleState();

  // Pager.
  std::vector<NRRawImageElement> getMsgDataCacheForOriginalImageArray() override;
  void rawImageClosed(const NRRawImageElement& element, const std::shared_ptr<const pf::gfx::Image>& image,
                      const pf::gfx::Rect& rect, bool isImageLoadFinish) override;
  void getMoreData() override;
  void openRawImageView(int index, const std::shared_ptr<const pf::gfx::Image>& image, const pf::gfx::Rect& rect);
  void showRawImageGuideView();
  void closeRawImageGuideView();
  void rawImageGuideViewClosed() override;

  // Views and rotation.
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void willRotateToInterfaceOrientation(int orientation, double duration) override;
  void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int fromOrientation) override;
  void didReceiveMemoryWarning();
  void setViewsFrameByOritation(int orientation);

  const std::shared_ptr<NRWaterfallTableView>& waterfallView() const { return waterfallView_; }
  const std::shared_ptr<NRPictureFlowToolBar>& toolbar() const { return toolbar_; }
  const std::shared_ptr<NRRefreshWaterfallHeaderView>& refreshHeaderView() const { return refreshHeaderView_; }
  const std::shared_ptr<NRRawImageView>& rawImageView() const { return rawImageView_; }
  const std::shared_ptr<NRRawImageGuideView>& guideView() const { return guideView_; }
  const std::shared_ptr<pf::ui::ImageView>& animationView() const { return animationView_; }
  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<NRIndexPath>& indexPath() const { return indexPath_; }
  bool isAnimationForOriginalView() const { return isAnimationForOriginalView_; }

 private:
  std::shared_ptr<NRPictureFlowViewController> me();
  void startLoading();
  void animationDidStopForOpenRawImageView(bool finished);
  void endFlyBack();
  void slideToolbar(double x, int style);
  void unregisterAll();
  int windowStatusOrientation() const;

  std::int32_t currentChannelId_;
  std::map<std::int32_t, std::shared_ptr<NRPictureFlowIdentifyingData>> identifying_;
  std::shared_ptr<NRPictureFlowDataCache> dataCache_;
  std::shared_ptr<NRPictureFlowReports> reports_;
  std::shared_ptr<NRWaterfallTableView> waterfallView_;
  std::shared_ptr<NRPictureFlowToolBar> toolbar_;
  std::shared_ptr<NRRefreshWaterfallHeaderView> refreshHeaderView_;
  std::shared_ptr<pf::ui::Button> closeButton_;
  bool isFirstTimeShow_ = false;
  bool isAnimationForOriginalView_ = false;
  bool registered_ = false;
  bool channelsLacking_ = false;
  bool channelListJoined_ = false;
  std::shared_ptr<NRIndexPath> indexPath_;
  std::shared_ptr<pf::ui::ImageView> animationView_;
  std::shared_ptr<NRRawImageView> rawImageView_;
  std::shared_ptr<NRRawImageGuideView> guideView_;
  std::vector<std::int32_t> registeredChannels_;
};
