#pragma once
// Map values: coordinates in degrees, spans, regions, and points of the
// projection's world. The world is the spherical Mercator plane, kWorldSize
// (2^28) map points wide and high, x growing east from longitude -180 and y
// growing south from the northern limit of the projection (kMaxLatitude).
// Map points do not depend on the zoom, so a fixed number of them covers a
// fixed piece of ground at one latitude; the sphere's radius is the WGS-84
// equatorial radius (kEarthRadius), which sets points per metre.

namespace pf::map {

struct Coordinate {
  double latitude = 0;
  double longitude = 0;
};

struct Span {
  double latitudeDelta = 0;
  double longitudeDelta = 0;
};

struct Region {
  Coordinate center;
  Span span;
};

struct MapPoint {
  double x = 0;
  double y = 0;
};

struct MapRect {
  MapPoint origin;
  double width = 0;
  double height = 0;
};

enum class MapType : int { Standard = 0, Satellite = 1, Hybrid = 2 };

inline constexpr double kWorldSize = 268435456.0;  // 2^28
inline constexpr double kMaxLatitude = 85.0511287798;
inline constexpr double kEarthRadius = 6378137.0;  // metres, WGS-84 equatorial
// The coordinate that marks "no place" (not a valid coordinate).
inline constexpr Coordinate kInvalidCoordinate{-180.0, -180.0};

// The whole world of the projection.
MapRect worldRect();
// Latitudes beyond the projection's limit are clamped to it; longitudes wrap.
MapPoint mapPointForCoordinate(Coordinate coordinate);
Coordinate coordinateForMapPoint(MapPoint point);
bool isValidCoordinate(Coordinate coordinate);

// Scale of the plane at a latitude (the Mercator plane stretches by
// 1 / cos(latitude) away from the equator).
double mapPointsPerMeterAtLatitude(double latitude);
double metersPerMapPointAtLatitude(double latitude);

// The rectangle from the map point of the region's north-west corner to that
// of its south-east corner, and back (the centre is the coordinate of the
// rect's centre point, the spans the corners' differences).
MapRect mapRectForRegion(const Region& region);
Region regionForMapRect(const MapRect& rect);

// Rect helpers; a negative inset grows the rect.
MapRect mapRectInset(const MapRect& rect, double dx, double dy);
bool mapRectContainsPoint(const MapRect& rect, MapPoint point);
bool mapRectIntersectsRect(const MapRect& a, const MapRect& b);
inline MapPoint mapRectCenter(const MapRect& r) { return {r.origin.x + r.width / 2, r.origin.y + r.height / 2}; }

}  // namespace pf::map
