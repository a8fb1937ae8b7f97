#pragma once
// NRPersistentStore: the current account's object store. One SQLite file per
// account, "<account id>_new.sqlite" in the Documents folder (the id encoded
// as in storage/StoreFileName.h), opened on the first operation after
// `setCurAccount` and closed by `cleanup`. Every operation runs in a
// transaction of its own and has committed when it returns; operations that
// call others (a save that first deletes) commit all their changes together.
//
// It carries the draft and small-list operations itself and forwards the
// timeline, private-message and relation operations to its three
// sub-stores, handing each the current database first. Every
// public operation holds the store's recursive lock; a sub-store's lock is
// always taken after it.
//
// Failures: writes return an NRStoreResult; loads return null. A file that
// is not a readable database is moved aside and a new one made; that, and any
// failed operation, is reported to the failure handler (by default a line on
// standard error) and kept as `lastError`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DataModel.h"
#include "foundation/MsgTypeParam.h"
#include "foundation/NRError.h"
#include "pf/core/Lock.h"
#include "storage/NRPersistentStoreForPrivateMsg.h"
#include "storage/NRPersistentStoreForRelation.h"
#include "storage/NRPersistentStoreForTimelineMsg.h"

class NRDraftType;
class NRSearchHistoryInfo;
class NRDataChannel;
class NRDataWQSmpInf;
class NRDataBannerInfo;
class NRDataKeptRecordInf;
class NRDataTopic;

namespace storage {
class Database;
class Schema;
}  // namespace storage

class NRPersistentStore : public pf::core::Object {
 public:
  NRPersistentStore();
  ~NRPersistentStore() override;
  NRPersistentStore(const NRPersistentStore&) = delete;
  NRPersistentStore& operator=(const NRPersistentStore&) = delete;

  // ---- Stack ---------------------------------------------------------------

  // The account whose file the next operation opens; does not open it.
  void setCurAccount(const NROptString& account);
  NROptString curAccount() const;
  // Closes the file and forgets the account; the sub-stores stay.
  void cleanup();

  // The open database of the current account, opened on first use; null
  // without an account or when the file cannot be opened.
  std::shared_ptr<storage::Database> persistentStoreCoordinator();
  static const storage::Schema& managedObjectModel();
  // The Documents folder; none when it cannot be made.
  static NROptString applicationDocumentsDirectory();
  // "<encoded id>_new.sqlite"; none when the id cannot name a file.
  static NROptString storeFileNameForAccount(std::string_view accountId);

  using FailureHandler = std::function<void(const NRError& error)>;
  void setFailureHandler(FailureHandler handler);
  // The last failure reported; none when nothing has failed.
  std::optional<NRError> lastError() const;

  // ---- Drafts --------------------------------------------------------------

  // Stores each draft, replacing any stored draft with the same index.
  // Drafts not in the list stay. A picture goes to a new file in the draft
  // picture folder, written before the row that names it commits; the file of
  // the replaced row is removed after the commit (store/DraftPictureFiles.h),
  // so a kill at any point leaves text and picture of one version together.
  int saveDrafts(const std::vector<std::shared_ptr<NRDraftType>>& drafts);
  // Stores `draft` in place of the stored draft of `oldIdx` (a draft that goes
  // on under a new index): the new row comes in and the old one goes in one
  // transaction, so a kill or a refusal never leaves neither. When the store
  // refuses, the old row and its picture stay as they were; once it commits,
  // the old row's picture file goes.
  int replaceDraft(std::uint32_t oldIdx, const std::shared_ptr<NRDraftType>& draft);
  // Every stored draft, in stored order; empty when none; null on failure or
  // without a store. A draft's picture is read from the file its row names;
  // one that cannot be read leaves the draft marked as missing its picture.
  NRList<std::shared_ptr<NRDraftType>> loadAllDrafts();
  // Removes the drafts with this index and their locations, then the picture
  // files their rows named.
  int deleteDraftWithIndex(std::uint32_t idx);
  // Sets the stored draft's sendingSince (0: not on its way) and nothing
  // else of it; a draft not stored is left alone.
  int markDraftSending(std::uint32_t idx, double since);
  // Removes what stores cut short by a kill left in the draft folders:
  // temporary files of atomic writes and this account's pictures that no
  // row names. Run before the drafts are loaded at start.
  int sweepDraftFiles();

  // ---- Timeline (forwarded to the timeline sub-store) ----------------------

