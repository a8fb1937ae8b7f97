/*
 * Answers one image request, first from the cache files and otherwise by a download whose result
 * it stores. prepare looks in the cache folder and calls deliver on a hit or
 * downloadImagForRequest on a miss; the downloader then calls back with a picture, a failure code
 * or progress. deliver passes the response to the waiting manager on the main thread, or to the
 * handler base when there is no manager. mutex_ covers the downloader and the cancel flag, which
 * doCancel changes.
 */
#include "storage/NRGetImageHandler.h"

#include "foundation/NRConfig.h"
#include "foundation/NSPathEx.h"
#include "images/ImageCacheFiles.h"
#include "images/ImageTypes.h"
#include "images/ManagedImageRequest.h"
#include "pf/core/Lock.h"
#include "pf/core/MainThread.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

namespace {

constexpr const char* kServerListLock = "DEALWITHERROR";

// Server-list bookkeeping of the picture servers.
void reportServerList(bool reached) {
  pf::core::Synchronized guard(kServerListLock);
  NRConfig::sharedInstance()->updateIpList(kNRRequestTypeImageDownload, reached);
}

std::shared_ptr<NRGetImageResponse> responseFor(const std::shared_ptr<NRGetImageRequest>& request) {
  auto response = std::make_shared<NRGetImageResponse>();
  response->setRequest(request);
  response->setRet(0);
  return response;
}

}  // namespace

void NRGetImageHandler::registerClass() { registerHandlerClass<NRGetImageHandler>(kClassName); }

NRGetImageHandler::NRGetImageHandler() = default;

NRGetImageHandler::~NRGetImageHandler() {
  std::shared_ptr<NRImageDownloader> downloader;
  {
    std::lock_guard<std::mutex> g(mutex_);
    downloader = std::move(imageDownloader_);
  }
  if (downloader) downloader->cancelDownload();
}

bool NRGetImageHandler::downloadCancelled() const {
  std::lock_guard<std::mutex> g(mutex_);
  return bImageDownloadCancelled_;
}

// The folder travels with the request, so the handler keeps to the one the manager used when it
// queued the request, even if the home is re-pointed meanwhile. A plain request, or an empty
// folder, falls back to DocPath.
std::string NRGetImageHandler::cachesFolder() const {
  auto managed = std::dynamic_pointer_cast<nr_images::ManagedImageRequest>(imageRequest_);
  return managed && !managed->cachesFolder.empty() ? managed->cachesFolder : NSPathEx::DocPath();
}

void NRGetImageHandler::prepare(const std::shared_ptr<NRBaseRequest>& request) {
  auto imageRequest = std::dynamic_pointer_cast<NRGetImageRequest>(request);
  if (!imageRequest || !imageRequest->urlString()) {
    finishWithResponse(nullptr);
    return;
  }
  {
    std::lock_guard<std::mutex> g(mutex_);
    imageRequest_ = imageRequest;
    if (auto managed = std::dynamic_pointer_cast<nr_images::ManagedImageRequest>(imageRequest))
      manager_ = managed->manager;
  }

  const std::string& url = *imageRequest->urlString();
  auto cached = nr_images::loadCachedImage(cachesFolder(), url, imageRequest->size(), imageRequest->imageType());
  // A GIF may be found as a path alone, so either member counts as a hit.
  if (cached.image || cached.gifPath) {
    auto response = responseFor(imageRequest);
    response->setImage(cached.image);
    response->setMetaData(std::move(cached.metaData));
    if (cached.gifPath) {
      response->setGifPath(cached.gifPath);
      response->setIsGif(true);
    }
    deliver(response);
    return;
  }
  downloadImagForRequest();
}

void NRGetImageHandler::downloadImagForRequest() {
  const int type = imageRequest_->imageType();
  const std::string& url = *imageRequest_->urlString();
  const bool unchanged = nr_images::isFetchedUnchanged(type);

  auto downloader = std::make_shared<NRImageDownloader>();
  // For size 100 a URL u is asked for as u/100, unless the type is fetched unchanged.
  downloader->setImageUrl(unchanged ? url : url + "/" + std::to_string(imageRequest_->size()));
  // Face icons and thumbnails are decoded at the size they are shown.
  downloader->setShownSide(nr_images::shownSide(type, imageRequest_->size()));
  auto self = std::dynamic_pointer_cast<NRGetImageHandler>(weak_from_this().lock());
  downloader->setDelegate(std::weak_ptr<NRImageManagerDelegate>(self));
  downloader->setProgressDelegate(std::weak_ptr<NRImageManagerDelegate>(self));
  if (!unchanged) downloader->setRequestType(nr_images::downloadRequestType(type));
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Checked under the lock that also stores the downloader: doCancel either came first and stops
    // the start here, or finds the stored downloader and cancels it.
    if (bImageDownloadCancelled_) return;
    imageDownloader_ = downloader;
  }
  downloader->startDownloadUsingIP(!unchanged);
}

