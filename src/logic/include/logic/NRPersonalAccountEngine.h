#pragma once
// NRPersonalAccountEngine: one profile list of an account's messages
// ("getMsgList", served by the message-list handler): flag 1 its
// broadcasts (10 a page), flag 2 its pictures (30 a page). A first page
// replaces the list, a further page is appended after it. A failed page
// leaves the list as it was and is told with its code; a page that a
// cancel-all ended is told as -10005 on a later turn. A deleted message
// leaves the list, and every delegate is told to reload.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/DataModel.h"
#include "logic/NRBaseEngine.h"

namespace pf::core {
struct Notification;
}
class NRBaseResponse;
class NRDataMsgRecord;
class NRHandlerBase;

inline constexpr const char* kNotificationOfGetMsgListForSendtoother = "NotificationOfGetMsgListForSendtoother";

class NRPersonalAccountEngine : public NRBaseEngine {
 public:
  // An engine observing its replies (what the manager makes).
  static std::shared_ptr<NRPersonalAccountEngine> initWithFlag(const pf::core::Value& flag);

  explicit NRPersonalAccountEngine(const pf::core::Value& flag);
  ~NRPersonalAccountEngine() override;

  std::shared_ptr<NRHandlerBase> broadcastManagerRefreshMsgList(const NROptString& accountId);
  std::shared_ptr<NRHandlerBase> broadcastManagerLoadMsgList(const NROptString& accountId);
  std::shared_ptr<NRHandlerBase> requestMsgList(const NROptString& accountId, bool isLoadMore,
                                                const std::shared_ptr<NRDataMsgRecord>& lastDataMsgRecord);
  const std::vector<pf::core::ObjectRef>& broadcastManagerGetBroadcastList() const { return cacheArray(); }
  void cancelRequest();

  std::int32_t requestType() const { return requestType_; }
  const std::string& notificationName() const { return notificationName_; }
  const std::shared_ptr<NRHandlerBase>& networkRequest() const { return networkRequest_; }

 private:
  void observe();
  void processSendtootherNotification(const std::shared_ptr<NRBaseResponse>& response);
  void onDeleteCommonMsgNotification(const pf::core::Value& object);
  // kNotificationForAccountFaceSaved: the account's slots in the records held
  // take the new face; nobody is told (the save step posts the notice).
  void onAccountFaceSaved(const pf::core::Notification& notification);
  void allRequestsCancelled();
  void reportFailure(const std::string& accountId, std::int32_t code);

  std::int32_t requestType_ = 0;
  std::string notificationName_;
  std::shared_ptr<NRHandlerBase> networkRequest_;
};
