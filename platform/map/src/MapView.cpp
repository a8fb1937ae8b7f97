/*
 * Shows a pannable, zoomable map with annotation views, a callout for the selected one and a drawn
 * ground. The state behind it is requested_, the region last asked for; the visible rect is worked
 * out from it and the current bounds at each use, and the conversions between coordinates, map
 * points and view points go through that rect. Code changes pass through applyRegion, while pan
 * and pinch write requested_ directly; both then place the views again and ask for a redraw.
 * annotations_ and views_ run in parallel, one index for an annotation and its view, so they must
 * grow and shrink together.
 */
#include "pf/map/MapView.h"

#include <algorithm>
#include <cmath>

#include "PlaceNames.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/map/Annotation.h"
#include "pf/map/PinAnnotationView.h"
#include "pf/map/PinchRecognizer.h"
#include "pf/ui/Control.h"
#include "pf/ui/GestureRecognizers.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Touch.h"

namespace pf::map {

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::ui::GestureState;

namespace {

bool finitePositive(double v) { return std::isfinite(v) && v > 0; }

// The callout of a selected pin: its title (and subtitle) on a dark rounded plate.
class CalloutView : public pf::ui::View {
 public:
  // The plate starts with an empty frame and takes its size from the text at the end: 10 points of
  // padding at the sides, 6 above and below. A title measuring 80 by 18 without a subtitle gives a
  // plate of 100 by 30.
  CalloutView(const std::string& title, const std::optional<std::string>& subtitle) : pf::ui::View(Rect(0, 0, 0, 0)) {
    setOpaque(false);
    setBackgroundColor(pf::gfx::Color::rgba(0.12, 0.13, 0.16, 0.88));
    layer()->setCornerRadius(6);
    auto titleFont = pf::gfx::Font::boldSystemFont(15);
    auto subFont = pf::gfx::Font::systemFont(12);
    const auto t = pf::gfx::sizeWithFont(title, *titleFont);
    // Text is capped at 260 points, so the plate is at most 280 wide.
    double width = std::min(260.0, std::ceil(t.width)), height = std::ceil(t.height);
    auto titleLabel = std::make_shared<pf::ui::Label>(Rect(10, 6, width, height));
    titleLabel->setFont(titleFont);
    titleLabel->setText(title);
    titleLabel->setTextColor(pf::gfx::Color::rgba(1, 1, 1, 1));
    titleLabel->setBackgroundColor(std::nullopt);
    addSubview(titleLabel);
    double bottom = 6 + height;
    if (subtitle && !subtitle->empty()) {
      const auto s = pf::gfx::sizeWithFont(*subtitle, *subFont);
      const double sw = std::min(260.0, std::ceil(s.width));
      auto sub = std::make_shared<pf::ui::Label>(Rect(10, bottom + 2, sw, std::ceil(s.height)));
      sub->setFont(subFont);
      sub->setText(*subtitle);
      sub->setTextColor(pf::gfx::Color::rgba(0.85, 0.86, 0.88, 1));
      sub->setBackgroundColor(std::nullopt);
      addSubview(sub);
      // The plate must hold the wider of the two lines, and the subtitle may be the longer one.
      width = std::max(width, sw);
      bottom += 2 + std::ceil(s.height);
    }
    setFrame(Rect(0, 0, width + 20, bottom + 6));
  }
};

}  // namespace

// Lets the map's tap recogniser ignore touches meant for controls and for
// views with recognisers of their own inside annotation views.
struct MapView::Gestures : pf::ui::GestureRecognizerDelegate {
  MapView* map = nullptr;
  bool shouldReceiveTouch(pf::ui::GestureRecognizer&, const pf::ui::Touch& touch) override {
    // The walk stops before the map itself: the map carries recognisers of its own, so including
    // it would refuse the touches on plain ground too.
    for (auto v = touch.view(); v && v.get() != map; v = v->superview()) {
      if (dynamic_cast<pf::ui::Control*>(v.get()) || !v->gestureRecognizers().empty()) return false;
    }
    return true;
  }
};

MapView::MapView(const Rect& frame) : pf::ui::View(frame) {
  // Annotation views and the callout are placed by coordinate and can lie partly or wholly outside
  // the bounds; clipping keeps them from showing there.
  setClipsToBounds(true);
  installRecognizers();
}

MapView::~MapView() = default;

void MapView::installRecognizers() {
  gestures_ = std::make_shared<Gestures>();
  gestures_->map = this;
  // The targets live as long as gestures_, which the map owns: `this` cannot dangle.
  std::weak_ptr<const void> owner = gestures_;
  pan_ = std::make_shared<pf::ui::PanGestureRecognizer>();
  // One finger pans; two are left to the pinch recogniser.
  pan_->setMaximumNumberOfTouches(1);
  pan_->addTarget(owner, [this](pf::ui::GestureRecognizer& g) { handlePan(g); });
  pinch_ = std::make_shared<PinchRecognizer>();
  pinch_->addTarget(owner, [this](pf::ui::GestureRecognizer& g) { handlePinch(g); });
  tap_ = std::make_shared<pf::ui::TapGestureRecognizer>();
  tap_->setCancelsTouchesInView(false);
  tap_->setDelegate(gestures_);
  tap_->addTarget(owner, [this](pf::ui::GestureRecognizer& g) { handleTap(g); });
  longPress_ = std::make_shared<pf::ui::LongPressGestureRecognizer>();
  longPress_->setCancelsTouchesInView(false);
  addGestureRecognizer(pan_);
  addGestureRecognizer(pinch_);
  addGestureRecognizer(tap_);
  addGestureRecognizer(longPress_);
}

// --- Region ---

MapRect MapView::fittedRect(const Region& region) const {
  // The result is centred on the region's centre and has the view's aspect. The raw rect only
  // gives the size, and the side that is too short grows, so the whole region stays in sight. In a
  // 320 by 480 view (aspect 0.667), 100 by 100 becomes 100 by 150, and 100 by 300 becomes 200 by
  // 300. A zero height is derived from the width.
  const MapPoint c = mapPointForCoordinate(region.center);
  const MapRect raw = mapRectForRegion(region);
  double w = raw.width, h = raw.height;
  const pf::gfx::Size size = bounds().size;
  // Before the view has a size there is no aspect to fit, and the raw size is used as it is.
  if (size.width > 0 && size.height > 0) {
    const double aspect = size.width / size.height;
    // Widen the narrower side to the view's aspect.
    if (h <= 0)
      h = w / aspect;
    else if (w / h < aspect)
      w = h * aspect;
    else
      h = w / aspect;
    // No wider than the world.
    if (w > kWorldSize) {
      // The height is scaled first because the factor needs the old width: at twice the world's
      // width, the height is halved.
      h *= kWorldSize / w;
      w = kWorldSize;
    }
  }
  return {{c.x - w / 2, c.y - h / 2}, w, h};
}

Region MapView::regionThatFits(const Region& region) const {
  Region r = region;
  r.center.latitude = std::clamp(r.center.latitude, -kMaxLatitude, kMaxLatitude);
  const MapRect rect = fittedRect(r);
  Region out = regionForMapRect(rect);
  // The centre is the one asked for, after the clamp, and not the one regionForMapRect works out
  // from the rect.
  out.center = r.center;
  return out;
}

// Fitted anew on each call, so the answer can be larger than the region that was set, and it
// follows a change of the bounds without requested_ being touched.
Region MapView::region() const { return regionThatFits(requested_); }

MapRect MapView::visibleMapRect() const { return fittedRect(requested_); }

void MapView::setRegion(const Region& region, bool animated) {
  // Centre and span are checked separately, and a bad one leaves the present value in place: a NaN
  // centre with a valid span only zooms. The delegate is told of the change even when neither was
  // usable.
  Region next = requested_;
  if (std::isfinite(region.center.latitude) && std::isfinite(region.center.longitude)) {
    next.center.latitude = std::clamp(region.center.latitude, -kMaxLatitude, kMaxLatitude);
    next.center.longitude = std::clamp(region.center.longitude, -180.0, 180.0);
  }
  const Span s = region.span;
  // One of the two deltas may be zero, since fittedRect derives the missing side from the other;
  // both zero would leave nothing to fit.
  const bool spansOk = std::isfinite(s.latitudeDelta) && std::isfinite(s.longitudeDelta) && s.latitudeDelta >= 0 &&
                       s.longitudeDelta >= 0 && (s.latitudeDelta > 0 || s.longitudeDelta > 0);
  if (spansOk) {
    next.span.latitudeDelta = std::min(s.latitudeDelta, 180.0);
    next.span.longitudeDelta = std::min(s.longitudeDelta, kMaxLongitudeDelta);
  }
  applyRegion(next, animated, RegionChangeCause::Code, true);
}

void MapView::setCenterCoordinate(Coordinate center, bool animated) {
  // Starts from requested_ and not from region(), so that the span asked for is kept and repeated
  // recentring does not take over the fitted one.
  Region r = requested_;
  r.center = center;
  setRegion(r, animated);
}

void MapView::setVisibleMapRect(const MapRect& rect, bool animated) {
  // A rect that is empty, negative or not finite in size is dropped here, before the delegate
  // hears anything.
  if (!finitePositive(rect.width) || !finitePositive(rect.height)) return;
  setRegion(regionForMapRect(rect), animated);
}

void MapView::applyRegion(const Region& next, bool animated, RegionChangeCause cause, bool report) {
  // Setting the cause also takes over from a gesture under way: handlePan and handlePinch go on
  // only while cause_ is their own, so a region set by code in mid-drag is not overwritten by the
  // next move.
  cause_ = cause;
  auto d = report ? delegate() : nullptr;
  // The delegate is called before requested_ changes, so region() still gives the old region in
  // this call and the new one in regionDidChange.
  if (d) d->regionWillChange(*this, animated);
  requested_ = next;
  // Only the annotation views and the callout glide to their new places; requested_ already holds
  // the final region, and the ground is redrawn for that.
  if (animated)
    pf::ui::View::animateWithDuration(kRegionAnimationDuration, [this] { placeViews(); });
  else
    placeViews();
  setNeedsDisplay();
  if (d) d->regionDidChange(*this, animated);
}

void MapView::setMapType(MapType type) {
  mapType_ = type;
  setNeedsDisplay();
}

// --- Conversions ---

Point MapView::convertMapPointToPoint(MapPoint p, const pf::ui::View* toView) const {
  // Scales linearly from the visible rect to the bounds. With a visible rect starting at x 1000
  // and 400 wide in a view 320 wide, map x 1100 lands at 100 / 400 * 320 = 80. A null toView means
  // the map's own coordinates.
  const MapRect visible = visibleMapRect();
  const pf::gfx::Size size = bounds().size;
  Point q{0, 0};
  if (visible.width > 0 && visible.height > 0)
    q = {(p.x - visible.origin.x) / visible.width * size.width, (p.y - visible.origin.y) / visible.height * size.height};
  return toView ? convertPointToView(q, toView) : q;
}

MapPoint MapView::convertPointToMapPoint(Point point, const pf::ui::View* fromView) const {
  // The inverse of convertMapPointToPoint: x 80 in the same view gives 1000 + 80 / 320 * 400 =
  // 1100. The point must be in the map's own space before it is scaled.
  const Point p = fromView ? convertPointFromView(point, fromView) : point;
  const MapRect visible = visibleMapRect();
  const pf::gfx::Size size = bounds().size;
  // Without a size there is nothing to divide by, and the requested centre stands in for any
  // point.
  if (size.width <= 0 || size.height <= 0) return mapPointForCoordinate(requested_.center);
  return {visible.origin.x + p.x / size.width * visible.width, visible.origin.y + p.y / size.height * visible.height};
}

Point MapView::convertCoordinateToPoint(Coordinate coordinate, const pf::ui::View* toView) const {
  return convertMapPointToPoint(mapPointForCoordinate(coordinate), toView);
}

Coordinate MapView::convertPointToCoordinate(Point point, const pf::ui::View* fromView) const {
  const pf::gfx::Size size = bounds().size;
  // Checked here as well, so that the centre comes back exactly and not after a trip through map
  // points.
  if (size.width <= 0 || size.height <= 0) return requested_.center;
  return coordinateForMapPoint(convertPointToMapPoint(point, fromView));
}

Rect MapView::convertMapRectToRect(const MapRect& rect, const pf::ui::View* toView) const {
  // Both corners are converted in the map's own space, and the finished rect then goes to the
  // other view in one step.
  const Point a = convertMapPointToPoint(rect.origin);
  const Point b = convertMapPointToPoint({rect.origin.x + rect.width, rect.origin.y + rect.height});
  const Rect r(a.x, a.y, b.x - a.x, b.y - a.y);
  return toView ? convertRectToView(r, toView) : r;
}

MapRect MapView::convertRectToMapRect(const Rect& rect, const pf::ui::View* fromView) const {
  const Rect r = fromView ? convertRectFromView(rect, fromView) : rect;
  const MapPoint a = convertPointToMapPoint(r.origin);
  const MapPoint b = convertPointToMapPoint({r.maxX(), r.maxY()});
  return {a, b.x - a.x, b.y - a.y};
}

Rect MapView::convertRegionToRect(const Region& region, const pf::ui::View* toView) const {
  // Uses the region's own rect and not the fitted one, so the result need not have the view's
  // aspect.
  return convertMapRectToRect(mapRectForRegion(region), toView);
}

Region MapView::convertRectToRegion(const Rect& rect, const pf::ui::View* fromView) const {
  return regionForMapRect(convertRectToMapRect(rect, fromView));
}

// --- Annotations ---

void MapView::addAnnotation(const std::shared_ptr<Annotation>& annotation) { addAnnotations({annotation}); }

void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
  std::vector<std::shared_ptr<AnnotationView>> added;
  for (const auto& annotation : annotations) {
    // Null entries and annotations already on the map are skipped. As annotations_ grows within
    // the loop, a repeat inside the same list is caught too.
    if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end()) continue;
    std::shared_ptr<AnnotationView> view;
    if (auto d = delegate()) view = d->viewForAnnotation(*this, annotation);
    // A delegate that is absent or returns null gets the standard pin.
    if (!view) view = std::make_shared<PinAnnotationView>(annotation, "pin");
    // A view taken from the reuse pool may still hold another annotation.
    if (view->annotation() != annotation) view->setAnnotation(annotation);
    // The two pushes belong together: viewForAnnotation, placeViews and removeAnnotations pair the
    // lists by index.
    annotations_.push_back(annotation);
    views_.push_back(view);
    added.push_back(view);
  }
  if (added.empty()) return;
  // Within one batch the southern views cover the northern ones; every
  // batch goes above the views already there.
  std::vector<std::shared_ptr<AnnotationView>> order = added;
  // Later subviews lie on top, so north goes first: latitudes 10, 50 and 30 are added as 50, 30,
  // 10. Equal latitudes keep the caller's order, and so does `added`, which the delegate receives.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a->annotation()->coordinate().latitude > b->annotation()->coordinate().latitude;
  });
  for (const auto& v : order) addSubview(v);
  // The new views were added above an open callout and would cover it.
  if (callout_) bringSubviewToFront(callout_);
  // Must come before the drop below, which takes the placed centre as its end.
  placeViews();
  for (const auto& v : added) {
    auto pin = std::dynamic_pointer_cast<PinAnnotationView>(v);
    if (!pin || !pin->animatesDrop()) continue;
    const Point end = pin->center();
    // A pin 40 high starts with its centre at y -40, which is wholly above the top edge, and falls
    // to its place from there.
    pin->setCenter({end.x, -pin->bounds().size.height});
    pf::ui::View::animateWithDuration(PinAnnotationView::kDropDuration, [pin, end] { pin->setCenter(end); });
  }
  if (auto d = delegate()) d->didAddAnnotationViews(*this, added);
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) { removeAnnotations({annotation}); }

