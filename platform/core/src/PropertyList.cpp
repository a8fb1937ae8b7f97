/*
 * Converts Value trees to and from XML property lists, held as strings or files. Reading lets
 * tinyxml2 build a document, checks the plist root and hands its single child to a Reader, which
 * recurses through containers and records the first error. Writing runs check() over the whole
 * tree before a Printer emits anything, so the Printer can assume supported kinds, valid text and
 * dates in range. Both directions count container depth alike against kPlistMaxDepth, and each
 * text form written here has its parser here too, so a format change has to be made on both sides.
 */
#include "pf/core/PropertyList.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "pf/core/AtomicFile.h"
#include "pf/core/Unicode.h"

namespace pf::core {

namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

// ---- text helpers ----------------------------------------------------------

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result is a view into the caller's buffer and must not outlive it. All-blank text comes back
// empty, which callers use as their blank test.
std::string_view trim(std::string_view s) {
  while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
  return s;
}

// NUL is valid UTF-8, but tinyxml2 hands text back as a C string, so whatever followed it would be
// lost on reading.
bool isWritableText(std::string_view s) { return s.find('\0') == std::string_view::npos && isValidUtf8(s); }

// Escapes text for element content. Characters the XML reader would drop or
// rewrite (a carriage return, other control characters, text that is all
// white space) are written as character references so that they read back.
std::string escapeText(std::string_view s) {
  bool allSpace = !s.empty();
  for (char c : s) allSpace = allSpace && isXmlSpace(c);
  std::string out;
  out.reserve(s.size() + 8);
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        // Tab and newline stay literal unless the whole text is white space: two spaces become
        // &#32;&#32;. Bytes from 0x80 up pass through, being parts of UTF-8 sequences.
        if ((c < 0x20 && c != '\t' && c != '\n') || (allSpace) || c == 0x7F) {
          // The longest reference is &#127;, six characters plus the terminator.
          char buf[8];
          std::snprintf(buf, sizeof buf, "&#%u;", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

// ---- base64 ----------------------------------------------------------------

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Breaks the line after 76 characters, that is 19 groups or 57 input bytes. Output that fills its
// last line ends in a newline, which base64Decode skips.
std::string base64Encode(const Bytes& in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4 + in.size() / 48 + 1);
  std::size_t i = 0, lineChars = 0;
  auto put = [&](char c) {
    out += c;
    if (++lineChars == 76) {
      out += '\n';
      lineChars = 0;
    }
  };
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | in[i + 2];
    put(kB64[(v >> 18) & 63]);
    put(kB64[(v >> 12) & 63]);
    put(kB64[(v >> 6) & 63]);
    put(kB64[v & 63]);
  }
  // One or two bytes are left. The single byte 0x4D gives v = 0x4D0000, whose top digits are 19
  // and 16, hence TQ==. Two bytes fill three digits and need one '='.
  if (i < in.size()) {
    unsigned v = unsigned(in[i]) << 16;
    if (i + 1 < in.size()) v |= unsigned(in[i + 1]) << 8;
    put(kB64[(v >> 18) & 63]);
    put(kB64[(v >> 12) & 63]);
    put(i + 1 < in.size() ? kB64[(v >> 6) & 63] : '=');
    put('=');
  }
  return out;
}

int b64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// White space anywhere is skipped; padding is optional but nothing may follow it.
std::optional<Bytes> base64Decode(std::string_view s) {
  Bytes out;
  out.reserve(s.size() / 4 * 3);
  // acc is never cleared: old bits shift off the top, which is well defined for unsigned, and bits
  // tells how many low ones are still to be output.
  unsigned acc = 0;
  int bits = 0, count = 0, pad = 0;
  for (char c : s) {
    if (isXmlSpace(c)) continue;
    if (c == '=') {
      ++pad;
      continue;
    }
    int d = b64Digit(c);
    if (d < 0 || pad > 0) return std::nullopt;
    acc = (acc << 6) | unsigned(d);
    bits += 6;
    ++count;
    // Over a group of four digits bits reaches 6, 12, 10 and 8, so the first digit yields nothing
    // and the next three yield a byte each.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // A lone last digit carries six bits, too few for a byte. Two or three are enough, so TQ and
  // TQ== both decode to 0x4D.
  if (count % 4 == 1) return std::nullopt;
  if (pad > 0 && (count + pad) % 4 != 0) return std::nullopt;
  // Stops input such as ====, which passes both tests above with count 0 and pad 4.
  if (pad > 2) return std::nullopt;
  return out;
}

// ---- dates -----------------------------------------------------------------

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years run from 1 March here, so the leap day comes last and January and February belong to the
  // year before. The result is in days since 1970-01-01.
  y -= m <= 2;
  // An era is 400 years or 146097 days; subtracting 399 makes the division round down for negative
  // years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01. For 1970-01-01 era is 4, yoe 369 and
  // doy 306, so doe is 135080 and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil, using the same March-based years.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken off before dividing, so the last day of a leap year stays in its year: doe
  // 1460 gives 1459 / 365 = 3, not 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Years 1 to 9999 have a written form.
constexpr double kMinDateSeconds = -62135596800.0;  // 0001-01-01T00:00:00Z
// Exclusive. Doubles just below it lie about 31 microseconds apart, so the rounding in
// formatPlistDate cannot carry a date into year 10000.
constexpr double kMaxDateSeconds = 253402300800.0;  // 10000-01-01T00:00:00Z

// Takes exactly n digits, with no sign or space. On failure out may hold a partial number.
bool parseDigits(std::string_view s, std::size_t pos, std::size_t n, unsigned& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + unsigned(s[i] - '0');
  }
  return true;
}

// ---- reading ---------------------------------------------------------------

class Reader {
 public:
  // Set by the first fail() and then kept, so an outer level cannot hide the cause. A Reader
  // therefore serves a single parse.
  PlistError error = PlistError::None;

  // depth is the number of containers around e. Leaves do not count towards the limit, and an
  // unknown element name is Malformed.
  std::optional<Value> value(const XMLElement* e, int depth) {
    const std::string_view name = e->Name();
    if (name == "dict") return dict(e, depth + 1);
    if (name == "array") return array(e, depth + 1);
    if (name == "true" || name == "false") {
      std::string t;
      if (!text(e, t) || !trim(t).empty()) return fail();
      return Value(name == "true");
    }
    std::string t;
    if (!text(e, t)) return fail();
    if (name == "string") {
      // Strings keep their outer white space, unlike numbers and dates. tinyxml2 does not validate
      // UTF-8, so bad bytes have to be stopped here.
      if (!isValidUtf8(t)) return fail();
      return Value(std::move(t));
    }
    if (name == "integer") return integer(trim(t));
    if (name == "real") return real(trim(t));
    if (name == "date") {
      auto d = parsePlistDate(trim(t));
      if (!d) return fail();
      return Value(*d);
    }
    if (name == "data") {
      auto b = base64Decode(t);
      if (!b) return fail();
      return Value(std::move(*b));
    }
    return fail();
  }

 private:
  std::optional<Value> fail(PlistError e = PlistError::Malformed) {
    if (error == PlistError::None) error = e;
    return std::nullopt;
  }

  // The concatenated text of a leaf element; false when it holds elements.
  static bool text(const XMLElement* e, std::string& out) {
    // Comments are skipped and CDATA counts as text, so "ab", a comment and "cd" read as "abcd".
    for (const XMLNode* n = e->FirstChild(); n; n = n->NextSibling()) {
      if (n->ToElement()) return false;
      if (auto t = n->ToText()) out += t->Value();
    }
    return true;
  }

  // Non-element children of a container may only be comments or white space.
  static bool isIgnorable(const XMLNode* n) {
    if (auto t = n->ToText()) return trim(t->Value()).empty();
    return n->ToComment() != nullptr;
  }

  std::optional<Value> array(const XMLElement* e, int depth) {
    // Tested before any child is visited, which bounds the recursion between array(), dict() and
    // value().
    if (depth > kPlistMaxDepth) return fail(PlistError::TooDeep);
    Array out;
    for (const XMLNode* n = e->FirstChild(); n; n = n->NextSibling()) {
      const XMLElement* child = n->ToElement();
      if (!child) {
        if (!isIgnorable(n)) return fail();
        continue;
      }
      auto v = value(child, depth);
      if (!v) return std::nullopt;
      out.push_back(std::move(*v));
    }
    return Value(std::move(out));
  }

  std::optional<Value> dict(const XMLElement* e, int depth) {
    if (depth > kPlistMaxDepth) return fail(PlistError::TooDeep);
    Dictionary out;
    std::optional<std::string> key;
    for (const XMLNode* n = e->FirstChild(); n; n = n->NextSibling()) {
      const XMLElement* child = n->ToElement();
      if (!child) {
        if (!isIgnorable(n)) return fail();
        continue;
      }
      // While key is empty the next element must be a key; otherwise it is the value for the held
      // key.
      if (!key) {
        std::string k;
        if (std::strcmp(child->Name(), "key") != 0 || !text(child, k) || !isValidUtf8(k)) return fail();
        key = std::move(k);
        continue;
      }
      auto v = value(child, depth);
      if (!v) return std::nullopt;
      out.insert_or_assign(std::move(*key), std::move(*v));  // a repeated key: the last one holds
      // Moving the string out leaves the optional engaged, so without the reset the next key
      // element would be read as a value.
      key.reset();
    }
    if (key) return fail();  // a key without its value
    return Value(std::move(out));
  }

  // Handles the sign apart and parses the digits as unsigned, which covers -2^63 to 2^64-1.
  // Numbers outside that range fail instead of wrapping.
  std::optional<Value> integer(std::string_view t) {
    bool negative = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
      negative = t.front() == '-';
      t.remove_prefix(1);
    }
    if (t.empty() || t.front() < '0' || t.front() > '9') return fail();
    std::uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), magnitude);
    if (ec != std::errc() || ptr != t.data() + t.size()) return fail();
    if (negative) {
      // -9223372036854775808 has magnitude 2^63, one more than int64 can hold as a positive
      // number, so the negation is done in unsigned arithmetic.
      if (magnitude > (std::uint64_t{1} << 63)) return fail();
      return Value(static_cast<std::int64_t>(0 - magnitude));
    }
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return Value(magnitude);
    return Value(static_cast<std::int64_t>(magnitude));
  }

  std::optional<Value> real(std::string_view t) {
    // from_chars takes a leading minus but no plus. It ignores the locale, accepts the nan and inf
    // that realText writes, and fails on numbers beyond double's range such as 1e999.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return fail();
    double d = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (ec != std::errc() || ptr != t.data() + t.size()) return fail();
    return Value(d);
  }
};

