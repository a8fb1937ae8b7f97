/*
 * Runs a panel that slides between a lowered and a raised position on the map and fills it with
 * hot-spot tiles. The tab button, the tap and the two swipe recognizers all end in
 * showNavigationBar or hideNavigationBar, with isPartialVisible_ as the state they share. Raising
 * the bar rebuilds its tiles from NRMapHotSpotController, and the same flag tells
 * reLayoutWithMapsBounds which position to use.
 */
#include "map_ui/NRMapHotSpotNavigationBar.h"

#include "foundation/PlaceTopicListRecords.h"
#include "map/NRMapHotSpotController.h"
#include "map_ui/NRMapHotSpotItemView.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/Touch.h"

namespace {
using pf::gfx::Rect;
}  // namespace

// Construction takes two steps because buildSubview calls shared_from_this, which needs a
// shared_ptr that already owns the bar; the constructor is too early for it.
std::shared_ptr<NRMapHotSpotNavigationBar> NRMapHotSpotNavigationBar::initWithFrame(const Rect& frame) {
  auto bar = std::make_shared<NRMapHotSpotNavigationBar>(frame);
  bar->buildSubview();
  return bar;
}

NRMapHotSpotNavigationBar::NRMapHotSpotNavigationBar(const Rect& frame) : pf::ui::View(frame) {
  setBackgroundColor(pf::gfx::Color::clear());
}

NRMapHotSpotNavigationBar::~NRMapHotSpotNavigationBar() = default;

void NRMapHotSpotNavigationBar::buildSubview() {
  const Rect b = bounds();
  // The strip starts 20 points down and is 114 high, so it ends at 134, which is kHeight. A
  // lowered bar shows 42 - 20 = 22 points of it.
  navigationView_ = std::make_shared<pf::ui::ScrollView>(Rect(b.origin.x, 20, b.size.width, 114));
  navigationView_->setShowsHorizontalScrollIndicator(false);
  navigationView_->setShowsVerticalScrollIndicator(false);
  navigationView_->setAlwaysBounceHorizontal(true);
  navigationView_->setScrollsToTop(false);
  navigationView_->setBackgroundColor(pf::gfx::Color::rgba(0, 0, 0, 0.25));
  navigationView_->setContentSize({b.size.width, 114});
  navigationView_->setContentInset({0, 20, 0, 20});
  navigationView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  addSubview(navigationView_);

  // The callbacks hold the bar weakly, since the bar owns the button and a strong capture there
  // would form a cycle that keeps both alive.
  std::weak_ptr<NRMapHotSpotNavigationBar> weak =
      std::static_pointer_cast<NRMapHotSpotNavigationBar>(shared_from_this());
  tabButton_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  tabButton_->setFrame(Rect(5, 0, 108, 39));
  tabButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_map_bt_hot_default"), pf::ui::kControlStateNormal);
  tabButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_map_bt_hot_pressed"), pf::ui::kControlStateHighlighted);
  tabButton_->setTitle(pf::core::Bundle::mainBundle()->localizedStringForKey("str_hot_spot", ""),
                       pf::ui::kControlStateNormal);
  tabButton_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto b = weak.lock()) b->buttonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  // Added after the strip so that the tab lies on top where the two overlap, from y 20 to 39.
  addSubview(tabButton_);

  auto handler = [weak](pf::ui::GestureRecognizer& g) {
    if (auto b = weak.lock()) b->handleGesture(g);
  };
  for (unsigned direction : {pf::ui::kSwipeDirectionUp, pf::ui::kSwipeDirectionDown}) {
    auto swipe = std::make_shared<pf::ui::SwipeGestureRecognizer>();
    swipe->setDirection(direction);
    swipe->addTarget(weak, handler);
    addGestureRecognizer(swipe);
  }
  auto tap = std::make_shared<pf::ui::TapGestureRecognizer>();
  // Only the tap recognizer gets the bar as its delegate, so shouldReceiveTouch filters taps while
  // a swipe may still begin on a tile or the tab.
  tap->setDelegate(std::static_pointer_cast<pf::ui::GestureRecognizerDelegate>(
      std::static_pointer_cast<NRMapHotSpotNavigationBar>(shared_from_this())));
  tap->addTarget(weak, handler);
  addGestureRecognizer(tap);
}

bool NRMapHotSpotNavigationBar::shouldReceiveTouch(pf::ui::GestureRecognizer&, const pf::ui::Touch& touch) {
  // Buttons (the tab and the tiles) keep their own taps.
  return !std::dynamic_pointer_cast<pf::ui::Button>(touch.view());
}

void NRMapHotSpotNavigationBar::buttonClicked() {
  if (isPartialVisible_)
    showNavigationBar();
  else
    hideNavigationBar();
}

// A swipe acts only when it leads to the other position, so an upward swipe on a raised bar does
// nothing. Any other recognizer, here the tap, toggles like the tab.
void NRMapHotSpotNavigationBar::handleGesture(pf::ui::GestureRecognizer& g) {
  if (auto swipe = dynamic_cast<pf::ui::SwipeGestureRecognizer*>(&g)) {
    if (swipe->direction() == pf::ui::kSwipeDirectionDown && !isPartialVisible_)
      hideNavigationBar();
    else if (swipe->direction() == pf::ui::kSwipeDirectionUp && isPartialVisible_)
      showNavigationBar();
    return;
  }
  buttonClicked();
}

