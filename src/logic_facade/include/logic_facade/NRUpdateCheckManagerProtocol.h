#pragma once
// What the settings screens read of the update check, as they reach it
// through the logic facade: whether a newer client is known and where to
// get it (empty when the server gave no address).

#include <string>

#include "logic/NRLogicOperations.h"

// (result, operation, parameters, call on the manager X)
#define NR_UPDATE_CHECK_MANAGER_PROTOCOL(OP, X)                                        \
  OP(bool, updateCheckManagerHasLatestVersion, (), X->hasLatestVersion())              \
  OP(std::string, updateCheckManagerUpdateUrl, (), X->updateUrl())

class NRUpdateCheckManagerProtocol {
 public:
  virtual ~NRUpdateCheckManagerProtocol() = default;
  NR_UPDATE_CHECK_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
