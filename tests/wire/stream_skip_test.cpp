// Finding fields: passing over every type, absence, the end of a structure,
// and the guards that keep hostile input from looping, allocating or
// recursing without bound.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WireTestSupport.h"
#include "wire/BixException.h"
#include "wire/BixInputStream.h"
#include "wire/DiscoveryStructs.h"
#include "wire/MessageStructs.h"

using namespace qor;
using wiretest::hex;

namespace {

BixInputStream over(const Bytes& b) { return BixInputStream(b.data(), static_cast<std::uint32_t>(b.size())); }

}  // namespace

TEST(StreamSkip, PassesOverAFieldOfEveryType) {
  const char* fields[] = {
      "00 01", "01 00 01", "02 00 00 00 01", "03 00 00 00 00 00 00 00 01", "04 3F 80 00 00",
      "05 01 02 03 04 05 06 07 08", "06 02 61 62", "07 00 00 00 01 61",
      "08 00 01 06 01 61 16 01 62", "09 00 02 0C 00 05", "0A 10 01 0A 0B F6 FF 01 61 0B", "0C",
      "0D 00 00 02 AB CD", "08 00 01 0A 0B 19 00 01 0A 0B",
  };
  for (const char* field : fields) {
    // The field at tag 0, then a char 7 at tag 5.
    const Bytes b = hex(std::string(field) + " 50 07");
    BixInputStream in = over(b);
    std::int8_t v = 0;
    in.readChar(v, 5, true);
    EXPECT_EQ(v, 7) << field;
    EXPECT_EQ(in.cursor(), b.size()) << field;
  }
}

TEST(StreamSkip, AbsentFieldsKeepTheDestination) {
  struct Case {
    const char* bytes;
    const char* why;
  };
  const Case cases[] = {
      {"", "no data at all"},
      {"10 01 30 02", "the search passes the tag"},
      {"10 01", "the search runs off the end"},
      {"1E 50 07", "an invalid type 14 on the way"},
      {"1F 50 07", "an invalid type 15 on the way"},
      {"16 09 61", "a string that runs past the end"},
      {"1D 00 00 FF 50 07", "a byte array with a negative count"},
      {"17 FF FF FF F0 50 07", "a long string whose length would wrap the cursor"},
      {"1D 00 02 7F FF FF FF 50 07", "a byte array longer than the data"},
      {"1B", "the end of the structure"},
  };
  for (const auto& c : cases) {
    const Bytes b = hex(c.bytes);
    BixInputStream in = over(b);
    std::int32_t v = 42;
    in.readInt32(v, 2, false);
    EXPECT_EQ(v, 42) << c.why;
    BixInputStream again = over(b);
    try {
      again.readInt32(v, 2, true);
      ADD_FAILURE() << c.why;
    } catch (const BixDecodeException& e) {
      EXPECT_STREQ(e.what(), "require field not exist, tag: 2") << c.why;
    }
  }
}

TEST(StreamSkip, TheCursorOnlyMovesForward) {
  const Bytes b = hex("10 01 20 02 30 03");
  BixInputStream in = over(b);
  std::int8_t v = 0;
  in.readChar(v, 2, true);
  EXPECT_EQ(v, 2);
  std::int8_t earlier = 9;
  in.readChar(earlier, 1, false);  // tag 1 lies behind the cursor now
  EXPECT_EQ(earlier, 9);
  in.readChar(v, 3, true);
  EXPECT_EQ(v, 3);
}

TEST(StreamSkip, TagZeroAtTheEndOfAStructure) {
  const Bytes b = hex("0B");
  // Required: the end head is found at tag 0 and is the wrong type.
  BixInputStream in = over(b);
  std::int32_t v = 42;
  try {
    in.readInt32(v, 0, true);
    ADD_FAILURE();
  } catch (const BixDecodeException& e) {
    EXPECT_STREQ(e.what(), "read 'Int32' type mismatch, tag: 0, get type: 11.");
  }
  // Optional: the field is absent and the end head stays for the caller.
  BixInputStream optional = over(b);
  optional.readInt32(v, 0, false);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(optional.cursor(), 0u);
}

TEST(StreamSkip, SkipToStructEndPassesNestedStructures) {
  const Bytes b = hex("10 01 2A 10 01 0B 3A 0B 0B 40 05");
  BixInputStream in = over(b);
  in.skipToStructEnd();
  EXPECT_EQ(in.cursor(), 9u);
  std::int8_t v = 0;
  in.readChar(v, 4, true);
  EXPECT_EQ(v, 5);
}

namespace {

// count nested structures at tag 0, each holding the next.
Bytes nestedStructures(int count) {
  Bytes b(static_cast<std::size_t>(count), 0x0A);
  b.insert(b.end(), static_cast<std::size_t>(count), 0x0B);
  return b;
}

// count nested lists of one element, the innermost holding a zero.
Bytes nestedLists(int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) {
    b.push_back(0x09);
    b.push_back(0x00);
    b.push_back(0x01);
  }
  b.push_back(0x0C);
  return b;
}

}  // namespace

TEST(StreamSkip, NestingIsCappedAtSixtyFourLevels) {
  for (const auto& make : {nestedStructures, nestedLists}) {
    Bytes fits = make(kBixMaxNestingDepth);
    BixInputStream ok = over(fits);
    BixHead head;
    ok.skip(ok.readHead(head));
    ok.skipField(head.type);
    EXPECT_EQ(ok.cursor(), fits.size());

    Bytes deep = make(kBixMaxNestingDepth + 1);
    BixInputStream bad = over(deep);
    bad.skip(bad.readHead(head));
    try {
      bad.skipField(head.type);
      ADD_FAILURE();
    } catch (const BixDecodeException& e) {
      EXPECT_STREQ(e.what(), "nesting too deep, over 64 levels.");
    }

    // While searching, a too-deep field counts as absent.
    deep.push_back(0x10);
    BixInputStream search = over(deep);
    EXPECT_FALSE(search.skipToTag(1));
  }
}

TEST(StreamSkip, DeeplyNestedUnknownFieldsFailTheStructureRead) {
  // A kept record whose unknown tag 3 holds 70 nested structures.
  Bytes b = hex("0A 16 01 61 20 05 3A");
  const Bytes deep = nestedStructures(69);
  b.insert(b.end(), deep.begin(), deep.end());
  b.push_back(0x0B);  // closes tag 3
  b.push_back(0x0B);  // closes the record
  BixInputStream in = over(b);
  brisel::KeptRecordInf record;
  try {
    in.readStruct(record, 0, true);
    ADD_FAILURE();
  } catch (const BixDecodeException& e) {
    EXPECT_STREQ(e.what(), "nesting too deep, over 64 levels.");
  }
  EXPECT_EQ(record.keyword, "a");  // the fields read before the failure stay
}

TEST(StreamSkip, HugeStructureListCountsAreRefusedBeforeAllocating) {
  // 2^31 - 1 messages announced in a handful of bytes.
  const Bytes b = hex("09 02 7F FF FF FF 0A 0B");
  BixInputStream in = over(b);
  std::vector<brisel::Msg> messages;
  try {
    in.readList(messages, 0, true);
    ADD_FAILURE();
  } catch (const BixDecodeException& e) {
    EXPECT_STREQ(e.what(), "invalid size, tag: 0, type: 9, size: 2147483647");
  }
  EXPECT_TRUE(messages.empty());
}
