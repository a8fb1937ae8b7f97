/*
 * Slides a web page panel in from the right edge of a host view, with a toolbar, an action sheet
 * and a page for failed loads. The factories build the parts, show() animates the panel in, and
 * the first page is requested only when that slide ends. fullScreen_ and alignWithDetail_ together
 * select full, three-quarter or half placement, and the size button, swipes and link clicks move
 * between them through switchMode(). Web view callbacks feed the title, the back and forward
 * buttons and currentUrl_. A close request only informs the weakly held delegate, which decides
 * what happens to the panel.
 */
#include "app_shell_ui/NRiPadWebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>

#include "app_shell/NRCombineButton.h"
#include "app_shell/NRGaugeView.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/NRiPadWebViewDelegate.h"
#include "app_shell_ui/YLToolbar.h"
#include "pf/core/Bundle.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Format.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/net/URLError.h"
#include "pf/net/URLRequest.h"
#include "pf/ui/Application.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Pasteboard.h"
#include "pf/web/WebView.h"

using pf::gfx::Rect;

namespace {

using pf::core::localized;

int statusBarOrientationInNRiPadWebView() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }

double screenWidth(int orientation) { return pf::ui::isPortrait(orientation) ? 768 : 1024; }
double screenHeight(int orientation) { return pf::ui::isPortrait(orientation) ? 1004 : 748; }
double partWidth(int orientation) { return pf::ui::isPortrait(orientation) ? 600 : 856; }

// The scheme of an address (letters, then letters, digits, '+', '-' or '.',
// up to the ':'), lower case; empty when it has none. Blanks around an
// address are not part of it.
std::string schemeOf(const std::string& url) {
  std::size_t start = 0;
  while (start < url.size() && static_cast<unsigned char>(url[start]) <= ' ') ++start;
  std::string scheme;
  for (std::size_t i = start; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c == ':') return scheme;
    const bool allowed = std::isalpha(c) || (i > start && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!allowed) break;
    scheme += static_cast<char>(std::tolower(c));
  }
  return {};
}

bool isWebScheme(const std::string& url) {
  const std::string scheme = schemeOf(url);
  return scheme == "http" || scheme == "https";
}

// The text a shared page starts the new post with: its title, white space
// trimmed and runs of it made one space as a page title reads, then the
// address; the address alone for a page without a title.
std::string shareText(const std::string& title, const std::string& address) {
  std::string text;
  bool gap = false;
  for (const char ch : title) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      // A gap is only remembered here and written before the next visible character, so blanks at
      // either end leave nothing: ' A  B ' with the address 'u' gives 'A B u'.
      gap = !text.empty();
      continue;
    }
    if (gap) text += ' ';
    gap = false;
    text += ch;
  }
  return text.empty() ? address : text + " " + address;
}

std::shared_ptr<pf::ui::BarButtonItem> fixedSpace() {
  auto item = std::make_shared<pf::ui::BarButtonItem>(pf::ui::BarButtonSystemItem::FixedSpace);
  item->setWidth(10);
  return item;
}

std::shared_ptr<pf::ui::BarButtonItem> flexibleSpace() {
  return std::make_shared<pf::ui::BarButtonItem>(pf::ui::BarButtonSystemItem::FlexibleSpace);
}

}  // namespace

void NRiPadWebView::registerWithPageFactory() {
  NRPageFactory::registerWebPanel([](const std::string& url, bool fullScreen) -> std::shared_ptr<NRWebPanel> {
    // Full-screen panels from the factory are also size-freezed: build() then leaves out the size
    // button, the shadow and both swipes, so the user can't shrink them.
    if (fullScreen) return initFullScreenWithUrl(url, Rect(), true);
    return initWithUrl(url, Rect());
  });
}

NRiPadWebView::NRiPadWebView(std::string url, bool fullScreen, bool sizeFreezed)
    : url_(std::move(url)), fullScreen_(fullScreen), sizeFreezed_(sizeFreezed) {}

