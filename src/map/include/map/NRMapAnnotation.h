#pragma once
// The base of every map annotation that stands for nearby content: a
// coordinate that the grid docking may replace, no title and no subtitle
// (these annotations show no callout; their views draw everything).

#include <cstdint>

#include "pf/map/Annotation.h"

class NRMapAnnotation : public pf::map::Annotation {
 public:
  NRMapAnnotation() = default;
  explicit NRMapAnnotation(pf::map::Coordinate coordinate) : coordinate_(coordinate) {}
  ~NRMapAnnotation() override;

  pf::map::Coordinate coordinate() const override { return coordinate_; }
  void setCoordinate(pf::map::Coordinate coordinate) { coordinate_ = coordinate; }

  // Degrees from the millionths the records hold, in double precision.
  static double degreesFromMillionths(std::int64_t millionths) { return double(millionths) / 1000000.0; }
  static pf::map::Coordinate coordinateFromMillionths(std::int64_t latitude, std::int64_t longitude) {
    return {degreesFromMillionths(latitude), degreesFromMillionths(longitude)};
  }

 private:
  pf::map::Coordinate coordinate_;
};
