/*
 * Finds a code unit's letter by direct indexing into the constant table.
 */
#include "foundation/PinyinFirstLetter.h"

#include "pinyin/PinyinTable.h"

char pinyinFirstLetter(std::uint16_t c) {
  // The 16-bit subtraction wraps, so the one comparison below also turns away units before the
  // table: 0x0041 becomes 45633, past 20902.
  const auto index = static_cast<std::uint16_t>(c - kPinyinTableFirst);
  if (index < kPinyinTableSize) return kPinyinFirstLetters[index];
  return static_cast<char>(c & 0xFF);
}
