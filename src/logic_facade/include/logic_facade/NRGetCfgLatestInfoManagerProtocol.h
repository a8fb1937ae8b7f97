#pragma once
// The latest-configuration operation that screens reach through the logic
// facade (the manager lives in the app shell library, which knows nothing of
// the facade's operation lists).

#include <memory>

#include "logic/NRLogicOperations.h"

namespace pf::gfx {
class Image;
}

// (result, operation, parameters, call on the manager X)
#define NR_GET_CFG_LATEST_INFO_MANAGER_PROTOCOL(OP, X) \
  OP(std::shared_ptr<pf::gfx::Image>, getSplashScreenImage, (), X->getSplashScreenImage())

class NRGetCfgLatestInfoManagerProtocol {
 public:
  virtual ~NRGetCfgLatestInfoManagerProtocol() = default;
  NR_GET_CFG_LATEST_INFO_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
