#pragma once
// The photo album page: the pictures one user has posted, as a three-column
// waterfall. It holds the user album (id 0, the user's picture messages) and
// up to 30 topic albums (id = topic id, the user's pictures under that
// topic) and shows one at a time; each album keeps its own paging state and
// list offset, and switching back to an album that has records shows them
// without a request. All lists are reached through the logic facade; the
// page registers itself (weakly) with the topic list, the user album, every
// topic album, the follow list and the account list, and removes every
// registration when it goes away. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_shell_ui/NRBaseUIViewController.h"
#include "logic/NRAccountManagerProtocol.h"
#include "logic/NRBroadcastListManagerProtocol.h"
#include "logic/NRTopicPicListManagerProtocol.h"
#include "logic/NRTopicPicsManagerProtocol.h"
#include "logic/NRUserListProtocols.h"
#include "pictures_ui/NRPhotoAlbumColumns.h"
#include "pictures_ui/NRPhotoAlbumProfileView.h"
#include "pictures_ui/NRPhotoAlbumWaterfallView.h"
#include "pictures_ui/NRRawImageView.h"

class NRDataAccount;
class NRDataMsgRecord;
class NRDataSimpleAccount;
class NRDataSmpTopic;
class NRIndexPath;
class NRManagerConfig;
class NRPictureFlowData;
class NRPhotoAlbumReports;
namespace pf::ui {
class Button;
class Control;
class ImageView;
}  // namespace pf::ui

