/*
 * Converts between degrees and the Mercator plane, and does the rectangle arithmetic on that
 * plane. Regions go through their north-west and south-east corners, each converted as a single
 * coordinate. The functions keep no state.
 */
#include "pf/map/Geometry.h"

#include <algorithm>
#include <cmath>

namespace pf::map {

MapRect worldRect() { return {{0, 0}, kWorldSize, kWorldSize}; }

MapPoint mapPointForCoordinate(Coordinate c) {
  // The clamp keeps the logarithm below finite, as the projection runs to infinity at the poles.
  const double lat = std::clamp(c.latitude, -kMaxLatitude, kMaxLatitude) * M_PI / 180.0;
  double lon = std::fmod(c.longitude + 180.0, 360.0);
  // fmod keeps the sign of its first operand: -190 gives -10 here, then 350, the same place as
  // longitude 170.
  if (lon < 0) lon += 360.0;
  // +180 itself stays on the east edge rather than wrapping to the west one.
  if (lon == 0 && c.longitude > 0) lon = 360.0;
  const double x = lon / 360.0 * kWorldSize;
  const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * kWorldSize;
  return {x, y};
}

Coordinate coordinateForMapPoint(MapPoint p) {
  const double lon = p.x / kWorldSize * 360.0 - 180.0;
  // Undoes the y formula above; y at half the world size gives n = 0, the equator. Nothing is
  // clamped or wrapped, so an x beyond the world gives a longitude beyond 180.
  const double n = M_PI * (1.0 - 2.0 * p.y / kWorldSize);
  const double lat = std::atan(std::sinh(n)) * 180.0 / M_PI;
  return {lat, lon};
}

bool isValidCoordinate(Coordinate c) {
  return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 && c.latitude <= 90 &&
         c.longitude >= -180 && c.longitude <= 180;
}

double mapPointsPerMeterAtLatitude(double latitude) {
  const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * M_PI / 180.0;
  // World width over the circumference of the parallel: about 6.7 points per metre at the equator,
  // twice that at latitude 60.
  return kWorldSize / (2 * M_PI * kEarthRadius * std::cos(lat));
}

double metersPerMapPointAtLatitude(double latitude) { return 1.0 / mapPointsPerMeterAtLatitude(latitude); }

MapRect mapRectForRegion(const Region& r) {
  const MapPoint a = mapPointForCoordinate(
      {r.center.latitude + r.span.latitudeDelta / 2, r.center.longitude - r.span.longitudeDelta / 2});
  const MapPoint b = mapPointForCoordinate(
      {r.center.latitude - r.span.latitudeDelta / 2, r.center.longitude + r.span.longitudeDelta / 2});
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Region regionForMapRect(const MapRect& rect) {
  const Coordinate nw = coordinateForMapPoint(rect.origin);
  const Coordinate se = coordinateForMapPoint({rect.origin.x + rect.width, rect.origin.y + rect.height});
  // Latitude is not linear in y, so away from the equator this centre is not the mean of the
  // corner latitudes.
  return {coordinateForMapPoint(mapRectCenter(rect)),
          {std::fabs(nw.latitude - se.latitude), std::fabs(se.longitude - nw.longitude)}};
}

MapRect mapRectInset(const MapRect& r, double dx, double dy) {
  return {{r.origin.x + dx, r.origin.y + dy}, r.width - 2 * dx, r.height - 2 * dy};
}

bool mapRectContainsPoint(const MapRect& r, MapPoint p) {
  // West and north edges are inside, east and south edges outside, so a point on the border of two
  // adjoining rects belongs to one.
  return p.x >= r.origin.x && p.x < r.origin.x + r.width && p.y >= r.origin.y && p.y < r.origin.y + r.height;
}

bool mapRectIntersectsRect(const MapRect& a, const MapRect& b) {
  return a.origin.x < b.origin.x + b.width && b.origin.x < a.origin.x + a.width && a.origin.y < b.origin.y + b.height &&
         b.origin.y < a.origin.y + a.height;
}

}  // namespace pf::map
