#pragma once
// A style sheet as the HTML engine gets it. The engine parses a selector in
// time growing with the square of its parts, keeps the text of a <style>
// element as one node per word and per space, and tries every selector
// with its compound parts on every element; so a sheet is read once and
// written again with comments left out, runs of spaces made one and the
// spaces around braces, semicolons, commas and colons in declarations left
// out; selectors of more than maxSelectorParts parts (or longer than
// maxSelectorBytes) are dropped, with the rules left without a selector;
// blocks nested deeper than a few levels of @media and @supports are
// dropped; lengths in declarations are clamped (clampedStyleLengths); and
// the sheet ends before the rule that would take its words (and spaces)
// past `words`. Linear in the sheet's length.

#include <cstddef>
#include <string>
#include <string_view>

namespace pf::web {

struct StyleSheetLimits {
  int maxSelectorParts = 16;
  std::size_t maxSelectorBytes = 1024;
  // Largest length in points (see clampedStyleLengths).
  int maxLength = 16384;
};

// `words`, when given, is what is left for this sheet and is lowered by
// what it takes.
std::string boundedStyleSheet(std::string_view css, const StyleSheetLimits& limits = StyleSheetLimits(),
                              std::size_t* words = nullptr);

// Declarations (a style attribute's value, a block of a sheet) with every
// number the engine reads as a length clamped to what stays within
// `maxLength` points: the digits, signs and points at the start of a word,
// as the engine reads them, in units of a fixed size (px, pt, pc, in, cm,
// mm, none or unknown) at most `maxLength` points, in relative units (%,
// em, ex, rem, vw, vh, vmin, vmax) at most `maxLength` of them. Strings and
// url(...) are left as they are. Clamping again changes nothing.
std::string clampedStyleLengths(std::string_view declarations, int maxLength);

}  // namespace pf::web
