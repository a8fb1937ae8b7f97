// The map page's overlays: the paper-aircraft trip driven through the
// animation toolkit, the hot-spot bar and the radar.
#include "map_ui/NRiPadMapViewController.h"

#include "app_shell/NRTipsView.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "logic_facade/NRLogicService.h"
#include "map/NRMapHotSpotAnnotation.h"
#include "map/NRMapTravelDestAnnotation.h"
#include "map_ui/NRMapAircraftView.h"
#include "map_ui/NRMapAnimationToolkit.h"
#include "map_ui/NRMapAroundAnnotationProtocol.h"
#include "map_ui/NRMapHotSpotNavigationBar.h"
#include "map_ui/NRMapToolbar.h"
#include "map_ui/NRMapToolbarExt.h"
#include "map_ui/NRRadarView.h"
#include "map/NRMapEventBlockButton.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Transaction.h"

namespace {
using pf::gfx::Rect;
}  // namespace

// ---- set-up ----

void NRiPadMapViewController::setupAircraftView() {
  auto picture = pf::gfx::imageNamed("paperAircraft");
  paperAircraft_ = NRMapAircraftView::initWithImage(picture);
  const Rect page = pageBounds();
  const pf::gfx::Size size = picture ? picture->size() : pf::gfx::Size{96, 64};
  // The origin sits 130 left of the right edge and 200 above the bottom. restoreLayerForAnimation
  // writes the same offsets to bring the aircraft home, so the two places must change together.
  paperAircraft_->setFrame(Rect(page.maxX() - 130, page.maxY() - 200, size.width, size.height));
  paperAircraft_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin | pf::ui::kAutoresizingFlexibleTopMargin);
  paperAircraft_->setDelegate(std::static_pointer_cast<NRMapAircraftTouchDelegate>(self()));
  paperAircraft_->setMode(0);
  view()->addSubview(paperAircraft_);
}

// The guide is slipped in beneath the aircraft, so setupAircraftView has to run first. Without a
// picture the view gets an empty size.
void NRiPadMapViewController::setupTravelGuideView() {
  auto picture = pf::gfx::imageNamed("travelGuideTouch");
  travelGuideView_ = std::make_shared<pf::ui::ImageView>(picture);
  const Rect page = pageBounds();
  const pf::gfx::Size size = picture ? picture->size() : pf::gfx::Size{};
  travelGuideView_->setFrame(Rect(page.size.width - 300, page.size.height - 300, size.width, size.height));
  travelGuideView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin |
                                        pf::ui::kAutoresizingFlexibleTopMargin);
  view()->insertSubviewBelow(travelGuideView_, paperAircraft_);
}

// Only the picture changes; the frame keeps the size taken from the touch picture. The insertion
// also brings the view back when an earlier aircraftTouchEnd or swipe removed it from the page.
void NRiPadMapViewController::switchToSwipeGuideView() {
  if (!travelGuideView_) return;
  travelGuideView_->setImage(pf::gfx::imageNamed("travelGuideSwipe"));
  view()->insertSubviewBelow(travelGuideView_, paperAircraft_);
}

// ---- the trip ----

void NRiPadMapViewController::aircraftTouchBegin() {
  // While the right side view opens, the touch starts nothing: no layers are rearranged and
  // rotation stays as it was.
  if (isRightSideViewOpening_) return;
  setupLayerForAnimation();
  auto alpha = NRMapAnimationToolkit::sharedInstanceAlpha();
  // The delegate is set before the first step starts, because animationProgress has to hear about
  // kAlphaPre to park the annotations.
  alpha->setDelegate(std::static_pointer_cast<NRMapAnimationToolkitDelegate>(self()));
  alpha->animationAlphaPre(mapView_->layer());
}

// The touch ended, so the opening animation is played backwards. The clean-up isn't done here:
// kAlphaReverseMain puts the annotations back and kAlphaUndone removes the extra layers.
void NRiPadMapViewController::aircraftTouchEnd() {
  if (travelGuideView_) travelGuideView_->removeFromSuperview();
  NRMapAnimationToolkit::sharedInstanceAlpha()->reverseAnimatioinAlpha();
}

