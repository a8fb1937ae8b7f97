#pragma once
// Conversions shared by the value classes: wire text to text, degrees to
// wire millionths (private to the SDK).

#include <cstdint>
#include <optional>
#include <string>

namespace zlbs {

class JString;

// The bytes as text when they are valid UTF-8, otherwise nothing.
std::optional<std::string> decodeUtf8(const JString& bytes);
// The text, or "(null)" when absent, as log texts print it.
std::string textOrNull(const std::optional<std::string>& text);
// Degrees to signed 32-bit millionths, truncated toward zero and held within
// the 32-bit range (a value that is not a number gives 0).
std::int32_t toWireMillionths(double degrees);
// Truncated toward zero and held within the 32-bit range.
std::int32_t toWireInteger(double value);

}  // namespace zlbs
