#pragma once
// A picture with a styled caption drawn over it (the tab buttons of the
// navigation bars, nearby lists, map marks).

#include <memory>
#include <optional>
#include <string>

#include "pf/gfx/Color.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {
class AttributedString;
class Font;
class Image;
}  // namespace pf::gfx

struct ImageInfo {
  std::string text;
  std::shared_ptr<const pf::gfx::Font> textFont;  // none: the layouter's default
  std::optional<pf::gfx::Color> textColor;        // none: black
  float charsetSpace = 0;                         // kerning added to every character
  // The picture's place, and the size of the result.
  pf::gfx::Rect imageRect;
  // Where the caption is set, in the result's flipped coordinates (origin at
  // the bottom left, y up): a rectangle at y 0 lies at the bottom.
  pf::gfx::Rect textRect;
  bool isShadow = false;
  pf::gfx::Color shadowColor = pf::gfx::Color::black();
  pf::gfx::Size shadowOffset;  // points, y down
  float shodowBlur = 0;
};

class UIImageText {
 public:
  // The caption's styled text: "\r\n" becomes "\n"; font, colour and kerning over all of it.
  static std::shared_ptr<pf::gfx::AttributedString> captionString(const ImageInfo& info);
  // The picture drawn into imageRect of a clear bitmap of imageRect's size,
  // with the caption laid out in textRect (and its shadow when asked for).
  // Null when imageRect is empty.
  static std::shared_ptr<pf::gfx::Image> addText(const pf::gfx::Image& image, const ImageInfo& info);
};
