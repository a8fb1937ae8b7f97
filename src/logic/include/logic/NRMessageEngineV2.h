#pragma once
// NRMessageEngineV2: serves one timeline list, named by a MsgTypeParam and
// a host account (NRMessageManager makes and keeps the engines). The list's
// records live in the page cache of NRUnityCacheManager under the engine's
// page parameter; the engine builds the "getMsgList" requests of a refresh
// (newer messages, navigation 0) and a load-more (older messages,
// navigation 1) and reports each reply, which the message-list handler has
// already merged into the page cache, to its delegate.
//
// Every request the engine sends ends in exactly one delegate call:
// refreshDataFinish / getMoreDataFinish with the command's ret, or
// systemError with the code of a failure (the classified commomErrorType,
// else the envelope's non-zero iRet, else -10005 when the reply carried no
// response), or systemError(kNRCommonErrorCancelled) when the handler queue
// cancelled every request. A request the caller cancels with its token is
// not reported. A load-more leaves the page cache as it was unless its page
// arrived, so a failed load-more is asked again from the same place.
//
// Accounts: the page caches hold the current account's lists. An engine of
// another host account reads nothing from them, sends nothing (refresh and
// load-more return null) and takes no just-posted message; its reply name
// carries its host, so engines of two accounts never hear each other.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "foundation/MsgTypeParam.h"
#include "logic/NRMessageEngineDelegate.h"
#include "pf/core/Object.h"

class NRDataMsgRecord;
class NRBaseResponse;
class NRHandlerBase;
namespace pf::core {
struct Notification;
}

class NRMessageEngineV2 : public pf::core::Object {
 public:
  // Where a successful refresh of a list of kind 0, 2, 3 or 4 hands the
  // reply's unread amounts (home, mentions, private messages, new
  // followers; a negative amount leaves its counter alone). Set by the
  // unread counters; without one the amounts are dropped.
  using UnreadAmountsHandler =
      std::function<void(std::int32_t home, std::int32_t atme, std::int32_t direct, std::int32_t follower)>;
  static void setUnreadAmountsHandler(UnreadAmountsHandler handler);

  // Makes an engine for the key and the reply notification name and starts
  // observing that name; hostId is the current account.
  static std::shared_ptr<NRMessageEngineV2> initWithMsgTypeParam(const MsgTypeParam& param,
                                                                 const std::string& notifyName);

  ~NRMessageEngineV2() override;

  // ---- Requests -------------------------------------------------------------

  // Everything newer than the newest server message shown.
  std::shared_ptr<NRHandlerBase> refreshData(std::int32_t pageSize, const pf::core::ObjectRef& context);
  // The page older than the oldest shown message; null when nothing is shown.
  std::shared_ptr<NRHandlerBase> getMoreData(std::int32_t pageSize, const pf::core::ObjectRef& context);
  std::shared_ptr<NRHandlerBase> getMsgListWithNavigation(std::uint8_t navigation, std::int32_t pageSize,
                                                          std::int64_t refTime, std::int64_t refMsgId,
                                                          std::int64_t refEndId, std::int64_t refEndTime,
                                                          const pf::core::ObjectRef& context);

  // ---- The list (the page cache) ----------------------------------------------

  std::int32_t loadCacheData(std::int32_t pageSize);
  std::int32_t getCount();
  std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(std::int32_t index);
  std::vector<std::shared_ptr<NRDataMsgRecord>> listOfMsgRecordForDataSource();
  void cleanupMsgMemCache();
  // The ids the page cache dropped; the engine keeps nothing per message.
  void cleanupMsgData(const std::vector<std::int64_t>& msgIds);

  // ---- Replies ----------------------------------------------------------------

  void processNotification(const pf::core::Notification& notification);

  // ---- Key and delegate ---------------------------------------------------------

  std::uint8_t msgType() const { return pageTypeParam_.timeLineType; }
  std::uint8_t msgContentType() const { return pageTypeParam_.msgContentType; }
  std::uint8_t msgSubType() const { return pageTypeParam_.msgSubType; }
  std::int64_t msgGroupId() const { return pageTypeParam_.msgGroupId; }
  const MsgTypeParam& pageTypeParam() const { return pageTypeParam_; }
  const std::string& notifyName() const { return notifyName_; }
  const NROptString& hostId() const { return hostId_; }
  void setHostId(NROptString hostId) { hostId_ = std::move(hostId); }
  NRMessageEngineDelegateRef delegate() const { return delegate_.lock(); }
  void setDelegate(const NRMessageEngineDelegateRef& delegate) { delegate_ = delegate; }

  // Whether the engine's host is the account whose lists the page caches
  // hold (account ids compare without regard to case).
  bool servesCurrentAccount() const;

 protected:
  NRMessageEngineV2(const MsgTypeParam& param, std::string notifyName);
  // Starts observing; subclasses add their own names.
  virtual void startObserving();

 private:
  struct Pending {
    std::shared_ptr<NRHandlerBase> handler;
    const void* request = nullptr;
  };

  // Reports the requests that got no reply because every request was cancelled.
  void allRequestsCancelled();
  void reportCancelled(const std::vector<std::shared_ptr<NRHandlerBase>>& handlers);
  void onMsgDeleted(const pf::core::Notification& notification);
  void report(const std::shared_ptr<NRBaseResponse>& response);

  MsgTypeParam pageTypeParam_;
  std::string notifyName_;
  NROptString hostId_;
  std::weak_ptr<NRMessageEngineDelegate> delegate_;
  std::vector<Pending> pending_;
};
