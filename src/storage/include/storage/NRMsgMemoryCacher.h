#pragma once
// NRMsgMemoryCacher: one timeline page in memory.
//
// It holds the display records of the page newest first, how many of them
// the page shows (records 0 .. shown - 1), gap marks on records below which
// messages may be missing, and the local list: a mirror of the newest raw
// messages (at most 100, 50 for a timeline group) with the messages they
// quote and their authors, kept per batch number, which is written back to
// the store.
//
// The paged-list handler splices every server answer of the page into the
// cache (refresh: the newest messages; get-more: the messages below a
// reference record), asks the cache for the next page before it asks the
// server and learns from the answer which range the server must fill.
// Timeline engines read the shown records and insert records of messages
// just posted.
//
// Every operation holds the cache's own recursive lock for its whole run,
// store calls included (lock order: cache facade, page cache, store).

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/DataModel.h"
#include "foundation/MsgTypeParam.h"
#include "pf/core/Lock.h"
#include "pf/core/Object.h"
#include "storage/NRPersistentStoreForTimelineMsg.h"  // NRMessageList, NRRefMsgDict, ...

class NRDataMsgRecord;
class NRDataMessage;
class NRDataSimpleAccount;
class NRPersistentStore;

namespace pf::core {
class Thread;
}

using NRMsgRecordList = NRList<std::shared_ptr<NRDataMsgRecord>>;

class NRMsgMemoryCacher : public pf::core::Object {
 public:
  // Records kept after a refresh; older ones are dropped.
  static constexpr std::int32_t kMaxCachedMsgRecords = 500;
  // Raw messages kept for the store: 100 per page, 50 for a timeline group.
  static constexpr std::int32_t kMaxLocalMsgs = 100;
  static constexpr std::int32_t kMaxLocalMsgsForGroup = 50;
  // The end id of a request without an end.
  static constexpr std::int64_t kOpenEndMsgId = std::numeric_limits<std::int64_t>::max();
  // The page type of one timeline group.
  static constexpr std::int32_t kGroupPageType = 11;

  // Told which records a page dropped when it was cut to its limit, so that
  // whoever keeps cell layouts for them can drop those too: the page type,
  // the current account id and the dropped message ids. The logic services
  // install it; without one nobody is told. It is called on the splicing
  // thread with the page's lock held. Setting it is safe from any thread.
  using CleanupMsgDataHook = std::function<void(std::uint8_t pageType, const std::optional<std::string>& hostId,
                                                const std::vector<std::int64_t>& msgIdList)>;
  static void setCleanupMsgDataHook(CleanupMsgDataHook hook);

  NRMsgMemoryCacher();
  ~NRMsgMemoryCacher() override;
  NRMsgMemoryCacher(const NRMsgMemoryCacher&) = delete;
  NRMsgMemoryCacher& operator=(const NRMsgMemoryCacher&) = delete;

  // ---- Page parameter and store (set by the facade at creation) ------------

  void setPageType(std::int32_t pageType) { pageType_ = pageType; }
  std::int32_t pageType() const { return pageType_; }
  void setMsgContentType(std::int32_t contentType) { msgContentType_ = contentType; }
  std::int32_t msgContentType() const { return msgContentType_; }
  void setMsgSubType(std::int32_t subType) { msgSubType_ = subType; }
  std::int32_t msgSubType() const { return msgSubType_; }
  void setMsgGroupId(std::int64_t groupId) { msgGroupId_ = groupId; }
  std::int64_t msgGroupId() const { return msgGroupId_; }
  // The store is not retained (the facade owns it).
  void setPersistentStore(std::weak_ptr<NRPersistentStore> store);
  std::shared_ptr<NRPersistentStore> persistentStore() const;
  // {page type, content type, sub type, group id}.
  MsgTypeParam pageTypeParam() const;

  // ---- Splicing server answers ------------------------------------------------

