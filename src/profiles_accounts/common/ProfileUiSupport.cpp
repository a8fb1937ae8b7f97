/*
 * Holds stateless helpers for colours, links and text.
 */
#include "ProfileUiSupport.h"

#include "app_shell_ui/NRBaseUIViewController.h"
#include "pf/core/Bundle.h"
#include "richtext/PageTextCleaner.h"

namespace nrprofile {

// Channels run from 0 to 255 and are scaled to 0 to 1, so 51 becomes 0.2; alpha is passed on as it
// is.
pf::gfx::Color rgb(int r, int g, int b, double a) { return pf::gfx::Color::rgba(r / 255.0, g / 255.0, b / 255.0, a); }

void openLinkInWebPanel(const std::string& url) {
  if (!richtext::isWebAddress(url)) return;
  if (auto page = NRBaseUIViewController::topPage()) page->showWebViewController(url);
}

std::string oneLine(std::string text) {
  // The pair goes first: "a\r\nb" becomes "a b", where replacing "\r" first would leave two
  // blanks.
  for (const char* from : {"\r\n", "\r", "\n"}) {
    const std::string f(from);
    for (std::size_t at = text.find(f); at != std::string::npos; at = text.find(f, at + 1)) text.replace(at, f.size(), 1, ' ');
  }
  return text;
}

}  // namespace nrprofile
