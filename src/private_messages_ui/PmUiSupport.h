#pragma once
// Small helpers shared by the private-message screens (private to the library).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pf/core/Bundle.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "private_messages/NRPrivateMessageIndexManage.h"

namespace pmui {

// The bundle's text for a key of the string table (the key when missing).
inline std::string localized(std::string_view key) {
  return pf::core::Bundle::mainBundle()->localizedStringForKey(key);
}
inline pf::gfx::Color rgb255(int r, int g, int b, double a = 1) {
  return pf::gfx::Color::rgba(r / 255.0, g / 255.0, b / 255.0, a);
}
inline std::shared_ptr<pf::gfx::Image> image(std::string_view name) { return pf::gfx::imageNamed(name); }
inline std::shared_ptr<pf::gfx::Image> stretchable(std::string_view name, int left, int top) {
  auto picture = pf::gfx::imageNamed(name);
  return picture ? picture->stretchableImage(left, top) : nullptr;
}
// The conversation-list manager every private-message screen reports to.
inline std::shared_ptr<NRPrivateMessageIndexManage> manager() { return NRPrivateMessageIndexManage::shareManager(); }
inline pf::gfx::Size imageSize(std::string_view name) {
  auto picture = pf::gfx::imageNamed(name);
  return picture ? picture->size() : pf::gfx::Size{};
}

}  // namespace pmui
