/*
 * Serialises two kinds of list request, the reply to a list request and a single entry record over
 * a tagged BixStream. Every writeTo has a readFrom that mirrors its tags, types and order, and
 * both stop at the first result that is not kOk. Fields at the end of the requests and of the
 * entry are left out when they carry nothing, so their reads are optional. Changing a tag or a
 * condition on one side means checking the other.
 */
#include "location_sdk/LBSAPIProtocolPoi.h"

#include "location_sdk/BixStream.h"
#include "location_sdk/ResultCodes.h"

namespace zlbs {

// Tags 0 to 7 are always written, even for zero numbers and empty lists, because readFrom requires
// them.
int LBSAPIProtocol_ReqGetPoiList::writeTo(BixStream& s) const {
  int r = s.writeStruct(gps, 0);
  if (r == kOk) r = s.writeList(wifiList, 1);
  if (r == kOk) r = s.writeList(cellList, 2);
  if (r == kOk) r = s.writeList(types, 3);
  if (r == kOk) r = s.writeInt32(radius, 4);
  if (r == kOk) r = s.writeInt32(beginPos, 5);
  if (r == kOk) r = s.writeInt32(reqNum, 6);
  if (r == kOk) r = s.writeInt32(sortMode, 7);
  // Skipped fields keep their tag numbers reserved: with only extraText1 set, tag 9 directly
  // follows tag 7.
  if (r == kOk && measureList.size() > 0) r = s.writeList(measureList, 8);
  if (r == kOk && extraText1.length() > 0) r = s.writeString(extraText1, 9);
  if (r == kOk && extraText2.length() > 0) r = s.writeString(extraText2, 10);
  return r;
}

int LBSAPIProtocol_ReqGetPoiList::readFrom(BixStream& s) {
  int r = s.readStruct(gps, 0, true);
  if (r == kOk) r = s.readList(wifiList, 1, true);
  if (r == kOk) r = s.readList(cellList, 2, true);
  if (r == kOk) r = s.readList(types, 3, true);
  if (r == kOk) r = s.readInt32(radius, 4, true);
  if (r == kOk) r = s.readInt32(beginPos, 5, true);
  if (r == kOk) r = s.readInt32(reqNum, 6, true);
  if (r == kOk) r = s.readInt32(sortMode, 7, true);
  if (r == kOk) r = s.readList(measureList, 8, false);
  if (r == kOk) r = s.readString(extraText1, 9, false);
  if (r == kOk) r = s.readString(extraText2, 10, false);
  return r;
}

// Close to ReqGetPoiList but not interchangeable with it. keyword takes tag 3, which moves types,
// radius, beginPos and reqNum up by one, and there is no sortMode. Both layouts therefore fill
// tags 0 to 7 and begin their optional fields at 8.
int LBSAPIProtocol_ReqSearchNearPoiList::writeTo(BixStream& s) const {
  int r = s.writeStruct(gps, 0);
  if (r == kOk) r = s.writeList(wifiList, 1);
  if (r == kOk) r = s.writeList(cellList, 2);
  if (r == kOk) r = s.writeString(keyword, 3);
  if (r == kOk) r = s.writeList(types, 4);
  if (r == kOk) r = s.writeInt32(radius, 5);
  if (r == kOk) r = s.writeInt32(beginPos, 6);
  if (r == kOk) r = s.writeInt32(reqNum, 7);
  if (r == kOk && measureList.size() > 0) r = s.writeList(measureList, 8);
  if (r == kOk && extraText1.length() > 0) r = s.writeString(extraText1, 9);
  if (r == kOk && extraText2.length() > 0) r = s.writeString(extraText2, 10);
  return r;
}

int LBSAPIProtocol_ReqSearchNearPoiList::readFrom(BixStream& s) {
  int r = s.readStruct(gps, 0, true);
  if (r == kOk) r = s.readList(wifiList, 1, true);
  if (r == kOk) r = s.readList(cellList, 2, true);
  if (r == kOk) r = s.readString(keyword, 3, true);
  if (r == kOk) r = s.readList(types, 4, true);
  if (r == kOk) r = s.readInt32(radius, 5, true);
  if (r == kOk) r = s.readInt32(beginPos, 6, true);
  if (r == kOk) r = s.readInt32(reqNum, 7, true);
  // From here on the fields may be absent, matching the size and length conditions in writeTo.
  if (r == kOk) r = s.readList(measureList, 8, false);
  if (r == kOk) r = s.readString(extraText1, 9, false);
  if (r == kOk) r = s.readString(extraText2, 10, false);
  return r;
}

// The first four fields are always sent; each later one is sent only if it differs from its "not
// set" value.
int LBSAPIProtocol_PoiInfo::writeTo(BixStream& s) const {
  int r = s.writeString(name, 0);
  if (r == kOk) r = s.writeInt32(type, 1);
  if (r == kOk) r = s.writeString(typeName, 2);
  if (r == kOk) r = s.writeString(address, 3);
  // Zero stands for "no ID", so a poiID of 0 never reaches the stream.
  if (r == kOk && poiID != 0) r = s.writeInt64(poiID, 4);
  if (r == kOk && districtCode != 0) r = s.writeInt32(districtCode, 5);
  // Zero is a real coordinate and must be sent, so a missing one is marked by kNoCoordinate
  // instead.
  if (r == kOk && lat != kNoCoordinate) r = s.writeInt32(lat, 6);
  if (r == kOk && log != kNoCoordinate) r = s.writeInt32(log, 7);
  if (r == kOk && distance != 0) r = s.writeInt32(distance, 8);
  if (r == kOk && hotValue != 0) r = s.writeInt32(hotValue, 9);
  return r;
}

int LBSAPIProtocol_PoiInfo::readFrom(BixStream& s) {
  int r = s.readString(name, 0, true);
  if (r == kOk) r = s.readInt32(type, 1, true);
  if (r == kOk) r = s.readString(typeName, 2, true);
  if (r == kOk) r = s.readString(address, 3, true);
  // Tags 4 to 9 are independent of each other: an entry may carry distance and lack lat and log.
  if (r == kOk) r = s.readInt64(poiID, 4, false);
  if (r == kOk) r = s.readInt32(districtCode, 5, false);
  if (r == kOk) r = s.readInt32(lat, 6, false);
  if (r == kOk) r = s.readInt32(log, 7, false);
  if (r == kOk) r = s.readInt32(distance, 8, false);
  if (r == kOk) r = s.readInt32(hotValue, 9, false);
  return r;
}

// totalNum is sent as stored and not derived from poiList, so it may differ from the number of
// entries in this reply.
int LBSAPIProtocol_PoiListReply::writeTo(BixStream& s) const {
  int r = s.writeStruct(marsGps, 0);
  if (r == kOk) r = s.writeInt32(totalNum, 1);
  if (r == kOk) r = s.writeList(poiList, 2);
  return r;
}

// Does not compare totalNum with the entries read; code that loops over the list should use the
// list's own size.
int LBSAPIProtocol_PoiListReply::readFrom(BixStream& s) {
  int r = s.readStruct(marsGps, 0, true);
  if (r == kOk) r = s.readInt32(totalNum, 1, true);
  if (r == kOk) r = s.readList(poiList, 2, true);
  return r;
}

}  // namespace zlbs