NRiPadWebView::~NRiPadWebView() {
  if (moreActionSheet_ && moreActionSheet_->isVisible()) moreActionSheet_->dismissWithClickedButtonIndex(-1, false);
  if (webView_) {
    // The delegate is cleared before loading stops, so that stopping can't call back into a panel
    // that is being destroyed.
    webView_->setDelegate(std::weak_ptr<pf::web::WebViewDelegate>());
    webView_->stopLoading();
  }
}

std::shared_ptr<NRiPadWebView> NRiPadWebView::initWithUrl(const std::string& url, const Rect&) {
  auto panel = std::make_shared<NRiPadWebView>(url, false, false);
  // build() hands out weak pointers to the panel through self(), so it can run only after
  // make_shared has taken ownership. The Rect argument is not used; build() takes the size from
  // the status bar orientation.
  panel->build();
  return panel;
}

std::shared_ptr<NRiPadWebView> NRiPadWebView::initFullScreenWithUrl(const std::string& url, const Rect&,
                                                                     bool isSizeFreezed) {
  auto panel = std::make_shared<NRiPadWebView>(url, true, isSizeFreezed);
  panel->build();
  return panel;
}

std::shared_ptr<NRiPadWebView> NRiPadWebView::self() {
  return std::static_pointer_cast<NRiPadWebView>(shared_from_this());
}

std::shared_ptr<pf::ui::View> NRiPadWebView::panelView() { return std::static_pointer_cast<pf::ui::View>(self()); }

// Three-quarter panels end at the screen's right edge: 168 + 600 is 768 in portrait and 168 + 856
// is 1024 in landscape. Half placement keeps the same width and only starts further right, so the
// rest hangs off the screen: from x 545 in portrait, 223 of the 600 stay visible. An orientation
// that is neither portrait nor landscape gives an empty Rect.
Rect NRiPadWebView::panelFrame(bool fullScreen, bool half, int orientation) {
  if (!pf::ui::isPortrait(orientation) && !pf::ui::isLandscape(orientation)) return {};
  const bool portrait = pf::ui::isPortrait(orientation);
  if (fullScreen) return {0, 0, screenWidth(orientation), screenHeight(orientation)};
  if (half) return {portrait ? 545.0 : 544.0, 0, partWidth(orientation), screenHeight(orientation)};
  return {168, 0, partWidth(orientation), screenHeight(orientation)};
}

// Width left for the title gauge after the other toolbar items. More is taken off when the panel
// has a size button: a 600 wide toolbar leaves 176, a size-freezed one of 768 leaves 404. The
// result is negative for a narrow or absent toolbar, so callers have to clamp it as layoutParts()
// does.
double NRiPadWebView::gaugeWidth() const {
  return (toolBar_ ? toolBar_->frame().size.width : 0) - (sizeFreezed_ ? 364 : 424);
}

std::shared_ptr<NRCombineButton> NRiPadWebView::toolButton(const char* picture, void (NRiPadWebView::*action)(),
                                                           bool glow) {
  auto button = NRCombineButton::initWithFrame(Rect(0, 2, 44, 40), Rect(5, 2, 34, 34), Rect());
  button->setImage(pf::gfx::imageNamed(picture), pf::ui::kControlStateNormal);
  button->setShowsTouchWhenHighlighted(glow);
  // The panel owns the button and the button owns its handler, so a strong pointer here would form
  // a cycle and the panel would never be freed.
  std::weak_ptr<NRiPadWebView> weak = self();
  button->addTarget(weak, [weak, action](pf::ui::Control&, const pf::ui::Event*) {
    if (auto panel = weak.lock()) ((*panel).*action)();
  }, pf::ui::kControlEventTouchUpInside);
  return button;
}

