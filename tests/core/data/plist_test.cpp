/*
 * Checks the XML property list reader and writer: values go out and come back, written text is
 * compared with a fixed form, and malformed, too deep or unsupported input must end in the right
 * PlistError. A call tells its outcome twice, through the returned optional and through the error
 * argument, which it sets on success as well. Where that matters, a test first gives the error a
 * value that would be wrong. The last tests cover the date text on its own and the same format on
 * disk.
 */
#include "pf/core/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TempDir.h"
#include "pf/core/AtomicFile.h"

using namespace pf::core;

namespace {

// Gathers the values whose text form could easily lose something: integer limits, infinities, text
// of nothing but white space, empty containers and an empty key. NaN is left to a test of its own,
// because a double NaN never equals itself and the round trip compares with ==.
Value sampleOfEveryKind() {
  Bytes allBytes;
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<std::uint8_t>(i));
  Dictionary inner{{"empty array", Value(Array{})}, {"empty dict", Value(Dictionary{})}};
  Dictionary d{
      {"yes", Value(true)},
      {"no", Value(false)},
      {"int64 min", Value(std::numeric_limits<std::int64_t>::min())},
      {"int64 max", Value(std::numeric_limits<std::int64_t>::max())},
      {"uint64 max", Value(std::numeric_limits<std::uint64_t>::max())},
      {"small", Value(std::int32_t{-42})},
      {"real", Value(0.1)},
      {"tiny real", Value(-1.5e-300)},
      {"infinity", Value(std::numeric_limits<double>::infinity())},
      {"minus infinity", Value(-std::numeric_limits<double>::infinity())},
      {"text", Value("微博 <b>&amp;</b> \"quoted\" 'single' 😀")},
      {"awkward text", Value(std::string("a\r\nb\tc\x01 end "))},
      {"only spaces", Value("  \t ")},
      {"empty text", Value(std::string())},
      {"bytes", Value(allBytes)},
      {"no bytes", Value(Bytes{})},
      {"date", Value(Date{1299215167})},
      {"fractional date", Value(Date{1299215167.25})},
      {"old date", Value(Date{-62135596800.0})},
      {"nested", Value(Array{Value(1), Value(Array{Value("deep"), Value(inner)})})},
      {"", Value("empty key")},
  };
  return Value(d);
}

}  // namespace

