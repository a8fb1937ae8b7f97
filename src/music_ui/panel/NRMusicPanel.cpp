/*
 * Runs a music panel with two states, an open bar and a folded one in which only an icon button
 * shows, and slides between them. Both pieces share a strip 51 high: at y 0 a piece fills it, at y
 * 51 it starts right at the lower edge, so the two trade places. visiable_ is true while the bar
 * is folded, and layoutPanel reads it to place the icon after a rotation. The bar comes in through
 * addMusicView, and until then the steps that need it are skipped. A right swipe moves nothing
 * here and only calls the delegate.
 */
#include "music_ui/NRMusicPanel.h"

#include "music_ui/NRPanelView.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizer.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/UiTypes.h"

using pf::gfx::Rect;

Rect NRMusicPanel::frameForOrientation(int o) {
  return pf::ui::isLandscape(o) ? Rect(544, 697, 480, 51) : Rect(545, 953, 224, 51);
}

double NRMusicPanel::iconX(int o) { return pf::ui::isLandscape(o) ? 428 : 170; }

int NRMusicPanel::orientation() { return pf::ui::Application::sharedApplication().statusBarOrientation(); }

std::shared_ptr<NRMusicPanel> NRMusicPanel::initPanel() {
  auto panel = std::make_shared<NRMusicPanel>();
  // build has to run after make_shared: it calls shared_from_this, which throws while no
  // shared_ptr owns the object.
  panel->build();
  return panel;
}

NRMusicPanel::NRMusicPanel() = default;
NRMusicPanel::~NRMusicPanel() = default;

void NRMusicPanel::build() {
  const int o = orientation();
  const Rect frame = frameForOrientation(o);
  setFrame(frame);
  setBackgroundColor(std::nullopt);
  setOpaque(false);
  bgView_ = std::make_shared<pf::ui::ImageView>(pf::gfx::imageNamed("music_bar_open"));
  // The panel's own frame rectangle, set once (it lies outside the panel).
  bgView_->setFrame(frame);
  iconButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  iconButton_->setImage(pf::gfx::imageNamed("music_bar_close_default"), pf::ui::kControlStateNormal);
  iconButton_->setImage(pf::gfx::imageNamed("music_bar_close_pressed"), pf::ui::kControlStateHighlighted);
  iconButton_->setShowsTouchWhenHighlighted(true);
  // The icon starts at y 51, its place while the bar is open; a hide method brings it up to y 0.
  iconButton_->setFrame(Rect(iconX(o), 51, 51, 51));
  addSubview(bgView_);
  addSubview(iconButton_);
  iconButton_->setAlpha(1);
  auto swipe = std::make_shared<pf::ui::SwipeGestureRecognizer>();
  swipe->setDirection(pf::ui::kSwipeDirectionRight);
  // Held weakly, so the recognizer attached to the panel does not keep the panel alive.
  std::weak_ptr<NRMusicPanel> weak = std::static_pointer_cast<NRMusicPanel>(shared_from_this());
  swipe->addAction([weak](pf::ui::GestureRecognizer& g) {
    if (g.state() != pf::ui::kGestureRecognized) return;
    auto self = weak.lock();
    if (!self) return;
    if (auto d = self->delegate_.lock()) d->hideMusicPanelWithView();
  });
  addGestureRecognizer(swipe);
}

void NRMusicPanel::addIconButtonTarget(std::function<void()> action) {
  iconButton_->addAction([action](pf::ui::Control&, const pf::ui::Event*) { action(); },
                         pf::ui::kControlEventTouchUpInside);
}

void NRMusicPanel::addMusicView(const std::shared_ptr<NRPanelView>& panelView) {
  panelView_ = panelView;
  addSubview(panelView);
}

