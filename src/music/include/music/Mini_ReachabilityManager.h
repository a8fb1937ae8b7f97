#pragma once
// The route to the network as the play engine reads it: 0 none, 1 Wi-Fi (or
// a route that needs no connection), 2 cellular. It follows pf::core's
// reachability from its creation and posts "kReachabilityChangedNotification"
// (object: the manager) on the main thread when the route changes.

#include <cstdint>
#include <memory>

#include "pf/core/Object.h"

class Mini_ReachabilityManager : public pf::core::Object {
 public:
  enum Flags : std::uint32_t {
    kFlagReachable = 0x2,
    kFlagConnectionRequired = 0x4,
    kFlagConnectionOnTraffic = 0x8,
    kFlagInterventionRequired = 0x10,
    kFlagConnectionOnDemand = 0x20,
    kFlagIsWWAN = 0x40000,
  };
  static constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";

  Mini_ReachabilityManager();
  ~Mini_ReachabilityManager() override;
  // Created on first use; its notifier runs from then on.
  static std::shared_ptr<Mini_ReachabilityManager> sharedInstance();

  bool startNotifier();
  void stopNotifier();
  static std::int32_t networkStatusForFlags(std::uint32_t flags);
  // The flags that describe pf::core's current route.
  static std::uint32_t currentFlags();
  void reachabilityChanged(std::uint32_t flags);

  std::int32_t networkStatus() const { return networkStatus_; }
  void setNetworkStatus(std::int32_t status) { networkStatus_ = status; }
  bool isThroughWifi() const { return networkStatus_ == 1; }
  bool IsThrough3G() const { return networkStatus_ == 2; }
  bool isNetWorkAvailable() const { return networkStatus_ != 0; }
  std::uint8_t CurrentNetworkStatus() const { return static_cast<std::uint8_t>(networkStatus_); }

 private:
  std::int32_t networkStatus_ = 0;
  bool observing_ = false;
};