  int saveTimelineMsgGroupInfo(const std::vector<std::shared_ptr<NRDataGroupInfo>>& groups);
  NRGroupInfoList loadAllTimelineMsgGroupInfo();
  int clearMsgDataForPage(const MsgTypeParam& page);
  int getMessage(const MsgTypeParam& page, std::int32_t msgCnt, std::int64_t refMsgId, std::int32_t refMsgTime,
                 NRRefMsgDict* refMsgDict, NRRefAcctDict* refAcctDict, NRMessageList* retMsgList,
                 NRMessageList* retRefMsgList, NRSimpleAccountList* retRefAccountList);
  int saveMessages(const std::vector<std::shared_ptr<NRDataMessage>>& msgList,
                   const std::vector<std::shared_ptr<NRDataMessage>>& refMsgList,
                   const std::vector<std::shared_ptr<NRDataSimpleAccount>>& refAccountList,
                   const MsgTypeParam& page);

  // ---- Small lists -----------------------------------------------------------
  // Each write replaces what it names in one transaction; loads give a new
  // list (empty when nothing is stored), null on failure or without a store.

  // Search history: one row per word (exact, case-sensitive); using a word
  // again replaces its row. Loads in stored order.
  int updateSearchHistory(const NRSearchHistoryInfo& info);
  NRList<std::shared_ptr<NRSearchHistoryInfo>> loadSearchHistory();
  int deleteSearchHistoryWithWord(const NROptString& word);
  int deleteAllSearchHistory();

  // Channel lists, one per content type, with their icon addresses. A save
  // replaces the list of `type` only; the records' own content type is not
  // used. Loads by position in the saved list.
  int saveOrUpdateChannelList(const std::vector<std::shared_ptr<NRDataChannel>>& channels, std::uint8_t type);
  NRList<std::shared_ptr<NRDataChannel>> loadChannelListWithType(std::uint8_t type);

  // The user's micro-groups, in saved order (`wqNewMsgNo` is not kept).
  int saveWQSmpInfArrayToLocal(const std::vector<std::shared_ptr<NRDataWQSmpInf>>& groups);
  NRList<std::shared_ptr<NRDataWQSmpInf>> loadWQSmpInfArrayFromLocal();

  // Operation banners, loaded by ascending `bannerId`.
  int savePushBannerDataToLocal(const std::vector<std::shared_ptr<NRDataBannerInfo>>& banners);
  int updatePushBannerWithBannerInfo(const NRDataBannerInfo& banner);
  NRList<std::shared_ptr<NRDataBannerInfo>> loadPushBannerDataFromLocal();
  int deleteAllPushBannerFromLocal();

  // Kept search words, loaded newest `updtime` first.
  int saveKeptRecordInfo(const std::vector<std::shared_ptr<NRDataKeptRecordInf>>& records);
  int saveOneKeptRecordInfo(const NRDataKeptRecordInf& record);
  int deleteKeptRecordInfo(const NROptString& keyWord);
  NRList<std::shared_ptr<NRDataKeptRecordInf>> loadAllKeptRecordInfo();

  // Topics the user typed, in saved order.
  int updateUserInputTopics(const std::vector<std::string>& topics);
  NRStringList loadUserInputTopics();

  // Kept topics: stamps the kept-topic update time (list type 101 of the
  // settings) first, whatever follows, then replaces the rows.
  int saveKeptTopic(const std::vector<std::shared_ptr<NRDataTopic>>& topics);
  // The kept topics in the order they were saved; empty without a store.
  std::vector<std::shared_ptr<NRDataTopic>> loadKeptTopic();
  static constexpr std::int32_t kKeptTopicListType = 101;

  // ---- Private messages (forwarded to the private-message sub-store) --------