// The order matters: the toolbar items need their buttons, buildFailureView() copies the web
// view's frame, and updateToolbar() reads both the web view and the back and forward items.
// Nothing is loaded here; the web view stays empty until show() has finished its animation.
void NRiPadWebView::build() {
  const int orientation = statusBarOrientationInNRiPadWebView();
  const double width = fullScreen_ ? screenWidth(orientation) : partWidth(orientation);
  const double height = screenHeight(orientation);
  setFrame(Rect(0, 0, width, height));
  setBackgroundColor(pf::gfx::Color::white());
  toolBar_ = std::make_shared<YLToolbar>(Rect(0, 0, width, kToolbarHeight));
  if (auto bg = pf::gfx::imageNamed("img_webview_bg.png")) toolBar_->setKlBackgroundImage(bg->stretchableImage(9, 20));
  addSubview(toolBar_);

  gaugeView_ = NRGaugeView::initWithFrame(Rect(0, 0, 600, 40));
  gaugeView_->titleLabel()->setLineBreakMode(pf::gfx::LineBreakMode::TruncateMiddle);
  gaugeItem_ = std::make_shared<pf::ui::BarButtonItem>(std::static_pointer_cast<pf::ui::View>(gaugeView_));

  if (!sizeFreezed_)
    sizeSwitchButton_ = toolButton(fullScreen_ ? "img_webview_half.png" : "img_webview_full.png",
                                   &NRiPadWebView::switchSize, true);
  goBackButton_ = toolButton("img_webview_go_back.png", &NRiPadWebView::goBack, true);
  goForwardButton_ = toolButton("img_webview_go_forward.png", &NRiPadWebView::goForward, true);
  reloadButton_ = toolButton("img_webview_refresh.png", &NRiPadWebView::onRefresh, true);
  moreButton_ = toolButton("img_webview_more.png", &NRiPadWebView::onMore, false);
  closeButton_ = toolButton("img_webview_close.png", &NRiPadWebView::onCloseTouched, true);
  closeButton_->titleLabel()->setFont(pf::gfx::Font::systemFont(16));
  closeButton_->setTitleColor(pf::gfx::Color::rgba(0.933, 0.933, 0.933), pf::ui::kControlStateNormal);

  auto item = [](const std::shared_ptr<NRCombineButton>& b) {
    return std::make_shared<pf::ui::BarButtonItem>(std::static_pointer_cast<pf::ui::View>(b));
  };
  goBackItem_ = item(goBackButton_);
  goForwardItem_ = item(goForwardButton_);
  moreItem_ = item(moreButton_);
  std::vector<std::shared_ptr<pf::ui::BarButtonItem>> items;
  // The size button is null in a size-freezed panel, and its spacer goes with it so that the back
  // button moves to the left end.
  if (sizeSwitchButton_) {
    items.push_back(item(sizeSwitchButton_));
    items.push_back(fixedSpace());
  }
  for (auto& i : {goBackItem_, fixedSpace(), goForwardItem_, flexibleSpace(), gaugeItem_, flexibleSpace(),
                  item(reloadButton_), fixedSpace(), moreItem_, fixedSpace(), item(closeButton_)})
    items.push_back(i);
  toolBar_->setItems(items);

  webView_ = std::make_shared<pf::web::WebView>(Rect(0, kToolbarHeight, width, height - kToolbarHeight));
  webView_->setScalesPageToFit(true);
  webView_->setDelegate(std::weak_ptr<pf::web::WebViewDelegate>(self()));
  addSubview(webView_);
  buildFailureView();

  if (!sizeFreezed_) {
    auto shadow = pf::gfx::imageNamed("navigationCtr_shadow.png");
    const double w = shadow ? shadow->size().width : 0;
    // The shadow lies just left of the panel, at negative x, and is visible only because the panel
    // doesn't clip its subviews. A missing image gives it zero width.
    shadowView_ = std::make_shared<pf::ui::ImageView>(Rect(-w, 0, w, height));
    shadowView_->setImage(shadow);
    shadowView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleHeight);
    shadowView_->setHidden(fullScreen_);
    addSubview(shadowView_);
    std::weak_ptr<NRiPadWebView> weak = self();
    auto right = std::make_shared<pf::ui::SwipeGestureRecognizer>();
    right->setDirection(pf::ui::kSwipeDirectionRight);
    right->addTarget(weak, [weak](pf::ui::GestureRecognizer&) {
      if (auto p = weak.lock()) p->swipeRight();
    });
    addGestureRecognizer(right);
    auto left = std::make_shared<pf::ui::SwipeGestureRecognizer>();
    left->setDirection(pf::ui::kSwipeDirectionLeft);
    left->addTarget(weak, [weak](pf::ui::GestureRecognizer&) {
      if (auto p = weak.lock()) p->swipeLeft();
    });
    addGestureRecognizer(left);
  }
  setClipsToBounds(false);
  updateToolbar();
}

