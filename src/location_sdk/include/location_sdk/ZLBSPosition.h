#pragma once
// The offset position and address of the current position, as the location
// server answers it. Texts are absent when never set or not valid UTF-8.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "location_sdk/ZLBSGPSInfo.h"
#include "pf/core/Object.h"

namespace zlbs {
class LBSAPIProtocol_RspGetPosition;
}

class ZLBSPosition : public pf::core::Object {
 public:
  // marsGps from the reply's position (type 1), range, districtCode and the
  // six address texts.
  void setValuesFromBix(const zlbs::LBSAPIProtocol_RspGetPosition& reply);
  std::string description() const;

  std::shared_ptr<ZLBSGPSInfo> marsGps = std::make_shared<ZLBSGPSInfo>();
  std::int32_t range = 0;
  std::optional<std::string> province;
  std::optional<std::string> city;
  std::optional<std::string> district;
  std::optional<std::string> town;
  std::optional<std::string> road;
  std::optional<std::string> premises;
  std::int32_t districtCode = 0;
};
