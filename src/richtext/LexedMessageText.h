#pragma once
// A message text lexed for a display record and kept as runs: plain values
// (type, place and length of each element, a topic's children after it), the
// nicknames of its mentions, the walls of its wall topics, the elements put
// before them (a quoted message's author line) and, where it is not the
// record's content, the text itself, all in one block of parts. The element
// objects are made from them when the record first asks; the parts are freed
// then.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/NRLexedText.h"
#include "foundation/NRMessageTextLexing.h"

class NRLexerProtocol;

namespace richtext::lexer {
struct PackedRun;
}

class LexedMessageText final : public NRLexedText {
 public:
  // The runs of `text` (UTF-8); null where the lexer gives no elements and
  // the form does not ask for a list always.
  static std::shared_ptr<const NRLexedText> lex(std::string_view text, NRLexerProtocol* delegate,
                                                NRLexedTextForm form);

  struct Sizes;
  explicit LexedMessageText(const Sizes& sizes);
  ~LexedMessageText() override;

 protected:
  NRList<std::shared_ptr<NRElement>> makeElements(const NROptString& content) const override;

 private:
  const std::shared_ptr<NRDataWall>* walls() const;
  const richtext::lexer::PackedRun* runs() const;
  const char* bytes() const;  // nicknames, then the lead, then a kept text

  void freeParts() const;

  // Walls, runs, bytes; null once the elements are made (only the one
  // thread making them touches it).
  mutable std::byte* parts_ = nullptr;
  std::uint32_t wallCount_ = 0;
  std::uint32_t runCount_ = 0;
  std::uint32_t topCount_ = 0;
  std::uint32_t leadOffset_ = 0;  // in bytes()
  std::uint32_t textOffset_ = 0;  // in bytes()
  std::size_t textLength_ = 0;
  std::uint16_t leadCount_ = 0;
  bool keepsText_ = false;
};