// Fits the parts to a panel size without touching the panel's own frame, which callers set
// themselves. The failure view copies the web view's frame, so the web view has to be placed
// first; likewise the toolbar comes before gaugeWidth(), which reads its width.
void NRiPadWebView::layoutParts(double width, double height) {
  toolBar_->setFrame(Rect(0, 0, width, kToolbarHeight));
  webView_->setFrame(Rect(0, kToolbarHeight, width, height - kToolbarHeight));
  failureView_->setFrame(webView_->frame());
  layoutFailureView();
  Rect g = gaugeView_->frame();
  g.size.width = std::max(0.0, gaugeWidth());
  gaugeView_->setFrame(g);
  toolBar_->setNeedsLayout();
}

// The parts get their final size at once and only the panel's frame is animated. loadWhenDone has
// an effect on the animated path alone, since the other path returns before any completion.
void NRiPadWebView::switchMode(const Rect& frame, bool animated, bool loadWhenDone) {
  layoutParts(frame.size.width, frame.size.height);
  if (!animated) {
    setFrame(frame);
    return;
  }
  std::weak_ptr<NRiPadWebView> weak = self();
  auto me = self();
  pf::ui::View::animateWithDuration(kMoveDuration, [me, frame] { me->setFrame(frame); }, [weak, loadWhenDone](bool) {
    auto panel = weak.lock();
    // loaded_ makes the first request happen once per panel, so showing the panel again keeps the
    // page the user has reached. The weak pointer lets the completion do nothing if the panel has
    // gone.
    if (!panel || !loadWhenDone || panel->loaded_) return;
    panel->loaded_ = true;
    panel->webView_->loadRequest(pf::net::URLRequest(panel->url_));
  });
}

void NRiPadWebView::show(const std::shared_ptr<pf::ui::View>& host) {
  if (!host) return;
  const int orientation = statusBarOrientationInNRiPadWebView();
  host->addSubview(panelView());
  const double width = fullScreen_ ? screenWidth(orientation) : partWidth(orientation);
  const double height = host->bounds().size.height;
  // The panel starts just past the right edge, for example at x 768 in portrait, which makes the
  // animation a slide to the left. Its height comes from the host and not from the orientation
  // table.
  setFrame(Rect(screenWidth(orientation), 0, width, height));
  switchMode(Rect(fullScreen_ ? 0 : 168, 0, width, height), true, true);
}

void NRiPadWebView::showInThreeQuarterMode(const std::shared_ptr<pf::ui::View>& host) {
  fullScreen_ = false;
  show(host);
}

void NRiPadWebView::showInFullScreenMode(const std::shared_ptr<pf::ui::View>& host) {
  fullScreen_ = true;
  if (shadowView_) shadowView_->setHidden(true);
  show(host);
}

