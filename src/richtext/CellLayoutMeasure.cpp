/*
 * Turns text, fonts and bundle images into sizes for laying out cells. Text sizes come from
 * measure, which picks the font and rounds the result up; measureOptional and measureSample both
 * go through it, the latter by way of a mutex-guarded table that lives as long as the process.
 */
#include "CellLayoutMeasure.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"

namespace cell_layout {

// The small subtraction absorbs floating-point noise: 12.0000005 gives 12, while 12.01 gives 13.
double roundedUp(double value) { return std::ceil(value - 1e-6); }

pf::gfx::Size roundedUp(pf::gfx::Size size) { return {roundedUp(size.width), roundedUp(size.height)}; }

pf::gfx::Size measure(std::string_view text, double fontSize, bool bold) {
  if (text.empty()) return {};
  auto font = bold ? pf::gfx::Font::boldSystemFont(fontSize) : pf::gfx::Font::systemFont(fontSize);
  if (!font) return {};
  return roundedUp(pf::gfx::sizeWithFont(text, *font));
}

pf::gfx::Size measureSample(const char* sample, double fontSize) {
  struct Known {
    const char* sample;
    double fontSize;
    pf::gfx::Size size;
  };
  static std::mutex mutex;
  static std::vector<Known> known;  // a few samples at a few sizes
  {
    std::lock_guard guard(mutex);
    // Samples are matched by address, not by characters, and the pointer is kept, so a caller must
    // pass a string that outlives the table.
    for (const Known& k : known)
      if (k.sample == sample && k.fontSize == fontSize) return k.size;
  }
  // Measured outside the lock; two threads missing together may both add the pair, and lookups
  // then return the first.
  const pf::gfx::Size size = measure(sample, fontSize);
  std::lock_guard guard(mutex);
  if (known.size() < 64) known.push_back({sample, fontSize, size});
  return size;
}

pf::gfx::Size measureOptional(const std::optional<std::string>& text, double fontSize, bool bold) {
  return text ? measure(std::string_view(*text), fontSize, bold) : pf::gfx::Size{};
}

double systemLineHeight(double fontSize) {
  auto font = pf::gfx::Font::systemFont(fontSize);
  return font ? roundedUp(font->lineHeight()) : 0;
}

pf::gfx::Size bundleImageSize(std::string_view name) {
  auto image = pf::gfx::imageNamed(name);
  return image ? image->size() : pf::gfx::Size{};
}

double maxYOf(std::initializer_list<pf::gfx::Rect> rects) {
  // Starting at zero means an empty list, or rectangles wholly above the origin, give 0.
  double y = 0;
  for (const auto& r : rects) y = std::max(y, r.maxY());
  return y;
}

std::string localized(std::string_view key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

}  // namespace cell_layout
