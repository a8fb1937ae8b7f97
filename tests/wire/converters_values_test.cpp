// Converters of texts, lists, maps, byte data and plain attributes.

#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pf/core/Unicode.h"
#include "wire/AttrBundle.h"
#include "wire/BixException.h"
#include "wire/Converters.h"

using namespace qor;

namespace {

// Each test feeds hand-made wire values to one converter and checks what comes out, above all
// whether the result is absent, present but empty, or filled. Text comes first: a table of known
// inputs, then pseudo-random ones compared with a slower reference decoder. The list, map and byte
// data tests follow, and the string rules show up again there as dropped elements and entries. The
// last tests go through an AttrBundle, where a missing attribute, an empty one and one stored
// under another type each have their own outcome.
struct TextCase {
  const char* what;
  // Held as std::string because a case may contain a zero byte; those rows pass an explicit
  // length, since construction from a plain literal would stop at the zero. Literals such as
  // "\x80" "cd" are split because a hex escape would otherwise take the c and d as further digits.
  std::string bytes;
  // std::nullopt stands for no text at all. No row expects an empty string, since an input that
  // leaves nothing must also give std::nullopt.
  std::optional<std::string> text;
};

// "微" is E5 BE AE, "博" E5 8D 9A, U+1F600 F0 9F 98 80.
const TextCase kTextCases[] = {
    {"empty", "", std::nullopt},
    {"ascii", "abc", "abc"},
    {"chinese", "\xE5\xBE\xAE\xE5\x8D\x9A", "\xE5\xBE\xAE\xE5\x8D\x9A"},
    {"four-byte character", "x\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80"},
    {"last character lost one byte", "\xE5\xBE\xAE\xE5\x8D", "\xE5\xBE\xAE"},
    {"last character lost two bytes", "\xE5\xBE\xAE\xE5", "\xE5\xBE\xAE"},
    {"four-byte character lost one byte (beyond recovery)", "x\xF0\x9F\x98", std::nullopt},
    {"broken byte in the middle", "\xE5\xBE\xAE\xFF\xE5\x8D\x9A", std::nullopt},
    {"lone continuation byte in the middle", "ab\x80" "cd", std::nullopt},
    {"overlong slash", "a\xC0\xAF" "bc", std::nullopt},
    {"surrogate", "a\xED\xA0\x80" "bc", std::nullopt},
    {"above U+10FFFF", "a\xF4\x90\x80\x80" "bc", std::nullopt},
    {"text ends at the first zero byte", std::string("ab\0cd", 5), "ab"},
    {"zero byte first gives nothing", std::string("\0ab", 3), std::nullopt},
    {"single cut-off lead byte", "\xE5", std::nullopt},
};

TEST(StringFromWire, DecodesAndRecoversCutOffTails) {
  for (const TextCase& c : kTextCases) {
    EXPECT_EQ(stringFromWire(c.bytes), c.text) << c.what;
  }
}

// What stringFromWire must give, written with the platform's strict check.
std::optional<std::string> referenceText(const std::string& bytes) {
  // Empty input has no last byte to drop; leaving here keeps size() - 1 below from wrapping
  // around.
  if (bytes.empty()) return std::nullopt;
  // Gives the first n bytes only if that whole prefix is well-formed; it never repairs anything
  // inside the prefix.
  auto valid = [&](std::size_t n) -> std::optional<std::string> {
    if (!pf::core::isValidUtf8(std::string_view(bytes).substr(0, n))) return std::nullopt;
    return bytes.substr(0, n);
  };
  std::size_t untilZero = bytes.find('\0');
  if (untilZero == std::string::npos) untilZero = bytes.size();
  auto text = valid(untilZero);
  // The retries count from the full size, not from the first zero byte. For E5 BE AE E5 8D, five
  // bytes fail, four still end in a lone E5, and three give E5 BE AE. For 78 F0 9F 98 even two
  // bytes leave a stray F0, so nothing is recovered.
  if (!text) text = valid(bytes.size() - 1);
  // With a single byte, size() - 2 would wrap to a huge count and substr would take the whole
  // input again.
  if (!text && bytes.size() >= 2) text = valid(bytes.size() - 2);
  // A leading zero byte or a lone lead byte such as E5 can leave an empty prefix, which counts as
  // no text.
  if (text && text->empty()) return std::nullopt;
  return text;
}

TEST(StringFromWire, AcceptsExactlyWellFormedUtf8) {
  // Pieces around every edge of the encoding: ASCII runs, the first and last
  // two- and three-byte forms, overlong forms, surrogates, four-byte forms
  // and values past U+10FFFF, stray and missing continuation bytes.
  const char* const pieces[] = {"a",           "abcdefgh",     "\xC2\x80",     "\xDF\xBF",     "\xC1\xBF",
                                "\xE0\xA0\x80", "\xE0\x9F\xBF", "\xE1\x80\x80", "\xEC\xBF\xBF", "\xED\x9F\xBF",
                                "\xED\xA0\x80", "\xEE\x80\x80", "\xEF\xBF\xBD", "\xF0\x90\x80\x80", "\xF0\x8F\xBF\xBF",
                                "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\x80", "\xBF", "\xE4\xBD", "\xF0\x90",
                                "\xFF", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xC3"};
  // The fixed seed makes every run produce the same inputs, so a reported index can be reproduced.
  // Unsigned arithmetic wraps by definition, and the upper 16 bits are used because the low bits
  // of such a generator repeat after short periods.
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string bytes;
    const int count = static_cast<int>(next() % 7);
    // Joining pieces at random also creates new sequences: C3 followed by 80 becomes a valid
    // character, while C3 or E4 BD at the very end is a cut-off tail that the decoder has to drop.
    // Zero pieces give the empty input.
    for (int k = 0; k < count; ++k) bytes += pieces[next() % std::size(pieces)];
    const auto text = stringFromWire(bytes);
    // Stops at the first mismatch, so a broken decoder does not print thousands of failures.
    ASSERT_EQ(text, referenceText(bytes)) << i;
  }
}

TEST(StringArrayFromWire, LeavesOutEmptyStringsAndKeepsOrder) {
  NRStringList list = stringArrayFromWire({"first", "", "third"});
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<std::string>{"first", "third"}));

  // Only empty (or undecodable) strings: present but empty.
  list = stringArrayFromWire({"", "", "a\xFF" "bcd"});
  // The FF sits far enough from the end of its string that dropping one or two tail bytes cannot
  // remove it; a bare "a\xFF" would be recovered as "a".
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());

  // Without any input elements the result is absent, unlike the list above whose elements were all
  // dropped.
  EXPECT_FALSE(stringArrayFromWire({}));
}

