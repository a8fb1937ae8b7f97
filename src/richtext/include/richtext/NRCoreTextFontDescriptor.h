#pragma once
// The font of a styled run: a family, a size in points and the bold trait.
// Equal descriptors describe the same font; a descriptor makes its font
// through the process-wide font cache, so each distinct attribute set is made
// once.
//
// Font-attribute dictionaries use the keys below: the family name (a string),
// the size (a number) and the symbolic-trait word (a number; kBoldTrait is the
// bold bit).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

namespace pf::gfx {
class Font;
}
class NRFontCache;

class NRCoreTextFontDescriptor : public pf::core::Object {
 public:
  static constexpr const char* kFamilyAttribute = "NRFontFamily";
  static constexpr const char* kSizeAttribute = "NRFontSize";
  static constexpr const char* kTraitsAttribute = "NRFontSymbolicTraits";
  static constexpr std::uint32_t kBoldTrait = 1u << 1;

  // Family "Helvetica", 12 points, bold off.
  NRCoreTextFontDescriptor();
  // From a font-attribute dictionary; a null value gives the defaults above.
  static std::shared_ptr<NRCoreTextFontDescriptor> initWithFontAttributes(const pf::core::Value& attributes);

  // A null value: family "Helvetica", 12 points, bold off. A dictionary:
  // family, size and traits from its entries (absent entries read as no
  // family, size 0 and no traits).
  void setFontAttributes(const pf::core::Value& attributes);
  // The family when set, always the size, and the traits when not 0.
  pf::core::Dictionary fontAttributes() const;

  const std::string& fontFamily() const { return family_; }
  void setFontFamily(std::string family);
  double pointSize() const { return pointSize_; }
  void setPointSize(double size);
  std::uint32_t symbolicTraits() const { return traits_; }
  bool boldTrait() const { return (traits_ & kBoldTrait) != 0; }
  void setBoldTrait(bool bold);

  // A stable text that describes fontAttributes(): the key of the font caches.
  const std::string& cacheKey() const;
  // The hash of cacheKey(), computed once (and again after a change).
  std::size_t hash() const;
  // Same attributes.
  bool isEqual(const NRCoreTextFontDescriptor& other) const;
  friend bool operator==(const NRCoreTextFontDescriptor& a, const NRCoreTextFontDescriptor& b) {
    return a.isEqual(b);
  }

  // A new descriptor with the same attributes.
  std::shared_ptr<NRCoreTextFontDescriptor> copy() const;

  // The font these attributes describe, from the shared cache or made and
  // kept there; nullptr when none can be made (a size that is not positive).
  std::shared_ptr<const pf::gfx::Font> newMatchingFont() const;

  // The process-wide font cache, made on first use.
  static NRFontCache& fontCache();

 private:
  void changed() { key_.reset(); }

  std::string family_;
  double pointSize_ = 12;
  std::uint32_t traits_ = 0;
  mutable std::optional<std::string> key_;
  mutable std::size_t hash_ = 0;
};
