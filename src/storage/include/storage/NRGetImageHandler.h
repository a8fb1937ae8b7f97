#pragma once
// The handler of "getImage": looks for the picture's cache file and
// otherwise downloads it (NRImageDownloader), writes the cache file and
// hands the response to its image manager on the main thread, waiting for
// it. A request that no manager queued gets the handler base's delivery.
// A cancelled handler posts nothing.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "pf/core/Value.h"
#include "protocol/NRHandlerBase.h"
#include "storage/NRImageDownloader.h"

class NRGetImageRequest;
class NRGetImageResponse;
class NRImagesManagerV2;

class NRGetImageHandler : public NRHandlerBase, public NRImageManagerDelegate {
 public:
  static constexpr const char* kClassName = "NRGetImageHandler";
  // Registers the class for the handler table (idempotent).
  static void registerClass();

  NRGetImageHandler();
  ~NRGetImageHandler() override;

  void prepare(const std::shared_ptr<NRBaseRequest>& request) override;
  void doCancel() override;

  void downloadImageFailed(int code) override;
  void downloadImageFinsih(const std::shared_ptr<pf::gfx::Image>& image, const pf::core::Bytes& imageData,
                           bool isNoCache) override;
  void downloadPrograssTotalBytes(std::int64_t totalBytes, std::uint32_t didReceiveBytes) override;

 private:
  bool downloadCancelled() const;
  void downloadImagForRequest();
  void deliver(const std::shared_ptr<NRGetImageResponse>& response);
  std::string cachesFolder() const;

  mutable std::mutex mutex_;
  std::shared_ptr<NRGetImageRequest> imageRequest_;
  std::weak_ptr<NRImagesManagerV2> manager_;
  std::shared_ptr<NRImageDownloader> imageDownloader_;
  bool bImageDownloadCancelled_ = false;
};