// Starts the flight and the request side by side. The aircraft animation keeps going until
// travelSucceed or travelFailed brings it to its ending, and the landing then leads through
// kBravoLanding and kDelta to the clean-up.
void NRiPadMapViewController::aircraftSwipeRecognized(int duration, int strength) {
  // The adapter is reset before the trip, and the one fetched further down gets its delegate set
  // again before it is asked to travel.
  resetAroundAdapter();
  if (travelGuideView_) travelGuideView_->removeFromSuperview();
  auto me = std::static_pointer_cast<NRMapAnimationToolkitDelegate>(self());
  auto bravo = NRMapAnimationToolkit::sharedInstanceBravo();
  bravo->animationBravo(paperAircraft_, view());
  bravo->setDelegate(me);
  auto charlie = NRMapAnimationToolkit::sharedInstanceCharlie();
  charlie->startAnimationCharlie();
  charlie->setDelegate(me);
  if (auto adapter = aroundAdapter()) {
    adapter->setDelegate(self());
    adapter->travelFromLatitude(userLocation_.latitude, userLocation_.longitude, duration, strength);
  }
}

void NRiPadMapViewController::travelSucceed() {
  // The ending is requested before the destination is looked at, so the aircraft lands even when
  // there is none and the method returns early.
  NRMapAnimationToolkit::sharedInstanceBravo()->bringAnimationBravoToEnding();
  auto adapter = aroundAdapter();
  auto destination = adapter ? adapter->travelDestination() : nullptr;
  if (!destination) return;
  centerLatitude_ = NRMapAnnotation::degreesFromMillionths(destination->latitude());
  centerLongitude_ = NRMapAnnotation::degreesFromMillionths(destination->longitude());
  auto pin = NRMapTravelDestAnnotation::initWithTravelDest(destination);
  mapView_->addAnnotation(pin);
  // The map jumps without animation, since the map's own layer is about to be animated by the
  // landing.
  mapView_->setCenterCoordinate(pin->coordinate(), false);
}

// A failed trip takes the same landing path as a good one, so the page is cleaned up in the same
// way; the map centre is left alone.
void NRiPadMapViewController::travelFailed() {
  NRMapAnimationToolkit::sharedInstanceBravo()->bringAnimationBravoToEnding();
  showTip("str_travel_failed", false);
}

// Reacts to steps the toolkit reports during an animation. The steps handled here prepare or
// change the scene, while taking the scene down waits for animationFinished.
void NRiPadMapViewController::animationProgress(int step) {
  switch (step) {
    case NRMapAnimationToolkit::kAlphaPre:
      // The map's annotations are parked while the porthole flies.
      annotationArray_ = mapView_->annotations();
      mapView_->removeAnnotations(annotationArray_);
      break;
    case NRMapAnimationToolkit::kAlphaMain:
      paperAircraft_->setMode(NRMapAircraftView::kArmed);
      switchToSwipeGuideView();
      break;
    case NRMapAnimationToolkit::kAlphaReverseMain:
      // Gives back what kAlphaPre parked, then empties the array so that the same annotations
      // can't be added a second time.
      mapView_->addAnnotations(annotationArray_);
      annotationArray_.clear();
      break;
    case NRMapAnimationToolkit::kBravoLanding:
      // Landing order: the scrolling background stops, the map's layer is moved to the middle of
      // the page, and only then does the closing animation start from there. Its end arrives in
      // animationFinished as kDelta.
      NRMapAnimationToolkit::sharedInstanceCharlie()->stopAnimationCharlie();
      mapView_->layer()->setPosition(view()->center());
      NRMapAnimationToolkit::sharedInstanceAlpha()->animationDelta(mapView_->layer());
      break;
    default:
      break;
  }
}

