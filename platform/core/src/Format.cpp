/*
 * Expands printf-style formats from a list of typed values instead of C variadic arguments, and
 * renders values as readable text. The formatter copies literal text, parses each conversion into
 * a Directive, and then picks the output path by conversion letter. Text is cut and padded here by
 * characters, while numbers go to snprintf with a format rebuilt from the Directive. An argument
 * that is absent or of the wrong kind prints as "(null)", so snprintf only ever sees a value of
 * the type its format names.
 */
#include "pf/core/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

#include "pf/core/Object.h"
#include "pf/core/Unicode.h"

namespace pf::core {

namespace {

constexpr std::string_view kNullText = "(null)";

// Byte length of the first `maxChars` characters of UTF-8 text, and how many
// characters that is.
std::size_t prefixBytes(std::string_view s, std::size_t maxChars, std::size_t* chars) {
  std::size_t i = 0, n = 0;
  while (i < s.size() && n < maxChars) {
    // The first byte is taken whatever it is, so a stray continuation byte still moves the loop
    // on. For "éa" with a limit of 1 this returns 2 bytes and 1 character.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++n;
  }
  if (chars) *chars = n;
  return i;
}

std::string describeReal(double d) {
  // Handled apart from to_chars so that a NaN prints the same whatever its sign.
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, such
  // as "0.1".
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::string describeDate(const Date& date) {
  // Rounds down rather than toward zero: -0.5 becomes -1 and prints as 1969-12-31 23:59:59.
  double secs = std::floor(date.secondsSince1970);
  // These limits lie near the years 5 and 9892, which keeps the year within four digits. NaN fails
  // the comparison too, so it never reaches the integer cast.
  if (!(secs > -6.2e10 && secs < 2.5e11)) return describeReal(date.secondsSince1970);
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// Writes v at the current position and recurses into containers. Only lines after the first are
// indented here: at indent 1, elements start at column 8 and the closing bracket at column 4.
void describeInto(std::string& out, const Value& v, int indent) {
  static const char* const kHex = "0123456789abcdef";
  const std::string pad(static_cast<std::size_t>(indent) * 4, ' ');
  switch (v.kind()) {
    case Value::Kind::Null: out += kNullText; return;
    case Value::Kind::Bool: out += v.toBool() ? "1" : "0"; return;
    case Value::Kind::Integer:
      out += v.isUnsigned() ? std::to_string(v.toUInt64()) : std::to_string(v.toInt64());
      return;
    case Value::Kind::Real: out += describeReal(v.toDouble()); return;
    // Strings are written without quotes or escapes, so the result is for reading and not for
    // parsing back.
    case Value::Kind::String: out += *v.string(); return;
    case Value::Kind::Data: {
      out += '<';
      const Bytes& b = *v.data();
      for (std::size_t i = 0; i < b.size(); ++i) {
        // Groups the bytes by four: 01 to 06 print as <01020304 0506>.
        if (i && i % 4 == 0) out += ' ';
        out += kHex[b[i] >> 4];
        out += kHex[b[i] & 15];
      }
      out += '>';
      return;
    }
    case Value::Kind::Date: out += describeDate(*v.date()); return;
    case Value::Kind::Array: {
      const Array& a = *v.array();
      out += "(";
      for (std::size_t i = 0; i < a.size(); ++i) {
        out += '\n';
        out += pad;
        out += "    ";
        describeInto(out, a[i], indent + 1);
        // Arrays put commas between elements, while dictionaries end every entry with a semicolon.
        if (i + 1 < a.size()) out += ",";
      }
      out += '\n';
      out += pad;
      out += ')';
      return;
    }
    case Value::Kind::Dictionary: {
      out += "{";
      for (const auto& [k, e] : *v.dictionary()) {
        out += '\n';
        out += pad;
        out += "    ";
        out += k;
        out += " = ";
        describeInto(out, e, indent + 1);
        out += ";";
      }
      out += '\n';
      out += pad;
      out += '}';
      return;
    }
    case Value::Kind::Object: {
      const ObjectRef& o = *v.object();
      std::string_view name = o->className();
      char addr[32];
      std::snprintf(addr, sizeof addr, "%p", static_cast<const void*>(o.get()));
      out += "<";
      out += name.empty() ? std::string_view("Object") : name;
      out += ": ";
      out += addr;
      out += ">";
      return;
    }
  }
}

enum class Length { None, Char, Short, Long, LongLong, Size, Max, PtrDiff, LongDouble };

// Precision needs -1 for "none" because 0 is meaningful: it cuts text to nothing and drops the
// decimals of %f.
struct Directive {
  bool minus = false, plus = false, space = false, hash = false, zero = false;
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  Length length = Length::None;
  char conv = 0;
};

// Pads `text` (of `chars` characters) to the dir's width with spaces.
void appendPadded(std::string& out, std::string_view text, std::size_t chars, const Directive& dir) {
  // Width counts characters, not bytes: "é" in a width of 3 gets two spaces although it takes two
  // bytes. The zero flag has no effect on this path.
  std::size_t width = dir.width > 0 ? static_cast<std::size_t>(dir.width) : 0;
  std::size_t fill = width > chars ? width - chars : 0;
  if (!dir.minus) out.append(fill, ' ');
  out += text;
  if (dir.minus) out.append(fill, ' ');
}

void appendText(std::string& out, std::string_view text, const Directive& dir) {
  std::size_t chars = 0;
  std::size_t limit = dir.precision >= 0 ? static_cast<std::size_t>(dir.precision) : std::string_view::npos;
  // Precision is a limit in characters, so "%.2s" of "héllo" gives "hé" and never splits a
  // multibyte sequence.
  std::size_t bytes = prefixBytes(text, limit, &chars);
  appendPadded(out, text.substr(0, bytes), chars, dir);
}

// The length modifier comes from the caller and not from dir, since it has to match the type
// really passed to snprintf: "%05hd" is rebuilt as "%05lld".
std::string cFormatOf(const Directive& dir, const char* length, char conv) {
  std::string f = "%";
  if (dir.minus) f += '-';
  if (dir.plus) f += '+';
  if (dir.space) f += ' ';
  if (dir.hash) f += '#';
  if (dir.zero) f += '0';
  if (dir.width >= 0) f += std::to_string(dir.width);
  if (dir.precision >= 0) {
    f += '.';
    f += std::to_string(dir.precision);
  }
  f += length;
  f += conv;
  return f;
}

// Runs snprintf with a format we built ourselves from a parsed dir.
template <class T>
void appendC(std::string& out, const std::string& cformat, T value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, cformat.c_str(), value);
  if (n < 0) return;
  // snprintf returns the full length without the terminator, so 127 characters still fit and 128
  // need the second pass with an exact buffer.
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.append(small, static_cast<std::size_t>(n));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), cformat.c_str(), value);
  out.append(big.data(), static_cast<std::size_t>(n));
}

// A number as an integer conversion reads it (64 bits; reals cut toward zero).
std::optional<std::uint64_t> integerArg(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Bool:
    case Value::Kind::Integer: return v.toUInt64();
    case Value::Kind::Real: {
      double d = v.toDouble();
      if (std::isnan(d)) return 0;
      // Converting a double outside the target range is undefined, so values are clamped first.
      // From 2^63 up to 2^64 they go straight to unsigned; beyond that they become the maximum.
      if (d >= 9223372036854775808.0) return d >= 18446744073709551616.0 ? ~0ull : static_cast<std::uint64_t>(d);
      if (d < -9223372036854775808.0) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min());
      // Negative values pass through the signed type, because converting them directly to unsigned
      // is undefined: -1.9 becomes -1 and then all bits set.
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
    }
    // Strings are not parsed as numbers, so "%d" with the text "12" prints "(null)".
    default: return std::nullopt;
  }
}

