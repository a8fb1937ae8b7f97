#pragma once
// The section letter of a name in account lists.

#include <cstdint>

// The first letter of the pinyin of a Chinese character, for one UTF-16 code
// unit: for U+4E00..U+9FA5 a lower-case letter from a constant table (never
// i, u or v), for every other code unit its low eight bits, so ASCII letters
// and digits come back unchanged. Callers lower an upper-case ASCII result
// themselves and treat anything that is not a letter as its own section.
char pinyinFirstLetter(std::uint16_t c);
