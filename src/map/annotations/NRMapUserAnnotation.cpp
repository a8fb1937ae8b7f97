/*
 * Makes a user's annotation from the last located position in the account record, then keeps that
 * record.
 */
#include "map/NRMapUserAnnotation.h"

#include "foundation/AccountRecords.h"

std::shared_ptr<NRMapUserAnnotation> NRMapUserAnnotation::initWithAccount(std::shared_ptr<NRDataSimpleAccount> record) {
  return std::make_shared<NRMapUserAnnotation>(std::move(record));
}

NRMapUserAnnotation::NRMapUserAnnotation(std::shared_ptr<NRDataSimpleAccount> record) {
  const auto& r = record;
  // Needs the record still in place, so it precedes the move.
  setCoordinate(r ? coordinateFromMillionths(r->lastLocatedLatitude(), r->lastLocatedLongitude()) : pf::map::Coordinate{});
  account_ = std::move(record);
}

NRMapUserAnnotation::~NRMapUserAnnotation() = default;
