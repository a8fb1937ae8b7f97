/*
 * Holds one process-wide network status, which starts from an environment variable read at first
 * use and then changes only through setStatus. Reads are lock-free; a real change is posted as a
 * notification.
 */
#include "pf/core/Reachability.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "pf/core/NotificationCenter.h"

namespace pf::core {

namespace {

struct Setting {
  std::recursive_mutex mutex;  // orders the changes and their notifications
  std::atomic<int> status{static_cast<int>(Reachability::parse(std::getenv("NR_NETWORK")))};
};

Setting& setting() {
  static auto* s = new Setting;
  return *s;
}

}  // namespace

NetworkStatus Reachability::parse(const char* text) {
  if (text && std::strcmp(text, "none") == 0) return NetworkStatus::NotReachable;
  if (text && std::strcmp(text, "cellular") == 0) return NetworkStatus::ReachableViaWWAN;
  return NetworkStatus::ReachableViaWiFi;
}

NetworkStatus Reachability::currentStatus() { return static_cast<NetworkStatus>(setting().status.load()); }

void Reachability::setStatus(NetworkStatus status) {
  auto& s = setting();
  // Held across the post, so notifications go out in the order of the changes; recursive, so code
  // called from the post may set the status again.
  std::lock_guard<std::recursive_mutex> g(s.mutex);
  if (s.status.exchange(static_cast<int>(status)) == static_cast<int>(status)) return;
  NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, Value(static_cast<int>(status)));
}

}  // namespace pf::core