void NRGetImageHandler::deliver(const std::shared_ptr<NRGetImageResponse>& response) {
  auto manager = manager_.lock();
  if (!manager) {
    // Queued by someone else than a manager: the handler base delivers.
    finishWithResponse(response);
    return;
  }
  // The wait keeps the captured references to these locals valid, and the local manager pointer
  // keeps the manager alive until its turn is over. The response has gone out through the manager
  // by then, so the handler itself finishes with null.
  pf::core::performOnMainThreadAndWait([this, &manager, &response] {
    // A withdrawal on the main thread before this turn still silences the handler.
    manager->downloadEnded(*this, isCancelled() || downloadCancelled() ? nullptr : response);
  });
  finishWithResponse(nullptr);
}

void NRGetImageHandler::downloadImageFinsih(const std::shared_ptr<pf::gfx::Image>& image,
                                            const pf::core::Bytes& imageData, bool isNoCache) {
  if (isCancelled() || downloadCancelled()) {
    finishWithResponse(nullptr);
    return;
  }
  if (!image) {
    downloadImageFailed(kNRDownloadFailedConnection);
    return;
  }
  reportServerList(true);
  auto response = responseFor(imageRequest_);
  const int type = imageRequest_->imageType();
  std::optional<std::string> path;
  if (!isNoCache) path = nr_images::saveImageData(cachesFolder(), imageData, *imageRequest_->urlString(), type);
  // A GIF is handed over by path, which needs a saved file. With no-cache, or when saving gives no
  // path, the decoded image is delivered instead and isGif stays false.
  if (path && nr_images::beginsWithGif(imageData)) {
    response->setIsGif(true);
    response->setGifPath(path);
  } else {
    response->setImage(image);
    response->setIsGif(false);
  }
  if (type == nr_images::kRawImage) response->setMetaData(nr_images::imageMetaDataFromData(imageData));
  deliver(response);
}

void NRGetImageHandler::downloadImageFailed(int code) {
  if (isCancelled() || downloadCancelled()) {
    finishWithResponse(nullptr);
    return;
  }
  reportServerList(false);
  auto response = responseFor(imageRequest_);
  // iRet of -1 keeps the manager from putting this response into its memory cache; ret carries the
  // reason code.
  response->setIRet(-1);
  response->setRet(code);
  deliver(response);
}

// didReceiveBytes is the length of the newest chunk, not a running sum: chunks of 4096 and 1024
// bytes are reported as 4096 and then 1024. totalBytes is -1 when the server gave no length.
void NRGetImageHandler::downloadPrograssTotalBytes(std::int64_t totalBytes, std::uint32_t didReceiveBytes) {
  if (isCancelled() || downloadCancelled()) return;
  auto manager = manager_.lock();
  if (!manager) return;
  pf::core::Dictionary info{
      {kKeyForRequest, pf::core::Value(std::static_pointer_cast<pf::core::Object>(imageRequest_))},
      {kKeyForReturnTotalLength, pf::core::Value(totalBytes)},
      {kKeyForReturnCurrentLength, pf::core::Value(didReceiveBytes)},
  };
  pf::core::performOnMainThreadAndWait([this, &manager, &info] {
    // Asked again because a cancel can arrive while this thread waits for the main thread.
    if (!isCancelled() && !downloadCancelled()) manager->progressAction(info);
  });
}

void NRGetImageHandler::doCancel() {
  std::shared_ptr<NRImageDownloader> downloader;
  {
    std::lock_guard<std::mutex> g(mutex_);
    bImageDownloadCancelled_ = true;
    // Copied under the lock and cancelled outside it, so mutex_ is not held while the downloader
    // shuts down.
    downloader = imageDownloader_;
  }
  if (downloader) downloader->cancelDownload();
}
