// The named-attribute container: type names, get/put, wildcards, errors.

#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "WireTestSupport.h"
#include "wire/AttrBundle.h"
#include "wire/BixException.h"
#include "wire/Brisel.h"

using namespace qor;
using wiretest::hex;
using wiretest::hexOf;

namespace {

// Exercises a container that keeps, for every attribute name, a map from type name to encoded
// bytes. put encodes a value and files it under its type's name; get looks up name and type, then
// decodes. Tests that need data put would not write place hex bytes straight into attributes(),
// and encodeBody and decodeBody carry the whole map as one body. Failures are compared as text
// through runtimeMessage, which runs a call and returns the message of what it threw.
std::string runtimeMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const BixException& e) {
    // The prefix tells an error found while decoding a value from one raised by the lookup of name
    // and type.
    return std::string("stream error: ") + e.what();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // Returned when nothing was thrown, so a missing error shows up as a readable mismatch.
  return "(no error)";
}

}  // namespace

TEST(AttrBundle, RetZeroEncodesToTheKnownBody) {
  AttrBundle bundle;
  bundle.put("ret", std::int32_t{0});
  Bytes body;
  bundle.encodeBody(body);
  EXPECT_EQ(hexOf(body),
            "08 00 01 06 03 72 65 74 18 00 01 06 05 69 6E 74 33 32 1D 00 00 01 0C");
}

TEST(AttrBundle, EveryValueTypeIsFiledUnderItsTypeName) {
  brisel::Topic topic;
  topic.topicId = 5;
  topic.text = "t";
  // put stores one value under "v", bytes is the expected encoding, and check reads it back into a
  // variable that starts out different.
  struct Case {
    const char* typeName;
    std::function<void(AttrBundle&)> put;
    const char* bytes;
    std::function<void(AttrBundle&)> check;
  };
  // Integers are stored in the fewest bytes that hold them, whatever their declared type: -129
  // needs two (FF 7F) although it is filed as int32. The "ab" case also guards overload choice,
  // because a string literal converts to bool more readily than to std::string and could end up
  // under "bool".
  const Case cases[] = {
      {"int32", [](auto& b) { b.put("v", std::int32_t{-129}); }, "01 FF 7F",
       [](auto& b) { std::int32_t v = 0; b.get("v", v); EXPECT_EQ(v, -129); }},
      {"char", [](auto& b) { b.put("v", std::int8_t{-1}); }, "00 FF",
       [](auto& b) { std::int8_t v = 0; b.get("v", v); EXPECT_EQ(v, -1); }},
      {"short", [](auto& b) { b.put("v", std::int16_t{300}); }, "01 01 2C",
       [](auto& b) { std::int16_t v = 0; b.get("v", v); EXPECT_EQ(v, 300); }},
      {"bool", [](auto& b) { b.put("v", true); }, "00 01",
       [](auto& b) { bool v = false; b.get("v", v); EXPECT_TRUE(v); }},
      {"int64", [](auto& b) { b.put("v", std::int64_t{1} << 40); }, "03 00 00 01 00 00 00 00 00",
       [](auto& b) { std::int64_t v = 0; b.get("v", v); EXPECT_EQ(v, std::int64_t{1} << 40); }},
      {"string", [](auto& b) { b.put("v", "ab"); }, "06 02 61 62",
       [](auto& b) { EXPECT_EQ(b.get("v"), "ab"); }},
      {"list<char>", [](auto& b) { b.put("v", Bytes{0xAB}); }, "0D 00 00 01 AB",
       [](auto& b) { Bytes v; b.get("v", v); EXPECT_EQ(v, Bytes{0xAB}); }},
      {"map<string,string>", [](auto& b) { b.put("v", StringMap{{"k", "x"}}); },
       "08 00 01 06 01 6B 16 01 78",
       [](auto& b) { StringMap v; b.get("v", v); EXPECT_EQ(v, (StringMap{{"k", "x"}})); }},
      {"list<int64>", [](auto& b) { b.put("v", std::vector<std::int64_t>{0, 7}); }, "09 00 02 0C 00 07",
       nullptr},
      {"brisel.Topic", [&](auto& b) { b.put("v", topic); }, "0A 10 05 26 01 74 3C 4C 5C 66 00 76 00 8C 0B",
       [&](auto& b) { brisel::Topic v; b.get("v", v); EXPECT_EQ(v, topic); }},
  };
  for (const auto& c : cases) {
    AttrBundle bundle;
    c.put(bundle);
    ASSERT_EQ(bundle.attributes().size(), 1u);
    const TypedBytesMap& values = bundle.attributes().at("v");
    ASSERT_EQ(values.size(), 1u) << c.typeName;
    EXPECT_EQ(values.begin()->first, c.typeName);
    // The expected text goes through hex and back, so its spacing and letter case do not matter.
    EXPECT_EQ(hexOf(values.begin()->second), hexOf(hex(c.bytes))) << c.typeName;
    // The list<int64> case has no check and is verified in the writing direction only.
    if (c.check) c.check(bundle);
  }
}

