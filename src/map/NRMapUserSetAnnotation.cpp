/*
 * Builds the map annotation for a given coordinate, passing latitude first and longitude second to
 * the base class, which receives them as one coordinate.
 */
#include "map/NRMapUserSetAnnotation.h"

#include "foundation/AccountRecords.h"

std::shared_ptr<NRMapUserSetAnnotation> NRMapUserSetAnnotation::initWithCoordinate(double latitude, double longitude) {
  return std::make_shared<NRMapUserSetAnnotation>(latitude, longitude);
}

NRMapUserSetAnnotation::NRMapUserSetAnnotation(double latitude, double longitude)
    : NRMapAnnotation(pf::map::Coordinate{latitude, longitude}) {}
NRMapUserSetAnnotation::~NRMapUserSetAnnotation() = default;
