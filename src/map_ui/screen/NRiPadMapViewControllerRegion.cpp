// The map page's region and zoom, annotation views and their stacking, the
// automatic pop-up cycle, the centre refresh button, selection, taps inside
// annotation views and the map beside the right panel.
#include "map_ui/NRiPadMapViewController.h"

#include <algorithm>
#include <cmath>

#include "app_shell_ui/NRRightSideView.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "map/NRMapEventBlockButton.h"
#include "map/NRMapGridUtil.h"
#include "map/NRMapHotSpotAnnotation.h"
#include "map/NRMapPicTweetAnnotation.h"
#include "map/NRMapTravelDestAnnotation.h"
#include "map/NRMapTweetAnnotation.h"
#include "map/NRMapUserAnnotation.h"
#include "map/NRSimpleAnnotation.h"
#include "map_ui/NRMapAircraftView.h"
#include "map_ui/NRMapAroundAnnotationProtocol.h"
#include "map_ui/NRMapHotSpotNavigationBar.h"
#include "map_ui/NRMapHotSpotView.h"
#include "map_ui/NRMapNeighbourTweetView.h"
#include "map_ui/NRMapNeighbourUserView.h"
#include "map_ui/NRMapPicTweetView.h"
#include "map_ui/NRMapTravelDestView.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/map/PinAnnotationView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"
#include "pictures_ui/NRRawImageView.h"

namespace {

using pf::gfx::Rect;
using pf::map::MapRect;
using pf::map::Region;

// Only 1 and 2 count as portrait; every other value, 0 included, takes the landscape branch in the
// callers.
bool isPortraitOrientation(int orientation) { return orientation == 1 || orientation == 2; }

// The sides of the squares tried, in metres.
constexpr double kSquareSides[] = {3000, 1500, 1000, 500, 200, 100};

// Exact comparison is enough because the remembered values are copied unchanged from an
// annotation. The price is that an annotation whose coordinate is changed afterwards no longer
// matches.
bool sameCoordinate(pf::map::Coordinate a, double latitude, double longitude) {
  return a.latitude == latitude && a.longitude == longitude;
}

}  // namespace