TEST(AttrBundle, ReadsListsFiledByThePeer) {
  AttrBundle bundle;
  // Elements of one list may differ in width: 1 is stored in one byte and 256 in two, and both
  // must come back as int32.
  bundle.attributes()["ids"]["list<int32>"] = hex("09 00 02 00 01 01 01 00");
  bundle.attributes()["names"]["list<string>"] = hex("09 00 02 06 01 61 06 00");
  bundle.attributes()["groups"]["list<brisel.GroupInf>"] =
      hex("09 00 02 0A 10 07 20 01 36 01 67 0B 0A 1C 2C 36 00 0B");
  std::vector<std::int32_t> ids;
  std::vector<std::string> names;
  std::vector<brisel::GroupInf> groups;
  bundle.get("ids", ids);
  bundle.get("names", names);
  bundle.get("groups", groups);
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 256}));
  EXPECT_EQ(names, (std::vector<std::string>{"a", ""}));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].groupId, 7);
  EXPECT_EQ(groups[0].groupType, 1);
  EXPECT_EQ(groups[0].groupName, "g");
  // The second group was sent with zeros and an empty name, which must equal a freshly made one.
  EXPECT_EQ(groups[1], brisel::GroupInf{});
}

TEST(AttrBundle, MissingNamesAndTypesRaiseRuntimeErrors) {
  AttrBundle bundle;
  bundle.put("ret", std::int32_t{0});
  // Indexing creates the name with no types under it, which is a different case from an unknown
  // name: the error is still a type mismatch, but has no "may be" part to offer.
  bundle.attributes()["empty"];
  std::int64_t wide = 0;
  std::int32_t narrow = 0;
  // A stored int32 is not widened to int64; the type name has to match exactly.
  EXPECT_EQ(runtimeMessage([&] { bundle.get("ret", wide); }),
            "AttrBundle type match fail,key:ret,type:int64,may be:int32");
  EXPECT_EQ(runtimeMessage([&] { bundle.get("nope"); }), "AttrBundle not found key:nope,type:string");
  EXPECT_EQ(runtimeMessage([&] { bundle.get("empty", narrow); }),
            "AttrBundle type match fail,key:empty,type:int32,");
  std::vector<brisel::Msg> messages;
  EXPECT_EQ(runtimeMessage([&] { bundle.get("ret", messages); }),
            "AttrBundle type match fail,key:ret,type:list<brisel.Msg>,may be:int32");
  // Errors inside the value's bytes are stream errors.
  bundle.attributes()["bad"]["string"] = hex("0C");
  // The lookup succeeds here, since the name and type exist. Decoding then meets 0C, type 12 at
  // tag 0, where a string should begin.
  EXPECT_EQ(runtimeMessage([&] { bundle.get("bad"); }),
            "stream error: read 'string' type mismatch, tag: 0, get type: 12.");
}