// Keeps the low bits that a C argument of this length would have: 300 printed with %hhd is 44, and
// 4294967295 with %d is -1. Long and wider lengths keep all 64 bits.
std::int64_t narrowSigned(std::uint64_t bits, Length len) {
  switch (len) {
    case Length::Char: return static_cast<std::int8_t>(bits);
    case Length::Short: return static_cast<std::int16_t>(bits);
    case Length::None: return static_cast<std::int32_t>(bits);
    default: return static_cast<std::int64_t>(bits);
  }
}

std::uint64_t narrowUnsigned(std::uint64_t bits, Length len) {
  switch (len) {
    case Length::Char: return static_cast<std::uint8_t>(bits);
    case Length::Short: return static_cast<std::uint16_t>(bits);
    case Length::None: return static_cast<std::uint32_t>(bits);
    default: return bits;
  }
}

// Compared as 64-bit before the cast, so a huge number cannot wrap to a small or negative int.
int clampWidth(std::uint64_t n) { return n > static_cast<std::uint64_t>(kFormatMaxWidth) ? kFormatMaxWidth : static_cast<int>(n); }

// Reads decimal digits at s[i...]; nullopt when there are none.
std::optional<std::uint64_t> readNumber(std::string_view s, std::size_t& i) {
  std::size_t start = i;
  std::uint64_t n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Digits past this point are consumed but no longer counted, so n stays below 10^10 and cannot
    // overflow however long the run is.
    if (n < 1000000000ull) n = n * 10 + static_cast<std::uint64_t>(s[i] - '0');
    ++i;
  }
  if (i == start) return std::nullopt;
  return n;
}

