#include "pf/map/MapView.h"

#include <algorithm>
#include <cmath>

#include "pf/gfx/BitmapContext.h"
#include "pf/map/Annotation.h"
#include "pf/map/PinAnnotationView.h"

namespace pf::map {

MapView::MapView(const pf::gfx::Rect& frame) : pf::ui::View(frame) { setClipsToBounds(true); }
MapView::~MapView() = default;

void MapView::setRegion(const Region& region, bool animated) {
  Region next = region_;
  next.center.latitude = std::clamp(region.center.latitude, -kMaxLatitude, kMaxLatitude);
  next.center.longitude = std::clamp(region.center.longitude, -180.0, 180.0);
  if (region.span.latitudeDelta > 0 && region.span.longitudeDelta > 0) {
    next.span.latitudeDelta = std::min(region.span.latitudeDelta, 180.0);
    next.span.longitudeDelta = std::min(region.span.longitudeDelta, 360.0);
  }
  region_ = next;
  placeViews();
  setNeedsDisplay();
  if (auto d = delegate()) d->regionDidChange(*this, animated);
}

void MapView::setCenterCoordinate(Coordinate center, bool animated) {
  Region r = region_;
  r.center = center;
  setRegion(r, animated);
}

void MapView::setMapType(MapType type) {
  mapType_ = type;
  setNeedsDisplay();
}

MapRect MapView::visibleMapRect() const {
  const Coordinate c = region_.center;
  const double halfLat = region_.span.latitudeDelta / 2, halfLon = region_.span.longitudeDelta / 2;
  const MapPoint topLeft = mapPointForCoordinate({c.latitude + halfLat, c.longitude - halfLon});
  const MapPoint bottomRight = mapPointForCoordinate({c.latitude - halfLat, c.longitude + halfLon});
  const MapPoint centre = mapPointForCoordinate(c);
  const double width = region_.span.longitudeDelta / 360.0 * kWorldSize;
  const double height = std::max(bottomRight.y - topLeft.y, 1e-9);
  return {{centre.x - width / 2, centre.y - height / 2}, width, height};
}

pf::gfx::Point MapView::pointInSelf(Coordinate coordinate) const {
  const MapRect visible = visibleMapRect();
  const MapPoint p = mapPointForCoordinate(coordinate);
  const pf::gfx::Size size = bounds().size;
  return {(p.x - visible.origin.x) / visible.width * size.width, (p.y - visible.origin.y) / visible.height * size.height};
}

pf::gfx::Point MapView::convertCoordinateToPoint(Coordinate coordinate, const pf::ui::View* toView) const {
  const pf::gfx::Point p = pointInSelf(coordinate);
  return toView ? convertPointToView(p, toView) : p;
}

Coordinate MapView::convertPointToCoordinate(pf::gfx::Point point, const pf::ui::View* fromView) const {
  const pf::gfx::Point p = fromView ? convertPointFromView(point, fromView) : point;
  const MapRect visible = visibleMapRect();
  const pf::gfx::Size size = bounds().size;
  if (size.width <= 0 || size.height <= 0) return region_.center;
  return coordinateForMapPoint(
      {visible.origin.x + p.x / size.width * visible.width, visible.origin.y + p.y / size.height * visible.height});
}

void MapView::addAnnotation(const std::shared_ptr<Annotation>& annotation) {
  if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end()) return;
  std::shared_ptr<AnnotationView> view;
  if (auto d = delegate()) view = d->viewForAnnotation(*this, annotation);
  if (!view) view = std::make_shared<PinAnnotationView>(annotation, "pin");
  view->setAnnotation(annotation);
  annotations_.push_back(annotation);
  views_.push_back(view);
  addSubview(view);
  placeViews();
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
  for (const auto& a : annotations) addAnnotation(a);
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
  auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
  if (it == annotations_.end()) return;
  const auto index = std::size_t(it - annotations_.begin());
  views_[index]->removeFromSuperview();
  views_.erase(views_.begin() + std::ptrdiff_t(index));
  annotations_.erase(it);
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
  for (const auto& a : annotations) removeAnnotation(a);
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const std::shared_ptr<Annotation>& annotation) const {
  auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
  return it == annotations_.end() ? nullptr : views_[std::size_t(it - annotations_.begin())];
}

void MapView::placeViews() {
  for (std::size_t i = 0; i < views_.size(); ++i) {
    const pf::gfx::Point p = pointInSelf(annotations_[i]->coordinate());
    const pf::gfx::Point offset = views_[i]->centerOffset();
    views_[i]->setCenter({p.x + offset.x, p.y + offset.y});
  }
}

void MapView::layoutSubviews() { placeViews(); }

void MapView::drawRect(pf::gfx::BitmapContext& c, const pf::gfx::Rect&) {
  using pf::gfx::Color;
  const pf::gfx::Size size = bounds().size;
  const Color land = mapType_ == MapType::Standard ? Color::rgba(0.93, 0.92, 0.88, 1) : Color::rgba(0.36, 0.45, 0.33, 1);
  const Color line = mapType_ == MapType::Standard ? Color::rgba(0.82, 0.80, 0.74, 1) : Color::rgba(0.5, 0.58, 0.46, 1);
  c.setFillColor(land);
  c.fillRect({0, 0, size.width, size.height});
  // Grid lines at a round step of degrees: about six across the span.
  const double span = std::max(region_.span.longitudeDelta, 1e-9);
  double step = std::pow(10.0, std::floor(std::log10(span / 6)));
  if (span / step > 12) step *= 2;
  const Coordinate topLeft = convertPointToCoordinate({0, 0});
  const Coordinate bottomRight = convertPointToCoordinate({size.width, size.height});
  c.setStrokeColor(line);
  c.setLineWidth(1);
  c.beginPath();
  for (double lon = std::ceil(topLeft.longitude / step) * step; lon <= bottomRight.longitude; lon += step) {
    const double x = std::floor(pointInSelf({region_.center.latitude, lon}).x) + 0.5;
    c.moveTo(x, 0);
    c.lineTo(x, size.height);
  }
  for (double lat = std::ceil(bottomRight.latitude / step) * step; lat <= topLeft.latitude; lat += step) {
    const double y = std::floor(pointInSelf({lat, region_.center.longitude}).y) + 0.5;
    c.moveTo(0, y);
    c.lineTo(size.width, y);
  }
  c.strokePath();
}

}  // namespace pf::map
