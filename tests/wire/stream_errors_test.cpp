// The error messages of the streams, and what a failed read leaves behind.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WireTestSupport.h"
#include "wire/BixException.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"

using namespace qor;
using wiretest::hex;

namespace {

using Read = std::function<void(BixInputStream&)>;

// Malformed byte strings are run through single stream reads, and the exact error text is
// compared. Small factories turn a read method and a tag into a callable, and one helper runs it
// on the bytes and returns the message. Further tests check that a rejected write adds no bytes,
// and what a destination holds after a read that fails halfway: numbers and strings keep their old
// value, while maps and lists keep the part already read.
struct ErrorCase {
  const char* bytes;
  Read read;
  const char* message;
};

// Deduces the value type from the method pointer, so one helper serves numbers, strings, maps and
// byte arrays. The read is marked as required, which turns a missing field into an error, and the
// value itself is thrown away.
template <class T>
Read readAs(void (BixInputStream::*op)(T&, std::uint8_t, bool), std::uint8_t tag) {
  return [op, tag](BixInputStream& in) {
    T value{};
    (in.*op)(value, tag, true);
  };
}

// Lists need their own helper: readList accepts vectors of different element types, so its name
// alone does not settle which element type is meant.
Read readStrings(std::uint8_t tag) {
  return [tag](BixInputStream& in) {
    std::vector<std::string> v;
    in.readList(v, tag, true);
  };
}

std::string messageOf(const char* bytes, const Read& read) {
  const Bytes b = hex(bytes);
  BixInputStream in(b.data(), static_cast<std::uint32_t>(b.size()));
  try {
    read(in);
  } catch (const BixDecodeException& e) {
    // Every stream error is a BixException and a std::runtime_error.
    const BixException& base = e;
    // These references bind only while the exception types derive from one another, so a changed
    // hierarchy fails at compile time.
    const std::runtime_error& runtime = base;
    EXPECT_STREQ(runtime.what(), e.what());
    return e.what();
  }
  // A read that succeeds unexpectedly yields this text, so it appears as an ordinary mismatch in
  // the caller's comparison. Exceptions of other types are not caught here and end the test.
  return "(no error)";
}

}  // namespace

TEST(StreamErrors, MessagesOfTheInputStream) {
  // Texts are compared in full, including the closing full stop that some messages have and others
  // lack. In the overflow messages the number is the length of the input, not the position wanted:
  // 06 05 61 asks for five characters and reports 3. The skipField rows pass the type code
  // directly, so their bytes begin after the field's head. A count of 3 with two bytes left is
  // refused because each element takes at least one byte.
  const ErrorCase cases[] = {
      {"02 00", readAs(&BixInputStream::readInt32, 0), "buffer overflow when peekBuf, over 2."},
      {"06 05 61", readAs(&BixInputStream::readString, 0), "buffer overflow when peekBuf, over 3."},
      {"0C", readAs(&BixInputStream::readInt32, 1), "require field not exist, tag: 1"},
      {"", readAs(&BixInputStream::readString, 0), "require field not exist, tag: 0"},
      {"0C", readAs(&BixInputStream::readChar, 1), "require field not exist, tag: 1."},
      {"01 00 80", readAs(&BixInputStream::readChar, 0), "read 'Char' type mismatch, tag: 0, get type: 1."},
      {"22 00 01 00 00", readAs(&BixInputStream::readShort, 2), "read 'Short' type mismatch, tag: 2, get type: 2."},
      {"03 00 00 00 00 00 00 00 01", readAs(&BixInputStream::readInt32, 0),
       "read 'Int32' type mismatch, tag: 0, get type: 3."},
      {"04 00 00 00 00", readAs(&BixInputStream::readInt64, 0), "read 'Int64' type mismatch, tag: 0, get type: 4."},
      {"00 01", readAs(&BixInputStream::readFloat, 0), "read 'Float' type mismatch, tag: 0, get type: 0."},
      {"0C", readAs(&BixInputStream::readString, 0), "read 'string' type mismatch, tag: 0, get type: 12."},
      {"07 06 40 00 01", readAs(&BixInputStream::readString, 0), "invalid string size, tag: 0, size: 104857601"},
      {"F7 10 FF FF FF FF", readAs(&BixInputStream::readString, 16), "invalid string size, tag: 16, size: -1"},
      {"0C", readAs(&BixInputStream::readStringMap, 0), "read 'map' type mismatch, tag: 0, get type: 12."},
      {"59 0C", readAs(&BixInputStream::readAttrMap, 5), "read 'map' type mismatch, tag: 5, get type: 9."},
      {"08 00 FF", readAs(&BixInputStream::readTypedBytesMap, 0), "invalid map, tag: 0, size: -1"},
      {"08 0C", readStrings(0), "read 'vector' type mismatch, tag: 0, get type: 8."},
      {"09 00 FF", readStrings(0), "invalid size, tag: 0, type: 9, size: -1"},
      {"39 00 FE", readAs(&BixInputStream::readBytes, 3), "invalid size, tag: 3, type: 9, size: -2"},
      {"06 00", readAs(&BixInputStream::readBytes, 0), "type mismatch, tag: 0, type: 6"},
      {"0D 01 00 01 0C", readAs(&BixInputStream::readBytes, 0), "type mismatch, tag: 0, type: 13, 1"},
      {"0D 00 00 FF", readAs(&BixInputStream::readBytes, 0), "invalid size, tag: 0, type: 13, 0, size: -1"},
      {"0C", [](BixInputStream& in) { in.skipField(14); }, "skipField with invalid type, type value:14."},
      {"0C", [](BixInputStream& in) { in.skipField(15); }, "skipField with invalid type, type value:15."},
      {"06 00", [](BixInputStream& in) { in.skipField(13); }, "skipField with invalid type, type value: 13, 6."},
      // Counts and lengths beyond the bytes that remain are refused before
      // anything is allocated.
      {"09 02 7F FF FF FF 0C", readStrings(0), "invalid size, tag: 0, type: 9, size: 2147483647"},
      {"09 00 03 0C 0C", readAs(&BixInputStream::readBytes, 0), "invalid size, tag: 0, type: 9, size: 3"},
      {"08 02 00 10 00 00", readAs(&BixInputStream::readStringMap, 0), "invalid map, tag: 0, size: 1048576"},
      {"0D 00 02 7F FF FF FF", readAs(&BixInputStream::readBytes, 0), "buffer overflow when peekBuf, over 7."},
      {"07 06 40 00 00", readAs(&BixInputStream::readString, 0), "buffer overflow when peekBuf, over 5."},
      {"00 00 FF", [](BixInputStream& in) { in.skipField(13); }, "skipField with invalid size, type value: 13, size: -1."},
  };
  // The input bytes are printed with a failure because the rows have no name.
  for (const auto& c : cases) EXPECT_EQ(messageOf(c.bytes, c.read), c.message) << c.bytes;
}