// Toggles between full and three-quarter size without animation. The open action sheet is closed
// first because the button it is anchored to is about to move. Half placement is given up in
// either direction, so alignWithDetail_ ends false.
void NRiPadWebView::switchSize() {
  closeMoreActionSheet();
  fullScreen_ = !fullScreen_;
  const int orientation = statusBarOrientationInNRiPadWebView();
  const double hostHeight = superview() ? superview()->bounds().size.height : screenHeight(orientation);
  Rect target;
  if (fullScreen_) {
    target = Rect(0, 0, screenWidth(orientation), hostHeight);
    if (shadowView_) shadowView_->setHidden(true);
  } else {
    const double w = partWidth(orientation);
    // Aligns the panel with the right edge: 768 - 600 and 1024 - 856 both give x 168, the same
    // position show() uses.
    target = Rect(screenWidth(orientation) - w, 0, w, hostHeight);
    if (shadowView_) {
      Rect s = shadowView_->frame();
      s.size.height = hostHeight;
      shadowView_->setFrame(s);
      shadowView_->setHidden(false);
    }
  }
  switchMode(target, false, false);
  if (sizeSwitchButton_)
    sizeSwitchButton_->setImage(pf::gfx::imageNamed(fullScreen_ ? "img_webview_half.png" : "img_webview_full.png"),
                                pf::ui::kControlStateNormal);
  alignWithDetail_ = false;
}

// Does nothing for a panel that is already at half placement or full screen, so repeated calls are
// harmless. Only x changes, and the page keeps its width and doesn't reflow.
void NRiPadWebView::switchThreeQuarterToHalfScreen(bool animated) {
  if (alignWithDetail_ || fullScreen_) return;
  alignWithDetail_ = true;
  Rect target = frame();
  target.origin.x = pf::ui::isPortrait(statusBarOrientationInNRiPadWebView()) ? 545 : 544;
  switchMode(target, animated, false);
}

// Each swipe to the right goes one step further out: from three-quarter to half placement, then
// from half to a close request. Full screen ignores it.
void NRiPadWebView::swipeRight() {
  if (fullScreen_) return;
  if (alignWithDetail_) {
    onCloseTouched();
    return;
  }
  const int orientation = statusBarOrientationInNRiPadWebView();
  if (pf::ui::isPortrait(orientation))
    pf::core::NotificationCenter::defaultCenter().post(kiPadDavevuzCloseRightViewWhenSwitchHalfPortraitNotification);
  closeMoreActionSheet();
  alignWithDetail_ = true;
  Rect target = frame();
  target.origin.x = pf::ui::isPortrait(orientation) ? 545 : 544;
  switchMode(target, true, false);
}

// Undoes the first step of swipeRight() by returning a half-placed panel to the right-aligned x of
// 168. In the other placements there is nothing to undo.
void NRiPadWebView::swipeLeft() {
  if (!alignWithDetail_ || fullScreen_) return;
  alignWithDetail_ = false;
  const int orientation = statusBarOrientationInNRiPadWebView();
  Rect target = frame();
  target.origin.x = screenWidth(orientation) - partWidth(orientation);
  switchMode(target, true, false);
}

void NRiPadWebView::hideWhenHalfScreen(bool animated) {
  if (alignWithDetail_) hideWithAnimation(animated);
}

// Moves the panel past the right edge but leaves it in its superview. The delegate is told of the
// end only after an animated hide; with animated false the move is complete on return and no
// callback follows.
void NRiPadWebView::hideWithAnimation(bool animated) {
  hidden_ = true;
  closeMoreActionSheet();
  Rect target = frame();
  target.origin.x = screenWidth(statusBarOrientationInNRiPadWebView());
  if (!animated) {
    setFrame(target);
    return;
  }
  std::weak_ptr<NRiPadWebView> weak = self();
  auto me = self();
  pf::ui::View::animateWithDuration(kMoveDuration, [me, target] { me->setFrame(target); }, [weak](bool) {
    auto panel = weak.lock();
    if (!panel) return;
    if (auto d = panel->delegate_.lock()) d->iPadWebViewCloseAnimationDidStop(*panel);
  });
}