  // A refresh answer (the newest messages). `isHasGap`: messages may be
  // missing between the answer's oldest message and the next older one.
  // `requestEndMsgId` is the cached message the request was to stop at, or
  // kOpenEndMsgId. `retRefreshMsgCnt`, when given, receives the number of
  // messages that were not cached yet; an empty answer changes nothing and
  // leaves it unwritten. The answer lists every message newer than its
  // oldest one: a cached record in that range that it does not list is gone
  // from the service (deleted, perhaps by another client) and leaves the cache.
  void saveRawMsgDataToCacheForRefresh(const NRMessageList& msgList, const NRMessageList& refMsgList,
                                       const NRSimpleAccountList& refSimpleAccount, bool isHasGap,
                                       std::int32_t requestPageSize, std::int32_t* retRefreshMsgCnt,
                                       std::int64_t requestEndMsgId);
  // A get-more answer: the messages below the cached record `refMsgId`, up
  // to `refEndMsgId` (kOpenEndMsgId for none). Nothing is added when the
  // reference record is not cached.
  void saveRawMsgDataToCacheForGetMore(const NRMessageList& msgList, const NRMessageList& refMsgList,
                                       const NRSimpleAccountList& refSimpleAccount, std::int64_t refMsgId,
                                       std::int64_t refEndMsgId, bool isHasGap, std::int32_t requestPageSize);

  // The next page below `refMsgId` (the last shown record). False when the
  // page cannot be served (an out parameter is null, or the cache has nothing
  // more). True with a count below the page size: the server must be asked
  // for (page size - count) messages older than begin, up to end (no end when
  // end is kOpenEndMsgId). True with a count that reaches the page size: the
  // page was served from the cache.
  bool getNextPageMsgFromCache(std::int32_t requestPageSize, std::int64_t refMsgId, std::int32_t* retMsgCnt,
                               bool* retIsHasGap, std::int64_t* retRefBeginId, std::int32_t* retRefBeginTime,
                               std::int64_t* retRefEndId, std::int32_t* retRefEndTime);

  // ---- Store ---------------------------------------------------------------------

  // On first use of the page: reads the 10 newest stored messages at once and
  // the rest of the page on a background thread. Then shows the first page.
  void loadFirstPageFromLocal(std::int32_t requestPageSize);
  // Reads the `msgCnt` newest stored messages (older than those read before).
  void loadNewestMsgToCacheFromLocal(const std::shared_ptr<NRPersistentStore>& store, std::uint32_t msgCnt);
  // Fills the page from the store up to its local limit.
  void loadLeftLocalMsgToCache(const std::shared_ptr<NRPersistentStore>& store);
  // Writes the local list back when it changed since the last write.
  void saveRawMsgDataToLocal(const std::shared_ptr<NRPersistentStore>& store);
  // Blocks until a background read started by loadFirstPageFromLocal has
  // finished (returns at once when none runs). Not to be called while
  // holding the cache's lock.
  void waitUntilBackgroundLoadFinished();

  // ---- Readers -------------------------------------------------------------------

  std::int32_t numbersOfMsgRecordForDataSource() const;
  // Record `index` of the shown list; null outside it.
  std::shared_ptr<NRDataMsgRecord> msgRecordForCurIndex(std::int32_t index) const;
  // A new list of the shown records.
  NRMsgRecordList listOfMsgRecordForDataSource() const;
  // The first cached record that is not forged (the whole cache is searched).
  std::shared_ptr<NRDataMsgRecord> firstMsgRecordForCurDataSource() const;
  // The last shown record; null when nothing is shown.
  std::shared_ptr<NRDataMsgRecord> lastMsgRecordForCurDataSource() const;

  // ---- Other updates -------------------------------------------------------------

