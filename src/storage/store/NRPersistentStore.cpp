#include "storage/NRPersistentStore.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "pf/core/Paths.h"
#include "storage/AccountStoreSchema.h"
#include "storage/Database.h"
#include "storage/StoreFileName.h"
#include "storage/StoreResult.h"

NRPersistentStore::NRPersistentStore()
    : persistentStoreForTimelineMsg_(std::make_shared<NRPersistentStoreForTimelineMsg>()) {}

NRPersistentStore::~NRPersistentStore() { cleanup(); }

void NRPersistentStore::setCurAccount(const NROptString& account) {
  std::lock_guard guard(lock_);
  // A file open for another account closes; the new one opens on first use.
  if (database_ && account != curAccount_) database_.reset();
  curAccount_ = account;
}

NROptString NRPersistentStore::curAccount() const {
  std::lock_guard guard(lock_);
  return curAccount_;
}

void NRPersistentStore::cleanup() {
  std::lock_guard guard(lock_);
  curAccount_.reset();
  database_.reset();
}

const storage::Schema& NRPersistentStore::managedObjectModel() { return storage::accountStoreSchema(); }

NROptString NRPersistentStore::applicationDocumentsDirectory() {
  std::string path = pf::core::Paths::documents();
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_directory(path, ec)) return std::nullopt;
  return path;
}

NROptString NRPersistentStore::storeFileNameForAccount(std::string_view accountId) {
  auto encoded = storage::encodeFileNameComponent(accountId);
  if (!encoded) return std::nullopt;
  return *encoded + "_new.sqlite";
}

std::shared_ptr<storage::Database> NRPersistentStore::persistentStoreCoordinator() {
  std::lock_guard guard(lock_);
  if (database_ || !curAccount_) return database_;
  const auto name = storeFileNameForAccount(*curAccount_);
  if (!name) {
    report(kNRStoreErrorBadAccount, "the account id cannot name a store file");
    return nullptr;
  }
  const auto folder = applicationDocumentsDirectory();
  if (!folder) {
    report(kNRStoreErrorOpen, "no Documents folder");
    return nullptr;
  }
  storage::Database::OpenReport openReport;
  database_ = storage::Database::open(*folder + "/" + *name, managedObjectModel(), &openReport);
  if (openReport.result != kNRStoreOk) report(openReport.result, openReport.message);
  return database_;
}

void NRPersistentStore::setFailureHandler(FailureHandler handler) {
  std::lock_guard guard(lock_);
  failureHandler_ = std::move(handler);
}

std::optional<NRError> NRPersistentStore::lastError() const {
  std::lock_guard guard(lock_);
  return lastError_;
}

std::shared_ptr<storage::Database> NRPersistentStore::databaseFor(NRPersistentStoreForMsg* subStore) {
  auto db = persistentStoreCoordinator();
  if (subStore) subStore->setPersistentStoreCoordinator(db);
  return db;
}

int NRPersistentStore::check(int result, const std::shared_ptr<storage::Database>& db, const char* operation) {
  if (result != kNRStoreOk && result != kNRStoreErrorNoStore) {
    report(result, std::string(operation) + " failed: " + (db ? db->lastFailureMessage() : std::string()));
  }
  return result;
}

void NRPersistentStore::report(int code, std::string description) {
  NRError error{kNRStoreErrorDomain, code, std::move(description)};
  lastError_ = error;
  if (failureHandler_) {
    failureHandler_(error);
  } else {
    std::fprintf(stderr, "%s (%d): %s\n", error.domain.c_str(), error.code, error.description.c_str());
  }
}

// ---- Timeline ----------------------------------------------------------------

int NRPersistentStore::saveTimelineMsgGroupInfo(const std::vector<std::shared_ptr<NRDataGroupInfo>>& groups) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForTimelineMsg_.get());
  return check(persistentStoreForTimelineMsg_->saveTimelineMsgGroupInfo(groups), db, "saveTimelineMsgGroupInfo");
}

NRGroupInfoList NRPersistentStore::loadAllTimelineMsgGroupInfo() {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForTimelineMsg_.get());
  auto groups = persistentStoreForTimelineMsg_->loadAllTimelineMsgGroupInfo();
  if (!groups && db) check(db->lastFailureResult(), db, "loadAllTimelineMsgGroupInfo");
  return groups;
}

int NRPersistentStore::clearMsgDataForPage(const MsgTypeParam& page) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForTimelineMsg_.get());
  return check(persistentStoreForTimelineMsg_->clearMsgDataForPage(page), db, "clearMsgDataForPage");
}

int NRPersistentStore::getMessage(const MsgTypeParam& page, std::int32_t msgCnt, std::int64_t refMsgId,
                                  std::int32_t refMsgTime, NRRefMsgDict* refMsgDict, NRRefAcctDict* refAcctDict,
                                  NRMessageList* retMsgList, NRMessageList* retRefMsgList,
                                  NRSimpleAccountList* retRefAccountList) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForTimelineMsg_.get());
  return check(persistentStoreForTimelineMsg_->getMessage(page, msgCnt, refMsgId, refMsgTime, refMsgDict, refAcctDict,
                                                          retMsgList, retRefMsgList, retRefAccountList),
               db, "getMessage");
}

int NRPersistentStore::saveMessages(const std::vector<std::shared_ptr<NRDataMessage>>& msgList,
                                    const std::vector<std::shared_ptr<NRDataMessage>>& refMsgList,
                                    const std::vector<std::shared_ptr<NRDataSimpleAccount>>& refAccountList,
                                    const MsgTypeParam& page) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForTimelineMsg_.get());
  return check(persistentStoreForTimelineMsg_->saveMessages(msgList, refMsgList, refAccountList, page), db,
               "saveMessages");
}
