#pragma once
// Blocking reposts that add no text, as screens reach it through the logic
// facade (the manager lives in the settings library).

#include <cstdint>

#include "logic/NRLogicOperations.h"

// (result, operation, parameters, call on the manager X)
#define NR_SHIELD_NULL_REFER_PROTOCOL(OP, X) \
  OP(void, shieldNullReferWithType, (std::uint8_t type), X->shieldNullReferWithType(type))

class NRShieldNullReferProtocol {
 public:
  virtual ~NRShieldNullReferProtocol() = default;
  NR_SHIELD_NULL_REFER_PROTOCOL(NR_LOGIC_PURE, ~)
};
