#pragma once
// A position in degrees: from the device (type 0) or an offset position
// received from the location server (type 1). A new one has no position
// (lat = log = 900) and altitude -1.

#include <cstdint>
#include <string>

#include "pf/core/Object.h"

namespace zlbs {
class LBSAPIProtocol_GPS;
}

class ZLBSGPSInfo : public pf::core::Object {
 public:
  // lat, log and alt from a device fix; type unchanged.
  void setValuesFrom(double latitude, double longitude, double altitude);
  // From the wire: degrees = millionths / 1,000,000, the altitude as it is,
  // and type 1 whatever the wire says.
  void setValuesFromBix(const zlbs::LBSAPIProtocol_GPS& gps);
  // Onto the wire: millionths and altitude truncated toward zero, type copied.
  void fillBix(zlbs::LBSAPIProtocol_GPS& gps) const;
  // The same object, or another position with equal lat, log and alt.
  bool isEqual(const pf::core::Object* other) const;
  // "<[lat=%f log=%f]>"
  std::string description() const;

  std::int32_t type = 1;
  double lat = 900.0;
  double log = 900.0;
  double alt = -1.0;
};
