// Byte layouts of every field type, both widths of every narrowing, and the
// reads that accept each type code.

#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "WireTestSupport.h"
#include "wire/BixException.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"

using namespace qor;
using wiretest::hex;
using wiretest::hexOf;

namespace {

// Every kind of field is written and compared with its exact bytes, then read back or decoded from
// handwritten input. Together the tests fix the head format, the choice of the smallest number
// code, the type codes each number read accepts, and the growth of the output buffer. Most reads
// also check the cursor, which shows that a field was consumed completely and the next one would
// start in the right place.
struct WriteCase {
  const char* what;
  std::function<void(BixOutputStream&)> write;
  const char* bytes;
};

}  // namespace

// The high half of a head byte holds the tag and the low half the type code. Tag 14 still fits,
// giving E0 for a char; from 15 on the high half is F and the tag takes a second byte, as in F0
// 0F. A zero is type 12 with no payload, so at tag 255 it is just FC FF.
TEST(StreamLayout, WritesEveryFieldType) {
  // Counts are number fields at tag 0 themselves: two elements give 00 02, and an empty container
  // gives 0C. List elements use tag 0, map keys tag 0 and map values tag 1. Keys sort as unsigned
  // bytes, so C3 comes after 62 even where plain char is signed.
  const WriteCase cases[] = {
      {"zero int32", [](auto& o) { o.writeInt32(0, 0); }, "0C"},
      {"char 1 at tag 14", [](auto& o) { o.writeChar(1, 14); }, "E0 01"},
      {"char 1 at tag 15", [](auto& o) { o.writeChar(1, 15); }, "F0 0F 01"},
      {"char 1 at tag 20", [](auto& o) { o.writeChar(1, 20); }, "F0 14 01"},
      {"char -128", [](auto& o) { o.writeChar(-128, 2); }, "20 80"},
      {"zero at tag 255", [](auto& o) { o.writeInt64(0, 255); }, "FC FF"},
      {"short", [](auto& o) { o.writeShort(-32768, 0); }, "01 80 00"},
      {"int32 -129", [](auto& o) { o.writeInt32(-129, 0); }, "01 FF 7F"},
      {"int32", [](auto& o) { o.writeInt32(std::numeric_limits<std::int32_t>::min(), 0); }, "02 80 00 00 00"},
      {"int64 300 at tag 3", [](auto& o) { o.writeInt64(300, 3); }, "31 01 2C"},
      {"int64 2^32 at tag 1", [](auto& o) { o.writeInt64(std::int64_t{1} << 32, 1); },
       "13 00 00 00 01 00 00 00 00"},
      {"int64 min", [](auto& o) { o.writeInt64(std::numeric_limits<std::int64_t>::min(), 0); },
       "03 80 00 00 00 00 00 00 00"},
      {"string ret", [](auto& o) { o.writeString("ret", 0); }, "06 03 72 65 74"},
      {"empty string", [](auto& o) { o.writeString("", 4); }, "46 00"},
      {"byte array", [](auto& o) { o.writeBytes({0xAB, 0xCD}, 7); }, "7D 00 00 02 AB CD"},
      {"empty byte array", [](auto& o) { o.writeBytes({}, 7); }, "7D 00 0C"},
      {"string map", [](auto& o) { o.writeStringMap({{"a", "b"}}, 9); }, "98 00 01 06 01 61 16 01 62"},
      {"empty map", [](auto& o) { o.writeStringMap({}, 9); }, "98 0C"},
      {"int64 list", [](auto& o) { o.writeInt64List({0, 300, -1}, 2); }, "29 00 03 0C 01 01 2C 00 FF"},
      {"string list", [](auto& o) { o.writeStringList({"a", ""}, 0); }, "09 00 02 06 01 61 06 00"},
      {"empty list", [](auto& o) { o.writeStringList({}, 3); }, "39 0C"},
      {"typed bytes map", [](auto& o) { o.writeTypedBytesMap({{"int32", {0x0C}}}, 1); },
       "18 00 01 06 05 69 6E 74 33 32 1D 00 00 01 0C"},
      {"attribute map", [](auto& o) { o.writeAttrMap({{"ret", {{"int32", {0x0C}}}}}, 0); },
       "08 00 01 06 03 72 65 74 18 00 01 06 05 69 6E 74 33 32 1D 00 00 01 0C"},
      {"empty structure",
       [](auto& o) {
         // A structure is only a pair of heads with no count or length, so an empty one takes two
         // bytes.
         o.writeHead(kBixStructBegin, 0);
         o.writeHead(kBixStructEnd, 0);
       },
       "0A 0B"},
      {"map keys in byte order, prefix first",
       [](auto& o) { o.writeStringMap({{"b", ""}, {"\xC3", ""}, {"ab", ""}, {"a", ""}}, 0); },
       "08 00 04 06 01 61 16 00 06 02 61 62 16 00 06 01 62 16 00 06 01 C3 16 00"},
  };
  // Each row writes to a new stream, so its bytes cannot depend on the rows before it.
  for (const auto& c : cases) {
    BixOutputStream out;
    c.write(out);
    EXPECT_EQ(hexOf(out), hexOf(hex(c.bytes))) << c.what;
  }
}

