#include "pf/gfx/Font.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "TextEngine.h"

namespace pf::gfx {

namespace {

constexpr const char* kSystemFamily = "Helvetica";

// Fonts made so far, by description (family, size, weight). A font's metrics
// are read from the face when it is made, which costs a shaping of Pango's
// sample text, so each description is made once and then shared. The cache
// has a lock of its own, never held while a font is made (making one takes
// the text lock, and layouts that hold the text lock ask for fonts).
class FontCache {
 public:
  static FontCache& shared() {
    static FontCache* cache = new FontCache;  // lives for the process
    return *cache;
  }

  FontRef font(std::string_view family, double size, bool bold) {
    Key key{std::string(family), size, bold};
    {
      std::lock_guard guard(mutex_);
      auto it = fonts_.find(key);
      if (it != fonts_.end()) return it->second;
    }
    auto made = std::make_shared<const Font>(key.family, size, bold);
    std::lock_guard guard(mutex_);
    // So many sizes at once means sizes that are not reused: start over.
    if (fonts_.size() >= kCapacity) fonts_.clear();
    return fonts_.try_emplace(std::move(key), std::move(made)).first->second;
  }

 private:
  static constexpr std::size_t kCapacity = 512;

  struct Key {
    std::string family;
    double size;
    bool bold;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      std::size_t h = std::hash<std::string>()(k.family);
      h ^= std::hash<double>()(k.size) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      return h ^ (k.bold ? 0x51ed27ULL : 0);
    }
  };

  std::mutex mutex_;
  std::unordered_map<Key, FontRef, Hash> fonts_;
};

}  // namespace

Font::Font(std::string family, double pointSize, bool bold)
    : family_(std::move(family)), size_(pointSize), bold_(bold) {
  std::lock_guard guard(text::lock());
  PangoFontDescription* d = text::newDescription(*this);
  PangoFontMetrics* m = pango_context_get_metrics(text::context(), d, nullptr);
  ascent_ = double(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
  descent_ = double(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
  double height = double(pango_font_metrics_get_height(m)) / PANGO_SCALE;
  leading_ = std::max(0.0, height - ascent_ - descent_);
  pango_font_metrics_unref(m);
  description_ = d;
}

Font::~Font() { pango_font_description_free(description_); }

namespace text {
const PangoFontDescription* description(const Font& font) { return font.description_; }
}  // namespace text

std::shared_ptr<const Font> Font::systemFont(double size) { return fontWithName(kSystemFamily, size, false); }
std::shared_ptr<const Font> Font::boldSystemFont(double size) { return fontWithName(kSystemFamily, size, true); }

std::shared_ptr<const Font> Font::fontWithName(std::string_view family, double size, bool bold) {
  if (family.empty() || !(size > 0) || !std::isfinite(size)) return nullptr;
  return FontCache::shared().font(family, size, bold);
}

std::shared_ptr<const Font> Font::withSize(double size) const { return fontWithName(family_, size, bold_); }
std::shared_ptr<const Font> Font::withBold(bool bold) const { return fontWithName(family_, size_, bold); }

bool Font::sameAs(const Font& o) const { return family_ == o.family_ && size_ == o.size_ && bold_ == o.bold_; }

}  // namespace pf::gfx
