#pragma once
// NRTopicMsgListViewManager: the message list of one topic for one screen,
// paged with the command "getTopicMsgList" and the opaque page reference
// that the server returns.
//
// One instance per (request context, topic name), kept for the life of the
// process in a registry under a lock; the key is the context's value in
// decimal followed by the topic name ("1234abc"). The topic page and the
// subscriptions page showing the same topic thus have separate lists.
//
// Replies arrive as "NotificationOfGetMsgListForGetHotTopicMsgList", which
// every instance observes; an instance takes only replies to requests it
// sent itself, and tells them only to its screens whose identity is the
// request's context. Each request ends in exactly one call to them: a page,
// or a failure with a code that is never 0 (-10005 when nothing says what
// failed, also for a request that a cancel-all ended). A failed page leaves
// the list, the page reference and has-more as they were (a failed refresh
// too), so a load-more after it continues from the last page shown. A
// message deleted anywhere ("kMsgDeleteCommonNotification") leaves the
// list; the user's own new post that names the topic ("#name#",
// "NotificationForAddForgedMsg") leads it. Whether the user keeps the topic
// comes with each page, and follows a keep or let-go made meanwhile.
//
// Main thread only (the registry lock aside).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRTopicMsgListManagerProtocol.h"
#include "pf/core/Object.h"

class NRBaseRequest;
class NRBaseResponse;
class NRHandlerBase;
namespace pf::core {
class Value;
}

// The reply notification of every topic list request.
inline constexpr const char* kNotificationOfGetHotTopicMsgList = "NotificationOfGetMsgListForGetHotTopicMsgList";

class NRTopicMsgListViewManager : public pf::core::Object {
 public:
  static constexpr std::int32_t kDefaultPageSize = 30;

  // The instance of (context, topic name), made when missing. A missing
  // context counts as 0, a missing name as "".
  static std::shared_ptr<NRTopicMsgListViewManager> shareManagerWithTopicName(const NROptString& topicName,
                                                                              const NRContextNumberRef& requestContext);
  // The registry key of (context, topic name).
  static std::string keyFor(const NROptString& topicName, const NRContextNumberRef& requestContext);
  static std::size_t registeredManagerCount();
  // Drops every instance (tests).
  static void removeAllManagers();
  // The topic was kept (or let go) with the service's consent: every list of
  // the topic says so until its next page brings the service's word.
  static void topicKeptChanged(const std::string& topicName, bool kept);

  NRTopicMsgListViewManager(NROptString topicName, std::int64_t contextValue);
  ~NRTopicMsgListViewManager() override;

  // Removes the screen if present, then appends it; null does nothing.
  void addDelegate(const NRTopicMsgListDelegateRef& delegate);
  // Removes the screen; the instance and its list stay.
  void removeDelegate(const NRTopicMsgListDelegateRef& delegate);

  // A first page of `pageSize` (kept for later pages); cancels the requests
  // in flight.
  void topicMsgListViewManagerRefreshData(std::int32_t pageSize, const NRContextNumberRef& requestContext);
  // The page after the last one shown. A request in flight is not
  // cancelled.
  void topicMsgListViewManagerGetMoreData(const NRContextNumberRef& requestContext);
  NRTopicMsgList topicMsgListViewManagerGetDataSource() const { return dataSource_; }
  bool topicMsgListViewManagerIsKept() const { return isTopicKept_; }

  const NROptString& topicName() const { return topicName_; }
  std::int64_t contextValue() const { return contextValue_; }
  bool hasMore() const { return hasMore_; }
  std::int32_t pageSize() const { return pageSize_; }
  const NROptBytes& refData() const { return refData_; }
  // The latest request in flight, or null.
  std::shared_ptr<NRHandlerBase> netWorkRequest() const;
  std::size_t requestsInFlight() const { return pending_.size(); }
  std::vector<NRTopicMsgListDelegateRef> delegates() const;

 private:
  struct Pending {
    std::shared_ptr<NRHandlerBase> token;
    std::shared_ptr<NRBaseRequest> request;
    std::uint8_t navigation = 0;
    NRContextNumberRef context;
  };

  void observe();
  void getMsgList(std::uint8_t navigation, const NRContextNumberRef& requestContext);
  void cancelAll();
  void topicListNotify(const std::shared_ptr<NRBaseResponse>& response);
  void allRequestsCancelled();
  std::vector<NRTopicMsgListDelegateRef> receivers(const NRContextNumberRef& context) const;
  void reportFailure(const Pending& pending, std::int32_t code) const;
  void messageDeleted(const pf::core::Value& object);
  void messageSent(const pf::core::Value& object);

  NROptString topicName_;
  std::int64_t contextValue_;
  NRTopicMsgList dataSource_;
  std::vector<std::weak_ptr<NRTopicMsgListViewManagerDelegate>> delegates_;
  std::vector<Pending> pending_;
  bool hasMore_ = true;
  std::int32_t pageSize_ = kDefaultPageSize;
  NROptBytes refData_;
  bool isTopicKept_ = false;
};
