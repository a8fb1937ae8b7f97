/*
 * Measures and draws plain strings in one font by wrapping them as attributed strings and handing
 * them to the text engine. Unconstrained measuring first asks a process-wide cache, then a short
 * path for a single line, and falls back on a full layout. Constrained measuring and drawing build
 * a layout each time; drawing renders it inside the bitmap context's callback and returns the size
 * used.
 */
#include "pf/gfx/Text.h"

#include <cairo.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "TextEngine.h"

namespace pf::gfx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The attributed string dies on return, so callers draw with a null string; that merely skips
// attachments, which plain text lacks. The last argument keeps the first line even when the height
// is too small for it.
std::unique_ptr<text::Layout> plainLayout(std::string_view s, const Font& font, double width, double height,
                                          LineBreakMode mode, TextAlignment alignment,
                                          std::optional<Color> color = std::nullopt) {
  auto style = std::make_shared<ParagraphStyle>();
  style->lineBreakMode = mode;
  style->alignment = alignment;
  TextAttributes attrs;
  attrs.font = font.withSize(font.pointSize());
  attrs.paragraphStyle = style;
  attrs.foregroundColor = color;
  AttributedString string(s, attrs);
  return text::layout(string, {0, string.length()}, width, height, true);
}

// NaN and negative sizes become 0, while infinity passes through as no limit.
double positive(double v) { return std::isnan(v) || v < 0 ? 0 : v; }

// One-line sizes already measured, by font description and text: cell
// headers measure the same nicknames, times, origins and counts again and
// again. Bounded; it starts over when full.
class LineSizeCache {
 public:
  static LineSizeCache& shared() {
    static LineSizeCache* cache = new LineSizeCache;  // lives for the process
    return *cache;
  }

  bool find(std::string_view s, const Font& font, Size& size) {
    if (s.size() > kLongestText) return false;
    std::lock_guard guard(mutex_);
    // Looked up by views of the texts: nothing is copied to ask.
    auto it = sizes_.find(KeyView{font.familyName(), font.pointSize(), font.isBold(), s});
    if (it == sizes_.end()) return false;
    size = it->second;
    return true;
  }

  void keep(std::string_view s, const Font& font, Size size) {
    if (s.size() > kLongestText) return;
    std::lock_guard guard(mutex_);
    // Clearing drops every entry, so find copies the size out under the lock instead of handing
    // out a reference.
    if (sizes_.size() >= kCapacity) sizes_.clear();
    // Two threads can miss on the same text and both measure it; the second insert then changes
    // nothing.
    sizes_.try_emplace(Key{font.familyName(), font.pointSize(), font.isBold(), std::string(s)}, size);
  }

 private:
  static constexpr std::size_t kCapacity = 4096;
  static constexpr std::size_t kLongestText = 256;

  struct KeyView {
    std::string_view family;
    double size;
    bool bold;
    std::string_view text;
    friend bool operator==(const KeyView&, const KeyView&) = default;
  };
  struct Key {
    std::string family;
    double size;
    bool bold;
    std::string text;
    KeyView view() const { return {family, size, bold, text}; }
  };
  // Both overloads hash the view, so a Key and a KeyView of the same content get the same hash, as
  // lookup by view requires.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& k) const {
      std::size_t h = std::hash<std::string_view>()(k.text);
      h ^= std::hash<std::string_view>()(k.family) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h ^= std::hash<double>()(k.size) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      return h ^ (k.bold ? 0x51ed27ULL : 0);
    }
    std::size_t operator()(const Key& k) const { return (*this)(k.view()); }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(const Key& a, const Key& b) const { return a.view() == b.view(); }
    bool operator()(const KeyView& a, const Key& b) const { return a == b.view(); }
    bool operator()(const Key& a, const KeyView& b) const { return a.view() == b; }
  };

  std::mutex mutex_;
  std::unordered_map<Key, Size, Hash, Equal> sizes_;
};

}  // namespace

Size sizeWithFont(std::string_view s, const Font& font) {
  Size size;
  if (LineSizeCache::shared().find(s, font, size)) return size;
  // The short path refuses separators and invalid UTF-8; such texts are laid out in full each time
  // and not cached.
  if (text::measureSingleLine(s, font, size)) {
    LineSizeCache::shared().keep(s, font, size);
    return size;
  }
  auto l = plainLayout(s, font, kInf, kInf, LineBreakMode::Clip, TextAlignment::Left);
  return {l->usedWidth, l->usedHeight};
}

// Not cached, as the result also depends on the constraint and the break mode. A zero height still
// measures one line of a non-empty text.
Size sizeWithFont(std::string_view s, const Font& font, Size constraint, LineBreakMode mode) {
  auto l = plainLayout(s, font, positive(constraint.width), positive(constraint.height), mode, TextAlignment::Left);
  return {l->usedWidth, l->usedHeight};
}

Size drawText(BitmapContext& context, std::string_view s, Point topLeft, const Font& font, Color color) {
  auto l = plainLayout(s, font, kInf, kInf, LineBreakMode::Clip, TextAlignment::Left, color);
  context.render([&](cairo_t* cr) { text::draw(*l, nullptr, cr, topLeft); });
  return {l->usedWidth, l->usedHeight};
}

Size drawText(BitmapContext& context, std::string_view s, const Rect& rect, const Font& font, LineBreakMode mode,
              TextAlignment alignment, Color color) {
  Rect r = rect.standardized();
  auto l = plainLayout(s, font, r.width(), r.height(), mode, alignment, color);
  context.render([&](cairo_t* cr) { text::draw(*l, nullptr, cr, r.origin); });
  return {l->usedWidth, l->usedHeight};
}

}  // namespace pf::gfx
