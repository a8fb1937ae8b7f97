/*
 * Makes the annotation of a picture message by reading its position out of the record once, at
 * construction. Replacing the record later through the setter leaves the coordinate as it was.
 */
#include "map/NRMapPicTweetAnnotation.h"

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"

namespace {
pf::map::Coordinate gpsCoordinateInMapPicTweetAnnotation(const std::shared_ptr<NRDataMsgRecord>& r) {
  if (!r || !r->gpsInfo()) return {};
  return NRMapAnnotation::coordinateFromMillionths(r->gpsInfo()->latitude(), r->gpsInfo()->longitude());
}
}  // namespace

std::shared_ptr<NRMapPicTweetAnnotation> NRMapPicTweetAnnotation::initWithTweet(std::shared_ptr<NRDataMsgRecord> record) {
  return std::make_shared<NRMapPicTweetAnnotation>(std::move(record));
}

NRMapPicTweetAnnotation::NRMapPicTweetAnnotation(std::shared_ptr<NRDataMsgRecord> record) {
  const auto& r = record;
  // r is an alias of record, not a second owner, so the position has to be read before record is
  // moved from.
  setCoordinate(gpsCoordinateInMapPicTweetAnnotation(r));
  msgRecord_ = std::move(record);
}

NRMapPicTweetAnnotation::~NRMapPicTweetAnnotation() = default;