// ---- writing ---------------------------------------------------------------

PlistError check(const Value& v, int depth) {
  // depth counts the containers around v as Reader::value does, so a tree written here stays
  // within the Reader's own limit.
  switch (v.kind()) {
    case Value::Kind::Null:
    case Value::Kind::Object: return PlistError::Unsupported;
    case Value::Kind::String: return isWritableText(*v.string()) ? PlistError::None : PlistError::Unsupported;
    case Value::Kind::Date: {
      double s = v.date()->secondsSince1970;
      return std::isfinite(s) && s >= kMinDateSeconds && s < kMaxDateSeconds ? PlistError::None
                                                                             : PlistError::Unsupported;
    }
    case Value::Kind::Array:
      if (depth + 1 > kPlistMaxDepth) return PlistError::TooDeep;
      for (const auto& item : *v.array())
        if (auto e = check(item, depth + 1); e != PlistError::None) return e;
      return PlistError::None;
    case Value::Kind::Dictionary:
      if (depth + 1 > kPlistMaxDepth) return PlistError::TooDeep;
      for (const auto& [key, item] : *v.dictionary()) {
        if (!isWritableText(key)) return PlistError::Unsupported;
        if (auto e = check(item, depth + 1); e != PlistError::None) return e;
      }
      return PlistError::None;
    // Bool, Integer, Real and Data can be written whatever their value, NaN and infinities
    // included.
    default: return PlistError::None;
  }
}