TEST(StreamLayout, StringLengthFormsAndRoundTrip) {
  // 255 is the longest string whose length fits in one byte and 256 the first that needs four;
  // 70000 is 0x00011170 and fills more than the lowest two length bytes.
  for (const std::size_t n : {std::size_t{255}, std::size_t{256}, std::size_t{70000}}) {
    const std::string text(n, 'x');
    BixOutputStream out;
    out.writeString(text, 1);
    // The short form has one head byte and one length byte, the long form one head byte and four
    // length bytes.
    const std::string prefix = hexOf(out.data(), n <= 255 ? 2 : 5);
    const char* expected = n == 255 ? "16 FF" : n == 256 ? "17 00 00 01 00" : "17 00 01 11 70";
    EXPECT_EQ(prefix, expected);
    BixInputStream in(out.data(), static_cast<std::uint32_t>(out.length()));
    std::string back;
    in.readString(back, 1, true);
    EXPECT_EQ(back, text);
    EXPECT_EQ(in.cursor(), out.length());
  }
}

TEST(StreamLayout, NarrowingTakesTheSmallestCodeOnBothSidesOfEveryBound) {
  struct Case {
    std::int64_t value;
    const char* bytes;
  };
  // Values come in pairs around each limit: 127 fits in one byte and gives 00 7F, while 128 needs
  // two and gives 01 00 80. Negative limits lie one further out, so -128 still takes one byte and
  // -129 takes two.
  const Case cases[] = {
      {0, "0C"},
      {1, "00 01"},
      {-1, "00 FF"},
      {127, "00 7F"},
      {-128, "00 80"},
      {128, "01 00 80"},
      {-129, "01 FF 7F"},
      {32767, "01 7F FF"},
      {-32768, "01 80 00"},
      {32768, "02 00 00 80 00"},
      {-32769, "02 FF FF 7F FF"},
      {2147483647, "02 7F FF FF FF"},
      {-2147483648LL, "02 80 00 00 00"},
      {2147483648LL, "03 00 00 00 00 80 00 00 00"},
      {-2147483649LL, "03 FF FF FF FF 7F FF FF FF"},
      {std::numeric_limits<std::int64_t>::max(), "03 7F FF FF FF FF FF FF FF"},
  };
  for (const auto& c : cases) {
    const std::string expected = hexOf(hex(c.bytes));
    BixOutputStream out;
    out.writeInt64(c.value, 0);
    EXPECT_EQ(hexOf(out), expected) << c.value;
    // The narrower writers give the same bytes for the values they hold.
    auto same = [&](auto write) {
      BixOutputStream o;
      write(o);
      EXPECT_EQ(hexOf(o), expected) << c.value;
    };
    // The guards keep the casts from changing the value. So 127 runs through all four writers, 128
    // through three and 32768 through two, and the largest values through writeInt64 alone.
    if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
      same([&](BixOutputStream& o) { o.writeInt32(static_cast<std::int32_t>(c.value), 0); });
    }
    if (c.value >= INT16_MIN && c.value <= INT16_MAX) {
      same([&](BixOutputStream& o) { o.writeShort(static_cast<std::int16_t>(c.value), 0); });
    }
    if (c.value >= INT8_MIN && c.value <= INT8_MAX) {
      same([&](BixOutputStream& o) { o.writeChar(static_cast<std::int8_t>(c.value), 0); });
    }
    // And the value reads back, sign-extended, into a 64-bit destination.
    BixInputStream in(out.data(), static_cast<std::uint32_t>(out.length()));
    // 99 is not in the table, so a read that leaves the destination alone fails on every row,
    // including the zero.
    std::int64_t back = 99;
    in.readInt64(back, 0, true);
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(in.cursor(), in.length());
  }
}