// Works for a single run, which moves the result out. It holds only views, so the format and the
// arguments must outlive it.
class Formatter {
 public:
  Formatter(std::string_view fmt, std::span<const Value> args) : fmt_(fmt), args_(args) {}

  std::string run() {
    std::size_t i = 0;
    while (i < fmt_.size()) {
      std::size_t pct = fmt_.find('%', i);
      if (pct == std::string_view::npos) {
        out_ += fmt_.substr(i);
        break;
      }
      out_ += fmt_.substr(i, pct - i);
      i = conversion(pct);
    }
    return std::move(out_);
  }

 private:
  const Value* nextArg() {
    // The counter moves even past the end, where every further request gives null.
    std::size_t k = next_++;
    return k < args_.size() ? &args_[k] : nullptr;
  }
  const Value* argAt(std::uint64_t position) {
    // Positions start at 1 and leave next_ alone, so "%2$@ %@" with a and b prints "b a".
    return position >= 1 && position <= args_.size() ? &args_[position - 1] : nullptr;
  }

  // Handles the conversion starting at fmt_[start] == '%'; returns the index after it.
  std::size_t conversion(std::size_t start) {
    std::size_t i = start + 1;
    Directive dir;
    std::optional<std::uint64_t> position;

    // "n$" right after the percent sign.
    {
      // Tries the digits on a copy of the index; in "%5d" no dollar sign follows, so the 5 is read
      // again below as the width.
      std::size_t j = i;
      auto n = readNumber(fmt_, j);
      if (n && j < fmt_.size() && fmt_[j] == '$') {
        position = *n;
        i = j + 1;
      }
    }
    // Flags may come in any order and repeat. A leading 0 is taken here, so "%05d" means zero
    // padding with width 5.
    for (; i < fmt_.size(); ++i) {
      char c = fmt_[i];
      if (c == '-') dir.minus = true;
      else if (c == '+') dir.plus = true;
      else if (c == ' ') dir.space = true;
      else if (c == '#') dir.hash = true;
      else if (c == '0') dir.zero = true;
      else if (c == '\'') continue;  // grouping: none in this locale
      else break;
    }
    if (i < fmt_.size() && fmt_[i] == '*') {
      ++i;
      starArgument(dir, false);
    } else if (auto w = readNumber(fmt_, i)) {
      dir.width = clampWidth(*w);
    }
    if (i < fmt_.size() && fmt_[i] == '.') {
      ++i;
      if (i < fmt_.size() && fmt_[i] == '*') {
        ++i;
        starArgument(dir, true);
      } else {
        auto p = readNumber(fmt_, i);
        // A dot without digits means precision 0, as in C.
        dir.precision = p ? clampWidth(*p) : 0;
      }
    }
    if (i < fmt_.size()) {
      switch (fmt_[i]) {
        case 'h':
          ++i;
          dir.length = Length::Short;
          if (i < fmt_.size() && fmt_[i] == 'h') ++i, dir.length = Length::Char;
          break;
        case 'l':
          ++i;
          dir.length = Length::Long;
          if (i < fmt_.size() && fmt_[i] == 'l') ++i, dir.length = Length::LongLong;
          break;
        case 'q': ++i, dir.length = Length::LongLong; break;
        case 'j': ++i, dir.length = Length::Max; break;
        case 'z': ++i, dir.length = Length::Size; break;
        case 't': ++i, dir.length = Length::PtrDiff; break;
        case 'L': ++i, dir.length = Length::LongDouble; break;
        default: break;
      }
    }
    if (i >= fmt_.size()) {
      out_ += fmt_.substr(start);  // an unfinished conversion stays as written
      return fmt_.size();
    }
    dir.conv = fmt_[i++];
    // Writes a bare percent sign; flags and width given with it are dropped.
    if (dir.conv == '%') {
      out_ += '%';
      return i;
    }
    if (std::string_view("@diuoxXfFeEgGaAsScCp").find(dir.conv) == std::string_view::npos) {
      out_ += fmt_.substr(start, i - start);  // unknown: copied, no argument taken
      return i;
    }
    const Value* arg = position ? argAt(*position) : nextArg();
    apply(dir, arg);
    return i;
  }

