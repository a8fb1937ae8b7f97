/*
 * Builds the debugging texts of a message's attachments from their stored fields.
 * NRDataMessage::description embeds all three kinds, and NRDataMsgRecord::description the
 * picture's.
 */
#include "foundation/MessageAttachments.h"

#include "records/Describe.h"

using nr_describe::text;

// Stays on one line, so it fits behind the "gpsInfo:" label of a message's text.
std::string NRDataGpsInfo::description() const {
  return "longitude:" + std::to_string(longitude_) + ", latitude:" + std::to_string(latitude_) +
         ", altitude:" + std::to_string(altitude_) + ", poiId:" + std::to_string(poiId_) +
         ", mchtName:" + text(mchtName_) + ", address:" + text(address_);
}

// Spans six lines, so a message's picture list runs over several lines too.
std::string NRDataPicInf::description() const {
  return "picUrl:" + text(picUrl_) + "\npicSize:" + std::to_string(picSize_) +
         "\npicHeight:" + std::to_string(picHeight_) + "\npicWidth:" + std::to_string(picWidth_) +
         "\npicXDPI:" + std::to_string(picXDPI_) + "\npicYDPI:" + std::to_string(picYDPI_);
}

std::string NRDataShareInfo::description() const {
  return "tagNo:" + std::to_string(tagNo_) + ", shareAccId:" + text(shareAccId_) +
         ", shareWallId:" + std::to_string(shareWallId_) + ", shareMsgId:" + std::to_string(shareMsgId_) +
         ", shareTime:" + std::to_string(shareTime_);
}
