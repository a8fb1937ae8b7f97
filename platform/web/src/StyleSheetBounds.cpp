#include "src/StyleSheetBounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace pf::web {

namespace {

bool isCssSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lowerCssLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Blocks of rules inside blocks of rules (@media in @media ...).
constexpr int kMaxSheetNesting = 4;

class SheetBounder {
 public:
  SheetBounder(std::string_view css, const StyleSheetLimits& limits, std::size_t* words)
      : css_(css), limits_(limits), words_(words) {}

  std::string run() {
    std::size_t i = 0;
    ruleList(i, 0);
    return std::move(out_);
  }

 private:
  // Past a comment starting at i (at its end when it is not closed).
  std::size_t pastComment(std::size_t i) const {
    const std::size_t end = css_.find("*/", i + 2);
    return end == std::string_view::npos ? css_.size() : end + 2;
  }

  // Past a string starting at i; `open` tells whether the sheet ended in it
  // (with a lone backslash at the very end, which goes).
  std::size_t pastString(std::size_t i, bool* open = nullptr, bool* loneBackslash = nullptr) const {
    const char quote = css_[i];
    for (std::size_t j = i + 1; j < css_.size(); ++j) {
      if (css_[j] == '\\') {
        if (j + 1 == css_.size() && loneBackslash) *loneBackslash = true;
        ++j;
      } else if (css_[j] == quote || css_[j] == '\n') {
        return j + 1;
      }
    }
    if (open) *open = true;
    return css_.size();
  }

  bool commentAt(std::size_t i) const { return css_.compare(i, 2, "/*") == 0; }

  // Moves i past the spaces and comments at it; whether there were any.
  bool skipGap(std::size_t& i) const {
    const std::size_t from = i;
    while (i < css_.size()) {
      if (commentAt(i)) i = pastComment(i);
      else if (isCssSpace(css_[i])) ++i;
      else break;
    }
    return i != from;
  }

  // Reads the text before a block or the end of a statement into `text`
  // (comments left out, spaces made one); returns the character it ended
  // at ('{', ';', '}' or '\0' at the end) with i on it.
  char prelude(std::size_t& i, std::string& text) const {
    int depth = 0;  // of parentheses and brackets
    bool space = false;
    while (i < css_.size()) {
      const char c = css_[i];
      if (skipGap(i)) {
        space = true;
        continue;
      }
      if (depth == 0 && (c == '{' || c == ';' || c == '}')) return c;
      if (space && !text.empty()) text += ' ';
      space = false;
      if (c == '"' || c == '\'') {
        const std::size_t end = pastString(i);
        text.append(css_.substr(i, end - i));
        i = end;
        continue;
      }
      if (c == '(' || c == '[') ++depth;
      if ((c == ')' || c == ']') && depth > 0) --depth;
      text += c;
      ++i;
    }
    return '\0';
  }

  // Copies the block starting at i ('{') to `text` with its spaces
  // squeezed; i ends past it.
  void block(std::size_t& i, std::string& text) const {
    int depth = 0;
    bool space = false;
    while (i < css_.size()) {
      const char c = css_[i];
      if (skipGap(i)) {
        space = true;
        continue;
      }
      const bool tight = c == '{' || c == '}' || c == ';' || c == ',' || c == ':';
      const char before = text.empty() ? '{' : text.back();
      if (space && !tight && before != '{' && before != '}' && before != ';' && before != ',' && before != ':')
        text += ' ';
      space = false;
      if (c == '"' || c == '\'') {
        bool open = false;
        bool loneBackslash = false;
        const std::size_t end = pastString(i, &open, &loneBackslash);
        text.append(css_.substr(i, end - i - (loneBackslash ? 1 : 0)));
        // A string the sheet ends in is closed, as the parser would.
        if (open) text += c;
        i = end;
        continue;
      }
      text += c;
      ++i;
      if (c == '{') ++depth;
      if (c == '}' && --depth == 0) return;
    }
    // Closed at the end of the sheet, as the parser would.
    while (depth-- > 0) text += '}';
  }

  // The block starting at i ('{') squeezed, its lengths clamped; i ends
  // past it.
  std::string clampedBlock(std::size_t& i) const {
    std::string text;
    block(i, text);
    return clampedStyleLengths(text, limits_.maxLength);
  }

  // Skips the block starting at i ('{').
  void skipBlock(std::size_t& i) const {
    std::string ignored;
    block(i, ignored);
  }

  // Compound selectors in a selector: the runs between combinators.
  static int parts(std::string_view selector) {
    int count = 0;
    int depth = 0;
    bool inPart = false;
    for (std::size_t i = 0; i < selector.size(); ++i) {
      const char c = selector[i];
      const bool separator = depth == 0 && (c == ' ' || c == '>' || c == '+' || c == '~');
      if (c == '(' || c == '[') ++depth;
      if ((c == ')' || c == ']') && depth > 0) --depth;
      if (separator) {
        inPart = false;
      } else if (!inPart) {
        inPart = true;
        ++count;
      }
    }
    return count;
  }

  // The selectors of a list within the limits, joined again.
  std::string keptSelectors(const std::string& list) const {
    std::string kept;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
      const char c = i < list.size() ? list[i] : ',';
      if (c == '"' || c == '\'') {
        for (++i; i < list.size() && list[i] != c; ++i)
          if (list[i] == '\\') ++i;
        continue;
      }
      if (c == '(' || c == '[') ++depth;
      if ((c == ')' || c == ']') && depth > 0) --depth;
      if (c != ',' || depth > 0) continue;
      std::string_view selector = std::string_view(list).substr(start, i - start);
      while (!selector.empty() && selector.front() == ' ') selector.remove_prefix(1);
      while (!selector.empty() && selector.back() == ' ') selector.remove_suffix(1);
      start = i + 1;
      if (selector.empty() || selector.size() > limits_.maxSelectorBytes || parts(selector) > limits_.maxSelectorParts)
        continue;
      if (!kept.empty()) kept += ',';
      kept.append(selector);
    }
    return kept;
  }

