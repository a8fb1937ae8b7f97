#pragma once
// Point-of-interest structures of the location protocol: the nearby and
// search requests, the replies, and one point of interest.

#include <cstdint>

#include "location_sdk/LBSAPIProtocol.h"

namespace zlbs {

// "LBSAPIProtocol.ReqGetPoiList": 0 gps, 1 wifiList, 2 cellList, 3 types
// (int32 elements), 4 radius, 5 beginPos, 6 reqNum, 7 sortMode; optional
// 8 measureList, 9 extraText1, 10 extraText2 (written when not empty).
class LBSAPIProtocol_ReqGetPoiList : public BixStruct {
 public:
  const char* className() const override { return "LBSAPIProtocol.ReqGetPoiList"; }
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  LBSAPIProtocol_GPS gps;
  JBlobArray wifiList{"int64"};
  JBlobArray cellList{"LBSAPIProtocol.Cell"};
  JBlobArray types{"int32"};
  std::int32_t radius = 100;
  std::int32_t beginPos = 0;
  std::int32_t reqNum = 10;
  std::int32_t sortMode = 0;
  JBlobArray measureList{"LBSAPIProtocol.Measure"};
  JString extraText1;
  JString extraText2;
};

// "LBSAPIProtocol.ReqSearchNearPoiList": 0 gps, 1 wifiList, 2 cellList,
// 3 keyword, 4 types, 5 radius, 6 beginPos, 7 reqNum; optional 8 measureList,
// 9 extraText1, 10 extraText2 (written when not empty).
class LBSAPIProtocol_ReqSearchNearPoiList : public BixStruct {
 public:
  const char* className() const override { return "LBSAPIProtocol.ReqSearchNearPoiList"; }
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  LBSAPIProtocol_GPS gps;
  JBlobArray wifiList{"int64"};
  JBlobArray cellList{"LBSAPIProtocol.Cell"};
  JString keyword;
  JBlobArray types{"int32"};
  std::int32_t radius = 100;
  std::int32_t beginPos = 0;
  std::int32_t reqNum = 10;
  JBlobArray measureList{"LBSAPIProtocol.Measure"};
  JString extraText1;
  JString extraText2;
};

// "LBSAPIProtocol.PoiInfo": 0 name, 1 type, 2 typeName, 3 address; optional
// 4 poiID, 5 districtCode, 8 distance, 9 hotValue (written when not 0),
// 6 lat, 7 log (written when not kNoCoordinate).
class LBSAPIProtocol_PoiInfo : public BixStruct {
 public:
  const char* className() const override { return "LBSAPIProtocol.PoiInfo"; }
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  JString name;
  std::int32_t type = 0;
  JString typeName;
  JString address;
  std::int64_t poiID = 0;
  std::int32_t districtCode = 0;
  std::int32_t lat = kNoCoordinate;
  std::int32_t log = kNoCoordinate;
  std::int32_t distance = 0;
  std::int32_t hotValue = 0;
};

// The fields both POI replies share: 0 marsGps, 1 totalNum, 2 poiList (each
// element a PoiInfo written as a structure at tag 0, kept encoded); all
// required.
class LBSAPIProtocol_PoiListReply : public BixStruct {
 public:
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  LBSAPIProtocol_GPS marsGps;
  std::int32_t totalNum = 0;
  JBlobArray poiList{"LBSAPIProtocol.PoiInfo"};
};

class LBSAPIProtocol_RspGetPoiList : public LBSAPIProtocol_PoiListReply {
 public:
  const char* className() const override { return "LBSAPIProtocol.RspGetPoiList"; }
};

class LBSAPIProtocol_RspSearchNearPoiList : public LBSAPIProtocol_PoiListReply {
 public:
  const char* className() const override { return "LBSAPIProtocol.RspSearchNearPoiList"; }
};

}  // namespace zlbs
