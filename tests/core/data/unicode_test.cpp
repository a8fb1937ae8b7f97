/*
 * Checks the conversions between code points, UTF-8 and UTF-16, with the expected bytes and units
 * written out. The string conversions do not fail on bad input but put U+FFFD in its place;
 * isValidUtf8 is the one that tells whether text was well formed. The decode functions read one
 * character at an index and move the index past it, so a caller can walk a string with them.
 */
#include "pf/core/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pf::core;

TEST(Unicode, AppendUtf8WritesEachLengthAndReplacesWhatIsNotACharacter) {
  struct Case {
    char32_t cp;
    std::string bytes;
  };
  // The values lie on both sides of each change in length: 0x7F and 0x80 for one and two bytes,
  // 0x7FF and 0x800 for two and three, 0xFFFF and 0x10000 for three and four.
  const std::vector<Case> cases = {
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {U'微', "\xE5\xBE\xAE"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},    // surrogate halves are not characters
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},  // past the last code point
  };
  for (const auto& c : cases) {
    // Text already there must stay, since the function appends.
    std::string out = "x";
    appendUtf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<std::uint32_t>(c.cp);
  }
  std::string nul;
  appendUtf8(nul, 0);
  // A zero code point is written as one zero byte. Comparing with "" would ask for an empty string
  // instead.
  EXPECT_EQ(nul, std::string(1, '\0'));
}

TEST(Unicode, Utf8ToUtf16ReplacesEachMaximalBadPartOnce) {
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
  };
  // A cut sequence such as E4 BD gives one U+FFFD, and so does the whole overlong E0 80 80, while
  // C0 C1 F5 FF gives four because none of them can start a character. Literals are split before a
  // "b" since it is a hex digit and would otherwise join the escape.
  const std::vector<Case> cases = {
      {"empty", "", u""},
      {"ascii and CJK", "a\xE5\xBE\xAE" "b", u"a微b"},
      {"outside the BMP becomes a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"lone continuation byte", "a\x80" "b", u"a\uFFFDb"},
      {"bytes that never start a character", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut at the end", "a\xE4\xBD", u"a\uFFFD"},
      {"cut before the next character", "\xF0\x9F\x98" "b", u"\uFFFDb"},
      {"cut by another lead", "\xE4\xE5\xBE\xAE", u"\uFFFD微"},
      {"overlong form", "\xE0\x80\x80" "a", u"\uFFFDa"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"NUL is kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToUtf16(c.in), c.out) << c.name;
}

TEST(Unicode, DecodeUtf8MovesPastWhatItRead) {
  const std::string text = "a\xE5\xBE\xAE\xE4\xBD\xF0\x9F\x98\x80";
  std::vector<std::pair<char32_t, std::size_t>> seen;
  // The loop has no step of its own: decodeUtf8 moves i, and it must do so for bad bytes too or
  // this would never end.
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = decodeUtf8(text, i);
    seen.emplace_back(cp, i);
  }
  // Each pair holds the character and the index after it. The cut E4 BD takes bytes 4 and 5, so
  // the index stands at 6, where the four-byte character begins.
  const std::vector<std::pair<char32_t, std::size_t>> expected = {
      {U'a', 1}, {U'微', 4}, {kReplacementCharacter, 6}, {0x1F600, 10}};
  EXPECT_EQ(seen, expected);
}

TEST(Unicode, Utf16ToUtf8PairsSurrogatesAndReplacesUnpairedHalves) {
  EXPECT_EQ(utf16ToUtf8(u""), "");
  EXPECT_EQ(utf16ToUtf8(u"a微\U0001F600"), "a\xE5\xBE\xAE\xF0\x9F\x98\x80");
  const char16_t lowFirst[] = {0xDE00, 0xD83D, u'x', 0xD83D};
  // The length is passed because the array has no closing zero. A low half before a high one is no
  // pair, so both are replaced, as is the high half at the end.
  EXPECT_EQ(utf16ToUtf8(std::u16string_view(lowFirst, 4)), "\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD");

  std::size_t i = 0;
  const char16_t pairThenHalf[] = {0xD83D, 0xDE00, 0xD83D};
  std::u16string_view s(pairThenHalf, 3);
  EXPECT_EQ(decodeUtf16(s, i), char32_t(0x1F600));
  EXPECT_EQ(i, 2u);
  EXPECT_EQ(decodeUtf16(s, i), char32_t(0xD83D));  // handed back as it is
  EXPECT_EQ(i, 3u);
}

TEST(Unicode, RoundTripKeepsWellFormedText) {
  std::string all;
  // 0xD7FF and 0xE000 are the neighbours of the surrogate range, which is left out because its
  // values would come back as U+FFFD.
  for (char32_t cp : {char32_t(0), char32_t(0x41), char32_t(0x7FF), char32_t(0x800), char32_t(0xD7FF),
                      char32_t(0xE000), char32_t(0xFFFD), char32_t(0xFFFF), char32_t(0x10000), char32_t(0x10FFFF)})
    appendUtf8(all, cp);
  EXPECT_TRUE(isValidUtf8(all));
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(all)), all);
}

TEST(Unicode, IsValidUtf8AcceptsOnlyWellFormedText) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The refused cases include overlong forms (C0 AF, E0 9F BF), a surrogate (ED A0 80) and a value
  // past U+10FFFF (F4 90 80 80), all of which have the right number of bytes.
  const std::vector<Case> cases = {
      {"", true},
      {"plain", true},
      {"\xE5\xBE\xAE\xE5\x8D\x9A", true},
      {"\xEF\xBF\xBD", true},  // U+FFFD itself is text
      {"\xF4\x8F\xBF\xBF", true},
      {"\xE5\xBE\xAE\xFF\xE5\x8D\x9A", false},
      {"\xC3\x28", false},
      {"\xE5\xBE", false},
      {"\xC0\xAF", false},
      {"\xE0\x9F\xBF", false},
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},
      {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
}
