#pragma once
// NRPrivateMsgCacher: one private-message page in memory.
//
// Two kinds of page: the conversation list (page type 14, one entry per
// partner: a message of that conversation with the partner's user) and one
// conversation (page type 15, the messages exchanged with one partner, newest
// first, keyed by the partner's upper-case account id in `sessionId`).
//
// The page keeps the raw messages (the list written to the store), the
// display records newest first with how many of them the screen shows, gap
// marks on records below which messages are missing, the partners seen and
// the short accounts of each received page under the page's group id.
//
// Send states of a message (raw `msgState` and record `msgState`): 0 received
// from the server, 1 sending, 2 failed, 3 sent and confirmed. Messages in
// state 1 or 2 exist only on this device; no trim, merge or save drops them.
//
// Every operation holds the page's own recursive lock for its whole run,
// store calls included (lock order: cache facade, page cache, store).

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "pf/core/Lock.h"
#include "pf/core/Object.h"
#include "storage/NRPersistentStoreForPrivateMsg.h"  // NRPrivateMessageList, NRPrivateSimpleAcctDict, ...

class NRDataPrivateMessage;
class NRDataPrivateMsgRecord;
class NRDataPrivateUser;
class NRDataSimpleAccount;
class NRPersistentStore;

using NRPrivateMsgRecordList = NRList<std::shared_ptr<NRDataPrivateMsgRecord>>;

class NRPrivateMsgCacher : public pf::core::Object {
 public:
  static constexpr std::int32_t kMainPageType = 14;
  static constexpr std::int32_t kSessionPageType = 15;

  static constexpr std::int32_t kMsgStateReceived = 0;
  static constexpr std::int32_t kMsgStateSending = 1;
  static constexpr std::int32_t kMsgStateFailed = 2;
  static constexpr std::int32_t kMsgStateSent = 3;

  // Records kept after a refresh.
  static constexpr std::int32_t kMaxRecordsForMainPage = 100;
  static constexpr std::int32_t kMaxRecordsForSessionPage = 200;
  // Raw messages kept after each merge (the list that is saved).
  static constexpr std::int32_t kMaxMsgsForMainPage = 20;
  static constexpr std::int32_t kMaxMsgsForSessionPage = 50;
  // Received conversation messages of a type above this never enter the page.
  static constexpr std::int8_t kMaxSessionMsgType = 30;
  // The end of a range without an end.
  static constexpr std::int64_t kOpenEndMsgId = std::numeric_limits<std::int64_t>::max();
  static constexpr std::int32_t kOpenEndMsgTime = std::numeric_limits<std::int32_t>::max();

  // Posted (synchronously, with the page's lock held) when records leave the
  // page: object null, user info {kKeyForSessionIdOfSessionPage: sessionId,
  // kKeyForDelMsgIdSetOfSessionPage: the ids, ascending and unique}. The
  // user info of the conversation list (no sessionId) is empty.
  static constexpr const char* kNotificationForDeletePrivateMsgInCache = "NotificationForDeletePrivateMsgInCache";
  static constexpr const char* kKeyForSessionIdOfSessionPage = "KeyForSessionIdOfSessionPage";
  static constexpr const char* kKeyForDelMsgIdSetOfSessionPage = "KeyForDelMsgIdSetOfSessionPage";

  NRPrivateMsgCacher();
  ~NRPrivateMsgCacher() override;
  NRPrivateMsgCacher(const NRPrivateMsgCacher&) = delete;
  NRPrivateMsgCacher& operator=(const NRPrivateMsgCacher&) = delete;

  // ---- Page parameter (set once by the facade) -------------------------------

  void setPageType(std::int32_t pageType);
  std::int32_t pageType() const;
  // The partner of a conversation page, upper case; absent for the list.
  void setSessionId(NROptString sessionId);
  NROptString sessionId() const;
  // The first record / raw message of the last refresh that brought any.
  std::shared_ptr<NRDataPrivateMsgRecord> newestRefreshMsgRecord() const;
  std::shared_ptr<NRDataPrivateMessage> newestRefreshMsgData() const;

