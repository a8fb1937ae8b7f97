// The colour texts of a theme's "Color" table. Each form has its own parser
// chosen by a fixed table; a name is looked up among the known system colours
// and never used to call anything.

#include <cctype>
#include <charconv>
#include <string>
#include <vector>

#include "settings_diagnostics/NRThemeManager.h"

using pf::gfx::Color;

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The whole text as an unsigned number in `base`; none when anything else is there.
std::optional<std::uint64_t> parseUnsigned(std::string_view text, int base) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Color fromComponents(std::uint64_t r, std::uint64_t g, std::uint64_t b, double alpha) {
  return Color::rgba(static_cast<double>(r) / 255.0, static_cast<double>(g) / 255.0, static_cast<double>(b) / 255.0,
                     alpha);
}

// "0x" and up to sixteen hex digits; red, green and blue are the low 24 bits.
std::optional<Color> parseHexWord(std::string_view text, double alpha) {
  std::string_view digits = text.substr(2);
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  auto word = parseUnsigned(digits, 16);
  if (!word || trim(digits).size() != digits.size()) return std::nullopt;
  return fromComponents((*word >> 16) & 0xff, (*word >> 8) & 0xff, *word & 0xff, alpha);
}

// "RGB16,rr,gg,bb" or "RGB10,r,g,b": a tag and exactly three components of 0 to 255.
std::optional<Color> parseComponents(std::string_view text, double alpha, int base) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (items.size() != 4 || trim(items[0]).size() != 5) return std::nullopt;
  std::uint64_t c[3];
  for (int i = 0; i < 3; ++i) {
    auto v = parseUnsigned(items[i + 1], base);
    if (!v || *v > 255) return std::nullopt;
    c[i] = *v;
  }
  return fromComponents(c[0], c[1], c[2], alpha);
}

struct NamedColor {
  std::string_view name;
  Color (*make)();
};

// The system colours a theme may name; they keep their own alpha.
constexpr NamedColor kNamedColors[] = {
    {"clearColor", &Color::clear},         {"blackColor", &Color::black},   {"whiteColor", &Color::white},
    {"grayColor", &Color::gray},           {"darkGrayColor", &Color::darkGray},
    {"lightGrayColor", &Color::lightGray}, {"redColor", &Color::red},       {"greenColor", &Color::green},
    {"blueColor", &Color::blue},           {"cyanColor", &Color::cyan},     {"yellowColor", &Color::yellow},
    {"magentaColor", &Color::magenta},     {"orangeColor", &Color::orange}, {"purpleColor", &Color::purple},
    {"brownColor", &Color::brown},
};

}  // namespace

std::optional<Color> NRThemeManager::parseColor(std::string_view text, double alpha) {
  if (text.starts_with("0x")) return parseHexWord(text, alpha);
  if (text.starts_with("RGB16")) return parseComponents(text, alpha, 16);
  if (text.starts_with("RGB10")) return parseComponents(text, alpha, 10);
  for (const auto& named : kNamedColors) {
    if (named.name == text) return named.make();
  }
  return std::nullopt;
}
