#pragma once
// The passes of the message-text lexer, in the order they run: token split,
// syntax (which joins neighbouring texts), complex-topic marking. They work
// on plain nodes in one scratch area; the elements the caller sees are made
// from the nodes at the end, in one block per message.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/NRElement.h"

class NRLexerProtocol;

namespace richtext::lexer {

// Character classes; only ASCII characters are ever special.
bool isAlpha(char16_t c);
bool isNumber(char16_t c);
bool isSpecialToken(char16_t c);     // '#', '/', '@', 'H', 'h'
bool isUserNameChar(char16_t c);     // letter, digit, '-', '_'
bool isMailHeadChar(char16_t c);     // letter, digit, '-', '.', '_'
bool isDomainHeadChar(char16_t c);   // letter, digit, '-'
bool isWhiteSpaceOrNewline(char16_t c);

// One lexed piece: a token of the split, or an element the syntax pass made.
struct Node {
  std::int32_t type = NRElementTypeText;
  std::int32_t index = 0;
  std::int32_t length = 0;
  // A resolved mention: its slot in Scratch::mentions.
  std::int32_t mention = -1;
  // A closed topic with children: their node numbers are
  // Scratch::children[childBegin, childBegin + childCount).
  bool hasChildren = false;
  std::int32_t childBegin = 0;
  std::int32_t childCount = 0;
};

struct Mention {
  std::string id;
  std::optional<std::string> nickName;
};

// Everything one lexing call needs besides its result; kept per thread and
// reused, so that steady lexing allocates only what it hands out.
struct Scratch {
  std::vector<Node> nodes;
  std::vector<std::int32_t> result;    // top-level node numbers
  std::vector<std::int32_t> stack;     // open topic
  std::vector<std::int32_t> children;  // child ranges of topics
  std::vector<Mention> mentions;
  std::string utf8;                    // a piece of the source as UTF-8
  std::string code;                    // an emoticon candidate as UTF-8
  std::unique_ptr<char16_t[]> text16;  // the text being lexed, from UTF-8
  std::size_t text16Capacity = 0;
  std::u16string prefix;               // the short-link prefix in UTF-16
  std::uint64_t prefixGeneration = 0;  // which setting of the prefix it is

  void clear();
};

// Whether a composed sequence surely begins at unit `i` (0 < i < size): the
// unit is no mark, selector, modifier or surrogate half, and no joiner comes
// before it. When this says no, composedRange decides.
inline bool plainBoundary(std::u16string_view text, std::size_t i) {
  const char16_t c = text[i];
  const bool plain = c < 0x0300 || (c >= 0x3100 && c < 0xD800) || (c >= 0xE000 && c < 0xFE00);
  return plain && text[i - 1] != 0x200D;
}

// The UTF-8 form of a range of the text, widened to whole composed
// characters, written into `out`.
void composedUtf8(std::u16string_view text, std::size_t location, std::size_t length, std::string& out);

// One left-to-right scan that cuts the text into tokens (nodes of type text,
// link, mention, topic or emoticon) covering it without gaps.
void tokenSplit(std::u16string_view text, std::u16string_view linkPrefix, std::vector<Node>& tokens);

// Resolves mentions and emoticons, gathers topics; the top-level node numbers
// go to scratch.result, neighbouring texts joined and empty nodes dropped. False when a token cannot be handled (a mention or
// emoticon without a delegate, or an unknown type).
bool syntaxPass(Scratch& scratch, std::u16string_view text, NRLexerProtocol* delegate);

// Turns the text children of every top-level complex topic into topic type.
void markComplexTopics(Scratch& scratch);

}  // namespace richtext::lexer
