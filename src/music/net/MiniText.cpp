/*
 * Reads a decimal integer from the start of a text and clamps it instead of overflowing.
 */
#include "net/MiniText.h"

#include <limits>

std::int64_t miniIntegerValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\f' || text[i] == '\v'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t v = 0;
  // Limits the magnitude, which may be one larger for a negative number: 2^63 against 2^63 - 1.
  const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                       : std::uint64_t(std::numeric_limits<std::int64_t>::max());
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::uint64_t d = static_cast<std::uint64_t>(text[i] - '0');
    // Tested before multiplying, so v * 10 + d stays within the limit.
    if (v > (limit - d) / 10) {
      v = limit;
      break;
    }
    v = v * 10 + d;
  }
  // The magnitude 2^63 does not fit a positive int64, so the minimum is returned directly instead
  // of being negated.
  if (negative) return v == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(v);
  return static_cast<std::int64_t>(v);
}

std::int32_t miniInt32Value(std::string_view text) {
  std::int64_t v = miniIntegerValue(text);
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