void NRiPadWebView::layoutSubviewsToOrientation(int orientation) {
  Rect target = panelFrame(fullScreen_, alignWithDetail_, orientation);
  // A hidden panel has to be parked again for each orientation: left at x 768 after a turn to
  // landscape, it would show inside the 1024 wide screen.
  if (hidden_ && !target.isEmpty()) target.origin.x = screenWidth(orientation);
  setFrame(target);
  layoutParts(target.size.width, target.size.height);
}

void NRiPadWebView::closeMoreActionSheet() {
  if (!moreActionSheet_) return;
  // The member is cleared before the sheet is dismissed, so a dismissal callback finds no sheet to
  // close again, and the local pointer keeps the sheet alive during the call. The index -1 matches
  // none of the actions in clickedButtonAtIndex().
  auto sheet = moreActionSheet_;
  moreActionSheet_.reset();
  if (sheet->isVisible()) sheet->dismissWithClickedButtonIndex(-1, false);
}

void NRiPadWebView::goBack() {
  closeMoreActionSheet();
  webView_->goBack();
}

void NRiPadWebView::goForward() {
  closeMoreActionSheet();
  webView_->goForward();
}

void NRiPadWebView::onRefresh() {
  closeMoreActionSheet();
  const auto request = webView_->request();
  // A web view without a request has nothing to reload, as after a failed first page. The last
  // finished address is then loaded afresh, or the panel's initial one if no page has finished
  // yet.
  if (request && !request->url().empty()) {
    webView_->reload();
  } else {
    webView_->loadRequest(pf::net::URLRequest(currentUrl_ && !currentUrl_->empty() ? *currentUrl_ : url_));
  }
}

void NRiPadWebView::buildFailureView() {
  failureView_ = std::make_shared<pf::ui::View>(webView_->frame());
  failureView_->setBackgroundColor(pf::gfx::Color::white());
  failureView_->setHidden(true);
  auto label = [](double size, bool bold, pf::gfx::Color color) {
    auto l = std::make_shared<pf::ui::Label>(Rect());
    l->setFont(bold ? pf::gfx::Font::boldSystemFont(size) : pf::gfx::Font::systemFont(size));
    l->setTextColor(color);
    l->setBackgroundColor(pf::gfx::Color::clear());
    l->setTextAlignment(pf::gfx::TextAlignment::Center);
    return l;
  };
  failureTitle_ = label(20, true, pf::gfx::Color::rgb255(80, 80, 80));
  failureAddress_ = label(15, false, pf::gfx::Color::rgb255(140, 140, 140));
  failureAddress_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateMiddle);
  failureReason_ = label(15, false, pf::gfx::Color::rgb255(110, 110, 110));
  // Capturing this is fine for the helper, which is used only inside this method. The tap handler
  // it creates outlives the call and therefore holds the panel weakly.
  auto button = [this](const std::string& title, void (NRiPadWebView::*action)()) {
    auto b = std::make_shared<pf::ui::Button>(Rect(0, 0, 120, 40));
    auto stretched = [](const char* name) {
      auto image = pf::gfx::imageNamed(name);
      return image ? image->stretchableImage(10, 10) : nullptr;
    };
    b->setBackgroundImage(stretched("follow_cancel_default.png"), pf::ui::kControlStateNormal);
    b->setBackgroundImage(stretched("follow_cancel_highlight.png"), pf::ui::kControlStateHighlighted);
    b->setTitle(title, pf::ui::kControlStateNormal);
    b->setTitleColor(pf::gfx::Color::rgb255(51, 51, 51), pf::ui::kControlStateNormal);
    b->titleLabel()->setFont(pf::gfx::Font::systemFont(17));
    std::weak_ptr<NRiPadWebView> weak = self();
    b->addTarget(weak, [weak, action](pf::ui::Control&, const pf::ui::Event*) {
      if (auto panel = weak.lock()) ((*panel).*action)();
    }, pf::ui::kControlEventTouchUpInside);
    return b;
  };
  failureRetry_ = button(localized("webview_page_reload"), &NRiPadWebView::retryAfterFailure);
  failureClose_ = button(localized("关闭"), &NRiPadWebView::onCloseTouched);
  // The list type is spelled out because labels and buttons have different pointer types, which
  // must be converted to View before they can share one list.
  for (const auto& v : std::initializer_list<std::shared_ptr<pf::ui::View>>{failureTitle_, failureAddress_, failureReason_,
                                                                            failureRetry_, failureClose_})
    failureView_->addSubview(v);
  addSubview(failureView_);
  layoutFailureView();
}

