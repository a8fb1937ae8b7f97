#pragma once
// Conversions between UTF-8 strings and UTF-16 code units, and the widening of
// a range of code units to whole composed character sequences. Positions in
// lexed text count UTF-16 code units, while strings elsewhere are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

#include "pf/core/Unicode.h"

namespace richtext {

// Malformed UTF-8 (bad lead or continuation bytes, overlong forms, surrogate
// code points, values past U+10FFFF) becomes U+FFFD, one per maximal bad part;
// a surrogate half without its partner becomes U+FFFD in UTF-8.
using pf::core::utf16ToUtf8;
using pf::core::utf8ToUtf16;

struct UnitRange {
  std::size_t location = 0;
  std::size_t length = 0;
  std::size_t end() const { return location + length; }
};

// The smallest range that holds the given one and neither starts nor ends
// inside a composed character sequence: a surrogate pair, a base character
// with its combining marks and variation selectors, an emoji with its
// modifiers, or characters joined by a zero-width joiner. An empty range stays
// empty. The range is clamped to the text first.
UnitRange composedRange(std::u16string_view text, UnitRange range);

// The UTF-8 form of the given range after widening it as above.
std::string composedSubstring(std::u16string_view text, UnitRange range);

}  // namespace richtext
