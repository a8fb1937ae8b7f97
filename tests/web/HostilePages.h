// Pages that cost an unbounded HTML engine much work or memory: deep, wide,
// long, or with sizes far beyond any screen, and what a web view does with a
// page. Shared by the page-limit tests (which check the shape the engine is
// handed) and bench/web (which times them).
#pragma once

#include <string>
#include <vector>

#include "pf/gfx/BitmapContext.h"
#include "src/Page.h"

namespace webtest {

struct HostilePage {
  const char* what;
  std::string html;
  // Its sizes are clamped lengths (side by side, two at most), not words.
  bool clampedWidth = false;
};

inline std::string repeated(const std::string& piece, long times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (long i = 0; i < times; ++i) out += piece;
  return out;
}

// Parses the page, lays it out at 480 points and draws its top, as a web
// view does.
inline void layOutAndDrawTop(pf::web::Page& page) {
  page.parse();
  page.layout({480, 0}, false);
  auto context = pf::gfx::BitmapContext::create(480, 600);
  page.draw(*context);
}

inline std::vector<HostilePage> hostilePages() {
  const std::string cell = "<tr><td>格</td><td>x</td></tr>\n";
  return {
    {"30,000 nested divs", repeated("<div>", 30000) + "深" + repeated("</div>", 30000)},
    {"30,000 nested inline elements", repeated("<span><b>", 15000) + "深"},
    {"80,000 b then 80,000 i", repeated("<b>", 80000) + "x" + repeated("</i>", 80000)},
    {"10,000 nested tables", repeated("<table><tr><td>", 10000) + "x"},
    {"tables nested by style", repeated("<div style='display:table-cell'>", 40) + "x"},
    {"tables nested by a style sheet", "<style>div{display:table} p{display:table-row}</style>" +
                                          repeated("<div><p>", 3000) + "x"},
    {"colspan 10000000", "<table><tr><td colspan=\"10000000\">x</td></tr></table>"},
    {"colspan 2147483647", "<table><tr><td colspan=\"2147483647\" rowspan=\"2147483647\">x</td></tr></table>"},
    {"1,000 rows spanning 1,000 columns", "<table>" + repeated("<tr><td colspan=1000 rowspan=3>x</td></tr>", 1000)},
    {"100,000 rows", "<table>" + repeated(cell, 100000) + "</table>"},
    {"4.8 MB of text", repeated("文字 text ", 400000)},
    {"400,000 spaces", "a" + std::string(400000, ' ') + "b"},
    {"40,000 empty style sheets", repeated("<style></style>", 40000) + "后"},
    {"200,000 elements", repeated("<b>x</b>", 200000)},
    {"100,000 attributes", "<div " + repeated("a=1 ", 100000) + ">x</div>"},
    {"widths and heights", "<table width=99999999999 cellpadding=2147483647><tr><td height=4294967296>x</td>"
                           "</tr></table><img width=2147483647 height=2147483647>", true},
    {"widths in style", "<table style=\"width:999999px\"><tr><td>x</td></tr></table><div style=\"width:999999px\">"
                        "y</div><div style='margin-left:999999in'>z</div><style>p{width:999999px}</style><p>w</p>", true},
  };
}

}  // namespace webtest
