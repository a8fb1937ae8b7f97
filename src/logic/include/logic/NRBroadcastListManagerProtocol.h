#pragma once
// An account's own messages (its broadcasts, flag 1) or pictures (flag 2) on
// a profile page, as screens reach them through the logic facade, and the
// delegate that hears how a page went.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"
#include "pf/core/Object.h"

class NRHandlerBase;
class NRManagerConfig;

// Every operation is called on every delegate of the list's engine.
class NRBroadcastListManagerReportDelegate {
 public:
  virtual ~NRBroadcastListManagerReportDelegate() = default;
  // `errCode` is never 0 (-10005 when nothing says what failed).
  virtual void broadcastManagerDidFailedLoadList(const std::string& accountId, std::int32_t errCode) = 0;
  virtual void broadcastManagerDidRefreshMsgList(bool hasNext, std::int32_t retCount, const std::string& accountId) = 0;
  // `accountId` is absent after a deletion.
  virtual void broadcastManagerDidLoadMsgList(bool hasNext, std::int32_t retCount, const NROptString& accountId) = 0;
};

using NRBroadcastList = std::vector<pf::core::ObjectRef>;

// (result, operation, parameters, call on the manager X)
#define NR_BROADCAST_LIST_MANAGER_PROTOCOL(OP, X)                                               \
  OP(std::string, broadcastManagerSreviceName, (const std::string& name, std::int32_t flag),    \
     NRPersonalBroadcastListManager::broadcastManagerSreviceName(name, flag))                   \
  OP(void, broadcastManagerUnregisterService, (const std::shared_ptr<NRManagerConfig>& config), \
     X->unregisterService(config))                                                              \
  OP(void, broadcastManagerRegisterService, (const std::shared_ptr<NRManagerConfig>& config),   \
     X->registerService(config))                                                                \
  OP(std::optional<NRBroadcastList>, broadcastManagerGetPhotoUrlList,                           \
     (const NROptString& accountId, const NROptString& registerName),                           \
     X->broadcastManagerGetPhotoUrlList(accountId, registerName))                               \
  OP(std::optional<NRBroadcastList>, broadcastManagerGetBroadcastList,                          \
     (const NROptString& accountId, const NROptString& registerName),                           \
     X->broadcastManagerGetBroadcastList(accountId, registerName))                              \
  OP(std::shared_ptr<NRHandlerBase>, broadcastManagerLoadMsgList,                               \
     (const NROptString& accountId, const NROptString& registerName),                           \
     X->broadcastManagerLoadMsgList(accountId, registerName))                                   \
  OP(std::shared_ptr<NRHandlerBase>, broadcastManagerRefreshMsgList,                            \
     (const NROptString& accountId, const NROptString& registerName),                           \
     X->broadcastManagerRefreshMsgList(accountId, registerName))

class NRBroadcastListManagerProtocol {
 public:
  virtual ~NRBroadcastListManagerProtocol() = default;
  NR_BROADCAST_LIST_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
