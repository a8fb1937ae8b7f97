/*
 * Makes a trip destination's annotation straight from a GPS record, with no message around it.
 */
#include "map/NRMapTravelDestAnnotation.h"

#include "foundation/MessageAttachments.h"

std::shared_ptr<NRMapTravelDestAnnotation> NRMapTravelDestAnnotation::initWithTravelDest(std::shared_ptr<NRDataGpsInfo> record) {
  return std::make_shared<NRMapTravelDestAnnotation>(std::move(record));
}

NRMapTravelDestAnnotation::NRMapTravelDestAnnotation(std::shared_ptr<NRDataGpsInfo> record) {
  const auto& r = record;
  // The null check and both reads come before the move, which empties what r refers to.
  setCoordinate(r ? coordinateFromMillionths(r->latitude(), r->longitude()) : pf::map::Coordinate{});
  travelDest_ = std::move(record);
}

NRMapTravelDestAnnotation::~NRMapTravelDestAnnotation() = default;
