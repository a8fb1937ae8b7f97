#pragma once
// The process-wide image manager. A screen asks for a picture by URL, size
// and image type (0 to 12, below); the manager answers at once from its
// memory cache or the image file cache when it can, and otherwise starts or
// joins a download and later posts the result under a finish notification
// whose name it returns to the caller.
//
// Image types: 0 small face icon (50), 1 medium face icon (100), 2 large
// face icon (180), 3 full-resolution face icon, 4 thumbnail (150), 5 video
// thumbnail, 6 middle-size picture, 7 larger picture, 8 full-resolution
// picture (with its image properties), 9 banner, 10 picture-blog tile,
// 11 splash, 12 other. Types 0-4, 6-8 and 10 are fetched as "<URL>/<size>"
// from the head-picture (0-3) or picture servers; 5, 9, 11 and 12 by their
// URL. A type outside 0 to 12 is fetched like 6 to 8 and never stored.
//
// Names: every cache file, memory key and notification of a picture is
// built from the MD5 digest of its whole URL (32 upper-case hexadecimal
// digits), never from what the URL's path says. Finish "F_<digest>_<size>",
// progress "P_<digest>_<size>". The finish name is the requester's token.
// Requests with the same finish name (same URL and size, whatever the type)
// share one download.
//
// At most six downloads run at once (handlers "NRGetImageHandler" on a
// private handler queue); later requests wait on a stack and the most
// recently asked starts first. A download holds its place until it ends,
// whichever way: finished, failed, withdrawn by its last requester or
// cancelled with all others. Each ending frees the place and the download's
// records once and starts the newest waiting request; a cancelled download
// posts nothing. The object of a finish notification is the
// NRGetImageResponse (iRet 0 and an image, or isGif with gifPath; iRet -1
// and ret the download's failure code); the object of a progress
// notification is a dictionary with "KeyForReturnTotalLength" (int64, -1
// when unknown) and "KeyForReturnCurrentLength" (bytes of the latest chunk).
//
// Every operation runs on the main thread; finish and progress notifications
// are posted there, with the manager's lock held, so observers may call
// back into the manager.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Lock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Object.h"

namespace pf::gfx {
class Image;
}
namespace pf::core {
class Operation;
class OperationQueue;
}  // namespace pf::core
namespace nr_images {
class ImageMemoryCache;
}
class NRGetImageRequest;
class NRGetImageResponse;
class NRHandlerBase;
class NRHandlerQueue;

inline constexpr const char* kKeyForRequest = "KeyForRequest";
inline constexpr const char* kKeyForReturnTotalLength = "KeyForReturnTotalLength";
inline constexpr const char* kKeyForReturnCurrentLength = "KeyForReturnCurrentLength";

class NRImagesManagerV2 : public pf::core::Object {
 public:
  using Callback = pf::core::NotificationCenter::Callback;

  static constexpr int kMaxConcurrentDownloads = 6;
  // The default budget of the memory cache of decoded pictures (the setting
  // "KeyForPictureMemoryCacheBytes" holds it).
  static constexpr std::size_t kDefaultMemoryCacheBytes = 64u * 1024 * 1024;
  static constexpr const char* kMemoryCacheBytesSetting = "KeyForPictureMemoryCacheBytes";

  struct Options {
    // The image file cache's folder; default: the application's caches
    // folder of the current home, read on every use.
    std::optional<std::string> cachesFolder;
    // Where the previous version kept its image folders; default: Documents.
    std::optional<std::string> documentsFolder;
    // Pixels per point of the screen; 0: the device's own. Above 1, small and
    // medium face icons are promoted to the next larger type and size.
    double screenScale = 0;
    // Empty the previous version's image folders when the manager is made.
    bool cleanPreviousVersionOnStart = true;
    // The memory cache's budget in bytes of decoded pixels (an animated
    // picture's frames counted); 0: the setting kMemoryCacheBytesSetting.
    std::size_t memoryCacheBytes = 0;
  };

  // The shared manager, created on first use (main thread).
  static std::shared_ptr<NRImagesManagerV2> sharedInstance();
  // A manager of its own (tools, tests).
  static std::shared_ptr<NRImagesManagerV2> create();
  static std::shared_ptr<NRImagesManagerV2> create(Options options);

  ~NRImagesManagerV2() override;

  // Notification names of a picture (see above).
  static std::string baseNotificationNameForUrl(std::string_view url);
  static std::string finishNotificationNameForUrl(std::string_view url, int size);
  static std::string progressNotificationNameForUrl(std::string_view url, int size);
  static std::string finishNotificationNameForUrl(std::string_view url, int imageType, int size);
  static std::string progressNotificationNameForUrl(std::string_view url, int imageType, int size);