// Converts the region's north-west corner (a) and south-east corner (b) to map points and spans a
// rectangle between them. Map points are a flat projection, so width and height must come from the
// two converted corners and not from the degree spans.
MapRect NRiPadMapViewController::mapRectOfRegion(const Region& r) const {
  const auto a = pf::map::mapPointForCoordinate(
      {r.center.latitude + r.span.latitudeDelta / 2, r.center.longitude - r.span.longitudeDelta / 2});
  const auto b = pf::map::mapPointForCoordinate(
      {r.center.latitude - r.span.latitudeDelta / 2, r.center.longitude + r.span.longitudeDelta / 2});
  return MapRect{a, std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// ---- framing and zoom ----

void NRiPadMapViewController::adjustMapRegion() {
  if (!mapView_) return;
  // The squares are tried from the largest down, and the first whose annotation count is within
  // the threshold wins. With dataType_ 2 and counts of 60, 50 and 40 for 3000, 1500 and 1000
  // metres, the loop stops at 1000. If even the 100 metre square is too crowded, the loop runs out
  // and that last region is used.
  const std::size_t threshold = dataType_ == 2 ? 45 : 25;
  const pf::map::MapPoint centre = pf::map::mapPointForCoordinate({centerLatitude_, centerLongitude_});
  const double perMetre = pf::map::mapPointsPerMeterAtLatitude(centerLatitude_);
  Region fitted;
  for (double side : kSquareSides) {
    // A negative inset grows the empty rectangle around the centre: for side 3000 it moves each
    // edge out by 1500 metres, converted to map points at this latitude.
    const MapRect square = pf::map::mapRectInset(MapRect{centre, 0, 0}, -side / 2 * perMetre, -side / 2 * perMetre);
    // Annotations are counted in the fitted region, not in the square, because the map may widen
    // the square to suit its own shape and would then show more than the square holds.
    fitted = mapView_->regionThatFits(pf::map::regionForMapRect(square));
    if (mapView_->annotationsInMapRect(mapRectOfRegion(fitted)).size() <= threshold) break;
  }
  mapView_->setRegion(fitted, true);
}

void NRiPadMapViewController::limitMapZoomLevel(pf::map::MapView& map) {
  // The region set below reports its own change: that one is not limited again.
  if (isLimitingZoom_) return;
  // The small tolerance keeps rounding in the reported span from counting as zooming out too far.
  const double shown = map.region().span.longitudeDelta;
  if (shown > maxLongitudeDelta_ && std::fabs(shown - maxLongitudeDelta_) > 0.000001) {
    // A latitude span of 0 leaves the longitude span to decide the zoom. The centre is the stored
    // one, so zooming out past the limit also brings the map back to that point.
    const Region fitted = map.regionThatFits({{centerLatitude_, centerLongitude_}, {0, maxLongitudeDelta_}});
    // The fitted span becomes the new limit because it can be wider than the one asked for. With a
    // limit of 0.10 and a fitted span of 0.12, keeping 0.10 would make the next region report
    // exceed the limit again and set the region once more. The flag below covers only reports made
    // during setRegion, not those that come after it returns.
    maxLongitudeDelta_ = fitted.span.longitudeDelta;
    isLimitingZoom_ = true;
    map.setRegion(fitted, true);
    isLimitingZoom_ = false;
  }
}

void NRiPadMapViewController::layoutAnnotations(const std::vector<std::shared_ptr<NRMapAnnotation>>& annotations) {
  // Coordinates are rewritten in place, one annotation after another, from a grid that is reset
  // first so that an earlier layout does not carry over. Since selection is remembered by
  // coordinate, moving the selected annotation here makes selectedAnnotation miss it.
  NRMapGridUtil::reset();
  for (const auto& a : annotations)
    if (a) a->setCoordinate(NRMapGridUtil::adjustedCoordinate(a->coordinate()));
  if (mapView_) mapView_->setNeedsLayout();
}

// ---- views ----

std::shared_ptr<pf::map::AnnotationView> NRiPadMapViewController::viewForAnnotation(
    pf::map::MapView& map, const std::shared_ptr<pf::map::Annotation>& a) {
  // The views call back through this weak pointer, so they do not keep the page alive.
  std::weak_ptr<NRMapAnnotationProtocol> me = std::static_pointer_cast<NRMapAnnotationProtocol>(self());
  // A recycled view still refers to the annotation it last showed, so it is pointed at the new one
  // before it is returned. Null means the caller must create a view.
  auto reuse = [&](const char* id) {
    auto view = map.dequeueReusableAnnotationView(id);
    if (view) view->setAnnotation(a);
    return view;
  };
  if (auto simple = std::dynamic_pointer_cast<NRSimpleAnnotation>(a)) {
    std::shared_ptr<pf::map::PinAnnotationView> pin =
        std::dynamic_pointer_cast<pf::map::PinAnnotationView>(reuse("SimpleAnnotationViewID"));
    if (!pin) {
      pin = std::make_shared<pf::map::PinAnnotationView>(a, "SimpleAnnotationViewID");
      pin->setAnimatesDrop(true);
      pin->setCanShowCallout(true);
    }
    // The colour is set for new and recycled pins alike, as a recycled one may carry the colour of
    // another type.
    pin->setPinColor(simple->type() == 2 ? pf::map::PinColor::Green : pf::map::PinColor::Red);
    return pin;
  }
  if (std::dynamic_pointer_cast<NRMapUserAnnotation>(a)) {
    if (auto v = reuse(NRMapNeighbourUserView::kReuseIdentifier)) return v;
    auto v = NRMapNeighbourUserView::initWithAnnotation(a, NRMapNeighbourUserView::kReuseIdentifier, me);
    v->setCanShowCallout(false);
    return v;
  }
  if (std::dynamic_pointer_cast<NRMapTweetAnnotation>(a)) {
    if (auto v = reuse(NRMapNeighbourTweetView::kReuseIdentifier)) return v;
    auto v = NRMapNeighbourTweetView::initWithAnnotation(a, NRMapNeighbourTweetView::kReuseIdentifier, me);
    v->setCanShowCallout(false);
    return v;
  }
  if (std::dynamic_pointer_cast<NRMapHotSpotAnnotation>(a)) {
    if (auto v = reuse(NRMapHotSpotView::kReuseIdentifier)) return v;
    auto v = NRMapHotSpotView::initWithAnnotation(a, NRMapHotSpotView::kReuseIdentifier, me);
    v->setCanShowCallout(false);
    v->setAnnotation(a);
    return v;
  }
  if (std::dynamic_pointer_cast<NRMapTravelDestAnnotation>(a)) {
    if (auto v = reuse(NRMapTravelDestView::kReuseIdentifier)) return v;
    auto v = NRMapTravelDestView::initWithAnnotation(a, NRMapTravelDestView::kReuseIdentifier, me);
    v->setCanShowCallout(false);
    v->setAnnotation(a);
    return v;
  }
  if (std::dynamic_pointer_cast<NRMapPicTweetAnnotation>(a)) {
    if (auto v = reuse(NRMapPicTweetView::kReuseIdentifier)) return v;
    auto v = NRMapPicTweetView::initWithAnnotation(a, NRMapPicTweetView::kReuseIdentifier, me);
    v->setCanShowCallout(false);
    return v;
  }
  return nullptr;
}

void NRiPadMapViewController::didAddAnnotationViews(pf::map::MapView&,
                                                    const std::vector<std::shared_ptr<pf::map::AnnotationView>>& views) {
  // Pins are left out of the growing animation; they are created with a drop animation of their
  // own. Restacking comes last so that it covers the views just added.
  for (const auto& v : views)
    if (std::dynamic_pointer_cast<NRMapAnnotationBaseView>(v)) toShowAnnotationView(v);
  resortAnnotationViewInCoordinateZ();
}

void NRiPadMapViewController::toShowAnnotationView(const std::shared_ptr<pf::map::AnnotationView>& view) {
  // Only the layer is animated, from zero height to the current bounds. The view's own bounds are
  // not touched, so there is nothing to restore when the animation ends.
  Rect from = view->bounds();
  from.size.height = 0;
  auto grow = pf::ui::BasicAnimation::animationWithKeyPath("bounds");
  grow->setFromValue(from);
  grow->setToValue(view->bounds());
  grow->setDuration(0.5);
  grow->setTimingFunction(pf::ui::MediaTimingFunction::functionWithName(pf::ui::kTimingFunctionEaseInEaseOut));
  view->layer()->addAnimation(grow, "AnnotationAnim");
}

void NRiPadMapViewController::resortAnnotationViewInCoordinateZ() {
  if (!mapView_) return;
  // Pins are raised as the loop meets them, but a hot spot or travel destination is only
  // remembered and raised after the loop. For pin A, hot spot H, pin B the calls raise A, B, then
  // H, which leaves H above both pins. With several such annotations, only the last in the list is
  // raised.
  std::shared_ptr<pf::map::AnnotationView> front;
  for (const auto& a : mapView_->annotations()) {
    auto view = mapView_->viewForAnnotation(a);
    if (!view) continue;
    if (std::dynamic_pointer_cast<NRSimpleAnnotation>(a)) {
      if (auto super = view->superview()) super->bringSubviewToFront(view);
    } else if (std::dynamic_pointer_cast<NRMapHotSpotAnnotation>(a) ||
               std::dynamic_pointer_cast<NRMapTravelDestAnnotation>(a)) {
      front = view;
    }
  }
  if (front)
    if (auto super = front->superview()) super->bringSubviewToFront(front);
}

// ---- the pop-up cycle ----

void NRiPadMapViewController::startPopUpFullMsgForAnnotations() {
  if (!mapView_) return;
  // Annotations near the top and right edges are left out of the cycle. A 1024 by 768 map at the
  // origin gives a rectangle at (0, 100) of 724 by 668. The frame is in the page view's
  // coordinates, which is why that view is passed to the conversion.
  Rect frame = mapView_->frame();
  frame.origin.y += 100;
  frame.size.height -= 100;
  frame.size.width -= 300;
  const MapRect rect = mapRectOfRegion(mapView_->convertRectToRegion(frame, view().get()));
  revolverAnnotations_.clear();
  for (const auto& a : mapView_->annotationsInMapRect(rect)) {
    if (!std::dynamic_pointer_cast<NRMapAnnotation>(a)) continue;
    // Hot spots and travel destinations do not take part in the cycle; revolverTimerFired keeps
    // hot spots on top instead.
    if (std::dynamic_pointer_cast<NRMapHotSpotAnnotation>(a) || std::dynamic_pointer_cast<NRMapTravelDestAnnotation>(a))
      continue;
    revolverAnnotations_.push_back(a);
  }
  if (revolverAnnotations_.empty()) return;
  std::weak_ptr<NRiPadMapViewController> weak = self();
  // Call stopPopUpFullMsgForAnnotations before starting again, as regionDidChange does: this
  // assignment replaces the timer without invalidating the previous one. The first pop-up appears
  // one full interval after the start, not at once.
  revolverTimer_ = pf::core::Timer::scheduled(kRevolverInterval, true, [weak](pf::core::Timer&) {
    if (auto c = weak.lock()) c->revolverTimerFired();
  });
  firedTimes_ = 0;
}

void NRiPadMapViewController::revolverTimerFired() {
  if (!revolverTimer_ || !revolverTimer_->isValid() || revolverAnnotations_.empty()) return;
  // The index wraps here rather than after the increment. With three annotations it runs 0, 1, 2,
  // then reaches 3 and is set back to 0.
  if (firedTimes_ >= revolverAnnotations_.size()) firedTimes_ = 0;
  // The view is null when the map has none for this annotation at the moment. The previous pop-up
  // is still hidden and the index still advances, so the cycle just shows nothing until the next
  // tick.
  auto view = std::dynamic_pointer_cast<NRMapAnnotationBaseView>(
      mapView_->viewForAnnotation(revolverAnnotations_[firedTimes_]));
  // The old pop-up is hidden before the new one is shown. With a single annotation both are the
  // same view, and the reverse order would leave it hidden.
  if (auto last = lastPopUpView_.lock()) {
    last->hideFullMsgView();
    if (auto super = last->superview()) super->sendSubviewToBack(last);
  }
  if (view) {
    if (auto super = view->superview()) super->bringSubviewToFront(view);
    view->showFullMsgView();
  }
  lastPopUpView_ = view;
  ++firedTimes_;
  // Hot spots are raised last, otherwise the view just brought forward would cover them.
  for (const auto& a : mapView_->annotations())
    if (std::dynamic_pointer_cast<NRMapHotSpotAnnotation>(a))
      if (auto v = mapView_->viewForAnnotation(a))
        if (auto super = v->superview()) super->bringSubviewToFront(v);
}

void NRiPadMapViewController::stopPopUpFullMsgForAnnotations() {
  if (revolverTimer_) revolverTimer_->invalidate();
  revolverTimer_.reset();
  // The view is held weakly, so it may already be gone; if it still exists, its pop-up must be
  // closed here because no later tick will do it.
  if (auto last = lastPopUpView_.lock()) last->hideFullMsgView();
  lastPopUpView_.reset();
  revolverAnnotations_.clear();
}

// ---- region changes ----

void NRiPadMapViewController::regionWillChange(pf::map::MapView&, bool) {
  if (dataType_ == 0) return;
  // The notification is meant for map moves that the page did not cause itself. Rotation, the
  // opening panel and a recentring beside an already open panel also change the region, and
  // without the three flags they would announce that the second page should disappear.
  if (isPortraitOrientation(statusBarOrientation()) && showMode_ == 1 && !isOrientationRotating_ && !isRightSideViewOpening_ &&
      !isRightSideViewChanging_)
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForDisappearSecondPageWhenPortrait);
  // The cycle was built for the region now being left; regionDidChange builds a new one from what
  // is visible afterwards.
  if (dataType_ == 1) stopPopUpFullMsgForAnnotations();
  hideCenterView();
}

void NRiPadMapViewController::regionDidChange(pf::map::MapView& map, bool) {
  if (dataType_ == 0) return;
  // Ends the exemption that shrinkMapView grants when the panel is already open: a tap sets the
  // flag, the recentring passes regionWillChange without a notification, and this report clears
  // it. While the panel is still opening or the page rotating, the flag is kept.
  if (!isOrientationRotating_ && !isRightSideViewOpening_ && isRightSideViewChanging_) isRightSideViewChanging_ = false;
  if (!isRelocating_) limitMapZoomLevel(map);
  if (showMode_ == 0 && dataType_ == 1 && tweetType_ == 1) {
    // Stopping first invalidates the running timer and closes its pop-up, which
    // startPopUpFullMsgForAnnotations does not do itself.
    stopPopUpFullMsgForAnnotations();
    startPopUpFullMsgForAnnotations();
  }
  if (showMode_ == 0 && !isRelocating_ && !isOrientationRotating_ && isCenterIndicatorEnabled_ &&
      (!paperAircraft_ || paperAircraft_->mode() == 0)) {
    // Each region change shows the button again and restarts its countdown, so it disappears only
    // once the map has been still for kCenterViewTime.
    showCenterView();
    startCenterTimer();
  }
}

// ---- the centre refresh button ----

void NRiPadMapViewController::setupCenterView() {
  // The picture and the tappable button are separate views of the same frame. The picture stays in
  // the page and only fades, while the button joins the page only when showCenterView adds it.
  centerView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 80, 80));
  centerView_->setImage(pf::gfx::imageNamed("pelto_map_refresh_default"));
  centerView_->setCenter(mapView_->center());
  centerView_->setAlpha(0);
  view()->addSubview(centerView_);
  centerButton_ = NRMapEventBlockButton::initWithFrame(centerView_->frame());
  centerButton_->setBackgroundImage(pf::gfx::imageNamed("pelto_map_refresh_pressed"), pf::ui::kControlStateHighlighted);
  // The page owns the button, so a strong capture in the handler would form a cycle and keep both
  // alive.
  std::weak_ptr<NRiPadMapViewController> weak = self();
  centerButton_->addTapGestureTarget(weak, [weak](pf::ui::GestureRecognizer&) {
    if (auto c = weak.lock()) c->refreshBtnClicked();
  });
  isCenterIndicatorEnabled_ = true;
}

