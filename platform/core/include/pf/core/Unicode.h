#pragma once
// UTF-8 and UTF-16 text: encoding code points, decoding with replacement,
// conversion both ways and strict validation.

#include <cstddef>
#include <string>
#include <string_view>

namespace pf::core {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

inline bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Appends `cp` as UTF-8. A surrogate or a value past U+10FFFF is written as
// U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

// Decodes the code point that starts at byte `i` of `text` (i < size) and
// moves `i` past it. Malformed UTF-8 (a bad lead byte, a missing continuation
// byte, an overlong form, a surrogate, a value past U+10FFFF) yields U+FFFD,
// one per maximal bad part: `i` moves past the lead byte and the continuation
// bytes that belonged to it, and never less than one byte.
char32_t decodeUtf8(std::string_view text, std::size_t& i);

// The code point that starts at unit `i` of `text` (i < size) and moves `i`
// past it. A surrogate half without its partner is returned as it is.
char32_t decodeUtf16(std::u16string_view text, std::size_t& i);

// Whole texts; malformed input becomes U+FFFD as described above, and an
// unpaired surrogate half becomes U+FFFD in UTF-8.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// Well-formed UTF-8: no bad or missing bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view text);

}  // namespace pf::core
