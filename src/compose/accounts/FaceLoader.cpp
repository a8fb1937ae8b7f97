/*
 * Fetches one face picture at a time through the shared image manager: load drops the earlier
 * request, shows a picture handed back at once, and otherwise leaves it to the callback, which
 * shows the answer if the context still matches.
 */
#include "FaceLoader.h"

#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

namespace compose {

void FaceLoader::cancel() {
  if (pending_) NRImagesManagerV2::sharedInstance()->cancelRequestTarget(owner_, pending_);
  pending_.reset();
}

std::shared_ptr<pf::gfx::Image> FaceLoader::cached(const std::optional<std::string>& url) {
  if (!url || url->empty()) return nullptr;
  return NRImagesManagerV2::sharedInstance()->getCachedImageFromURL(url, 50, 0);
}

void FaceLoader::load(const std::optional<std::string>& url, const std::string& context,
                      std::function<std::string()> current, Show show) {
  cancel();
  if (!url || url->empty()) return;
  // The callback captures this as a raw pointer, so it tests this token, which expires with the
  // loader, before touching a member.
  std::weak_ptr<int> alive = alive_;
  std::shared_ptr<pf::gfx::Image> image;
  pending_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, 50, false, 0, owner_,
      [this, alive, context, current, show](const pf::core::Notification& n) {
        if (alive.expired()) return;
        cancel();
        auto response = n.object.objectAs<NRGetImageResponse>();
        if (!response) return;
        std::shared_ptr<const pf::gfx::Image> picture = response->image();
        // If the GIF cannot be decoded, the response's plain image is shown instead.
        if (response->isGif() && response->gifPath())
          if (auto gif = NRImagesManagerV2::decodeGifFile(*response)) picture = gif;
        // A late answer for an account the row no longer shows is dropped.
        if (picture && current() == context) show(picture);
      },
      {});
  if (image) show(image);
}

}  // namespace compose
