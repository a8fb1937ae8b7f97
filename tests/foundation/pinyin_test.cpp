/*
 * Checks pinyinFirstLetter, which maps a UTF-16 code unit to a letter, by known samples, by values
 * outside its range of 0x4E00 to 0x9FA5, and by a sweep over that whole range.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/PinyinFirstLetter.h"

namespace {

TEST(PinyinFirstLetterTest, KnownCharactersGiveTheirInitial) {
  struct Case {
    std::uint16_t c;
    char letter;
  };
  const Case cases[] = {
      {0x4E00, 'y'},  // 一
      {0x4E01, 'd'},  // 丁
      {0x4E03, 'q'},  // 七
      {0x4E2D, 'z'},  // 中
      {0x4EBA, 'r'},  // 人
      {0x56FD, 'g'},  // 国
      {0x7684, 'd'},  // 的
      {0x597D, 'h'},  // 好
      {0x91CD, 'z'},  // 重
      {0x957F, 'z'},  // 长
      {0x884C, 'x'},  // 行
      {0x4E50, 'l'},  // 乐
      {0x5FAE, 'w'},  // 微
      {0x535A, 'b'},  // 博
      {0x9F99, 'l'},  // 龙
      {0x9FA5, 'y'},  // 龥, the last of the table
  };
  for (const auto& c : cases) EXPECT_EQ(pinyinFirstLetter(c.c), c.letter) << std::hex << c.c;
}

TEST(PinyinFirstLetterTest, OutsideTheTableTheLowByteComesBack) {
  struct Case {
    std::uint16_t c;
    char expected;
  };
  // Outside the range the result is the value cut to eight bits: 0x3042 gives 0x42, and ASCII
  // comes back unchanged. The casts are needed because bytes above 0x7F do not fit a signed char
  // in a braced initializer.
  const Case cases[] = {
      {0x9FA6, static_cast<char>(0xA6)}, {0x4DFF, static_cast<char>(0xFF)}, {'A', 'A'}, {'z', 'z'},
      {'7', '7'},  {0x0000, '\0'},  {0xFFFF, static_cast<char>(0xFF)},  {0x3042, 0x42},
  };
  for (const auto& c : cases) EXPECT_EQ(pinyinFirstLetter(c.c), c.expected) << std::hex << c.c;
}

TEST(PinyinFirstLetterTest, EveryTableEntryIsALetterOtherThanIUV) {
  for (std::uint32_t c = 0x4E00; c <= 0x9FA5; ++c) {
    const char letter = pinyinFirstLetter(static_cast<std::uint16_t>(c));
    ASSERT_TRUE(letter >= 'a' && letter <= 'z') << std::hex << c;
    // No pinyin syllable is written with i, u or v as its first letter, so one of these would mean
    // a damaged or shifted table.
    ASSERT_TRUE(letter != 'i' && letter != 'u' && letter != 'v') << std::hex << c;
  }
}

}  // namespace
