/*
 * Finds or makes the decoder that plays a GIF file in a view, one per path while its decode runs.
 * A request for a path in decoders_ joins that decoder; otherwise the file is split on the calling
 * thread, and with one frame or none it is shown as a still picture and the decoder dropped. With
 * more frames the view gets the first at once and a thread starts. At its end the decoder calls
 * gifDecodingFinish, which removes the entry, so a later request decodes the file again.
 */
#include "pictures/NRGifManager.h"

#include <atomic>

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"
#include "pictures/ImageScrollView.h"
#include "pictures/NRGifStillImageTarget.h"
#include "pictures/NRNewGifDecoder.h"

namespace {

// Frames of 1000 x 1000 pixels take 4,000,000 bytes each, so 67 of them fit in these 268,435,456
// bytes.
std::atomic<std::int64_t> gComposeByteBudget{256LL * 1024 * 1024};

}  // namespace

std::int64_t NRGifManager::composeByteBudget() { return gComposeByteBudget.load(); }
// Zero and negative values become 1, which still yields one picture, because the decoder composes
// the first whatever its size.
void NRGifManager::setComposeByteBudget(std::int64_t bytes) { gComposeByteBudget.store(bytes > 0 ? bytes : 1); }

std::shared_ptr<NRGifManager> NRGifManager::shareInstance() {
  static std::shared_ptr<NRGifManager> shared = std::make_shared<NRGifManager>();
  return shared;
}

void NRGifManager::decodeGif(const std::shared_ptr<pf::ui::ImageView>& view, const std::string& path) {
  start(view, path, nullptr, nullptr);
}

void NRGifManager::decodeGif(const std::shared_ptr<pf::ui::ImageView>& view, const std::string& path,
                             const std::shared_ptr<ImageScrollView>& scrollView) {
  start(view, path, scrollView, nullptr);
}

void NRGifManager::decodeGifWithPage(const std::shared_ptr<pf::ui::ImageView>& view, const std::string& path,
                                     const std::shared_ptr<NRGifStillImageTarget>& page) {
  start(view, path, nullptr, page);
}

void NRGifManager::start(const std::shared_ptr<pf::ui::ImageView>& view, const std::string& path,
                         const std::shared_ptr<ImageScrollView>& scrollView,
                         const std::shared_ptr<NRGifStillImageTarget>& page) {
  if (!view) return;
  if (auto it = decoders_.find(path); it != decoders_.end()) {
    it->second->addRequestDecodeView(view);
    return;
  }
  auto decoder = std::make_shared<NRNewGifDecoder>();
  decoder->setGifPath(path);
  decoder->setDelegate(weak_from_this());
  decoder->prepareDecodeGif();
  // Zero frames, as when the split finds no image, also land here; decodeImageFile then gets the
  // whole file.
  if (decoder->gifFrames().size() <= 1) {
    std::shared_ptr<const pf::gfx::Image> still = pf::gfx::decodeImageFile(path);
    if (still && !still->frames().empty()) still = still->frames().front().image;
    if (scrollView) {
      scrollView->setHidden(false);
      view->setHidden(true);
      if (still) scrollView->displayImage(still, true);
    } else if (page) {
      page->setHidden(false);
      view->setHidden(true);
      if (still) page->displayGifImage(still);
    } else {
      view->setImage(still);
    }
    return;
  }
  view->setImage(decoder->getFirstFrameGifImage());
  decoder->addRequestDecodeView(view);
  decoders_[path] = decoder;
  decoder->startDecodeGifThread();
}

void NRGifManager::cancelDecodeGif(const std::string& path, const std::shared_ptr<pf::ui::ImageView>& view) {
  if (auto it = decoders_.find(path); it != decoders_.end()) it->second->removeRequestDecodeView(view);
}

// `path` refers to the decoder's own string; the end callback's reference keeps the decoder alive
// through the erase.
void NRGifManager::gifDecodingFinish(const std::string& path) { decoders_.erase(path); }

std::shared_ptr<NRNewGifDecoder> NRGifManager::decoderForPath(const std::string& path) const {
  auto it = decoders_.find(path);
  return it == decoders_.end() ? nullptr : it->second;
}
