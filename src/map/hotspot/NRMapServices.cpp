/*
 * Fills and empties the lifecycle hook that resets the hot-spot controller, which is looked up
 * only when the hook runs.
 */
#include "map/NRMapServices.h"

#include "logic/NRLifecycleStepHooks.h"
#include "map/NRMapHotSpotController.h"

void registerMapServices() {
  NRLifecycleStepHooks::shared().mapHotSpotControllerReset = [] { NRMapHotSpotController::sharedInstance()->reset(); };
}

void unregisterMapServices() { NRLifecycleStepHooks::shared().mapHotSpotControllerReset = nullptr; }
