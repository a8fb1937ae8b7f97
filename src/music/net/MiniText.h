#pragma once
// Text helpers shared inside the music library.

#include <cstdint>
#include <string_view>

// The integer at the start of a text: leading white space, an optional sign,
// then digits up to the first other character; 0 when there are none.
// Saturates at the 64-bit range.
std::int64_t miniIntegerValue(std::string_view text);
// The same clamped to 32 bits.
std::int32_t miniInt32Value(std::string_view text);
