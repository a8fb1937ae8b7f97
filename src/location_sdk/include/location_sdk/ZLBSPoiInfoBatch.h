#pragma once
// A page of points of interest with the offset position they are near.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "location_sdk/ZLBSGPSInfo.h"
#include "location_sdk/ZLBSPoiInfo.h"
#include "pf/core/Object.h"

namespace zlbs {
class LBSAPIProtocol_PoiListReply;
}

class ZLBSPoiInfoBatch : public pf::core::Object {
 public:
  // marsGps from the reply (type 1), totalNum, and one ZLBSPoiInfo per
  // element of the reply's list, in order. Each element is decoded on its
  // own; one that is damaged keeps the values read before the damage.
  void setValuesFromBix(const zlbs::LBSAPIProtocol_PoiListReply& reply);
  std::string description() const;

  std::shared_ptr<ZLBSGPSInfo> marsGps = std::make_shared<ZLBSGPSInfo>();
  std::int32_t totalNum = 0;
  std::vector<std::shared_ptr<ZLBSPoiInfo>> poiList;
};
