#pragma once
// What views ask of a theme: a colour and an image by key.

#include <memory>
#include <string_view>

#include "pf/gfx/Color.h"

namespace pf::gfx {
class Image;
}

class ThemeManagerProtocol {
 public:
  virtual ~ThemeManagerProtocol() = default;
  // `alpha` from 0 to 1; white for a key the theme does not colour.
  virtual pf::gfx::Color themeManagerGetColor(std::string_view key, double alpha) = 0;
  // Null when the theme has no picture for the key.
  virtual std::shared_ptr<pf::gfx::Image> themeManagerGetImage(std::string_view key) = 0;
};