TEST(Int32ArrayFromWire, KeepsValuesAndOrder) {
  // A zero is an ordinary element here and stays, whereas the string list drops its empty
  // elements.
  NRList<std::int32_t> list = int32ArrayFromWire({5, -1, 2147483647, 0, 9});
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<std::int32_t>{5, -1, 2147483647, 0, 9}));
  EXPECT_FALSE(int32ArrayFromWire({}));
}

TEST(StringMapFromWire, DropsEntriesWithAnEmptyKeyOrValue) {
  // Three of the five entries go: the empty key, the empty value, and the value FF, which decodes
  // to nothing. That leaves the size of 2 checked below.
  auto map = stringMapFromWire({{"k", "v"}, {"", "x"}, {"y", ""}, {"bad", "\xFF"}, {"\xE5\xBE\xAE", "1"}});
  ASSERT_TRUE(map);
  ASSERT_EQ(map->size(), 2u);
  EXPECT_EQ(*(*map)["k"].string(), "v");
  EXPECT_EQ(*(*map)["\xE5\xBE\xAE"].string(), "1");

  map = stringMapFromWire({{"", "x"}});
  ASSERT_TRUE(map);
  EXPECT_TRUE(map->empty());

  EXPECT_FALSE(stringMapFromWire({}));
}

TEST(DataFromWire, CopiesTheBytes) {
  // The zero byte and FF pass through unchanged, as no text rule applies to byte data.
  EXPECT_EQ(dataFromWire({0, 0xFF, 7}), (NRBytes{0, 0xFF, 7}));
  EXPECT_TRUE(dataFromWire({}).empty());
}

