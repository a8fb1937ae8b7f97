#pragma once
// The passes of the message-text lexer, in the order they run: token split,
// syntax, merge, complex-topic marking, text fill (with the wall check).

#include <memory>
#include <string_view>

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

// One left-to-right scan that cuts the text into tokens (elements of type
// text, link, mention, topic or emoticon) covering it without gaps.
void tokenSplit(std::u16string_view text, std::u16string_view linkPrefix, NRElementList& tokens);

// Resolves mentions and emoticons, gathers topics. False when a token cannot
// be handled (a mention or emoticon without a delegate, or an unknown type).
bool syntaxPass(const NRElementList& tokens, std::u16string_view text, NRLexerProtocol* delegate,
                NRElementList& result);

// Joins neighbouring text elements and drops empty ones (top level only).
void mergeTextElements(NRElementList& elements);

// Turns the text children of every top-level complex topic into topic type.
void markComplexTopics(const NRElementList& elements);

// Gives every element its source text (resolved mentions keep their
// nicknames) and turns topics named after walls into wall topics.
void fillTexts(const NRElementList& elements, std::u16string_view text, NRLexerProtocol* delegate);

}  // namespace richtext::lexer