  // ---- Merging server answers ---------------------------------------------------

  // The newest page. `hasGapEnd` false: messages are missing below the
  // page's last message. A null or empty list changes nothing and leaves
  // `retNewMsgCnt` unwritten; otherwise it gets the number of messages taken.
  void saveDataToCacheForRefresh(const NRPrivateMessageList& msgList, const NRPrivateUserList& privateUserList,
                                 const NRSimpleAccountList& simpleAcctList, bool hasGapEnd,
                                 std::int32_t requestPageSize, std::int32_t* retNewMsgCnt);
  // A further page below the record `refMsgId`, bounded by `refEndMsgId`
  // (kOpenEndMsgId for none). A null or empty list makes the records counted
  // by the last cache page read visible and clears the reference's gap mark.
  void saveDataToCacheForGetMore(const NRPrivateMessageList& msgList, const NRPrivateUserList& privateUserList,
                                 const NRSimpleAccountList& simpleAcctList, bool hasGapEnd,
                                 std::int32_t requestPageSize, std::int64_t refMsgId, std::int64_t refEndMsgId,
                                 std::int32_t* retNewMsgCnt);

  // ---- Reading -------------------------------------------------------------------

  // The next page below `refMsgId` (the last visible record). False when an
  // out-parameter is null, the visible count is above the number of records,
  // or the page stops at a gap with nothing cached after it. True with a
  // count below the page size: the server must be asked for the rest after
  // the begin id, up to the end id (kOpenEndMsgId for none). True with a
  // count equal to the page size: the records were made visible.
  bool getNextPageMsgFromCache(std::int32_t requestPageSize, std::int64_t refMsgId, std::int32_t* retMsgCnt,
                               bool* retIsHasGap, std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                               std::int64_t* retRefEndId, std::int32_t* retRefEndTime);
  // Shows the first `count` records (fewer when fewer are cached).
  void loadFirstPageMsgFromCache(std::int32_t count);
  // The newest record received from the service (shown or not): where a
  // refresh's page is to reach. Null when none is held.
  std::shared_ptr<NRDataPrivateMsgRecord> newestReceivedMsgRecord() const;

  std::int32_t numbersOfMsgRecordForDataSource() const;
  std::int32_t totalMsgRecordCnt() const;
  // Null outside the visible records.
  std::shared_ptr<NRDataPrivateMsgRecord> msgRecordForCurIndex(std::int32_t index) const;
  std::shared_ptr<NRDataPrivateMsgRecord> lastMsgRecordForDataSource() const;
  // The records the last cache page read and its merge made visible.
  NRPrivateMsgRecordList msgRecordListOfNewAddForGetMore() const;
  // Null outside the raw list / when no raw message has the id.
  std::shared_ptr<NRDataPrivateMessage> msgDataForCurIndex(std::int32_t index) const;
  std::shared_ptr<NRDataPrivateMessage> msgDataForMsgId(std::int64_t msgId) const;

  // ---- Sending (conversation) ----------------------------------------------------

  // Puts a message being sent on top; each argument may be null.
  void insertMsgRecordForSending(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                 const std::shared_ptr<NRDataPrivateMessage>& msgData,
                                 const std::shared_ptr<NRDataPrivateUser>& privateUser);
  // The raw message's new state; with state 3 it takes the server's id.
  // Records are left to the caller.
  void updateMsgStateForSendMsg(std::int64_t msgId, std::int32_t msgState, std::int64_t realMsgId);
  // The uploaded picture of a message being sent.
  void updateImageUrlsForSendMsg(std::int64_t msgId, const std::string& imageUrl);

  // ---- Conversation-list upkeep -----------------------------------------------------

  // A conversation's newest record and raw message (either may be null).
  void updateMsgRecordAndDataForMainPage(const std::shared_ptr<NRDataPrivateMsgRecord>& record,
                                         const std::shared_ptr<NRDataPrivateMessage>& msgData,
                                         const std::string& sessionId);
  void updateUnredMsgCntForMsgRecord(std::int32_t unreadCount, const std::string& sessionId);
  void removeRecordForMainPage(const std::string& sessionId);
  // The partners of the records, as stored (not upper-cased).
  std::set<std::string> accoutIdSetForMainPage() const;
  void updatePrivateMsgDataForMsgList(const std::shared_ptr<NRDataPrivateMessage>& msgData,
                                      const std::string& sessionId);
  // Records newest first (equal times keep their order).
  void sortMsgRecordsList();

