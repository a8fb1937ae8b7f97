#pragma once
// The own profile page (the left side's page type 1): the fixed top head,
// and below it one list page that shows in turn the account's posts, its
// favourites, its followers and the accounts it follows. The list's header is
// the wrap head (introduction block over the photo strip); its section head is
// the counter bar, whose buttons switch the list. Each list has its adapter;
// the page binds the one shown and turns the managers' reports into the list
// page's finish calls. Taps become tap payloads for the container delegate.
// The page serves the account current at its creation. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app_shell/NRContainerView.h"
#include "logic/NRBroadcastListManagerProtocol.h"
#include "logic/NRCollectionManagerProtocol.h"
#include "logic/NRUserListProtocols.h"
#include "profiles_accounts/NRFriendsAdapterDelegate.h"
#include "profiles_accounts/NRWrapHeadView.h"
#include "richtext/NRMsgItemViewProtocol.h"

namespace pf::core {
struct Notification;
}
class NRBasePageView;
class NRBasePageViewAdapter;
class NRClickItem;
class NRFriendsAdapter;
class NRManagerConfig;
class NRPersonalBroadcastAdapter;
class NRPersonalFavoriteAdapter;
class NRProfileTopHeadView;

class NRPersonalProfileRootController : public NRContainerView,
                                        public NRWrapHeadViewDelegate,
                                        public NRMsgItemViewProtocol,
                                        public NRFriendsAdapterDelegate,
                                        public NRBroadcastListManagerReportDelegate,
                                        public NRCollectionManagerReportDelegate,
                                        public NRFollowUserListManagerReportDelegate,
                                        public NRListenUserListManagerReportDelegate {
 public:
  enum ListType : std::int32_t { kPosts = 1, kFavorites = 2, kFollowers = 3, kFollowed = 4, kNone = 5 };
  static constexpr const char* kRightRemoved = "kNotificationRightRemoved";
  static constexpr const char* kClearPreSelectedState = "kNotificationClearPreSelectedState";
  static constexpr const char* kFavoriteMessageDidChange = "kNotificationFavoriteMessageDidChange";

  static std::shared_ptr<NRPersonalProfileRootController> initWithFrame(
      const pf::gfx::Rect& frame, std::int32_t pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate);
  NRPersonalProfileRootController(const pf::gfx::Rect& frame, std::int32_t pageType,
                                  const std::shared_ptr<NRContainerViewDelegate>& delegate);  // use initWithFrame
  ~NRPersonalProfileRootController() override;

  // Makes page type 1 of the left side this page.
  static void registerWithPageFactory();

  // ---- Container hooks ----
  void viewWillLoad() override;
  void startRefresh() override;
  void initLocalData() override;
  void willRotateToInterfaceOrientation(int orientation) override;

  void switchList(std::int32_t type);
  void refreshList();
  // The list page's frame: under the top head, down to the screen's fixed
  // page height (1004 portrait, 748 landscape).
  pf::gfx::Rect getCurClientRect() const;

  std::int32_t curShowType() const { return curShowType_; }
  const std::shared_ptr<NRProfileTopHeadView>& topHeadView() const { return topHeadView_; }
  const std::shared_ptr<NRWrapHeadView>& wrapHeadView() const { return wrapHeadView_; }
  const std::shared_ptr<NRBasePageView>& tableView() const { return tableView_; }
  const std::shared_ptr<NRPersonalBroadcastAdapter>& broadcastAdapter() const { return broadcastAdapter_; }
  const std::shared_ptr<NRPersonalFavoriteAdapter>& favoriteAdapter() const { return faovriteAdapter_; }
  const std::shared_ptr<NRFriendsAdapter>& followAdapter() const { return followAdapter_; }
  const std::shared_ptr<NRFriendsAdapter>& listenAdapter() const { return listenAdapter_; }

  // ---- Wrap head ----
  void onAccountInfoReached(const std::shared_ptr<NRDataAccount>& account) override;
  void onFaceImageUpdated(const std::shared_ptr<pf::gfx::Image>& image) override;
  void onSizeChanged(bool animated) override;
  void onStaticViewBroadCastClicked(pf::ui::Control& sender) override;
  void onStaticViewFavoriteClicked(pf::ui::Control& sender) override;
  void onStaticViewFollowClicked(pf::ui::Control& sender) override;
  void onStaticViewListenClicked(pf::ui::Control& sender) override;
  void onStaticViewMicroAlbumClicked(pf::ui::Control& sender) override;

  // ---- List managers ----
  void broadcastManagerDidRefreshMsgList(bool hasNext, std::int32_t retCount, const std::string& accountId) override;
  void broadcastManagerDidLoadMsgList(bool hasNext, std::int32_t retCount, const NROptString& accountId) override;
  void broadcastManagerDidFailedLoadList(const std::string& accountId, std::int32_t errCode) override;
  void collectManagerDidLoadHomePageData(bool hasMore) override;
  void collectManagerDidLoadNextPageData(bool hasMore) override;
  void collectManagerDidFailedLoadHomePageData(std::int32_t code) override;
  void collectManagerDidFailedLoadNextPageData(std::int32_t code) override;
  void followManagerDidRefreshFollowList(bool hasNext, const std::string& accountId) override;
  void followManagerDidLoadFollowList(bool hasNext, const std::string& accountId) override;
  void followManagerDidFailedGetList(const std::string& accountId, std::int32_t errCode) override;
  void followManagerDidFollowUser(const std::string& accountId, std::int8_t followType, bool isSuccess) override;
  void listenManagerDidRefreshListenList(bool hasNext, const std::string& accountId) override;
  void listenManagerDidLoadListenList(bool hasNext, const std::string& accountId) override;
  void listenManagerDidFailedLoadListenList(const std::string& accountId, std::int32_t errCode) override;

  // ---- Taps ----
  std::uint64_t answeredOperations() const override;
  void itemSelected(const Record& record) override;
  void accountSelected(const std::shared_ptr<NRDataSimpleAccount>& account) override;
  void refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void refItemDeSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void CloseRight() override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override;

 private:
  void build();
  std::shared_ptr<NRBasePageViewAdapter> adapterOf(std::int32_t type) const;
  void send(const std::shared_ptr<NRClickItem>& item);
  void keepCounterBarAtTop();
  void updateHeadHeight();
  void failureTip();
  void clearSelectedState(const std::shared_ptr<NRBasePageViewAdapter>& adapter);
  void changeSelectedState(const pf::core::Notification& n);
  void rightViewRemoved();
  void onFavoriteMessageDidChange(const pf::core::Notification& n);
  void onMessageDeleted();
  void onOwnPostSent();

  std::shared_ptr<NRProfileTopHeadView> topHeadView_;
  std::shared_ptr<NRWrapHeadView> wrapHeadView_;
  std::shared_ptr<NRBasePageView> tableView_;
  std::shared_ptr<NRManagerConfig> managerConfig_;
  std::optional<std::string> currentUn_;
  std::shared_ptr<NRPersonalBroadcastAdapter> broadcastAdapter_;
  std::shared_ptr<NRPersonalFavoriteAdapter> faovriteAdapter_;
  std::shared_ptr<NRFriendsAdapter> followAdapter_;
  std::shared_ptr<NRFriendsAdapter> listenAdapter_;
  std::int32_t curShowType_ = kNone;
  pf::gfx::Point curOffset_{0, 0};
  double wrapHeadHeight_ = 0;
  // The counts of the last record that arrived (posts, followers, followed
  // accounts, by list type), and the list asked for together with the record
  // now awaited: a record whose count of the list shown differs from the one
  // before fetches that list again unless it was asked for with the record,
  // so that the list holds what its count says.
  std::map<std::int32_t, std::int32_t> lastAmounts_;
  std::int32_t listAskedWithRecord_ = kNone;
};