  // Writes a rule's text unless it would take the sheet's words past what
  // is left; false when the sheet ends there.
  bool emit(const std::string& rule) {
    if (words_) {
      // The engine keeps a node per word and per space.
      const std::size_t nodes = 1 + 2 * static_cast<std::size_t>(std::count(rule.begin(), rule.end(), ' '));
      if (nodes > *words_) {
        full_ = true;
        return false;
      }
      *words_ -= nodes;
    }
    out_ += rule;
    return true;
  }

  static std::string atKeyword(const std::string& prelude) {
    std::string name;
    for (std::size_t i = 1; i < prelude.size(); ++i) {
      const char c = lowerCssLetter(prelude[i]);
      if (!((c >= 'a' && c <= 'z') || c == '-' || (c >= '0' && c <= '9'))) break;
      name += c;
    }
    return name;
  }

  // Rules up to the end of the sheet or, nested, past the closing brace.
  void ruleList(std::size_t& i, int nesting) {
    while (i < css_.size() && !full_) {
      std::string text;
      const char end = prelude(i, text);
      if (end == '\0') return;
      if (end == '}') {
        ++i;
        if (nesting > 0) return;
        continue;  // a stray brace
      }
      if (end == ';') {
        ++i;
        // Statements (@import, @charset); anything else is no rule.
        if (!text.empty() && text[0] == '@' && !emit(text + ';')) return;
        continue;
      }
      // A block.
      if (!text.empty() && text[0] == '@') {
        const std::string name = atKeyword(text);
        if (name == "media" || name == "supports" || name == "document") {
          ++i;
          if (nesting + 1 >= kMaxSheetNesting) {
            // Too deep: the block goes with everything in it.
            --i;
            skipBlock(i);
            continue;
          }
          if (!emit(text + '{')) return;
          ruleList(i, nesting + 1);
          out_ += '}';
          continue;
        }
        if (!emit(text + clampedBlock(i))) return;
        continue;
      }
      const std::string selectors = keptSelectors(text);
      if (selectors.empty()) {
        skipBlock(i);
        continue;
      }
      if (!emit(selectors + clampedBlock(i))) return;
    }
  }

  std::string_view css_;
  const StyleSheetLimits& limits_;
  std::size_t* words_;
  std::string out_;
  bool full_ = false;
};

bool isCssSeparator(char c) {
  switch (c) {
    case ',': case '/': case '(': case ')': case ';': case ':': case '{': case '}': case '!': case '"': case '\'':
    case '\\': case '[': case ']': case '=':
      return true;
    default:
      return isCssSpace(c);
  }
}

bool isLengthNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-'; }

// A word of a declaration with its number clamped. The engine reads a
// length as the run of digits, signs and points it starts with (a number as
// strtod reads that run) and the rest of the word as its unit.
std::string clampedWord(std::string_view word, int maxLength) {
  std::size_t run = 0;
  while (run < word.size() && isLengthNumberChar(word[run])) ++run;
  if (run == 0) return std::string(word);
  const std::string number(word.substr(0, run));
  char* end = nullptr;
  const double n = std::strtod(number.c_str(), &end);
  if (end == number.c_str()) return std::string(word);
  std::string unit(word.substr(run));
  for (char& c : unit) c = lowerCssLetter(c);
  // Points per unit of the units of a fixed size; relative units and
  // plain numbers count as one.
  double points = 1;
  if (unit == "pt") points = 96.0 / 72.0;
  else if (unit == "pc") points = 16;
  else if (unit == "in") points = 96;
  else if (unit == "cm") points = 96 / 2.54;
  else if (unit == "mm") points = 96 / 25.4;
  const double cap = std::floor(maxLength / points);
  if (n >= -cap && n <= cap) return std::string(word);
  std::string clamped(n < 0 ? "-" : "");
  return clamped.append(std::to_string(static_cast<long>(cap))).append(word.substr(run));
}

}  // namespace

std::string clampedStyleLengths(std::string_view css, int maxLength) {
  std::string out;
  out.reserve(css.size());
  std::size_t i = 0;
  while (i < css.size()) {
    const char c = css[i];
    if (c == '"' || c == '\'') {
      // A string, to its closing quote or the end.
      std::size_t j = i + 1;
      while (j < css.size() && css[j] != c) j += css[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, css.size());
      out.append(css.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == '\\') {
      // An escaped character belongs to the word it stands in.
      const std::size_t j = std::min(i + 2, css.size());
      out.append(css.substr(i, j - i));
      i = j;
      continue;
    }
    if (isCssSeparator(c)) {
      out += c;
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < css.size() && !isCssSeparator(css[j])) ++j;
    const std::string_view word = css.substr(i, j - i);
    std::string lower(word);
    for (char& l : lower) l = lowerCssLetter(l);
    if (lower == "url" && j < css.size() && css[j] == '(') {
      // An address, to its closing parenthesis or the end.
      const std::size_t close = css.find(')', j);
      j = close == std::string_view::npos ? css.size() : close + 1;
      out.append(css.substr(i, j - i));
    } else {
      out += clampedWord(word, maxLength);
    }
    i = j;
  }
  return out;
}

std::string boundedStyleSheet(std::string_view css, const StyleSheetLimits& limits, std::size_t* words) {
  return SheetBounder(css, limits, words).run();
}

}  // namespace pf::web