// The length bytes 06 40 00 00 are exactly 104857600, one less than the size refused in the table
// above.
TEST(StreamErrors, LongStringOfTheLimitIsAccepted) {
  // 104857600 passes the size check; here the bytes are missing, so the copy
  // is what fails.
  EXPECT_EQ(messageOf("07 06 40 00 00 61", readAs(&BixInputStream::readString, 0)),
            "buffer overflow when peekBuf, over 6.");
}

TEST(StreamErrors, WritingTooLongAStringFailsAndWritesNothing) {
  BixOutputStream out;
  // Leaves a known field in the stream, so a string head written before the size check would show
  // up behind it.
  out.writeChar(1, 0);
  // One byte above the limit, the smallest length that must be refused.
  const std::string tooLong(kBixMaxStringSize + 1, 'x');
  try {
    out.writeString(tooLong, 3);
    ADD_FAILURE() << "no error";
  } catch (const BixEncodeException& e) {
    EXPECT_STREQ(e.what(), "invalid string size, tag: 3, size: 104857601");
  }
  EXPECT_EQ(wiretest::hexOf(out), "00 01");
}

TEST(StreamErrors, FailedReadsLeaveTheDocumentedState) {
  {
    // A number that fails keeps the destination.
    const Bytes b = hex("02 00 01");
    // The head promises a four-byte number, but only two bytes follow.
    BixInputStream in(b.data(), 3);
    std::int32_t v = 42;
    EXPECT_THROW(in.readInt32(v, 0, true), BixDecodeException);
    EXPECT_EQ(v, 42);
  }
  {
    // A string replaces its destination only once all bytes are there.
    const Bytes b = hex("06 04 61 62");
    // The string claims four bytes and has two; the partial "ab" must not reach the destination.
    BixInputStream in(b.data(), 4);
    std::string s = "keep";
    EXPECT_THROW(in.readString(s, 0, true), BixDecodeException);
    EXPECT_EQ(s, "keep");
  }
  {
    // A map cleared after its count keeps the entries read before the failure.
    const Bytes b = hex("08 00 02 06 01 61 16 01 62 06 01 63 0C");
    // Two entries are announced. The first gives "a" and "b"; the second has the key "c", but then
    // 0C, a field at tag 0, stands where the value at tag 1 is required. The old entry is gone by
    // then, and the key without a value is not stored.
    BixInputStream in(b.data(), static_cast<std::uint32_t>(b.size()));
    StringMap m{{"old", "x"}};
    EXPECT_THROW(in.readStringMap(m, 0, true), BixDecodeException);
    EXPECT_EQ(m, (StringMap{{"a", "b"}}));
  }
  {
    // A list keeps its new size, the elements read and defaults for the rest.
    const Bytes b = hex("09 00 03 06 01 61 0C 06 01 62");
    // Three elements are announced, so the vector already has three slots when reading starts. The
    // first becomes "a", the second meets a zero number instead of a string and throws, and the
    // "b" behind it is never reached.
    BixInputStream in(b.data(), static_cast<std::uint32_t>(b.size()));
    std::vector<std::string> v{"old"};
    EXPECT_THROW(in.readList(v, 0, true), BixDecodeException);
    EXPECT_EQ(v, (std::vector<std::string>{"a", "", ""}));
  }
}
