/*
 * Builds a small floating panel that holds two web pages, one for landscape and one for portrait,
 * and shows only the one that fits the current orientation. Both pages load up front, so a turn
 * only swaps hidden flags and resizes the frame around them. The base class supplies the buttons,
 * the failure label and the reload logic, while this class picks the addresses. The build step
 * must run before any layout or refresh call, since those use the views it creates.
 */
#include "discovery_ui/NROlympicTipView.h"

#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"
#include "pf/web/WebView.h"

using pf::gfx::Rect;

// Creation takes two steps because build calls shared_from_this, which works only once a
// shared_ptr owns the object.
std::shared_ptr<NROlympicTipView> NROlympicTipView::initWithFrame(const Rect& frame, const std::string& url) {
  auto view = std::make_shared<NROlympicTipView>(frame, url);
  view->build();
  return view;
}

NROlympicTipView::NROlympicTipView(const Rect& frame, std::string url) : NROlympicView(frame, std::move(url)) {
  // One string can carry both addresses, landscape first: "a;;b" gives "a" and "b". Without ";;"
  // both pages use the whole string. Only the first ";;" splits, so "a;;b;;c" leaves "b;;c" for
  // portrait.
  const auto separator = url_.find(";;");
  if (separator == std::string::npos) {
    urlLandscape_ = urlPortrait_ = url_;
  } else {
    urlLandscape_ = url_.substr(0, separator);
    urlPortrait_ = url_.substr(separator + 2);
  }
}

NROlympicTipView::~NROlympicTipView() {
  for (auto& w : {webViewLandscape_, webViewPortrait_}) {
    if (!w) continue;
    // The delegate is cleared before loading stops, so that nothing reported while stopping
    // reaches a half-destroyed panel.
    w->setDelegate({});
    w->stopLoading();
  }
}

// Each width is the page plus a margin of 7 on both sides: 180 + 14 = 194 and 320 + 14 = 334. The
// fixed height of 114 is 100 + 14 in the same way.
double NROlympicTipView::widthFor(int orientation) { return pf::ui::isPortrait(orientation) ? 194 : 334; }

void NROlympicTipView::build() {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  isLandscape_ = !pf::ui::isPortrait(orientation);
  const double w = widthFor(orientation);
  olympicViewAdjustBounds({w, 114});
  bgImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, w, 114));
  if (auto img = pf::gfx::imageNamed("pelto_yunying_browser_widget_time_bg.png"))
    bgImageView_->setImage(img->stretchableImage(20, 20));
  addSubview(bgImageView_);
  auto self = std::static_pointer_cast<NROlympicTipView>(shared_from_this());
  webViewLandscape_ = std::make_shared<pf::web::WebView>(Rect(7, 7, 320, 100));
  webViewPortrait_ = std::make_shared<pf::web::WebView>(Rect(7, 7, 180, 100));
  for (auto& web : {webViewLandscape_, webViewPortrait_}) {
    web->setScalesPageToFit(true);
    web->setDelegate(self);
    addSubview(web);
  }
  webViewLandscape_->setHidden(!isLandscape_);
  webViewPortrait_->setHidden(isLandscape_);
  loadFaildTip_ = makeFailureLabel(Rect(7, 7, isLandscape_ ? 320 : 180, 100));
  addSubview(loadFaildTip_);
  // The button is 36 wide and ends at the panel's right edge: 334 - 36 = 298 in landscape, 194 -
  // 36 = 158 in portrait.
  closeButton_ = buttonWithImage("pelto_yunying_browser_widget_icon_close.png", Rect(isLandscape_ ? 298 : 158, 0, 36, 36),
                                 [](NROlympicView& v) { v.closeOlympicView(); });
  refreshButton_ = buttonWithImage("pelto_yunying_browser_widget_icon_refresh.png", Rect(0, 0, 36, 36),
                                   [](NROlympicView& v) { v.refreshWebView(); });
  addSubview(closeButton_);
  addSubview(refreshButton_);
  load(*webViewLandscape_, urlLandscape_);
  load(*webViewPortrait_, urlPortrait_);
}

void NROlympicTipView::refreshWebView() {
  // The hidden page is refreshed as well, so a later turn does not bring up older content.
  refresh(*webViewLandscape_, currentUrlLandscape_, urlLandscape_);
  refresh(*webViewPortrait_, currentUrlPortrait_, urlPortrait_);
}

void NROlympicTipView::webViewDidFinishLoad(pf::web::WebView& webView) {
  showFailure(false);
  const auto r = webView.request();
  // A missing request stores an empty address, which makes refresh fall back to the address the
  // panel was created with.
  const std::string address = r ? r->url() : std::string();
  if (&webView == webViewLandscape_.get())
    currentUrlLandscape_ = address;
  else if (&webView == webViewPortrait_.get())
    currentUrlPortrait_ = address;
}

void NROlympicTipView::layoutForOrientationInterface(int orientation) {
  isLandscape_ = !pf::ui::isPortrait(orientation);
  const double w = widthFor(orientation);
  olympicViewAdjustBounds({w, 114});
  // The two web views keep their frames, and the refresh button sits at the origin in both
  // orientations, so none of them is moved here.
  bgImageView_->setFrame(Rect(0, 0, w, 114));
  closeButton_->setFrame(Rect(isLandscape_ ? 298 : 158, 0, 36, 36));
  webViewLandscape_->setHidden(!isLandscape_);
  webViewPortrait_->setHidden(isLandscape_);
  loadFaildTip_->setFrame((isLandscape_ ? webViewLandscape_ : webViewPortrait_)->frame());
}