  // Asks for a picture. When it can be given at once it is stored in *image
  // and the result is nothing. Otherwise *image is cleared, `target` is
  // registered for the finish notification (and for the progress
  // notification when `progress` is set) and the finish name is returned.
  // An absent or empty URL gives nothing and registers nothing.
  std::optional<std::string> getImage(std::shared_ptr<pf::gfx::Image>* image, const std::optional<std::string>& url,
                                      int size, bool isResume, int imageType, pf::core::ObserverOwner target,
                                      Callback finish, Callback progress = {},
                                      pf::core::ObjectRef context = nullptr);
  // The picture when its type and size are answered at once and it is in
  // memory or in its file; never downloads.
  std::shared_ptr<pf::gfx::Image> getCachedImageFromURL(const std::optional<std::string>& url, int size,
                                                        int imageType);
  // A face picture of the address already held at one of the sizes the
  // screens ask for (the rows' small one, the profiles' medium and large
  // ones), the largest first; never downloads. A screen asking for another
  // size shows it while its own comes (or when none can come, offline).
  std::shared_ptr<pf::gfx::Image> getCachedFaceOfAnySize(const std::optional<std::string>& url);
  // The picture of an answer given as a GIF file (isGif and gifPath), decoded
  // at the size its request shows: a face icon or thumbnail with its shorter
  // side at the requested size, every frame reduced as it is read; other types
  // whole, within the screen limits. Nothing without a file, or when the file
  // does not decode.
  static std::shared_ptr<pf::gfx::Image> decodeGifFile(const NRGetImageResponse& response);
  // Withdraws one requester of a finish name; the last one's withdrawal
  // cancels the download or takes the request off the stack.
  void cancelRequestTarget(pf::core::ObserverOwner target, const std::optional<std::string>& finishName);
  // Cancels every download; the queue posts "kAllRequestCancelled" first,
  // which makes every manager forget its waiting requests. Requests asked
  // afterwards start at once, a cancelled picture with a fresh download.
  void cancelAllRequest();
  // Empties the image folders of the caches folder on a background queue;
  // the returned operation ends when it is done.
  std::shared_ptr<pf::core::Operation> cleanAllCache();

  // Performed on the main thread by the handlers, which wait for them.
  // requestFinished posts the response of the download recorded for its
  // finish name and ends that download.
  void requestFinished(const std::shared_ptr<NRGetImageResponse>& response);
  // The end of `handler`'s download: its response (nothing when it ends
  // without one) is posted unless the handler was cancelled, then its place
  // is freed. A second call for the same handler does nothing.
  void downloadEnded(const NRHandlerBase& handler, const std::shared_ptr<NRGetImageResponse>& response);
  void progressAction(const pf::core::Dictionary& info);

  // The cache file of a URL and type (nothing outside 0 to 12).
  std::optional<std::string> cacheFilePath(std::string_view url, int imageType) const;
  std::string cachesFolder() const;
  double screenScale() const { return screenScale_; }
  void setScreenScale(double scale) { screenScale_ = scale; }

  // State, for screens that show it and for tests.
  unsigned requesterCount(std::string_view finishName) const;
  bool isDownloading(std::string_view finishName) const;
  // Downloads holding one of the six places.
  std::size_t runningDownloadCount() const;
  // Finish names of the waiting requests, newest first.
  std::vector<std::string> waitingRequests() const;
  std::size_t memoryCacheCount() const;
  // The bytes of decoded pixels the memory cache holds, and its budget.
  std::size_t memoryCacheBytes() const;
  std::size_t memoryCacheByteLimit() const;
  // The start-up work (folder creation and the previous version's clean-up).
  void waitForStartUpWork() const;

 private:
  struct ConstructionTag {};

 public:
  NRImagesManagerV2(Options options, ConstructionTag);

 private:
  void start(bool cleanPreviousVersion);
  void forgetPendingRequests();
  void enqueue(const std::shared_ptr<NRGetImageRequest>& request);
  void post(const std::shared_ptr<NRGetImageResponse>& response, const NRHandlerBase* by);
  bool freePlace(const NRHandlerBase* handler);
  void startWaitingRequests();
  std::shared_ptr<pf::core::Operation> runInBackground(std::function<void()> block);

  std::optional<std::string> cachesFolderOption_;
  std::string documentsFolder_;
  double screenScale_;
  std::unique_ptr<nr_images::ImageMemoryCache> imagesCache_;
  std::shared_ptr<NRHandlerQueue> imagesQueue_;
  mutable pf::core::RecursiveLock lock_;
  std::map<std::string, unsigned, std::less<>> sameImageRequestsCount_;
  std::map<std::string, std::shared_ptr<NRHandlerBase>, std::less<>> sameImageRequestsHandler_;
  std::vector<std::shared_ptr<NRGetImageRequest>> requestStack_;  // newest at index 0
  // The downloads holding a place, until they end.
  std::vector<std::shared_ptr<NRHandlerBase>> running_;
  mutable std::mutex housekeepingMutex_;
  mutable std::string memoryCacheFolder_;  // under housekeepingMutex_
  mutable std::uint64_t homeGeneration_ = 0;  // under housekeepingMutex_
  std::vector<std::shared_ptr<pf::core::OperationQueue>> housekeepingQueues_;
  std::vector<std::shared_ptr<pf::core::Operation>> startUpWork_;
};