  int loadPrivateMsgForMainPage(NRPrivateMessageList* retMsgList, NRPrivateUserList* retPrivateUserList);
  int savePrivateMsgForMainPage(const std::vector<std::shared_ptr<NRDataPrivateMessage>>& msgList,
                                const std::vector<std::shared_ptr<NRDataPrivateUser>>& userList);
  int loadPrivateMsgForSessionPage(const std::string& sessionId, std::int32_t msgCnt, std::int64_t refMsgId,
                                   std::int32_t refMsgTime, NRPrivateSimpleAcctDict* simpleAcctDict,
                                   NRPrivateMessageList* retMsgList, NRPrivateUserList* retPrivateUserList,
                                   NRSimpleAccountList* retSimpleAcctList);
  int savePrivateMsgForSessionPage(const std::string& sessionId,
                                   const std::vector<std::shared_ptr<NRDataPrivateMessage>>& msgList,
                                   const std::vector<std::shared_ptr<NRDataPrivateUser>>& userList,
                                   const std::vector<std::shared_ptr<NRDataSimpleAccount>>& simpleAcctList);
  int removeRecordForMainPage(const std::string& accountId);
  int removeAllRecordsForSessionPage(const std::string& sessionId);
  int savePrivateMsgSessionMode(const std::string& sessionId, const NRDataPrivateMsgSessionMode& mode);
  // Nil when nothing is kept or there is no store.
  std::shared_ptr<NRDataPrivateMsgSessionMode> loadPrivateMsgSessionMode(const std::string& sessionId);

  // ---- Relations (forwarded to the relation sub-store) ----------------------

  NRPersistentStoreForRelation::AccountList loadAllFollowers();
  NRPersistentStoreForRelation::AccountList loadAllFans();
  int saveAllFollowers(const NRPersistentStoreForRelation::Accounts& accounts);
  int saveAllFans(const NRPersistentStoreForRelation::Accounts& accounts);
  int saveOneFollower(const NRDataSimpleAccount& account);
  int saveOneFans(const NRDataSimpleAccount& account);
  int deleteOneFollower(const NRDataSimpleAccount& account);
  int deleteOneFans(const NRDataSimpleAccount& account);
  NRPersonSimpleInfoList loadRecentFollowers();
  NRPersonSimpleInfoList loadRecentFans();
  int saveRecentFollowers(const NRPersistentStoreForRelation::Persons& persons);
  int saveRecentFans(const NRPersistentStoreForRelation::Persons& persons);
  int updateRecentFollower(const NRPersonSimpleInfo& person);
  int updateRecentFan(const NRPersonSimpleInfo& person);
  int deleteRecentFollower(const NRPersonSimpleInfo& person);
  int deleteRecentFan(const NRPersonSimpleInfo& person);

  const std::shared_ptr<NRPersistentStoreForTimelineMsg>& persistentStoreForTimelineMsg() const {
    return persistentStoreForTimelineMsg_;
  }
  const std::shared_ptr<NRPersistentStoreForPrivateMsg>& persistentStoreForPrivateMsg() const {
    return persistentStoreForPrivateMsg_;
  }
  const std::shared_ptr<NRPersistentStoreForRelation>& persistentStoreForRelation() const {
    return persistentStoreForRelation_;
  }

 private:
  // With the lock held: the database, handed to `subStore` when given.
  std::shared_ptr<storage::Database> databaseFor(NRPersistentStoreForMsg* subStore);
  std::shared_ptr<storage::Database> databaseForRelation();
  // Deletes the search history rows of `word`, all rows when none.
  int deleteSearchHistoryWithPredicate(const NROptString* word);
  // Reports a failed load (null list) of `operation`.
  void checkLoad(bool loaded, const std::shared_ptr<storage::Database>& db, const char* operation);
  // Reports a failed result (not kNRStoreErrorNoStore); returns it unchanged.
  int check(int result, const std::shared_ptr<storage::Database>& db, const char* operation);
  // saveDrafts, also removing the rows of `alsoRemove` in the same transaction.
  int storeDraftRows(const std::vector<std::shared_ptr<NRDraftType>>& drafts, std::optional<std::uint32_t> alsoRemove,
                     const char* operation);
  void report(int code, std::string description);
  // What a write that finds no store answers: kNRStoreErrorFull when the
  // account's file could not be opened for want of room (a full disk), else
  // kNRStoreErrorNoStore.
  int noStoreResult() const;

  mutable pf::core::RecursiveLock lock_;
  NROptString curAccount_;
  std::shared_ptr<storage::Database> database_;
  int openResult_ = 0;  // the last open's NRStoreResult
  std::shared_ptr<NRPersistentStoreForTimelineMsg> persistentStoreForTimelineMsg_;
  std::shared_ptr<NRPersistentStoreForPrivateMsg> persistentStoreForPrivateMsg_;
  std::shared_ptr<NRPersistentStoreForRelation> persistentStoreForRelation_;
  FailureHandler failureHandler_;
  std::optional<NRError> lastError_;
};
