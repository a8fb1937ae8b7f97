/*
 * Ties the picture-blog channel query to a lifecycle step; the keeper is fetched only when the
 * step runs, not at registration.
 */
#include "discovery_search/NRDiscoveryServices.h"

#include "discovery_search/NRChannelListController.h"
#include "logic/NRLifecycleStepHooks.h"

void registerDiscoveryServices() {
  NRLifecycleStepHooks::shared().channelListControllerQueryChannelList = [] {
    NRChannelListController::shareInstance()->queryChannelList();
  };
}

void unregisterDiscoveryServices() { NRLifecycleStepHooks::shared().channelListControllerQueryChannelList = nullptr; }
