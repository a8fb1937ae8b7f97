/*
 * Converts wire bytes to text when they are valid UTF-8, and doubles to 32-bit integers held
 * within range.
 */
#include "ValueConversions.h"

#include <cmath>

#include "location_sdk/JString.h"
#include "pf/core/Unicode.h"

namespace zlbs {

std::optional<std::string> decodeUtf8(const JString& bytes) {
  if (!pf::core::isValidUtf8(bytes.view())) return std::nullopt;
  return std::string(bytes.view());
}

std::string textOrNull(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

std::int32_t toWireInteger(double value) {
  if (std::isnan(value)) return 0;
  double t = std::trunc(value);
  // The limits are tested before the cast because casting an out-of-range double is undefined;
  // infinities end here too.
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(t);
}

// 39.9087654 degrees give 39908765.
std::int32_t toWireMillionths(double degrees) { return toWireInteger(degrees * 1000000.0); }

}  // namespace zlbs
