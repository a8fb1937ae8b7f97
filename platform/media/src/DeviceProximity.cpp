/*
 * Combines a monitoring switch with the last reported sensor value, and posts a notification when
 * that value changes while monitoring is on.
 */
#include "pf/media/DeviceProximity.h"

#include "pf/core/NotificationCenter.h"

namespace pf::media {

DeviceProximity& DeviceProximity::shared() {
  static DeviceProximity* device = new DeviceProximity;  // lives for the process
  return *device;
}

void DeviceProximity::setMonitoringEnabled(bool enabled) {
  std::lock_guard<std::mutex> g(m_);
  monitoring_ = enabled;
}

bool DeviceProximity::isMonitoringEnabled() const {
  std::lock_guard<std::mutex> g(m_);
  return monitoring_;
}

bool DeviceProximity::proximityState() const {
  std::lock_guard<std::mutex> g(m_);
  return monitoring_ && sensorNear_;
}

void DeviceProximity::setSensorNear(bool near) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> g(m_);
    // The comparison must come before the store. With monitoring off the value is still kept, so
    // enabling it later can expose a near state without a notification.
    changed = monitoring_ && sensorNear_ != near;
    sensorNear_ = near;
  }
  if (changed) pf::core::NotificationCenter::defaultCenter().post(kDeviceProximityStateDidChangeNotification);
}

}  // namespace pf::media
