// The word rule: reading characters, counting, cutting, and the counter.
#include <gtest/gtest.h>

#include <string>

#include "compose/NREditControlView.h"
#include "compose/NREditUtilities.h"
#include "foundation/NRUtils.h"
#include "pf/core/Clock.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One character each of three, four and two bytes, written as escapes so that the bytes do not
// depend on the source encoding.
const std::string kHan = "\xE4\xB8\xAD";           // 中
const std::string kSmile = "\xF0\x9F\x98\x80";     // U+1F600
const std::string kE = "\xC3\xA9";                  // é

// Checks the shape only: each lead byte must be followed by the right number of continuation
// bytes. An overlong form such as C0 AF passes.
bool validUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Read as unsigned, since where char is signed a lead byte such as 0xE4 would be negative and
    // pass the b < 0x80 test as ASCII.
    const unsigned char b = s[i];
    int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    // Zero means a stray continuation byte or a lead byte from 0xF8 up. The bounds check must come
    // before the loop that reads s[i + k].
    if (n == 0 || i + n > s.size()) return false;
    for (int k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The call returns 1 for a character read and 0 at the terminating zero, where the code point is
// left untouched. A malformed sequence gives up one byte only, so E4 B8 takes two calls and reads
// as two spaces.
TEST(NextUTF8CodePoint, ReadsEachFormAndBadBytesAsSpaces) {
  struct Case {
    std::string bytes;
    std::uint32_t cp;
    int advance;
  } cases[] = {
      {"A", 'A', 1},
      {kE, 0xE9, 2},
      {kHan, 0x4E2D, 3},
      {kSmile, 0x1F600, 4},
      {"\x80", 32, 1},                 // lone continuation byte
      {"\xE4\xB8", 32, 1},             // truncated three-byte sequence
      {"\xF0\x9F\x98", 32, 1},         // truncated four-byte sequence
      {"\xC0\xAF", 0x2F, 2},           // overlong '/' is read, not rejected
      {"\xE0\x80\xAF", 0x2F, 3},       // overlong, three bytes
      {"\xF8\x88\x80\x80\x80", 32, 1}, // lead byte 0xF8 and above
      {"\xC3" "A", 32, 1},             // lead byte followed by ASCII
  };
  for (const auto& c : cases) {
    const char* cursor = c.bytes.c_str();
    std::uint32_t cp = 0;
    int advance = 0;
    ASSERT_EQ(nextUTF8CodePoint(&cursor, &cp, &advance), 1) << c.bytes;
    EXPECT_EQ(cp, c.cp) << c.bytes;
    EXPECT_EQ(advance, c.advance) << c.bytes;
    EXPECT_EQ(cursor, c.bytes.c_str() + c.advance);
  }
  const char* end = "";
  std::uint32_t cp = 77;
  EXPECT_EQ(nextUTF8CodePoint(&end, &cp), 0);
  EXPECT_EQ(cp, 77u);
}

// ASCII counts one half-word, the other characters here two, and the sum is rounded up: "abc" has
// 3 halves, which makes 2 words. The decoded value decides and not the byte length, so C0 AF costs
// one half although it takes two bytes.
TEST(NREditUtilities, WordCountTable) {
  struct Case {
    std::string text;
    int words;
  } cases[] = {
      {"", 0},
      {"a", 1},
      {"ab", 1},
      {"abc", 2},
      {kHan, 1},
      {"a" + kHan, 2},
      {kSmile, 1},
      {kE + "a", 2},
      {"\x80", 1},
      {"\xE4\xB8", 1},          // two bad bytes: one half-word each, rounded up
      {"\xC0\xAF", 1},          // overlong '/' counts as ASCII
      {repeat("a", 280), 140},
      {repeat("a", 281), 141},
      {repeat(kHan, 140), 140},
      {repeat(kHan, 640), 640},
      {repeat(kHan, 641), 641},
      {std::string("ab\0cd", 5), 1},  // read up to the first zero byte
  };
  for (const auto& c : cases) EXPECT_EQ(NREditUtilities::stringLengthWithUTF8(c.text), c.words) << c.text;
}

// The cut is the longest prefix whose half-words fit in twice the index. For "a", an emoji and "b"
// at index 1 there is room for 2 halves: "a" takes one, the emoji needs two, so the cut ends there
// and "b" is not pulled in. A negative index acts like zero.
TEST(NREditUtilities, CutTable) {
  struct Case {
    std::string text;
    int index;
    std::string expected;
  } cases[] = {
      {"abc", 0, ""},
      {"ab", 1, "ab"},
      {"a" + kHan, 1, "a"},
      {kHan + "a", 1, kHan},
      {"abc", 5, "abc"},
      {kSmile + kSmile, 1, kSmile},
      {"a" + kSmile + "b", 1, "a"},
      {"\x80" "ab", 1, "\x80" "a"},
      {"a\xC0\xAF" + kHan, 1, "a\xC0\xAF"},           // overlong kept whole, never split
      {"\xE0\x80\xAF" + kHan, 1, "\xE0\x80\xAF"},
      {"\xE0\x80\xAF" "ab" + kHan, 2, "\xE0\x80\xAF" "ab"},
      {repeat(kHan, 150), 140, repeat(kHan, 140)},
      {repeat("ab", 200), 140, repeat("ab", 140)},
      {repeat(kHan, 700), 640, repeat(kHan, 640)},
      {"abc", -3, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NREditUtilities::substringToIndexWithUTF8(c.text, c.index), c.expected) << c.text;
}

TEST(NREditUtilities, CutOfValidTextIsValidAtEveryCount) {
  const std::string mixed = "Hi " + kHan + kSmile + "x" + kE + "yz" + kHan + kSmile;
  for (int words = 0; words <= 10; ++words) {
    const auto cut = NREditUtilities::substringToIndexWithUTF8(mixed, words);
    EXPECT_TRUE(validUtf8(cut)) << words;
    // The whole text has 16 half-words, or 8 words, so the limits 9 and 10 still give 8; hence no
    // equality here.
    EXPECT_LE(NREditUtilities::stringLengthWithUTF8(cut), words);
    EXPECT_EQ(mixed.compare(0, cut.size(), cut), 0);
  }
}

class CounterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    counter_ = NREditControlView::initWithFrame({0, 0, 0, 52});
  }
  void TearDown() override {
    // Undoes SetUp in reverse: after a last advance the counter is released while the scoped clock
    // still exists, so it is never left without the clock it was built under.
    clock_->advance(5);
    counter_.reset();
    scoped_.reset();
  }
  std::shared_ptr<pf::core::VirtualClock> clock_ = std::make_shared<pf::core::VirtualClock>();
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<NREditControlView> counter_;
};

