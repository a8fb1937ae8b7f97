#pragma once
// The device's proximity sensor, for the audio routing of voice playback.
// This machine has none, so the sensor is settable (a test or a debug
// command calls setSensorNear). While monitoring is on, the state follows the
// sensor and every change posts "UIDeviceProximityStateDidChangeNotification"
// on the default notification centre, on the calling thread; while it is off
// the state reads far and nothing is posted.

#include <mutex>

namespace pf::media {

inline constexpr const char* kDeviceProximityStateDidChangeNotification =
    "UIDeviceProximityStateDidChangeNotification";

class DeviceProximity {
 public:
  static DeviceProximity& shared();

  void setMonitoringEnabled(bool enabled);
  bool isMonitoringEnabled() const;
  // True when monitoring is on and the sensor is near.
  bool proximityState() const;

  // Stand-in for the sensor.
  void setSensorNear(bool near);

 private:
  mutable std::mutex m_;
  bool monitoring_ = false;
  bool sensorNear_ = false;
};

}  // namespace pf::media
