/*
 * Shows the about page from an HTML resource in the bundle inside a web view. The text is read and
 * loaded once in viewDidLoad, and the screen then acts as the web view's delegate to send clicked
 * links out to the system by their scheme.
 */
#include "settings_ui/NRAboutViewController.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "pf/core/Bundle.h"
#include "pf/ui/Application.h"
#include "pf/web/WebView.h"

using pf::gfx::Rect;

namespace {

using pf::core::localized;

std::string lowerScheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  // tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

}  // namespace

// The title is there before the view loads: the navigation bar shows it when the page is pushed.
NRAboutViewController::NRAboutViewController() { setTitle(localized("setting_about")); }

NRAboutViewController::~NRAboutViewController() {
  // Cuts the delegate link in case the web view outlives the screen.
  if (aboutView_) aboutView_->setDelegate({});
}

void NRAboutViewController::viewDidLoad() {
  setTitle(localized("setting_about"));
  aboutView_ = std::make_shared<pf::web::WebView>(Rect(0, 0, 540, 600));
  aboutView_->setBackgroundColor(pf::gfx::Color::white());
  aboutView_->setDataDetectorTypes(pf::web::kDataDetectorTypeNone);
  aboutView_->setDelegate(std::static_pointer_cast<NRAboutViewController>(shared_from_this()));
  view()->addSubview(aboutView_);
  auto path = pf::core::Bundle::mainBundle()->pathForResource(kPageResource, "");
  // Without the resource the page stays an empty white view.
  if (!path) return;
  std::ifstream in(*path, std::ios::binary);
  std::ostringstream html;
  html << in.rdbuf();
  if (in.bad()) return;
  aboutView_->loadHTMLString(html.str(), std::nullopt);
}

void NRAboutViewController::viewWillLayoutSubviews() {
  // 600 points high, or less where the sheet under the navigation bar is lower.
  if (aboutView_) aboutView_->setFrame(Rect(0, 0, 540, std::min(600.0, view()->bounds().size.height)));
}

bool NRAboutViewController::shouldStartLoadWithRequest(pf::web::WebView&, const pf::net::URLRequest& request,
                                                       pf::web::WebViewNavigationType navigationType) {
  // Loads that no click started, such as the page's own HTML, must pass, or nothing would be
  // shown.
  if (navigationType != pf::web::WebViewNavigationType::LinkClicked) return true;
  const std::string& url = request.url();
  const std::string scheme = lowerScheme(url);
  auto& app = pf::ui::Application::sharedApplication();
  if (scheme == "mailto") {
    app.openMailURL(url);
    return false;
  }
  if (scheme == "http" || scheme == "https") return !app.openURL(url);  // the view shows what the system refuses
  // Links of any other scheme, or of none, are neither opened nor loaded.
  return false;
}