void NRiPadMapViewController::showCenterView() {
  // This needs setupCenterView to have run; regionDidChange ensures it by testing
  // isCenterIndicatorEnabled_, which is set at the end of that method.
  auto image = centerView_;
  pf::ui::View::animateWithDuration(0.5, [image] { image->setAlpha(1); });
  if (!centerButton_->superview()) view()->addSubview(centerButton_);
}

void NRiPadMapViewController::hideCenterView() {
  if (!centerView_) return;
  // The button goes at once while the picture takes half a second to fade, so a tap during the
  // fade no longer triggers a refresh.
  centerButton_->removeFromSuperview();
  auto image = centerView_;
  pf::ui::View::animateWithDuration(0.5, [image] { image->setAlpha(0); });
}

void NRiPadMapViewController::resetCenterView() {
  if (!centerView_ || !mapView_) return;
  centerView_->setCenter(mapView_->center());
  centerButton_->setCenter(mapView_->center());
}

void NRiPadMapViewController::startCenterTimer() {
  // An earlier countdown must be cancelled, or it would hide the button too early after a new
  // region change.
  stopCenterTimer();
  std::weak_ptr<NRiPadMapViewController> weak = self();
  centerTimer_ = pf::core::Timer::scheduled(kCenterViewTime, false, [weak](pf::core::Timer&) {
    if (auto c = weak.lock()) {
      // The timer fires once; dropping it here makes isCenterTimerRunning report false from then
      // on.
      c->centerTimer_.reset();
      c->hideCenterView();
    }
  });
}