void NRMusicPanel::layoutPanel() {
  const int o = orientation();
  setFrame(frameForOrientation(o));
  // Only the bar's children are laid out, so a folded bar keeps its own y of 51. This must precede
  // the hint: a text 200 wide scrolls in the portrait width of 130 but rests in the landscape
  // width of 358.
  if (panelView_) panelView_->layoutForOrientation(o);
  // The hint again, for the new hint width.
  if (panelView_) panelView_->setPlayBarTips(panelView_->playBarTips());
  iconButton_->setFrame(Rect(iconX(o), visiable_ ? 0 : 51, 51, 51));
}

void NRMusicPanel::showMainPanel() {
  visiable_ = false;
  const double x = iconX(orientation());
  iconButton_->setAlpha(1);
  auto icon = iconButton_;
  pf::ui::View::animateWithDuration(kFoldDuration, 0, pf::ui::kAnimationOptionBeginFromCurrentState, [icon, x] {
    icon->setFrame(Rect(x, 51, 51, 51));
    icon->setAlpha(0);
  });
  if (!panelView_) return;
  auto bar = panelView_;
  pf::gfx::Rect f = bar->frame();
  // The bar is first dropped to y 51 and nearly transparent, so the animation has a fixed start
  // whatever state the last call left.
  bar->setFrame(Rect(0, 51, f.size.width, f.size.height));
  bar->setAlpha(0.1);
  pf::ui::View::animateWithDuration(kFoldDuration, 0, pf::ui::kAnimationOptionBeginFromCurrentState, [bar, f] {
    bar->setFrame(Rect(0, 0, f.size.width, f.size.height));
    bar->setAlpha(1);
  });
}

void NRMusicPanel::hideMusicPanel() {
  visiable_ = true;
  const double x = iconX(orientation());
  // Forced to y 51 first, so the slide up starts there even if the icon was already in place.
  iconButton_->setFrame(Rect(x, 51, 51, 51));
  iconButton_->setAlpha(0);
  auto icon = iconButton_;
  pf::ui::View::animateWithDuration(kFoldDuration, 0, pf::ui::kAnimationOptionBeginFromCurrentState,
                                    [icon, x] { icon->setFrame(Rect(x, 0, 51, 51)); });
  if (panelView_) {
    auto bar = panelView_;
    bar->setAlpha(0.9);
    pf::ui::View::animateWithDuration(
        kFoldDuration, 0, pf::ui::kAnimationOptionBeginFromCurrentState | pf::ui::kAnimationOptionCurveLinear, [bar] {
          const pf::gfx::Rect f = bar->frame();
          bar->setFrame(Rect(0, 51, f.size.width, f.size.height));
          bar->setAlpha(0);
        });
  }
  // Outside the animation blocks, so only the icon's slide is animated, not its opacity.
  iconButton_->setAlpha(1);
}

// Gives the same positions as hideMusicPanel without animation. The bar's alpha is left alone;
// showMainPanel sets it when the bar returns.
void NRMusicPanel::hideMusicStaticPanel() {
  visiable_ = true;
  iconButton_->setFrame(Rect(iconX(orientation()), 0, 51, 51));
  if (panelView_) {
    const pf::gfx::Rect f = panelView_->frame();
    panelView_->setFrame(Rect(0, 51, f.size.width, f.size.height));
  }
  iconButton_->setAlpha(1);
}

void NRMusicPanel::showPanel(const std::shared_ptr<pf::ui::View>& view) {
  // A null view only skips the attaching; the panel still folds and the notification still goes
  // out.
  if (view) view->addSubview(std::static_pointer_cast<NRMusicPanel>(shared_from_this()));
  iconButton_->setAlpha(0);
  hideMusicStaticPanel();
  // Posted last, so an observer that looks at the panel finds it already folded.
  pf::core::NotificationCenter::defaultCenter().post(kPanelStateChangedNotification);
}

void NRMusicPanel::setProgress(double value) {
  // The value is not stored here, so a bar added later does not receive it.
  if (panelView_) panelView_->setProgress(value);
}
