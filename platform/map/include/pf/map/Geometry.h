#pragma once
// Map values: coordinates in degrees, spans, regions, and points of the
// projection's world (the spherical Mercator plane, kWorldSize points wide
// and high, x growing east from longitude -180, y growing south from the top
// latitude limit).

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

// The whole world of the projection.
MapRect worldRect();
// Latitudes beyond the projection's limit are clamped to it; longitudes wrap.
MapPoint mapPointForCoordinate(Coordinate coordinate);
Coordinate coordinateForMapPoint(MapPoint point);
bool isValidCoordinate(Coordinate coordinate);

}  // namespace pf::map
