#include "TextUnits.h"

namespace richtext {
namespace {

using pf::core::isHighSurrogate;
using pf::core::isLowSurrogate;

// The code point that starts at `i`.
char32_t codePointAt(std::u16string_view s, std::size_t i) { return pf::core::decodeUtf16(s, i); }

// The code point that ends just before `i` (i > 0).
char32_t codePointBefore(std::u16string_view s, std::size_t i) {
  char16_t c = s[i - 1];
  if (isLowSurrogate(c) && i >= 2 && isHighSurrogate(s[i - 2])) return codePointAt(s, i - 2);
  return c;
}

// Characters that extend the sequence before them.
bool isExtender(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) ||    // combining diacritical marks
         (cp >= 0x0483 && cp <= 0x0489) ||    // Cyrillic combining marks
         (cp >= 0x0591 && cp <= 0x05BD) ||    // Hebrew points
         (cp >= 0x064B && cp <= 0x065F) ||    // Arabic marks
         (cp >= 0x0900 && cp <= 0x0903) ||    // Devanagari signs
         (cp >= 0x093A && cp <= 0x094F) ||    // Devanagari vowel signs
         (cp >= 0x0E31 && cp <= 0x0E3A && cp != 0x0E32 && cp != 0x0E33) ||  // Thai marks
         (cp >= 0x0E47 && cp <= 0x0E4E) ||    // Thai tone marks
         (cp >= 0x1AB0 && cp <= 0x1AFF) ||    // combining marks extended
         (cp >= 0x1DC0 && cp <= 0x1DFF) ||    // combining marks supplement
         cp == 0x200C || cp == 0x200D ||      // zero-width non-joiner and joiner
         (cp >= 0x20D0 && cp <= 0x20FF) ||    // combining marks for symbols
         (cp >= 0x302A && cp <= 0x302F) ||    // ideographic tone marks
         (cp >= 0x3099 && cp <= 0x309A) ||    // kana voicing marks
         (cp >= 0xFE00 && cp <= 0xFE0F) ||    // variation selectors
         (cp >= 0xFE20 && cp <= 0xFE2F) ||    // combining half marks
         (cp >= 0x1F3FB && cp <= 0x1F3FF) ||  // emoji skin-tone modifiers
         (cp >= 0xE0020 && cp <= 0xE007F) ||  // tag characters
         (cp >= 0xE0100 && cp <= 0xE01EF);    // variation selectors supplement
}

// Whether a composed sequence may begin at `i` (0 < i < size).
bool isBoundary(std::u16string_view s, std::size_t i) {
  if (isLowSurrogate(s[i]) && isHighSurrogate(s[i - 1])) return false;
  if (isExtender(codePointAt(s, i))) return false;
  if (codePointBefore(s, i) == 0x200D) return false;  // joined to what precedes
  return true;
}

}  // namespace

UnitRange composedRange(std::u16string_view text, UnitRange range) {
  std::size_t n = text.size();
  std::size_t start = range.location < n ? range.location : n;
  std::size_t end = range.length < n - start ? start + range.length : n;
  if (start == end) return {start, 0};
  while (start > 0 && !isBoundary(text, start)) --start;
  while (end < n && !isBoundary(text, end)) ++end;
  return {start, end - start};
}

std::string composedSubstring(std::u16string_view text, UnitRange range) {
  UnitRange r = composedRange(text, range);
  return utf16ToUtf8(text.substr(r.location, r.length));
}

}  // namespace richtext
