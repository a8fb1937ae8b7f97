#pragma once
// Plays a GIF file in an image view: the file is decoded (frames composed as
// they show, through pf::gfx), its first frame shown at once and the frames
// animated on the view's frame animation. A decode of the same file is kept
// and reused. Only local files (a path or a "file://" address). Main thread only.

#include <memory>
#include <string>

namespace pf::ui {
class ImageView;
}

class JoloGifDecodeManager {
 public:
  // False, with the view left alone, when there is no view or the file does
  // not decode.
  static bool loadAnimationGifForView(const std::shared_ptr<pf::ui::ImageView>& view, const std::string& url);
  // Forgets the kept decodes (tests).
  static void clearCache();
  static std::size_t cachedCount();
};
