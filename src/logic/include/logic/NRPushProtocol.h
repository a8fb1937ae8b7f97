#pragma once
// The push-notification settings of the current account, reached through the
// logic facade: single values read and changed by the settings screens, and
// the whole set sent to the server with the device token.

#include <cstdint>
#include <optional>
#include <string>

#include "logic/NRLogicOperations.h"
#include "pf/core/Value.h"

#define NR_PUSH_PROTOCOL(OP, X)                                                                          \
  OP(void, setPushConfigValueWithKey, (const std::optional<std::string>& key, std::int32_t value),      \
     X->setPushConfigValueWithKey(key, value))                                                          \
  OP(std::int32_t, getPushConfigValueWithKey, (const std::optional<std::string>& key),                  \
     X->getPushConfigValueWithKey(key))                                                                 \
  OP(void, onSaveConfigure, (), X->onSaveConfigure())                                                   \
  OP(void, initOrRestorePushParameter, (), X->initOrRestorePushParameter())                             \
  OP(void, readPushParameterFromService, (), X->readPushParameterFromService())                         \
  OP(void, setPushMsgToServer, (const pf::core::Bytes& deviceToken, bool remoteNotificationType),       \
     X->setPushMsgToServer(deviceToken, remoteNotificationType))

class NRPushProtocol {
 public:
  virtual ~NRPushProtocol() = default;
  NR_PUSH_PROTOCOL(NR_LOGIC_PURE, ~)
};
