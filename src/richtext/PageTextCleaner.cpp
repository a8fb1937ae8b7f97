#include "richtext/PageTextCleaner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace richtext {

namespace {

// The elements kept, in the order of kKeptNames.
enum Kept : std::uint8_t {
  kA, kB, kBig, kBr, kCenter, kDiv, kEm, kFont, kH1, kH2, kH3, kH4, kH5, kH6, kHr, kI, kImg, kLi, kOl, kP,
  kSmall, kSpan, kStrong, kTable, kTbody, kTd, kTh, kTr, kU, kUl, kKeptCount
};

constexpr std::array<std::string_view, kKeptCount> kKeptNames = {
    "a",  "b",  "big", "br", "center", "div", "em", "font",  "h1",     "h2",    "h3",    "h4", "h5", "h6", "hr",
    "i",  "img", "li", "ol", "p",      "small", "span", "strong", "table", "tbody", "td", "th", "tr", "u",  "ul"};

// Elements dropped together with everything up to their closing tag.
constexpr std::string_view kDroppedWithContent[] = {
    "applet", "form",  "frameset", "head",     "iframe", "math",  "noembed", "noframes", "noscript",
    "object", "script", "select",  "style",    "svg",    "template", "textarea", "title", "xmp"};
// Elements without content that are dropped.
constexpr std::string_view kDroppedEmpty[] = {"embed", "frame"};

// The attributes looked at, in the order of kAttributeNames.
enum Attribute : std::uint8_t {
  kAlign, kAlt, kBgcolor, kBorder, kColor, kColspan, kFace, kHeight, kHref, kRowspan, kSize, kSrc, kTitle,
  kValign, kWidth, kAttributeCount
};

constexpr std::array<std::string_view, kAttributeCount> kAttributeNames = {
    "align", "alt",  "bgcolor", "border", "color", "colspan", "face",  "height",
    "href",  "rowspan", "size", "src",    "title", "valign",  "width"};

constexpr std::size_t kMaxAddressBytes = 2048;
constexpr std::size_t kMaxTextAttributeBytes = 256;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lowerCaseAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <std::size_t N>
bool oneOf(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::optional<Kept> keptElement(std::string_view name) {
  for (std::size_t i = 0; i < kKeptNames.size(); ++i)
    if (kKeptNames[i] == name) return static_cast<Kept>(i);
  return std::nullopt;
}

std::optional<Attribute> attributeOf(std::string_view name) {
  for (std::size_t i = 0; i < kAttributeNames.size(); ++i)
    if (kAttributeNames[i] == name) return static_cast<Attribute>(i);
  return std::nullopt;
}

bool isVoid(Kept e) { return e == kBr || e == kHr || e == kImg; }
bool isHeading(Kept e) { return e >= kH1 && e <= kH6; }
bool isCell(Kept e) { return e == kTd || e == kTh; }
bool isTablePart(Kept e) { return isCell(e) || e == kTr || e == kTbody; }
// Starting one of these ends an open paragraph.
bool closesParagraph(Kept e) {
  return e == kCenter || e == kDiv || isHeading(e) || e == kHr || e == kLi || e == kOl || e == kP || e == kUl;
}
// Elements across which an open paragraph, list item or link is not ended.
bool isScopeBoundary(Kept e) { return e == kTable || isCell(e); }

void appendCodePoint(std::string& out, std::uint32_t cp) {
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

// An attribute value as the page engine reads it: character references
// decoded (numeric ones and the few named ones pages use in values);
// anything else that starts with '&' stays as it stands.
std::string decodeReferences(std::string_view v) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp;", "&"}, {"lt;", "<"}, {"gt;", ">"}, {"quot;", "\""}, {"apos;", "'"}, {"nbsp;", "\xC2\xA0"},
      {"amp", "&"},  {"lt", "<"},  {"gt", ">"},  {"quot", "\""}};
  std::string out;
  out.reserve(v.size());
  std::size_t i = 0;
  while (i < v.size()) {
    if (v[i] != '&') {
      if (v[i] != '\0') out += v[i];
      ++i;
      continue;
    }
    const std::string_view rest = v.substr(i + 1);
    if (!rest.empty() && rest[0] == '#') {
      const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
      std::size_t j = hex ? 2 : 1;
      std::uint32_t cp = 0;
      const std::size_t digitsStart = j;
      while (j < rest.size() && (hex ? isHexDigit(rest[j]) : isDigit(rest[j]))) {
        const char c = rest[j];
        const std::uint32_t d = isDigit(c) ? c - '0' : lowerCaseAscii(c) - 'a' + 10;
        cp = std::min<std::uint32_t>(cp * (hex ? 16 : 10) + d, 0x110000);
        ++j;
      }
      if (j > digitsStart) {
        appendCodePoint(out, cp);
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
          if (after == '=' || isDigit(after) || isAsciiLetter(after)) continue;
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

std::string escapeAttribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string_view trimmed(std::string_view v) {
  while (!v.empty() && isSpace(v.front())) v.remove_prefix(1);
  while (!v.empty() && isSpace(v.back())) v.remove_suffix(1);
  return v;
}

// Digits at the start of `v` as a number that saturates at `cap`; the count
// of digits read goes to `read`.
long leadingNumber(std::string_view v, long cap, std::size_t& read) {
  long n = 0;
  read = 0;
  while (read < v.size() && isDigit(v[read])) {
    n = std::min(cap, n * 10 + (v[read] - '0'));
    ++read;
  }
  return n;
}

// A width or height: points ("120", "120px", "120.5") up to `maxLength`, or a
// percentage up to 100.
std::optional<std::string> lengthValue(std::string_view raw, int maxLength) {
  std::string_view v = trimmed(raw);
  std::size_t read = 0;
  const long n = leadingNumber(v, maxLength, read);
  if (read == 0) return std::nullopt;
  v.remove_prefix(read);
  if (!v.empty() && v[0] == '.') {
    v.remove_prefix(1);
    while (!v.empty() && isDigit(v[0])) v.remove_prefix(1);
  }
  if (v.empty() || v == "px") return std::to_string(std::min<long>(n, maxLength));
  if (v == "%") return std::to_string(std::min<long>(n, 100)) + "%";
  return std::nullopt;
}

std::optional<std::string> spanValue(std::string_view raw, int maxSpan) {
  const std::string_view v = trimmed(raw);
  std::size_t read = 0;
  const long n = leadingNumber(v, maxSpan, read);
  if (read == 0 || read != v.size()) return std::nullopt;
  return std::to_string(std::clamp<long>(n, 1, maxSpan));
}

std::optional<std::string> fontSizeValue(std::string_view raw) {
  std::string_view v = trimmed(raw);
  std::string sign;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    sign = v[0];
    v.remove_prefix(1);
  }
  std::size_t read = 0;
  const long n = leadingNumber(v, 7, read);
  if (read == 0 || read != v.size()) return std::nullopt;
  return sign + std::to_string(std::clamp<long>(n, sign.empty() ? 1 : 0, 7));
}

std::optional<std::string> colorValue(std::string_view raw) {
  const std::string_view v = trimmed(raw);
  if (!v.empty() && v[0] == '#') {
    const std::string_view hex = v.substr(1);
    if ((hex.size() == 3 || hex.size() == 6) && std::all_of(hex.begin(), hex.end(), isHexDigit)) return std::string(v);
    return std::nullopt;
  }
  if (v.empty() || v.size() > 20 || !std::all_of(v.begin(), v.end(), isAsciiLetter)) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> faceValue(std::string_view raw) {
  const std::string_view v = trimmed(raw);
  if (v.empty() || v.size() > 64) return std::nullopt;
  const bool plain = std::all_of(v.begin(), v.end(), [](char c) {
    return isAsciiLetter(c) || isDigit(c) || c == ' ' || c == ',' || c == '-' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  });
  if (!plain) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> keywordValue(std::string_view raw, std::initializer_list<std::string_view> words) {
  std::string v(trimmed(raw));
  for (char& c : v) c = lowerCaseAscii(c);
  if (std::find(words.begin(), words.end(), v) == words.end()) return std::nullopt;
  return v;
}

std::optional<std::string> textValue(std::string_view decoded) {
  if (decoded.size() > kMaxTextAttributeBytes) return std::nullopt;
  return std::string(decoded);
}

// The attribute as it may stand on the element, or nothing.
std::optional<std::string> checkedAttribute(Kept element, Attribute name, std::string_view raw,
                                            const PageTextLimits& limits) {
  const std::string value = decodeReferences(raw);
  switch (name) {
    case kHref:
    case kSrc:
      if ((name == kHref) != (element == kA) || (name == kSrc) != (element == kImg)) return std::nullopt;
      if (value.size() > kMaxAddressBytes || !isWebAddress(value)) return std::nullopt;
      return value;
    case kWidth:
    case kHeight:
      return lengthValue(value, limits.maxLength);
    case kBorder: {
      const auto length = lengthValue(value, limits.maxLength);
      if (!length || length->back() == '%') return std::nullopt;
      return length;
    }
    case kColspan:
    case kRowspan:
      if (!isCell(element)) return std::nullopt;
      return spanValue(value, limits.maxSpan);
    case kSize:
      return fontSizeValue(value);
    case kColor:
    case kBgcolor:
      return colorValue(value);
    case kFace:
      return faceValue(value);
    case kAlign:
      return keywordValue(value, {"left", "right", "center", "justify", "middle", "top", "bottom", "baseline",
                                  "absmiddle", "absbottom", "texttop"});
    case kValign:
      return keywordValue(value, {"top", "middle", "bottom", "baseline"});
    case kAlt:
    case kTitle:
      return textValue(value);
    case kAttributeCount:
      break;
  }
  return std::nullopt;
}

struct Tag {
  std::string_view name;  // lower case
  bool selfClosing = false;
  // The attributes looked at, first occurrence only, in the order given.
  std::uint32_t seen = 0;
  std::vector<std::pair<Attribute, std::string_view>> attributes;
};

// The text with every byte sequence that is no character (a stray or
// missing continuation byte, a sequence cut off, an overlong form, a
// surrogate, past U+10FFFF) replaced by U+FFFD, one per maximal part of a
// sequence, as the page engine reads it. Done before markup and references
// are read: what is left out later (a tag, a NUL, a control) then joins
// whole characters only, so a second cleaning reads the same characters.
std::string withValidCharacters(std::string_view in) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const unsigned char lead = static_cast<unsigned char>(in[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    std::size_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    }
    std::size_t j = i + 1;
    std::size_t got = 0;
    while (got < need && j < in.size()) {
      const unsigned char next = static_cast<unsigned char>(in[j]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++j;
      ++got;
    }
    if (need > 0 && got == need)
      out.append(in.substr(i, j - i));
    else
      out.append(kReplacement);
    i = j;
  }
  return out;
}

class Cleaner {
 public:
  Cleaner(std::string_view html, const PageTextLimits& limits) : limits_(limits) {
    std::string_view read = html.substr(0, std::min(html.size(), limits.maxInputBytes));
    // Cut at a character boundary.
    if (read.size() < html.size())
      while (!read.empty() && (static_cast<unsigned char>(html[read.size()]) & 0xC0) == 0x80) read.remove_suffix(1);
    valid_ = withValidCharacters(read);
    html_ = valid_;
    // Lower-cased once, for names and for finding closing tags.
    lower_.resize(html_.size());
    std::transform(html_.begin(), html_.end(), lower_.begin(), lowerCaseAscii);
    rootSwallowed_.fill(0);
    open_.fill(0);
  }

  std::string run() {
    const std::size_t n = html_.size();
    std::size_t i = 0;
    while (i < n && !full_) {
      const std::size_t lt = html_.find('<', i);
      text(i, lt == std::string_view::npos ? n : lt);
      if (full_ || lt == std::string_view::npos) break;
      i = lt;
      const char next = i + 1 < n ? html_[i + 1] : '\0';
      if (html_.compare(i, 4, "<!--") == 0) {
        const std::size_t end = html_.find("-->", i + 4);
        i = end == std::string_view::npos ? n : end + 3;
      } else if (next == '!' || next == '?') {
        i = past('>', i);
      } else if (next == '/') {
        if (i + 2 < n && isAsciiLetter(html_[i + 2])) {
          Tag tag;
          const std::size_t after = readTag(i + 2, tag);
          if (after == std::string_view::npos) break;  // a tag the text ends in is dropped
          i = after;
          endTag(tag.name);
        } else {
          i = past('>', i + 1);
        }
      } else if (isAsciiLetter(next)) {
        Tag tag;
        const std::size_t after = readTag(i + 1, tag);
        if (after == std::string_view::npos) break;
        i = startTag(tag, after);
      } else {
        if (!keepText('<')) break;
        ++i;
      }
    }
    while (!stack_.empty()) pop();
    return std::move(out_);
  }

 private:
  struct Frame {
    Kept element;
    // Elements flattened inside this one, by kind, so that their closing
    // tags are dropped rather than closing an element that is open.
    std::array<std::uint32_t, kKeptCount> swallowed{};
  };

  // The position after the next `c` at or after `from`, or the end.
  std::size_t past(char c, std::size_t from) const {
    const std::size_t at = html_.find(c, from);
    return at == std::string_view::npos ? html_.size() : at + 1;
  }

  void text(std::size_t from, std::size_t to) {
    const bool inLink = open_[kA] > 0;
    for (std::size_t i = from; i < to; ++i) {
      if (html_[i] == '\0') continue;
      // The text of a link shows where it leads: controls that reorder it
      // are left out, written or referenced.
      if (inLink) {
        if (const std::size_t control = bidiControlAt(i, to)) {
          i += control - 1;
          continue;
        }
        // Text that follows something left out (a control, a NUL, a tag)
        // must not complete a control begun before it.
        if (out_.size() != linkTextOut_ || i != linkTextIn_) breakJoint();
      }
      if (!keepText(html_[i])) return;
      linkTextIn_ = i + 1;
      linkTextOut_ = out_.size();
    }
  }

  // The link text written so far ends where the text read does not go on:
  // a character cut there is dropped, and a character reference begun there
  // that could still become a bidirectional control has its '&' written as
  // "&amp;" (shown as it was read: the engine would not have joined it
  // either).
  void breakJoint() {
    dropPartialCharacter();
    std::size_t start = out_.size();
    while (start > checkedOut_ && (isAsciiLetter(out_[start - 1]) || isDigit(out_[start - 1]) || out_[start - 1] == '#'))
      --start;
    if (start > checkedOut_ && out_[start - 1] == '&' && mayBecomeBidiControl(std::string_view(out_).substr(start)))
      out_.replace(start - 1, 1, "&amp;");
    checkedOut_ = out_.size();
  }

  // Whether `tail` (what follows a '&') can be continued into a reference
  // to a bidirectional control.
  static bool mayBecomeBidiControl(std::string_view tail) {
    if (!tail.empty() && tail[0] == '#') {
      tail.remove_prefix(1);
      const bool hex = !tail.empty() && (tail[0] == 'x' || tail[0] == 'X');
      if (hex) tail.remove_prefix(1);
      return std::all_of(tail.begin(), tail.end(), hex ? isHexDigit : isDigit);
    }
    std::string lower(tail);
    for (char& c : lower) c = lowerCaseAscii(c);
    return std::string_view("lrm").substr(0, lower.size()) == lower ||
           std::string_view("rlm").substr(0, lower.size()) == lower;
  }

  // The length of the bidirectional control (a character, or a reference
  // to one) at i, or 0.
  std::size_t bidiControlAt(std::size_t i, std::size_t to) const {
    const std::string_view rest = html_.substr(i, to - i);
    const auto byte = [&](std::size_t k) { return k < rest.size() ? static_cast<unsigned char>(rest[k]) : 0u; };
    // U+061C; U+200E, U+200F; U+202A to U+202E; U+2066 to U+2069.
    if (byte(0) == 0xD8 && byte(1) == 0x9C) return 2;
    if (byte(0) == 0xE2 && byte(1) == 0x80 && (byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE)))
      return 3;
    if (byte(0) == 0xE2 && byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9) return 3;
    if (byte(0) != '&') return 0;
    const std::string_view lowerRest = std::string_view(lower_).substr(i, to - i);
    for (std::string_view named : {"&lrm;", "&rlm;", "&lrm", "&rlm"})
      if (lowerRest.substr(0, named.size()) == named) return named.size();
    if (byte(1) != '#') return 0;
    const bool hex = byte(2) == 'x' || byte(2) == 'X';
    std::size_t k = hex ? 3 : 2;
    const std::size_t digits = k;
    std::uint32_t cp = 0;
    while (k < rest.size() && (hex ? isHexDigit(rest[k]) : isDigit(rest[k]))) {
      const char c = rest[k];
      cp = std::min<std::uint32_t>(cp * (hex ? 16 : 10) + (isDigit(c) ? c - '0' : lowerCaseAscii(c) - 'a' + 10),
                                   0x110000);
      ++k;
    }
    if (k == digits) return 0;
    const bool control = cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
                         (cp >= 0x2066 && cp <= 0x2069);
    if (!control) return 0;
    return k < rest.size() && rest[k] == ';' ? k + 1 : k;
  }

  // A flattened element that breaks lines leaves a space in its place, so
  // that the words on either side stay apart.
  void separate(Kept element) {
    const bool inline_ = element == kA || element == kB || element == kBig || element == kEm || element == kFont ||
                         element == kI || element == kSmall || element == kSpan || element == kStrong || element == kU;
    if (inline_ || out_.empty() || isSpace(out_.back())) return;
    keepText(' ');
  }

  // Keeps one byte of text, escaped where it would read as markup; false
  // (and the text ends) once the limit is reached.
  bool keepText(char c) {
    if (c == '\0') return true;
    if (textBytes_ >= limits_.maxTextBytes) {
      dropPartialCharacter();
      full_ = true;
      return false;
    }
    if (c == '>')
      out_ += "&gt;";
    else if (c == '<')
      out_ += "&lt;";
    else
      out_ += c;
    ++textBytes_;
    return true;
  }

  // The text stops at the limit: a character it cut is not kept.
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

  // Reads the name and attributes of a tag whose name starts at `pos`;
  // returns the position after its '>', or npos when the text ends first.
  std::size_t readTag(std::size_t pos, Tag& tag) {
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
      if (i < n && html_[i] == '=') {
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
      if (auto attribute = attributeOf(name)) {
        const std::uint32_t bit = 1u << *attribute;
        if (!(tag.seen & bit)) {
          tag.seen |= bit;
          tag.attributes.emplace_back(*attribute, value);
        }
      }
    }
    return std::string_view::npos;
  }

  // Where the content of a dropped element ends: after its closing tag, or
  // at the end of the text.
  std::size_t skipContent(std::size_t from, std::string_view name) const {
    const std::string_view lower(lower_);
    std::size_t at = lower.find("</", from);
    while (at != std::string_view::npos) {
      const std::size_t after = at + 2 + name.size();
      if (lower.compare(at + 2, name.size(), name) == 0 &&
          (after >= lower.size() || isSpace(lower[after]) || lower[after] == '/' || lower[after] == '>'))
        return past('>', after);
      at = lower.find("</", at + 2);
    }
    return html_.size();
  }

  // Handles a start tag that ended at `after`; returns where reading goes on.
  std::size_t startTag(const Tag& tag, std::size_t after) {
    if (oneOf(tag.name, kDroppedWithContent)) {
      if (tag.selfClosing && (tag.name == "svg" || tag.name == "math")) return after;
      return skipContent(after, tag.name);
    }
    if (tag.name == "plaintext") return html_.size();
    if (oneOf(tag.name, kDroppedEmpty)) return after;
    const auto element = keptElement(tag.name);
    if (!element) return after;  // dropped, its text kept
    closeImplied(*element);
    const bool isVoidElement = isVoid(*element);
    // A row or cell outside a table of the text's own would end the cell
    // the text is put in: it is flattened.
    const bool outsideTable = isTablePart(*element) && open_[kTable] == 0;
    if (outsideTable || elements_ >= limits_.maxElements || (!isVoidElement && depth() >= limits_.maxDepth)) {
      if (!isVoidElement) ++swallowedHere()[*element];
      separate(*element);
      return after;
    }
    std::string attributes;
    bool hasSource = false;
    for (const auto& [name, raw] : tag.attributes) {
      auto value = checkedAttribute(*element, name, raw, limits_);
      if (!value) continue;
      attributes += ' ';
      attributes += kAttributeNames[name];
      attributes += "=\"";
      attributes += escapeAttribute(*value);
      attributes += '"';
      hasSource = hasSource || name == kSrc;
    }
    if (*element == kImg && !hasSource) return after;
    out_ += '<';
    out_ += kKeptNames[*element];
    out_ += attributes;
    out_ += '>';
    ++elements_;
    if (!isVoidElement) {
      stack_.push_back(Frame{*element, {}});
      ++open_[*element];
    }
    return after;
  }

  void endTag(std::string_view name) {
    const auto element = keptElement(name);
    if (!element || isVoid(*element)) return;
    std::uint32_t& swallowed = swallowedHere()[*element];
    if (swallowed > 0) {
      --swallowed;
      separate(*element);
      return;
    }
    if (open_[*element] == 0) return;
    while (!stack_.empty()) {
      const Kept closed = stack_.back().element;
      pop();
      if (closed == *element) break;
    }
  }

  // Starting `element` ends the elements HTML ends implicitly: an open
  // paragraph before a block, a list item before the next, a cell or row
  // before the next, a heading before a heading, a link before a link, and a
  // table that has no cell open before a table. Looks no deeper than the
  // depth limit.
  void closeImplied(Kept element) {
    if (element == kLi)
      closeNearest([](Kept e) { return e == kLi; }, [](Kept e) { return isScopeBoundary(e) || e == kOl || e == kUl; });
    if (closesParagraph(element)) closeNearest([](Kept e) { return e == kP; }, isScopeBoundary);
    if (isHeading(element) && !stack_.empty() && isHeading(stack_.back().element)) pop();
    if (isCell(element)) closeNearest(isCell, [](Kept e) { return e == kTable; });
    if (element == kTr) closeNearest([](Kept e) { return e == kTr; }, [](Kept e) { return e == kTable; });
    if (element == kTbody) closeNearest([](Kept e) { return e == kTbody; }, [](Kept e) { return e == kTable; });
    if (element == kA) closeNearest([](Kept e) { return e == kA; }, isScopeBoundary);
    if (element == kTable) closeNearest([](Kept e) { return e == kTable; }, isCell);
  }

  template <typename Match, typename Boundary>
  void closeNearest(Match match, Boundary boundary) {
    for (std::size_t k = stack_.size(); k-- > 0;) {
      const Kept e = stack_[k].element;
      if (match(e)) {
        while (stack_.size() > k) pop();
        return;
      }
      if (boundary(e)) return;
    }
  }

  void pop() {
    const Kept element = stack_.back().element;
    stack_.pop_back();
    --open_[element];
    out_ += "</";
    out_ += kKeptNames[element];
    out_ += '>';
  }

  int depth() const { return static_cast<int>(stack_.size()); }

  // What is flattened now is flattened inside the innermost open element.
  std::array<std::uint32_t, kKeptCount>& swallowedHere() {
    return stack_.empty() ? rootSwallowed_ : stack_.back().swallowed;
  }

  const PageTextLimits& limits_;
  std::string valid_;  // the text read, as characters
  std::string_view html_;
  std::string lower_;
  std::string out_;
  std::vector<Frame> stack_;
  std::array<std::uint32_t, kKeptCount> open_{};
  std::array<std::uint32_t, kKeptCount> rootSwallowed_{};
  int elements_ = 0;
  std::size_t textBytes_ = 0;
  // Where the last byte of link text was read (one past it) and written
  // (the size of the output then), and how far the output has been looked
  // at for joins.
  std::size_t linkTextIn_ = std::string_view::npos;
  std::size_t linkTextOut_ = std::string_view::npos;
  std::size_t checkedOut_ = 0;
  bool full_ = false;
};

}  // namespace

bool isWebAddress(std::string_view url) {
  std::string cleaned;
  for (char c : url)
    if (static_cast<unsigned char>(c) > ' ') cleaned += lowerCaseAscii(c);
  const auto longerThan = [&](std::string_view scheme) {
    return cleaned.size() > scheme.size() && cleaned.compare(0, scheme.size(), scheme) == 0;
  };
  return longerThan("http://") || longerThan("https://");
}

std::string cleanPageText(std::string_view html, const PageTextLimits& limits) {
  return Cleaner(html, limits).run();
}

}  // namespace richtext
