#pragma once
// NRBannerSetManager: the server's current banner set. Every good unread
// poll announces the set's id (getBannerSetById). A new id is loaded from
// the account's store when it equals the stored banner version, else from
// the server with "getBannerSetInfoById"; the id already held only has its
// banners' end times checked. A negative id clears the set, the stored
// banners and the stored version.
//
// Banners are sorted by `lbsAcceId`: above 0 a location banner, 0 the
// common banner (a picture banner the user can close; only the first is
// used), -4 an operation banner, any other negative value shown in no list.
// A banner is kept while the current time is before its `endTime`; a common
// banner whose `linkType` is 111 was closed by the user.
//
// Notifications (no object):
//   "NotificationOfBannerArrayReady"  a list changed. User info:
//       "kNotificationBannerType" 3 all lists (a set was loaded or cleared),
//       1 location banners expired, 2 operation banners expired;
//       "kNotificationBannerSetFromNetWork" YES for a set from the server or
//       a cleared set, NO for a set from the store or expired banners.
//   "NotificationOfBannerReady"       the common banner (info and picture)
//       became ready, or was cleared.
//
// A load that fails (no reply, a classified error, a non-zero "iRet", a
// cancelled request) leaves the lists and the held set as they were, so the
// next poll that announces the new id loads it again.
//
// Main thread only; no lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/NRBannerSetManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;

inline constexpr const char* kNotificationOfBannerArrayReady = "NotificationOfBannerArrayReady";
inline constexpr const char* kNotificationOfBannerReady = "NotificationOfBannerReady";
inline constexpr const char* kNotificationBannerSetFromNetWork = "kNotificationBannerSetFromNetWork";
inline constexpr const char* kNotificationBannerType = "kNotificationBannerType";
// The reply notification of the banner-set command.
inline constexpr const char* kNotificationOfGetBannerSetInfoById = "NotificationOfGetBannerSetInfoById";

class NRBannerSetManager : public pf::core::Object, public NRBannerSetManagerProtocol {
 public:
  // Kinds of banner by `lbsAcceId` (other negative values: none).
  static constexpr std::int64_t kCommonBannerAcceId = 0;
  static constexpr std::int64_t kOperationBannerAcceId = -4;
  // `linkType` of a common banner the user closed.
  static constexpr std::uint8_t kClosedLinkType = 111;
  // Image type of banner pictures at the image manager.
  static constexpr int kBannerImageType = 9;
  // "kNotificationBannerType" values.
  enum BannerListType : std::int32_t { kLbsBanners = 1, kOperationBanners = 2, kAllBanners = 3 };

  // The shared manager, created on first use.
  static std::shared_ptr<NRBannerSetManager> sharedInstance();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next sharedInstance create a new one.
  static std::shared_ptr<NRBannerSetManager> setSharedInstance(std::shared_ptr<NRBannerSetManager> manager);

  NRBannerSetManager();
  ~NRBannerSetManager() override;
  NRBannerSetManager(const NRBannerSetManager&) = delete;
  NRBannerSetManager& operator=(const NRBannerSetManager&) = delete;

  NR_BANNER_SET_MANAGER_PROTOCOL(NR_LOGIC_OVERRIDE, ~)

  // The set the server announced (called after every good unread poll).
  void getBannerSetById(std::int64_t bannerSetId);
  // Cancels the command and the picture download and forgets every banner
  // (account change).
  void bannerSetReset();

  // State, for tests and diagnostics.
  std::int64_t currentBannerSetId() const { return currentBannerSetId_; }
  bool isLoading() const { return isLoading_; }
  const NRBannerList& commonBannerArray() const { return commonBannerArray_; }
  const std::shared_ptr<NRDataBannerInfo>& preparingCommonBannerInfo() const { return preparingCommonBannerInfo_; }
  const std::shared_ptr<NRHandlerBase>& networkHandler() const { return networkHandler_; }
  const std::optional<std::string>& bannerImageHandler() const { return bannerImageHandler_; }

 private:
  void loadBannerSetFromDB();
  void loadBannerSetFromNetwork();
  void getBannerSetInfoNotification(const pf::core::Notification& notification);
  void allRequestsCancelled();
  void loadFailed();
  void clearLists();
  void sortIntoLists(const NRBannerList& banners, double now);
  void prepareCommonBanner(bool evenWhenClosed);
  void requestImageFromURL(const std::optional<std::string>& url);
  void imageLoadFinish(const pf::core::Notification& notification);
  void cancelImageRequest();
  void makeCommonBannerReady();
  void checkTermOfValidity();
  static void postBannerArrayReady(bool fromNetwork, std::int32_t type);

  std::int64_t currentBannerSetId_ = -1;
  // The set the lists hold (-1 none): what a failed load returns to.
  std::int64_t heldBannerSetId_ = -1;
  bool isLoading_ = false;
  NRBannerList lbsBannerArray_;
  NRBannerList operationBannerArray_;
  NRBannerList commonBannerArray_;
  std::shared_ptr<NRDataBannerInfo> preparingCommonBannerInfo_;
  std::shared_ptr<NRDataBannerInfo> showingCommonBannerInfo_;
  std::shared_ptr<pf::gfx::Image> showingCommonBannerImage_;
  std::shared_ptr<NRHandlerBase> networkHandler_;
  std::optional<std::string> bannerImageHandler_;
};
