// A style sheet the page imports comes from outside: handed to the page as
// fetched (at most the sheet cap), it is parsed with a small page, laid out
// and drawn without a fault. Every sheet it imports is the same text again,
// for as many rounds as a web view follows, so that it imports itself, its
// imports import each other and one sheet comes in many times.
//
// Input: the sheet's text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pf/gfx/BitmapContext.h"
#include "pf/web/PageLimits.h"
#include "pf/web/WebView.h"
#include "src/Page.h"

namespace {

// Nested blocks, a table, a list, links and words: something for most
// selectors and properties to match.
const char* const kPage =
    "<html><head><link rel=\"stylesheet\" href=\"http://example.invalid/a.css\"></head><body class=\"c\">"
    "<div id=\"d\"><div class=\"x\"><p>one <em>two</em> <span>three</span></p><ul><li>a</li><li>b</li></ul>"
    "<table><tr><td>1</td><td colspan=\"2\">2</td></tr></table><a href=\"/l\">link</a></div></div>"
    "<div><div><div><div><span>deep</span></div></div></div></div></body></html>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > pf::web::WebView::kMaxStyleSheetBytes) return 0;
  static auto context = pf::gfx::BitmapContext::create(480, 200);
  pf::web::Page page(kPage, "http://example.invalid/page.html");
  page.parse();
  const std::string sheet(reinterpret_cast<const char*>(data), size);
  page.addStyleSheet("http://example.invalid/a.css", sheet);
  auto missing = page.parse();
  for (int round = 1; !missing.empty() && round < pf::web::PageLimits().maxStyleSheetDepth; ++round) {
    for (const std::string& url : missing) page.addStyleSheet(url, sheet);
    missing = page.parse();
  }
  page.layout({480, 0}, false);
  page.draw(*context);
  page.layout({1024, 768}, true);
  return 0;
}
