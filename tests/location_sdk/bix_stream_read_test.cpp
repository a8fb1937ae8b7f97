/*
 * Feeds hand-written field encodings to a BixStream and checks the return code, the destination,
 * the cursor and the recorded error text. A field is a head byte, with the tag in the high four
 * bits and the type in the low four, then a payload whose integers run high byte first. Reads
 * share one forward-moving cursor, so the order of reads inside a test matters. Several
 * destinations are preloaded with a marker value, which tells a field that was read apart from one
 * that was left alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "location_sdk/BixStream.h"
#include "location_sdk/JBlobArray.h"
#include "location_sdk/JMapWrapper.h"
#include "location_sdk/LBSAPIProtocol.h"
#include "location_sdk/ResultCodes.h"
#include "test_bytes.h"

using namespace zlbs;
using lbs_test::bytesOf;
using lbs_test::hex;
using lbs_test::streamOfBytes;
using lbs_test::toHex;

namespace {

// Uses EXPECT because gtest's ASSERT macros cannot appear in a function that returns a value. The
// local b ends with this function, so the returned stream must not depend on its storage.
BixStream streamOf(std::string_view hexText) {
  BixStream s;
  auto b = hex(hexText);
  EXPECT_EQ(s.setBuffer(b.data(), b.size()), kOk);
  return s;
}


// Lets a table row choose the typed reader that readAs calls.
enum class Reader { Char, Short, Int32, Int64 };

// Widens every result to 64 bits so that one table can serve all four readers. Each destination
// starts at 111 and is copied to out even when the read fails, so a caller that sees 111 after an
// error knows the reader wrote nothing.
int readAs(BixStream& s, Reader reader, std::uint8_t tag, std::int64_t& out) {
  switch (reader) {
    case Reader::Char: {
      std::int8_t v = 111;
      int r = s.readChar(v, tag, true);
      out = v;
      return r;
    }
    case Reader::Short: {
      std::int16_t v = 111;
      int r = s.readShort(v, tag, true);
      out = v;
      return r;
    }
    case Reader::Int32: {
      std::int32_t v = 111;
      int r = s.readInt32(v, tag, true);
      out = v;
      return r;
    }
    case Reader::Int64: {
      std::int64_t v = 111;
      int r = s.readInt64(v, tag, true);
      out = v;
      return r;
    }
  }
  return kOk;
}

struct IntCase {
  const char* input;
  Reader reader;
  // The tag asked for, which may differ from the one in the input: "20 01" holds tag 2 while its
  // row asks for tag 1.
  std::uint8_t tag;
  int code;
  std::int64_t value;     // when code is kOk
  const char* errorText;  // when code is not kOk (the recorded text is cut to 31 characters)
};

// In "10 80" the head gives tag 1 and type 0, a single byte, and 0x80 is sign-extended to -128. In
// "fc c8" the high bits are all set, so the tag is the next byte, 0xc8 = 200, and type 12 means
// zero with no payload. A wide reader accepts narrower encodings, but a narrow one refuses wider
// types even if the value would fit, as with 5 stored in "01 00 05".
const IntCase kIntCases[] = {
    {"3c", Reader::Char, 3, kOk, 0, nullptr},
    {"00 fe", Reader::Char, 0, kOk, -2, nullptr},
    {"10 80", Reader::Short, 1, kOk, -128, nullptr},
    {"01 80 00", Reader::Short, 0, kOk, -32768, nullptr},
    {"00 80", Reader::Int64, 0, kOk, -128, nullptr},  // an int64 stored as a char
    {"01 ff fe", Reader::Int32, 0, kOk, -2, nullptr},
    {"02 80 00 00 00", Reader::Int32, 0, kOk, INT32_MIN, nullptr},
    {"02 ff ff ff ff", Reader::Int64, 0, kOk, -1, nullptr},
    {"03 80 00 00 00 00 00 00 01", Reader::Int64, 0, kOk, INT64_MIN + 1, nullptr},
    {"f0 0f 07", Reader::Int32, 15, kOk, 7, nullptr},
    {"fc c8", Reader::Int64, 200, kOk, 0, nullptr},
    {"01 00 05", Reader::Char, 0, kDecodeError, 0, "read 'Char' type mismatch, tag:"},
    {"02 00 00 00 05", Reader::Short, 0, kDecodeError, 0, "read 'Short' type mismatch, tag"},
    {"03 00 00 00 00 00 00 00 05", Reader::Int32, 0, kDecodeError, 0, "read 'Int32' type mismatch, tag"},
    {"06 01 41", Reader::Int64, 0, kDecodeError, 0, "read 'Int64' type mismatch, tag"},
    {"02 00 00", Reader::Int32, 0, kDecodeError, 0, "buffer overflow when peekBuf, o"},
    {"", Reader::Char, 0, kDecodeError, 0, "require field not exist, tag: 0"},
    {"20 01", Reader::Int32, 1, kDecodeError, 0, "require field not exist, tag: 1"},
};

}  // namespace

TEST(BixStreamRead, IntegerReaders) {
  for (const auto& c : kIntCases) {
    BixStream s = streamOf(c.input);
    std::int64_t v = 0;
    int r = readAs(s, c.reader, c.tag, v);
    EXPECT_EQ(r, c.code) << c.input;
    if (c.code == kOk) {
      EXPECT_EQ(v, c.value) << c.input;
      // Each good input holds a single field, so a correct read ends exactly at the end of the
      // buffer.
      EXPECT_EQ(s.cursor(), static_cast<std::size_t>(s.length())) << c.input;
    } else {
      // The 0 that v starts with is replaced by the marker from readAs, so 111 here proves the
      // typed destination was untouched.
      EXPECT_EQ(v, 111) << "destination changed on failure: " << c.input;
      EXPECT_STREQ(s.errorText(), c.errorText) << c.input;
    }
  }
}

// The stream holds tag 2 with 5 and tag 4 with "A". Asking for tag 1 or 3 meets a higher tag,
// which counts as absent: the call succeeds and changes nothing.
TEST(BixStreamRead, AbsentOptionalFieldKeepsDestinationAndCursor) {
  BixStream s = streamOf("20 05 | 46 01 41");
  std::int32_t v = 77;
  EXPECT_EQ(s.readInt32(v, 1, false), kOk);
  EXPECT_EQ(v, 77);
  // The cursor has to stay on the head of tag 2, or the next read could not find it.
  EXPECT_EQ(s.cursor(), 0u);
  EXPECT_EQ(s.readInt32(v, 2, true), kOk);
  EXPECT_EQ(v, 5);
  JString text;
  ASSERT_EQ(text.assign("keep", 4), kOk);
  EXPECT_EQ(s.readString(text, 3, false), kOk);
  EXPECT_STREQ(text.bytes(), "keep");
  EXPECT_EQ(s.readString(text, 4, true), kOk);
  EXPECT_STREQ(text.bytes(), "A");
  // Past the end an optional field is absent too.
  EXPECT_EQ(s.readInt32(v, 9, false), kOk);
  EXPECT_EQ(v, 5);
}

TEST(BixStreamRead, FieldsBelowTheWantedTagAreSkippedWhateverTheirType) {
  // Every type of field at tags 0..8, then the wanted int at tag 9.
  BixStream w;
  JBlobArray list("int32");
  BixStream e;
  // 70000 does not fit in a short, so the element is stored as 02 00 01 11 70.
  ASSERT_EQ(e.writeInt32(70000, 0), kOk);
  ASSERT_EQ(list.pushBack(e.data(), e.length()), kOk);
  JMapWrapper map("string", "string");
  BixStream k, v;
  // Map keys are encoded at tag 0 and their values at tag 1.
  ASSERT_EQ(k.writeString("k", 1, 0), kOk);
  // The value becomes 1a 0a 0b 0b, so a skip that stopped at the first end byte would be left in
  // the middle of it.
  ASSERT_EQ(v.writeStructBody("\x0a\x0b", 2, 1), kOk);  // a value that is a struct holding a struct
  ASSERT_EQ(map.put(k.data(), k.length(), v.data(), v.length()), kOk);
  // 300 characters exceed the one-byte length, which forces the string form with a four-byte
  // length.
  std::string longText(300, 'x');
  LBSAPIProtocol_GPS gps;
  gps.type = 1;
  ASSERT_EQ(w.writeString(longText.data(), longText.size(), 0), kOk);
  ASSERT_EQ(w.writeList(list, 1), kOk);
  ASSERT_EQ(w.writeMap(map, 2), kOk);
  ASSERT_EQ(w.writeStruct(gps, 3), kOk);
  ASSERT_EQ(w.writeBytes("raw", 3, 4), kOk);
  // 2^40 needs all eight bytes, so the field cannot be narrowed to a smaller integer type.
  ASSERT_EQ(w.writeInt64(1LL << 40, 5), kOk);
  auto tail = hex("64 3f 80 00 00 | 75 40 00 00 00 00 00 00 00 | 8c");  // float, double, zero
  // The writer's output is copied out so that the hand-made fields for tags 6 to 9 can be appended
  // to it.
  std::vector<std::uint8_t> all(w.data(), w.data() + w.length());
  all.insert(all.end(), tail.begin(), tail.end());
  auto wanted = hex("90 2a");
  all.insert(all.end(), wanted.begin(), wanted.end());

  BixStream s = streamOfBytes(all);
  std::int32_t got = 0;
  ASSERT_EQ(s.readInt32(got, 9, true), kOk) << s.errorText();
  EXPECT_EQ(got, 42);
}

// Tag 2 comes before tag 1 here. A search for tag 1 stops at the higher tag instead of scanning
// on, so fields must be stored in ascending tag order to be found.
TEST(BixStreamRead, FieldsOutOfTagOrderAreNotFound) {
  BixStream s = streamOf("20 01 | 10 02");
  std::int32_t v = 9;
  EXPECT_EQ(s.readInt32(v, 1, false), kOk);
  EXPECT_EQ(v, 9);
  // The same absence that an optional read reports as kOk is an error from skipToTag.
  EXPECT_EQ(s.skipToTag(1), kDecodeError);
  EXPECT_STREQ(s.errorText(), "tag 1 not found");
}

// A byte array is a type 13 head, an element head that must have type 0, then the size as an
// ordinary integer field. The second row breaks the element head, and the third has a valid one
// but a size of -1. The last two announce nine and eight bytes and supply fewer.
TEST(BixStreamRead, SkipRefusesUnknownTypesAndBadByteArrays) {
  struct Case {
    const char* input;
    const char* errorText;
  } cases[] = {
      {"0e", "skipField with invalid type, typ"},
      {"0d 02 00 00", "skipField with invalid type, typ"},
      {"0d 00 02 ff ff ff ff", "invalid size, type: 13, size: -1"},
      {"07 00 00 00 09 41", "buffer overflow when peekBuf, o"},
      {"03 01 02", "buffer overflow when peekBuf, o"},
  };
  for (const auto& c : cases) {
    BixStream s = streamOf(c.input);
    EXPECT_EQ(s.skipOneField(), kDecodeError) << c.input;
    // The expected texts are cut to 31 characters because the stream's recorded text is no longer
    // than that.
    EXPECT_EQ(std::string(s.errorText()), std::string(c.errorText).substr(0, 31)) << c.input;
    // A refused field must not leave the cursor beyond the buffer.
    EXPECT_LE(s.cursor(), static_cast<std::size_t>(s.length()));
  }
}

// Type 6 carries a one-byte length and type 7 a four-byte one. The reader accepts type 7 for a
// two-byte string, although the shorter form would have held it.
TEST(BixStreamRead, Strings) {
  BixStream s = streamOf("06 03 61 62 63 | 17 00 00 00 02 78 79");
  JString a, b;
  ASSERT_EQ(s.readString(a, 0, true), kOk);
  ASSERT_EQ(s.readString(b, 1, true), kOk);
  EXPECT_STREQ(a.bytes(), "abc");
  EXPECT_STREQ(b.bytes(), "xy");

  // 0x06400001 is one more than 100 * 1024 * 1024. It gets the size error rather than the overflow
  // error, so the limit is tested before the bytes left in the buffer.
  struct Case {
    const char* input;
    const char* errorText;
  } bad[] = {
      {"07 06 40 00 01", "invalid string size, tag: 0, si"},  // 104857601 bytes announced
      {"07 ff ff ff ff", "invalid string size, tag: 0, si"},  // a negative length
      {"06 05 61 62", "buffer overflow when peekBuf, o"},
      {"07 00 00 10 00 61", "buffer overflow when peekBuf, o"},
      {"02 00 01 00 00", "read 'string' type mismatch, ta"},
  };
  for (const auto& c : bad) {
    BixStream t = streamOf(c.input);
    JString out;
    ASSERT_EQ(out.assign("keep", 4), kOk);
    EXPECT_EQ(t.readString(out, 0, true), kDecodeError) << c.input;
    EXPECT_STREQ(t.errorText(), c.errorText) << c.input;
    EXPECT_STREQ(out.bytes(), "keep");
  }
}

TEST(BixStreamRead, ByteArrays) {
  // The first array is 00 for the element type, 00 02 for a size of two, then 61 00. The second
  // gives its size as 0c, the zero head, and has no data.
  BixStream s = streamOf("7d 00 00 02 61 00 | 8d 00 0c");
  JString a, b;
  ASSERT_EQ(s.readBytes(a, 7, true), kOk);
  // The data contains a zero byte, so it is compared by length; a C string comparison would stop
  // after "a".
  EXPECT_EQ(a.view(), std::string_view("a\0", 2));
  // Old content shows that reading an empty array clears the destination.
  ASSERT_EQ(b.assign("x", 1), kOk);
  ASSERT_EQ(s.readBytes(b, 8, true), kOk);
  EXPECT_EQ(b.length(), 0);

  struct Case {
    const char* input;
    const char* errorText;
  } bad[] = {
      {"06 01 41", "type mismatch, tag: 0, type: 6"},
      {"0d 02 00 02 61 62", "type mismatch, tag: 0, type: 13, 2"},
      {"0d 00 02 ff ff ff ff", "invalid size, tag: 0, type: 13,"},
      {"0d 00 02 7f ff ff ff 61", "buffer overflow when peekBuf, o"},
  };
  for (const auto& c : bad) {
    BixStream t = streamOf(c.input);
    JString out;
    EXPECT_EQ(t.readBytes(out, 0, true), kDecodeError) << c.input;
    EXPECT_STREQ(t.errorText(), std::string(c.errorText).substr(0, 31).c_str()) << c.input;
  }
}

// The element already in the list stays first, since readList appends. Elements are stored raw
// with their heads and are not checked against the declared "int32": the string 06 01 41 is kept
// as it is.
TEST(BixStreamRead, ListAppendsWholeElementEncodings) {
  JBlobArray list("int32");
  ASSERT_EQ(list.pushBack("\x0c", 1), kOk);
  BixStream s = streamOf("39 | 00 02 | 01 01 2c | 06 01 41");
  ASSERT_EQ(s.readList(list, 3, true), kOk);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(toHex(bytesOf(list.element(0), list.elementLength(0))), "0c");
  EXPECT_EQ(toHex(bytesOf(list.element(1), list.elementLength(1))), "01 01 2c");
  EXPECT_EQ(toHex(bytesOf(list.element(2), list.elementLength(2))), "06 01 41");
}

// A count comes from the input and cannot be believed until it is compared with the bytes left. In
// the first map row, 0x40000000 entries of at least two bytes each make 2147483648, one more than
// a signed 32-bit integer holds, so the comparison must not wrap.
TEST(BixStreamRead, ListsAndMapsWithImpossibleCountsFailBeforeAllocating) {
  struct Case {
    const char* input;
    bool map;
  } cases[] = {
      {"09 02 7f ff ff ff", false},  // two billion elements in no bytes
      {"09 00 ff", false},           // negative count
      {"09 00 02 0c", false},        // one element short
      {"09 00 01 03 01 02", false},  // the element is cut short
      {"08 02 40 00 00 00 0c 0c", true},
      {"08 00 ff", true},
      {"08 00 01 0c", true},  // a key without its value
  };
  for (const auto& c : cases) {
    BixStream s = streamOf(c.input);
    int r;
    if (c.map) {
      JMapWrapper m("string", "string");
      r = s.readMap(m, 0, true);
      EXPECT_LE(m.size(), 0) << c.input;
    } else {
      JBlobArray a;
      r = s.readList(a, 0, true);
      EXPECT_EQ(a.size(), 0) << c.input;
    }
    EXPECT_EQ(r, kDecodeError) << c.input;
    EXPECT_LE(s.cursor(), static_cast<std::size_t>(s.length())) << c.input;
  }
}

// Key "a" occurs twice, with values "1" and "3". Both entries count towards the size, and find
// returns the earlier one.
TEST(BixStreamRead, MapKeepsEntriesInOrderAndFindsTheFirstDuplicate) {
  BixStream s = streamOf("08 | 00 03 | 06 01 61 16 01 31 | 06 01 62 16 01 32 | 06 01 61 16 01 33");
  JMapWrapper m("string", "string");
  ASSERT_EQ(s.readMap(m, 0, true), kOk);
  ASSERT_EQ(m.size(), 3);
  // Lookup compares encoded keys, so the search key needs its head and length bytes as well as the
  // text.
  auto key = hex("06 01 61");
  const std::uint8_t* v = nullptr;
  std::int32_t n = 0;
  ASSERT_EQ(m.find(key.data(), key.size(), v, n), kOk);
  EXPECT_EQ(toHex(bytesOf(v, n)), "16 01 31");
}

// The first two 0b bytes close the nested struct and the struct inside the list; the third closes
// the outer one and is left out of the body.
TEST(BixStreamRead, StructBodyExcludesTheEndHead) {
  // A nested struct, a list holding a struct, then the end; unknown fields inside are kept raw.
  BixStream s = streamOf("1a | 00 05 | 1a 0c 0b | 29 00 01 0a 0b | 0b | 2c");
  JString body;
  ASSERT_EQ(s.readStructBody(body, 1, true), kOk);
  EXPECT_EQ(toHex(bytesOf(body.data(), body.length())), "00 05 1a 0c 0b 29 00 01 0a 0b");
  // Starts at 1 so that the zero field is seen to be stored, which also proves the cursor has
  // moved past the end head.
  std::int8_t after = 1;
  ASSERT_EQ(s.readChar(after, 2, true), kOk);
  EXPECT_EQ(after, 0);

  // An end head written with a two-byte tag is left out whole.
  BixStream t = streamOf("0a 00 05 fb 0f");
  ASSERT_EQ(t.readStructBody(body, 0, true), kOk);
  // The body from the earlier read is replaced, not extended.
  EXPECT_EQ(toHex(bytesOf(body.data(), body.length())), "00 05");

  BixStream u = streamOf("0a 00 05");
  EXPECT_EQ(u.readStructBody(body, 0, true), kDecodeError);
}

// Tag 4 is unknown to the struct and has to be skipped up to the end head. Tag 1 occurs inside
// with 2 and outside with 9, so getting 9 afterwards shows that reading resumed after the struct.
TEST(BixStreamRead, StructIgnoresFieldsAfterItsLastTag) {
  BixStream s = streamOf("0a | 00 01 | 10 02 | 20 03 | 3c | 46 01 41 | 0b | 10 09");
  LBSAPIProtocol_GPS gps;
  ASSERT_EQ(s.readStruct(gps, 0, true), kOk);
  EXPECT_EQ(gps.lat, 1);
  EXPECT_EQ(gps.log, 2);
  EXPECT_EQ(gps.alt, 3);
  EXPECT_EQ(gps.type, 0);
  std::int32_t next = 0;
  ASSERT_EQ(s.readInt32(next, 1, true), kOk);
  EXPECT_EQ(next, 9);
}

TEST(BixStreamRead, StructFailureCarriesTheInnerError) {
  BixStream s = streamOf("0a | 00 01 | 10 02 | 0b");  // tags 2 and 3 missing
  LBSAPIProtocol_GPS gps;
  EXPECT_EQ(s.readStruct(gps, 0, true), kDecodeError);
  EXPECT_STREQ(s.errorText(), "require field not exist, tag: 2");
  // A failed readStruct can therefore leave its destination partly filled.
  EXPECT_EQ(gps.lat, 1);  // read before the failure
}

// Each unit 09 00 01 0a opens a list of one struct, and the next unit lies inside that struct,
// giving 200000 levels. Skipping gives up at depth 100.
TEST(BixStreamRead, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  // A list of one element that is a struct holding a list ...
  const auto unit = hex("09 00 01 0a");
  std::vector<std::uint8_t> lists;
  for (int i = 0; i < 200000; ++i) lists.insert(lists.end(), unit.begin(), unit.end());
  BixStream s = streamOfBytes(lists);
  EXPECT_EQ(s.skipOneField(), kDecodeError);
  EXPECT_STREQ(s.errorText(), "nesting too deep, depth: 100");

  // Structures nested in structures are counted without recursion.
  std::vector<std::uint8_t> structs(100000, 0x0a);
  structs.insert(structs.end(), 100000, 0x0b);
  BixStream t = streamOfBytes(structs);
  EXPECT_EQ(t.skipOneField(), kOk);
  // Ending at the last byte means all 100000 begin heads were matched with their end heads.
  EXPECT_EQ(t.cursor(), structs.size());
}

TEST(BixStreamRead, PeekAndRead) {
  BixStream s = streamOf("01 02 03");
  std::uint8_t b[2];
  // The third argument is an offset from the cursor, so this copies the second and third bytes.
  ASSERT_EQ(s.peek(b, 2, 1), kOk);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(s.peek(b, 2, 2), kDecodeError);
  EXPECT_STREQ(s.errorText(), "buffer overflow when peekBuf, o");
  // The largest offset plus one wraps to zero, so a bounds check that simply added the two would
  // let this through.
  EXPECT_EQ(s.peek(b, 1, static_cast<std::size_t>(-1)), kDecodeError);
  ASSERT_EQ(s.read(b, 2), kOk);
  // A cursor of 2 also shows that the peeks before this read did not move it.
  EXPECT_EQ(s.cursor(), 2u);
  EXPECT_EQ(s.read(b, 2), kDecodeError);
  EXPECT_EQ(s.cursor(), 2u);
  s.rewind();
  EXPECT_EQ(s.cursor(), 0u);
}
