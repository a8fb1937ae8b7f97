#pragma once
// NRPersistentStore: the current account's object store. One SQLite file per
// account, "<account id>_new.sqlite" in the Documents folder (the id encoded
// as in storage/StoreFileName.h), opened on the first operation after
// `setCurAccount` and closed by `cleanup`. Every operation runs in a
// transaction of its own and has committed when it returns; operations that
// call others (a save that first deletes) commit all their changes together.
//
// It carries the draft operations itself and forwards the timeline
// operations to its sub-store, handing it the current database first. Every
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
#include "storage/NRPersistentStoreForTimelineMsg.h"

class NRDraftType;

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

  // Stores each draft, replacing any stored draft with the same index (the
  // picture goes to the draft's picture file). Drafts not in the list stay.
  int saveDrafts(const std::vector<std::shared_ptr<NRDraftType>>& drafts);
  // Every stored draft, in stored order; empty when none; null on failure or
  // without a store.
  NRList<std::shared_ptr<NRDraftType>> loadAllDrafts();
  // Removes the drafts with this index and their locations.
  int deleteDraftWithIndex(std::uint32_t idx);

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

  const std::shared_ptr<NRPersistentStoreForTimelineMsg>& persistentStoreForTimelineMsg() const {
    return persistentStoreForTimelineMsg_;
  }

 private:
  // With the lock held: the database, handed to `subStore` when given.
  std::shared_ptr<storage::Database> databaseFor(NRPersistentStoreForMsg* subStore);
  // Reports a failed result (not kNRStoreErrorNoStore); returns it unchanged.
  int check(int result, const std::shared_ptr<storage::Database>& db, const char* operation);
  void report(int code, std::string description);

  mutable pf::core::RecursiveLock lock_;
  NROptString curAccount_;
  std::shared_ptr<storage::Database> database_;
  std::shared_ptr<NRPersistentStoreForTimelineMsg> persistentStoreForTimelineMsg_;
  FailureHandler failureHandler_;
  std::optional<NRError> lastError_;
};