TEST(PlainAttributes, ReadTheirValuesAndGiveZeroWhenMissing) {
  AttrBundle attrs;
  attrs.put("i", std::int32_t{-123456});
  attrs.put("c", std::int8_t{-1});
  attrs.put("b", true);
  attrs.put("s", std::int16_t{-2});
  // The low 32 bits of this value are all zero, so a read that cut it to 32 bits would give 0 and
  // fail the check.
  attrs.put("l", std::int64_t{-(std::int64_t{1} << 40)});

  EXPECT_EQ(int32FromAttr(attrs, "i"), -123456);
  EXPECT_EQ(charFromAttr(attrs, "c"), 255);  // unsigned 8 bits
  EXPECT_TRUE(boolFromAttr(attrs, "b"));
  EXPECT_EQ(shortFromAttr(attrs, "s"), -2);  // sign-extended
  EXPECT_EQ(int64FromAttr(attrs, "l"), -(std::int64_t{1} << 40));

  // A missing number cannot be told from a stored zero through these functions.
  EXPECT_EQ(int32FromAttr(attrs, "missing"), 0);
  EXPECT_EQ(charFromAttr(attrs, "missing"), 0);
  EXPECT_FALSE(boolFromAttr(attrs, "missing"));
  EXPECT_EQ(shortFromAttr(attrs, "missing"), 0);
  EXPECT_EQ(int64FromAttr(attrs, "missing"), 0);
}

TEST(PlainAttributes, AbsentVersusEmpty) {
  AttrBundle attrs;
  attrs.put("emptyText", std::string());
  attrs.put("text", std::string("\xE5\xBE\xAE\xE5\x8D"));  // cut-off tail
  attrs.put("emptyBytes", Bytes{});
  attrs.put("bytes", Bytes{1, 2});
  attrs.put("emptyMap", StringMap{});
  attrs.put("map", StringMap{{"a", "1"}});
  // Places the encoded field directly under its type name: 09 is the head of a list at tag 0, and
  // 0C is its count, a zero without payload.
  attrs.attributes()["emptyStrings"]["list<string>"] = {0x09, 0x0C};  // a list of no elements
  attrs.attributes()["emptyInts"]["list<int32>"] = {0x09, 0x0C};

  EXPECT_FALSE(stringFromAttr(attrs, "emptyText"));
  EXPECT_EQ(stringFromAttr(attrs, "text"), "\xE5\xBE\xAE");
  EXPECT_FALSE(stringFromAttr(attrs, "missing"));

  // Byte data is present whenever the attribute is, even with no bytes.
  EXPECT_EQ(dataFromAttr(attrs, "emptyBytes"), NRBytes{});
  EXPECT_EQ(dataFromAttr(attrs, "bytes"), (NRBytes{1, 2}));
  EXPECT_EQ(rawDataFromAttr(attrs, "bytes"), (NRBytes{1, 2}));
  // Compared with std::nullopt itself, because an empty byte array must count as present and only
  // the missing attribute as absent.
  EXPECT_EQ(dataFromAttr(attrs, "missing"), std::nullopt);
  EXPECT_EQ(rawDataFromAttr(attrs, "missing"), std::nullopt);

  // An attribute holding an empty list or map is the same as a missing one.
  EXPECT_FALSE(stringArrayFromAttr(attrs, "emptyStrings"));
  EXPECT_FALSE(int32ArrayFromAttr(attrs, "emptyInts"));
  EXPECT_FALSE(stringMapFromAttr(attrs, "emptyMap"));
  EXPECT_FALSE(stringArrayFromAttr(attrs, "missing"));
  // Must hold before the next line dereferences the result of a second, equal call.
  ASSERT_TRUE(stringMapFromAttr(attrs, "map"));
  EXPECT_EQ(*(*stringMapFromAttr(attrs, "map"))["a"].string(), "1");
}

TEST(PlainAttributes, DecodeErrorsPropagate) {
  AttrBundle attrs;
  attrs.put("n", std::int32_t{1});
  // Present under another type: the container's error reaches the caller.
  EXPECT_THROW(stringFromAttr(attrs, "n"), std::runtime_error);
  // Bytes that are no string field.
  attrs.attributes()["broken"]["string"] = {0x07, 0x00};
  // The 07 announces a string with a four-byte length, but only one byte follows, so decoding
  // fails instead of giving an absent text.
  EXPECT_THROW(stringFromAttr(attrs, "broken"), BixDecodeException);
}

}  // namespace
