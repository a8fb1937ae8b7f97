#pragma once
// What the detail pages in the right panel ask of the hosting page
// controller (NRBaseUIViewController): pictures, the web panel, the map,
// albums, audio, mail, the emoticon keyboard and picture previews. The right
// panel hands the controller to every view stack it makes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"

namespace pf::gfx {
class Image;
}
class NRDataAccount;
class NRDataMsgRecord;
class NRPicPreviewView;
class NRPreviewViewDelegate;

class NRRightSideActionDelegate {
 public:
  virtual ~NRRightSideActionDelegate();
  virtual void openWebView(const std::optional<std::string>& url) = 0;
  virtual void openLargeImage(const std::optional<std::string>& url, const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                              const pf::core::ObjectRef& defaultImage, int pictureType) = 0;
  virtual void openLargeImage(const std::optional<std::string>& url, std::int64_t msgId, int imageType,
                              const pf::core::ObjectRef& defaultImage) = 0;
  virtual void openMapWithLatitude(double latitude, double longitude) = 0;
  virtual void openEmailSharing(const std::optional<std::string>& text) = 0;
  virtual void openPhotoAlbum(const std::shared_ptr<NRDataAccount>& account,
                              const std::optional<std::string>& accountId) = 0;
  virtual void openAudio(const std::shared_ptr<NRDataMsgRecord>& msgRecord, const std::optional<std::string>& url,
                         const std::optional<std::string>& name, const std::optional<std::string>& author,
                         const pf::core::ObjectRef& imageView) = 0;
  virtual void openFaceBoard() = 0;
  virtual void closeFaceBoard() = 0;
  virtual void openPreview(std::shared_ptr<const pf::gfx::Image> picture,
                           std::weak_ptr<NRPreviewViewDelegate> delegate) = 0;
  virtual void closePreview() = 0;
  // The held preview when it is on screen, else null.
  virtual std::shared_ptr<NRPicPreviewView> getPicPreview() const = 0;
};
