/*
 * Turns profile values into 64-bit numbers, reading text digit by digit so that a number too large
 * saturates instead of overflowing.
 */
#include "prefs/ProfileValues.h"

#include <cctype>
#include <limits>

namespace prefs_detail {

std::int64_t int64FromText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate as a negative number so that the minimum fits.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool saturated = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    if (saturated) continue;
    // The division rounds toward zero, so this is true exactly when the next step would pass the
    // minimum. After 922337203685477580, a digit 8 still fits and gives the minimum, while a 9
    // saturates.
    if (value < (kMin + digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? kMin : std::numeric_limits<std::int64_t>::max();
  if (negative) return value;
  // The text 9223372036854775808 without a minus reaches the minimum, whose negation does not fit,
  // so it becomes the maximum.
  return value == kMin ? std::numeric_limits<std::int64_t>::max() : -value;
}

std::int64_t int64FromValue(const pf::core::Value& value) {
  if (const std::string* s = value.string()) return int64FromText(*s);
  return value.isNumber() ? value.toInt64() : 0;
}

}  // namespace prefs_detail
