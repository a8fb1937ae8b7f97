/*
 * Turns a fetched body into a decoded picture and reports to weakly held delegates.
 * startDownloadUsingIP runs the base class's fetch, whose hooks come back here: the head sets the
 * no-cache flag, chunks go to the progress delegate, and the body or a failure goes to the main
 * delegate.
 */
#include "storage/NRImageDownloader.h"

#include <strings.h>

#include "images/ImageCacheFiles.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/net/URLResponse.h"

NRImageManagerDelegate::~NRImageManagerDelegate() = default;

NRImageDownloader::NRImageDownloader() = default;
NRImageDownloader::~NRImageDownloader() = default;

std::shared_ptr<NRImageManagerDelegate> NRImageDownloader::delegate() const {
  std::lock_guard<std::mutex> g(delegateMutex_);
  return delegate_.lock();
}

void NRImageDownloader::setDelegate(const std::weak_ptr<NRImageManagerDelegate>& delegate) {
  std::lock_guard<std::mutex> g(delegateMutex_);
  delegate_ = delegate;
}

std::shared_ptr<NRImageManagerDelegate> NRImageDownloader::progressDelegate() const {
  std::lock_guard<std::mutex> g(delegateMutex_);
  return progressDelegate_.lock();
}

void NRImageDownloader::setProgressDelegate(const std::weak_ptr<NRImageManagerDelegate>& delegate) {
  std::lock_guard<std::mutex> g(delegateMutex_);
  progressDelegate_ = delegate;
}

void NRImageDownloader::startDownloadUsingIP(bool usingIP) { startFetch(imageUrl_, usingIP); }

void NRImageDownloader::cancelDownload() {
  {
    // The delegates go before the fetch is stopped, so a hook that looks one up afterwards finds
    // nobody, and the failure raised by the cancel itself is not reported.
    std::lock_guard<std::mutex> g(delegateMutex_);
    delegate_.reset();
    progressDelegate_.reset();
  }
  cancelFetch();
}

void NRImageDownloader::onResponseHead(const pf::net::URLResponse& response) {
  const auto cacheControl = response.valueForHTTPHeaderField("Cache-Control");
  // The whole value is compared without regard to case, so No-Cache counts too; a missing field
  // leaves the picture storable.
  isNoCache_ = cacheControl && strcasecmp(cacheControl->c_str(), "no-cache") == 0;
}

void NRImageDownloader::onChunk(std::int64_t expectedLength, std::size_t chunkLength, std::size_t) {
  if (auto d = progressDelegate()) d->downloadPrograssTotalBytes(expectedLength, static_cast<std::uint32_t>(chunkLength));
}

void NRImageDownloader::onBody(pf::core::Bytes body) {
  // An empty body and one that cannot be decoded end alike, as a connection failure.
  auto image = body.empty() ? nullptr : nr_images::decodeForShownSide(body, shownSide_);
  auto d = delegate();
  if (!d) return;
  if (!image) {
    d->downloadImageFailed(kNRDownloadFailedConnection);
    return;
  }
  d->downloadImageFinsih(image, body, isNoCache_);
}

void NRImageDownloader::onFailure(int code) {
  if (auto d = delegate()) d->downloadImageFailed(code);
}