void MapView::removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& list) {
  // A copy: the list may be this map's own, which shrinks below.
  const std::vector<std::shared_ptr<Annotation>> annotations = list;
  for (const auto& annotation : annotations) {
    auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (it == annotations_.end()) continue;
    // The index is taken while the iterator is valid, because both lists are erased by it. The
    // copied pointer to the view keeps it alive after it has left views_ and the superview.
    const auto index = std::size_t(it - annotations_.begin());
    auto view = views_[index];
    auto sel = std::find(selected_.begin(), selected_.end(), annotation);
    if (sel != selected_.end()) {
      // The selection and its callout go with the annotation, without animation and without
      // didDeselectAnnotationView.
      selected_.erase(sel);
      view->setSelected(false, false);
      if (callout_) {
        callout_->removeFromSuperview();
        callout_.reset();
      }
    }
    view->removeFromSuperview();
    views_.erase(views_.begin() + std::ptrdiff_t(index));
    annotations_.erase(it);
    view->prepareForReuse();
    // Views with an empty identifier could not be asked for again and are let go.
    if (!view->reuseIdentifier().empty()) reuse_[view->reuseIdentifier()].push_back(view);
  }
}

std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationView(const std::string& identifier) {
  auto it = reuse_.find(identifier);
  if (it == reuse_.end() || it->second.empty()) return nullptr;
  // The view leaves the pool as it is handed out, so two annotations cannot share it. Null tells
  // the caller to make a new one.
  auto view = it->second.back();
  it->second.pop_back();
  return view;
}

