#pragma once
// The facade's operations on the application shell's latest-configuration
// manager (NRGetCfgLatestInfoManager): the splash picture of the current
// campaign, the configuration request and cancelling both.

#include <memory>

#include "logic/NRLogicOperations.h"

namespace pf::gfx {
class Image;
}

#define NR_GET_CFG_LATEST_INFO_MANAGER_PROTOCOL(OP, X)                                            \
  OP(std::shared_ptr<pf::gfx::Image>, getSplashScreenImage, (), X->getSplashScreenImage())         \
  OP(void, getCfgLatestInfoFromNetWork, (), X->getCfgLatestInfoFromNetWork())                      \
  OP(void, cancelAllLatestInfoHandle, (), X->cancelAllLatestInfoHandle())

class NRGetCfgLatestInfoManagerProtocol {
 public:
  virtual ~NRGetCfgLatestInfoManagerProtocol() = default;
  NR_GET_CFG_LATEST_INFO_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
