#pragma once
// The user-flag word kept on the server, as screens reach it through the
// logic facade (the manager lives in the settings library).

#include <cstdint>

#include "logic/NRLogicOperations.h"

// (result, operation, parameters, call on the manager X)
#define NR_UPDATE_USER_FLAG_MANAGER_PROTOCOL(OP, X)                                                     \
  OP(void, setUserFlagManagerSetting, (std::int32_t bit, bool value), X->setUserFlagManagerSetting(bit, value)) \
  OP(void, updateUserFlagManagerSetting, (std::int32_t bit, bool value),                                \
     X->updateUserFlagManagerSetting(bit, value))                                                       \
  OP(std::int8_t, updateUserFlagManagerGetValue, (std::int32_t bit), X->updateUserFlagManagerGetValue(bit)) \
  OP(void, updateUserFlagManagerUpdateAll, (), X->updateUserFlagManagerUpdateAll())

class NRUpdateUserFlagManagerProtocol {
 public:
  virtual ~NRUpdateUserFlagManagerProtocol() = default;
  NR_UPDATE_USER_FLAG_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
