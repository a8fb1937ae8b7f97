#pragma once
// The network-activity registry: receivers hear when the music request queue
// starts its first connection and stops its last one. Main thread only.

#include <memory>
#include <vector>

#include "music/MiniNetworkIndicator.h"
#include "pf/core/Object.h"

class VoreVaveDivezGlobal : public pf::core::Object, public MiniNetworkIndicatorDelegate {
 public:
  static std::shared_ptr<VoreVaveDivezGlobal> shareVoreVaveDivezGlobal();

  // The list retains its receivers; a receiver is held once per registration.
  void registerVoreVaveDivezNetWorkIndicatorService(std::shared_ptr<MiniNetworkIndicatorReceiver> receiver);
  void unregisterVoreVaveDivezNetWorkIndicatorService(const std::shared_ptr<MiniNetworkIndicatorReceiver>& receiver);
  const std::vector<std::shared_ptr<MiniNetworkIndicatorReceiver>>& miniNetWorkIndicatorReceiverList() const {
    return receivers_;
  }

  void connectionStarted() override;
  void connectionStopped() override;

 private:
  std::vector<std::shared_ptr<MiniNetworkIndicatorReceiver>> receivers_;
};