  // A record made for a message just posted; nothing when its id is cached.
  // The index is kept within 0 .. cache count.
  void insertForgedMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record, std::int32_t index);
  // Sets the repost count of the message wherever the cache holds it; true
  // when the local data (written to the store) changed. `recordChanged`, when
  // given, tells whether a cached record took the count (a record put on top
  // for a post just made is cached but not in the local data).
  bool updateForwardTimes(std::int64_t msgId, std::int32_t forwardTimes, bool* recordChanged = nullptr);
  // An answer's accounts are the accounts as they are now: every cached
  // record (its author, the authors it quotes, its quoted record's) and every
  // batch of the local list that holds one of them with another face, name or
  // mark takes the answer's. True when the local data changed. Refresh and
  // get-more answers pass through here first.
  bool takeNewerAccounts(const NRSimpleAccountList& accounts);
  // The account (by id, case ignored) has a new face: every record and batch
  // that holds it with another face takes a copy with the new one. True when
  // one did.
  bool takeFaceOfAccount(const std::string& accountId, const NROptString& faceUrl);
  void deleteMsg(std::int64_t msgId);

  // ---- State, for the facade's diagnostics and for tests ---------------------------

  // Every cached record, newest first (shown or not).
  NRMsgRecordList allCachedMsgRecords() const;
  // The message ids that carry a gap mark.
  std::vector<std::int64_t> gapMarkedMsgIds() const;
  bool hasGapMark(std::int64_t msgId) const;
  // The local list, newest first.
  NRMessageList localMsgList() const;
  // The quoted messages and accounts kept for a batch; null when none.
  NRMessageList refMsgListForBatch(std::int32_t batch) const;
  NRSimpleAccountList refAccountListForBatch(std::int32_t batch) const;
  // The local list changed since it was last written.
  bool isLocalDataDirty() const;
  bool isDidLoadLocalMsg() const;
  bool isLoadLocalMsgFinish() const;

 private:
  using Records = std::vector<std::shared_ptr<NRDataMsgRecord>>;
  using Messages = std::vector<std::shared_ptr<NRDataMessage>>;

  std::int32_t localLimit() const;
  std::int32_t getMsgIndexInCache(std::int64_t msgId) const;
  std::int32_t getMsgIndexInLocal(std::int64_t msgId) const;
  bool isMarked(std::int64_t msgId) const { return msgGapInfo_.count(msgId) != 0; }
  using AccountIndex = std::unordered_map<std::string, std::shared_ptr<NRDataSimpleAccount>>;
  bool holdsOlderAccount(const AccountIndex& newer) const;
  bool replaceOlderAccounts(const AccountIndex& newer);
  bool isSplicedWithLocalCache(const Messages& msgList, bool isRefresh) const;
  Messages elimateRepeatMsg(const Messages& msgList) const;
  void dropMsgsNotListedInRefresh(const Messages& answer);
  void takeAnswerCounts(const Messages& answer, const NRMessageList& refMsgList,
                        const NRSimpleAccountList& refSimpleAccount);
  void deleteMsgAt(std::int32_t index);
  Records buildRecords(const Messages& msgList, const NRMessageList& refMsgList,
                       const NRSimpleAccountList& refSimpleAccount) const;
  void addRefreshDataToCache(const Records& records, const Messages& answer, bool isHasGap,
                             std::int32_t requestPageSize);
  template <class List, class IdOf>
  static void placeInAnswerOrder(List& list, std::size_t fresh, const Messages& answer, IdOf idOf);
  void addMoreDataToCache(const Records& records, std::int64_t refMsgId, std::int64_t refEndMsgId, bool isHasGap,
                          std::int32_t requestPageSize);
  void compressMsgCache();
  void deleteAllMsgsAfterSomeMsg(std::int64_t msgId);
  void modifyMsgListInLocal(std::int32_t index, const Messages& msgList, const NRMessageList& refMsgList,
                            const NRSimpleAccountList& refAccountList);
  void executeLoadNewestLocalMsgToCache(const std::shared_ptr<NRPersistentStore>& store, std::uint32_t msgCnt);
  void saveLeftLocalMsgToCache(std::int64_t refMsgId, const Records& records, const Messages& msgList);
  Messages msgListForSavingToLocal() const;

  mutable pf::core::RecursiveLock lock_;

  std::int32_t pageType_ = 0;
  std::int32_t msgContentType_ = 0;
  std::int32_t msgSubType_ = 0;
  std::int64_t msgGroupId_ = 0;
  std::weak_ptr<NRPersistentStore> persistentStore_;

  Records msgRecordCache_;
  std::int32_t curDataSourceMsgCnt_ = 0;
  std::map<std::int64_t, std::int32_t> msgGapInfo_;
  std::int32_t curFetchMsgCntForGetMore_ = 0;
  Messages msgListInLocal_;
  NRRefMsgDict refMsgDictInLocal_;
  NRRefAcctDict refSimpleAccountDictInLocal_;
  bool isMsgListInLocalUpdate_ = false;
  std::int64_t curLoadLocalMsgRefMsgId_ = 0;
  std::int32_t curLoadLocalMsgRefMsgTime_ = std::numeric_limits<std::int32_t>::max();
  bool isLoadLocalMsgFinish_ = false;
  bool isDidLoadLocalMsg_ = false;
  std::shared_ptr<pf::core::Thread> backgroundLoad_;
};
