// Hostile server page texts through the allow-list and the web view, one per
// run, for measuring time and memory peak from outside:
//   /usr/bin/time -v page_text_limits <text> <stage>
// <text>: nested-divs (30,000 nested <div>), colspan (one cell spanning
// 10,000,000 columns), colspan-max (2,147,483,647 columns), rows (100,000
// table rows), text (4.8 MB of plain text), style-10000 and style-40000
// (that many empty <style></style>), b-then-i (80,000 <b> then 80,000 </i>).
// <stage>: clean (the allow-list alone), page (the text as it stands inside
// the announcement page, laid out and drawn by a web view: what the page
// engine gets from any caller), screen (cleaned, then laid out and drawn as
// the group profile does).
// Set NR_BUNDLE_DIR to app/resources so the bundle's fonts are found.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "pf/core/MainThread.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/Renderer.h"
#include "pf/web/WebView.h"
#include "richtext/PageTextCleaner.h"

namespace {

std::string repeated(const std::string& piece, long times) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(times));
  for (long i = 0; i < times; ++i) out += piece;
  return out;
}

std::optional<std::string> hostileText(const std::string& name) {
  if (name == "nested-divs") return repeated("<div>", 30000) + "x" + repeated("</div>", 30000);
  if (name == "colspan") return std::string("<table><tr><td colspan=\"10000000\">x</td></tr></table>");
  if (name == "colspan-max") return std::string("<table><tr><td colspan=\"2147483647\">x</td></tr></table>");
  if (name == "rows") return "<table>" + repeated("<tr><td>row</td></tr>", 100000) + "</table>";
  if (name == "text") return repeated("text ", 960000);
  if (name == "style-10000") return repeated("<style></style>", 10000) + "x";
  if (name == "style-40000") return repeated("<style></style>", 40000) + "x";
  if (name == "b-then-i") return repeated("<b>", 80000) + "x" + repeated("</i>", 80000);
  return std::nullopt;
}

// The group profile's announcement page around a text.
std::string announcementPage(const std::string& text) {
  return "<html><head><meta name='viewport' content='width=480.000000, user-scalable=no' /><style>body{background-"
         "color: transparent}td{vertical-align:top;font-size:18px; font-family:Heiti SC;}</style></head><body><table>"
         "<tr><td width=1></td><td align=left><div style=\"width: 440px; word-wrap: break-word\">"
         "<font color=#4a95cc>公告：</font>" +
         text + "</div></td><td width=1></td></tr></table></body></html>";
}

double layOut(const std::string& page) {
  auto web = std::make_shared<pf::web::WebView>(pf::gfx::Rect(0, 10, 480, 1));
  web->loadHTMLString(page, std::nullopt);
  while (web->isLoading()) pf::core::RunLoop::current()->runFor(0.001);
  const double height = web->sizeThatFits({0, 0}).height;
  web->setFrame(pf::gfx::Rect(0, 10, 480, std::min(height, 1004.0)));
  pf::ui::Renderer::renderView(*web);
  return height;
}

}  // namespace

int main(int argc, char** argv) {
  const auto text = argc == 3 ? hostileText(argv[1]) : std::nullopt;
  const std::string stage = argc == 3 ? argv[2] : "";
  if (!text || (stage != "clean" && stage != "page" && stage != "screen")) {
    std::fprintf(stderr, "usage: page_text_limits <nested-divs|colspan|colspan-max|rows|text|style-10000|"
                         "style-40000|b-then-i> <clean|page|screen>\n");
    return 2;
  }
  pf::core::markMainThread();
  const auto start = std::chrono::steady_clock::now();
  std::size_t cleanedBytes = 0;
  double height = 0;
  if (stage == "clean") {
    cleanedBytes = richtext::cleanPageText(*text).size();
  } else if (stage == "page") {
    height = layOut(announcementPage(*text));
  } else {
    const std::string cleaned = richtext::cleanPageText(*text);
    cleanedBytes = cleaned.size();
    height = layOut(announcementPage(cleaned));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %s: %zu bytes in, %zu cleaned, page height %.0f, %.3f s\n", argv[1], stage.c_str(), text->size(),
              cleanedBytes, height, seconds);
  return 0;
}
