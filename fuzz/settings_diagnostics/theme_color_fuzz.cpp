// A theme's colour texts come from downloaded theme files: any text parses
// to a colour with components between 0 and 1, or to none. The hex and
// component forms carry the caller's alpha.
//
// Input: one byte for the alpha (its value / 255), then the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pf/gfx/Color.h"
#include "settings_diagnostics/NRThemeManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const double alpha = data[0] / 255.0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto color = NRThemeManager::parseColor(text, alpha);
  if (!color) return 0;
  for (double c : {color->r, color->g, color->b, color->a})
    if (!(c >= 0.0 && c <= 1.0)) std::abort();
  const bool given = text.starts_with("0x") || text.starts_with("RGB16") || text.starts_with("RGB10");
  if (given && color->a != alpha) std::abort();
  return 0;
}