void NRiPadWebView::layoutFailureView() {
  // The two buttons sit side by side around the middle with a gap of 20: at a width of 768 the
  // retry button spans 254 to 374 and the close button 394 to 514. Label widths are clamped so
  // that a very narrow panel doesn't give negative sizes.
  const double w = failureView_->frame().size.width;
  // High in the page area, clear of the failure tip in the middle of the screen.
  const double top = std::min(100.0, std::floor(failureView_->frame().size.height / 4));
  failureTitle_->setFrame(Rect(20, top, std::max(0.0, w - 40), 28));
  failureAddress_->setFrame(Rect(40, top + 38, std::max(0.0, w - 80), 22));
  failureReason_->setFrame(Rect(40, top + 62, std::max(0.0, w - 80), 22));
  failureRetry_->setFrame(Rect(std::floor(w / 2) - 130, top + 100, 120, 40));
  failureClose_->setFrame(Rect(std::floor(w / 2) + 10, top + 100, 120, 40));
}

void NRiPadWebView::showFailure(const std::string& text, const std::string& reason) {
  failureTitle_->setText(text);
  failureAddress_->setText(addressForActions());
  failureReason_->setText(reason);
  failureView_->setHidden(false);
  // The failure view covers the same area as the web view, so it has to be in front to hide the
  // blank page and receive the taps.
  bringSubviewToFront(failureView_);
}

void NRiPadWebView::hideFailure() { failureView_->setHidden(true); }

void NRiPadWebView::retryAfterFailure() {
  // Hidden at once instead of waiting for webViewDidStartLoad(), so the tap has a visible effect
  // immediately.
  hideFailure();
  onRefresh();
}

void NRiPadWebView::onCloseTouched() {
  closeMoreActionSheet();
  // The panel neither hides nor removes itself here. If the delegate has gone, the tap only closes
  // the action sheet.
  if (auto d = delegate_.lock()) d->iPadWebViewDidClose();
}

// Address used for sharing, copying, opening and the failure page: that of the last page that
// finished loading, or the initial one before that. A page still loading is not reflected yet.
std::string NRiPadWebView::addressForActions() const {
  return currentUrl_ && !currentUrl_->empty() ? *currentUrl_ : url_;
}

void NRiPadWebView::onMore() {
  // A second tap on the button closes the open sheet instead of stacking another one on top.
  if (moreActionSheet_) {
    closeMoreActionSheet();
    return;
  }
  // The order of these titles defines the indexes that clickedButtonAtIndex() tests: 0 opens the
  // address, 1 shares it and 2 copies it. Change both together.
  moreActionSheet_ = std::make_shared<pf::ui::ActionSheet>(
      std::string(), std::weak_ptr<pf::ui::ActionSheetDelegate>(self()), std::nullopt, std::nullopt,
      std::vector<std::string>{localized("webview_page_openViaSafari"), localized("webview_page_shareToPelTo"),
                               localized("webview_page_copyUrl")});
  moreActionSheet_->showFromBarButtonItem(moreItem_, true);
}