std::vector<std::shared_ptr<Annotation>> MapView::annotationsInMapRect(const MapRect& rect) const {
  std::vector<std::shared_ptr<Annotation>> out;
  for (const auto& a : annotations_)
    if (mapRectContainsPoint(rect, mapPointForCoordinate(a->coordinate()))) out.push_back(a);
  return out;
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const std::shared_ptr<Annotation>& annotation) const {
  auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
  // Relies on the two lists having the same order; an unknown annotation gives null.
  return it == annotations_.end() ? nullptr : views_[std::size_t(it - annotations_.begin())];
}

void MapView::placeViews() {
  // Coordinates are read afresh, so an annotation that has moved is caught up with at the next
  // call. A coordinate falling at (100, 200) with an offset of (0, -16) puts the view's centre at
  // (100, 184).
  for (std::size_t i = 0; i < views_.size(); ++i) {
    const Point p = convertCoordinateToPoint(annotations_[i]->coordinate());
    const Point offset = views_[i]->centerOffset();
    views_[i]->setCenter({p.x + offset.x, p.y + offset.y});
  }
  // Last, since the callout is placed from its annotation view's new frame.
  placeCallout();
}

// A change of size changes the fitted rect, and with it the place of each annotation.
void MapView::layoutSubviews() { placeViews(); }