void NRiPadMapViewController::stopCenterTimer() {
  if (centerTimer_ && centerTimer_->isValid()) centerTimer_->invalidate();
  centerTimer_.reset();
}

bool NRiPadMapViewController::isCenterTimerRunning() const { return centerTimer_ && centerTimer_->isValid(); }

// ---- selection ----

void NRiPadMapViewController::didSelectAnnotationView(pf::map::MapView&,
                                                      const std::shared_ptr<pf::map::AnnotationView>& view) {
  if (!view || !view->annotation()) return;
  // The selection is kept as a coordinate, not as a pointer, and is looked up again among the
  // map's annotations when needed.
  const auto c = view->annotation()->coordinate();
  selectedAnnotationLatitude_ = c.latitude;
  selectedAnnotationLongitude_ = c.longitude;
}

void NRiPadMapViewController::didDeselectAnnotationView(pf::map::MapView&,
                                                        const std::shared_ptr<pf::map::AnnotationView>& view) {
  if (!view || !view->annotation()) return;
  // The selection is cleared only if it still belongs to this view. If another annotation has been
  // selected before this report arrives, its coordinate is kept.
  if (sameCoordinate(view->annotation()->coordinate(), selectedAnnotationLatitude_, selectedAnnotationLongitude_))
    selectedAnnotationLatitude_ = selectedAnnotationLongitude_ = kNoSelection;
}

