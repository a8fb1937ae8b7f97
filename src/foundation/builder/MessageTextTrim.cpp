/*
 * Trims a UTF-8 text by decoding one character at a time, first from the front and then from the
 * back. Malformed bytes and four-byte characters count as text and stop the trimming on that side.
 */
#include "MessageTextTrim.h"

#include <cstddef>
#include <cstdint>

namespace foundation_builder {
namespace {

bool isWhiteSpaceOrNewline(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point of the well-formed sequence of `length` bytes at `p`, or
// U+FFFF (not a space) when it is malformed.
char32_t decode(const unsigned char* p, std::size_t length) {
  constexpr char32_t kBad = 0xFFFF;
  if (length == 1) return p[0] < 0x80 ? p[0] : kBad;
  for (std::size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return kBad;
  }
  if (length == 2 && (p[0] & 0xE0) == 0xC0) {
    char32_t c = (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    // Overlong forms are refused: C0 A0 would otherwise decode to 0x20 and pass as a space.
    return c >= 0x80 ? c : kBad;
  }
  if (length == 3 && (p[0] & 0xF0) == 0xE0) {
    char32_t c = (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return c >= 0x800 ? c : kBad;
  }
  return kBad;  // four-byte sequences hold no spaces
}

std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 0;
}

}  // namespace

std::string trimWhiteSpaceAndNewlines(std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end) {
    const std::size_t n = sequenceLength(data[begin]);
    // The length check must precede decode, which reads all n bytes.
    if (n == 0 || begin + n > end || !isWhiteSpaceOrNewline(decode(data + begin, n))) break;
    begin += n;
  }
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && end - start < 3 && (data[start] & 0xC0) == 0x80) --start;
    const std::size_t n = end - start;
    // The lead byte must announce exactly the bytes stepped over. C2 A0 gives n = 2 and is
    // trimmed, but "A" followed by a stray 80 also gives 2 while "A" announces 1, so trimming
    // stops.
    if (sequenceLength(data[start]) != n || !isWhiteSpaceOrNewline(decode(data + start, n))) break;
    end = start;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace foundation_builder