// --- Selection ---

void MapView::selectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated) {
  auto view = viewForAnnotation(annotation);
  if (!view) return;
  // Selecting the selected annotation again does nothing, so the delegate is not told twice and
  // the callout is not rebuilt.
  if (!selected_.empty() && selected_.front() == annotation) return;
  // The old selection ends first, so the delegate hears of the deselection before the new
  // selection.
  if (!selected_.empty()) deselectAnnotation(selected_.front(), animated);
  selected_ = {annotation};
  view->setSelected(true, animated);
  // The title is tested because showCallout dereferences it unchecked.
  if (view->canShowCallout() && annotation->title()) showCallout(view);
  if (auto d = delegate()) d->didSelectAnnotationView(*this, view);
}

void MapView::deselectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated) {
  auto it = std::find(selected_.begin(), selected_.end(), annotation);
  if (it == selected_.end()) return;
  // Taken out before the delegate is called, which then finds the annotation no longer selected.
  selected_.erase(it);
  if (callout_) {
    callout_->removeFromSuperview();
    callout_.reset();
  }
  auto view = viewForAnnotation(annotation);
  if (!view) return;
  view->setSelected(false, animated);
  if (auto d = delegate()) d->didDeselectAnnotationView(*this, view);
}

void MapView::showCallout(const std::shared_ptr<AnnotationView>& view) {
  if (callout_) callout_->removeFromSuperview();
  callout_ = std::make_shared<CalloutView>(*view->annotation()->title(), view->annotation()->subtitle());
  // Added last, the callout lies above the annotation views; addAnnotations brings it back to the
  // front after adding more.
  addSubview(callout_);
  placeCallout();
}