std::shared_ptr<NRMapAnnotation> NRiPadMapViewController::selectedAnnotation() const {
  if (!mapView_) return nullptr;
  // Of several annotations at the same coordinate, the first in the map's list is returned.
  for (const auto& a : mapView_->annotations())
    if (auto m = std::dynamic_pointer_cast<NRMapAnnotation>(a))
      if (sameCoordinate(m->coordinate(), selectedAnnotationLatitude_, selectedAnnotationLongitude_)) return m;
  return nullptr;
}

std::shared_ptr<NRMapAnnotation> NRiPadMapViewController::selectedAnnotationInMapRect(const MapRect& rect) const {
  if (!mapView_) return nullptr;
  for (const auto& a : mapView_->annotationsInMapRect(rect))
    if (auto m = std::dynamic_pointer_cast<NRMapAnnotation>(a))
      if (sameCoordinate(m->coordinate(), selectedAnnotationLatitude_, selectedAnnotationLongitude_)) return m;
  return nullptr;
}

void NRiPadMapViewController::selectAnnotation(const AnnotationRef& annotation, bool animated) {
  if (mapView_ && annotation) mapView_->selectAnnotation(annotation, animated);
}

void NRiPadMapViewController::deselectSelected(bool animated) {
  // selectedAnnotation returns null when there is no map, so mapView_ needs no test of its own.
  if (auto selected = selectedAnnotation()) mapView_->deselectAnnotation(selected, animated);
}

