#pragma once
// Another user's profile page in the right panel (any account, the user's own
// included): the fixed head, a list whose header is the brief with the photo
// strip and whose section head is the counter bar, and one of three lists
// (posts, followers, followed accounts). Follow and unfollow, private
// message, post to the user, copy and report. Each page has its own posts
// engine (named from a counter), so two pages of one account never share a
// list. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app_shell/YLView.h"
#include "logic/NRAccountManagerProtocol.h"
#include "logic/NRBroadcastListManagerProtocol.h"
#include "logic/NRInformManagerPtotocol.h"
#include "logic/NRUserListProtocols.h"
#include "pf/ui/AlertView.h"
#include "profiles_accounts/NRFriendsAdapterDelegate.h"
#include "profiles_accounts/NRPageHeadProtocol.h"
#include "profiles_accounts/NRProfileMicroAlbum.h"
#include "profiles_accounts/NRStaticProtocol.h"
#include "richtext/NRMsgItemViewProtocol.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
class NRBasePageView;
class NRBasePageViewAdapter;
class NRDataAccount;
class NRDataSimpleAccount;
class NRFriendsAdapter;
class NRGuestBriefView;
class NRGuestBroadcastAdapter;
class NRGuestStaticView;
class NRManagerConfig;
class NRPageHeadView;

