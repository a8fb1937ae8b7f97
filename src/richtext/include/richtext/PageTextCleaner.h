#pragma once
// The one allow-list for page text the server hands us (a verified account's
// verification text, a micro-group's announcement) before a web view lays it
// out inside a page of ours.
//
// Kept: text; the elements a, b, big, br, center, div, em, font, h1-h6, hr,
// i, img, li, ol, p, small, span, strong, table, tbody, td, th, tr, u, ul;
// links and pictures only to http and https addresses; the size, colour,
// face, alignment, span, alt and title attributes, each value checked. An
// img without a usable source is dropped. Scripts, style sheets, frames,
// objects, forms and the like go with their content; event and style
// attributes and every other element go, their text kept. Closing tags are
// balanced: a closing tag without its open element is dropped, every
// element still open at the end is closed, and rows and cells are kept only
// inside a table of the text's own, so the text never leaves the element it
// is put in.
//
// Limits, so that no text can take the page engine down: the text read and
// the text kept are capped, elements nested deeper than the depth limit or
// beyond the element limit are flattened into their parent's text, spans,
// widths and heights are clamped to what a 1024-point screen can show. The
// work is linear in the length of the text.

#include <cstddef>
#include <string>
#include <string_view>

namespace richtext {

struct PageTextLimits {
  // Bytes of the server's text read; the rest is ignored.
  std::size_t maxInputBytes = 1u << 20;
  // Bytes of text kept (cut at a character boundary).
  std::size_t maxTextBytes = 32u << 10;
  // Elements open at once; deeper ones are flattened into their parent.
  int maxDepth = 16;
  // Elements kept; later ones are flattened.
  int maxElements = 1000;
  // Largest colspan and rowspan.
  int maxSpan = 1024;
  // Largest width or height in points (percentages at most 100).
  int maxLength = 1024;
};

std::string cleanPageText(std::string_view html, const PageTextLimits& limits = PageTextLimits());

// True for an absolute http or https address with something after the
// scheme (spaces and control characters inside do not hide a scheme).
bool isWebAddress(std::string_view url);

}  // namespace richtext
