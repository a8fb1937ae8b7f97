#pragma once
// Keeping and un-keeping a topic, reached through the logic facade; only the
// screen that asked (by its request context) hears the outcome.

#include <cstdint>
#include <memory>
#include <string>

#include "logic/NRContextNumber.h"
#include "logic/NRLogicOperations.h"

class NRKeepTopicManagerDelegate {
 public:
  virtual ~NRKeepTopicManagerDelegate() = default;
  // With the failure code (never 0).
  virtual void keepTopicManagerOperationFailed(std::int32_t code) {}
  virtual void keepTopicManagerOperationSucceed(const std::string& topicName, std::uint64_t topicId) {}
  // The number that names this screen in its requests (its address unless
  // it gives a number of its own).
  virtual std::int64_t requestContextValue() const { return NRContextNumber::identityOf(this); }
};

using NRKeepTopicDelegateRef = std::shared_ptr<NRKeepTopicManagerDelegate>;

#define NR_KEEP_TOPIC_MANAGER_PROTOCOL(OP, X)                                                              \
  OP(void, keepTopicManagerRemoveDelegate, (const NRKeepTopicDelegateRef& delegate),                      \
     X->keepTopicManagerRemoveDelegate(delegate))                                                         \
  OP(void, keepTopicManagerSetDelegate, (const NRKeepTopicDelegateRef& delegate), X->keepTopicManagerSetDelegate(delegate)) \
  OP(void, keepTopicManagerAddOrRemoveWithTopicId,                                                        \
     (std::uint64_t topicId, const std::string& topicName, std::uint8_t oprType,                          \
      const NRContextNumberRef& requestContext),                                                          \
     X->keepTopicManagerAddOrRemoveWithTopicId(topicId, topicName, oprType, requestContext))

class NRKeepTopicManagerProtocol {
 public:
  virtual ~NRKeepTopicManagerProtocol() = default;
  NR_KEEP_TOPIC_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