  // ---- Conversation upkeep ------------------------------------------------------------

  // Removes the records at `positions` and, for each id, the first raw
  // message with that id. Positions outside the records are ignored.
  void removeMsgRecordAndData(const std::set<std::int32_t>& positions, const std::set<std::int64_t>& delMsgIdSet);
  // A conversation page the server answered a refresh with covers every
  // message from its oldest one (`oldestAnswered`; none: the answer reached
  // the conversation's start) up: a delivered message in that span that the
  // answer does not list was deleted for this account elsewhere (another
  // client of it) and leaves, record and raw message. Messages of this device
  // the server does not list yet stay. Returns how many records left.
  std::int32_t removeMsgsTheServerNoLongerLists(const std::set<std::int64_t>& answeredIds,
                                                std::optional<std::int64_t> oldestAnswered);
  // Messages whose deletion the server was asked for (`leaving`) stay in
  // view until it answers but are no longer written to the store, so a
  // program that ends before the answer does not show them again; the end
  // of the deletion (`leaving` false) writes them again when they are still
  // here. Marks the page changed.
  void setMsgsLeaving(const std::set<std::int64_t>& ids, bool leaving);
  // The ids setMsgsLeaving holds, and the newest raw message not among them
  // (null when none is left).
  std::set<std::int64_t> leavingMsgIds() const;
  std::shared_ptr<NRDataPrivateMessage> newestKeptMsgData() const;
  // The whole conversation is being deleted (`leaving`): none of its
  // messages is written to the store until the deletion ends; then they are
  // written again when they are still here. Marks the page changed.
  void setAllLeaving(bool leaving);

  // ---- Conversation list: deletions under way ------------------------------------------

  // The conversation with `sessionId` is being deleted (`leaving`): it stays
  // in view but its entry is not written to the store until the deletion
  // ends; then it is written again when it is still here.
  void setPartnerLeaving(const std::string& sessionId, bool leaving);
  // Messages of the conversation with `sessionId` are being deleted
  // (`leavingIds`; empty once no deletion is under way): an entry that is
  // one of them is stored as `keptInstead`, the newest message of the
  // conversation still kept (null: the entry is not stored), so that a
  // program ended before the answer lists the conversation with it.
  void setPartnerMsgsLeaving(const std::string& sessionId, const std::set<std::int64_t>& leavingIds,
                             const std::shared_ptr<NRDataPrivateMessage>& keptInstead);

  // ---- Store (a null store loads nothing and saves nothing) ---------------------------

  void loadLocalDataToCacheForMainPage(const std::shared_ptr<NRPersistentStore>& store);
  void loadLocalDataToCacheForSessionPage(const std::shared_ptr<NRPersistentStore>& store);
  // Returns the partners of the saved list (as stored): the conversations to
  // save next. `result`, when given, gets the store's result (kNRStoreOk when
  // nothing changed); a page the store refused stays marked changed, so the
  // next save writes it again.
  std::set<std::string> saveDataToLocalForMainPage(const std::shared_ptr<NRPersistentStore>& store,
                                                   int* result = nullptr);
  int saveDataToLocalForSessionPage(const std::shared_ptr<NRPersistentStore>& store);

  // Whether `copy`, listed by the service as sent by the user, is the post of
  // the message `local` of this device: a text with the same words written
  // no earlier than it (give or take the clocks' difference), or a picture
  // at the address its upload was given.
  static bool isServiceCopyOf(const NRDataPrivateMessage& copy, const NRDataPrivateMessage& local);

  // ---- State, for the facade's diagnostics and for tests -----------------------------

