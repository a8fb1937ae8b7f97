#pragma once
// A position on the earth as a location source reports it: latitude and
// longitude in degrees, altitude in metres, the accuracies in metres (a
// negative accuracy means the value is not known) and the time of the fix.
// Immutable once made; shared by reference like the other platform objects.

#include <optional>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

namespace pf::geo {

struct Coordinate {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive
  friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

class Location : public pf::core::Object {
 public:
  // A fix at the coordinate, altitude 0, unknown vertical accuracy, a
  // horizontal accuracy of 0 and no timestamp.
  Location(double latitude, double longitude);
  Location(Coordinate coordinate, double altitude, double horizontalAccuracy,
           double verticalAccuracy, std::optional<pf::core::Date> timestamp);

  const Coordinate& coordinate() const { return coordinate_; }
  double latitude() const { return coordinate_.latitude; }
  double longitude() const { return coordinate_.longitude; }
  double altitude() const { return altitude_; }
  double horizontalAccuracy() const { return horizontalAccuracy_; }
  double verticalAccuracy() const { return verticalAccuracy_; }
  const std::optional<pf::core::Date>& timestamp() const { return timestamp_; }

 private:
  Coordinate coordinate_;
  double altitude_ = 0;
  double horizontalAccuracy_ = 0;
  double verticalAccuracy_ = -1;
  std::optional<pf::core::Date> timestamp_;
};

}  // namespace pf::geo
