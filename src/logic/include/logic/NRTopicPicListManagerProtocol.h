#pragma once
// The picture messages of one topic in a picture album, as screens reach them
// through the logic facade, and the delegate that hears how a page went.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"
#include "pf/core/Object.h"

class NRManagerConfig;

// Called on every delegate registered under the list's service name; the
// context is that name. All three are optional.
class NRTopicPicListManagerDelegate {
 public:
  virtual ~NRTopicPicListManagerDelegate() = default;
  // `errCode` is never 0; `isRefresh` says whether the first page failed.
  virtual void topicPicListManagerDidFailedLoadListWithErrCode(std::int32_t errCode, bool isRefresh,
                                                              const std::string& serviceName) {}
  virtual void topicPicListManagerDidLoadMsgListWithContext(const std::string& serviceName) {}
  virtual void topicPicListManagerDidRefreshMsgListWithContext(const std::string& serviceName) {}
};

// The display records (NRDataMsgRecord) of a list, in server order.
using NRTopicPicList = std::vector<pf::core::ObjectRef>;

// (result, operation, parameters, call on the manager X)
#define NR_TOPIC_PIC_LIST_MANAGER_PROTOCOL(OP, X)                                                      \
  OP(std::string, topicPicListManagerSreviceName, (std::int64_t topicId, const NROptString& customName), \
     NRTopicPicListManager::topicPicListManagerSreviceName(topicId, customName))                       \
  OP(void, topicPicListManagerUnregisterService, (const std::shared_ptr<NRManagerConfig>& config),     \
     X->unregisterService(config))                                                                     \
  OP(void, topicPicListManagerRegisterService, (const std::shared_ptr<NRManagerConfig>& config),       \
     X->registerService(config))                                                                       \
  OP(bool, topicPicListManagerHasMoreData, (const NROptString& serviceName),                           \
     X->topicPicListManagerHasMoreData(serviceName))                                                   \
  OP(std::optional<NRTopicPicList>, topicPicListManagerGetData, (const NROptString& serviceName),      \
     X->topicPicListManagerGetData(serviceName))                                                       \
  OP(void, topicPicListManagerLoadNextPageData, (const NROptString& serviceName),                      \
     X->topicPicListManagerLoadNextPageData(serviceName))                                              \
  OP(void, topicPicListManagerRefreshData, (const NROptString& serviceName),                           \
     X->topicPicListManagerRefreshData(serviceName))

class NRTopicPicListManagerProtocol {
 public:
  virtual ~NRTopicPicListManagerProtocol() = default;
  NR_TOPIC_PIC_LIST_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
