/*
 * Checks the exact bytes a BixStream appends for each kind of field, and that a refused or failed
 * write leaves no partial output. Most layouts come from a table of small write calls compared as
 * hex text; containers and structs are built by encoding their parts in scratch streams or by
 * filling a struct. Writes accumulate in one buffer, so tests that reuse a stream call reset
 * between checks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "location_sdk/BixStream.h"
#include "location_sdk/JBlobArray.h"
#include "location_sdk/JMapWrapper.h"
#include "location_sdk/LBSAPIProtocol.h"
#include "location_sdk/ResultCodes.h"
#include "test_bytes.h"

using namespace zlbs;
using lbs_test::hex;
using lbs_test::toHex;

namespace {

// The braces select the vector's range constructor, since pointers cannot be taken as byte
// elements.
std::vector<std::uint8_t> contents(const BixStream& s) {
  return {s.data(), s.data() + s.length()};
}

// Holding the call as a function lets one table cover writers with different arguments. The what
// text names the row when a check fails.
struct WriteCase {
  const char* what;
  std::function<int(BixStream&)> write;
  const char* bytes;
};

// Head byte: tag in the high four bits, type in the low four; tags from 15 on
// take 0xF0|type and a tag byte.
const WriteCase kWriteCases[] = {
    {"int32 0 at tag 3 is a zero head", [](BixStream& s) { return s.writeInt32(0, 3); }, "3c"},
    {"int64 -1 at tag 0 narrows to char", [](BixStream& s) { return s.writeInt64(-1, 0); }, "00 ff"},
    {"int32 128 at tag 1 is a short", [](BixStream& s) { return s.writeInt32(128, 1); }, "11 00 80"},
    {"int32 40000 at tag 1 is an int32", [](BixStream& s) { return s.writeInt32(40000, 1); }, "12 00 00 9c 40"},
    {"char 5 at tag 2", [](BixStream& s) { return s.writeChar(5, 2); }, "20 05"},
    {"char 0 at tag 14", [](BixStream& s) { return s.writeChar(0, 14); }, "ec"},
    {"short -128 stays a char", [](BixStream& s) { return s.writeShort(-128, 0); }, "00 80"},
    {"short -129", [](BixStream& s) { return s.writeShort(-129, 0); }, "01 ff 7f"},
    {"int32 -32768 is a short", [](BixStream& s) { return s.writeInt32(-32768, 0); }, "01 80 00"},
    {"int32 -32769", [](BixStream& s) { return s.writeInt32(-32769, 0); }, "02 ff ff 7f ff"},
    {"int64 2^31 - 1 is an int32", [](BixStream& s) { return s.writeInt64(2147483647, 0); }, "02 7f ff ff ff"},
    {"int64 2^32, high word first", [](BixStream& s) { return s.writeInt64(0x100000000LL, 0); },
     "03 00 00 00 01 00 00 00 00"},
    {"int64 minimum", [](BixStream& s) { return s.writeInt64(INT64_MIN, 5); }, "53 80 00 00 00 00 00 00 00"},
    {"tag 15 takes two head bytes", [](BixStream& s) { return s.writeInt32(7, 15); }, "f0 0f 07"},
    {"tag 200 zero", [](BixStream& s) { return s.writeInt32(0, 200); }, "fc c8"},
    {"short string", [](BixStream& s) { return s.writeString("abc", 3, 4); }, "46 03 61 62 63"},
    {"empty string", [](BixStream& s) { return s.writeString("", 0, 0); }, "06 00"},
    {"byte array", [](BixStream& s) { return s.writeBytes("ab", 2, 7); }, "7d 00 00 02 61 62"},
    {"empty byte array", [](BixStream& s) { return s.writeBytes("", 0, 1); }, "1d 00 0c"},
    {"struct body", [](BixStream& s) { return s.writeStructBody("x", 1, 20); }, "fa 14 78 0b"},
};

}  // namespace

TEST(BixStreamWrite, ByteLayouts) {
  for (const auto& c : kWriteCases) {
    BixStream s;
    ASSERT_EQ(c.write(s), kOk) << c.what;
    // The expected text goes through hex and toHex so that both sides have the same spacing.
    EXPECT_EQ(toHex(contents(s)), toHex(hex(c.bytes))) << c.what;
  }
}

// A length of 255 fits in one byte after a type 6 head, giving 2 + 255 bytes. At 256 the head
// changes to type 7 with a four-byte length, giving 5 + 256.
TEST(BixStreamWrite, StringLengthSwitchesAt256) {
  BixStream s;
  std::string s255(255, 'a'), s256(256, 'b');
  ASSERT_EQ(s.writeString(s255.data(), s255.size(), 1), kOk);
  ASSERT_EQ(s.length(), 2 + 255);
  EXPECT_EQ(toHex({s.data(), s.data() + 2}), "16 ff");
  // Without this the second string would follow the first and the offsets below would be wrong.
  s.reset();
  ASSERT_EQ(s.writeString(s256.data(), s256.size(), 1), kOk);
  ASSERT_EQ(s.length(), 5 + 256);
  EXPECT_EQ(toHex({s.data(), s.data() + 5}), "17 00 00 01 00");
  EXPECT_EQ(s.data()[5], 'b');
}

// Elements are copied with the heads they were stored with: 1 stays 00 01 and 300 stays 01 01 2c,
// after a count written as the integer field 00 02.
TEST(BixStreamWrite, ListAndMapCopyStoredEncodings) {
  JBlobArray list("int32");
  for (std::int32_t v : {1, 300}) {
    BixStream e;
    ASSERT_EQ(e.writeInt32(v, 0), kOk);
    ASSERT_EQ(list.pushBack(e.data(), e.length()), kOk);
  }
  BixStream s;
  ASSERT_EQ(s.writeList(list, 2), kOk);
  EXPECT_EQ(toHex(contents(s)), toHex(hex("29 | 00 02 | 00 01 | 01 01 2c")));

  JMapWrapper map("string", "string");
  BixStream k, v;
  ASSERT_EQ(k.writeString("k", 1, 0), kOk);
  // The value uses tag 1 and the key tag 0, which gives their heads 16 and 06 in the output.
  ASSERT_EQ(v.writeString("v", 1, 1), kOk);
  ASSERT_EQ(map.put(k.data(), k.length(), v.data(), v.length()), kOk);
  s.reset();
  ASSERT_EQ(s.writeMap(map, 9), kOk);
  EXPECT_EQ(toHex(contents(s)), toHex(hex("98 | 00 01 | 06 01 6b | 16 01 76")));

  s.reset();
  // An empty list still writes its head, and its count of zero shrinks to the zero head 0c.
  ASSERT_EQ(s.writeList(JBlobArray(), 0), kOk);
  EXPECT_EQ(toHex(contents(s)), "09 0c");
}

// A zero field is written as 3c rather than omitted, which matters because a required read fails
// on a missing tag. The end head 0b has tag 0 whatever tag the struct was given.
TEST(BixStreamWrite, StructIsWrappedInBeginAndEnd) {
  LBSAPIProtocol_GPS gps;
  gps.lat = 1;
  gps.log = 2;
  gps.alt = -1;
  gps.type = 0;
  BixStream s;
  ASSERT_EQ(s.writeStruct(gps, 0), kOk);
  EXPECT_EQ(toHex(contents(s)), toHex(hex("0a | 00 01 | 10 02 | 20 ff | 3c | 0b")));
}

namespace {

// Fails after it has already produced output, so that writeStruct has something to discard.
struct FailingStruct : BixStruct {
  const char* className() const override { return "Failing"; }
  int writeTo(BixStream& s) const override {
    s.writeInt32(1, 0);
    return kNoMemory;
  }
  int readFrom(BixStream&) override { return kOk; }
};

}  // namespace

TEST(BixStreamWrite, FailedStructAppendsNothing) {
  BixStream s;
  ASSERT_EQ(s.writeChar(1, 0), kOk);
  // Neither the begin head 1a nor the inner field may remain; otherwise the stream would hold more
  // than the 00 01 written before. The struct's own error code is passed on to the caller.
  EXPECT_EQ(s.writeStruct(FailingStruct(), 1), kNoMemory);
  EXPECT_EQ(toHex(contents(s)), "00 01");
}

// A null source with a nonzero length is refused with kNoMemory, the code also used for a length
// too large to store.
TEST(BixStreamWrite, InvalidSourcesAreRefused) {
  BixStream s;
  EXPECT_EQ(s.writeString(nullptr, 2, 0), kNoMemory);
  EXPECT_EQ(s.writeBytes(nullptr, 2, 0), kNoMemory);
  // This is the largest size_t value, so adding the head and length bytes to it would wrap to a
  // small number.
  EXPECT_EQ(s.writeString("x", static_cast<std::size_t>(-1), 0), kNoMemory);
  EXPECT_EQ(s.writeStructBody(nullptr, 1, 0), kNoMemory);
  // The refusals must come without a head left behind, or a later field would follow a broken one.
  EXPECT_EQ(s.length(), 0);
}
