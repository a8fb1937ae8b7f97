#pragma once
// The topics of an account that have pictures, as screens reach them through
// the logic facade, and the delegate that hears how a page went.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"
#include "pf/core/Object.h"

class NRManagerConfig;

// Called on every delegate registered under the account's service name. All
// three are optional.
class NRTopicPicsManagerDelegate {
 public:
  virtual ~NRTopicPicsManagerDelegate() = default;
  // `errCode` is never 0; `isRefresh` says whether the first page failed.
  virtual void topicPicsManagerDidFailedLoadListWithErrCode(std::int32_t errCode, bool isRefresh) {}
  virtual void topicPicsManagerDidLoadMsgListWithContext() {}
  virtual void topicPicsManagerDidRefreshMsgListWithContext() {}
};

// The topic records (NRDataSmpTopic) of a list, each topic once.
using NRTopicPicsList = std::vector<pf::core::ObjectRef>;

// (result, operation, parameters, call on the manager X)
#define NR_TOPIC_PICS_MANAGER_PROTOCOL(OP, X)                                                         \
  OP(std::string, topicPicsManagerSreviceName, (const NROptString& accountId),                        \
     NRTopicPicsManager::topicPicsManagerSreviceName(accountId))                                      \
  OP(void, topicPicsManagerUnregisterService, (const std::shared_ptr<NRManagerConfig>& config),       \
     X->unregisterService(config))                                                                    \
  OP(void, topicPicsManagerRegisterService, (const std::shared_ptr<NRManagerConfig>& config),         \
     X->registerService(config))                                                                      \
  OP(bool, topicPicsManagerHasMoreData, (const NROptString& serviceName),                             \
     X->topicPicsManagerHasMoreData(serviceName))                                                     \
  OP(std::optional<NRTopicPicsList>, topicPicsManagerGetData, (const NROptString& serviceName),       \
     X->topicPicsManagerGetData(serviceName))                                                         \
  OP(void, topicPicsManagerLoadNextPageData, (const NROptString& serviceName),                        \
     X->topicPicsManagerLoadNextPageData(serviceName))                                                \
  OP(void, topicPicsManagerRefreshData, (const NROptString& serviceName),                             \
     X->topicPicsManagerRefreshData(serviceName))

class NRTopicPicsManagerProtocol {
 public:
  virtual ~NRTopicPicsManagerProtocol() = default;
  NR_TOPIC_PICS_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