class NRGuestProfileRootView : public YLView,
                               public NRAccountManagerReportDeleage,
                               public NRBroadcastListManagerReportDelegate,
                               public NRFollowUserListManagerReportDelegate,
                               public NRListenUserListManagerReportDelegate,
                               public NRInformManagerDelegate,
                               public NRMsgItemViewProtocol,
                               public NRFriendsAdapterDelegate,
                               public NRStaticProtocol,
                               public NRPageHeadProtocol,
                               public NRGuestBriefProtocol,
                               public NRMicroAlbumDelegate,
                               public pf::ui::ActionSheetDelegate,
                               public pf::ui::AlertViewDelegate {
 public:
  enum ListType : std::int32_t { kPosts = 1, kFollowers = 2, kFollowed = 3 };
  static constexpr long kInformAlertTag = 1333;

  static std::shared_ptr<NRGuestProfileRootView> guestProfileViewWithAccountId(const std::optional<std::string>& accountId,
                                                                               const std::optional<std::string>& nickName);
  static std::shared_ptr<NRGuestProfileRootView> guestProfileViewWithSimpleAccount(
      const std::shared_ptr<NRDataSimpleAccount>& account);
  explicit NRGuestProfileRootView(const pf::gfx::Rect& frame);  // use the class operations
  ~NRGuestProfileRootView() override;

  // The right panel's maker for another user's profile.
  static void registerWithPageFactory();

  // ---- View stack ----
  void viewShouldLoad() override;
  void layoutToInterfaceOrientation(int orientation) override;

  void switchList(std::int32_t type);
  std::int32_t currentListType() const { return currentListType_; }
  const std::string& serviceName() const;
  const std::optional<std::string>& accountId() const { return accountId_; }
  const std::shared_ptr<NRDataAccount>& dataAccount() const { return dataAccount_; }
  const std::shared_ptr<NRDataSimpleAccount>& simpleAccount() const { return simpleAccount_; }
  const std::shared_ptr<NRPageHeadView>& pageHeadView() const { return pageHeadView_; }
  const std::shared_ptr<NRGuestBriefView>& briefView() const { return briefView_; }
  const std::shared_ptr<NRGuestStaticView>& staticView() const { return staticView_; }
  const std::shared_ptr<NRBasePageView>& tableView() const { return tableView_; }
  const std::shared_ptr<NRGuestBroadcastAdapter>& broadcastAdapter() const { return broadcastAdapter_; }
  const std::shared_ptr<NRFriendsAdapter>& followAdapter() const { return followAdapter_; }
  const std::shared_ptr<NRFriendsAdapter>& listenAdapter() const { return listenAdapter_; }
  const std::shared_ptr<pf::ui::ActionSheet>& moreActionSheet() const { return moreActionSheet_; }
  const std::shared_ptr<pf::ui::AlertView>& informAlert() const { return informAlert_; }

  // ---- Managers ----
  void accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& accountId) override;
  void accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& accountId,
                                         std::int32_t errCode) override;
  void followManagerDidFollowUser(const std::string& accountId, std::int8_t followType, bool isSuccess) override;
  void followManagerFailedFollowUser(const std::string& key, std::int32_t errCode) override;
  void followManagerDidRefreshFollowList(bool hasNext, const std::string& accountId) override;
  void followManagerDidLoadFollowList(bool hasNext, const std::string& accountId) override;
  void followManagerDidFailedGetList(const std::string& accountId, std::int32_t errCode) override;
  void listenManagerDidRefreshListenList(bool hasNext, const std::string& accountId) override;
  void listenManagerDidLoadListenList(bool hasNext, const std::string& accountId) override;
  void listenManagerDidFailedLoadListenList(const std::string& accountId, std::int32_t errCode) override;
  void broadcastManagerDidRefreshMsgList(bool hasNext, std::int32_t retCount, const std::string& accountId) override;
  void broadcastManagerDidLoadMsgList(bool hasNext, std::int32_t retCount, const NROptString& accountId) override;
  void broadcastManagerDidFailedLoadList(const std::string& accountId, std::int32_t errCode) override;
  void informManagerDidInformSuccess() override;
  void informManagerDidInformFailed(std::int32_t ret) override;

  // ---- Head, brief, counter bar ----
  void onFollowClicked(pf::ui::Control& sender) override;
  void onHeadButtonClicked() override;
  void onPageHeadCloseClicked(pf::ui::Control& sender) override;
  void onPageHeadMoreClicked(pf::ui::Control& sender) override;
  void onPageHeadTalkClicked(pf::ui::Control& sender) override;
  void onPageHeadPrivateMsgClicked(pf::ui::Control& sender) override;
  void onSummaryUpdateCompleted() override;
  void onStaticViewMicroAlbumClicked(pf::ui::Control& sender) override;
  void onStaticViewBroadCastClicked(pf::ui::Control& sender) override;
  void onStaticViewFollowClicked(pf::ui::Control& sender) override;
  void onStaticViewListenClicked(pf::ui::Control& sender) override;

  // ---- More menu ----
  // The alerts are answered as they are dismissed; their press is the delegate's own.
  using pf::ui::AlertViewDelegate::clickedButtonAtIndex;
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  void didDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long index) override;
  void didDismissWithButtonIndex(pf::ui::AlertView& alert, long index) override;

  // ---- Taps ----
  std::uint64_t answeredOperations() const override;
  void itemSelected(const Record& record) override;
  void accountSelected(const std::shared_ptr<NRDataSimpleAccount>& account) override;
  void refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void refItemDeSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void userClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void topicClicked(const Record& record, const OptText& topicString) override;
  void urlClicked(const Record& record, const OptText& urlString) override;

 private:
  void setUp();
  void refreshList();
  void refreshProfile();
  void requestFaceIcon(const std::string& url, int size);
  void faceIconLoadFinish(const pf::core::Notification& n);
  void cancelFace();
  void updateHeader();
  std::shared_ptr<NRBasePageViewAdapter> adapterOf(std::int32_t type) const;
  void clearSelectedState(const std::shared_ptr<NRBasePageViewAdapter>& adapter);
  void changeSelectedState(const pf::core::Notification& n);
  // The user's new face (kNotificationForAccountFaceSaved): the record and
  // the head of the own page take it.
  void accountFaceSaved(const pf::core::Notification& notification);
  void push(const std::shared_ptr<YLView>& page);
  void showMoreMenu();
  void failedListTip();
  bool isOwnPage() const;

  std::shared_ptr<NRDataSimpleAccount> simpleAccount_;
  std::shared_ptr<NRDataAccount> dataAccount_;
  std::optional<std::string> accountId_;
  std::optional<std::string> nickName_;
  std::optional<std::string> currentUn_;
  std::shared_ptr<const pf::gfx::Image> faceIcon_;
  std::shared_ptr<NRBasePageView> tableView_;
  std::shared_ptr<NRGuestBroadcastAdapter> broadcastAdapter_;
  std::shared_ptr<NRFriendsAdapter> followAdapter_;
  std::shared_ptr<NRFriendsAdapter> listenAdapter_;
  std::shared_ptr<NRManagerConfig> managerConfig_;
  std::shared_ptr<NRPageHeadView> pageHeadView_;
  std::shared_ptr<NRGuestBriefView> briefView_;
  std::shared_ptr<NRGuestStaticView> staticView_;
  std::shared_ptr<pf::ui::View> wrapHeadView_;
  std::shared_ptr<pf::ui::ActionSheet> moreActionSheet_;
  std::shared_ptr<pf::ui::AlertView> informAlert_;
  std::optional<std::string> faceIconRequestContext_;
  std::int32_t currentListType_ = 0;
  bool guestInfoLoaded_ = false;
  // The record's last ask failed (the service away): a turn asks again.
  bool recordFailed_ = false;
  // The list asked for together with the record now awaited: a later record
  // whose count of the list shown moved fetches that list again unless it
  // was asked for with the record, so that the count and the rows agree.
  std::int32_t listAskedWithRecord_ = -1;
  // A follow or unfollow of this page is waiting for its answer.
  bool followPending_ = false;
  pf::gfx::Point curOffset_{0, 0};
  double wrapHeadHeight_ = 0;
};
