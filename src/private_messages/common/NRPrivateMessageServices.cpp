/*
 * Connects the private-message managers to the lifecycle steps by filling shared hooks, and
 * empties the same hooks again.
 */
#include "private_messages/NRPrivateMessageServices.h"

#include "logic/NRLifecycleStepHooks.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageMediaCacheManager.h"

void registerPrivateMessageServices() {
  auto& steps = NRLifecycleStepHooks::shared();
  // Each hook looks up its shared manager when the step runs, not now, so a manager replaced
  // through setSharedManager is picked up.
  steps.privateMessageIndexResetManage = [] { NRPrivateMessageIndexManage::shareManager()->resetManage(); };
  steps.privateMessageIndexDidResignActive = [] { NRPrivateMessageIndexManage::shareManager()->didResignActive(); };
  steps.privateMessageIndexDidBecomeActive = [] { NRPrivateMessageIndexManage::shareManager()->didBecomeActive(); };
  steps.privateMessageMediaCacheCleanupMediaLocalCache = [] {
    NRPrivateMessageMediaCacheManager::shareInstance()->cleanupMediaLocalCache();
  };
}

// Must clear every hook the function above fills; a step added there belongs here too.
void unregisterPrivateMessageServices() {
  auto& steps = NRLifecycleStepHooks::shared();
  steps.privateMessageIndexResetManage = nullptr;
  steps.privateMessageIndexDidResignActive = nullptr;
  steps.privateMessageIndexDidBecomeActive = nullptr;
  steps.privateMessageMediaCacheCleanupMediaLocalCache = nullptr;
}
