#pragma once
// NRPrivateMessageIndexManage: the one manager of the private-message
// conversation list. It pages conversations from the server (the
// "getPrivateMsgList" handler stores them in the cache facade's main page
// before the answer arrives), reports to its list delegates, deletes whole
// conversations and owns one NRPrivateMessageSessionManage per partner.
//
// Delegates are held weakly, called in the order they registered. Every list
// or delete request it sends ends in one report: an answer, or code 4 when
// the handler queue cancelled everything; a request cancelled with
// cancelRequest reports nothing. Only answers to its own requests count.
//
// Lifecycle calls of the logic facade: resetManage (account change),
// didResignActive and didBecomeActive. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "logic/NRMessageEngineDelegate.h"
#include "pf/core/Object.h"

class NRBaseRequest;
class NRBaseResponse;
class NRDataPrivateMsgRecord;
class NRDataSimpleAccount;
class NRHandlerBase;
class NRPrivateMessageSessionManage;
namespace pf::core {
struct Notification;
}

class NRPrivateMessageIndexManage : public pf::core::Object {
 public:
  using Handler = std::shared_ptr<NRHandlerBase>;
  using SessionRef = std::shared_ptr<NRPrivateMessageSessionManage>;

  static std::shared_ptr<NRPrivateMessageIndexManage> shareManager();
  // Replaces the shared manager (tests) and returns the one it replaced.
  static std::shared_ptr<NRPrivateMessageIndexManage> setSharedManager(std::shared_ptr<NRPrivateMessageIndexManage> m);
  // A manager observing its answers.
  static std::shared_ptr<NRPrivateMessageIndexManage> create();
  ~NRPrivateMessageIndexManage() override;

  // ---- List paging ---------------------------------------------------------------
  Handler refreshData(std::int32_t pageSize, const pf::core::ObjectRef& context);
  // With no cached conversation the request of refreshData; null when the
  // oldest cached conversation has no message.
  Handler getMoreData(std::int32_t pageSize, const pf::core::ObjectRef& context);
  std::int32_t loadCacheData(std::int32_t count, const pf::core::ObjectRef& context);
  std::int32_t getCount();
  std::shared_ptr<NRDataPrivateMsgRecord> getMsgRecordByIndex(std::int32_t index);
  void cancelRequest(const Handler& handler);
  Handler getMsgListWithNavigation(std::uint8_t navigation, std::int32_t pageSize, std::int64_t refTime,
                                   std::int64_t refMsgId, std::int64_t refEndId, const pf::core::ObjectRef& context);

  // ---- Conversations and partners ---------------------------------------------------
  Handler deleteMessageIndex(const NROptString& partnerId);
  SessionRef getSessionManageWithHostId(const NROptString& accountId);
  SessionRef getSessionManageWithSimpleAcct(const std::shared_ptr<NRDataSimpleAccount>& account);
  std::int32_t getSessionDataCountWithHostId(const NROptString& hostId);
  std::int32_t loadCacheSessionData(std::int32_t count, const NROptString& hostId, const pf::core::ObjectRef& context);
  Handler getMoreSessionData(std::int32_t pageSize, const NROptString& hostId, const pf::core::ObjectRef& context);
  Handler refreshSessionData(std::int32_t pageSize, const NROptString& hostId, const pf::core::ObjectRef& context);
  bool isCanRefreshSessionData(const NROptString& hostId);
  void updateSessionManageDict();
  // Drops the conversation from the list and the store; the store's result.
  int removeSessionByAccoundId(const NROptString& accountId);
  // The managers by upper-case partner id.
  const std::map<std::string, SessionRef>& sessionManageDic() const { return sessionManageDic_; }

  // ---- Delegates and lifecycle -----------------------------------------------------------
  void setEngineDelegate(const NRMessageEngineDelegateRef& delegate);
  void removeEngineDelegate(const NRMessageEngineDelegateRef& delegate);
  // The member being called at the moment (null outside a report).
  NRMessageEngineDelegateRef delegate() const { return delegate_.lock(); }
  void notifyReloadDataForMainPage();
  void didBecomeActive();
  void didResignActive();
  void didEnterBackGround();
  // Drops every conversation manager (account change); the delegates stay.
  // Then asks about the account's unanswered sends when its conversations
  // are in memory (else once they are: kNotificationForPrivateMsgsLoadedFromStore).
  void resetManage();
  // Each conversation holding a message sent here whose answer never came
  // (a kill, a crash, a lost display) reads its newest page from the service
  // before such a message is offered again.
  void askAboutUnansweredSends();

  // Answers (called by the notification and the delete request).
  void processNotification(const pf::core::Notification& notification);
  void deleteMessageIndexNotify(const std::shared_ptr<NRBaseResponse>& response);

 private:
  NRPrivateMessageIndexManage();
  void start();
  template <class F>
  void report(F call);
  bool takePending(const std::shared_ptr<NRBaseRequest>& request);
  void allRequestsCancelled();
  // `removed`: the store's result of removing a conversation the server
  // deleted (kNRStoreOk when nothing was removed).
  void deleteFinished(const NROptString& partnerId, std::int32_t code, int removed = 0);
  // Tells the delegates a refused write of a conversation's deletion (and a
  // deletion told so that ends kept after all).
  void tellIfDeletionNotStored(const std::string& partnerKey, int storeResult, bool deleted, bool ended);

  std::map<std::string, SessionRef> sessionManageDic_;
  // The account (lower case) current when the first conversation of
  // sessionManageDic_ was made: the one they belong to.
  std::string sessionsAccount_;
  std::vector<std::weak_ptr<NRMessageEngineDelegate>> deleagateArray_;
  std::weak_ptr<NRMessageEngineDelegate> delegate_;
  // Requests sent and not yet answered, with their handlers.
  std::vector<std::pair<std::shared_ptr<NRBaseRequest>, std::weak_ptr<NRHandlerBase>>> pending_;
  // Conversations (upper-case partner ids) whose deletion was told as not
  // kept by the store.
  std::set<std::string> toldDeletionNotStored_;
};
