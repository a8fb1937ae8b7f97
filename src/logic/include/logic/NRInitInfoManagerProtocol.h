#pragma once
// The message-source and init-info operations that screens reach through
// the logic facade.

#include <string>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"

// (result, operation, parameters, call on the manager X)
#define NR_INIT_INFO_MANAGER_PROTOCOL(OP, X)                                                           \
  OP(std::string, getMsgOriginWithExtSource, (const NROptString& extSource),                           \
     X->getMsgOriginWithExtSource(extSource))                                                          \
  OP(void, initInfoManagerGetInitInfo, (const NROptString& terminalInfo), X->initInfoManagerGetInitInfo(terminalInfo))

class NRInitInfoManagerProtocol {
 public:
  virtual ~NRInitInfoManagerProtocol() = default;
  NR_INIT_INFO_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
