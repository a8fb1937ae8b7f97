/*
 * Holds one shared set of hooks, which reset overwrites with defaults.
 */
#include "logic/NRLifecycleStepHooks.h"

NRLifecycleStepHooks& NRLifecycleStepHooks::shared() {
  static NRLifecycleStepHooks hooks;
  return hooks;
}

void NRLifecycleStepHooks::reset() { shared() = NRLifecycleStepHooks(); }
