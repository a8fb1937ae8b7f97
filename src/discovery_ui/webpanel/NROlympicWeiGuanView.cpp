/*
 * Builds a tall panel with one web page under a toolbar that offers back, forward, refresh and
 * close. The width is the same in both orientations and only the height follows a turn. Page
 * events arrive through the web view's delegate and drive the failure label and the recorded
 * address, which refresh uses when the web view has no address of its own. The owner sets the
 * panel's outer frame on a turn; the layout method here adjusts only the contents.
 */
#include "discovery_ui/NROlympicWeiGuanView.h"

#include "app_shell_ui/YLToolbar.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/UiTypes.h"
#include "pf/web/WebView.h"

using pf::gfx::Rect;

std::shared_ptr<NROlympicWeiGuanView> NROlympicWeiGuanView::initWithFrame(const Rect& frame, const std::string& url) {
  auto view = std::make_shared<NROlympicWeiGuanView>(frame, url);
  // This cannot move into the constructor: build calls shared_from_this, which needs an owning
  // shared_ptr.
  view->build();
  return view;
}

NROlympicWeiGuanView::NROlympicWeiGuanView(const Rect& frame, std::string url) : NROlympicView(frame, std::move(url)) {}

NROlympicWeiGuanView::~NROlympicWeiGuanView() {
  // The pointer is null if the object was constructed but never built.
  if (webView_) {
    webView_->setDelegate({});
    webView_->stopLoading();
  }
}

// This is the height of the page alone. The panel adds 47, which is 40 for the toolbar above and a
// margin of 7 below, so landscape comes to 681 + 47 = 728.
double NROlympicWeiGuanView::webHeight(int orientation) { return pf::ui::isPortrait(orientation) ? 941 : 681; }

void NROlympicWeiGuanView::build() {
  const double h = webHeight(pf::ui::Application::sharedApplication().statusBarOrientation());
  olympicViewAdjustBounds({334, h + 47});
  bgImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 334, h + 47));
  if (auto img = pf::gfx::imageNamed("pelto_yunying_browser_widget_bg.png")) bgImageView_->setImage(img->stretchableImage(32, 45));
  addSubview(bgImageView_);
  auto self = std::static_pointer_cast<NROlympicWeiGuanView>(shared_from_this());
  webView_ = std::make_shared<pf::web::WebView>(Rect(7, 40, 320, h));
  webView_->setScalesPageToFit(true);
  // The delegate is set before the load at the end of this method, so the first page's result is
  // reported too.
  webView_->setDelegate(self);
  addSubview(webView_);
  // The label has the page's exact frame and is added after it, so that when shown it covers the
  // page but leaves the toolbar usable.
  loadFaildTip_ = makeFailureLabel(Rect(7, 40, 320, h));
  addSubview(loadFaildTip_);
  toolBar_ = std::make_shared<YLToolbar>(Rect(0, 0, 334, 40));
  toolBar_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(toolBar_);
  goBackButton_ = buttonWithImage("pelto_yunying_browser_widget_big_icon_left.png", Rect(8, 4, 34, 34),
                                  [](NROlympicView& v) {
                                    // The cast holds because this button is created by this class
                                    // and its handler receives the panel that created it. The web
                                    // view already exists by then, so it is dereferenced without a
                                    // check.
                                    auto& w = *static_cast<NROlympicWeiGuanView&>(v).webView_;
                                    if (w.canGoBack()) w.goBack();
                                  });
  goForwardButton_ = buttonWithImage("pelto_yunying_browser_widget_big_icon_right.png", Rect(58, 4, 34, 34),
                                     [](NROlympicView& v) {
                                       auto& w = *static_cast<NROlympicWeiGuanView&>(v).webView_;
                                       if (w.canGoForward()) w.goForward();
                                     });
  refreshButton_ = buttonWithImage("pelto_yunying_browser_widget_big_icon_refresh.png", Rect(108, 4, 34, 34),
                                   [](NROlympicView& v) { v.refreshWebView(); });
  closeButton_ = buttonWithImage("pelto_yunying_browser_widget_big_icon_close.png", Rect(292, 4, 34, 34),
                                 [](NROlympicView& v) { v.closeOlympicView(); });
  // The buttons belong to the toolbar, so their frames are in its coordinates. The left three are
  // 50 apart (8, 58, 108), and the close button ends at 292 + 34 = 326, leaving the same 8 on the
  // right.
  for (auto& b : {goBackButton_, goForwardButton_, refreshButton_, closeButton_}) toolBar_->addSubview(b);
  load(*webView_, url_);
}

void NROlympicWeiGuanView::refreshWebView() { refresh(*webView_, currentUrl_, url_); }

void NROlympicWeiGuanView::webViewDidFinishLoad(pf::web::WebView& webView) {
  showFailure(false);
  // With no request, the address recorded earlier is left as it was.
  if (auto r = webView.request()) setCurrentUrl(r->url());
}

void NROlympicWeiGuanView::layoutForOrientationInterface(int orientation) {
  const double h = webHeight(orientation);
  // The toolbar and its buttons need no change, because the width stays at 334. The three frames
  // set here repeat the numbers in build, so a change there must be made here too.
  webView_->setFrame(Rect(7, 40, 320, h));
  loadFaildTip_->setFrame(Rect(7, 40, 320, h));
  bgImageView_->setFrame(Rect(0, 0, 334, h + 47));
}
