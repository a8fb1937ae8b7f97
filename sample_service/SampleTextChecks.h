#pragma once
// Checks of the texts and dates an account sets on itself, shared by the
// command groups: well-formed UTF-8, no control characters, the weight the
// client's editors count, a birthday that is a real day.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace sample {

// Calls `each(code point)` for every character of `text`; false when the text
// is not well-formed UTF-8 (overlong forms, surrogates and values past
// U+10FFFF included).
template <class Each>
bool forEachCodePoint(const std::string& text, Each each) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    std::uint32_t code = 0;
    std::size_t size = 0;
    if (b < 0x80) {
      code = b;
      size = 1;
    } else if ((b & 0xE0) == 0xC0) {
      code = b & 0x1Fu;
      size = 2;
    } else if ((b & 0xF0) == 0xE0) {
      code = b & 0x0Fu;
      size = 3;
    } else if ((b & 0xF8) == 0xF0) {
      code = b & 0x07u;
      size = 4;
    } else {
      return false;
    }
    if (i + size > n) return false;
    for (std::size_t k = 1; k < size; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i + k] & 0x3Fu);
    }
    const std::uint32_t least = size == 1 ? 0 : size == 2 ? 0x80 : size == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    each(code);
    i += size;
  }
  return true;
}

inline bool isControl(std::uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

// Well-formed UTF-8 without control characters; `lineBreaks` lets tabs and
// line ends through (texts of several lines).
inline bool plainText(const std::string& text, bool lineBreaks = false) {
  bool plain = true;
  const bool wellFormed = forEachCodePoint(text, [&](std::uint32_t c) {
    if (isControl(c) && !(lineBreaks && (c == '\t' || c == '\n' || c == '\r'))) plain = false;
  });
  return wellFormed && plain;
}

// Well-formed UTF-8 without NUL.
inline bool textWithoutNul(const std::string& text) {
  bool nul = false;
  return forEachCodePoint(text, [&](std::uint32_t c) { nul = nul || c == 0; }) && !nul;
}

// The weight the client's editors count (one for a character of ASCII, two
// for one of the basic plane, four beyond); nothing for text that is not UTF-8.
inline std::size_t editorWeight(const std::string& text) {
  std::size_t weight = 0;
  if (!forEachCodePoint(text, [&](std::uint32_t c) { weight += c < 0x80 ? 1 : c < 0x10000 ? 2 : 4; })) return SIZE_MAX;
  return weight;
}

// A birthday: a real day from 1900 to this year; 0-0-0 is none (what the
// client sends for an account without one).
inline bool validBirthday(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t thisYear) {
  if (year == 0 && month == 0 && day == 0) return true;
  if (year < 1900 || year > thisYear || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = month == 2 && leap ? 29 : kDays[month - 1];
  return day <= last;
}

}  // namespace sample
