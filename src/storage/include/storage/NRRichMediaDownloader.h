#pragma once
// Fetches one media file (an audio clip, or any other body) by plain HTTP GET
// (NRDirectDownloader) and hands the bytes to its delegate. Request type 7
// sends it to the audio servers.
//
// Exactly one of downloadFinish or downloadFailed follows unless the
// download is cancelled; after cancelDownloading nothing is reported.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pf/core/Value.h"
#include "storage/NRDirectDownloader.h"

class NRRichMediaManagerDelegate {
 public:
  virtual ~NRRichMediaManagerDelegate();
  virtual void downloadFailed(int code) = 0;
  // The whole, non-empty body.
  virtual void downloadFinish(const pf::core::Bytes& data) = 0;
  // The expected length (-1 when unknown) and the bytes received so far.
  virtual void downloadProgress(std::int64_t totalBytes, std::uint64_t didReceivedBytes) {}
};

class NRRichMediaDownloader : public NRDirectDownloader {
 public:
  NRRichMediaDownloader();
  ~NRRichMediaDownloader() override;

  // Not retained.
  std::shared_ptr<NRRichMediaManagerDelegate> delegate() const;
  void setDelegate(const std::weak_ptr<NRRichMediaManagerDelegate>& delegate);

  const std::optional<std::string>& resourceUrl() const { return resourceUrl_; }
  void setResourceUrl(std::optional<std::string> url) { resourceUrl_ = std::move(url); }

  void startDownloadingUsingIp(bool usingIp);
  // Drops the delegate, marks the download cancelled and cancels the
  // connection. Any thread.
  void cancelDownloading();

 protected:
  void onChunk(std::int64_t expectedLength, std::size_t chunkLength, std::size_t receivedLength) override;
  void onBody(pf::core::Bytes body) override;
  void onFailure(int code) override;

 private:
  mutable std::mutex delegateMutex_;
  std::weak_ptr<NRRichMediaManagerDelegate> delegate_;
  std::optional<std::string> resourceUrl_;
};
