#pragma once
// Muting the reminders of a message, as screens reach it through the logic
// facade (the manager and its delegate live in the settings library).

#include <cstdint>
#include <memory>

#include "logic/NRLogicOperations.h"
#include "pf/core/Object.h"
#include "settings_diagnostics/NRShieldRemindManager.h"

// (result, operation, parameters, call on the manager X)
#define NR_SHIELD_REMIND_MANAGER_PROTOCOL(OP, X)                                                            \
  OP(void, shieldRemindManagerShieldRemind,                                                                 \
     (std::int64_t msgId, std::uint8_t type, std::int64_t requestContext),                                  \
     X->shieldRemindManagerShieldRemind(msgId, type, requestContext))                                       \
  OP(void, shieldRemindManagerRemoveDelegate, (const std::shared_ptr<NRShieldRemindManagerDelegate>& delegate), \
     X->shieldRemindManagerRemoveDelegate(delegate))                                                        \
  OP(void, shieldRemindManagerAddDelegate, (const std::shared_ptr<NRShieldRemindManagerDelegate>& delegate),    \
     X->shieldRemindManagerAddDelegate(delegate))

class NRShieldRemindManagerProtocol {
 public:
  virtual ~NRShieldRemindManagerProtocol() = default;
  NR_SHIELD_REMIND_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
