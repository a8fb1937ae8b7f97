/*
 * Makes the annotation of a message from the GPS info in its record, which it then shares
 * ownership of.
 */
#include "map/NRMapTweetAnnotation.h"

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"

namespace {
pf::map::Coordinate gpsCoordinateInMapTweetAnnotation(const std::shared_ptr<NRDataMsgRecord>& r) {
  if (!r || !r->gpsInfo()) return {};
  // Latitude goes first, and both are whole millionths: 31230400 becomes 31.2304 degrees.
  return NRMapAnnotation::coordinateFromMillionths(r->gpsInfo()->latitude(), r->gpsInfo()->longitude());
}
}  // namespace

std::shared_ptr<NRMapTweetAnnotation> NRMapTweetAnnotation::initWithTweet(std::shared_ptr<NRDataMsgRecord> record) {
  return std::make_shared<NRMapTweetAnnotation>(std::move(record));
}

NRMapTweetAnnotation::NRMapTweetAnnotation(std::shared_ptr<NRDataMsgRecord> record) {
  const auto& r = record;
  // Reading through r is valid only until record is moved from on the next line.
  setCoordinate(gpsCoordinateInMapTweetAnnotation(r));
  msgRecord_ = std::move(record);
}

NRMapTweetAnnotation::~NRMapTweetAnnotation() = default;
