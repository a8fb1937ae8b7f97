#pragma once
// Formatting with printf-style format strings, including %@, for localized
// formats that come from outside. The arguments are Values whose kinds are
// checked when the format is applied; no argument list is ever read as
// something it is not.
//
// Conversions: %@ (the value's description), %d %i (signed), %u %o %x %X
// (unsigned), %f %F %e %E %g %G %a %A (reals), %s %S (text), %c %C (a
// character from its code), %p (an object's address), %%. Flags - + space #
// 0, a width and a precision (digits or *), length modifiers hh h l ll q j z
// t L, and positional forms such as %1$@ and %2$lld.
//
// Integers are cut to the length modifier's width as printf would read them
// (%d: 32 bits, %hd: 16, %hhd: 8, %ld %lld %qd: 64). Any number (yes/no,
// integer, real) fits any numeric conversion: reals are cut toward zero for
// integer conversions, integers widen for real ones.
//
// A missing argument or one of a kind that does not fit (text for %d, a
// number for %s, ...) prints "(null)", padded to the width like text; %@
// prints "(null)" for a null value. An unknown conversion is copied as
// written and takes no argument. Widths and precisions above kFormatMaxWidth
// are cut to it.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "pf/core/Value.h"

namespace pf::core {

inline constexpr int kFormatMaxWidth = 4096;

std::string formatString(std::string_view format, std::span<const Value> args);
std::string formatString(std::string_view format, std::initializer_list<Value> args);

// Convenience: each argument is turned into a Value first.
template <class... A>
std::string format(std::string_view fmt, const A&... args) {
  const Value values[] = {Value(args)..., Value()};
  return formatString(fmt, std::span<const Value>(values, sizeof...(A)));
}

// The text %@ prints: null "(null)", yes/no "1"/"0", integers in decimal,
// reals in the shortest form that reads back to the same number, text as it
// is, data as "<0a1b2c3d 4e>", dates as "2011-03-04 05:06:07 +0000", lists
// as "(\n    a,\n    b\n)", dictionaries as "{\n    key = value;\n}", and
// objects as "<ClassName: 0x...>".
std::string describe(const Value& v);

}  // namespace pf::core
