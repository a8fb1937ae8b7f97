// Cleans arbitrary bytes as server page text, with the shipped limits and
// with small ones, and checks what comes out: tags balanced, nothing deeper,
// more or longer than the limits, only the allowed elements and attributes,
// links and pictures only to web addresses, and the same text when cleaned
// again.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "richtext/PageTextCleaner.h"

namespace {

using nrfuzz::check;

// The match is exact and case-sensitive, so "B" or "br/" is not found in the list of elements.
bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (auto n : names)
    if (n == name) return true;
  return false;
}

const std::initializer_list<std::string_view> kElements = {
    "a", "b", "big", "br", "center", "div", "em", "font", "h1", "h2", "h3", "h4", "h5", "h6", "hr",
    "i", "img", "li", "ol", "p", "small", "span", "strong", "table", "tbody", "td", "th", "tr", "u", "ul"};
const std::initializer_list<std::string_view> kAttributes = {"align", "alt",   "bgcolor", "border", "color",
                                                             "colspan", "face", "height",  "href",   "rowspan",
                                                             "size",  "src",   "title",   "valign", "width"};

// Reads the cleaned text strictly: tags are '<' name (' ' name '="' value
// '"')* '>' with no '<', '>' or '"' inside values.
void checkCleaned(const std::string& cleaned, const richtext::PageTextLimits& limits) {
  // Names of the open elements, innermost last. A closing tag must match the last one, so
  // "<b><i></b></i>" fails at "</b>".
  std::vector<std::string> open;
  int elements = 0;
  std::size_t text = 0;
  std::size_t i = 0;
  while (i < cleaned.size()) {
    const char c = cleaned[i];
    if (c == '>') check(false, "a bare '>' in the text");
    if (c != '<') {
      // A character reference counts as the one character it stands for.
      std::size_t j = i + 1;
      // Takes up to 8 letters, digits or '#' after the '&'. With a ';' next the whole reference
      // counts once, so "a&amp;b" adds 3 to text; otherwise the '&' counts alone and the scan goes
      // on right behind it.
      while (c == '&' && j < cleaned.size() && j - i <= 8 && (std::isalnum(static_cast<unsigned char>(cleaned[j])) ||
                                                             cleaned[j] == '#'))
        ++j;
      i = c == '&' && j < cleaned.size() && cleaned[j] == ';' ? j + 1 : i + 1;
      ++text;
      continue;
    }
    // The first '>' ends the tag even inside quotes, so a value that holds one is cut there and
    // fails below as unterminated.
    const auto end = cleaned.find('>', i);
    check(end != std::string::npos, "a tag that does not end");
    const std::string_view tag(cleaned.data() + i + 1, end - i - 1);
    i = end + 1;
    check(tag.find('<') == std::string_view::npos, "'<' inside a tag");
    if (!tag.empty() && tag[0] == '/') {
      check(!open.empty() && open.back() == tag.substr(1), "a closing tag that closes no open element");
      open.pop_back();
      continue;
    }
    const auto space = tag.find(' ');
    const std::string_view name = tag.substr(0, space);
    check(oneOf(name, kElements), "an element not on the list");
    // The table may be any open ancestor; the direct parent is not checked.
    if (oneOf(name, {"td", "th", "tr", "tbody"}))
      check(std::find(open.begin(), open.end(), "table") != open.end(), "a row or cell outside a table");
    ++elements;
    // The rest keeps its leading space, so every round starts at a separator. For ' href="x"
    // title="y"' eq is 5 and close is 8, the value is "x", and the next round starts at '
    // title="y"'. A trailing space without an attribute fails.
    std::string_view rest = space == std::string_view::npos ? std::string_view() : tag.substr(space);
    while (!rest.empty()) {
      check(rest[0] == ' ', "attributes not separated by one space");
      const auto eq = rest.find("=\"");
      check(eq != std::string_view::npos, "an attribute without a quoted value");
      const std::string_view attribute = rest.substr(1, eq - 1);
      check(oneOf(attribute, kAttributes), "an attribute not on the list");
      const auto close = rest.find('"', eq + 2);
      check(close != std::string_view::npos, "an unterminated value");
      const std::string_view value = rest.substr(eq + 2, close - eq - 2);
      if (attribute == "href" || attribute == "src") {
        std::string decoded(value);
        // The search resumes behind the '&' just written, so each reference is decoded once:
        // "&amp;amp;" becomes "&amp;", not "&".
        for (std::size_t at = decoded.find("&amp;"); at != std::string::npos; at = decoded.find("&amp;", at + 1))
          decoded.replace(at, 5, "&");
        check(richtext::isWebAddress(decoded), "a link or picture that is no web address");
        // Works both ways: href may stand only on "a", and src may not stand there.
        check((attribute == "href") == (name == "a"), "href off a link");
      }
      rest = rest.substr(close + 1);
    }
    // These three have no closing tag. They count towards maxElements but are never pushed, so
    // they add no depth and leave nothing open at the end.
    if (name == "br" || name == "hr" || name == "img") continue;
    open.emplace_back(name);
    check(static_cast<int>(open.size()) <= limits.maxDepth, "deeper than the limit");
  }
  check(open.empty(), "elements left open");
  check(elements <= limits.maxElements, "more elements than the limit");
  check(text <= limits.maxTextBytes, "more text than the limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const richtext::PageTextLimits shipped;
  const std::string cleaned = richtext::cleanPageText(input, shipped);
  checkCleaned(cleaned, shipped);
  // Below the text limit, what is clean stays as it is.
  if (cleaned.size() < shipped.maxTextBytes / 4)
    check(richtext::cleanPageText(cleaned, shipped) == cleaned, "cleaning again changes the text");

  // Low limits let short inputs reach the cutting paths: a fourth nested element, a thirteenth
  // element or a 41st counted character is already too much. The bounds are inclusive, so exactly
  // 3, 12 and 40 pass.
  richtext::PageTextLimits small;
  small.maxDepth = 3;
  small.maxElements = 12;
  small.maxTextBytes = 40;
  small.maxSpan = 4;
  small.maxLength = 50;
  checkCleaned(richtext::cleanPageText(input, small), small);
  return 0;
}
