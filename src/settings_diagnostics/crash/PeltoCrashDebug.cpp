/*
 * Hooks notification posting once per process, passing each notification's name to the crash
 * report's attached logs.
 */
#include "settings_diagnostics/PeltoCrashDebug.h"

#include <atomic>

#include "pf/core/NotificationCenter.h"
#include "settings_diagnostics/CrashLogManager.h"

void PeltoCrashDebug::hijack() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  auto& centre = pf::core::NotificationCenter::defaultCenter();
  // Held by shared pointer because the lambda captures it before setPostHook returns the hook to
  // chain to.
  auto previous = std::make_shared<pf::core::NotificationCenter::PostHook>();
  *previous = centre.setPostHook([previous](const pf::core::Notification& n) {
    CrashLogManager::shareInstance()->addLogs("postNotification Name [" + n.name + "]");
    if (*previous) (*previous)(n);
  });
}
