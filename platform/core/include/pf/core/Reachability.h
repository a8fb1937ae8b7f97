#pragma once
// Network reachability as a setting: whether there is a network and whether
// the route is Wi-Fi. Read once from NR_NETWORK ("wifi", "cellular" or
// "none"; default and unknown values: "wifi"); tests and the diagnostics
// screen set it. Setting a different status posts
// kReachabilityChangedNotification on the default centre, on the setting
// thread, with the new status (an integer NetworkStatus) as object.

namespace pf::core {

enum class NetworkStatus : int { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

inline constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class Reachability {
 public:
  static NetworkStatus currentStatus();
  static void setStatus(NetworkStatus status);
  static bool isReachable() { return currentStatus() != NetworkStatus::NotReachable; }
  static bool isWiFi() { return currentStatus() == NetworkStatus::ReachableViaWiFi; }
  // Parses an NR_NETWORK value; an unknown text gives ReachableViaWiFi.
  static NetworkStatus parse(const char* text);
};

}  // namespace pf::core
