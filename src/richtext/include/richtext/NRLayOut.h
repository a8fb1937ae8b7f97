#pragma once
// Breaks a lexed element array into lines of text and image units for a
// width, a line height and a font, using plain single-line text measuring.
// Text is broken between characters (never inside a surrogate pair or a
// composed sequence), not at spaces; a text that does not fit fills the line
// as far as it goes and continues on the next. Emoticons are 24 by 24 points,
// images take the size of their bundle picture. Stateless; runs on the
// caller's thread.

#include <cstdint>
#include <memory>
#include <string_view>

#include "richtext/NRElement.h"

namespace pf::gfx {
class Font;
}

class NRUnitTable;

class NRLayOut {
 public:
  NRLayOut() = delete;

  // A new table of the elements, or null when the array or the font is null,
  // the width is not positive, or an element has a type that cannot be laid
  // out (7, or below 0, or above 8).
  static std::shared_ptr<NRUnitTable> LayoutElementArray(const std::shared_ptr<NRElementList>& elementArray,
                                                         std::int32_t width, std::int32_t lineHeight,
                                                         const std::shared_ptr<const pf::gfx::Font>& font);
  // The same; the wall topic text does not change the result.
  static std::shared_ptr<NRUnitTable> LayoutElementArray(const std::shared_ptr<NRElementList>& elementArray,
                                                         std::int32_t width, std::int32_t lineHeight,
                                                         const std::shared_ptr<const pf::gfx::Font>& font,
                                                         std::string_view wallTopic);

  // How many leading UTF-16 units of the text (UTF-8) fit in the width on one
  // line: the whole length when all of it fits, otherwise at most length - 1
  // and possibly 0. Found by binary search over prefix lengths; the answer
  // never ends inside a surrogate pair or a composed character sequence.
  static std::int32_t textConunt(std::string_view text, double width, const pf::gfx::Font& font);

  // Side of every emoticon unit, in points.
  static constexpr int kEmoticonSide = 24;
};
