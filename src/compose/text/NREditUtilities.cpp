#include "compose/NREditUtilities.h"

namespace {

inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Reads at most `limit` bytes (the rest of the view), stopping at a zero byte.
int readOne(const unsigned char* p, std::size_t limit, std::uint32_t* cp) {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  auto cont = [&](std::size_t i) { return i < limit && isContinuation(p[i]); };
  if ((b0 & 0xE0) == 0xC0 && cont(1)) {
    *cp = (std::uint32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
    return 2;
  }
  if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    *cp = (std::uint32_t(b0 & 0x0F) << 12) | (std::uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return 3;
  }
  if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    *cp = (std::uint32_t(b0 & 0x07) << 18) | (std::uint32_t(p[1] & 0x3F) << 12) | (std::uint32_t(p[2] & 0x3F) << 6) |
          (p[3] & 0x3F);
    return 4;
  }
  *cp = 32;
  return 1;
}

// The view up to its first zero byte.
std::string_view untilZero(std::string_view s) {
  const auto zero = s.find('\0');
  return zero == std::string_view::npos ? s : s.substr(0, zero);
}

}  // namespace

int nextUTF8CodePoint(const char** cursor, std::uint32_t* codePoint, int* advance) {
  const auto* p = reinterpret_cast<const unsigned char*>(*cursor);
  if (*p == 0) return 0;
  // A zero byte is never a continuation byte, so the reader stops at the end.
  std::uint32_t cp = 0;
  const int n = readOne(p, 4, &cp);
  *cursor += n;
  *codePoint = cp;
  if (advance) *advance = n;
  return 1;
}

std::int32_t NREditUtilities::stringLengthWithUTF8(std::string_view utf8) {
  utf8 = untilZero(utf8);
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t rest = utf8.size();
  std::int64_t halves = 0;
  while (rest > 0) {
    std::uint32_t cp = 0;
    const int n = readOne(p, rest, &cp);
    halves += cp > 127 ? 2 : 1;
    p += n;
    rest -= std::size_t(n);
  }
  return static_cast<std::int32_t>((halves + 1) / 2);
}

std::string NREditUtilities::substringToIndexWithUTF8(std::string_view utf8, std::int32_t index) {
  utf8 = untilZero(utf8);
  const std::int64_t limit = 2 * std::int64_t(index);
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t rest = utf8.size();
  std::int64_t total = 0;
  std::size_t length = 0;
  while (rest > 0 && total < limit) {
    std::uint32_t cp = 0;
    // The reader's own advance: a broken or overlong sequence is taken by the
    // bytes it really spans, so a cut never falls inside a character.
    const int n = readOne(p, rest, &cp);
    total += cp > 127 ? 2 : 1;
    if (total > limit) break;
    length += std::size_t(n);
    p += n;
    rest -= std::size_t(n);
  }
  return std::string(utf8.substr(0, length));
}
