#include "TextUnits.h"

#include <cstdint>

namespace richtext {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The code point that starts at `i`, and whether it is a surrogate pair.
char32_t codePointAt(std::u16string_view s, std::size_t i) {
  char16_t c = s[i];
  if (isHighSurrogate(c) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
  }
  return c;
}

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

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    char32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k, ++j) {
      if (j >= n || (p[j] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (p[j] & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      i = (j > i + 1) ? j : i + 1;  // skip the lead and the continuation bytes read
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i = j;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      appendUtf8(out, codePointAt(text, i));
      ++i;
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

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