// The number is 140 minus the word count, but stops at -500. The cut-off index follows the count
// up to 140, and the maximum index stays 0 until the count reaches 640: 639 words give -499 and 0,
// while 640 and 641 both give -500 and 640.
TEST_F(CounterTest, NumberColourAndClearButtonTable) {
  const auto grey = NRUtils::colorWithRGB(0x73869E);
  const auto red = NRUtils::colorWithRGB(0xCC0505);
  struct Case {
    std::string text;
    int left, cutOff, max;
    bool red, clear;
  } cases[] = {
      {"", 140, 0, 0, false, false},
      {"a", 139, 1, 0, false, true},
      {repeat("a", 280), 0, 140, 0, false, true},
      {repeat("a", 281), -1, 140, 0, true, true},
      {repeat(kHan, 140), 0, 140, 0, false, true},
      {repeat(kHan, 141), -1, 140, 0, true, true},
      {repeat(kHan, 639), -499, 140, 0, true, true},
      {repeat(kHan, 640), -500, 140, 640, true, true},
      {repeat(kHan, 641), -500, 140, 640, true, true},
      {"", 140, 0, 0, false, false},
  };
  // One counter serves all the rows, so each starts from the state the row before left; the final
  // empty row checks that an overflow is fully taken back.
  for (const auto& c : cases) {
    counter_->updateRemainingInputWords(c.text);
    clock_->advance(1);
    EXPECT_EQ(counter_->leftCount(), c.left) << c.text.size();
    EXPECT_EQ(counter_->indexOfCutOff(), c.cutOff);
    EXPECT_EQ(counter_->indexOfMaxTextCount(), c.max);
    EXPECT_EQ(counter_->numberLable()->text(), std::to_string(c.left));
    EXPECT_EQ(counter_->numberLable()->textColor(), c.red ? red : grey);
    EXPECT_EQ(counter_->isAvailableForClearButton(), c.clear) << c.text.size();
  }
}

TEST_F(CounterTest, ShareLabelCountsButClearFollowsTheText) {
  counter_->updateRemainingInputWords(std::string(), std::string("abc"));
  clock_->advance(1);
  EXPECT_EQ(counter_->leftCount(), 138);
  EXPECT_FALSE(counter_->isAvailableForClearButton());
  // The two strings are counted as one text. Counted apart, "x" would round up to 1 word and "abc"
  // to 2, leaving 137.
  counter_->updateRemainingInputWords(std::string("x"), std::string("abc"));
  clock_->advance(1);
  EXPECT_EQ(counter_->leftCount(), 138);  // "abcx": 4 half-words
  EXPECT_TRUE(counter_->isAvailableForClearButton());
  counter_->updateRemainingInputWords(std::string(""), std::string(""));
  clock_->advance(1);
  EXPECT_EQ(counter_->leftCount(), 140);
  EXPECT_FALSE(counter_->isAvailableForClearButton());
}

TEST_F(CounterTest, ClearButtonMovesTheNumberAndTellsTheDelegate) {
  struct Listener : NREditControlDelegate {
    int taps = 0;
    void buttonClicked(const std::shared_ptr<pf::ui::Button>&) override { ++taps; }
  };
  auto listener = std::make_shared<Listener>();
  counter_->setDelegate(listener);
  EXPECT_EQ(counter_->numberLable()->frame().origin.x, 11);
  counter_->updateRemainingInputWords(std::string("hello"));
  clock_->advance(1);
  const auto clear = counter_->clearButton()->frame();
  const auto cut = counter_->cutlineView()->frame();
  // With text present the parts are chained from left to right: button, cut line, a gap of 8,
  // number. The view's width then ends with the number, although it was created with width 0.
  EXPECT_EQ(cut.origin.x, clear.maxX());
  EXPECT_EQ(counter_->numberLable()->frame().origin.x, cut.maxX() + 8);
  EXPECT_EQ(counter_->frame().size.width, counter_->numberLable()->frame().maxX());
  counter_->clearButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(listener->taps, 1);
  EXPECT_EQ(counter_->leftCount(), 137);  // the counter never clears the text
  // A tap only notifies the delegate, so the button goes away and the number moves back once an
  // empty text is reported.
  counter_->updateRemainingInputWords(std::string());
  clock_->advance(1);
  EXPECT_EQ(counter_->numberLable()->frame().origin.x, 11);
  EXPECT_FALSE(counter_->isAvailableForClearButton());
}

}  // namespace
