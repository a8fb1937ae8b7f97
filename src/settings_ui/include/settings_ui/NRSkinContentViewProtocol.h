#pragma once
// What the skin chooser's panel asks of the layer that carries it.

#include <memory>

namespace pf::gfx {
class Image;
}

class NRSkinContentViewProtocol {
 public:
  virtual ~NRSkinContentViewProtocol() = default;
  // Shows the picture as the background at once, with the cross-fade.
  virtual bool switchBgImage(const std::shared_ptr<const pf::gfx::Image>& image) = 0;
  // Shows the store's current background for the present orientation, with the cross-fade.
  virtual bool switchBgImage() = 0;
  // Whether a background change is still fading in.
  virtual bool isShowBging() = 0;
};
