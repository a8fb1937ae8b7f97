/*
 * Parses text made of `key = value;` entries, with comments and quoted or bare tokens, into a
 * table. The parser moves a single position forward through the text; run() drives it entry by
 * entry, and the first error discards the whole table and reports its line.
 */
#include "pf/core/StringsFile.h"

#include "pf/core/Unicode.h"

namespace pf::core {

namespace {

// Since '/' counts, a comment can start only between tokens: the bare word a//b is one token.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
}

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
  }

  // Empty text gives an empty table, and for a repeated key the last value wins.
  std::optional<StringsTable> run(std::string* error) {
    StringsTable table;
    for (;;) {
      if (!skipSpace()) return fail(error, "unterminated comment");
      if (pos_ >= s_.size()) return table;
      std::string key, value;
      if (!token(key)) return fail(error, "expected a key");
      if (!skipSpace()) return fail(error, "unterminated comment");
      if (!take('=')) return fail(error, "expected '='");
      if (!skipSpace()) return fail(error, "unterminated comment");
      if (!token(value)) return fail(error, "expected a value");
      if (!skipSpace()) return fail(error, "unterminated comment");
      if (!take(';')) return fail(error, "expected ';'");
      table.insert_or_assign(std::move(key), std::move(value));
    }
  }

 private:
  std::optional<StringsTable> fail(std::string* error, const char* what) {
    if (error) {
      std::size_t line = 1;
      for (std::size_t i = 0; i < pos_ && i < s_.size(); ++i) line += s_[i] == '\n';
      *error = "line " + std::to_string(line) + ": " + what;
    }
    return std::nullopt;
  }

  bool take(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Skips white space and comments; false on an unterminated block comment.
  bool skipSpace() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (s_.compare(pos_, 2, "//") == 0) {
        auto nl = s_.find('\n', pos_);
        pos_ = nl == std::string_view::npos ? s_.size() : nl + 1;
      } else if (s_.compare(pos_, 2, "/*") == 0) {
        auto end = s_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) return false;
        pos_ = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  // A bare token needs at least one character, while a quoted one may be empty.
  bool token(std::string& out) {
    if (pos_ >= s_.size()) return false;
    if (s_[pos_] == '"') return quoted(out);
    std::size_t start = pos_;
    while (pos_ < s_.size() && isWordChar(s_[pos_])) ++pos_;
    out.assign(s_.substr(start, pos_ - start));
    return pos_ > start;
  }

  // Moves on only if all four digits are valid: 00e9 gives 0xE9.
  bool hex4(char32_t& out) {
    if (pos_ + 4 > s_.size()) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_ + i];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      out = out * 16 + static_cast<char32_t>(d);
    }
    pos_ += 4;
    return true;
  }

  // Appends to `out` as it goes, so on failure it may hold part of the string.
  bool quoted(std::string& out) {
    ++pos_;  // opening quote
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return false;
      char e = s_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        case 'u':
        case 'U': {
          char32_t cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            char32_t low;
            // The first half of a surrogate pair must be followed at once by an escaped second
            // half.
            if (s_.compare(pos_, 2, "\\U") != 0 && s_.compare(pos_, 2, "\\u") != 0) return false;
            pos_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            // For D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // A second half on its own is no character and has no valid UTF-8 form.
            return false;
          }
          appendUtf8(out, cp);
          break;
        }
        default: out += e;  // \" \\ \' and any other character stand for themselves
      }
    }
    return false;  // unterminated
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<StringsTable> parseStringsFile(std::string_view text, std::string* error) {
  return Parser(text).run(error);
}

}  // namespace pf::core