// With no FILE given, XMLPrinter collects the indented text in memory, where writePropertyList
// picks it up.
class Printer : public tinyxml2::XMLPrinter {
 public:
  Printer() : XMLPrinter(nullptr, false) {}

  // The text goes out verbatim through Write and must already be escaped; PushText would escape it
  // again. Empty text gives a self-closed element, which reads back as empty.
  void leaf(const char* name, std::string_view escaped) {
    OpenElement(name);
    if (!escaped.empty()) {
      PushText("");  // closes the start tag and keeps the text on its line
      Write(escaped.data(), escaped.size());
    }
    CloseElement();
  }

  void value(const Value& v) {
    switch (v.kind()) {
      case Value::Kind::Bool:
        OpenElement(v.toBool() ? "true" : "false");
        CloseElement();
        break;
      case Value::Kind::Integer:
        leaf("integer", v.isUnsigned() ? std::to_string(v.toUInt64()) : std::to_string(v.toInt64()));
        break;
      case Value::Kind::Real: leaf("real", realText(v.toDouble())); break;
      case Value::Kind::String: leaf("string", escapeText(*v.string())); break;
      case Value::Kind::Data: leaf("data", base64Encode(*v.data())); break;
      case Value::Kind::Date: leaf("date", formatPlistDate(*v.date())); break;
      case Value::Kind::Array:
        OpenElement("array");
        for (const auto& item : *v.array()) value(item);
        CloseElement();
        break;
      case Value::Kind::Dictionary:
        OpenElement("dict");
        for (const auto& [key, item] : *v.dictionary()) {
          leaf("key", escapeText(key));
          value(item);
        }
        CloseElement();
        break;
      default: break;  // excluded by check()
    }
  }