void MapView::placeCallout() {
  if (!callout_ || selected_.empty()) return;
  auto view = viewForAnnotation(selected_.front());
  if (!view) return;
  const Rect f = view->frame();
  const pf::gfx::Size s = callout_->bounds().size;
  // Centred over the view with a gap of 2 points. For a view at (100, 200), 32 wide, and a callout
  // of 120 by 30, the origin is x 100 + 16 - 60 = 56 and y 200 - 30 - 2 = 168.
  callout_->setFrame(Rect(f.origin.x + f.size.width / 2 - s.width / 2, f.origin.y - s.height - 2, s.width, s.height));
}

std::shared_ptr<AnnotationView> MapView::annotationViewAt(Point point) const {
  const auto& subs = subviews();
  // Searched from the last subview back, so that of overlapping views the one on top is found.
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    auto view = std::dynamic_pointer_cast<AnnotationView>(*it);
    if (!view || view->isHidden() || !view->frame().contains(point)) continue;
    // Only views the map has paired with an annotation count, not an annotation view added as a
    // subview by other means.
    if (std::find(views_.begin(), views_.end(), view) != views_.end()) return view;
  }
  return nullptr;
}

// --- Gestures ---

void MapView::handleTap(pf::ui::GestureRecognizer& g) {
  if (g.state() != GestureState::Ended) return;
  const Point p = g.locationInView(this);
  // A tap on the callout keeps the selection; without this it would count as a tap on the ground,
  // or on a pin beneath.
  if (callout_ && callout_->frame().contains(p)) return;
  auto view = annotationViewAt(p);
  // A disabled view is not looked through: tapping it ends the selection just as plain ground
  // does.
  if (view && view->isEnabled()) {
    selectAnnotation(view->annotation(), true);
    return;
  }
  if (!selected_.empty()) deselectAnnotation(selected_.front(), true);
}

