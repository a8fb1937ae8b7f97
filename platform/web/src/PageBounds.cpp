#include "src/PageBounds.h"

#include "src/StyleSheetBounds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

namespace pf::web {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <std::size_t N>
bool oneOf(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

constexpr std::string_view kVoidElements[] = {"area", "base",  "basefont", "bgsound", "br",    "col",
                                              "embed", "frame", "hr",      "img",     "input", "keygen",
                                              "link", "meta",  "param",   "source",  "track", "wbr"};
// Their content is text up to their closing tag.
constexpr std::string_view kRawTextElements[] = {"iframe", "noembed", "noframes", "style", "textarea", "title", "xmp"};
// Written as they stand but not tracked: the parser merges or implies them.
constexpr std::string_view kDocumentElements[] = {"html", "head", "body"};
// Elements across which a closing tag or an implied close does not reach.
constexpr std::string_view kScopeBoundaries[] = {"applet", "button", "caption", "html",     "marquee",
                                                 "object", "table",  "td",      "template", "th"};
constexpr std::string_view kTableScopeBoundaries[] = {"html", "table", "template"};
constexpr std::string_view kTableParts[] = {"caption", "table", "tbody", "td", "tfoot", "th", "thead", "tr"};
constexpr std::string_view kClosesParagraph[] = {
    "address", "article", "aside",  "blockquote", "center", "details", "dialog", "dir",  "div",     "dl",
    "dd",      "dt",      "fieldset", "figcaption", "figure", "footer", "form",  "h1",   "h2",      "h3",
    "h4",      "h5",      "h6",     "header",     "hgroup", "hr",      "li",     "listing", "main", "menu",
    "nav",     "ol",      "p",      "pre",        "section", "summary", "ul",    "xmp"};
constexpr std::string_view kHeadings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
// Elements inside a line of text: flattened, they join the words around.
constexpr std::string_view kInlineElements[] = {
    "a",   "abbr", "b",    "bdi",   "bdo",    "big",  "cite", "code", "data", "dfn", "em",  "font", "i",
    "ins", "kbd",  "mark", "nobr",  "q",      "s",    "samp", "small", "span", "strike", "strong", "sub", "sup",
    "time", "tt",  "u",    "var"};
// Presentational attributes holding a length in points.
constexpr std::string_view kLengthAttributes[] = {"border", "cellpadding", "cellspacing", "height",
                                                  "hspace", "vspace",      "width"};

// The page's text without NUL characters, which would end the engine's copy
// of the page early.
void appendScrubbed(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\0')
      out += "\xEF\xBF\xBD";
    else
      out += c;
  }
}

// A length as the engine reads it (a number as strtod reads it, then a
// unit) with its number clamped to +-`cap`; nothing when the engine would
// read something else than the text says (a character reference) or no
// number at all (not a number).
std::optional<std::string> clampedLength(std::string_view value, long cap) {
  std::string text(value);
  // A '"' is written back as a character reference.
  if (text.find_first_of("&\"") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double n = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return text;  // no number: read as none
  if (std::isnan(n)) return std::nullopt;
  if (n >= -static_cast<double>(cap) && n <= static_cast<double>(cap)) return text;
  return std::to_string(n < 0 ? -cap : cap) + std::string(end);
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// An attribute value with its numeric character references and the named
// ones of ASCII characters (and nbsp) decoded; any other '&' is taken as
// it stands.
std::string decodedValue(std::string_view v) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"quot;", "\""},  {"apos;", "'"},   {"amp;", "&"},    {"lt;", "<"},      {"gt;", ">"},     {"nbsp;", "\xC2\xA0"},
      {"excl;", "!"},   {"num;", "#"},    {"dollar;", "$"}, {"percnt;", "%"},  {"lpar;", "("},   {"rpar;", ")"},
      {"ast;", "*"},    {"plus;", "+"},   {"comma;", ","},  {"period;", "."},  {"sol;", "/"},    {"colon;", ":"},
      {"semi;", ";"},   {"equals;", "="}, {"quest;", "?"},  {"commat;", "@"},  {"lsqb;", "["},   {"lbrack;", "["},
      {"bsol;", "\\"}, {"rsqb;", "]"},   {"rbrack;", "]"}, {"lowbar;", "_"},  {"grave;", "`"},  {"lcub;", "{"},
      {"lbrace;", "{"}, {"verbar;", "|"}, {"vert;", "|"},   {"rcub;", "}"},    {"rbrace;", "}"}, {"Tab;", "\t"},
      {"NewLine;", "\n"}, {"amp", "&"},  {"quot", "\""},   {"lt", "<"},       {"gt", ">"}};
  std::string out;
  out.reserve(v.size());
  std::size_t i = 0;
  while (i < v.size()) {
    if (v[i] != '&') {
      out += v[i++];
      continue;
    }
    const std::string_view rest = v.substr(i + 1);
    if (!rest.empty() && rest[0] == '#') {
      const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
      std::size_t j = hex ? 2 : 1;
      const std::size_t digits = j;
      std::uint32_t cp = 0;
      while (j < rest.size() && (hex ? std::isxdigit(static_cast<unsigned char>(rest[j])) : isDigit(rest[j]))) {
        const char c = lowerAscii(rest[j]);
        cp = std::min<std::uint32_t>(cp * (hex ? 16 : 10) + (isDigit(c) ? c - '0' : c - 'a' + 10), 0x110000);
        ++j;
      }
      if (j > digits) {
        appendUtf8(out, cp);
        if (j < rest.size() && rest[j] == ';') ++j;
        i += 1 + j;
        continue;
      }
    } else {
      bool matched = false;
      for (const auto& [name, text] : kNamed) {
        if (rest.substr(0, name.size()) != name) continue;
        // Without its ';' a reference followed by a letter, digit or '='
        // is plain text in an attribute.
        if (name.back() != ';' && rest.size() > name.size()) {
          const char after = rest[name.size()];
          if (after == '=' || isDigit(after) || isLetter(after)) continue;
        }
        out += text;
        i += 1 + name.size();
        matched = true;
        break;
      }
      if (matched) continue;
    }
    out += '&';
    ++i;
  }
  return out;
}

