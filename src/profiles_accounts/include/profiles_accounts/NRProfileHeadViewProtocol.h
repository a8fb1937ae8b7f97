#pragma once
// What the own profile page hears from its heads: the account record
// arrived, the face picture arrived, a head changed its height.

#include <memory>

namespace pf::gfx {
class Image;
}
class NRDataAccount;

class NRProfileHeadViewProtocol {
 public:
  virtual ~NRProfileHeadViewProtocol() = default;
  virtual void onAccountInfoReached(const std::shared_ptr<NRDataAccount>& account) {}
  virtual void onFaceImageUpdated(const std::shared_ptr<pf::gfx::Image>& image) {}
  virtual void onSizeChanged(bool animated) {}
};
