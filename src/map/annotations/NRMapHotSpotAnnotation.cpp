/*
 * Makes the annotation of a hot-spot message: the constructor turns the record's GPS info from
 * millionths into degrees, then keeps the record.
 */
#include "map/NRMapHotSpotAnnotation.h"

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"

namespace {
pf::map::Coordinate gpsCoordinate(const std::shared_ptr<NRDataMsgRecord>& r) {
  if (!r || !r->gpsInfo()) return {};
  return NRMapAnnotation::coordinateFromMillionths(r->gpsInfo()->latitude(), r->gpsInfo()->longitude());
}
}  // namespace

std::shared_ptr<NRMapHotSpotAnnotation> NRMapHotSpotAnnotation::initWithHotSpot(std::shared_ptr<NRDataMsgRecord> record) {
  return std::make_shared<NRMapHotSpotAnnotation>(std::move(record));
}

NRMapHotSpotAnnotation::NRMapHotSpotAnnotation(std::shared_ptr<NRDataMsgRecord> record) {
  const auto& r = record;
  // Must run before the move below: r only refers to record, which the move leaves null.
  setCoordinate(gpsCoordinate(r));
  hotSpotRecord_ = std::move(record);
}

NRMapHotSpotAnnotation::~NRMapHotSpotAnnotation() = default;