  // A '*' width or precision takes the next argument, which must be a number.
  void starArgument(Directive& dir, bool precision) {
    const Value* a = nextArg();
    auto n = a ? integerArg(*a) : std::nullopt;
    // A missing or non-numeric argument leaves the setting at none, but it has still been used up.
    if (!n) return;
    auto v = static_cast<std::int32_t>(*n);
    if (precision) {
      // A negative precision counts as none given.
      dir.precision = v < 0 ? -1 : clampWidth(static_cast<std::uint64_t>(v));
    } else if (v < 0) {
      dir.minus = true;
      // A width of -5 means left-aligned in 5 columns. The value is widened before negation
      // because the smallest 32-bit integer has no positive counterpart.
      dir.width = clampWidth(static_cast<std::uint64_t>(-static_cast<std::int64_t>(v)));
    } else {
      dir.width = clampWidth(static_cast<std::uint64_t>(v));
    }
  }

  void mismatch(const Directive& dir) {
    Directive plain = dir;
    // Precision is dropped so that "%.2d" does not cut the marker to "(n"; the width still
    // applies.
    plain.precision = -1;
    appendText(out_, kNullText, plain);
  }

  void apply(const Directive& dir, const Value* arg) {
    if (!arg) return mismatch(dir);
    switch (dir.conv) {
      case '@': {
        // Goes straight to the text without building a description; other kinds, containers
        // included, are described first and then cut and padded as one string.
        if (const std::string* s = arg->string()) return appendText(out_, *s, dir);
        return appendText(out_, describe(*arg), dir);
      }
      case 's':
      case 'S': {
        const std::string* s = arg->string();
        // Unlike %@, this accepts only strings, so a number prints as "(null)".
        if (!s) return mismatch(dir);
        return appendText(out_, *s, dir);
      }
      case 'c':
      case 'C': {
        auto n = integerArg(*arg);
        if (!n) return mismatch(dir);
        // Plain %c keeps the low byte, while %lc and %C take the number as a whole code point.
        std::uint32_t cp = (dir.conv == 'c' && dir.length != Length::Long) ? static_cast<std::uint8_t>(*n)
                                                                              : static_cast<std::uint32_t>(*n);
        std::string ch;
        appendUtf8(ch, cp);
        // Counted as one character whatever its UTF-8 length, so the padding comes out right.
        return appendPadded(out_, ch, 1, dir);
      }
      case 'p': {
        const ObjectRef* o = arg->object();
        // A null value is allowed and prints as a null pointer; other kinds that are not objects
        // are a mismatch.
        if (!o && !arg->isNull()) return mismatch(dir);
        Directive s = dir;
        s.precision = -1;
        return appendC(out_, cFormatOf(s, "", 'p'), o ? static_cast<const void*>(o->get()) : nullptr);
      }
      case 'd':
      case 'i': {
        auto n = integerArg(*arg);
        if (!n) return mismatch(dir);
        // Narrowing happens first, then the value is always passed as long long to match the "ll"
        // in the format.
        return appendC(out_, cFormatOf(dir, "ll", 'd'), static_cast<long long>(narrowSigned(*n, dir.length)));
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        auto n = integerArg(*arg);
        if (!n) return mismatch(dir);
        return appendC(out_, cFormatOf(dir, "ll", dir.conv),
                       static_cast<unsigned long long>(narrowUnsigned(*n, dir.length)));
      }
      default: {  // reals
        if (!arg->isNumber()) return mismatch(dir);
        // The length is left out even for %Lf, since the argument is a double and "L" would make
        // snprintf read a long double.
        return appendC(out_, cFormatOf(dir, "", dir.conv), arg->toDouble());
      }
    }
  }

  std::string_view fmt_;
  std::span<const Value> args_;
  std::size_t next_ = 0;
  std::string out_;
};

}  // namespace

std::string describe(const Value& v) {
  std::string out;
  describeInto(out, v, 0);
  return out;
}

std::string formatString(std::string_view format, std::span<const Value> args) {
  return Formatter(format, args).run();
}

std::string formatString(std::string_view format, std::initializer_list<Value> args) {
  // The span borrows the list's storage, which lasts until run() has returned the finished string.
  return Formatter(format, std::span<const Value>(args.begin(), args.size())).run();
}

}  // namespace pf::core