  NRPrivateMsgRecordList allMsgRecords() const;
  NRPrivateMessageList allMsgData() const;
  std::vector<std::int64_t> gapMarkedMsgIds() const;
  bool hasGapMark(std::int64_t msgId) const;
  // The cached partner; any letter case.
  std::shared_ptr<NRDataPrivateUser> privateUserForAccountId(const std::string& accountId) const;
  std::vector<std::string> privateUserKeys() const;
  NRPrivateSimpleAcctDict simpleAcctDict() const;
  bool isMsgListUpdate() const;

 private:
  using Records = std::vector<std::shared_ptr<NRDataPrivateMsgRecord>>;
  using Messages = std::vector<std::shared_ptr<NRDataPrivateMessage>>;
  using Users = std::vector<std::shared_ptr<NRDataPrivateUser>>;

  bool isSessionPage() const { return pageType_ == kSessionPageType; }
  bool isMainPage() const { return pageType_ == kMainPageType; }
  bool isMarked(std::int64_t msgId) const { return gapInfo_.count(msgId) != 0; }
  // `serverOnly`: a message of the service (a message of this device carries
  // a serial of its own as its id, which may equal one of the service's).
  std::int32_t recordIndexForMsgId(std::int64_t msgId, bool serverOnly = false) const;
  std::int32_t msgIndexForMsgId(std::int64_t msgId, bool serverOnly = false) const;
  std::int32_t recordIndexForPartner(const std::string& accountId) const;
  std::int32_t msgIndexForPartner(const std::string& accountId) const;
  // The service's ids of the records held (not those of this device);
  // `receivedOnly`: of the records received from it (not the sends of this
  // device it confirmed).
  std::set<std::int64_t> heldServerIds(bool receivedOnly = false) const;
  // The first record received from the service at or after `from`; -1 when none.
  std::int32_t receivedRecordIndexFrom(std::int32_t from) const;

  void mergeForMainPage(Messages& newList, Users& users);
  // Returns how many of the visible records left (confirmed sends).
  std::int32_t mergeForSessionPage(Messages& newList);
  // Removes the texts and pictures of this device, failed or being sent,
  // that the page lists as sent; returns how many of them were visible.
  std::int32_t dropLocalSendsTheServerHas(const Messages& newList, const std::set<std::int64_t>& confirmedIds);
  void removeDuplicateRecords();
  void removeDuplicateMsgs();
  void trimMsgRecords();
  void trimMsgList();
  void postDeleteNotification(const std::set<std::int64_t>& ids) const;
  Records buildRecords(const Messages& msgList, const Users& users, const NRSimpleAccountList& simpleAcctList) const;
  void storeUsers(const Users& users);

  mutable pf::core::RecursiveLock lock_;

  std::int32_t pageType_ = 0;
  NROptString sessionId_;
  Messages arrPrivateMsg_;
  Records arrPrivateMsgRecord_;
  std::int32_t curDataSourceMsgCnt_ = 0;
  std::int32_t prevDataSourceMsgCnt_ = 0;
  std::int32_t curFetchMsgCntFromCacheForMore_ = 0;
  std::set<std::int64_t> gapInfo_;
  std::map<std::string, std::shared_ptr<NRDataPrivateUser>> dictPrivateUser_;  // upper-case id
  NRPrivateSimpleAcctDict dictSimpleAcct_;
  bool isMsgListUpdate_ = false;
  // Ids of messages whose deletion is under way (setMsgsLeaving).
  std::set<std::int64_t> leaving_;
  // A conversation page being deleted whole (setAllLeaving).
  bool allLeaving_ = false;
  // The list: conversations being deleted, and the stored stand-ins of
  // entries being deleted (upper-case partner ids).
  struct PartnerMsgsLeaving {
    std::set<std::int64_t> ids;
    std::shared_ptr<NRDataPrivateMessage> keptInstead;
  };
  std::set<std::string> leavingPartners_;
  std::map<std::string, PartnerMsgsLeaving> partnerMsgsLeaving_;
  std::shared_ptr<NRDataPrivateMsgRecord> newestRefreshMsgRecord_;
  std::shared_ptr<NRDataPrivateMessage> newestRefreshMsgData_;
};
