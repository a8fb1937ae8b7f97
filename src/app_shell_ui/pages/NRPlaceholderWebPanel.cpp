/*
 * A web panel that slides in from the right edge of a host view, with a title bar above a web
 * view. show() places it off screen and moves it to the frame given by panelFrame, and the page is
 * loaded once that first move has ended. From three-quarter width it can shift to the half
 * position, and hiding slides it back off the edge. The flags for full screen, half position and
 * hidden are kept so that a rotation can work out the matching frame again.
 */
#include "app_shell_ui/NRPlaceholderWebPanel.h"

#include "app_shell_ui/NRiPadWebViewDelegate.h"
#include "pf/gfx/Font.h"
#include "pf/net/URLRequest.h"
#include "pf/ui/Application.h"
#include "pf/ui/Label.h"
#include "pf/web/WebView.h"

using pf::gfx::Rect;

NRWebPanel::~NRWebPanel() = default;

namespace {
int statusBarOrientation() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }
}  // namespace

NRPlaceholderWebPanel::NRPlaceholderWebPanel(std::string url, bool fullScreen)
    : url_(std::move(url)), fullScreen_(fullScreen) {}

NRPlaceholderWebPanel::~NRPlaceholderWebPanel() = default;

std::shared_ptr<NRPlaceholderWebPanel> NRPlaceholderWebPanel::create(const std::string& url, bool fullScreen) {
  auto panel = std::make_shared<NRPlaceholderWebPanel>(url, fullScreen);
  panel->build();
  return panel;
}

std::shared_ptr<pf::ui::View> NRPlaceholderWebPanel::panelView() {
  return std::static_pointer_cast<pf::ui::View>(shared_from_this());
}

// Full screen takes precedence over half. The three-quarter panel starts at 168 and ends at the
// screen's right edge: 168 + 600 = 768 in portrait, 168 + 856 = 1024 in landscape. The half
// position keeps that width and just starts further right, so part of the panel lies beyond the
// edge.
Rect NRPlaceholderWebPanel::panelFrame(bool fullScreen, bool half, int orientation) {
  // An orientation that is neither portrait nor landscape gives an empty rectangle.
  if (!pf::ui::isPortrait(orientation) && !pf::ui::isLandscape(orientation)) return {};
  const bool portrait = pf::ui::isPortrait(orientation);
  const double w = portrait ? 768 : 1024, h = portrait ? 1004 : 748;
  if (fullScreen) return {0, 0, w, h};
  const double width = portrait ? 600 : 856;
  if (half) return {portrait ? 545.0 : 544.0, 0, width, h};
  return {168, 0, width, h};
}

void NRPlaceholderWebPanel::build() {
  setBackgroundColor(pf::gfx::Color::white());
  // Without clipping, a child larger than the panel would be drawn outside it.
  setClipsToBounds(true);
  title_ = std::make_shared<pf::ui::Label>(Rect(0, 0, 600, kTitleHeight));
  title_->setBackgroundColor(pf::gfx::Color::rgb255(52, 58, 66));
  title_->setTextColor(pf::gfx::Color::white());
  title_->setFont(pf::gfx::Font::boldSystemFont(16));
  title_->setTextAlignment(pf::gfx::TextAlignment::Center);
  title_->setText(url_);
  title_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  addSubview(title_);
  webView_ = std::make_shared<pf::web::WebView>(Rect(0, kTitleHeight, 600, 960));
  webView_->setScalesPageToFit(true);
  webView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  addSubview(webView_);
}

// done may be empty. Without animation it runs before moveTo returns; with animation it runs from
// the completion, so callers must not count on either timing.
void NRPlaceholderWebPanel::moveTo(const Rect& frame, bool animated, std::function<void()> done) {
  if (!animated) {
    setFrame(frame);
    if (done) done();
    return;
  }
  auto self = std::static_pointer_cast<NRPlaceholderWebPanel>(shared_from_this());
  pf::ui::View::animateWithDuration(kMoveDuration, [self, frame] { self->setFrame(frame); },
                                    [done](bool) {
                                      if (done) done();
                                    });
}

void NRPlaceholderWebPanel::show(const std::shared_ptr<pf::ui::View>& host) {
  if (!host) return;
  host->addSubview(panelView());
  const int orientation = statusBarOrientation();
  Rect target = panelFrame(fullScreen_, false, orientation);
  // The host decides the height, replacing the 1004 or 748 from panelFrame.
  target.size.height = host->bounds().size.height;
  Rect start = target;
  // Starting at the screen width puts the panel just past the right edge, ready to slide in.
  start.origin.x = pf::ui::isPortrait(orientation) ? 768 : 1024;
  setFrame(start);
  std::weak_ptr<NRPlaceholderWebPanel> weak = std::static_pointer_cast<NRPlaceholderWebPanel>(shared_from_this());
  moveTo(target, true, [weak] {
    auto panel = weak.lock();
    // loaded_ limits the load to the first show; showing the same panel again moves it but does
    // not request the page a second time.
    if (!panel || panel->loaded_) return;
    panel->loaded_ = true;
    panel->webView_->loadRequest(pf::net::URLRequest(panel->url_));
  });
}

void NRPlaceholderWebPanel::showInThreeQuarterMode(const std::shared_ptr<pf::ui::View>& host) {
  fullScreen_ = false;
  show(host);
}

void NRPlaceholderWebPanel::showInFullScreenMode(const std::shared_ptr<pf::ui::View>& host) {
  // The mode is set first because show() reads it to pick the target frame.
  fullScreen_ = true;
  show(host);
}

void NRPlaceholderWebPanel::switchThreeQuarterToHalfScreen(bool animated) {
  // Does nothing for a full-screen panel or one already shifted, so repeated calls start no second
  // move.
  if (alignWithDetail_ || fullScreen_) return;
  alignWithDetail_ = true;
  Rect target = frame();
  // The same 545 and 544 as in panelFrame's half case; the two places must change together or a
  // rotation would make the panel jump.
  target.origin.x = pf::ui::isPortrait(statusBarOrientation()) ? 545 : 544;
  moveTo(target, animated, nullptr);
}

void NRPlaceholderWebPanel::hideWhenHalfScreen(bool animated) {
  if (alignWithDetail_) hideWithAnimation(animated);
}

void NRPlaceholderWebPanel::hideWithAnimation(bool animated) {
  // Set before the move so that a rotation during the slide keeps the panel off screen in
  // layoutSubviewsToOrientation.
  hidden_ = true;
  Rect target = frame();
  target.origin.x = pf::ui::isPortrait(statusBarOrientation()) ? 768 : 1024;
  std::weak_ptr<NRPlaceholderWebPanel> weak = std::static_pointer_cast<NRPlaceholderWebPanel>(shared_from_this());
  moveTo(target, animated, [weak, animated] {
    auto panel = weak.lock();
    // The delegate hears about the end of an animated close; a caller that hides without animation
    // gets no callback.
    if (!panel || !animated) return;
    if (auto d = panel->delegate_.lock()) d->iPadWebViewCloseAnimationDidStop(*panel);
  });
}

void NRPlaceholderWebPanel::layoutSubviewsToOrientation(int orientation) {
  Rect target = panelFrame(fullScreen_, alignWithDetail_, orientation);
  // A hidden panel takes the new orientation's size but stays beyond the right edge.
  if (hidden_) target.origin.x = pf::ui::isPortrait(orientation) ? 768 : 1024;
  setFrame(target);
}
