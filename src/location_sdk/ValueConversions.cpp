#include "ValueConversions.h"

#include <cmath>

#include "location_sdk/JString.h"

namespace zlbs {

namespace {

bool validUtf8(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> decodeUtf8(const JString& bytes) {
  if (!validUtf8(reinterpret_cast<const unsigned char*>(bytes.bytes()), static_cast<std::size_t>(bytes.length())))
    return std::nullopt;
  return std::string(bytes.view());
}

std::string textOrNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

std::int32_t toWireInteger(double value) {
  if (std::isnan(value)) return 0;
  double t = std::trunc(value);
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(t);
}

std::int32_t toWireMillionths(double degrees) { return toWireInteger(degrees * 1000000.0); }

}  // namespace zlbs