void NRiPadMapViewController::centerMapWithAnnotation(const std::shared_ptr<pf::map::Annotation>& annotation,
                                                      bool withSecondaryView, bool animated) {
  if (!annotation || !mapView_) return;
  auto c = annotation->coordinate();
  // Moving the centre east by a quarter of the visible span puts the annotation a quarter of the
  // width in from the left edge, away from the panel on the right. With a span of 0.04 degrees the
  // centre moves by 0.01.
  if (isPortraitOrientation(statusBarOrientation()) && withSecondaryView)
    c.longitude += 0.25 * mapView_->region().span.longitudeDelta;
  mapView_->setCenterCoordinate(c, animated);
}

// ---- taps inside annotation views ----

void NRiPadMapViewController::observeWebViewClose() {
  std::weak_ptr<NRiPadMapViewController> weak = self();
  // The observer key is the address of the NRBaseUIViewController part. rightViewRemoved must use
  // the same cast, because with several base classes another cast can give a different address and
  // the removal would find nothing.
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(static_cast<NRBaseUIViewController*>(this)), kNRiPadWebViewCloseNotification,
      [weak](const pf::core::Notification&) {
        if (auto c = weak.lock()) c->rightViewRemoved();
      });
}

void NRiPadMapViewController::openedPanelFor(const AnnotationRef& annotation, bool select) {
  // Shrinking comes first because it sets the flags that mark the following recentring as the
  // page's own move.
  shrinkMapView();
  centerMapWithAnnotation(annotation, true, true);
  if (select) selectAnnotation(annotation, true);
}

void NRiPadMapViewController::videoClicked(const std::optional<std::string>& url, const AnnotationRef& annotation) {
  if (isTravelling()) return;
  CloseRight();
  showWebViewController(url);
  openedPanelFor(annotation, true);
  observeWebViewClose();
}

void NRiPadMapViewController::urlClicked(const std::optional<std::string>& url, const AnnotationRef& annotation) {
  videoClicked(url, annotation);
}

void NRiPadMapViewController::imageClicked(const std::optional<std::string>& url,
                                           const std::shared_ptr<const pf::gfx::Image>& defaultImage,
                                           const std::shared_ptr<NRDataMsgRecord>& hotSpotRecord,
                                           const AnnotationRef& annotation) {
  if (isTravelling()) return;
  // No panel opens beside the map here, so it is not shrunk and the annotation goes to the exact
  // centre, without animation.
  centerMapWithAnnotation(annotation, false, false);
  selectAnnotation(annotation, false);
  pf::core::NotificationCenter::defaultCenter().post(kNRiPadWebViewShouldCloseNotification,
                                                     pf::core::Value(std::static_pointer_cast<pf::core::Object>(self())));
  showLargeImageView(url, hotSpotRecord, std::const_pointer_cast<pf::gfx::Image>(defaultImage), 0);
}

void NRiPadMapViewController::topicClicked(const std::optional<std::string>& topic,
                                           const std::shared_ptr<NRDataMsgRecord>&, const AnnotationRef& annotation) {
  if (isTravelling()) return;
  // The record is made up from the tapped text alone, with 0 as its id.
  auto record = std::make_shared<NRDataTopic>();
  record->setTopicId(0);
  record->setText(topic);
  pf::core::NotificationCenter::defaultCenter().post(kNRiPadWebViewShouldCloseNotification,
                                                     pf::core::Value(std::static_pointer_cast<pf::core::Object>(self())));
  rightSideProtocol()->rightSideViewPushTopicView(record, true);
  openedPanelFor(annotation, true);
}