TEST(AttrBundle, PutReplacesOnlyItsOwnTypeName) {
  AttrBundle bundle;
  // The second int32 overwrites the first, while the string is filed beside it, leaving two
  // entries under one name.
  bundle.put("x", std::int32_t{1});
  bundle.put("x", std::int32_t{2});
  bundle.put("x", "two");
  std::int32_t n = 0;
  bundle.get("x", n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(bundle.get("x"), "two");
  EXPECT_EQ(bundle.attributes().at("x").size(), 2u);
}

TEST(AttrBundle, AWildcardFirstTypeNameServesUnknownTypes) {
  AttrBundle bundle;
  bundle.attributes()["w"]["?"] = hex("00 05");          // sorts before any letter
  bundle.attributes()["w"]["string"] = hex("06 01 73");
  bundle.attributes()["late"]["int32"] = hex("00 01");
  bundle.attributes()["late"]["x?"] = hex("00 09");      // not first: no effect
  std::int32_t n = 0;
  // No int32 is filed under "w", so the first entry, "?", supplies the bytes. Under "late" the
  // first entry is int32, and the later "x?" is not consulted for the missing int64.
  bundle.get("w", n);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(bundle.get("w"), "s");  // a stored type name still reads its own entry
  std::int64_t wide = 0;
  EXPECT_EQ(runtimeMessage([&] { bundle.get("late", wide); }),
            "AttrBundle type match fail,key:late,type:int64,may be:int32");
}

TEST(AttrBundle, AttributesAndTypeNamesAreEncodedInByteOrder) {
  AttrBundle bundle;
  // Put in reverse on purpose: the body must list a, ab, b, and int32 before string within a,
  // whatever the order of the calls.
  bundle.put("b", std::int32_t{0});
  bundle.put("ab", std::int32_t{0});
  bundle.put("a", "s");
  bundle.put("a", std::int32_t{0});
  Bytes body;
  bundle.encodeBody(body);
  EXPECT_EQ(hexOf(body),
            "08 00 03 "
            "06 01 61 18 00 02 06 05 69 6E 74 33 32 1D 00 00 01 0C "
            "06 06 73 74 72 69 6E 67 1D 00 00 03 06 01 73 "
            "06 02 61 62 18 00 01 06 05 69 6E 74 33 32 1D 00 00 01 0C "
            "06 01 62 18 00 01 06 05 69 6E 74 33 32 1D 00 00 01 0C");
  AttrBundle decoded;
  // An attribute already present must be gone after decoding, because decodeBody replaces the
  // contents and does not merge into them.
  decoded.attributes()["stale"];
  decoded.decodeBody(body.data(), body.size());
  EXPECT_EQ(decoded.attributes(), bundle.attributes());
}

TEST(AttrBundle, BoolReadsAnyNonZeroCharAsTrue) {
  AttrBundle bundle;
  bundle.attributes()["t"]["bool"] = hex("00 FE");
  bundle.put("f", false);
  EXPECT_EQ(hexOf(bundle.attributes().at("f").at("bool")), "0C");
  // Each variable starts at the opposite of the expected value, so a get that left it untouched
  // would fail.
  bool t = false, f = true;
  bundle.get("t", t);
  bundle.get("f", f);
  EXPECT_TRUE(t);
  EXPECT_FALSE(f);
}

TEST(AttrBundle, AStructureReadPassesOverUnknownTags) {
  AttrBundle bundle;
  // A kept record with an extra string at tag 9 and an extra structure at 20.
  bundle.attributes()["k"]["brisel.KeptRecordInf"] =
      hex("0A 16 01 6B 20 03 96 01 7A FA 14 10 01 0B 0B");
  // The extra structure has an end mark of its own, so the bytes finish with two 0B: the first
  // closes tag 20, the second the record. Skipping must respect that nesting, and the known fields
  // before the extras must keep their values.
  brisel::KeptRecordInf record;
  bundle.get("k", record);
  EXPECT_EQ(record.keyword, "k");
  EXPECT_EQ(record.updtime, 3);
}
