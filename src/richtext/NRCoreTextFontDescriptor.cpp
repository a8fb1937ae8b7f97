/*
 * Describes a font by family, point size and trait bits, and finds the matching font object
 * through one cache for the process. cacheKey() writes the three values into a string on first use
 * and keeps it with its hash; hash(), isEqual() and newMatchingFont() all rely on that key. Since
 * a kept key is returned unchecked, every change to the three values must go along with dropping
 * it.
 */
#include "richtext/NRCoreTextFontDescriptor.h"

#include <cstdio>
#include <functional>

#include "pf/gfx/Font.h"
#include "richtext/NRFontCache.h"

namespace {
constexpr const char* kDefaultFamily = "Helvetica";
constexpr double kDefaultPointSize = 12;
}  // namespace

NRCoreTextFontDescriptor::NRCoreTextFontDescriptor() : family_(kDefaultFamily), pointSize_(kDefaultPointSize) {}

std::shared_ptr<NRCoreTextFontDescriptor> NRCoreTextFontDescriptor::initWithFontAttributes(
    const pf::core::Value& attributes) {
  auto d = std::make_shared<NRCoreTextFontDescriptor>();
  d->setFontAttributes(attributes);
  return d;
}

// A value that is no dictionary restores the defaults. A dictionary without a family string leaves
// the family empty instead, which newMatchingFont() takes as the system font, not Helvetica.
void NRCoreTextFontDescriptor::setFontAttributes(const pf::core::Value& attributes) {
  changed();
  if (!attributes.dictionary()) {
    family_ = kDefaultFamily;
    pointSize_ = kDefaultPointSize;
    traits_ = 0;
    return;
  }
  const std::string* family = attributes[kFamilyAttribute].string();
  family_ = family ? *family : std::string();
  pointSize_ = attributes[kSizeAttribute].toDouble();
  traits_ = static_cast<std::uint32_t>(attributes[kTraitsAttribute].toUInt64());
}

pf::core::Dictionary NRCoreTextFontDescriptor::fontAttributes() const {
  pf::core::Dictionary d;
  if (!family_.empty()) d[kFamilyAttribute] = family_;
  d[kSizeAttribute] = pointSize_;
  if (traits_ != 0) d[kTraitsAttribute] = traits_;
  return d;
}

void NRCoreTextFontDescriptor::setFontFamily(std::string family) {
  changed();
  family_ = std::move(family);
}

void NRCoreTextFontDescriptor::setPointSize(double size) {
  changed();
  pointSize_ = size;
}

void NRCoreTextFontDescriptor::setBoldTrait(bool bold) {
  changed();
  traits_ = bold ? (traits_ | kBoldTrait) : (traits_ & ~kBoldTrait);
}

const std::string& NRCoreTextFontDescriptor::cacheKey() const {
  if (!key_) {
    // The entries of fontAttributes() in key order; the size with enough
    // digits to tell any two sizes apart.
    char size[32];
    // 12 is written as "12" and 0.1 as "0.10000000000000001". The longest result has 24
    // characters, so the buffer cannot cut it.
    std::snprintf(size, sizeof size, "%.17g", pointSize_);
    std::string key = "{";
    if (!family_.empty()) key += std::string(kFamilyAttribute) + "=\"" + family_ + "\";";
    key += std::string(kSizeAttribute) + "=" + size + ";";
    if (traits_ != 0) key += std::string(kTraitsAttribute) + "=" + std::to_string(traits_) + ";";
    key += "}";
    // Hashed before the move, which leaves the local string without a dependable value.
    hash_ = std::hash<std::string>()(key);
    key_ = std::move(key);
  }
  return *key_;
}

std::size_t NRCoreTextFontDescriptor::hash() const {
  // Called for its side effect: hash_ is only set once the key has been made.
  cacheKey();
  return hash_;
}

bool NRCoreTextFontDescriptor::isEqual(const NRCoreTextFontDescriptor& other) const {
  // Different hashes settle most unequal pairs cheaply; the key comparison rules out collisions.
  return hash() == other.hash() && cacheKey() == other.cacheKey();
}

std::shared_ptr<NRCoreTextFontDescriptor> NRCoreTextFontDescriptor::copy() const {
  // What initWithFontAttributes(fontAttributes()) gives, without the
  // dictionary: an empty family stays empty and traits 0 stay 0.
  auto d = std::make_shared<NRCoreTextFontDescriptor>();
  d->family_ = family_;
  d->pointSize_ = pointSize_;
  d->traits_ = traits_;
  d->key_ = key_;
  // The hash must travel with the key, because cacheKey() does not compute it again when a key is
  // present.
  d->hash_ = hash_;
  return d;
}

std::shared_ptr<const pf::gfx::Font> NRCoreTextFontDescriptor::newMatchingFont() const {
  NRFontCache& cache = fontCache();
  const std::string& key = cacheKey();
  if (auto font = cache.objectForKey(key)) return font;
  std::shared_ptr<const pf::gfx::Font> font =
      family_.empty() ? (boldTrait() ? pf::gfx::Font::boldSystemFont(pointSize_) : pf::gfx::Font::systemFont(pointSize_))
                      : pf::gfx::Font::fontWithName(family_, pointSize_, boldTrait());
  // A failed match is not cached, so a later call looks for the font again.
  if (font) cache.setObject(font, key);
  return font;
}

NRFontCache& NRCoreTextFontDescriptor::fontCache() {
  static NRFontCache cache;
  return cache;
}
