#include "pf/map/Geometry.h"

#include <algorithm>
#include <cmath>

namespace pf::map {

MapRect worldRect() { return {{0, 0}, kWorldSize, kWorldSize}; }

MapPoint mapPointForCoordinate(Coordinate c) {
  const double lat = std::clamp(c.latitude, -kMaxLatitude, kMaxLatitude) * M_PI / 180.0;
  double lon = std::fmod(c.longitude + 180.0, 360.0);
  if (lon < 0) lon += 360.0;
  const double x = lon / 360.0 * kWorldSize;
  const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / M_PI) / 2.0 * kWorldSize;
  return {x, y};
}

Coordinate coordinateForMapPoint(MapPoint p) {
  const double lon = p.x / kWorldSize * 360.0 - 180.0;
  const double n = M_PI * (1.0 - 2.0 * p.y / kWorldSize);
  const double lat = std::atan(std::sinh(n)) * 180.0 / M_PI;
  return {lat, lon};
}

bool isValidCoordinate(Coordinate c) {
  return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 && c.latitude <= 90 &&
         c.longitude >= -180 && c.longitude <= 180;
}

}  // namespace pf::map
