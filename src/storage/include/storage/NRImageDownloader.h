#pragma once
// Fetches one picture by plain HTTP GET (NRDirectDownloader), checks its
// length, decodes it and hands picture and bytes to its delegate.
//
//   auto d = std::make_shared<NRImageDownloader>();
//   d->setImageUrl(url); d->setRequestType(4); d->setDelegate(self);
//   d->startDownloadUsingIP(true);   // on the thread whose run loop delivers
//
// Exactly one of downloadImageFinsih or downloadImageFailed follows unless
// the download is cancelled; after cancelDownload nothing is reported.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pf/core/Value.h"
#include "storage/NRDirectDownloader.h"

namespace pf::gfx {
class Image;
}

class NRImageManagerDelegate {
 public:
  virtual ~NRImageManagerDelegate();
  virtual void downloadImageFailed(int code) = 0;
  // The decoded picture, the body as received and whether the reply asked
  // not to be cached ("Cache-Control: no-cache").
  virtual void downloadImageFinsih(const std::shared_ptr<pf::gfx::Image>& image, const pf::core::Bytes& imageData,
                                   bool isNoCache) {}
  // The expected length (-1 when unknown) and the length of the latest chunk.
  virtual void downloadPrograssTotalBytes(std::int64_t totalBytes, std::uint32_t didReceiveBytes) {}
};

class NRImageDownloader : public NRDirectDownloader {
 public:
  NRImageDownloader();
  ~NRImageDownloader() override;

  // Neither delegate is retained.
  std::shared_ptr<NRImageManagerDelegate> delegate() const;
  void setDelegate(const std::weak_ptr<NRImageManagerDelegate>& delegate);
  std::shared_ptr<NRImageManagerDelegate> progressDelegate() const;
  void setProgressDelegate(const std::weak_ptr<NRImageManagerDelegate>& delegate);

  const std::optional<std::string>& imageUrl() const { return imageUrl_; }
  void setImageUrl(std::optional<std::string> url) { imageUrl_ = std::move(url); }
  // The pixels on the shorter side the picture is shown at; the body is
  // decoded at that size (0, the default: whole). Set before the download.
  int shownSide() const { return shownSide_; }
  void setShownSide(int side) { shownSide_ = side; }

  // Through the server list of requestType() when `usingIP`, else the URL itself.
  void startDownloadUsingIP(bool usingIP);
  // Drops the delegates, marks the download cancelled and cancels the
  // connection. Any thread.
  void cancelDownload();

  bool isNoCache() const { return isNoCache_; }

 protected:
  void onResponseHead(const pf::net::URLResponse& response) override;
  void onChunk(std::int64_t expectedLength, std::size_t chunkLength, std::size_t receivedLength) override;
  void onBody(pf::core::Bytes body) override;
  void onFailure(int code) override;

 private:
  mutable std::mutex delegateMutex_;
  std::weak_ptr<NRImageManagerDelegate> delegate_;
  std::weak_ptr<NRImageManagerDelegate> progressDelegate_;
  std::optional<std::string> imageUrl_;
  bool isNoCache_ = false;
  int shownSide_ = 0;
};