// The move is relative to the current frame, so call this only while the bar is raised; a second
// call would lower it by another 92 points. Interaction stays off until the slide completes, which
// keeps a touch from starting the opposite slide midway.
void NRMapHotSpotNavigationBar::hideNavigationBar() {
  setUserInteractionEnabled(false);
  // Set before the slide starts, so a relayout during the animation already uses the target
  // position.
  isPartialVisible_ = true;
  auto self = std::static_pointer_cast<NRMapHotSpotNavigationBar>(shared_from_this());
  std::weak_ptr<NRMapHotSpotNavigationBar> weak = self;
  pf::ui::View::animateWithDuration(
      kSlideDuration, 0, pf::ui::kAnimationOptionAllowAnimatedContent,
      [self] {
        Rect f = self->frame();
        // With a 134-point bar at y 634, maxY is 768 and the new y is 768 - 42 = 726.
        f.origin.y = f.maxY() - kPartialHeight;
        self->setFrame(f);
        self->navigationView_->setBackgroundColor(pf::gfx::Color::rgba(0, 0, 0, 0.25));
      },
      [weak](bool) {
        if (auto b = weak.lock()) b->setUserInteractionEnabled(true);
      });
}

void NRMapHotSpotNavigationBar::showNavigationBar() {
  setUserInteractionEnabled(false);
  isPartialVisible_ = false;
  auto self = std::static_pointer_cast<NRMapHotSpotNavigationBar>(shared_from_this());
  std::weak_ptr<NRMapHotSpotNavigationBar> weak = self;
  pf::ui::View::animateWithDuration(
      kSlideDuration,
      [self] {
        Rect f = self->frame();
        // The exact reverse of the lowering step: 726 + 42 - 134 = 634. It likewise relies on the
        // bar being lowered beforehand.
        f.origin.y = f.origin.y + kPartialHeight - kHeight;
        self->setFrame(f);
        self->navigationView_->setBackgroundColor(pf::gfx::Color::rgba(0, 0, 0, 0.65));
      },
      [weak](bool) {
        if (auto b = weak.lock()) b->setUserInteractionEnabled(true);
      });
  loadHotSpotItems();
}

// The bar keeps its full height in both states and its lower part hangs below the map when
// lowered. For a map 768 high, y is 726 lowered or 634 raised, matching the slides.
void NRMapHotSpotNavigationBar::reLayoutWithMapsBounds(const Rect& r) {
  setFrame(Rect(r.origin.x, r.size.height - (isPartialVisible_ ? kPartialHeight : kHeight), r.size.width, kHeight));
}

// Returns null when the banner or its message record is missing, and the caller skips that index.
// The tile takes the delegate held at this moment, so a later setDelegate reaches tiles only when
// they are next rebuilt.
std::shared_ptr<NRMapHotSpotItemView> NRMapHotSpotNavigationBar::hotSpotViewForIndex(std::size_t index) {
  auto controller = NRMapHotSpotController::sharedInstance();
  auto banner = controller->hotSpotBannerByIndex(index);
  if (!banner) return nullptr;
  auto record = controller->hotSpotRecordByMsgId(banner->lbsAcceId());
  if (!record) return nullptr;
  auto tile = NRMapHotSpotItemView::initWithLbsBanner(banner);
  tile->setHotSpotRecord(record);
  tile->setDelegate(delegate_);
  tile->loadThumbnail();
  return tile;
}

void NRMapHotSpotNavigationBar::loadLackingThumbnails() {
  for (const auto& v : std::vector<std::shared_ptr<pf::ui::View>>(navigationView_->subviews()))
    if (auto tile = std::dynamic_pointer_cast<NRMapHotSpotItemView>(v)) tile->loadThumbnailIfLacking();
}

void NRMapHotSpotNavigationBar::loadHotSpotItems() {
  // Iterates over a copy because removing a view changes the list of subviews being walked.
  for (const auto& v : std::vector<std::shared_ptr<pf::ui::View>>(navigationView_->subviews()))
    v->removeFromSuperview();
  const std::size_t count = NRMapHotSpotController::sharedInstance()->hotSpotBannerArray().size();
  std::size_t placed = 0;
  // Position follows placed, not i, so skipped banners leave no gap. If the second of three has no
  // record, the tiles sit at x 0 and 139 and the content width ends at 139 + 104 = 243.
  for (std::size_t i = 0; i < count; ++i) {
    auto tile = hotSpotViewForIndex(i);
    if (!tile) continue;
    tile->setFrame(Rect(placed * kTileStep, 24, NRMapHotSpotItemView::kWidth, NRMapHotSpotItemView::kHeight));
    navigationView_->addSubview(tile);
    navigationView_->setContentSize({placed * kTileStep + NRMapHotSpotItemView::kWidth, 114});
    ++placed;
  }
  NRMapHotSpotController::sharedInstance()->setHotSpotBannerStatusAsOld();
}
