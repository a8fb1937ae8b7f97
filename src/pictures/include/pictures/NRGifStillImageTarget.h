#pragma once
// A page that shows a still GIF picture itself (the original-picture page):
// the GIF manager hands a one-frame GIF's picture to it.

#include <memory>

namespace pf::gfx {
class Image;
}

class NRGifStillImageTarget {
 public:
  virtual ~NRGifStillImageTarget() = default;
  virtual void displayGifImage(const std::shared_ptr<const pf::gfx::Image>& image) = 0;
  virtual void setHidden(bool hidden) = 0;
};
