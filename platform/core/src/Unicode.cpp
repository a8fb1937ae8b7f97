/*
 * Converts text between UTF-8 and UTF-16 one code point at a time and checks UTF-8. The decoders
 * move the caller's index past what they read, at least one unit per call, so the loops here end;
 * the index must be inside the text on entry. Malformed UTF-8 turns into the replacement character
 * instead of stopping the conversion.
 */
#include "pf/core/Unicode.h"

#include <cstdint>

namespace pf::core {

void appendUtf8(std::string& out, char32_t cp) {
  // Must come before the length is chosen. It also catches the lone surrogates that decodeUtf16
  // lets through.
  if (cp > 0x10FFFF || isSurrogate(cp)) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits go in the lead byte, then 6 bits in each of the two
    // that follow.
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

namespace {

// One code point from byte `i` on; `ok` is false where the bytes were malformed.
char32_t decodeAt(std::string_view text, std::size_t& i, bool& ok) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  const std::uint8_t b = p[i];
  ok = false;
  if (b < 0x80) {
    ++i;
    ok = true;
    return b;
  }
  int extra;
  char32_t cp;
  char32_t min;
  // C0 and C1 could only start overlong two-byte forms, so they are refused as leads. Overlong
  // longer forms are caught by `min` at the end.
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, cp = b & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacementCharacter;
  }
  std::size_t j = i + 1;
  for (int k = 0; k < extra; ++k, ++j) {
    // E2 82 41 yields one replacement character, and 41 is then decoded as "A".
    if (j >= n || (p[j] & 0xC0) != 0x80) {
      i = j;  // the lead and the continuation bytes read; the next byte starts afresh
      return kReplacementCharacter;
    }
    cp = (cp << 6) | (p[j] & 0x3F);
  }
  i = j;
  // The index is already past the whole sequence, so E0 80 80, an overlong zero, gives one
  // replacement character for its three bytes.
  if (cp < min || cp > 0x10FFFF || isSurrogate(cp)) return kReplacementCharacter;
  ok = true;
  return cp;
}

}  // namespace

char32_t decodeUtf8(std::string_view text, std::size_t& i) {
  bool ok;
  return decodeAt(text, i, ok);
}

char32_t decodeUtf16(std::u16string_view text, std::size_t& i) {
  const char16_t c = text[i++];
  if (isHighSurrogate(c) && i < text.size() && isLowSurrogate(text[i])) {
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
  }
  // A surrogate without its partner is returned as it stands.
  return c;
}

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = decodeUtf8(text, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // One unit needs at most three bytes; a surrogate pair needs four for its two units.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size();) appendUtf8(out, decodeUtf16(text, i));
  return out;
}

// Relies on the flag, not the decoded value, because valid text may contain the replacement
// character itself.
bool isValidUtf8(std::string_view text) {
  bool ok = true;
  for (std::size_t i = 0; ok && i < text.size();) decodeAt(text, i, ok);
  return ok;
}

}  // namespace pf::core