 private:
  // to_chars gives the shortest text that reads back as the same double, 0.1 for example. That is
  // far below 64 characters, so ec needs no test.
  static std::string realText(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, ptr);
  }
};

}  // namespace

bool isPropertyListValue(const Value& v) { return check(v, 0) == PlistError::None; }

// error may be null; otherwise it is set on every path, to None on success.
std::optional<Value> readPropertyList(std::string_view xml, PlistError* error) {
  auto fail = [&](PlistError e) -> std::optional<Value> {
    if (error) *error = e;
    return std::nullopt;
  };
  // Entities are expanded, which undoes escapeText, and white space inside strings is kept.
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  const auto rc = doc.Parse(xml.data(), xml.size());
  if (rc == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED) return fail(PlistError::TooDeep);
  if (rc != tinyxml2::XML_SUCCESS) return fail(PlistError::Malformed);

  const XMLElement* root = doc.RootElement();
  // A doctype before the root is passed over, and attributes, the version included, are not looked
  // at.
  if (!root || root->NextSiblingElement() || std::strcmp(root->Name(), "plist") != 0)
    return fail(PlistError::Malformed);
  const XMLElement* top = nullptr;
  for (const XMLNode* n = root->FirstChild(); n; n = n->NextSibling()) {
    if (const XMLElement* e = n->ToElement()) {
      if (top) return fail(PlistError::Malformed);
      top = e;
    } else if (auto t = n->ToText(); t && !trim(t->Value()).empty()) {
      return fail(PlistError::Malformed);
    }
  }
  if (!top) return fail(PlistError::Malformed);

  Reader reader;
  auto v = reader.value(top, 0);
  if (!v) return fail(reader.error == PlistError::None ? PlistError::Malformed : reader.error);
  if (error) *error = PlistError::None;
  return v;
}

std::optional<std::string> writePropertyList(const Value& v, PlistError* error) {
  const PlistError e = check(v, 0);
  if (error) *error = e;
  if (e != PlistError::None) return std::nullopt;
  Printer p;
  // The declaration has to precede the root, and the attribute must be pushed while the start tag
  // is still open.
  p.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
  p.OpenElement("plist");
  p.PushAttribute("version", "1.0");
  p.value(v);
  p.CloseElement();
  // CStrSize counts the terminating NUL, which must not end up in the string.
  return std::string(p.CStr(), static_cast<std::size_t>(p.CStrSize() - 1));
}