class NRPhotoAlbumViewController : public NRBaseUIViewController,
                                   public NRTopicPicsManagerDelegate,
                                   public NRTopicPicListManagerDelegate,
                                   public NRBroadcastListManagerReportDelegate,
                                   public NRAccountManagerReportDeleage,
                                   public NRFollowUserListManagerReportDelegate,
                                   public NRPhotoAlbumWaterfallViewDataSource,
                                   public NRPhotoAlbumWaterfallViewDelegate,
                                   public NRPhotoAlbumProfileViewDelegate,
                                   public NRRawImageViewDelegate {
 public:
  static constexpr int kMaxTopicAlbums = 30;
  static constexpr std::int32_t kUserAlbumFlag = 2;
  static constexpr double kColumnWidth = 251;
  static constexpr double kEmptyRowHeight = 72;
  // The screen in portrait terms, and the status bar's height.
  static constexpr double kScreenWidth = 768;
  static constexpr double kScreenHeight = 1024;
  static constexpr double kStatusBarHeight = 20;
  // The inner list's inset inside the album view.
  static constexpr double kListInset = 7.5;
  static constexpr long kCloseButtonTag = 8880;
  static constexpr long kShareButtonTag = 8881;
  static constexpr const char* kImageCellId = "imageCell";
  static constexpr const char* kLoadMoreCellId = "loadMoreCell";
  static constexpr const char* kLoadFailedCellId = "loadFailedCell";
  static constexpr const char* kFlyBackAnimation = "NRPhotoAlbumAnimationForCloseOriginalImage";

  // use create<NRPhotoAlbumViewController>(accountId) or (account)
  explicit NRPhotoAlbumViewController(std::string accountId);
  explicit NRPhotoAlbumViewController(const std::shared_ptr<NRDataAccount>& account);
  ~NRPhotoAlbumViewController() override;

  // Albums.
  void switchPhotoAlbum(std::int64_t albumId, const std::string& title);
  void requestDataWithTopicId(std::int64_t albumId, bool loadMore);
  void requestFinish(bool hasMore, std::int32_t errCode, std::int64_t albumId);
  void processData(std::int64_t albumId, bool hasMore);
  void handleDataForWaterfall(const std::vector<std::shared_ptr<NRDataMsgRecord>>& records);
  void resetCache();
  std::vector<std::shared_ptr<NRDataMsgRecord>> getDataFromLogicService(std::int64_t albumId);
  void regeisterTopicPicListService(const std::vector<std::shared_ptr<NRDataSmpTopic>>& topics);
  void unregisterTopicPicListService();
  bool isNoData() const;
  bool isFirstLoadFailed() const;
  std::shared_ptr<NRPictureFlowData> getLayoutDataWithIndexPath(const NRIndexPath& path) const;
  void setIsDisplayShareButton(bool display);
  // Shows 分享 exactly while the user album's list shows pictures.
  void showShareForShownPictures();

  // Logic facade reports.
  void topicPicsManagerDidRefreshMsgListWithContext() override;
  void topicPicsManagerDidLoadMsgListWithContext() override;
  void topicPicsManagerDidFailedLoadListWithErrCode(std::int32_t errCode, bool isRefresh) override;
  void topicPicListManagerDidRefreshMsgListWithContext(const std::string& serviceName) override;
  void topicPicListManagerDidLoadMsgListWithContext(const std::string& serviceName) override;
  void topicPicListManagerDidFailedLoadListWithErrCode(std::int32_t errCode, bool isRefresh,
                                                      const std::string& serviceName) override;
  void broadcastManagerDidFailedLoadList(const std::string& accountId, std::int32_t errCode) override;
  void broadcastManagerDidRefreshMsgList(bool hasNext, std::int32_t retCount, const std::string& accountId) override;
  void broadcastManagerDidLoadMsgList(bool hasNext, std::int32_t retCount, const NROptString& accountId) override;
  void accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& key) override;
  void accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& key,
                                         std::int32_t errCode) override;
  using NRFollowUserListManagerReportDelegate::followManagerDidFollowUser;
  void followManagerDidFollowUser(const std::string& accountId, std::int8_t followType, bool isSuccess) override;

  // The album list's questions.
  int numberOfColumns() override;
  int numberOfRowsInColumn(int column) override;
  double widthForRowAtInCol(int column) override;
  double heightForRowAtIndexPath(const NRIndexPath& path) override;
  int layoutDataAtIndexPath(const NRIndexPath& path) override;
  std::shared_ptr<NRWaterfallViewCell> waterfallTableViewCellForRowAtIndexPath(NRWaterfallTableView& view,
                                                                             const NRIndexPath& path) override;
  void waterfallTableViewWillDisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                         const NRIndexPath& path) override;
  void waterfallTableViewWillUndisplayCell(NRWaterfallTableView& view, NRWaterfallViewCell& cell,
                                           const NRIndexPath& path) override;
  void startRefresh() override;
  void loadMoreData() override;
  void scrollViewDidEndDragging(pf::ui::ScrollView& scrollView, bool willDecelerate) override;
  void cellClicked(NRWaterfallTableView& view, const NRIndexPath& path) override;

  // The original-picture pager.
  std::vector<NRRawImageElement> getMsgDataCacheForOriginalImageArray() override;
  void getMoreData() override;
  void rawImageClosed(const NRRawImageElement& element, const std::shared_ptr<const pf::gfx::Image>& image,
                      const pf::gfx::Rect& rect, bool isImageLoadFinish) override;
  void openRawImageView(int index, const std::shared_ptr<const pf::gfx::Image>& image, const pf::gfx::Rect& rect);

  // Views.
  void viewDidLoad() override;
  void layout(int orientation);
  void willRotateToInterfaceOrientation(int orientation, double duration) override;
  // Passed to an open pager (the application's memory warning).
  void didReceiveMemoryWarning();
  void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int fromOrientation) override;
  void buttonClicked(pf::ui::Control& sender);
  void scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) override;
  // The side panel's taps.
  void followButtonClicked() override;
  void photoAlbumClicked() override;
  void headerButtonClicked() override;
  void topicPhotoAlbumClicked(const std::shared_ptr<NRDataSmpTopic>& topic) override;
  static std::shared_ptr<NRDataSimpleAccount> simpleAccountFromDataAccount(const NRDataAccount& account);

  std::int64_t currentId() const { return currentId_; }
  const std::string& accountId() const { return accountId_; }
  const std::shared_ptr<NRDataAccount>& account() const { return account_; }
  std::shared_ptr<NRPhotoAlbumIdentifyingData> identifying(std::int64_t albumId) const;
  const NRPhotoAlbumColumns& columns() const { return columns_; }
  // The topics of the topic albums, in their order (at most 30).
  const std::vector<std::shared_ptr<NRDataSmpTopic>>& topics() const { return topics_; }
  const std::map<std::int64_t, std::shared_ptr<NRManagerConfig>>& topicConfigs() const { return topicConfigs_; }
  const std::shared_ptr<NRManagerConfig>& topicPicsConfig() const { return topicPicsConfig_; }
  const std::shared_ptr<NRManagerConfig>& broadcastConfig() const { return broadcastConfig_; }
  const std::shared_ptr<NRPhotoAlbumWaterfallView>& waterfallView() const { return waterfallView_; }
  const std::shared_ptr<NRRawImageView>& rawImageView() const { return rawImageView_; }
  const std::shared_ptr<pf::ui::ImageView>& animationView() const { return animationView_; }
  const std::shared_ptr<NRIndexPath>& indexPath() const { return indexPath_; }
  const std::shared_ptr<NRPhotoAlbumProfileView>& profileView() const { return profileView_; }
  // The viewer follows the owner (as the side panel shows it).
  bool isFollow() const { return profileView_ && profileView_->isFollow(); }
  // 0 the viewer's own album, 1 another user's.
  int type() const { return type_; }

 private:
  std::shared_ptr<NRPhotoAlbumViewController> me();
  void init();
  void unregisterAll();
  std::int64_t albumOfServiceName(const std::string& serviceName) const;
  std::shared_ptr<pf::ui::Button> buttonWithTag(long tag);
  void endFlyBack();
  // Asks again for what the page lacks after a failure: the owner's record
  // and the topic albums' list (a pull or a turn).
  void reloadWhatFailed(bool pulled);

  std::map<std::int64_t, std::shared_ptr<NRPhotoAlbumIdentifyingData>> identifyingDic_;
  std::int64_t currentId_ = 0;
  std::shared_ptr<NRPhotoAlbumProfileView> profileView_;
  std::shared_ptr<NRPhotoAlbumWaterfallView> waterfallView_;
  std::shared_ptr<NRRawImageView> rawImageView_;
  std::shared_ptr<pf::ui::ImageView> animationView_;
  std::shared_ptr<NRIndexPath> indexPath_;
  NRPhotoAlbumColumns columns_;
  std::string accountId_;
  std::shared_ptr<NRDataAccount> account_;
  std::shared_ptr<NRManagerConfig> topicPicsConfig_;
  std::shared_ptr<NRManagerConfig> broadcastConfig_;
  std::map<std::int64_t, std::shared_ptr<NRManagerConfig>> topicConfigs_;
  std::vector<std::shared_ptr<NRDataSmpTopic>> topics_;
  std::shared_ptr<NRPhotoAlbumReports> reports_;
  bool registered_ = false;
  // The topic albums' list failed and was not asked again since.
  bool topicsFailed_ = false;
  bool accountFailed_ = false;
  int type_ = 1;
};
