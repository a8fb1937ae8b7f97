#pragma once
// NRGetCfgLatestInfoManager: the server's latest configuration, of which the
// client uses the campaign pictures of the splash. It sends
// "getCfgLatestInfo" with the greatest splash id received so far, keeps the
// splash entries (id, picture URL, first and last second of validity) in
// memory and in "splash_data.plist" in the Documents folder, has their
// pictures downloaded by the image manager (type 11) and, at splash time,
// picks the entry valid now with the greatest id.
//
// The list file is written atomically, by one serial background queue, from
// a copy taken when the save is asked, so the newest save always wins and a
// crash never leaves half a file. An answer's entry whose id is already
// known replaces the known one instead of being added twice (the replaced
// picture file goes unless another entry shows it); a file that repeats an
// id keeps every entry, and among valid entries of one id the first wins.
//
// One shared instance, made on first use, lives for the process. Main
// thread only, except the file write and picture deletions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
class OperationQueue;
}  // namespace pf::core
namespace pf::gfx {
class Image;
}
class NRDataSplashScreenInfo;
class NRHandlerBase;
class NRImagesManagerV2;

inline constexpr const char* kNotificationForGetCfgLatestInfo = "NotificationForGetCfgLatestInfo";
inline constexpr const char* kSplashDataFileName = "splash_data.plist";
inline constexpr const char* kSplashInfoIdKey = "splashscreen_info_id";
inline constexpr const char* kSplashInfoPicUrlKey = "splashscreen_info_picurl";
inline constexpr const char* kSplashInfoBeginTimeKey = "splashscreen_info_begintime";
inline constexpr const char* kSplashInfoEndTimeKey = "splashscreen_info_endtime";

class NRGetCfgLatestInfoManager : public pf::core::Object {
 public:
  static constexpr int kSplashImageType = 11;
  static constexpr int kRequestPriority = 500;

  // The shared manager; making it loads the list file.
  static std::shared_ptr<NRGetCfgLatestInfoManager> shareManager();
  // Replaces the shared manager (tests) and returns the one it replaced;
  // null makes the next shareManager create a new one.
  static std::shared_ptr<NRGetCfgLatestInfoManager> setSharedManager(
      std::shared_ptr<NRGetCfgLatestInfoManager> manager);
  // A manager that loads the list file and observes the answers (use this,
  // not the constructor). `images` is the image manager to ask (the shared
  // one when null).
  static std::shared_ptr<NRGetCfgLatestInfoManager> create(std::shared_ptr<NRImagesManagerV2> images = nullptr);

  NRGetCfgLatestInfoManager();
  ~NRGetCfgLatestInfoManager() override;

  void getCfgLatestInfoFromNetWork();
  // Refreshes the choice and returns the picture (none without a valid entry).
  std::shared_ptr<pf::gfx::Image> getSplashScreenImage();
  void cancelAllLatestInfoHandle();

  // The answer (the response travels as the notification's object).
  void processGetCfgLatestInfoNotification(const pf::core::Notification& n);
  // The picture download's end.
  void imageLoadFinish(const pf::core::Notification& n);

  // The entry valid now with the greatest id (> 0); expired entries are
  // dropped on the way and their picture files deleted.
  std::shared_ptr<NRDataSplashScreenInfo> getValidSplashScreenInfo();
  // The picture file of a URL (nothing for an empty one).
  std::optional<std::string> splashImagePath(const std::string& url) const;
  static std::string splashDataFilePath();

  const std::vector<std::shared_ptr<NRDataSplashScreenInfo>>& splashList() const { return list_; }
  const std::shared_ptr<NRDataSplashScreenInfo>& validSplashScreenInfo() const { return valid_; }
  const std::shared_ptr<pf::gfx::Image>& splashImage() const { return splashImage_; }
  const std::shared_ptr<NRHandlerBase>& networkRequest() const { return request_; }
  const std::optional<std::string>& pictureRequest() const { return pictureRequest_; }
  // Waits until every file write and deletion asked so far is done (tests).
  void waitForFileWork();

 private:
  std::shared_ptr<NRImagesManagerV2> images() const;
  void loadSplashScreenInfoDatasFromLocal();
  void saveSplashScreenInfoDatasToLocal();
  void clearImageWithUrl(const std::optional<std::string>& url);
  // Whether an entry of the list has this picture.
  bool showsPicture(const std::optional<std::string>& url) const;
  void loadImageWithUrl(const std::optional<std::string>& url);
  void loadCfgLatestInfoFromLocal();

  std::vector<std::shared_ptr<NRDataSplashScreenInfo>> list_;
  std::shared_ptr<NRDataSplashScreenInfo> valid_;
  std::shared_ptr<pf::gfx::Image> splashImage_;
  std::shared_ptr<NRHandlerBase> request_;
  std::optional<std::string> pictureRequest_;
  std::shared_ptr<NRImagesManagerV2> images_;
  std::shared_ptr<pf::core::OperationQueue> fileQueue_;
};
