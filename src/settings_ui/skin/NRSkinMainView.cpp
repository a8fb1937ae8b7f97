/*
 * Hosts the skin panel on a clear layer and slides it in from below the screen and out again. A
 * touch on the layer outside the panel starts the slide out, and the delegate is asked to close
 * the view only when that animation stops. In between, the view passes the panel's requests on to
 * its own delegate, and passes rotation and foreground events down to the panel.
 */
#include "settings_ui/NRSkinMainView.h"

#include "pf/ui/Application.h"
#include "pf/ui/Touch.h"
#include "settings_ui/NRSkinContentView.h"

using pf::gfx::Rect;

Rect NRSkinMainView::layerFrame(int orientation) {
  return pf::ui::isPortrait(orientation) ? Rect(0, 0, 768, 1004) : Rect(0, 0, 1024, 748);
}
double NRSkinMainView::shownY(int orientation) { return pf::ui::isPortrait(orientation) ? 720 : 460; }
// The parked position lies below the layer's bottom edge: 1024 against a height of 1004 in
// portrait, 768 against 748 in landscape. Showing the panel thus moves it up by 304 or 308 points.
double NRSkinMainView::parkedY(int orientation) { return pf::ui::isPortrait(orientation) ? 1024 : 768; }

std::shared_ptr<NRSkinMainView> NRSkinMainView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRSkinMainView>(frame);
  view->build();
  return view;
}

NRSkinMainView::NRSkinMainView(const Rect& frame) : NRSkinChooserView(frame) {}

NRSkinMainView::~NRSkinMainView() {
  if (content_) content_->setDelegate({});
}

// Runs after construction because shared_from_this() needs an owner. The panel starts parked and
// transparent, so it stays unseen until showSkinContentWithAnimations.
void NRSkinMainView::build() {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  setFrame(layerFrame(orientation));
  setBackgroundColor(pf::gfx::Color::clear());
  const double width = layerFrame(orientation).size.width;
  content_ = NRSkinContentView::initWithFrame(Rect(0, parkedY(orientation), width, NRSkinContentView::kHeight));
  content_->setAlpha(0);
  content_->setDelegate(std::static_pointer_cast<NRSkinMainView>(shared_from_this()));
  addSubview(content_);
}

void NRSkinMainView::showSkinContentWithAnimations() {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  Rect frame = content_->frame();
  frame.origin.y = parkedY(orientation);
  // The start position is set before beginAnimations, so the jump to it is not animated and each
  // showing begins from below.
  content_->setFrame(frame);
  content_->setAlpha(0);
  std::weak_ptr<NRSkinContentView> panel = content_;
  beginAnimations(kShowAnimation);
  setAnimationDuration(kShowDuration);
  setAnimationDelegate(panel);
  // The finished flag is ignored, so thumbnails load even if the slide was cut short. The weak
  // pointer lets the panel go away in the meantime.
  setAnimationDidStopCallback([panel](const std::string& id, bool, const pf::core::Value&) {
    if (auto p = panel.lock(); p && id == kShowAnimation) p->initSkinBtnThumbImage();
  });
  frame.origin.y = shownY(orientation);
  content_->setFrame(frame);
  content_->setAlpha(1);
  commitAnimations();
}

void NRSkinMainView::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event&) {
  if (removing_ || touches.empty()) return;
  // Only touches on the layer itself: those on the panel stay with the panel.
  const pf::gfx::Point at = touches.front()->locationInView(this);
  if (content_->frame().contains(at)) return;
  // Set before the animation begins, so further touches during the slide cannot start a second
  // removal or a second close call.
  removing_ = true;
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  Rect frame = content_->frame();
  frame.origin.y = parkedY(orientation);
  std::weak_ptr<NRSkinMainView> weak = std::static_pointer_cast<NRSkinMainView>(shared_from_this());
  beginAnimations(kRemoveAnimation);
  setAnimationDuration(kRemoveDuration);
  setAnimationDelegate(weak);
  setAnimationDidStopCallback([weak](const std::string& id, bool, const pf::core::Value&) {
    auto self = weak.lock();
    if (!self || id != kRemoveAnimation) return;
    if (auto d = self->delegate()) d->closeSkinMainView();
  });
  content_->setFrame(frame);
  content_->setAlpha(0);
  commitAnimations();
}

void NRSkinMainView::willRotateToInterfaceOrientation(int orientation) {
  setFrame(layerFrame(orientation));
  Rect frame = content_->frame();
  // A view without a superview is not on screen, so its panel is parked for the new orientation.
  // Only the vertical position is set here; the panel's rotate call then changes its width and
  // keeps this origin.
  frame.origin.y = superview() ? shownY(orientation) : parkedY(orientation);
  content_->setFrame(frame);
  content_->rotateToInterfaceOrientation(orientation);
}

void NRSkinMainView::serviceWillEnterForeground() { content_->serviceWillEnterForeground(); }

// Without a delegate this and the two methods below answer false: no switch is reported, and
// isShowBging() does not hold back the panel.
bool NRSkinMainView::switchBgImage(const std::shared_ptr<const pf::gfx::Image>& image) {
  auto d = delegate();
  return d && d->switchBgImage(image);
}

bool NRSkinMainView::switchBgImage() {
  auto d = delegate();
  return d && d->switchBgImage();
}

bool NRSkinMainView::isShowBging() {
  auto d = delegate();
  return d && d->isShowBging();
}