void NRiPadMapViewController::accountClicked(const std::optional<std::string>& accountId,
                                             const std::optional<std::string>& nickname,
                                             const AnnotationRef& annotation) {
  if (isTravelling()) return;
  pf::core::NotificationCenter::defaultCenter().post(kNRiPadWebViewShouldCloseNotification,
                                                     pf::core::Value(std::static_pointer_cast<pf::core::Object>(self())));
  rightSideProtocol()->rightSideViewPushGuestProfileView(accountId, nickname, true);
  openedPanelFor(annotation, true);
}

void NRiPadMapViewController::accountClicked(const std::shared_ptr<NRDataSimpleAccount>& account,
                                             const AnnotationRef& annotation) {
  if (isTravelling()) return;
  rightSideProtocol()->rightSideViewPushGuestProfileView(account, true);
  iPadWebViewDidClose();
  openedPanelFor(annotation, false);
}

void NRiPadMapViewController::msgRecordClicked(const std::shared_ptr<NRDataMsgRecord>& record,
                                               const AnnotationRef& annotation) {
  if (isTravelling()) return;
  rightSideProtocol()->rightSideViewPushMsgDetailView(record, true, false);
  iPadWebViewDidClose();
  openedPanelFor(annotation, false);
}

namespace {

// Hands the pager's questions to the map page, which it holds weakly.
class MapRawImageOwner : public NRRawImageViewDelegate {
 public:
  explicit MapRawImageOwner(std::weak_ptr<NRiPadMapViewController> page) : page_(std::move(page)) {}
  std::vector<NRRawImageElement> getMsgDataCacheForOriginalImageArray() override {
    auto page = page_.lock();
    return page ? page->getMsgDataCacheForOriginalImageArray() : std::vector<NRRawImageElement>{};
  }
  void rawImageClosed(const NRRawImageElement&, const std::shared_ptr<const pf::gfx::Image>&, const pf::gfx::Rect&,
                      bool) override {
    if (auto page = page_.lock()) page->rawImageClosed();
  }
  // There is nothing to load: picTweetClicked tells the pager that no more data exists.
  void getMoreData() override {}

 private:
  std::weak_ptr<NRiPadMapViewController> page_;
};

}  // namespace

void NRiPadMapViewController::picTweetClicked(const std::shared_ptr<NRDataMsgRecord>& record, const AnnotationRef&) {
  auto adapter = aroundAdapter_.lock();
  // A pager that is already open blocks a second one until rawImageClosed has cleared the member.
  if (!adapter || !record || rawImageView_) return;
  const auto list = adapter->getDataSource();
  // Records are compared by pointer, so only the very object from the adapter's list is found, not
  // an equal copy. Its position becomes the pager's start index: the third record gives 2.
  const auto found = std::find(list.begin(), list.end(), record);
  if (found == list.end()) return;
  // The pager receives only a weak pointer to its delegate, so the page must hold the owner or it
  // would be destroyed right away.
  if (!rawImageOwner_) rawImageOwner_ = std::make_shared<MapRawImageOwner>(self());
  rawImageView_ = NRRawImageView::create(view()->bounds(), static_cast<int>(found - list.begin()), nullptr,
                                         std::weak_ptr<NRRawImageViewDelegate>(rawImageOwner_));
  rawImageView_->setIsHasMoreData(false);
  view()->addSubview(rawImageView_);
}

std::vector<pf::core::ObjectRef> NRiPadMapViewController::getMsgDataCacheForOriginalImageArray() const {
  std::vector<pf::core::ObjectRef> out;
  auto adapter = aroundAdapter_.lock();
  if (dataType_ != 1 || !adapter) return out;
  // Nothing is filtered or reordered, because the index passed by picTweetClicked counts positions
  // in this same list.
  for (const auto& record : adapter->getDataSource()) out.push_back(record);
  return out;
}

void NRiPadMapViewController::rawImageClosed() {
  // The annotation is deselected even when no pager is open.
  deselectSelected(true);
  if (!rawImageView_) return;
  // Moving the pointer out empties the member first, so the page already counts as having no pager
  // while the view is being removed, and the local keeps the view alive until that is done.
  auto pager = std::move(rawImageView_);
  pager->removeFromSuperview();
}

