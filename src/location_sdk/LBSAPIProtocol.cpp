/*
 * Serialises location requests, replies and the records nested in them to and from a tagged
 * BixStream. Each type pairs a writeTo with a readFrom, and the two must agree on tag number,
 * value type and order. Reads pass true for fields that must be present and false for those that
 * may be left out. The calls are chained on r, so the first failure skips the remaining fields and
 * is returned, while fields read before it keep their new values.
 */
#include "location_sdk/LBSAPIProtocol.h"

#include "location_sdk/BixStream.h"
#include "location_sdk/ResultCodes.h"

namespace zlbs {

// The four values are written even when they are zero, since readFrom requires each of them.
int LBSAPIProtocol_GPS::writeTo(BixStream& s) const {
  int r = s.writeInt32(lat, 0);
  if (r == kOk) r = s.writeInt32(log, 1);
  if (r == kOk) r = s.writeInt32(alt, 2);
  if (r == kOk) r = s.writeInt32(type, 3);
  return r;
}

int LBSAPIProtocol_GPS::readFrom(BixStream& s) {
  int r = s.readInt32(lat, 0, true);
  if (r == kOk) r = s.readInt32(log, 1, true);
  if (r == kOk) r = s.readInt32(alt, 2, true);
  if (r == kOk) r = s.readInt32(type, 3, true);
  return r;
}

// The tags count this record's own fields; gps numbers its four fields from 0 again inside tag 0.
int LBSAPIProtocol_Measure::writeTo(BixStream& s) const {
  int r = s.writeStruct(gps, 0);
  if (r == kOk) r = s.writeList(wifiList, 1);
  if (r == kOk) r = s.writeList(cellList, 2);
  if (r == kOk) r = s.writeInt64(time, 3);
  return r;
}

// time has to be read as 64 bits, the width writeTo uses, unlike the 32-bit fields inside gps.
int LBSAPIProtocol_Measure::readFrom(BixStream& s) {
  int r = s.readStruct(gps, 0, true);
  if (r == kOk) r = s.readList(wifiList, 1, true);
  if (r == kOk) r = s.readList(cellList, 2, true);
  if (r == kOk) r = s.readInt64(time, 3, true);
  return r;
}

// Empty lists and strings are written too, because readFrom accepts no gaps in tags 0 to 4.
// ReqGetPosition treats its measureList and extra texts differently and omits them when empty.
int LBSAPIProtocol_DeviceData::writeTo(BixStream& s) const {
  int r = s.writeStruct(measure, 0);
  if (r == kOk) r = s.writeList(measureList, 1);
  if (r == kOk) r = s.writeString(ua, 2);
  if (r == kOk) r = s.writeString(extraText1, 3);
  if (r == kOk) r = s.writeInt32(platform, 4);
  return r;
}

int LBSAPIProtocol_DeviceData::readFrom(BixStream& s) {
  int r = s.readStruct(measure, 0, true);
  if (r == kOk) r = s.readList(measureList, 1, true);
  if (r == kOk) r = s.readString(ua, 2, true);
  if (r == kOk) r = s.readString(extraText1, 3, true);
  if (r == kOk) r = s.readInt32(platform, 4, true);
  return r;
}

int LBSAPIProtocol_ReqHeader::writeTo(BixStream& s) const {
  int r = s.writeShort(version, 0);
  if (r == kOk) r = s.writeInt32(mode, 1);
  if (r == kOk) r = s.writeString(uin, 2);
  if (r == kOk) r = s.writeString(authName, 3);
  if (r == kOk) r = s.writeString(authPassword, 4);
  if (r == kOk) r = s.writeInt32(platform, 5);
  return r;
}

int LBSAPIProtocol_ReqHeader::readFrom(BixStream& s) {
  int r = s.readShort(version, 0, true);
  if (r == kOk) r = s.readInt32(mode, 1, true);
  if (r == kOk) r = s.readString(uin, 2, true);
  if (r == kOk) r = s.readString(authName, 3, true);
  if (r == kOk) r = s.readString(authPassword, 4, true);
  // Optional on reading although writeTo always sends it, so a header that ends after tag 4 can be
  // accepted.
  if (r == kOk) r = s.readInt32(platform, 5, false);
  return r;
}

int LBSAPIProtocol_RspHeader::writeTo(BixStream& s) const {
  int r = s.writeShort(version, 0);
  if (r == kOk) r = s.writeInt32(errCode, 1);
  if (r == kOk) r = s.writeString(errMsg, 2);
  return r;
}

// The result tells only whether decoding worked. errCode is stored as received, and a caller has
// to inspect it separately.
int LBSAPIProtocol_RspHeader::readFrom(BixStream& s) {
  int r = s.readShort(version, 0, true);
  if (r == kOk) r = s.readInt32(errCode, 1, true);
  if (r == kOk) r = s.readString(errMsg, 2, true);
  return r;
}

int LBSAPIProtocol_ReqGetPosition::writeTo(BixStream& s) const {
  int r = s.writeStruct(gps, 0);
  if (r == kOk) r = s.writeList(wifiList, 1);
  if (r == kOk) r = s.writeList(cellList, 2);
  // The last three fields are sent only when they hold something, and a skipped field leaves a gap
  // instead of shifting later tags. With just extraText2 set, the tags written are 0, 1, 2 and 5.
  if (r == kOk && measureList.size() > 0) r = s.writeList(measureList, 3);
  if (r == kOk && extraText1.length() > 0) r = s.writeString(extraText1, 4);
  if (r == kOk && extraText2.length() > 0) r = s.writeString(extraText2, 5);
  return r;
}

int LBSAPIProtocol_ReqGetPosition::readFrom(BixStream& s) {
  int r = s.readStruct(gps, 0, true);
  if (r == kOk) r = s.readList(wifiList, 1, true);
  if (r == kOk) r = s.readList(cellList, 2, true);
  // Tags 3 to 5 must stay optional here, since writeTo omits them when empty.
  if (r == kOk) r = s.readList(measureList, 3, false);
  if (r == kOk) r = s.readString(extraText1, 4, false);
  if (r == kOk) r = s.readString(extraText2, 5, false);
  return r;
}

// Unknown parts of the address still have to go out as empty strings: readFrom requires all tags
// from 0 to 8.
int LBSAPIProtocol_RspGetPosition::writeTo(BixStream& s) const {
  int r = s.writeStruct(marsGps, 0);
  if (r == kOk) r = s.writeInt32(range, 1);
  if (r == kOk) r = s.writeString(province, 2);
  if (r == kOk) r = s.writeString(city, 3);
  if (r == kOk) r = s.writeString(district, 4);
  if (r == kOk) r = s.writeString(town, 5);
  if (r == kOk) r = s.writeString(road, 6);
  if (r == kOk) r = s.writeString(premises, 7);
  if (r == kOk) r = s.writeInt32(districtCode, 8);
  return r;
}

// Reads in the ascending tag order of writeTo; a new field should follow tag 8 and be optional if
// older replies must still decode.
int LBSAPIProtocol_RspGetPosition::readFrom(BixStream& s) {
  int r = s.readStruct(marsGps, 0, true);
  if (r == kOk) r = s.readInt32(range, 1, true);
  if (r == kOk) r = s.readString(province, 2, true);
  if (r == kOk) r = s.readString(city, 3, true);
  if (r == kOk) r = s.readString(district, 4, true);
  if (r == kOk) r = s.readString(town, 5, true);
  if (r == kOk) r = s.readString(road, 6, true);
  if (r == kOk) r = s.readString(premises, 7, true);
  if (r == kOk) r = s.readInt32(districtCode, 8, true);
  return r;
}

}  // namespace zlbs
