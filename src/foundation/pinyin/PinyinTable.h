#pragma once
// The table behind pinyinFirstLetter: one lower-case letter per code point of
// the CJK Unified Ideographs from U+4E00 to U+9FA5 (generated, see
// tools/pinyin/), followed by a NUL.

#include <cstddef>

inline constexpr std::size_t kPinyinTableSize = 20902;
inline constexpr char16_t kPinyinTableFirst = 0x4E00;

extern const char kPinyinFirstLetters[kPinyinTableSize + 1];
