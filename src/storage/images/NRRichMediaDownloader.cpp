/*
 * Passes the base downloader's fetch events on to a weakly held delegate. Each event takes its own
 * strong reference first, so a delegate that is gone or was dropped by a cancel just misses the
 * event.
 */
#include "storage/NRRichMediaDownloader.h"

NRRichMediaManagerDelegate::~NRRichMediaManagerDelegate() = default;

NRRichMediaDownloader::NRRichMediaDownloader() = default;
NRRichMediaDownloader::~NRRichMediaDownloader() = default;

std::shared_ptr<NRRichMediaManagerDelegate> NRRichMediaDownloader::delegate() const {
  std::lock_guard<std::mutex> g(delegateMutex_);
  // The strong reference keeps the delegate alive during the callback, which runs after the mutex
  // is released.
  return delegate_.lock();
}

void NRRichMediaDownloader::setDelegate(const std::weak_ptr<NRRichMediaManagerDelegate>& delegate) {
  std::lock_guard<std::mutex> g(delegateMutex_);
  delegate_ = delegate;
}

void NRRichMediaDownloader::startDownloadingUsingIp(bool usingIp) { startFetch(resourceUrl_, usingIp); }

void NRRichMediaDownloader::cancelDownloading() {
  {
    // Cleared before the fetch is cancelled, so later events find no delegate; one already holding
    // its reference may still report.
    std::lock_guard<std::mutex> g(delegateMutex_);
    delegate_.reset();
  }
  cancelFetch();
}

void NRRichMediaDownloader::onChunk(std::int64_t expectedLength, std::size_t, std::size_t receivedLength) {
  if (auto d = delegate()) d->downloadProgress(expectedLength, receivedLength);
}

void NRRichMediaDownloader::onBody(pf::core::Bytes body) {
  auto d = delegate();
  if (!d) return;
  // An announced length of 0 matches an empty body, so the base's length check alone would let it
  // through.
  if (body.empty()) {
    d->downloadFailed(kNRDownloadFailedLength);
    return;
  }
  d->downloadFinish(body);
}

void NRRichMediaDownloader::onFailure(int code) {
  if (auto d = delegate()) d->downloadFailed(code);
}
