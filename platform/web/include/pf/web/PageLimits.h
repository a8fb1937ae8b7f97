#pragma once
// What a web view hands to its HTML engine at most, whoever gives it the
// page. The engine builds, styles and lays out its tree recursively and
// keeps one node per word and per space on the main thread, so a page is
// bounded before it is parsed: elements nested deeper than maxDepth are
// flattened into their parent's text, elements past maxElements likewise,
// text stops at maxTextBytes or maxTextNodes, spans, widths and heights are
// clamped, and tables stop growing once their cells reach maxTableCells.
// The engine lays out the cells of a table several times over, so every
// table nested in another multiplies the work: tables are nested at most
// maxTableNesting deep, counted by the display the page's style gives its
// elements (a page whose style nests deeper is parsed again with its deep
// elements flattened). Matching style rules to elements is counted in
// steps while the page is parsed (see maxSelectorSteps).

#include <cstddef>

namespace pf::web {

struct PageLimits {
  // Bytes of a page read (a page fetched is cut there already).
  std::size_t maxInputBytes = 5u << 20;
  // Elements open at once.
  int maxDepth = 256;
  // Elements of a page.
  int maxElements = 10000;
  // Bytes of text, and the words, spaces and wide characters in it (the
  // engine keeps each as a node of its own).
  std::size_t maxTextBytes = 256u << 10;
  int maxTextNodes = 100000;
  // Bytes of the page's own style sheets (<style> elements), and the
  // words and spaces in them once their spaces are squeezed (the engine
  // keeps each as a node of its own).
  std::size_t maxStyleBytes = 256u << 10;
  std::size_t maxStyleWords = 40000;
  // Compound parts of one selector ("div > p a" has three) and its bytes, in
  // any style sheet: longer selectors are dropped (the engine parses one in
  // time growing with the square of its parts).
  int maxSelectorParts = 16;
  std::size_t maxSelectorBytes = 1024;
  // Steps of matching the page's own style rules to its elements: a
  // selector tried on an element, or a sibling looked at. The rules left
  // when they are spent are dropped.
  long maxSelectorSteps = 4000000;
  // Style sheets a page links or imports: one sheet imported by another
  // (itself included) at most maxStyleSheetDepth deep from the page, and the
  // bytes of all of them, counted each time one is handed to the engine (a
  // sheet imported twice counts twice), at most maxImportedStyleBytes. A
  // sheet already being imported on the way down imports nothing; what is
  // past a limit is left out as a sheet that failed to load.
  int maxStyleSheetDepth = 8;
  std::size_t maxImportedStyleBytes = 1u << 20;
  // Attributes of one element (the parser compares each with the others).
  int maxAttributes = 64;
  // Tables inside tables, however the page makes them.
  int maxTableNesting = 8;
  // Largest colspan and rowspan.
  int maxSpan = 1024;
  // Largest width, height, border, padding or spacing given as an attribute.
  int maxLength = 16384;
  // Cells of all tables of a page, rows times columns each.
  long maxTableCells = 65536;
};

}  // namespace pf::web
