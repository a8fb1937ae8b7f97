/*
 * Checks how a Value stores, compares and converts what it holds, from null and empty contents to
 * integers, containers, shared objects and reals. The tests share no state and can run in any
 * order. Two of them run a table through toInt64 and toUInt64 side by side, since the two must
 * agree on the bits of a negative number.
 */
#include "pf/core/Value.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pf::core;

TEST(Value, AbsentDiffersFromEmpty) {
  Value absent;
  Value emptyText(std::string{});
  Value emptyList(Array{});
  EXPECT_TRUE(absent.isNull());
  EXPECT_FALSE(emptyText.isNull());
  EXPECT_FALSE(emptyList.isNull());
  EXPECT_NE(absent, emptyText);
  EXPECT_NE(emptyText, emptyList);
}

TEST(Value, IntegersKeepWidthAndFullRange) {
  struct Case { Value v; Value::IntWidth w; std::int64_t s; std::uint64_t u; };
  // Signed inputs sign-extend, so int8 -1 reads as ~0ull; UINT64_MAX reads as -1 when signed
  // instead of being clamped.
  const Case cases[] = {
      {Value(std::int8_t{-1}), Value::IntWidth::I8, -1, ~0ull},
      {Value(std::uint8_t{255}), Value::IntWidth::U8, 255, 255},
      {Value(std::int16_t{-32768}), Value::IntWidth::I16, -32768, static_cast<std::uint64_t>(-32768LL)},
      {Value(std::int32_t{2147483647}), Value::IntWidth::I32, 2147483647, 2147483647},
      {Value(std::int64_t{INT64_MIN}), Value::IntWidth::I64, INT64_MIN, 1ull << 63},
      {Value(std::uint64_t{UINT64_MAX}), Value::IntWidth::U64, -1, UINT64_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.kind(), Value::Kind::Integer);
    EXPECT_EQ(c.v.intWidth(), c.w);
    EXPECT_EQ(c.v.toInt64(), c.s);
    EXPECT_EQ(c.v.toUInt64(), c.u);
  }
  // Equality goes by number, not by bits: these two share one 64-bit pattern yet differ.
  EXPECT_NE(Value(std::uint64_t{UINT64_MAX}), Value(std::int64_t{-1}));
  EXPECT_EQ(Value(3), Value(3.0));
}

TEST(Value, ContainersCopyOnWrite) {
  Value a(Array{Value(1), Value("x")});
  Value b = a;
  // The first write must detach b, or a would grow to three elements too.
  b.mutableArray().push_back(Value(true));
  EXPECT_EQ(a.array()->size(), 2u);
  EXPECT_EQ(b.array()->size(), 3u);

  Value d;
  d.mutableDictionary()["k"] = Value("v");
  EXPECT_EQ(*d["k"].string(), "v");
  EXPECT_TRUE(d["missing"].isNull());
}

TEST(Value, ObjectsAreSharedReferences) {
  struct Thing : Object { int n = 7; };
  auto t = std::make_shared<Thing>();
  Value v(t);
  EXPECT_EQ(v.kind(), Value::Kind::Object);
  EXPECT_EQ(v.objectAs<Thing>()->n, 7);
  EXPECT_EQ(v, Value(t));
  EXPECT_TRUE(Value(ObjectRef{}).isNull());
}

TEST(Value, RealsOutsideTheIntegerRangeSaturate) {
  struct Case { double d; std::int64_t s; std::uint64_t u; };
  // Reals clamp where integers wrap. The last row is 2^64 - 2048, which still fits unsigned, so
  // only toInt64 saturates.
  const Case cases[] = {
      {1e300, INT64_MAX, UINT64_MAX},
      {-1e300, INT64_MIN, static_cast<std::uint64_t>(INT64_MIN)},
      {std::nan(""), 0, 0},
      {-2.9, -2, static_cast<std::uint64_t>(-2LL)},
      {18446744073709549568.0, INT64_MAX, 18446744073709549568ull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Value(c.d).toInt64(), c.s) << c.d;
    EXPECT_EQ(Value(c.d).toUInt64(), c.u) << c.d;
  }
}
