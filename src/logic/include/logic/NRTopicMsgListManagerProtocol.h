#pragma once
// The topic message-list operations that screens reach through the logic
// facade, and the delegate that hears how a page went.
//
// A topic list belongs to one topic name and one screen: the screen's
// request context is the number the screen names for itself
// (requestContextValue; its address unless it gives a number of its own,
// such as a serial number that a later screen at the same address cannot
// share), which it passes with its data operations; the facade asks the
// delegate for the same number when it registers or removes it, so both
// reach the same list.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/DataModel.h"
#include "logic/NRContextNumber.h"
#include "logic/NRLogicOperations.h"

class NRDataMsgRecord;

// Told how a page of a topic went. Every operation is optional (the default
// does nothing).
class NRTopicMsgListViewManagerDelegate {
 public:
  virtual ~NRTopicMsgListViewManagerDelegate() = default;
  virtual void topicMsgListViewManagerDidLoadDataFailed(std::int32_t code) {}
  virtual void topicMsgListViewManagerDidRefreshDataFailed(std::int32_t code) {}
  virtual void topicMsgListViewManagerDidRefreshDataSucceed(bool hasMore) {}
  virtual void topicMsgListViewManagerDidLoadDataSucceed(bool hasMore) {}
  // The number that names this screen in its requests.
  virtual std::int64_t requestContextValue() const { return NRContextNumber::identityOf(this); }
};

using NRTopicMsgListDelegateRef = std::shared_ptr<NRTopicMsgListViewManagerDelegate>;
using NRTopicMsgList = std::vector<std::shared_ptr<NRDataMsgRecord>>;

// The request context of a screen: the number it names itself by.
inline NRContextNumberRef NRTopicRequestContextOf(const NRTopicMsgListViewManagerDelegate* screen) {
  return NRContextNumber::make(screen ? screen->requestContextValue() : 0);
}

// (result, operation, parameters, call). X is the list of (topicName,
// requestContext); registering and removing a delegate find the list of
// (topicName, the delegate's own context) themselves.
#define NR_TOPIC_MSG_LIST_MANAGER_PROTOCOL(OP, X)                                                                     \
  OP(NRTopicMsgList, topicMsgListViewManagerGetDataSource,                                                            \
     (const NROptString& topicName, const NRContextNumberRef& requestContext),                                        \
     X->topicMsgListViewManagerGetDataSource())                                                                       \
  OP(bool, topicMsgListViewManagerIsKept, (const NROptString& topicName, const NRContextNumberRef& requestContext),   \
     X->topicMsgListViewManagerIsKept())                                                                              \
  OP(void, topicMsgListViewManagerGetMoreData,                                                                        \
     (const NROptString& topicName, const NRContextNumberRef& requestContext),                                        \
     X->topicMsgListViewManagerGetMoreData(requestContext))                                                           \
  OP(void, topicMsgListViewManagerRefreshData,                                                                        \
     (std::int32_t pageSize, const NROptString& topicName, const NRContextNumberRef& requestContext),                 \
     X->topicMsgListViewManagerRefreshData(pageSize, requestContext))                                                 \
  OP(void, topicMsgListManagerRemoveDelegate,                                                                         \
     (const NRTopicMsgListDelegateRef& delegate, const NROptString& topicName),                                       \
     NRTopicMsgListViewManager::shareManagerWithTopicName(topicName, NRTopicRequestContextOf(delegate.get()))         \
         ->removeDelegate(delegate))                                                                                  \
  OP(void, topicMsgListManagerAddDelegate, (const NRTopicMsgListDelegateRef& delegate, const NROptString& topicName), \
     NRTopicMsgListViewManager::shareManagerWithTopicName(topicName, NRTopicRequestContextOf(delegate.get()))         \
         ->addDelegate(delegate))

class NRTopicMsgListManagerProtocol {
 public:
  virtual ~NRTopicMsgListManagerProtocol() = default;
  NR_TOPIC_MSG_LIST_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
