/*
 * Passes the start and stop of network connections on to a list of receivers. One registered twice
 * is told twice, and each removal takes out one entry.
 */
#include "music/VoreVaveDivezGlobal.h"

#include <algorithm>

std::shared_ptr<VoreVaveDivezGlobal> VoreVaveDivezGlobal::shareVoreVaveDivezGlobal() {
  static auto instance = std::make_shared<VoreVaveDivezGlobal>();
  return instance;
}

void VoreVaveDivezGlobal::registerVoreVaveDivezNetWorkIndicatorService(
    std::shared_ptr<MiniNetworkIndicatorReceiver> receiver) {
  if (receiver) receivers_.push_back(std::move(receiver));
}

void VoreVaveDivezGlobal::unregisterVoreVaveDivezNetWorkIndicatorService(
    const std::shared_ptr<MiniNetworkIndicatorReceiver>& receiver) {
  auto it = std::find(receivers_.begin(), receivers_.end(), receiver);
  if (it != receivers_.end()) receivers_.erase(it);
}

void VoreVaveDivezGlobal::connectionStarted() {
  // Walks a copy, so a receiver may register or unregister during the call without invalidating
  // the loop, and each stays alive until it ends.
  auto snapshot = receivers_;
  for (auto& r : snapshot) r->miniNetworkRequestStarted();
}

void VoreVaveDivezGlobal::connectionStopped() {
  auto snapshot = receivers_;
  for (auto& r : snapshot) r->miniNetworkRequestStopped();
}