TEST(PropertyList, RoundTripsEveryKind) {
  const Value original = sampleOfEveryKind();
  // Starts as a failure, so that None further down proves a successful write sets it.
  PlistError err = PlistError::Malformed;
  auto xml = writePropertyList(original, &err);
  ASSERT_TRUE(xml) << static_cast<int>(err);
  EXPECT_EQ(err, PlistError::None);

  auto back = readPropertyList(*xml, &err);
  ASSERT_TRUE(back) << static_cast<int>(err) << "\n" << *xml;
  EXPECT_EQ(*back, original) << *xml;

  // Equality of numbers crosses kinds; check the kinds and signs as well.
  const Value& b = *back;
  EXPECT_EQ(b["uint64 max"].kind(), Value::Kind::Integer);
  // 18446744073709551615 does not fit a signed 64-bit integer, so the reader has to choose the
  // unsigned form instead of a real or a wrapped -1.
  EXPECT_TRUE(b["uint64 max"].isUnsigned());
  EXPECT_EQ(b["uint64 max"].toUInt64(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(b["int64 min"].isUnsigned());
  EXPECT_EQ(b["int64 min"].toInt64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(b["real"].kind(), Value::Kind::Real);
  EXPECT_EQ(b["yes"].kind(), Value::Kind::Bool);
  // XML parsers turn a plain CR LF into a single LF, and XML 1.0 does not allow U+0001 at all, so
  // neither survives unless writer and reader treat them specially.
  EXPECT_EQ(*b["awkward text"].string(), std::string("a\r\nb\tc\x01 end "));
  EXPECT_EQ(*b["only spaces"].string(), "  \t ");
  // A quarter of a second is exact in binary, which makes the comparison with == sound.
  EXPECT_EQ(b["fractional date"].date()->secondsSince1970, 1299215167.25);
  EXPECT_EQ(b["bytes"].data()->size(), 256u);
}

TEST(PropertyList, NotANumberRoundTrips) {
  auto xml = writePropertyList(Value(Array{Value(std::nan(""))}));
  ASSERT_TRUE(xml);
  auto back = readPropertyList(*xml);
  ASSERT_TRUE(back);
  // Asks isnan, as no comparison with NaN is ever true.
  EXPECT_TRUE(std::isnan((*back->array())[0].toDouble()));
}

TEST(PropertyList, WrittenFormIsStable) {
  // The keys are given as b, a, c, d, e and must come out sorted, so equal dictionaries give equal
  // text. Each level is indented by four spaces, and the dict already counts as one level inside
  // plist.
  Dictionary d{{"b", Value(Date{1299215167})}, {"a", Value(std::int64_t{-5})}, {"c", Value(Bytes{'h', 'i'})},
               {"d", Value(true)}, {"e", Value("x<y")}};
  auto xml = writePropertyList(Value(d));
  ASSERT_TRUE(xml);
  EXPECT_EQ(*xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\">\n"
            "    <dict>\n"
            "        <key>a</key>\n"
            "        <integer>-5</integer>\n"
            "        <key>b</key>\n"
            "        <date>2011-03-04T05:06:07Z</date>\n"
            "        <key>c</key>\n"
            "        <data>aGk=</data>\n"
            "        <key>d</key>\n"
            "        <true/>\n"
            "        <key>e</key>\n"
            "        <string>x&lt;y</string>\n"
            "    </dict>\n"
            "</plist>\n");
}

TEST(PropertyList, ReadsHandWrittenFiles) {
  // Holds forms that the writer's fixed text above does not show: a DOCTYPE, comments, a numeric
  // character reference, a plus sign and spaces around an integer, an exponent, and base64 broken
  // over indented lines.
  const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist SYSTEM "plist.dtd">
<plist version="1.0">
<!-- settings -->
<dict>
	<key>ChannelId</key>
	<string>A&amp;B &#x5FAE;</string>
	<key>count</key>
	<integer> +17 </integer>
	<key>ratio</key><real>2.5E3</real>
	<key>blob</key>
	<data>
	aGVs
	bG8=
	</data>
	<key>list</key>
	<array>
		<!-- nothing here but a comment and a false -->
		<false/>
	</array>
	<key>count</key>
	<integer>18</integer>
</dict>
</plist>
)";
  PlistError err;
  auto v = readPropertyList(xml, &err);
  ASSERT_TRUE(v) << static_cast<int>(err);
  EXPECT_EQ(*(*v)["ChannelId"].string(), "A&B 微");
  EXPECT_EQ((*v)["count"].toInt64(), 18);  // a repeated key: the last one holds
  EXPECT_EQ((*v)["ratio"].toDouble(), 2500.0);
  // The two lines join to aGVsbG8= once the white space is skipped; the first gives "hel" and the
  // second "lo".
  EXPECT_EQ(*(*v)["blob"].data(), (Bytes{'h', 'e', 'l', 'l', 'o'}));
  // The comment inside the array adds no element.
  EXPECT_EQ((*v)["list"], Value(Array{Value(false)}));
}

TEST(PropertyList, RejectsMalformedInput) {
  // Supplies a correct outer element, so that a wrapped case can fail only through its body.
  auto wrap = [](std::string body) { return "<plist version=\"1.0\">" + body + "</plist>"; };
  struct Case {
    std::string xml;
    PlistError expected;
  };
  // Several cases sit just past a limit: 18446744073709551616 is one more than the largest
  // unsigned integer, -9223372036854775809 one less than the smallest signed one, and 2011 had no
  // 29 February. 1e999 is too large for a double and is refused, not read as infinity.
  const Case cases[] = {
      {"", PlistError::Malformed},
      {"plain text", PlistError::Malformed},
      {"<plist version=\"1.0\"><dict>", PlistError::Malformed},  // truncated
      {wrap(""), PlistError::Malformed},
      {"<dict/>", PlistError::Malformed},  // no plist element
      {wrap("<true/><false/>"), PlistError::Malformed},
      {wrap("stray<true/>"), PlistError::Malformed},
      {wrap("<true/>") + "<plist/>", PlistError::Malformed},
      {wrap("<dict><key>k</key></dict>"), PlistError::Malformed},
      {wrap("<dict><string>v</string></dict>"), PlistError::Malformed},
      {wrap("<dict><key>k<b/></key><true/></dict>"), PlistError::Malformed},
      {wrap("<array>text<true/></array>"), PlistError::Malformed},
      {wrap("<string>a<b/></string>"), PlistError::Malformed},
      {wrap("<true>yes</true>"), PlistError::Malformed},
      {wrap("<unknown/>"), PlistError::Malformed},
      {wrap("<integer>12a</integer>"), PlistError::Malformed},
      {wrap("<integer></integer>"), PlistError::Malformed},
      {wrap("<integer>0x10</integer>"), PlistError::Malformed},
      {wrap("<integer>18446744073709551616</integer>"), PlistError::Malformed},
      {wrap("<integer>-9223372036854775809</integer>"), PlistError::Malformed},
      {wrap("<real>abc</real>"), PlistError::Malformed},
      {wrap("<real>1e999</real>"), PlistError::Malformed},
      {wrap("<date>2011-02-29T00:00:00Z</date>"), PlistError::Malformed},
      {wrap("<date>2011-03-04 05:06:07</date>"), PlistError::Malformed},
      {wrap("<date>2011-03-04T24:00:00Z</date>"), PlistError::Malformed},
      {wrap("<date>2011-03-04T05:06:07.Z</date>"), PlistError::Malformed},
      {wrap("<data>@@@@</data>"), PlistError::Malformed},
      {wrap("<data>A</data>"), PlistError::Malformed},
      {wrap("<data>aGk=aGk=</data>"), PlistError::Malformed},
      {wrap("<string>\xC3\x28</string>"), PlistError::Malformed},  // bad UTF-8
      {wrap("<string>\xED\xA0\x80</string>"), PlistError::Malformed},  // a surrogate
      {wrap([] {
         std::string s;
         // One array more than allowed, each properly closed, so that the depth is the only thing
         // wrong.
         for (int i = 0; i < kPlistMaxDepth + 1; ++i) s += "<array>";
         for (int i = 0; i < kPlistMaxDepth + 1; ++i) s += "</array>";
         return s;
       }()),
       PlistError::TooDeep},
      {[] {
         // Nothing here is ever closed, yet the answer must be TooDeep: the limit has to stop the
         // reader on the way down, before it meets the missing end.
         std::string s = "<plist>";
         for (int i = 0; i < 5000; ++i) s += "<dict><key>k</key>";
         return s;
       }(),
       PlistError::TooDeep},
  };
  for (const auto& c : cases) {
    PlistError err = PlistError::None;
    auto v = readPropertyList(c.xml, &err);
    // The message is cut to 120 characters because the nested cases run to thousands.
    EXPECT_FALSE(v) << c.xml.substr(0, 120);
    EXPECT_EQ(err, c.expected) << c.xml.substr(0, 120);
  }
}

TEST(PropertyList, NestingUpToTheLimitIsRead) {
  Value v("leaf");
  // Wraps the leaf in exactly kPlistMaxDepth arrays. The leaf itself does not count as a level, so
  // this is the deepest value that passes.
  for (int i = 0; i < kPlistMaxDepth; ++i) v = Value(Array{v});
  auto xml = writePropertyList(v);
  ASSERT_TRUE(xml);
  auto back = readPropertyList(*xml);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);

  PlistError err;
  // One more array is refused by the writer as well, so it does not produce a file that the reader
  // would then reject as too deep.
  EXPECT_FALSE(writePropertyList(Value(Array{v}), &err));
  EXPECT_EQ(err, PlistError::TooDeep);
}

TEST(PropertyList, RefusesValuesWithoutAWrittenForm) {
  // An object of the program's own has no element in a property list.
  struct Thing : Object {};
  // A refusal can come from deep inside: one null in an array or one badly encoded key spoils the
  // whole value. The string with a NUL is given its length, 10, because the literal would
  // otherwise end after "nul". The last date is one second after 9999-12-31T23:59:59, the latest
  // time that four year digits can hold.
  const Value cases[] = {
      Value(),
      Value(std::make_shared<Thing>()),
      Value(std::string("nul\0inside", 10)),
      Value(std::string("\xFF\xFE")),
      Value(Array{Value(1), Value()}),
      Value(Dictionary{{std::string("\xC0\x80"), Value(1)}}),
      Value(Date{std::numeric_limits<double>::infinity()}),
      Value(Date{253402300800.0}),  // year 10000
  };
  for (const auto& v : cases) {
    PlistError err = PlistError::None;
    EXPECT_FALSE(writePropertyList(v, &err));
    EXPECT_EQ(err, PlistError::Unsupported);
    // The check without writing must agree with the writer on the same values.
    EXPECT_FALSE(isPropertyListValue(v));
  }
}

TEST(PropertyList, DatesInTheirTextForm) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Each pair is tried in both directions. Times before 1970 round down to the whole second: -0.25
  // is second -1 plus 0.75, hence 23:59:59.75 and not a negative fraction. 2000 is a leap year
  // although it ends a century.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1299215167, "2011-03-04T05:06:07Z"},
      {951868799, "2000-02-29T23:59:59Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {-0.25, "1969-12-31T23:59:59.75Z"},
      {0.5, "1970-01-01T00:00:00.5Z"},
      {-62135596800.0, "0001-01-01T00:00:00Z"},
      {253402300799.0, "9999-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatPlistDate(Date{c.seconds}), c.text);
    auto parsed = parsePlistDate(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(parsed->secondsSince1970, c.seconds) << c.text;
  }
  // More than nine fraction digits are accepted. A double of this size moves in steps of about
  // 0.00000024, so the digits after the ninth do not show in the result.
  EXPECT_EQ(parsePlistDate("2011-03-04T05:06:07.123456789999Z")->secondsSince1970, 1299215167.123456789);
}

TEST(PropertyList, FilesAtomicAndInPlace) {
  TempDir dir;
  const std::string path = dir / "list.plist";
  PlistError err;
  // A missing file is reported as Io, which keeps it apart from a file that exists but cannot be
  // parsed.
  EXPECT_FALSE(readPropertyListFile(path, &err));
  EXPECT_EQ(err, PlistError::Io);

  const Value v(Dictionary{{"k", Value(Array{Value(1), Value("two")})}});
  // The second pass writes in place over the file left by the first, so that way is tried on an
  // existing file.
  for (bool atomically : {true, false}) {
    ASSERT_EQ(writePropertyListFile(path, v, atomically), PlistError::None);
    auto back = readPropertyListFile(path, &err);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, v);
  }
  // The writer does not make missing folders.
  EXPECT_EQ(writePropertyListFile(dir / "missing-folder/x.plist", v), PlistError::Io);
  EXPECT_EQ(writePropertyListFile(path, Value()), PlistError::Unsupported);
}
