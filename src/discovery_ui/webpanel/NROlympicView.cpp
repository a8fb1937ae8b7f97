/*
 * Supplies what the web panels share: the filter on page addresses, the failure label, image
 * buttons, and loading with a fallback address. A derived panel creates its web views and assigns
 * the label, then passes its web views to load and refresh. Closing is only requested here; the
 * delegate carries it out.
 */
#include "discovery_ui/NROlympicView.h"

#include <algorithm>
#include <cctype>

#include "pf/core/Bundle.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/web/WebView.h"

using pf::gfx::Rect;

NROlympicViewDelegate::~NROlympicViewDelegate() = default;

NROlympicView::NROlympicView(const Rect& frame, std::string url) : pf::ui::View(frame), url_(std::move(url)) {}

NROlympicView::~NROlympicView() = default;

bool NROlympicView::isWebScheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "http" || scheme == "https";
}

bool NROlympicView::shouldStartLoadWithRequest(pf::web::WebView&, const pf::net::URLRequest& request,
                                               pf::web::WebViewNavigationType) {
  return isWebScheme(request.url());
}

void NROlympicView::didFailLoadWithError(pf::web::WebView&, const pf::net::URLError&) { showFailure(true); }

void NROlympicView::showFailure(bool shown) {
  // The label is null until the derived class has built its views, so a call before that does
  // nothing.
  if (loadFaildTip_) loadFaildTip_->setHidden(!shown);
}

void NROlympicView::closeOlympicView() {
  // The panel does not remove itself. The delegate is held weakly, and if it is gone the request
  // is dropped.
  if (auto d = delegate_.lock()) d->olympicViewWillDisappear(this);
}

void NROlympicView::olympicViewAdjustBounds(pf::gfx::Size size) { setFrame(Rect(frame().origin, size)); }

std::shared_ptr<pf::ui::Button> NROlympicView::buttonWithImage(const char* image, const Rect& frame,
                                                              void (*action)(NROlympicView&)) {
  auto b = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  b->setShowsTouchWhenHighlighted(true);
  b->setImage(pf::gfx::imageNamed(image), pf::ui::kControlStateNormal);
  b->setFrame(frame);
  // The panel owns the button, so a strong pointer in the button's handler would form a cycle and
  // keep both alive. The handler locks the weak pointer on each tap and does nothing once the
  // panel is gone. Because of shared_from_this, this method cannot be called from a constructor.
  std::weak_ptr<pf::ui::View> weak = std::static_pointer_cast<pf::ui::View>(shared_from_this());
  b->addTarget(
      std::weak_ptr<const void>(weak),
      [weak, action](pf::ui::Control&, const pf::ui::Event*) {
        if (auto v = std::static_pointer_cast<NROlympicView>(weak.lock())) action(*v);
      },
      pf::ui::kControlEventTouchUpInside);
  return b;
}

std::shared_ptr<pf::ui::Label> NROlympicView::makeFailureLabel(const Rect& frame) {
  auto l = std::make_shared<pf::ui::Label>(frame);
  l->setBackgroundColor(pf::gfx::Color::white());
  l->setTextAlignment(pf::gfx::TextAlignment::Center);
  l->setFont(pf::gfx::Font::systemFont(17));
  l->setTextColor(pf::gfx::Color::rgba(200 / 255.0, 200 / 255.0, 200 / 255.0, 1));
  l->setText(pf::core::Bundle::mainBundle()->localizedStringForKey("olympic_webview_load_fail_tip"));
  l->setHidden(true);
  return l;
}

void NROlympicView::load(pf::web::WebView& webView, const std::string& url) {
  webView.loadRequest(pf::net::URLRequest(url));
}

void NROlympicView::refresh(pf::web::WebView& webView, const std::string& recorded, const std::string& fallback) {
  const auto shown = webView.request();
  // A web view that already has an address is reloaded in place. Otherwise the last recorded
  // address is loaded, and if that is empty, the fallback: recorded "" with fallback "u" loads
  // "u".
  if (shown && !shown->url().empty()) {
    webView.reload();
    return;
  }
  load(webView, recorded.empty() ? fallback : recorded);
}