void NRiPadWebView::clickedButtonAtIndex(pf::ui::ActionSheet&, long index) {
  const std::string address = addressForActions();
  if (index == 0) {
    pf::ui::Application::sharedApplication().openURL(address);
  } else if (index == 1) {
    NRScreenRequest request;
    request.kind = NRScreenKind::Editor;
    request.text = shareText(webView_->title(), address);
    auto editor = NRPageFactory::makeScreen(request);
    // The editor can be presented only by a controller, so sharing does nothing when the delegate
    // has gone or is not an NRBaseUIViewController.
    auto host = std::dynamic_pointer_cast<NRBaseUIViewController>(delegate_.lock());
    if (editor && host) host->setPostViewController(editor);
  } else if (index == 2) {
    pf::ui::Pasteboard::generalPasteboard()->setString(address);
  }
}

// Forgetting the sheet is what lets the next tap in onMore() open a new one; a stale pointer would
// make that tap only close.
void NRiPadWebView::didDismissWithButtonIndex(pf::ui::ActionSheet&, long) { moreActionSheet_.reset(); }

// The bar item and the button inside it each have an enabled state, so both are set to keep them
// in step. Must run again whenever the history may have changed, as after a finished or failed
// load.
void NRiPadWebView::updateToolbar() {
  const bool back = webView_->canGoBack();
  const bool forward = webView_->canGoForward();
  goBackItem_->setEnabled(back);
  goBackButton_->setEnabled(back);
  goForwardItem_->setEnabled(forward);
  goForwardButton_->setEnabled(forward);
}

bool NRiPadWebView::shouldStartLoadWithRequest(pf::web::WebView&, const pf::net::URLRequest& request,
                                               pf::web::WebViewNavigationType type) {
  if (!isWebScheme(request.url())) {
    // Handed to the system opener, which opens web addresses only.
    auto& app = pf::ui::Application::sharedApplication();
    if (app.canOpenURL(request.url())) app.openURL(request.url());
    return false;
  }
  // A tapped link brings a half-placed panel back to three-quarter placement so the new page can
  // be read in full width. Other kinds of navigation, such as the first load or a reload, leave
  // the panel where it is.
  if (type == pf::web::WebViewNavigationType::LinkClicked && alignWithDetail_ && !fullScreen_) {
    alignWithDetail_ = false;
    const int orientation = statusBarOrientationInNRiPadWebView();
    Rect target = frame();
    target.origin.x = screenWidth(orientation) - partWidth(orientation);
    switchMode(target, true, false);
  }
  return true;
}

void NRiPadWebView::webViewDidStartLoad(pf::web::WebView& webView) {
  // Covers loads started in any way, not just by the retry button, so an old failure message
  // doesn't stay on top of a new page.
  hideFailure();
  const std::string title = webView.title();
  if (title.empty()) {
    gaugeView_->setTitle(localized("webview_page_loading"), true);
  } else {
    gaugeView_->setTitle(title, false);
  }
}

void NRiPadWebView::webViewDidFinishLoad(pf::web::WebView& webView) {
  // Taken from the web view's request and not from url_, since the user may have followed links.
  // Without a request the previous address is kept.
  if (auto request = webView.request()) currentUrl_ = request->url();
  gaugeView_->setTitle(webView.title(), false);
  updateToolbar();
}

void NRiPadWebView::didFailLoadWithError(pf::web::WebView&, const pf::net::URLError& error) {
  // Cancellation is reported when a load is stopped or replaced by another, so it is not shown to
  // the user as a failure.
  if (error.code == pf::net::kURLErrorCancelled) return;
  // Both parts are compared because error codes are numbered per domain, and 102 from another
  // domain must still be reported.
  if (error.code == 102 && error.domain == "WebKitErrorDomain") return;
  const char* key = error.code == pf::net::kURLErrorNotConnectedToInternet ? "webview_network_error_notConnectedToInternet"
                                                                             : "webview_page_load_fail";
  NRTipsView::shareInstance()->showFailedTips(localized(key), 1, false);
  gaugeView_->setTitle(localized("webview_page_loading_fail_error"), false);
  updateToolbar();
  // Nothing shown (the panel's first page failed): the page area says what
  // failed and offers a retry, instead of staying blank.
  if (!webView_->request()) showFailure(localized(key), pf::net::localizedFailureReason(error));
}
