#pragma once
// Styled message text: a lexed element array turned into one attributed
// string for a text type (NRMsgTextStyle.h), with the tap targets of links,
// topics and mentions as attributes (NRAttributedElement.h) and emoticons and
// pictures as inline attachments. Every cell layout builds its message text
// here and hands it to pf::gfx::TextLayouter.

#include <cstdint>
#include <memory>

#include "richtext/NRElement.h"

namespace pf::gfx {
class AttributedString;
}

class NRTag {
 public:
  // Element kinds added to the lexer's by other parts of the client.
  static constexpr std::int32_t kElementAuthor = 6;     // shown like a mention
  static constexpr std::int32_t kElementLineBreak = 7;  // a "\n"
  static constexpr std::int32_t kElementPostTime = 9;   // the post time of a picture page
  static constexpr std::int32_t kElementKindTag = 10;   // a message-kind label of a picture page

  // The family of every run.
  static constexpr const char* kFontFamily = "Heiti SC";

  // The styled text of the top-level elements (children of topics are not
  // read); nullptr for a null array, an empty string for an empty one.
  // Line breaks inside an element's text become single blanks. A link whose
  // text is no valid URL shows in the link colour without a tap target.
  static std::shared_ptr<pf::gfx::AttributedString> initWithElementArray(const NRElementList* elements,
                                                                        int textType);
};