void NRiPadMapViewController::dismissAnnotationView(const AnnotationRef& annotation) {
  if (mapView_ && annotation) mapView_->removeAnnotation(annotation);
}

// ---- beside the right panel ----

void NRiPadMapViewController::shrinkMapView() {
  // The map is already narrow, so only the recentring that follows needs marking; regionDidChange
  // takes the mark away.
  if (showMode_ == 1) {
    isRightSideViewChanging_ = true;
    return;
  }
  if (paperAircraft_) {
    paperAircraft_->setUserInteractionEnabled(false);
    paperAircraft_->setAlpha(0);
  }
  if (travelGuideView_) travelGuideView_->setAlpha(0);
  // The flags and the zoom limit are set before the frame changes, because resizing can report a
  // region change and the handlers read them.
  isRightSideViewOpening_ = true;
  showMode_ = 1;
  maxLongitudeDelta_ = kShrunkMaxLongitudeDelta;
  std::weak_ptr<NRiPadMapViewController> weak = self();
  pf::ui::View::beginAnimations("mapShrinkAnimation");
  pf::ui::View::setAnimationDuration(0.5);
  pf::ui::View::setAnimationCurve(pf::ui::AnimationCurve::EaseInOut);
  pf::ui::View::setAnimationBeginsFromCurrentState(true);
  pf::ui::View::setAnimationDelegate(std::weak_ptr<const void>(std::static_pointer_cast<const void>(self())));
  // The flag is cleared whether or not the animation ran to its end, since the second argument is
  // ignored. If it stayed set, later map moves would still be taken for part of the opening.
  pf::ui::View::setAnimationDidStopCallback([weak](const std::string& id, bool, const pf::core::Value&) {
    if (auto c = weak.lock())
      if (id == "mapShrinkAnimation") c->isRightSideViewOpening_ = false;
  });
  const Rect page = pageBounds();
  mapView_->setFrame(Rect(page.origin.x, page.origin.y, kShrunkWidth, page.size.height));
  // The bar is laid out after the new frame is set because it reads the map's new bounds.
  if (hotSpotNaviBar_) hotSpotNaviBar_->reLayoutWithMapsBounds(mapView_->bounds());
  pf::ui::View::commitAnimations();
  if (closeButton_) closeButton_->setAlpha(0);
}

void NRiPadMapViewController::stretchMapView() {
  if (paperAircraft_) {
    paperAircraft_->setUserInteractionEnabled(true);
    paperAircraft_->setAlpha(1);
  }
  if (travelGuideView_) travelGuideView_->setAlpha(1);
  // As in shrinkMapView, the mode and the limit change before the frame, so a region report caused
  // by the resize already sees the full-width state.
  showMode_ = 0;
  pf::ui::View::beginAnimations("mapStretchAnimation");
  pf::ui::View::setAnimationDuration(0.5);
  pf::ui::View::setAnimationCurve(pf::ui::AnimationCurve::EaseInOut);
  pf::ui::View::setAnimationBeginsFromCurrentState(true);
  // The limit is taken afresh from the constants, which also discards any value limitMapZoomLevel
  // stored while the map was narrow.
  maxLongitudeDelta_ = isPortraitOrientation(statusBarOrientation()) ? kPortraitMaxLongitudeDelta : kLandscapeMaxLongitudeDelta;
  mapView_->setFrame(pageBounds());
  centerRadarView();
  if (hotSpotNaviBar_) hotSpotNaviBar_->reLayoutWithMapsBounds(mapView_->bounds());
  pf::ui::View::commitAnimations();
  // The button and its picture follow the map's centre, so this must come after the new frame is
  // set.
  resetCenterView();
  if (closeButton_) closeButton_->setAlpha(1);
}

void NRiPadMapViewController::rightViewRemoved() {
  // Stretching sets showMode_ back to 0, so a repeated close report stops here. Otherwise the map
  // would be stretched and the selection cleared again.
  if (showMode_ != 1) return;
  stretchMapView();
  deselectSelected(true);
  pf::core::NotificationCenter::defaultCenter().removeObserver(
      static_cast<const void*>(static_cast<NRBaseUIViewController*>(this)), kNRiPadWebViewCloseNotification);
}
