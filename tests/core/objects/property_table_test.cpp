/*
 * These tests store Values under string keys in plain C++ members and read them back through a
 * property table. A few small Object classes are registered first, one with a member for each
 * storage type under test and one with no table at all. The free functions setValueForKey and
 * valueForKey look the table up from the object they are given, while some tests fetch or build a
 * table and call it directly. Failures come back as kKV codes, not exceptions. The registry is
 * shared by the whole process, but each test gets a record of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "pf/core/ClassRegistry.h"
#include "pf/core/PropertyTable.h"
#include "pf/core/PropertyTableBuilder.h"

using namespace pf::core;

namespace {

// Element type for the child and children properties. Its id lets a test tell which instance a
// property holds.
class KvChild : public Object {
 public:
  std::int64_t childId = 0;
};

// Unrelated to KvRecord and registered without a table, so it serves both as a wrong-class value
// and as an object that has no keys.
class KvOther : public Object {};

// Its two keys are inherited by KvRecord. The non-empty default of label makes an unwanted
// overwrite visible.
class KvBase : public Object {
 public:
  std::int32_t baseCount = 0;
  std::string label = "base";
};

// Pairs such as text and maybeText, or blob and maybeBlob, differ only in whether the member can
// be absent, which decides what storing null does.
class KvRecord : public KvBase {
 public:
  bool flag = false;
  std::int8_t i8 = 0;
  std::uint8_t u8 = 0;
  std::int16_t i16 = 0;
  std::uint16_t u16 = 0;
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  float f = 0;
  double d = 0;
  std::string text;
  std::optional<std::string> maybeText;
  Bytes blob;
  std::optional<Bytes> maybeBlob;
  Date when;
  std::shared_ptr<KvChild> child;
  std::vector<std::shared_ptr<KvChild>> children;
  Array list;
  Dictionary dict;
  Value any;
  // Left out of the registered table, so "label" there still means the string in KvBase. Only
  // DerivedClassMayRedeclareABaseKey maps the key to this member.
  std::int64_t shadow = 0;  // declared again under the base's key "label"
};

// Registers the classes above once, base first, as a library's init would.
void registerKvClasses() {
  // The lambda runs as the initialiser of a function-local static, so it is executed on the first
  // call only. SetUp can therefore call this function before each test while the shared registry
  // receives each class a single time.
  static const bool done = [] {
    EXPECT_EQ(registerClass<KvChild>("KvChild",
                                     PropertyTable::Builder<KvChild>().add("childId", &KvChild::childId).build()),
              kRegistryOk);
    // No table is passed here, which is what later yields kKVNoPropertyTable for a class that is
    // nevertheless registered.
    EXPECT_EQ(registerClass<KvOther>("KvOther"), kRegistryOk);
    EXPECT_EQ(registerClass<KvBase>("KvBase", PropertyTable::Builder<KvBase>()
                                                  .add("baseCount", &KvBase::baseCount)
                                                  .add("label", &KvBase::label)
                                                  .build()),
              kRegistryOk);
    // inherit comes before the first add, so the base keys take the front positions that
    // DerivedTableHoldsBasePropertiesFirst checks.
    EXPECT_EQ(registerClass<KvRecord>("KvRecord", PropertyTable::Builder<KvRecord>()
                                                      .inherit<KvBase>()
                                                      .add("flag", &KvRecord::flag)
                                                      .add("i8", &KvRecord::i8)
                                                      .add("u8", &KvRecord::u8)
                                                      .add("i16", &KvRecord::i16)
                                                      .add("u16", &KvRecord::u16)
                                                      .add("i32", &KvRecord::i32)
                                                      .add("u32", &KvRecord::u32)
                                                      .add("i64", &KvRecord::i64)
                                                      .add("u64", &KvRecord::u64)
                                                      .add("f", &KvRecord::f)
                                                      .add("d", &KvRecord::d)
                                                      .add("text", &KvRecord::text)
                                                      .add("maybeText", &KvRecord::maybeText)
                                                      .add("blob", &KvRecord::blob)
                                                      .add("maybeBlob", &KvRecord::maybeBlob)
                                                      .add("when", &KvRecord::when)
                                                      .add("child", &KvRecord::child)
                                                      .add("children", &KvRecord::children)
                                                      .add("list", &KvRecord::list)
                                                      .add("dict", &KvRecord::dict)
                                                      .add("any", &KvRecord::any)
                                                      .build()),
              kRegistryOk);
    return true;
  }();
  (void)done;
}

class PropertyTableTest : public ::testing::Test {
 protected:
  void SetUp() override { registerKvClasses(); }
  // gtest builds a new fixture for each test, so the record starts from the member defaults every
  // time and no test sees another's stores.
  std::shared_ptr<KvRecord> rec = std::make_shared<KvRecord>();
};

std::shared_ptr<KvChild> childWithId(std::int64_t id) {
  auto c = std::make_shared<KvChild>();
  c->childId = id;
  return c;
}

}  // namespace

// Each input already has the kind and width of its member, so nothing is converted and the output
// must equal the input exactly. Conversions have their own test below.
TEST_F(PropertyTableTest, EveryTypeStoresAndReadsBack) {
  auto c1 = childWithId(1);
  auto c2 = childWithId(2);
  struct Case {
    const char* key;
    Value in;
  };
  // The integer rows sit at the ends of their ranges, where a wrong width or sign would show. The
  // int32 minimum is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
  // The empty string and empty bytes must come back as present values, not null, and the last two
  // rows reach members of KvBase through a KvRecord.
  const Case cases[] = {
      {"flag", Value(true)},
      {"i8", Value(std::int8_t{-128})},
      {"u8", Value(std::uint8_t{255})},
      {"i16", Value(std::int16_t{-32768})},
      {"u16", Value(std::uint16_t{65535})},
      {"i32", Value(std::int32_t{-2147483647 - 1})},
      {"u32", Value(std::uint32_t{4294967295u})},
      {"i64", Value(std::numeric_limits<std::int64_t>::min())},
      {"u64", Value(std::numeric_limits<std::uint64_t>::max())},
      {"f", Value(1.5f)},
      {"d", Value(-2.25)},
      {"text", Value("微博")},
      {"maybeText", Value("")},
      {"blob", Value(Bytes{0, 1, 255})},
      {"maybeBlob", Value(Bytes{})},
      {"when", Value(Date{1300000000.5})},
      {"child", Value(c1)},
      {"children", Value(Array{Value(c1), Value(c2)})},
      {"list", Value(Array{Value(1), Value("x")})},
      {"dict", Value(Dictionary{{"k", Value(2)}})},
      {"any", Value(Array{})},
      {"baseCount", Value(std::int32_t{7})},
      {"label", Value("derived")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(setValueForKey(*rec, c.key, c.in), kKVOk);
    // Starts at an arbitrary value so that the check below depends on the read writing kKVOk
    // itself.
    int err = 99;
    Value out = valueForKey(*rec, c.key, &err);
    EXPECT_EQ(err, kKVOk);
    EXPECT_EQ(out, c.in);
    // Kind and width are compared besides equality, so the right number returned in another kind
    // or integer width still fails.
    EXPECT_EQ(out.kind(), c.in.kind());
    if (out.kind() == Value::Kind::Integer) {
      EXPECT_EQ(out.intWidth(), c.in.intWidth());
    }
  }
  // The members themselves hold what was stored.
  EXPECT_TRUE(rec->flag);
  EXPECT_EQ(rec->i64, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(rec->u64, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(rec->text, "微博");
  EXPECT_EQ(rec->child, c1);
  // An assertion, because the next line indexes element 1.
  ASSERT_EQ(rec->children.size(), 2u);
  EXPECT_EQ(rec->children[1], c2);
  EXPECT_EQ(rec->baseCount, 7);
  EXPECT_EQ(rec->label, "derived");
  EXPECT_EQ(rec->when.secondsSince1970, 1300000000.5);
}

// The expected value carries the member's type, not the input's, so each row shows both the
// resulting number and the type it is read back as.
TEST_F(PropertyTableTest, NumbersConvertBetweenWidthsByTruncation) {
  struct Case {
    const char* key;
    Value in;
    Value expected;
  };
  // Integers keep their low bits. 300 is 256 + 44, so i8 holds 44; 200 - 256 gives -56; 70000 -
  // 65536 gives 4464. The largest int64 has 32 low bits set, which an int32 reads as -1. For flag,
  // 256 has a zero low byte and is false, while 0.5 is cut to 0 first and is false as well. NaN
  // becomes 0. The largest uint64 has no exact double, so both sides of that row round to 2^64.
  const Case cases[] = {
      {"i8", Value(300), Value(std::int8_t{44})},
      {"i8", Value(200), Value(std::int8_t{-56})},
      {"u8", Value(-1), Value(std::uint8_t{255})},
      {"u8", Value(256 + 7), Value(std::uint8_t{7})},
      {"i16", Value(70000), Value(std::int16_t{4464})},
      {"u16", Value(-2), Value(std::uint16_t{65534})},
      {"i32", Value(std::int64_t{0x1'0000'0005}), Value(std::int32_t{5})},
      {"i32", Value(std::numeric_limits<std::int64_t>::max()), Value(std::int32_t{-1})},
      {"u32", Value(std::int64_t{-1}), Value(std::uint32_t{4294967295u})},
      {"i64", Value(std::numeric_limits<std::uint64_t>::max()), Value(std::int64_t{-1})},
      {"u64", Value(std::int8_t{-1}), Value(std::numeric_limits<std::uint64_t>::max())},
      // Reals are cut toward zero, then narrowed; out-of-range reals saturate.
      {"i32", Value(3.99), Value(std::int32_t{3})},
      {"i32", Value(-3.99), Value(std::int32_t{-3})},
      {"i64", Value(1e30), Value(std::numeric_limits<std::int64_t>::max())},
      {"i64", Value(-1e30), Value(std::numeric_limits<std::int64_t>::min())},
      {"u64", Value(1e30), Value(std::numeric_limits<std::uint64_t>::max())},
      {"i32", Value(std::nan("")), Value(std::int32_t{0})},
      {"u8", Value(true), Value(std::uint8_t{1})},
      // yes/no is an 8-bit value.
      {"flag", Value(2), Value(true)},
      {"flag", Value(256), Value(false)},
      {"flag", Value(0.5), Value(false)},
      {"flag", Value(-1), Value(true)},
      // Integers widen into reals; too large for a float is infinity.
      {"d", Value(std::int64_t{-5}), Value(-5.0)},
      {"d", Value(std::numeric_limits<std::uint64_t>::max()), Value(18446744073709551615.0)},
      {"f", Value(1e300), Value(std::numeric_limits<float>::infinity())},
      {"f", Value(true), Value(1.0f)},
  };
  for (const auto& c : cases) {
    // Names the key and the input in a failure message, since several rows share a key.
    SCOPED_TRACE(std::string(c.key) + " <- " + std::to_string(c.in.toDouble()));
    // The record is reused by all rows, so after a refused store the read would only show an
    // earlier row's value. The assertion stops there instead.
    ASSERT_EQ(setValueForKey(*rec, c.key, c.in), kKVOk);
    Value out = valueForKey(*rec, c.key);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(out.kind(), c.expected.kind());
  }
}

// For optional members null and empty are different states, and both must survive a store and a
// read. Storing null resets the optional, while storing an empty value engages it.
TEST_F(PropertyTableTest, AbsentAndEmptyStayDistinct) {
  // The optional has not been assigned yet, so the read gives null rather than an empty string.
  EXPECT_TRUE(valueForKey(*rec, "maybeText").isNull());
  ASSERT_EQ(setValueForKey(*rec, "maybeText", Value("")), kKVOk);
  ASSERT_TRUE(rec->maybeText.has_value());
  EXPECT_EQ(valueForKey(*rec, "maybeText"), Value(""));
  ASSERT_EQ(setValueForKey(*rec, "maybeText", Value()), kKVOk);
  EXPECT_FALSE(rec->maybeText.has_value());
  EXPECT_TRUE(valueForKey(*rec, "maybeText").isNull());

  // The same rule for bytes: an empty blob counts as a value, and only null removes it.
  ASSERT_EQ(setValueForKey(*rec, "maybeBlob", Value(Bytes{})), kKVOk);
  EXPECT_TRUE(rec->maybeBlob.has_value());
  ASSERT_EQ(setValueForKey(*rec, "maybeBlob", Value()), kKVOk);
  EXPECT_FALSE(rec->maybeBlob.has_value());

  // A plain string has no absent state: it reads as present, null empties it.
  EXPECT_EQ(valueForKey(*rec, "text"), Value(""));
  // Filled directly first, so that the store of null has something to empty.
  rec->text = "x";
  ASSERT_EQ(setValueForKey(*rec, "text", Value()), kKVOk);
  EXPECT_EQ(rec->text, "");

  // Object properties read as null when unset and can be cleared.
  EXPECT_TRUE(valueForKey(*rec, "child").isNull());
  // Set to a real object first, for the same reason; otherwise the member would be null before the
  // store.
  rec->child = childWithId(3);
  ASSERT_EQ(setValueForKey(*rec, "child", Value()), kKVOk);
  EXPECT_EQ(rec->child, nullptr);
}

// Order in the table is part of the contract: inherited properties come first in their own order,
// then those added by the derived class.
TEST_F(PropertyTableTest, DerivedTableHoldsBasePropertiesFirst) {
  const PropertyTable* table = ClassRegistry::shared().propertyTable("KvRecord");
  ASSERT_NE(table, nullptr);
  // Guards the three index accesses that follow.
  ASSERT_GE(table->properties().size(), 3u);
  EXPECT_EQ(table->properties()[0].name(), "baseCount");
  EXPECT_EQ(table->properties()[1].name(), "label");
  EXPECT_EQ(table->properties()[2].name(), "flag");
  // find returns null for an unknown key, so the first lookup is asserted before its result is
  // dereferenced.
  ASSERT_NE(table->find("i64"), nullptr);
  EXPECT_EQ(table->find("i64")->type(), PropertyType::Int64);
  EXPECT_EQ(table->find("maybeText")->type(), PropertyType::OptionalString);
  EXPECT_EQ(table->find("children")->type(), PropertyType::ObjectArray);

  // The base's own table does not see the derived properties.
  auto base = std::make_shared<KvBase>();
  int err = 0;
  // The lookup goes by the object's own class, so a key added for KvRecord stays unknown on a
  // KvBase.
  EXPECT_TRUE(valueForKey(*base, "flag", &err).isNull());
  EXPECT_EQ(err, kKVUnknownKey);
  EXPECT_EQ(setValueForKey(*base, "baseCount", Value(4)), kKVOk);
  EXPECT_EQ(base->baseCount, 4);
}

TEST_F(PropertyTableTest, DerivedClassMayRedeclareABaseKey) {
  // Built locally and never registered, so the shared KvRecord table keeps mapping "label" to the
  // string for other tests.
  PropertyTable table = PropertyTable::Builder<KvRecord>()
                            .inherit<KvBase>()
                            .add("label", &KvRecord::shadow)
                            .build();
  // Two entries, not three: the redeclared key takes the place of the inherited one, leaving
  // baseCount first and label second.
  ASSERT_EQ(table.properties().size(), 2u);
  EXPECT_EQ(table.properties()[1].name(), "label");
  EXPECT_EQ(table.find("label")->type(), PropertyType::Int64);
  // Goes through the local table on purpose. The integer lands in shadow, and the base's string of
  // the same key keeps its default.
  EXPECT_EQ(table.set(*rec, "label", Value(9)), kKVOk);
  EXPECT_EQ(rec->shadow, 9);
  EXPECT_EQ(rec->label, "base");
}

// A refused store must change nothing. The members are filled with recognisable values, all rows
// run against the same record, and the members are checked after the loop.
TEST_F(PropertyTableTest, FailuresAreCodesAndLeaveThePropertyAlone) {
  rec->i32 = 11;
  rec->text = "keep";
  rec->maybeText = "keep";
  rec->child = childWithId(5);
  rec->children = {childWithId(6)};
  rec->when = Date{42};
  auto other = std::make_shared<KvOther>();
  struct Case {
    const char* key;
    Value in;
    int expected;
  };
  // Null to a number or bool has its own code, kKVNilForScalar, unlike null to a string or object,
  // which clears it. Strings are not parsed into numbers, and a plain double is not taken as a
  // Date. In the children rows the first element is acceptable and the second is not, so the whole
  // array must be refused with none of it stored.
  const Case cases[] = {
      {"noSuchKey", Value(1), kKVUnknownKey},
      {"", Value(1), kKVUnknownKey},
      {"I32", Value(1), kKVUnknownKey},  // keys are case-sensitive
      {"i32", Value("12"), kKVTypeMismatch},
      {"i32", Value(Array{}), kKVTypeMismatch},
      {"i32", Value(), kKVNilForScalar},
      {"flag", Value(), kKVNilForScalar},
      {"text", Value(5), kKVTypeMismatch},
      {"maybeText", Value(Bytes{1}), kKVTypeMismatch},
      {"blob", Value("bytes"), kKVTypeMismatch},
      {"when", Value(12.0), kKVTypeMismatch},
      {"child", Value(other), kKVTypeMismatch},
      {"child", Value("child"), kKVTypeMismatch},
      {"children", Value(Array{Value(childWithId(7)), Value(other)}), kKVTypeMismatch},
      {"children", Value(Array{Value(childWithId(7)), Value()}), kKVTypeMismatch},
      {"children", Value(childWithId(7)), kKVTypeMismatch},
      {"list", Value(Dictionary{}), kKVTypeMismatch},
      {"dict", Value(Array{}), kKVTypeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(setValueForKey(*rec, c.key, c.in), c.expected);
  }
  EXPECT_EQ(rec->i32, 11);
  EXPECT_FALSE(rec->flag);
  EXPECT_EQ(rec->text, "keep");
  EXPECT_EQ(rec->maybeText, "keep");
  EXPECT_EQ(rec->child->childId, 5);
  // Still the one original child: the acceptable childWithId(7) from the mixed arrays was not
  // added.
  ASSERT_EQ(rec->children.size(), 1u);
  EXPECT_EQ(rec->children[0]->childId, 6);
  EXPECT_EQ(rec->when.secondsSince1970, 42);

  int err = 0;
  EXPECT_TRUE(valueForKey(*rec, "noSuchKey", &err).isNull());
  EXPECT_EQ(err, kKVUnknownKey);
}

// Covers two separate refusals: the lookup finds no table for the object's class, or a table is
// applied directly to an object that is not of its class.
TEST_F(PropertyTableTest, ObjectsWithoutTableOrOfAnotherClassAreRefused) {
  auto other = std::make_shared<KvOther>();  // registered without a table
  int err = 0;
  EXPECT_TRUE(valueForKey(*other, "x", &err).isNull());
  EXPECT_EQ(err, kKVNoPropertyTable);
  EXPECT_EQ(setValueForKey(*other, "x", Value(1)), kKVNoPropertyTable);

  // Deriving from a registered class is not enough for the lookup by object, which does not fall
  // back to the table of KvRecord. The same object is accepted further down when that table is
  // used directly.
  struct Unregistered : KvRecord {};
  Unregistered u;
  EXPECT_EQ(setValueForKey(u, "i32", Value(1)), kKVNoPropertyTable);

  // A table applied to an object of an unrelated class is refused, not cast.
  const PropertyTable* table = ClassRegistry::shared().propertyTable("KvRecord");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->set(*other, "i32", Value(1)), kKVWrongClass);
  // The returned value is ignored because only the code matters. err still holds
  // kKVNoPropertyTable from the first read, so the call has to replace it.
  table->get(*other, "i32", &err);
  EXPECT_EQ(err, kKVWrongClass);
  // ... while an object of a derived class is fine.
  EXPECT_EQ(table->set(u, "i32", Value(8)), kKVOk);
  EXPECT_EQ(u.i32, 8);
}

TEST_F(PropertyTableTest, ListsOfObjectsReadAsArraysOfObjects) {
  rec->children = {childWithId(1), childWithId(2)};
  Value v = valueForKey(*rec, "children");
  ASSERT_NE(v.array(), nullptr);
  ASSERT_EQ(v.array()->size(), 2u);
  // Compares pointers: the array refers to the same child objects as the member, not to copies of
  // them.
  EXPECT_EQ((*v.array())[1].objectAs<KvChild>(), rec->children[1]);
  // Null clears the list; an empty list is a present, empty value.
  ASSERT_EQ(setValueForKey(*rec, "children", Value()), kKVOk);
  EXPECT_TRUE(rec->children.empty());
  // Unlike an optional member, a cleared list does not read as null.
  EXPECT_EQ(valueForKey(*rec, "children"), Value(Array{}));
}