TEST(StreamLayout, EachNumberReadAcceptsItsTypeCodes) {
  // One field per type code, at tag 0; the value 1 where it has one.
  struct Field {
    int type;
    const char* bytes;
  };
  // The types stand as plain numbers so that they can be looked up in the accepted sets and put
  // into the expected message. Type 6, a string, is in no set and must be refused by every read.
  const Field fields[] = {{0, "00 01"},          {1, "01 00 01"}, {2, "02 00 00 00 01"},
                          {3, "03 00 00 00 00 00 00 00 01"}, {4, "04 3F 80 00 00"}, {12, "0C"},
                          {6, "06 00"}};
  struct Read {
    // Also the word the error message puts in quotes, so it has to match the stream's spelling
    // exactly.
    const char* name;
    std::function<double(BixInputStream&)> read;
    std::set<int> accepted;
  };
  // Each integer read takes its own width, the narrower ones and the zero code, but never a wider
  // one. The float read takes no integer code except zero. Destinations start at 7, which is
  // neither of the two expected results.
  const Read reads[] = {
      {"Char", [](auto& in) { std::int8_t v = 7; in.readChar(v, 0, true); return double(v); }, {0, 12}},
      {"Short", [](auto& in) { std::int16_t v = 7; in.readShort(v, 0, true); return double(v); }, {0, 1, 12}},
      {"Int32", [](auto& in) { std::int32_t v = 7; in.readInt32(v, 0, true); return double(v); }, {0, 1, 2, 12}},
      {"Int64", [](auto& in) { std::int64_t v = 7; in.readInt64(v, 0, true); return double(v); }, {0, 1, 2, 3, 12}},
      {"Float", [](auto& in) { float v = 7; in.readFloat(v, 0, true); return double(v); }, {4, 12}},
  };
  for (const auto& r : reads) {
    for (const auto& f : fields) {
      const Bytes bytes = hex(f.bytes);
      // A new stream for each pair, since the accepted reads move the cursor and the refused ones
      // throw.
      BixInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
      if (r.accepted.count(f.type)) {
        // The zero code has no payload to carry a 1, so it is the one field that must read as 0.
        EXPECT_EQ(r.read(in), f.type == 12 ? 0.0 : 1.0) << r.name << " type " << f.type;
        EXPECT_EQ(in.cursor(), bytes.size()) << r.name << " type " << f.type;
      } else {
        try {
          r.read(in);
          ADD_FAILURE() << r.name << " accepted type " << f.type;
        } catch (const BixDecodeException& e) {
          // The std::string on the right makes this a comparison of text rather than of pointers.
          EXPECT_EQ(e.what(), std::string("read '") + r.name + "' type mismatch, tag: 0, get type: " +
                                  std::to_string(f.type) + ".");
        }
      }
    }
  }
}