void NRiPadMapViewController::animationFinished(int step) {
  // kAlphaUndone means the touch was let go and everything was rewound; kDelta means a flight has
  // landed. Only the second one adjusts the map region, because only a flight can have moved the
  // map.
  if (step == NRMapAnimationToolkit::kAlphaUndone) {
    paperAircraft_->setMode(0);
    // This sets shouldResponseToRotate_ to true again, so it has to come before the rotation
    // attempt at the end of the method.
    removeLayerForAnimation();
  } else if (step == NRMapAnimationToolkit::kDelta) {
    paperAircraft_->setMode(0);
    removeLayerForAnimation();
    adjustMapRegion();
  }
  deselectSelected(false);
  // A turn of the device while the plane flew (refused then) is made now.
  if (step == NRMapAnimationToolkit::kAlphaUndone || step == NRMapAnimationToolkit::kDelta)
    pf::ui::ViewController::attemptRotationToDeviceOrientation(0);
}

// Builds the stage for a trip and blocks rotation, as the layers are placed by hand for the
// current page size. Each call needs a matching removeLayerForAnimation or
// restoreLayerForAnimation, which drop the mask and the scroll layer and allow rotation again.
void NRiPadMapViewController::setupLayerForAnimation() {
  shouldResponseToRotate_ = false;
  maskView_ = std::make_shared<pf::ui::View>(pageBounds());
  maskView_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth | pf::ui::kAutoresizingFlexibleHeight);
  // Added last, so it covers the views already on the page while the trip runs.
  view()->addSubview(maskView_);
  setAccessoryViewEnabled(false);
  scrollLayer_ = pf::ui::Layer::create();
  const Rect page = pageBounds();
  pf::ui::Transaction::begin();
  // With actions off, the new geometry applies at once instead of gliding from the old values.
  pf::ui::Transaction::setDisableActions(true);
  scrollLayer_->setTransform(pf::gfx::AffineTransform::scale(1, -1));
  scrollLayer_->setFrame(view()->layer()->frame());
  // The flip turns the layer about its anchor, here the corner at (1, 1), which is pinned to the
  // page's top right. On a 1024 by 768 page the unflipped layer would span y from -768 to 0;
  // flipped, it spans 0 to 768 and covers the page. The frame is set first because it would
  // otherwise overwrite the position.
  scrollLayer_->setAnchorPoint({1, 1});
  scrollLayer_->setPosition({page.maxX(), page.minY()});
  pf::ui::Transaction::commit();
  NRMapAnimationToolkit::sharedInstanceCharlie()->animationCharlieSetupLayer(scrollLayer_);
  auto root = view()->layer();
  root->addSublayer(scrollLayer_);
  // Both insertions go directly above scrollLayer_, so the later one pushes the earlier one up.
  // From bottom to top this gives scroll layer, map, aircraft; swapping the two lines would put
  // the map over the aircraft.
  root->insertSublayerAbove(paperAircraft_->layer(), scrollLayer_.get());
  root->insertSublayerAbove(mapView_->layer(), scrollLayer_.get());
}

// The regular end of a trip, called once the animations are over. The toolkit lets go of its
// content before the layer is dropped, and the map and aircraft are put back only after that layer
// has left the tree.
void NRiPadMapViewController::removeLayerForAnimation() {
  pf::ui::Transaction::begin();
  pf::ui::Transaction::setDisableActions(true);
  NRMapAnimationToolkit::sharedInstanceCharlie()->animationCharlieClean();
  if (scrollLayer_) scrollLayer_->removeFromSuperlayer();
  scrollLayer_.reset();
  pf::ui::Transaction::commit();
  putMapAndAircraftBack();
  if (maskView_) maskView_->removeFromSuperview();
  maskView_.reset();
  setAccessoryViewEnabled(true);
  shouldResponseToRotate_ = true;
}

void NRiPadMapViewController::putMapAndAircraftBack() {
  // The trip moved their layers among the page's layers: taking the views
  // out and in again puts views and layers in the same order.
  view()->insertSubviewAt(mapView_, 0);
  view()->insertSubviewAbove(paperAircraft_, mapView_);
  auto root = view()->layer();
  root->insertSublayerAt(mapView_->layer(), 0);
  root->insertSublayerAbove(paperAircraft_->layer(), mapView_->layer().get());
}

