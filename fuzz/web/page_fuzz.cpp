// Hands arbitrary bytes to the web view's page as HTML: bounded, parsed,
// laid out at a tablet's width and drawn, the engine's tree checked against
// the limits; and the bounding pass alone with small limits, whose output
// must come out the same when bounded again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/web/PageLimits.h"
#include "src/Page.h"
#include "src/PageBounds.h"

using nrfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string html(reinterpret_cast<const char*>(data), size);

  pf::web::PageLimits small;
  small.maxDepth = 4;
  small.maxElements = 24;
  small.maxTextBytes = 64;
  small.maxTextNodes = 16;
  small.maxStyleBytes = 32;
  small.maxAttributes = 3;
  small.maxSpan = 5;
  small.maxLength = 100;
  small.maxTableCells = 20;
  small.maxTableNesting = 2;
  small.maxInputBytes = 1u << 30;
  const std::string bounded = pf::web::boundedPage(html, small);
  check(bounded.find('\0') == std::string::npos, "a NUL character handed on");
  check(pf::web::boundedPage(bounded, small) == bounded, "bounding again changes the page");

  static auto context = pf::gfx::BitmapContext::create(480, 200);
  pf::web::Page page(html, "about:blank");
  page.parse();
  page.layout({480, 0}, false);
  page.draw(*context);
  page.layout({1024, 768}, true);
  const pf::web::PageShape shape = page.shape();
  const pf::web::PageLimits limits;
  check(shape.depth <= limits.maxDepth + 8, "deeper than the limit");
  check(shape.largestSpan <= limits.maxSpan, "a span above the limit");
  check(shape.tableCells <= limits.maxTableCells, "more table cells than the limit");
  check(shape.tableNesting <= limits.maxTableNesting, "tables nested deeper than the limit");
  return 0;
}
