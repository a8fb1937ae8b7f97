/*
 * Keeps a numeric network status, 0 for none, 1 for reachable and 2 for cellular, and announces
 * updates under its own notification. The platform's status is first turned into flags and then
 * into the number, both at construction and on every change. Updates are applied on the main
 * thread.
 */
#include "music/Mini_ReachabilityManager.h"

#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Reachability.h"

Mini_ReachabilityManager::Mini_ReachabilityManager() : networkStatus_(networkStatusForFlags(currentFlags())) {}

Mini_ReachabilityManager::~Mini_ReachabilityManager() { stopNotifier(); }

std::shared_ptr<Mini_ReachabilityManager> Mini_ReachabilityManager::sharedInstance() {
  // Never released.
  static auto* instance = new std::shared_ptr<Mini_ReachabilityManager>([] {
    auto manager = std::make_shared<Mini_ReachabilityManager>();
    // Needs the shared_ptr made above, because startNotifier() calls shared_from_this().
    manager->startNotifier();
    return manager;
  }());
  return *instance;
}

bool Mini_ReachabilityManager::startNotifier() {
  if (observing_) return true;
  std::weak_ptr<Mini_ReachabilityManager> weak =
      std::static_pointer_cast<Mini_ReachabilityManager>(shared_from_this());
  pf::core::NotificationCenter::defaultCenter().addObserver(
      pf::core::ObserverOwner(static_cast<const void*>(this)), pf::core::kReachabilityChangedNotification,
      [weak](const pf::core::Notification&) {
        // The flags are read when this runs, not when it is queued, so a delayed update applies
        // the status of that moment.
        auto apply = [weak] {
          if (auto manager = weak.lock()) manager->reachabilityChanged(currentFlags());
        };
        if (pf::core::isMainThread())
          apply();
        else
          pf::core::performOnMainThread(apply);
      });
  observing_ = true;
  return true;
}

void Mini_ReachabilityManager::stopNotifier() {
  if (!observing_) return;
  pf::core::NotificationCenter::defaultCenter().removeObserver(pf::core::ObserverOwner(static_cast<const void*>(this)));
  observing_ = false;
}

// Later rules override earlier ones. Reachable with a connection required gives 0; adding
// on-demand without intervention raises it to 1; the cellular flag makes it 2 whatever the others
// say.
std::int32_t Mini_ReachabilityManager::networkStatusForFlags(std::uint32_t flags) {
  if (!(flags & kFlagReachable)) return 0;
  std::int32_t status = (flags & kFlagConnectionRequired) ? 0 : 1;
  if ((flags & (kFlagConnectionOnTraffic | kFlagConnectionOnDemand)) && !(flags & kFlagInterventionRequired))
    status = 1;
  if (flags & kFlagIsWWAN) status = 2;
  return status;
}

std::uint32_t Mini_ReachabilityManager::currentFlags() {
  switch (pf::core::Reachability::currentStatus()) {
    case pf::core::NetworkStatus::NotReachable:
      return 0;
    case pf::core::NetworkStatus::ReachableViaWiFi:
      return kFlagReachable;
    case pf::core::NetworkStatus::ReachableViaWWAN:
      return kFlagReachable | kFlagIsWWAN;
  }
  return 0;
}

void Mini_ReachabilityManager::reachabilityChanged(std::uint32_t flags) {
  // Stored before posting, so observers that ask for the status see the new one.
  networkStatus_ = networkStatusForFlags(flags);
  pf::core::NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, pf::core::Value(shared_from_this()));
}