// A style attribute as the engine will read it, its lengths clamped,
// written again with '&' and '"' as references: what the engine reads is
// what was clamped, and bounding it again gives the same value.
std::string clampedStyleAttribute(std::string_view value, int maxLength) {
  std::string out;
  for (char c : clampedStyleLengths(decodedValue(value), maxLength)) {
    if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// A span as a number from 1 to `cap`; nothing for a value that is no number.
std::optional<long> spanOf(std::string_view value, long cap) {
  std::size_t i = 0;
  while (i < value.size() && isSpace(value[i])) ++i;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
    if (value[i] == '-') return 1;
    ++i;
  }
  if (i >= value.size() || !isDigit(value[i])) return std::nullopt;
  long n = 0;
  while (i < value.size() && isDigit(value[i])) n = std::min(cap, n * 10 + (value[i++] - '0'));
  return std::clamp(n, 1L, cap);
}

struct Attribute {
  std::string_view name;  // lower case
  std::string value;
  bool hasValue = false;
};

struct Tag {
  std::string_view name;  // lower case
  bool selfClosing = false;
  std::vector<Attribute> attributes;

  Attribute* find(std::string_view attributeName) {
    for (auto& a : attributes)
      if (a.name == attributeName) return &a;
    return nullptr;
  }
};

class PageBounder {
 public:
  PageBounder(std::string_view html, const PageLimits& limits) : limits_(limits) {
    std::string_view read = html.substr(0, std::min(html.size(), limits.maxInputBytes));
    if (read.size() < html.size())
      while (!read.empty() && (static_cast<unsigned char>(html[read.size()]) & 0xC0) == 0x80) read.remove_suffix(1);
    // NUL characters would end the engine's copy of the page early: they
    // become replacement characters, as the parser would read them.
    if (read.find('\0') != std::string_view::npos) {
      appendScrubbed(scrubbed_, read);
      read = scrubbed_;
    }
    html_ = read;
    lower_.resize(html_.size());
    std::transform(html_.begin(), html_.end(), lower_.begin(), lowerAscii);
    out_.reserve(html_.size() + 64);
  }

  std::string run() {
    const std::size_t n = html_.size();
    std::size_t i = 0;
    while (i < n && !done_) {
      const std::size_t lt = html_.find('<', i);
      text(i, lt == std::string_view::npos ? n : lt);
      if (done_ || lt == std::string_view::npos) break;
      i = lt;
      const char next = i + 1 < n ? html_[i + 1] : '\0';
      if (html_.compare(i, 4, "<!--") == 0) {
        const std::size_t end = html_.find("-->", i + 4);
        i = end == std::string_view::npos ? n : end + 3;
      } else if (next == '!' || next == '?') {
        const std::size_t end = past('>', i);
        // A document type before anything else is kept: it sets how the
        // page is parsed.
        if (out_.empty() && lower_.compare(i, 9, "<!doctype") == 0) out_ += html_.substr(i, end - i);
        i = end;
      } else if (next == '/') {
        if (i + 2 < n && isLetter(html_[i + 2])) {
          Tag tag;
          const std::size_t after = readTag(i + 2, tag, false);
          if (after == std::string_view::npos) break;  // the page ends inside the tag
          i = after;
          endTag(tag.name);
        } else {
          i = past('>', i + 2);
        }
      } else if (isLetter(next)) {
        Tag tag;
        const std::size_t after = readTag(i + 1, tag, true);
        if (after == std::string_view::npos) break;
        i = startTag(tag, after);
      } else {
        if (!takeText('<', "&lt;")) break;
        ++i;
      }
    }
    while (!stack_.empty()) pop();
    return std::move(out_);
  }

 private:
  struct Frame {
    std::string_view name;
    std::uint64_t serial;  // rises from the bottom of the stack to its top
  };
  // A table's grid so far, as the engine will build it.
  struct Table {
    long rows = 0;
    long maxColumns = 0;
    long columns = 0;  // of the row being read
    long spanned = 0;  // columns that cells of earlier rows span into this one
    // Cells spanning rows below theirs: the last row each reaches, and how
    // many columns it takes there.
    std::priority_queue<std::pair<long, long>, std::vector<std::pair<long, long>>, std::greater<>> spans;
    std::vector<std::pair<long, long>> spansStartingHere;
    long cells = 0;    // rows times columns
    bool inRow = false;
    bool full = false;  // the rest of the table is left out
  };

  std::size_t past(char c, std::size_t from) const {
    const std::size_t at = html_.find(c, from);
    return at == std::string_view::npos ? html_.size() : at + 1;
  }

  // Counts one character of text against the limits and writes `as`;
  // false (and the page ends) when a limit is reached.
  bool takeText(char c, std::string_view as) {
    std::size_t nodes = 0;
    if (isSpace(c)) {
      nodes = 1;
      inWord_ = false;
    } else {
      if (!inWord_) nodes = 1;
      inWord_ = true;
      // Wide characters (three bytes and more in UTF-8) break lines on
      // their own: the engine keeps each as a word.
      if (static_cast<unsigned char>(c) >= 0xE0) nodes += 1;
    }
    if (textBytes_ + as.size() > limits_.maxTextBytes ||
        textNodes_ + nodes > static_cast<std::size_t>(limits_.maxTextNodes)) {
      dropPartialCharacter();
      done_ = true;
      return false;
    }
    textBytes_ += as.size();
    textNodes_ += nodes;
    out_ += as;
    return true;
  }

  void text(std::size_t from, std::size_t to) {
    if (!tables_.empty() && tables_.back().full) return;
    for (std::size_t i = from; i < to; ++i)
      if (!takeText(html_[i], html_.substr(i, 1))) return;
  }

  void dropPartialCharacter() {
    const std::size_t size = out_.size();
    std::size_t continuation = 0;
    while (continuation < 3 && continuation < size &&
           (static_cast<unsigned char>(out_[size - 1 - continuation]) & 0xC0) == 0x80)
      ++continuation;
    if (continuation == size) return;
    const unsigned char lead = static_cast<unsigned char>(out_[size - 1 - continuation]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if ((lead & 0x80) && continuation + 1 < length) out_.resize(size - 1 - continuation);
  }

  // Reads a tag whose name starts at `pos`; returns the position after its
  // '>', or npos when the page ends first. At most maxAttributes distinct
  // attributes are kept, the first of each name.
  std::size_t readTag(std::size_t pos, Tag& tag, bool keepAttributes) {
    const std::size_t n = html_.size();
    std::size_t i = pos;
    while (i < n && !isSpace(html_[i]) && html_[i] != '/' && html_[i] != '>') ++i;
    tag.name = std::string_view(lower_).substr(pos, i - pos);
    while (i < n) {
      while (i < n && (isSpace(html_[i]) || html_[i] == '/')) {
        tag.selfClosing = html_[i] == '/';
        ++i;
      }
      if (i >= n) break;
      if (html_[i] == '>') return i + 1;
      tag.selfClosing = false;
      const std::size_t nameStart = i++;
      while (i < n && !isSpace(html_[i]) && html_[i] != '/' && html_[i] != '>' && html_[i] != '=') ++i;
      const std::string_view name = std::string_view(lower_).substr(nameStart, i - nameStart);
      while (i < n && isSpace(html_[i])) ++i;
      std::string_view value;
      bool hasValue = false;
      if (i < n && html_[i] == '=') {
        hasValue = true;
        ++i;
        while (i < n && isSpace(html_[i])) ++i;
        if (i < n && (html_[i] == '"' || html_[i] == '\'')) {
          const std::size_t end = html_.find(html_[i], i + 1);
          if (end == std::string_view::npos) return std::string_view::npos;
          value = html_.substr(i + 1, end - i - 1);
          i = end + 1;
        } else {
          const std::size_t valueStart = i;
          while (i < n && !isSpace(html_[i]) && html_[i] != '>') ++i;
          value = html_.substr(valueStart, i - valueStart);
        }
      }
      if (keepAttributes && static_cast<int>(tag.attributes.size()) < limits_.maxAttributes && !tag.find(name))
        tag.attributes.push_back(Attribute{name, std::string(value), hasValue});
    }
    return std::string_view::npos;
  }

  // Where the text of a raw-text element ends (at its closing tag) and
  // where reading goes on (after that tag).
  std::pair<std::size_t, std::size_t> rawTextEnd(std::size_t from, std::string_view name) const {
    const std::string_view lower(lower_);
    std::size_t at = lower.find("</", from);
    while (at != std::string_view::npos) {
      const std::size_t after = at + 2 + name.size();
      if (lower.compare(at + 2, name.size(), name) == 0 &&
          (after >= lower.size() || isSpace(lower[after]) || lower[after] == '/' || lower[after] == '>'))
        return {at, past('>', after)};
      at = lower.find("</", at + 2);
    }
    return {html_.size(), html_.size()};
  }

  void writeStartTag(const Tag& tag, bool selfClosing) {
    out_ += '<';
    out_ += tag.name;
    for (const Attribute& a : tag.attributes) {
      // A name starting with "=" (as in `width/=9`) would be read back as
      // a value of the attribute before it.
      if (a.name.empty() || a.name[0] == '=') continue;
      out_ += ' ';
      out_ += a.name;
      if (!a.hasValue) continue;
      out_ += "=\"";
      for (char c : a.value) {
        if (c == '"')
          out_ += "&quot;";
        else
          out_ += c;
      }
      out_ += '"';
    }
    out_ += selfClosing ? " />" : ">";
    ++elements_;
  }

  // Clamps the attributes that size the page.
  void clampAttributes(Tag& tag) {
    if (Attribute* style = tag.find("style")) style->value = clampedStyleAttribute(style->value, limits_.maxLength);
    std::erase_if(tag.attributes, [this](Attribute& a) {
      if (!oneOf(a.name, kLengthAttributes)) return false;
      auto clamped = clampedLength(a.value, limits_.maxLength);
      if (!clamped) return true;
      a.value = std::move(*clamped);
      return false;
    });
    for (const char* spanName : {"colspan", "rowspan"}) {
      Attribute* a = tag.find(spanName);
      if (!a) continue;
      if (auto span = spanOf(a->value, limits_.maxSpan))
        a->value = std::to_string(*span);
      else
        tag.attributes.erase(tag.attributes.begin() + (a - tag.attributes.data()));
    }
  }

  int depth() const { return static_cast<int>(stack_.size()); }
  bool inFullTable() const { return !tables_.empty() && tables_.back().full; }

  // Handles a start tag that ended at `after`; returns where reading goes on.
  std::size_t startTag(Tag& tag, std::size_t after) {
    // The rest of the page after <plaintext> is text: it is handed on as
    // preformatted text.
    const bool plaintext = tag.name == "plaintext";
    if (plaintext) tag.name = "pre";
    const std::string_view name = tag.name;
    inWord_ = false;
    if (name == "script") return rawTextEnd(after, name).second;  // nothing runs scripts
    if (oneOf(name, kDocumentElements)) {
      if (elements_ < limits_.maxElements) writeStartTag(tag, false);
      return after;
    }
    // Tables nested too deep lose their table tags; their text stays.
    if (name == "table" && (flattenedTables_ > 0 || static_cast<int>(tables_.size()) >= limits_.maxTableNesting)) {
      ++flattenedTables_;
      return after;
    }
    if (flattenedTables_ > 0 && oneOf(name, kTableParts)) return after;
    if (flattenedTables_ > 0 && (name == "col" || name == "colgroup")) return after;
    closeImplied(name);
    const bool isVoid = oneOf(name, kVoidElements) ||
                        (tag.selfClosing && (foreignDepth_ > 0 || name == "svg" || name == "math"));
    const bool isRawText = oneOf(name, kRawTextElements) && !isVoid;
    const bool overLimit =
        elements_ >= limits_.maxElements || (!isVoid && depth() >= limits_.maxDepth) || inFullTable();
    if (overLimit) {
      if (isRawText) return rawTextEnd(after, name).second;
      if (!isVoid) swallow(name);
      separate(name);
      return plaintext ? restAsText(after) : after;
    }
    clampAttributes(tag);
    if (!fitsTable(tag)) {
      if (!isVoid) swallow(name);
      return after;
    }
    if (isRawText) return rawText(tag, after);
    writeStartTag(tag, isVoid && tag.selfClosing);
    if (!isVoid) push(name);
    return plaintext ? restAsText(after) : after;
  }

  // A flattened element that is no inline one leaves a space in its place,
  // so that the words on either side stay apart.
  void separate(std::string_view name) {
    if (oneOf(name, kInlineElements) || out_.empty() || isSpace(out_.back()) || inFullTable()) return;
    takeText(' ', " ");
    inWord_ = false;
  }

  std::size_t restAsText(std::size_t from) {
    if (inFullTable()) return html_.size();
    for (std::size_t i = from; i < html_.size(); ++i)
      if (!takeText(html_[i], html_[i] == '<' ? std::string_view("&lt;") : html_.substr(i, 1))) break;
    return html_.size();
  }

  std::size_t rawText(const Tag& tag, std::size_t after) {
    const auto [contentEnd, next] = rawTextEnd(after, tag.name);
    const std::string_view content = html_.substr(after, contentEnd - after);
    if (tag.name == "style") {
      // The sheet is counted as the engine gets it, so that a sheet kept
      // once is kept again.
      std::size_t words = styleWords_;
      std::string sheet = boundedStyleSheet(
          content, StyleSheetLimits{limits_.maxSelectorParts, limits_.maxSelectorBytes, limits_.maxLength}, &words);
      if (styleBytes_ + sheet.size() > limits_.maxStyleBytes) return next;
      styleBytes_ += sheet.size();
      styleWords_ = words;
      writeStartTag(tag, false);
      out_ += sheet;
    } else {
      writeStartTag(tag, false);
      inWord_ = false;
      for (std::size_t i = after; i < contentEnd; ++i)
        if (!takeText(html_[i], html_.substr(i, 1))) break;
    }
    out_ += "</";
    out_ += tag.name;
    out_ += '>';
    return next;
  }

  // Rows and cells of a table count against the page's table cells; a span
  // is narrowed to what is left, and a row or cell for which nothing is
  // left ends the table. Row and cell tags outside a table are not kept
  // (the parser ignores them as well).
  bool fitsTable(Tag& tag) {
    const std::string_view name = tag.name;
    if (name == "tbody" || name == "thead" || name == "tfoot") {
      if (tables_.empty()) return false;
      tables_.back().inRow = false;
      return true;
    }
    const bool cell = name == "td" || name == "th";
    if (!cell && name != "tr") return true;
    if (tables_.empty()) return false;
    Table& t = tables_.back();
    if (name == "tr" || !t.inRow) {
      ++t.rows;
      t.columns = 0;
      for (const auto& span : t.spansStartingHere) {
        t.spanned += span.second;
        t.spans.push(span);
      }
      t.spansStartingHere.clear();
      while (!t.spans.empty() && t.spans.top().first < t.rows) {
        t.spanned -= t.spans.top().second;
        t.spans.pop();
      }
      t.inRow = true;
      if (!grow(t, std::max(t.maxColumns, t.spanned))) return false;
    }
    if (!cell) return true;
    Attribute* colspan = tag.find("colspan");
    long span = colspan ? std::stol(colspan->value) : 1;
    // The widest row the budget leaves room for.
    const long room = (limits_.maxTableCells - gridCells_ + t.cells) / std::max(1L, t.rows);
    span = std::min(span, room - t.columns - t.spanned);
    if (span < 1) {
      t.full = true;
      return false;
    }
    if (colspan) colspan->value = std::to_string(span);
    t.columns += span;
    if (!grow(t, std::max(t.maxColumns, t.columns + t.spanned))) return false;
    if (Attribute* rowspan = tag.find("rowspan"); rowspan && std::stol(rowspan->value) > 1)
      t.spansStartingHere.emplace_back(t.rows + std::stol(rowspan->value) - 1, span);
    return true;
  }

  bool grow(Table& t, long columns) {
    const long cells = t.rows * columns;
    if (gridCells_ - t.cells + cells > limits_.maxTableCells) {
      t.full = true;
      return false;
    }
    gridCells_ += cells - t.cells;
    t.cells = cells;
    t.maxColumns = columns;
    return true;
  }

  void endTag(std::string_view name) {
    inWord_ = false;
    if (oneOf(name, kDocumentElements) || oneOf(name, kVoidElements) || name == "script") return;
    if (flattenedTables_ > 0 && (oneOf(name, kTableParts) || name == "colgroup")) {
      if (name == "table") --flattenedTables_;
      return;
    }
    if (consumeSwallowed(name)) {
      separate(name);
      return;
    }
    const auto it = positions_.find(name);
    if (it == positions_.end() || it->second.empty()) return;
    const int at = it->second.back();
    const std::vector<int>& bounds = oneOf(name, kTableParts) ? tableScope_ : scope_;
    // A closing tag does not reach across a table, cell or object.
    if (!bounds.empty() && bounds.back() > at) return;
    while (depth() > at) pop();
  }

  int nearest(std::string_view name) const {
    const auto it = positions_.find(name);
    return it == positions_.end() || it->second.empty() ? -1 : it->second.back();
  }
  static int last(const std::vector<int>& v) { return v.empty() ? -1 : v.back(); }
  void popTo(int at) {
    while (depth() > at) pop();
  }
  bool topIs(std::string_view name) const { return !stack_.empty() && stack_.back().name == name; }

  // Starting `name` ends the elements HTML ends implicitly.
  void closeImplied(std::string_view name) {
    const int tableScope = last(tableScope_);
    if (name == "li") {
      const int li = nearest("li");
      if (li > last(listScope_)) popTo(li);
    } else if (name == "dd" || name == "dt") {
      const int item = std::max(nearest("dd"), nearest("dt"));
      if (item > last(listScope_)) popTo(item);
    } else if (name == "td" || name == "th") {
      const int cell = std::max(nearest("td"), nearest("th"));
      if (cell > tableScope) popTo(cell);
    } else if (name == "tr") {
      const int row = nearest("tr");
      if (row > tableScope) popTo(row);
    } else if (name == "tbody" || name == "thead" || name == "tfoot") {
      const int section = std::max({nearest("tbody"), nearest("thead"), nearest("tfoot")});
      if (section > tableScope) popTo(section);
    } else if (name == "table") {
      const int table = nearest("table");
      if (table >= 0 && table > std::max({nearest("td"), nearest("th"), nearest("caption")})) popTo(table);
    } else if (name == "a") {
      const int link = nearest("a");
      if (link > last(scope_)) popTo(link);
    } else if (name == "option" || name == "optgroup") {
      if (topIs("option")) pop();
      if (name == "optgroup" && topIs("optgroup")) pop();
    } else if (name == "button") {
      const int button = nearest("button");
      if (button >= 0 && button >= last(scope_)) popTo(button);
    }
    if (oneOf(name, kClosesParagraph)) {
      const int p = nearest("p");
      if (p > last(scope_)) popTo(p);
    }
    if (oneOf(name, kHeadings) && !stack_.empty() && oneOf(stack_.back().name, kHeadings)) pop();
  }

  void push(std::string_view name) {
    const int at = depth();
    stack_.push_back(Frame{name, nextSerial_++});
    positions_[name].push_back(at);
    const bool boundary = oneOf(name, kScopeBoundaries);
    if (boundary) scope_.push_back(at);
    if (boundary || name == "ol" || name == "ul") listScope_.push_back(at);
    if (oneOf(name, kTableScopeBoundaries)) tableScope_.push_back(at);
    if (name == "table") tables_.emplace_back();
    if (name == "svg" || name == "math") ++foreignDepth_;
  }

  void pop() {
    const std::string_view name = stack_.back().name;
    const int at = depth() - 1;
    stack_.pop_back();
    positions_[name].pop_back();
    if (last(scope_) == at) scope_.pop_back();
    if (last(listScope_) == at) listScope_.pop_back();
    if (last(tableScope_) == at) tableScope_.pop_back();
    if (name == "table") tables_.pop_back();
    if (name == "tr" && !tables_.empty()) tables_.back().inRow = false;
    if (name == "svg" || name == "math") --foreignDepth_;
    out_ += "</";
    out_ += name;
    out_ += '>';
  }

  // A start tag left out inside the innermost open element: its closing tag
  // is left out too, instead of closing an element that is open.
  void swallow(std::string_view name) { swallowed_[name].push_back(stack_.empty() ? 0 : stack_.back().serial); }

  bool isOpen(std::uint64_t serial) const {
    if (serial == 0) return true;
    const auto it = std::lower_bound(stack_.begin(), stack_.end(), serial,
                                     [](const Frame& f, std::uint64_t s) { return f.serial < s; });
    return it != stack_.end() && it->serial == serial;
  }

  bool consumeSwallowed(std::string_view name) {
    const auto it = swallowed_.find(name);
    if (it == swallowed_.end()) return false;
    std::vector<std::uint64_t>& inside = it->second;
    // Those left out inside elements that have closed since are forgotten.
    while (!inside.empty() && !isOpen(inside.back())) inside.pop_back();
    const std::uint64_t here = stack_.empty() ? 0 : stack_.back().serial;
    if (inside.empty() || inside.back() != here) return false;
    inside.pop_back();
    return true;
  }

  const PageLimits& limits_;
  std::string scrubbed_;
  std::string_view html_;
  std::string lower_;
  std::string out_;
  std::vector<Frame> stack_;
  std::uint64_t nextSerial_ = 1;
  // Positions in the stack of the open elements of each name, and of the
  // open elements that bound each kind of scope.
  std::unordered_map<std::string_view, std::vector<int>> positions_;
  std::vector<int> scope_;
  std::vector<int> listScope_;
  std::vector<int> tableScope_;
  std::unordered_map<std::string_view, std::vector<std::uint64_t>> swallowed_;
  std::vector<Table> tables_;
  int foreignDepth_ = 0;
  int flattenedTables_ = 0;  // tables open inside a table nested too deep
  int elements_ = 0;
  std::size_t textBytes_ = 0;
  std::size_t textNodes_ = 0;
  std::size_t styleBytes_ = 0;
  std::size_t styleWords_ = limits_.maxStyleWords;
  long gridCells_ = 0;
  bool inWord_ = false;
  bool done_ = false;
};

}  // namespace

std::string boundedPage(std::string_view html, const PageLimits& limits) { return PageBounder(html, limits).run(); }

}  // namespace pf::web