void MapView::handlePan(pf::ui::GestureRecognizer& g) {
  auto& pan = static_cast<pf::ui::PanGestureRecognizer&>(g);
  const GestureState state = g.state();
  if (state == GestureState::Began) {
    if (!scrollEnabled_) return;
    // The translation counts from the start of the drag, so each event is applied to this first
    // rect and not to the last one. Rounding does not add up that way.
    gestureStartRect_ = visibleMapRect();
    cause_ = RegionChangeCause::Pan;
    if (auto d = delegate()) d->regionWillChange(*this, false);
  }
  // Ends the handling when scrolling is off or another change has taken over cause_ since the drag
  // began.
  if (!scrollEnabled_ || cause_ != RegionChangeCause::Pan) return;
  if (state == GestureState::Began || state == GestureState::Changed || state == GestureState::Ended) {
    const Point t = pan.translationInView(this);
    const pf::gfx::Size size = bounds().size;
    if (size.width > 0) {
      // Map units per point: a rect 1000 wide in a view 500 wide gives 2, so a drag of 30 points
      // to the right moves the origin 60 units left. The fitted rect has the view's aspect, so one
      // scale serves both axes.
      const double scale = gestureStartRect_.width / size.width;
      MapRect r = gestureStartRect_;
      r.origin.x -= t.x * scale;
      // Keeps the rect between the world's top and bottom edges. When it is taller than the world
      // the upper limit becomes 0, and it stays at the top.
      r.origin.y = std::clamp(r.origin.y - t.y * scale, 0.0, std::max(0.0, kWorldSize - r.height));
      Region next = regionForMapRect(r);
      next.center.longitude = std::clamp(next.center.longitude, -180.0, 180.0);
      requested_ = next;
      placeViews();
      setNeedsDisplay();
    }
  }
  // A cancelled drag keeps the place it has reached; the delegate gets one closing call for the
  // whole gesture.
  if (state == GestureState::Ended || state == GestureState::Cancelled) {
    if (auto d = delegate()) d->regionDidChange(*this, false);
  }
}

