#pragma once
// One point of interest near the current position.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "location_sdk/ZLBSGPSInfo.h"
#include "pf/core/Object.h"

namespace zlbs {
class LBSAPIProtocol_PoiInfo;
}

class ZLBSPoiInfo : public pf::core::Object {
 public:
  // Texts decoded as UTF-8, numbers copied, marsGps lat and log from the
  // wire coordinates (900 when the wire has none).
  void setValuesFromBix(const zlbs::LBSAPIProtocol_PoiInfo& poi);
  // The same object, or another point of interest with the same poiID.
  bool isEqual(const pf::core::Object* other) const;
  std::string description() const;

  std::optional<std::string> name;
  std::optional<std::string> typeName;
  std::optional<std::string> address;
  std::int32_t type = 0;
  std::int64_t poiID = 0;
  std::int32_t districtCode = 0;
  std::int32_t distance = 0;
  std::int32_t hotValue = 0;
  std::shared_ptr<ZLBSGPSInfo> marsGps = std::make_shared<ZLBSGPSInfo>();
};
