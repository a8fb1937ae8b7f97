/*
 * Shows a picture file in an image view and animates it when it has more than one frame. Decoded
 * images are kept by path until clearCache, so loading a path again skips the decoding. A failed
 * decode is not kept and is tried anew next time.
 */
#include "pictures/JoloGifDecodeManager.h"

#include <map>

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/ImageView.h"

namespace {

std::map<std::string, std::shared_ptr<const pf::gfx::Image>>& cache() {
  static std::map<std::string, std::shared_ptr<const pf::gfx::Image>> decoded;
  return decoded;
}

std::string pathOf(const std::string& url) {
  constexpr std::string_view kScheme = "file://";
  if (url.rfind(kScheme, 0) == 0) return url.substr(kScheme.size());
  // Any other scheme gives an empty path, which the loader refuses.
  if (url.find("://") != std::string::npos) return {};
  return url;
}

}  // namespace

bool JoloGifDecodeManager::loadAnimationGifForView(const std::shared_ptr<pf::ui::ImageView>& view,
                                                   const std::string& url) {
  if (!view) return false;
  const std::string path = pathOf(url);
  if (path.empty()) return false;
  auto& kept = cache();
  auto it = kept.find(path);
  std::shared_ptr<const pf::gfx::Image> image;
  if (it != kept.end()) {
    image = it->second;
  } else {
    image = pf::gfx::decodeImageFile(path);
    if (!image) return false;
    kept.emplace(path, image);
  }
  view->setImage(image);
  std::vector<pf::ui::ImageRef> frames;
  for (const auto& frame : image->frames()) frames.push_back(frame.image);
  if (frames.size() > 1) {
    view->setAnimationImages(std::move(frames));
    // frames has been moved from, so the count comes from the image. Without a duration each frame
    // gets 0.1 seconds: 12 frames take 1.2.
    view->setAnimationDuration(image->duration() > 0 ? image->duration() : 0.1 * double(image->frames().size()));
    view->startAnimating();
  }
  return true;
}

void JoloGifDecodeManager::clearCache() { cache().clear(); }
std::size_t JoloGifDecodeManager::cachedCount() { return cache().size(); }