void MapView::handlePinch(pf::ui::GestureRecognizer& g) {
  const GestureState state = g.state();
  if (state == GestureState::Began) {
    if (!zoomEnabled_) return;
    gestureStartRect_ = visibleMapRect();
    cause_ = RegionChangeCause::Pinch;
    if (auto d = delegate()) d->regionWillChange(*this, false);
  }
  if (!zoomEnabled_ || cause_ != RegionChangeCause::Pinch) return;
  if (state == GestureState::Began || state == GestureState::Changed || state == GestureState::Ended) {
    // Fingers that meet give a scale near 0; the floor keeps the divisions below finite.
    const double s = std::max(pinch_->scale(), 1e-3);
    // The map point under the fingers' first midpoint stays under it.
    const MapPoint fixed = [&] {
      // Measured against the start rect, so the point stays the same throughout the gesture while
      // requested_ changes.
      const Point p = convertPointFromView(pinch_->startCentroid(), nullptr);
      const pf::gfx::Size size = bounds().size;
      const MapRect r = gestureStartRect_;
      return MapPoint{r.origin.x + p.x / std::max(size.width, 1.0) * r.width,
                      r.origin.y + p.y / std::max(size.height, 1.0) * r.height};
    }();
    double w = gestureStartRect_.width / s, h = gestureStartRect_.height / s;
    if (w > kWorldSize) {
      h *= kWorldSize / w;
      w = kWorldSize;
    }
    // The distance from the fixed point to each edge shrinks by the scale. With the point at x
    // 500, an origin of 100, a width of 800 and scale 2, the new origin is 500 - 400 / 2 = 300 and
    // the width 400: the point is still halfway across.
    MapRect r{{fixed.x - (fixed.x - gestureStartRect_.origin.x) / s, fixed.y - (fixed.y - gestureStartRect_.origin.y) / s},
              w, h};
    requested_ = regionForMapRect(r);
    placeViews();
    setNeedsDisplay();
  }
  if (state == GestureState::Ended || state == GestureState::Cancelled) {
    if (auto d = delegate()) d->regionDidChange(*this, false);
  }
}

// --- Drawing ---