TEST(StreamLayout, ReadsSignExtendAndDecodeTheOtherForms) {
  auto input = [](const Bytes& b) { return BixInputStream(b.data(), static_cast<std::uint32_t>(b.size())); };
  {
    // Four fields at tags 0 to 3, each one width larger than the last. FF is -1, FF 7F is -129, 80
    // 00 00 00 is the smallest 32-bit value, and the last is -2; without sign extension each would
    // come out as a large positive number.
    const Bytes b = hex("00 FF 11 FF 7F 22 80 00 00 00 33 FF FF FF FF FF FF FF FE");
    BixInputStream in = input(b);
    std::int64_t a = 0, c = 0, d = 0, e = 0;
    in.readInt64(a, 0, true);
    in.readInt64(c, 1, true);
    in.readInt64(d, 2, true);
    in.readInt64(e, 3, true);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(c, -129);
    EXPECT_EQ(d, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(e, -2);
  }
  {
    // A two-byte head may carry a tag below 15.
    const Bytes b = hex("F0 03 05");
    // The F in the head says that the tag is in the next byte, here 03, though the writer would
    // have used the one-byte head 30.
    BixInputStream in = input(b);
    std::int8_t v = 0;
    in.readChar(v, 3, true);
    EXPECT_EQ(v, 5);
  }
  {
    // BF C0 00 00 is -1.5 in IEEE single precision. The 17 that follows is a string at tag 1 with
    // a four-byte length, here 2.
    const Bytes b = hex("04 BF C0 00 00 17 00 00 00 02 68 69");
    BixInputStream in = input(b);
    float f = 0;
    std::string s;
    in.readFloat(f, 0, true);
    in.readString(s, 1, true);
    EXPECT_EQ(f, -1.5f);
    EXPECT_EQ(s, "hi");  // the long form also carries short strings
  }
  {
    // A byte vector may travel as a list of chars.
    const Bytes b = hex("09 00 03 00 FF 0C 00 7F");
    BixInputStream in = input(b);
    // Five old bytes against three incoming ones show that the vector is replaced and also
    // shrinks. The elements 00 FF, 0C and 00 7F are a char, a zero and a char.
    Bytes v = {9, 9, 9, 9, 9};
    in.readBytes(v, 0, true);
    EXPECT_EQ(v, (Bytes{0xFF, 0x00, 0x7F}));
  }
  {
    // Each element has its own head, so one list can mix widths: 0C is 0, 01 FF 7F is -129 and 02
    // 00 01 00 00 is 65536.
    const Bytes b = hex("09 00 03 0C 01 FF 7F 02 00 01 00 00");
    BixInputStream in = input(b);
    std::vector<std::int32_t> v;
    in.readList(v, 0, true);
    EXPECT_EQ(v, (std::vector<std::int32_t>{0, -129, 65536}));
  }
}

TEST(StreamLayout, MapsAndListsRoundTrip) {
  BixOutputStream out;
  // At this level an empty key is an ordinary entry and must come back.
  const StringMap map = {{"k", "v"}, {"", "empty key"}, {"\xE4\xB8\xAD", "\xE6\x96\x87"}};
  const TypedBytesMap typed = {{"int32", {0x0C}}, {"string", {0x06, 0x01, 0x61}}, {"list<char>", {}}};
  // The attribute "b" holds an empty inner map and must return as an entry, not disappear.
  const AttrMap attrs = {{"a", typed}, {"b", {}}};
  out.writeStringMap(map, 1);
  out.writeTypedBytesMap(typed, 2);
  out.writeAttrMap(attrs, 3);
  out.writeStringList({"x", "", "yz"}, 4);
  out.writeBytes({1, 2, 3}, 5);
  BixInputStream in(out.data(), static_cast<std::uint32_t>(out.length()));
  // Old content here and in the list below must be gone after the read, not merged with what
  // arrives.
  StringMap m{{"stale", "entry"}};
  TypedBytesMap t;
  AttrMap a;
  std::vector<std::string> l{"stale"};
  Bytes b;
  // The reads follow the order of writing, as the cursor passes through the fields from tag 1 to
  // tag 5.
  in.readStringMap(m, 1, true);
  in.readTypedBytesMap(t, 2, true);
  in.readAttrMap(a, 3, true);
  in.readList(l, 4, true);
  in.readBytes(b, 5, true);
  EXPECT_EQ(m, map);
  EXPECT_EQ(t, typed);
  EXPECT_EQ(a, attrs);
  EXPECT_EQ(l, (std::vector<std::string>{"x", "", "yz"}));
  EXPECT_EQ(b, (Bytes{1, 2, 3}));
  EXPECT_EQ(in.cursor(), out.length());
}

TEST(StreamLayout, RepeatedMapKeyKeepsTheFirstValue) {
  // Two entries share the key "a", with the values "1" (31) and "2" (32). The second is still read
  // in full, but does not overwrite the first.
  const Bytes b = hex("08 00 02 06 01 61 16 01 31 06 01 61 16 01 32");
  BixInputStream in(b.data(), static_cast<std::uint32_t>(b.size()));
  StringMap m;
  in.readStringMap(m, 0, true);
  EXPECT_EQ(m, (StringMap{{"a", "1"}}));
}

TEST(StreamLayout, OutputArrayGrowsToTwiceTheRequestAndIsReused) {
  BixOutputStream out;
  // A new stream has no array at all until the first write or reserve.
  EXPECT_EQ(out.data(), nullptr);
  EXPECT_EQ(out.capacity(), 0u);
  out.writeChar(1, 0);  // head: reserve(1) -> 2; payload: reserve(2) fits
  EXPECT_EQ(out.capacity(), 2u);
  out.writeChar(1, 20);  // head byte: reserve(3) -> 6; tag byte and payload fit
  EXPECT_EQ(out.capacity(), 6u);
  EXPECT_EQ(hexOf(out), "00 01 F0 14 01");
  // The request of 100 is doubled to 200, and the five bytes already written must survive the move
  // to the larger array.
  out.reserve(100);
  EXPECT_EQ(out.capacity(), 200u);
  EXPECT_EQ(hexOf(out), "00 01 F0 14 01");
  const std::uint8_t* array = out.data();
  // Rewinding to zero keeps the array, so the next write starts at the front of the same memory.
  // That is why the pointer and the capacity are compared afterwards.
  out.setLength(0);
  out.writeString("abc", 0);
  EXPECT_EQ(out.data(), array);
  EXPECT_EQ(out.capacity(), 200u);
  EXPECT_EQ(hexOf(out), "06 03 61 62 63");
  out.setLength(50);  // beyond the written length: ignored
  EXPECT_EQ(out.length(), 5u);
}