std::optional<Value> readPropertyListFile(const std::string& path, PlistError* error) {
  auto bytes = readWholeFile(path);
  if (!bytes) {
    if (error) *error = PlistError::Io;
    return std::nullopt;
  }
  return readPropertyList(*bytes, error);
}

// The text is complete before the file is touched, so a value that cannot be written leaves an
// existing file alone and *systemError at 0. With Io from here, *systemError holds the file
// helper's nonzero code.
PlistError writePropertyListFile(const std::string& path, const Value& v, bool atomically, unsigned mode,
                                 int* systemError) {
  if (systemError) *systemError = 0;
  PlistError e = PlistError::None;
  auto text = writePropertyList(v, &e);
  if (!text) return e;
  const int rc = atomically ? writeFileAtomically(path, *text, mode) : writeFileInPlace(path, *text, mode);
  if (systemError) *systemError = rc;
  return rc == 0 ? PlistError::None : PlistError::Io;
}

std::string formatPlistDate(const Date& date) {
  double secs = date.secondsSince1970;
  if (!std::isfinite(secs)) secs = 0;
  // Rounding down keeps the fraction positive before 1970: -0.25 splits into -1 and 750000
  // microseconds and prints as 1969-12-31T23:59:59.75Z.
  double whole = std::floor(secs);
  auto micros = static_cast<long long>(std::llround((secs - whole) * 1e6));
  // Rounding can reach a full second: 1.9999996 gives 1000000 microseconds and is carried to 2.
  if (micros >= 1000000) {
    whole += 1;
    micros -= 1000000;
  }
  const auto total = static_cast<std::int64_t>(whole);
  std::int64_t days = total / 86400;
  std::int64_t rem = total % 86400;
  // Integer division truncates toward zero, so a total of -1 gives day 0 and rem -1, corrected to
  // day -1 and 86399.
  if (rem < 0) {
    rem += 86400;
    days -= 1;
  }
  std::int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                        static_cast<long long>(rem / 3600), static_cast<long long>(rem / 60 % 60),
                        static_cast<long long>(rem % 60));
  std::string out(buf, static_cast<std::size_t>(n));
  // A nonzero micros has a nonzero digit, so the stripping ends before the point: 250000 becomes
  // .25.
  if (micros > 0) {
    std::snprintf(buf, sizeof buf, ".%06lld", micros);
    std::string frac(buf);
    while (frac.back() == '0') frac.pop_back();
    out += frac;
  }
  out += 'Z';
  return out;
}

std::optional<Date> parsePlistDate(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS[.fraction]Z
  unsigned y, mo, d, h, mi, se;
  // The length test comes first because positions up to s[19] are then read directly.
  if (s.size() < 20 || !parseDigits(s, 0, 4, y) || s[4] != '-' || !parseDigits(s, 5, 2, mo) || s[7] != '-' ||
      !parseDigits(s, 8, 2, d) || s[10] != 'T' || !parseDigits(s, 11, 2, h) || s[13] != ':' ||
      !parseDigits(s, 14, 2, mi) || s[16] != ':' || !parseDigits(s, 17, 2, se))
    return std::nullopt;
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 59) return std::nullopt;
  if (d > kDays[mo - 1] + (mo == 2 && isLeap(y) ? 1 : 0)) return std::nullopt;
  std::size_t pos = 19;
  double fraction = 0;
  if (s[pos] == '.') {
    ++pos;
    // Up to nine digits count (nanoseconds); one division keeps binary
    // fractions such as .25 exact.
    std::uint64_t digits = 0, scale = 1;
    std::size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits after the ninth are passed over without changing the result.
      if (pos - start < 9) {
        digits = digits * 10 + unsigned(s[pos] - '0');
        scale *= 10;
      }
      ++pos;
    }
    if (pos == start) return std::nullopt;
    fraction = static_cast<double>(digits) / static_cast<double>(scale);
  }
  if (pos + 1 != s.size() || s[pos] != 'Z') return std::nullopt;
  // The 64-bit day count keeps the sum signed, so earlier dates come out negative. The fraction is
  // added forward in time, matching the floor in formatPlistDate.
  const double whole = static_cast<double>(daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se);
  return Date{whole + fraction};
}

}  // namespace pf::core
