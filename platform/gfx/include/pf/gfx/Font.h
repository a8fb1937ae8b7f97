#pragma once
// Fonts: a family, a size in points and a bold flag, resolved through the
// application's own font configuration (fonts/fonts.conf in the resources),
// so that every family, "Heiti SC" and "Helvetica" included, gives the same
// installed face whatever the user's font set. Metrics are read once, when
// the font is made, and the factories keep every font they made by its
// description (one lock, any thread): asking again for the same family, size
// and weight gives the same object. Fonts are immutable and may be shared
// between threads.

#include <memory>
#include <string>
#include <string_view>

#include "pf/core/Object.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace pf::gfx {

class Font;
namespace text {
const PangoFontDescription* description(const Font& font);
}  // namespace text

class Font : public pf::core::Object {
 public:
  // The system font and its bold form; nullptr for a size that is not positive.
  static std::shared_ptr<const Font> systemFont(double pointSize);
  static std::shared_ptr<const Font> boldSystemFont(double pointSize);
  // A font of the family; nullptr for an empty family or a size that is not positive.
  static std::shared_ptr<const Font> fontWithName(std::string_view family, double pointSize,
                                                  bool bold = false);

  const std::string& familyName() const { return family_; }
  double pointSize() const { return size_; }
  bool isBold() const { return bold_; }
  std::shared_ptr<const Font> withSize(double pointSize) const;
  std::shared_ptr<const Font> withBold(bool bold) const;

  // Distance from the baseline to the top of the line box, and from the
  // baseline down to its bottom (both positive).
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  // Extra space the face asks for between lines (0 or more).
  double leading() const { return leading_; }
  // ascent + descent + leading: the height of one line of this font.
  double lineHeight() const { return ascent_ + descent_ + leading_; }

  // Same family, size and weight.
  bool sameAs(const Font& other) const;

  Font(std::string family, double pointSize, bool bold);  // use the factories
  ~Font() override;
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

 private:
  friend const PangoFontDescription* text::description(const Font& font);
  std::string family_;
  double size_;
  bool bold_;
  double ascent_ = 0;
  double descent_ = 0;
  double leading_ = 0;
  // The text engine's description of this font, made with it (layouts put it
  // in their attributes without making one of their own).
  PangoFontDescription* description_ = nullptr;
};

using FontRef = std::shared_ptr<const Font>;

}  // namespace pf::gfx
