// The picture-blog page's channel strip: its place in each orientation, its
// slide in and out by tap, drag and scroll, and its fade when idle.
#include "pf/core/DelayedCall.h"
#include "pf/ui/UiTypes.h"
#include "pictures_ui/NRPictureFlowViewController.h"

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// ---- toolbar ----

void NRPictureFlowViewController::setToolbarFrame(int orientation, bool isDidRotate) {
  // The strip may not have been built yet, in which case there is nothing to place.
  if (!toolbar_) return;
  const Size screen{kScreenWidth, kScreenHeight};
  Rect frame = toolbar_->frame();
  // After the turn, portrait closes the strip through setToolbarAnimationForGuide, which restarts
  // the fade wait itself. Landscape falls through and only renews the alpha for the style already
  // set.
  if (isDidRotate) {
    if (pf::ui::isPortrait(windowStatusOrientation())) {
      setToolbarAnimationForGuide();
      return;
    }
  } else if (pf::ui::isPortrait(orientation)) {
    // Centred on the height: a strip 200 high on a screen 480 high gets y = 140.
    frame.origin = Point{kToolbarOpenX, (screen.height - frame.size.height) / 2};
    toolbar_->setFrame(frame);
    toolbar_->setStyle(NRPictureFlowToolBar::kStyleOpen);
  } else {
    // The screen size is held in portrait measures, so in landscape its width serves as the
    // height: 320 wide and a strip 200 high give y = 60.
    frame.origin = Point{kToolbarLandscapeX, (screen.width - frame.size.height) / 2};
    toolbar_->setFrame(frame);
    toolbar_->setStyle(NRPictureFlowToolBar::kStyleFixed);
  }
  setToolbarIdleOrBusy(toolbar_->style());
}

void NRPictureFlowViewController::setToolbarAnimationForGuide() {
  auto bar = toolbar_;
  pf::ui::View::beginAnimations(kToolbarAnimation);
  pf::ui::View::setAnimationDuration(0.5);
  Rect frame = bar->frame();
  frame.origin.x = kToolbarClosedX;
  bar->setFrame(frame);
  pf::ui::View::commitAnimations();
  bar->setStyle(NRPictureFlowToolBar::kStyleClosed);
  setToolbarIdleOrBusy(NRPictureFlowToolBar::kStyleClosed);
}

void NRPictureFlowViewController::setToolbarIdleOrBusy(int style) {
  // The address of a member serves as the key, so cancelling touches this page's pending fade and
  // not another page's.
  const void* key = static_cast<const void*>(&identifying_);
  if (style == NRPictureFlowToolBar::kStyleOpen || style == NRPictureFlowToolBar::kStyleFixed) {
    pf::core::cancelPreviousPerformRequests(key);
    toolbar_->setAlpha(1);
  } else if (style == NRPictureFlowToolBar::kStyleClosed) {
    pf::core::cancelPreviousPerformRequests(key);
    // The delayed call holds the page weakly, so a pending fade neither keeps a closed page alive
    // nor runs on one that is gone.
    std::weak_ptr<NRPictureFlowViewController> weak = me();
    pf::core::performAfterDelay(
        key,
        [weak] {
          if (auto page = weak.lock()) page->setToolbarIdleState();
        },
        0.8);
  }
}

void NRPictureFlowViewController::setToolbarIdleState() {
  auto bar = toolbar_;
  pf::ui::View::animateWithDuration(0.5, [bar] { bar->setAlpha(0.4); });
}

void NRPictureFlowViewController::slideToolbar(double x, int style) {
  toolbar_->setStyle(style);
  auto bar = toolbar_;
  pf::ui::View::animateWithDuration(0.3, [bar, x] {
    Rect frame = bar->frame();
    frame.origin.x = x;
    bar->setFrame(frame);
  });
  // The 0.8 second wait starts along with the 0.3 second slide, so a closed strip begins to fade
  // about half a second after it stops.
  setToolbarIdleOrBusy(style);
}

void NRPictureFlowViewController::gestureTapEvent(Point) {
  // The strip's position decides, not its style, so a tap after a partial drag sends it to the far
  // side of the middle.
  if (toolbar_->frame().origin.x >= kToolbarMidX)
    slideToolbar(kToolbarClosedX, NRPictureFlowToolBar::kStyleClosed);
  else
    slideToolbar(kToolbarOpenX, NRPictureFlowToolBar::kStyleOpen);
}

void NRPictureFlowViewController::gestureMoveEvent(Point delta) {
  if (!pf::ui::isPortrait(windowStatusOrientation())) return;
  Rect frame = toolbar_->frame();
  const double x = frame.origin.x + delta.x;
  // A step that would pass either end is dropped whole, not clamped; gestureEndEvent brings the
  // strip to its final place.
  if (x < kToolbarClosedX || x > kToolbarOpenX) return;
  frame.origin.x = x;
  toolbar_->setFrame(frame);
  // Passing the open style keeps the strip opaque during the drag without changing the style it
  // stores.
  setToolbarIdleOrBusy(NRPictureFlowToolBar::kStyleOpen);
}

void NRPictureFlowViewController::gestureEndEvent(Point delta) {
  if (!pf::ui::isPortrait(windowStatusOrientation())) return;
  // The last step is counted in: with the middle at -40, a strip at -35 released with a step of
  // -10 closes.
  if (toolbar_->frame().origin.x + delta.x < kToolbarMidX)
    slideToolbar(kToolbarClosedX, NRPictureFlowToolBar::kStyleClosed);
  else
    slideToolbar(kToolbarOpenX, NRPictureFlowToolBar::kStyleOpen);
}