// Brings the page to rest at once, without waiting for the toolkit's finishing steps. Running
// animations are dropped, and the map's layer loses its rounded, clipped and bordered look before
// the same clean-up as in removeLayerForAnimation.
void NRiPadMapViewController::restoreLayerForAnimation() {
  if (!mapView_ || !paperAircraft_) return;
  const Rect page = pageBounds();
  auto layer = mapView_->layer();
  layer->removeAllAnimations();
  layer->setCornerRadius(0);
  layer->setMasksToBounds(false);
  layer->setBorderWidth(0);
  layer->setBorderColor(pf::gfx::Color::clear());
  layer->setBounds(page);
  layer->setPosition({page.midX(), page.midY()});
  mapView_->setFrame(page);
  paperAircraft_->layer()->removeAllAnimations();
  // The transform goes first because a transformed view's frame is its bounding box. An aircraft
  // of 96 by 64 shown at half scale would report 48 by 32, and that size would be written back
  // below.
  paperAircraft_->setTransform(pf::gfx::AffineTransform::identity());
  const Rect f = paperAircraft_->frame();
  paperAircraft_->setFrame(Rect(page.maxX() - 130, page.maxY() - 200, f.size.width, f.size.height));
  paperAircraft_->setMode(0);
  NRMapAnimationToolkit::sharedInstanceCharlie()->animationCharlieClean();
  if (scrollLayer_) scrollLayer_->removeFromSuperlayer();
  scrollLayer_.reset();
  putMapAndAircraftBack();
  // putMapAndAircraftBack placed the aircraft directly above the map and so under the guide. If
  // the guide is still showing, it is moved beneath the aircraft again.
  if (travelGuideView_ && travelGuideView_->superview()) view()->insertSubviewBelow(travelGuideView_, paperAircraft_);
  if (maskView_) maskView_->removeFromSuperview();
  maskView_.reset();
  setAccessoryViewEnabled(true);
  shouldResponseToRotate_ = true;
}

void NRiPadMapViewController::setAccessoryViewEnabled(bool enabled) {
  // The block captures these local copies, which keep the views alive for it without capturing the
  // controller.
  auto toolbar = toolbar_;
  auto side = toolbarExt_;
  auto bar = hotSpotNaviBar_;
  auto close = closeButton_;
  auto button = centerButton_;
  auto image = centerView_;
  // Hiding is immediate, so nothing lingers over the starting trip; showing fades in over half a
  // second.
  pf::ui::View::animateWithDuration(enabled ? 0.5 : 0, [=] {
    const double a = enabled ? 1 : 0;
    if (toolbar) toolbar->setAlpha(a);
    if (side) side->setAlpha(a);
    if (bar) bar->setAlpha(a);
    if (close) close->setAlpha(a);
    // The centre button and picture are put away in both directions, so enabling the accessories
    // doesn't bring them back.
    if (button) button->removeFromSuperview();
    if (image) image->setAlpha(0);
  });
}

// ---- hot spots ----

void NRiPadMapViewController::setupHotSpotNavigationBar() {
  const Rect map = mapView_->frame();
  // The top edge lies kPartialHeight above the map's lower edge, while the frame itself is kHeight
  // tall.
  hotSpotNaviBar_ = NRMapHotSpotNavigationBar::initWithFrame(
      Rect(map.origin.x, mapView_->bounds().size.height - NRMapHotSpotNavigationBar::kPartialHeight, map.size.width,
           NRMapHotSpotNavigationBar::kHeight));
  hotSpotNaviBar_->setDelegate(std::static_pointer_cast<NRMapHotSpotItemDelegate>(self()));
  view()->addSubview(hotSpotNaviBar_);
}

