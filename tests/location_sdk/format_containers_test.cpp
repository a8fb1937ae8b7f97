/*
 * Checks the containers that hold packet contents in memory: a byte string, an array of byte blobs
 * and a map made of two such arrays. The string keeps a NUL behind its bytes but goes by its
 * length, and a refused call leaves the earlier contents in place. The map's key and value arrays
 * must grow together, and a lookup returns the first equal key.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "location_sdk/JBlobArray.h"
#include "location_sdk/JMapWrapper.h"
#include "location_sdk/JString.h"
#include "location_sdk/ResultCodes.h"
#include "test_bytes.h"

using namespace zlbs;
using lbs_test::bytesOf;

TEST(JString, NewStringIsEmptyCText) {
  JString s;
  EXPECT_EQ(s.length(), 0);
  EXPECT_STREQ(s.bytes(), "");
}

TEST(JString, AssignAppendKeepTheTrailingNul) {
  JString s;
  ASSERT_EQ(s.assign("abc", 3), kOk);
  ASSERT_EQ(s.append("de", 2), kOk);
  EXPECT_EQ(s.length(), 5);
  EXPECT_STREQ(s.bytes(), "abcde");
  EXPECT_GE(s.capacity(), 6);
  // Bytes with NULs inside are kept whole.
  ASSERT_EQ(s.append("\0x", 2), kOk);
  EXPECT_EQ(s.view(), std::string_view("abcde\0x", 7));
  EXPECT_EQ(s.bytes()[7], '\0');

  ASSERT_EQ(s.clear(), kOk);
  EXPECT_EQ(s.length(), 0);
  EXPECT_STREQ(s.bytes(), "");
}

TEST(JString, AppendGrowsToTwiceTheNeed) {
  JString s;
  ASSERT_EQ(s.append("abcd", 4), kOk);
  EXPECT_EQ(s.capacity(), 9);  // reserve(2 x 4) -> 8 bytes and the NUL
  ASSERT_EQ(s.append("efghi", 5), kOk);
  // Nine bytes are needed now, so 2 x 9 and the NUL are reserved.
  EXPECT_EQ(s.capacity(), 19);
  EXPECT_STREQ(s.bytes(), "abcdefghi");
}

TEST(JString, ReserveKeepsBytesAndEnsureLengthOnlyGrows) {
  JString s;
  ASSERT_EQ(s.assign("xy", 2), kOk);
  ASSERT_EQ(s.reserve(100), kOk);
  EXPECT_EQ(s.capacity(), 101);
  EXPECT_STREQ(s.bytes(), "xy");
  ASSERT_EQ(s.ensureLength(1), kOk);
  EXPECT_EQ(s.capacity(), 101);
}

TEST(JString, AssignFromItsOwnBytes) {
  JString s;
  ASSERT_EQ(s.assign("hello world", 11), kOk);
  // The source lies inside the string's own buffer, so assign must neither release nor overwrite
  // those bytes before they are copied.
  ASSERT_EQ(s.assign(s.bytes() + 6, 5), kOk);
  EXPECT_STREQ(s.bytes(), "world");
}

TEST(JString, InvalidArgumentsAreRefused) {
  JString s;
  ASSERT_EQ(s.assign("keep", 4), kOk);
  EXPECT_EQ(s.assign(nullptr, 3), kNoMemory);
  EXPECT_EQ(s.append(nullptr, 1), kNoMemory);
  // A negative length arrives as a huge unsigned one.
  EXPECT_EQ(s.append("x", static_cast<std::size_t>(-1)), kNoMemory);
  EXPECT_EQ(s.reserve(JString::kMaxLength + 1), kNoMemory);
  EXPECT_STREQ(s.bytes(), "keep");
  // A null pointer is accepted when there is nothing to copy.
  EXPECT_EQ(s.append(nullptr, 0), kOk);
}

TEST(JBlobArray, ElementsAndOffsets) {
  JBlobArray a("int32");
  EXPECT_EQ(a.elementTypeName(), "int32");
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.element(0), nullptr);
  // The empty element adds no bytes but still counts as one, and the last has a length that does
  // not fit in a byte. Together they use 1 + 0 + 3 + 300 = 304 bytes.
  const std::string parts[] = {"a", "", "bcd", std::string(300, 'z')};
  for (const auto& p : parts) ASSERT_EQ(a.pushBack(p.data(), p.size()), kOk);
  ASSERT_EQ(a.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.elementLength(i), static_cast<std::int32_t>(parts[i].size())) << i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.element(i)), a.elementLength(i)), parts[i]);
  }
  EXPECT_EQ(a.usedBytes(), 304);
  // Outside the range element gives null and elementLength gives 0, for -1 as well as for an index
  // equal to the size.
  EXPECT_EQ(a.element(-1), nullptr);
  EXPECT_EQ(a.element(4), nullptr);
  EXPECT_EQ(a.elementLength(4), 0);
  EXPECT_EQ(a.elementLength(-1), 0);

  a.clear();
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.usedBytes(), 0);
  ASSERT_EQ(a.pushBack("q", 1), kOk);
  EXPECT_EQ(a.elementLength(0), 1);
  EXPECT_EQ(a.pushBack(nullptr, 2), kNoMemory);
  EXPECT_EQ(a.size(), 1);
}

TEST(JBlobArray, ManyElements) {
  JBlobArray a;
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.pushBack(&i, sizeof i), kOk);
  for (int i = 0; i < 1000; ++i) {
    int v;
    // An element is a run of bytes with no promise of alignment, so the int is copied out and not
    // read through a cast pointer.
    std::memcpy(&v, a.element(i), sizeof v);
    ASSERT_EQ(v, i);
  }
}

TEST(JMapWrapper, FirstEqualKeyWins) {
  JMapWrapper m("string", "string");
  ASSERT_EQ(m.put("k", 1, "first", 5), kOk);
  ASSERT_EQ(m.put("kk", 2, "other", 5), kOk);
  ASSERT_EQ(m.put("k", 1, "second", 6), kOk);
  EXPECT_EQ(m.size(), 3);
  const std::uint8_t* v = nullptr;
  std::int32_t n = 0;
  ASSERT_EQ(m.find("k", 1, v, n), kOk);
  EXPECT_EQ(bytesOf(v, n), bytesOf("first"));
  ASSERT_EQ(m.find("kk", 2, v, n), kOk);
  EXPECT_EQ(bytesOf(v, n), bytesOf("other"));
  // Same prefix, different length: not the same key.
  EXPECT_EQ(m.find("kkk", 3, v, n), kNotFound);
  m.clear();
  EXPECT_EQ(m.find("k", 1, v, n), kNotFound);
}

TEST(JMapWrapper, RefusedPutLeavesTheMapPaired) {
  JMapWrapper m("string", "string");
  // A null value with a length of 4 is refused. The key must not stay behind, or later keys would
  // sit beside the wrong values.
  EXPECT_EQ(m.put("k", 1, nullptr, 4), kNoMemory);
  EXPECT_EQ(m.keys.size(), 0);
  EXPECT_EQ(m.values.size(), 0);
}
