// A style sheet the page imports comes from outside: handed to the page as
// fetched (at most the sheet cap), it is parsed with a small page, laid out
// and drawn without a fault.
//
// Input: the sheet's text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pf/gfx/BitmapContext.h"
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
  page.addStyleSheet("http://example.invalid/a.css", std::string(reinterpret_cast<const char*>(data), size));
  const auto missing = page.parse();
  // A sheet importing others: each is handed in empty, as a failed fetch is.
  for (const std::string& url : missing) page.addStyleSheet(url, "");
  if (!missing.empty()) page.parse();
  page.layout({480, 0}, false);
  page.draw(*context);
  page.layout({1024, 768}, true);
  return 0;
}