// Keeps the bar in step with the banner list: an existing bar reloads, a missing one is built, and
// an empty list takes the bar away.
void NRiPadMapViewController::hotSpotBannerChanged() {
  if (!NRLogicService::shareService()->getLbsBannerArray().empty()) {
    if (hotSpotNaviBar_) {
      hotSpotNaviBar_->loadHotSpotItems();
      return;
    }
    const Rect map = mapView_->frame();
    hotSpotNaviBar_ = NRMapHotSpotNavigationBar::initWithFrame(
        Rect(map.origin.x, mapView_->bounds().size.height - NRMapHotSpotNavigationBar::kHeight, map.size.width,
             NRMapHotSpotNavigationBar::kHeight));
    hotSpotNaviBar_->setDelegate(std::static_pointer_cast<NRMapHotSpotItemDelegate>(self()));
    view()->addSubview(hotSpotNaviBar_);
    // The bar was placed at its full height above the lower edge and is then hidden, so a bar that
    // arrives late doesn't open over the map.
    hotSpotNaviBar_->hideNavigationBar();
  } else if (hotSpotNaviBar_) {
    // The delegate is cleared first, so the bar has no controller to call while it is being
    // removed.
    hotSpotNaviBar_->setDelegate({});
    hotSpotNaviBar_->removeFromSuperview();
    hotSpotNaviBar_.reset();
  }
}

void NRiPadMapViewController::hotSpotSelected(const std::shared_ptr<NRDataMsgRecord>& record) {
  // During a trip the annotations are parked and the layers rearranged, so a selection is ignored
  // rather than mixed into that state.
  if (isTravelling() || !record) return;
  annotationArray_.clear();
  mapView_->removeAnnotations(mapView_->annotations());
  auto spot = NRMapHotSpotAnnotation::initWithHotSpot(record);
  auto map = mapView_;
  std::weak_ptr<NRiPadMapViewController> weak = self();
  // The first block captures locals by reference and so must run before this method returns. The
  // completion comes about a second later, so it holds the spot by value and the controller
  // weakly, and does nothing if the page is gone.
  pf::ui::View::animateWithDuration(
      1.0,
      [&] {
        map->addAnnotation(spot);
        map->setCenterCoordinate(spot->coordinate(), false);
      },
      [weak, spot](bool) {
        auto c = weak.lock();
        if (!c) return;
        c->resetAroundAdapter();
        c->hideCenterView();
        // The radar goes up before the refresh is requested, so it is already showing when an
        // answer comes in.
        c->showRadarView();
        c->centerLatitude_ = spot->coordinate().latitude;
        c->centerLongitude_ = spot->coordinate().longitude;
        if (auto adapter = c->aroundAdapter()) {
          adapter->setDelegate(c);
          adapter->refreshWithLatitude(c->centerLatitude_, c->centerLongitude_);
        }
      });
}

// ---- the radar ----

void NRiPadMapViewController::showRadarView() {
  if (radarView_) return;
  // No radar is up at this point, so this call only removes a left-over maskView_. Otherwise that
  // view would stay on the page once the member is overwritten below.
  hideRadarView();
  radarView_ = NRRadarView::initWithFrame(Rect(0, 0, 600, 600));
  const Rect page = pageBounds();
  radarView_->setCenter({page.size.width / 2, page.size.height / 2});
  if (closeButton_ && closeButton_->superview() == view())
    view()->insertSubviewBelow(radarView_, closeButton_);
  else
    view()->addSubview(radarView_);
  // The member is shared with the trip, which stores its own mask in it. Placed directly under the
  // radar, this one also stays below the close button, which therefore remains within reach.
  maskView_ = std::make_shared<pf::ui::View>(page);
  view()->insertSubviewBelow(maskView_, radarView_);
  radarView_->startAnimation();
}

void NRiPadMapViewController::hideRadarView() {
  if (radarView_) {
    radarView_->stopAnimation();
    radarView_.reset();
  }
  if (maskView_) maskView_->removeFromSuperview();
  maskView_.reset();
}

// For use after the page has changed size. The radar's mask was given no autoresizing mask, so its
// frame has to be set by hand.
void NRiPadMapViewController::centerRadarView() {
  const Rect page = pageBounds();
  if (radarView_) radarView_->setCenter({page.midX(), page.midY()});
  if (maskView_) maskView_->setFrame(page);
}
