/*
 * Reads an HTML colour, either "#" with three or six hex digits or one of sixteen names in any
 * letter case, into a Color. Anything else, an empty string included, gives no value.
 */
#include "richtext/NRHTMLColor.h"

#include <array>
#include <cstdint>

namespace {

struct NamedColor {
  std::string_view name;
  std::uint32_t rgb;
};

constexpr std::array<NamedColor, 16> kNamedColors{{
    {"black", 0x000000},  {"silver", 0xc0c0c0}, {"gray", 0x808080},   {"white", 0xffffff},
    {"maroon", 0x800000}, {"red", 0xff0000},    {"purple", 0x800080}, {"fuchsia", 0xff00ff},
    {"green", 0x008000},  {"lime", 0x00ff00},   {"olive", 0x808000},  {"yellow", 0xffff00},
    {"navy", 0x000080},   {"blue", 0x0000ff},   {"teal", 0x008080},   {"aqua", 0x00ffff},
}};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ASCII letters alone are folded, whatever the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

pf::gfx::Color fromRGB(std::uint32_t rgb) {
  // 0xff8000 splits into 255, 128 and 0.
  return pf::gfx::Color::rgb255(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff));
}

}  // namespace

std::optional<pf::gfx::Color> NRColorFromHTMLString(std::string_view html) {
  if (!html.empty() && html.front() == '#') {
    std::string_view digits = html.substr(1);
    // Checking the count first keeps the value built below within 24 bits.
    if (digits.size() != 6 && digits.size() != 3) return std::nullopt;
    std::uint32_t rgb = 0;
    for (char c : digits) {
      // For "#f80" the digits 15, 8 and 0 times 17 give 0xff, 0x88 and 0x00, so rgb ends as
      // 0xff8800.
      int v = hexValue(c);
      if (v < 0) return std::nullopt;
      // "#abc" is "#aabbcc".
      rgb = digits.size() == 3 ? (rgb << 8) | std::uint32_t(v * 17) : (rgb << 4) | std::uint32_t(v);
    }
    return fromRGB(rgb);
  }
  for (const auto& named : kNamedColors)
    if (equalsIgnoringCase(html, named.name)) return fromRGB(named.rgb);
  return std::nullopt;
}
