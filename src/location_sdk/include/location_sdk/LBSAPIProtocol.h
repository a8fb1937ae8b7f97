#pragma once
// Structures of the location protocol: position value, measures, the
// exported device-data record, the request and reply headers, and the
// position request and reply. Coordinates are signed 32-bit millionths of a
// degree; kNoCoordinate (900 degrees) means there is none. Strings are UTF-8
// bytes. Each structure's comment lists its fields as tag: name.

#include <cstdint>

#include "location_sdk/BixStruct.h"
#include "location_sdk/JBlobArray.h"
#include "location_sdk/JString.h"

namespace zlbs {

inline constexpr std::int32_t kNoCoordinate = 900000000;

// "LBSAPIProtocol.GPS": 0 lat, 1 log, 2 alt (whole metres), 3 type (0 device,
// 1 offset coordinates); all required.
class LBSAPIProtocol_GPS : public BixStruct {
 public:
  const char* className() const override { return "LBSAPIProtocol.GPS"; }
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  std::int32_t lat = kNoCoordinate;
  std::int32_t log = kNoCoordinate;
  std::int32_t alt = -1;
  std::int32_t type = 0;
};

// "LBSAPIProtocol.Measure": 0 gps, 1 wifiList (int64), 2 cellList
// ("LBSAPIProtocol.Cell"), 3 time; all required.
class LBSAPIProtocol_Measure : public BixStruct {
 public:
  const char* className() const override { return "LBSAPIProtocol.Measure"; }
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  LBSAPIProtocol_GPS gps;
  JBlobArray wifiList{"int64"};
  JBlobArray cellList{"LBSAPIProtocol.Cell"};
  std::int64_t time = 0;
};

// "LBSAPIProtocol.DeviceData": 0 measure, 1 measureList, 2 ua, 3 extraText1,
// 4 platform; all required.
class LBSAPIProtocol_DeviceData : public BixStruct {
 public:
  const char* className() const override { return "LBSAPIProtocol.DeviceData"; }
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  LBSAPIProtocol_Measure measure;
  JBlobArray measureList{"LBSAPIProtocol.Measure"};
  JString ua;
  JString extraText1;
  std::int32_t platform = 0;
};

// "LBSAPIProtocol.ReqHeader": 0 version (short), 1 mode, 2 uin, 3 authName,
// 4 authPassword, 5 platform (optional when read).
class LBSAPIProtocol_ReqHeader : public BixStruct {
 public:
  const char* className() const override { return "LBSAPIProtocol.ReqHeader"; }
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  std::int16_t version = 1;
  std::int32_t mode = 0;
  JString uin;
  JString authName;
  JString authPassword;
  std::int32_t platform = 0;
};

// "LBSAPIProtocol.RspHeader": 0 version (short), 1 errCode, 2 errMsg.
class LBSAPIProtocol_RspHeader : public BixStruct {
 public:
  const char* className() const override { return "LBSAPIProtocol.RspHeader"; }
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  std::int16_t version = 1;
  std::int32_t errCode = 0;
  JString errMsg;
};

// "LBSAPIProtocol.ReqGetPosition": 0 gps, 1 wifiList, 2 cellList; optional
// 3 measureList (written when not empty), 4 extraText1, 5 extraText2
// (written when not empty).
class LBSAPIProtocol_ReqGetPosition : public BixStruct {
 public:
  const char* className() const override { return "LBSAPIProtocol.ReqGetPosition"; }
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  LBSAPIProtocol_GPS gps;
  JBlobArray wifiList{"int64"};
  JBlobArray cellList{"LBSAPIProtocol.Cell"};
  JBlobArray measureList{"LBSAPIProtocol.Measure"};
  JString extraText1;
  JString extraText2;
};

// "LBSAPIProtocol.RspGetPosition": 0 marsGps, 1 range, 2 province, 3 city,
// 4 district, 5 town, 6 road, 7 premises, 8 districtCode; all required.
class LBSAPIProtocol_RspGetPosition : public BixStruct {
 public:
  const char* className() const override { return "LBSAPIProtocol.RspGetPosition"; }
  int writeTo(BixStream& stream) const override;
  int readFrom(BixStream& stream) override;

  LBSAPIProtocol_GPS marsGps;
  std::int32_t range = -1;
  JString province;
  JString city;
  JString district;
  JString town;
  JString road;
  JString premises;
  std::int32_t districtCode = 0;
};

}  // namespace zlbs
