// The token split: one scan over UTF-16 code units with an e-mail guard, so
// that the '@' of an address never starts a mention.

#include <string>

#include "LexerPasses.h"
#include "pf/core/Unicode.h"
#include "richtext/NRLexer.h"

namespace richtext::lexer {

bool isAlpha(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isNumber(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isSpecialToken(char16_t c) { return c == u'#' || c == u'/' || c == u'@' || c == u'H' || c == u'h'; }
bool isUserNameChar(char16_t c) { return isAlpha(c) || isNumber(c) || c == u'-' || c == u'_'; }
bool isMailHeadChar(char16_t c) { return isAlpha(c) || isNumber(c) || c == u'-' || c == u'.' || c == u'_'; }
bool isDomainHeadChar(char16_t c) { return isAlpha(c) || isNumber(c) || c == u'-'; }

bool isWhiteSpaceOrNewline(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

namespace {

using pf::core::isHighSurrogate;
using pf::core::isLowSurrogate;

void push(std::vector<Node>& tokens, std::int32_t type, std::size_t start, std::size_t end) {
  Node& node = tokens.emplace_back();
  node.type = type;
  node.index = static_cast<std::int32_t>(start);
  node.length = static_cast<std::int32_t>(end - start);
}

// Looks for an e-mail address that starts at `pos` (a letter). With one, the
// address becomes a text token and both `pos` and `checkIndex` move past it.
// Without one, `checkIndex` moves to where the scan stopped, so that no scan
// starts again inside the span just looked at.
void mailSplit(std::u16string_view s, std::size_t& pos, std::vector<Node>& tokens, std::size_t& checkIndex) {
  enum class State { Local, Domain, Suffix };
  const std::size_t n = s.size();
  State state = State::Local;
  std::size_t suffixStart = 0;
  std::size_t addressEnd = std::u16string_view::npos;
  std::size_t i = pos + 1;
  for (; i < n; ++i) {
    char16_t c = s[i];
    if (state == State::Local) {
      if (isMailHeadChar(c)) continue;
      if (c == u'@') {
        state = State::Domain;
        continue;
      }
      break;
    }
    if (state == State::Domain) {
      if (isDomainHeadChar(c)) continue;
      if (c == u'.') {
        state = State::Suffix;
        suffixStart = i + 1;
        continue;
      }
      break;
    }
    // Suffix: at most five letters.
    if (isAlpha(c)) {
      if (i - suffixStart + 1 >= 6) break;
      continue;
    }
    std::size_t len = i - suffixStart;
    if (len >= 2 && NRLexer::checkTheStringIsDomainEndString(s.substr(suffixStart, len))) addressEnd = i;
    break;
  }
  if (i == n && state == State::Suffix) {
    std::size_t len = n - suffixStart;
    if (len >= 2 && NRLexer::checkTheStringIsDomainEndString(s.substr(suffixStart, len))) addressEnd = n;
  }
  if (addressEnd != std::u16string_view::npos) {
    push(tokens, NRElementTypeText, pos, addressEnd);
    pos = addressEnd;
    checkIndex = addressEnd;
  } else {
    checkIndex = i;
  }
}

bool startsWithIgnoringAsciiCase(std::u16string_view s, std::u16string_view prefix) {
  if (prefix.empty() || s.size() < prefix.size()) return false;
  auto lower = [](char16_t c) -> char16_t { return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c; };
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(s[i]) != lower(prefix[i])) return false;
  }
  return true;
}

void urlSplit(std::u16string_view s, std::size_t& pos, std::u16string_view prefix, std::vector<Node>& tokens) {
  if (!startsWithIgnoringAsciiCase(s.substr(pos), prefix)) {
    push(tokens, NRElementTypeText, pos, pos + 1);
    ++pos;
    return;
  }
  std::size_t end = pos + prefix.size();
  while (end < s.size() && (isAlpha(s[end]) || isNumber(s[end]))) ++end;
  push(tokens, NRElementTypeLink, pos, end);
  pos = end;
}

void topicSplit(std::u16string_view s, std::size_t& pos, std::vector<Node>& tokens) {
  std::size_t end = pos + 1;
  while (end < s.size() && s[end] == u'#') ++end;
  push(tokens, NRElementTypeTopic, pos, end);
  pos = end;
}

void userSplit(std::u16string_view s, std::size_t& pos, std::vector<Node>& tokens) {
  std::size_t end = pos + 1;
  while (end < s.size() && isUserNameChar(s[end])) ++end;
  push(tokens, NRElementTypeMention, pos, end);
  pos = end;
}

// '/' and up to three following units, stopping before a token starter or a
// space. The token never ends between the two halves of a surrogate pair.
void faceSplit(std::u16string_view s, std::size_t& pos, std::vector<Node>& tokens) {
  std::size_t end = pos + 1;
  while (end < s.size() && end - pos < 4) {
    char16_t c = s[end];
    if (isSpecialToken(c) || c == u' ') break;
    if (end - pos == 3 && isHighSurrogate(c) && end + 1 < s.size() && isLowSurrogate(s[end + 1])) break;
    ++end;
  }
  push(tokens, NRElementTypeEmoticon, pos, end);
  pos = end;
}

// Text up to the next token starter, or up to a letter that follows a
// non-letter, so that every word gets its own e-mail check.
void textSplit(std::u16string_view s, std::size_t& pos, std::vector<Node>& tokens) {
  std::size_t end = pos + 1;
  while (end < s.size()) {
    char16_t c = s[end];
    if (c >= 0x80) {  // never a token starter or a letter
      ++end;
      continue;
    }
    if (isSpecialToken(c)) break;
    if (isAlpha(c) && !isAlpha(s[end - 1])) break;
    ++end;
  }
  push(tokens, NRElementTypeText, pos, end);
  pos = end;
}

}  // namespace

void tokenSplit(std::u16string_view s, std::u16string_view linkPrefix, std::vector<Node>& tokens) {
  std::size_t pos = 0;
  std::size_t mailCheckIndex = 0;
  const std::size_t n = s.size();
  while (pos < n) {
    if (isAlpha(s[pos]) && pos >= mailCheckIndex) {
      mailSplit(s, pos, tokens, mailCheckIndex);
      if (pos >= n) break;
    }
    switch (s[pos]) {
      case u'#':
        topicSplit(s, pos, tokens);
        break;
      case u'/':
        faceSplit(s, pos, tokens);
        break;
      case u'@':
        userSplit(s, pos, tokens);
        break;
      case u'h':
      case u'H':
        urlSplit(s, pos, linkPrefix, tokens);
        break;
      default:
        textSplit(s, pos, tokens);
        break;
    }
  }
}

}  // namespace richtext::lexer
