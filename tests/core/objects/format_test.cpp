/*
 * Checks a printf-like formatter that takes its arguments as Values, so a wrong or missing
 * argument prints "(null)" instead of being misread. The table drives formatString with a list of
 * arguments, while the variadic format turns plain C++ arguments into Values first. The remaining
 * tests cover the cap on width and precision and the text that stands for an object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "pf/core/ClassRegistry.h"
#include "pf/core/Format.h"

using namespace pf::core;

namespace {
struct Case {
  const char* format;
  std::vector<Value> args;
  const char* expected;
};

class FmtObject : public Object {};
}  // namespace

TEST(Format, ConversionsTable) {
  // The magnitude of this value does not fit in int64, so code that negated it before printing
  // digits would overflow.
  constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
  // Integers are cut to the width of the conversion: under %d, 0x100000005 keeps its low 32 bits,
  // 5; under %hd, 70000 - 65536 gives 4464; under %hhd, 200 - 256 gives -56. Reals round from
  // their exact binary value, with ties to even, so 2.5 under %.0f gives 2 and 2.25 at one decimal
  // gives 2.2. A star takes its argument before the value does, and a negative star width aligns
  // left: -4 with 7 gives "7" and three spaces.
  const Case cases[] = {
      // The client description: five texts.
      {"%@|%@|%@_%@|%@|NA|NA|N|NA", {Value("2.1.0"), Value("iPad2,1"), Value("iPhone OS"), Value("5.1"), Value("DEV-1")},
       "2.1.0|iPad2,1|iPhone OS_5.1|DEV-1|NA|NA|N|NA"},
      {"%lld|%@|%@|%@", {Value(i64min), Value("u1"), Value(std::int64_t{42}), Value("u2")},
       "-9223372036854775808|u1|42|u2"},
      {"%lld", {Value(i64min)}, "-9223372036854775808"},
      {"%qd %ld %llu", {Value(-1), Value(std::int64_t{1} << 40), Value(std::numeric_limits<std::uint64_t>::max())},
       "-1 1099511627776 18446744073709551615"},
      // Integers are read at the width of their length modifier.
      {"%d", {Value(std::int64_t{0x1'0000'0005})}, "5"},
      {"%d %i", {Value(std::int64_t{2147483648})}, "-2147483648 (null)"},
      {"%hd %hhd %hhu", {Value(70000), Value(200), Value(-1)}, "4464 -56 255"},
      {"%u %x %X %o", {Value(-1), Value(255), Value(255), Value(8)}, "4294967295 ff FF 10"},
      {"%lx %#x %#o", {Value(std::int64_t{-1}), Value(255), Value(8)}, "ffffffffffffffff 0xff 010"},
      // Widths, precision, flags.
      {"[%5d][%-5d][%05d][%+d][% d]", {Value(42), Value(42), Value(-42), Value(7), Value(7)},
       "[   42][42   ][-0042][+7][ 7]"},
      {"[%.3d][%8.3f][%-8.2f]", {Value(5), Value(3.14159), Value(2.5)}, "[005][   3.142][2.50    ]"},
      {"%f %.0f %.2f %e %g %g %G", {Value(1.5), Value(2.5), Value(-0.005), Value(12345.678), Value(0.0001),
                                    Value(1e20), Value(1e-10)},
       "1.500000 2 -0.01 1.234568e+04 0.0001 1e+20 1E-10"},
      {"%*d|%-*d|%.*f", {Value(4), Value(7), Value(3), Value(8), Value(1), Value(2.25)}, "   7|8  |2.2"},
      {"%*d", {Value(-4), Value(7)}, "7   "},
      // Numbers cross between integer and real conversions.
      {"%d %f %d", {Value(3.99), Value(2), Value(true)}, "3 2.000000 1"},
      // Texts: %s and %@, with width and precision counted in characters.
      {"%s and %@", {Value("微博"), Value("客户端")}, "微博 and 客户端"},
      {"[%6@][%-4s][%.2@]", {Value("微博"), Value("ab"), Value("微博客户端")}, "[    微博][ab  ][微博]"},
      {"%c%c%C", {Value(72), Value(105), Value(0x5FAE)}, "Hi微"},
      // %@ describes every kind.
      {"%@ %@ %@ %@ %@", {Value(true), Value(false), Value(std::uint64_t{18446744073709551615ull}), Value(0.1),
                          Value(215.0)},
       "1 0 18446744073709551615 0.1 215"},
      {"%@|%@|%@", {Value(1e20), Value(-0.5), Value(Bytes{0xde, 0xad, 0xbe, 0xef, 0x01})},
       "1e+20|-0.5|<deadbeef 01>"},
      {"%@", {Value(Date{1300000000})}, "2011-03-13 07:06:40 +0000"},
      {"%@", {Value(Array{Value(1), Value("a")})}, "(\n    1,\n    a\n)"},
      {"%@", {Value(Dictionary{{"k", Value(Array{Value(2)})}})}, "{\n    k = (\n        2\n    );\n}"},
      {"%@", {Value()}, "(null)"},
      // Positional arguments, in any order and repeated.
      {"%2$@ %1$@ %2$@", {Value("a"), Value("b")}, "b a b"},
      {"%2$lld-%1$05.1f", {Value(2.25), Value(i64min)}, "-9223372036854775808-002.2"},
      // Escapes, unknown and unfinished conversions.
      {"100%% %k %n done %", {}, "100% %k %n done %"},
      {"%5%|", {}, "%|"},
      {"", {Value(1)}, ""},
      {"no conversions", {Value(1)}, "no conversions"},
      // Mismatched and missing arguments print "(null)", padded like text.
      {"%d|%s|%f|%c", {Value("x"), Value(5), Value("y"), Value(Array{})}, "(null)|(null)|(null)|(null)"},
      {"%@ %@ %@", {Value("only")}, "only (null) (null)"},
      {"[%8d][%-8s]", {}, "[  (null)][(null)  ]"},
      {"%3$@ %0$@", {Value("a")}, "(null) (null)"},
      {"%.1s", {}, "(null)"},
  };
  // Text width counts characters, not bytes: two Chinese characters under %6@ get four spaces.
  // Precision cuts text but not the "(null)" placeholder, so %.1s without an argument prints it
  // whole. Positions count from 1, which makes %0$@ a missing argument.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(formatString(c.format, std::span<const Value>(c.args)), c.expected);
  }
}

TEST(Format, VariadicFormKeepsArgumentKinds) {
  EXPECT_EQ(format("%@|%d|%s|%.1f", std::string("a"), 5, "b", 1.25), "a|5|b|1.2");
  EXPECT_EQ(format("%lld", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(formatString("%@-%@", {Value("x"), Value(2)}), "x-2");
  EXPECT_EQ(format("plain"), "plain");
}

TEST(Format, HugeWidthsAreCapped) {
  // Neither conversion can print a bar, so its position measures the first one and the rest of the
  // text measures the second.
  std::string out = formatString("%999999999d|%.999999999f", {Value(1), Value(1.0)});
  auto bar = out.find('|');
  ASSERT_NE(bar, std::string::npos);
  EXPECT_EQ(bar, static_cast<std::size_t>(kFormatMaxWidth));
  EXPECT_EQ(out.size() - bar - 1, static_cast<std::size_t>(kFormatMaxWidth) + 2);  // "1." and the digits
}

TEST(Format, ObjectsDescribeWithTheirClassName) {
  // Registration has to come first, since the description takes its name from the registry.
  ASSERT_EQ(registerClass<FmtObject>("FmtObject"), kRegistryOk);
  auto o = std::make_shared<FmtObject>();
  std::string s = formatString("%@", {Value(o)});
  // The address differs from run to run, so only the start and the closing bracket are compared.
  EXPECT_EQ(s.rfind("<FmtObject: 0x", 0), 0u) << s;
  EXPECT_EQ(s.back(), '>');
  // %s accepts text only; an object counts as a mismatch there, although %@ describes it.
  EXPECT_EQ(formatString("%s", {Value(o)}), "(null)");
}