void MapView::drawRect(pf::gfx::BitmapContext& c, const Rect&) {
  using pf::gfx::Color;
  // Painted from back to front: ground, lines, then dots and names, so the names stay readable
  // over the lines.
  const pf::gfx::Size size = bounds().size;
  const bool standard = mapType_ == MapType::Standard;
  const Color land = standard ? Color::rgba(0.93, 0.92, 0.88, 1) : Color::rgba(0.36, 0.45, 0.33, 1);
  const Color line = standard ? Color::rgba(0.82, 0.80, 0.74, 1) : Color::rgba(0.5, 0.58, 0.46, 1);
  const Color major = standard ? Color::rgba(0.74, 0.72, 0.66, 1) : Color::rgba(0.58, 0.66, 0.54, 1);
  c.setFillColor(land);
  c.fillRect({0, 0, size.width, size.height});
  if (size.width <= 0 || size.height <= 0) return;
  // The graticule at a round step of degrees: about six lines across the span;
  // every fifth line is drawn darker.
  const Region shown = region();
  const double span = std::max(shown.span.longitudeDelta, 1e-9);
  // The greatest power of ten not above a sixth of the span, doubled if that gives more than 12
  // steps. A span of 80 gives step 10; a span of 30 gives 1, which is doubled to 2.
  double step = std::pow(10.0, std::floor(std::log10(span / 6)));
  if (span / step > 12) step *= 2;
  const Coordinate topLeft = convertPointToCoordinate({0, 0});
  const Coordinate bottomRight = convertPointToCoordinate({size.width, size.height});
  c.setLineWidth(1);
  // One stroke colour holds for a whole path, hence a path for each colour. The darker lines come
  // second and lie on top where they cross the others.
  for (int pass = 0; pass < 2; ++pass) {
    c.setStrokeColor(pass == 0 ? line : major);
    c.beginPath();
    // Starts at the first multiple of the step inside the left edge: from 13.2 with step 2 that is
    // 14.
    for (double lon = std::ceil(topLeft.longitude / step) * step; lon <= bottomRight.longitude; lon += step) {
      // Rounding removes the error that repeated adding of a fractional step builds up. Counting
      // from 0 keeps the same lines dark while panning: with step 2 they are 0, 10, 20.
      const bool isMajor = std::fmod(std::fabs(std::round(lon / step)), 5.0) == 0;
      if (isMajor != (pass == 1)) continue;
      const double x = std::floor(convertCoordinateToPoint({shown.center.latitude, lon}).x) + 0.5;
      c.moveTo(x, 0);
      c.lineTo(x, size.height);
    }
    for (double lat = std::ceil(bottomRight.latitude / step) * step; lat <= topLeft.latitude; lat += step) {
      const bool isMajor = std::fmod(std::fabs(std::round(lat / step)), 5.0) == 0;
      if (isMajor != (pass == 1)) continue;
      const double y = std::floor(convertCoordinateToPoint({lat, shown.center.longitude}).y) + 0.5;
      c.moveTo(0, y);
      c.lineTo(size.width, y);
    }
    c.strokePath();
  }
  // Place names: large places at every zoom, cities below a continent's
  // width, districts once the map shows a city.
  std::size_t count = 0;
  const detail::PlaceName* places = detail::placeNames(count);
  // At a span of 30, ranks 0 and 1 are shown; below 1, rank 2 joins them.
  const int maxRank = span < 1.0 ? 2 : span < 60 ? 1 : 0;
  auto font = pf::gfx::Font::systemFont(span < 1.0 ? 14 : 12);
  const Color dot = standard ? Color::rgba(0.55, 0.52, 0.48, 1) : Color::rgba(0.9, 0.9, 0.85, 1);
  const Color text = standard ? Color::rgba(0.42, 0.40, 0.37, 1) : Color::rgba(0.95, 0.95, 0.92, 1);
  for (std::size_t i = 0; i < count; ++i) {
    if (places[i].rank > maxRank) continue;
    const Point p = convertCoordinateToPoint({places[i].latitude, places[i].longitude});
    // The margin is wide on the left because the name runs to the right of its dot and can reach
    // into view when the dot does not.
    if (p.x < -100 || p.y < -30 || p.x > size.width + 10 || p.y > size.height + 10) continue;
    c.setFillColor(dot);
    c.fillEllipseInRect({p.x - 3, p.y - 3, 6, 6});
    pf::gfx::drawText(c, places[i].name, Point{p.x + 6, p.y - 9}, *font, text);
  }
}

}  // namespace pf::map
