#pragma once
// The kept-topic list (the user's subscriptions) and the topics the user
// typed, reached through the logic facade, and the delegate that hears how
// the pages went.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRLogicOperations.h"

class NRDataTopic;

// Every operation is optional (the default does nothing).
class NRSubscribeManagerReportDelegate {
 public:
  virtual ~NRSubscribeManagerReportDelegate() = default;
  // A failed page, with its code (never 0).
  virtual void subscribeManagerDidFailedLoadTopicList(std::int32_t code) {}
  // The number of topics the page carried (repeats included).
  virtual void subscribeManagerDidLoadNextPageWithCount(std::int32_t count) {}
  virtual void subscribeManagerDidLoadHomePageWithCount(std::int32_t count) {}
  virtual void subscribeManagerDidUpdateTotalTopicCount(std::int32_t total) {}
};

using NRSubscribeDelegateRef = std::shared_ptr<NRSubscribeManagerReportDelegate>;
using NRKeptTopicList = std::vector<std::shared_ptr<NRDataTopic>>;

#define NR_SUBSCRIBE_MANAGER_PROTOCOL(OP, X)                                                                 \
  OP(void, subscribeManagerRemoveDelegate, (const NRSubscribeDelegateRef& delegate),                        \
     X->subscribeManagerRemoveDelegate(delegate))                                                           \
  OP(void, subscribeManagerAddDelegate, (const NRSubscribeDelegateRef& delegate), X->subscribeManagerAddDelegate(delegate)) \
  OP(bool, subscribeManagerHasMoreToLoad, (), X->subscribeManagerHasMoreToLoad())                            \
  OP(void, subscribeManagerLoadNextPage, (), X->subscribeManagerLoadNextPage())                              \
  OP(void, subscribeManagerLoadHomePage, (), X->subscribeManagerLoadHomePage())                              \
  OP(NRKeptTopicList, subscribeManagerGetTopicList, (), X->subscribeManagerGetTopicList())                   \
  OP(void, updateUserInputTopics, (const std::vector<std::string>& topics), X->updateUserInputTopics(topics)) \
  OP(std::vector<std::string>, loadUserInputTopics, (), X->loadUserInputTopics())

class NRSubscribeManagerProtocol {
 public:
  virtual ~NRSubscribeManagerProtocol() = default;
  NR_SUBSCRIBE_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
