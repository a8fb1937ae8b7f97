#pragma once
// What a nearby adapter reports to the map screen. Every operation has an
// empty default.

#include <cstdint>

#include "pf/map/Geometry.h"

class NRMapAroundAnnotationDelegate {
 public:
  virtual ~NRMapAroundAnnotationDelegate();
  // The device's offset position (degrees).
  virtual void relocateSucceed(pf::map::Coordinate coordinate) {}
  virtual void relocateFailed(std::int32_t code) {}
  // The device was located but the service's lookup of its place failed:
  // a failed load, not a failed locate. Told as relocateFailed by default.
  virtual void placeLookupFailed(std::int32_t code) { relocateFailed(code); }
  virtual void refreshAroundAnnotationsFinish() {}
  virtual void refreshAroundAnnotationsFailed(std::int32_t code) {}
  virtual void travelSucceed() {}
  virtual void travelFailed() {}
  virtual void removeUserLocationDidFinish() {}
  virtual void removeUserLocationFailed() {}
};
