/*
 * Owns the database of the current account and runs the storage operations on it, most of them
 * through three sub-stores for timeline, private messages and relations. A typical call takes
 * lock_, has the database opened if needed, hands it to the sub-store, runs the operation and
 * sends the result through check, which records and announces failures. The locked calls reach
 * persistentStoreCoordinator, which takes lock_ again, so lock_ has to be a recursive mutex.
 * Changing the account drops the open database, and the next operation opens the other one.
 */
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
#include "store/StoreFailureLog.h"

// The sub-stores live as long as this object and outlast account changes; the database they work
// on is handed to them anew before each operation.
NRPersistentStore::NRPersistentStore()
    : persistentStoreForTimelineMsg_(std::make_shared<NRPersistentStoreForTimelineMsg>()),
      persistentStoreForPrivateMsg_(std::make_shared<NRPersistentStoreForPrivateMsg>()),
      persistentStoreForRelation_(std::make_shared<NRPersistentStoreForRelation>()) {}

NRPersistentStore::~NRPersistentStore() { cleanup(); }

// Setting the same account again keeps the open database and the last open result. Both
// comparisons have to come before curAccount_ is overwritten.
void NRPersistentStore::setCurAccount(const NROptString& account) {
  std::lock_guard guard(lock_);
  // A file open for another account closes; the new one opens on first use.
  if (database_ && account != curAccount_) database_.reset();
  // Forgets how the previous account's open ended, so that noStoreResult does not answer "full" on
  // behalf of the new account.
  if (account != curAccount_) openResult_ = kNRStoreOk;
  curAccount_ = account;
}

// Returns a copy taken under the lock, so the caller can keep it while another thread changes the
// account.
NROptString NRPersistentStore::curAccount() const {
  std::lock_guard guard(lock_);
  return curAccount_;
}

// With neither account nor database, operations find no store until setCurAccount names an account
// again.
void NRPersistentStore::cleanup() {
  std::lock_guard guard(lock_);
  curAccount_.reset();
  database_.reset();
}

const storage::Schema& NRPersistentStore::managedObjectModel() { return storage::accountStoreSchema(); }

// The error_code overload makes a failed lookup come out as false instead of an exception. The
// folder is not created here; a missing one gives none and the open fails with a report.
NROptString NRPersistentStore::applicationDocumentsDirectory() {
  std::string path = pf::core::Paths::documents();
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_directory(path, ec)) return std::nullopt;
  return path;
}

// The id is encoded first because it becomes part of a file name; an id that cannot be encoded
// gives none. If the encoding leaves "1001" as it is, the file is "1001_new.sqlite". Changing the
// suffix or the encoding would leave existing stores unfound.
NROptString NRPersistentStore::storeFileNameForAccount(std::string_view accountId) {
  auto encoded = storage::encodeFileNameComponent(accountId);
  if (!encoded) return std::nullopt;
  return *encoded + "_new.sqlite";
}

// Opens the database on first use. After a failed open database_ stays null, so the next operation
// tries again and may report the failure again.
std::shared_ptr<storage::Database> NRPersistentStore::persistentStoreCoordinator() {
  std::lock_guard guard(lock_);
  // Returns the open database, or null when there is no account, as database_ is set only while an
  // account is.
  if (database_ || !curAccount_) return database_;
  const auto name = storeFileNameForAccount(*curAccount_);
  // A bad account id or a missing folder is reported but does not touch openResult_, which
  // reflects attempts that got as far as opening the file.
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
  // Kept beyond this call so that noStoreResult can later tell a full disk from other reasons for
  // having no database.
  openResult_ = openReport.result;
  if (openReport.result != kNRStoreOk) report(openReport.result, openReport.message);
  return database_;
}

// Answers "full" only when an account is set, no database is open and the last open ended with
// that result; any other case, such as no account at all, is the plain "no store". Takes no lock
// itself, so callers must hold lock_.
int NRPersistentStore::noStoreResult() const {
  return curAccount_ && !database_ && openResult_ == kNRStoreErrorFull ? kNRStoreErrorFull : kNRStoreErrorNoStore;
}

// The handler is called from report while lock_ is held, so other threads using the store wait
// until it returns.
void NRPersistentStore::setFailureHandler(FailureHandler handler) {
  std::lock_guard guard(lock_);
  failureHandler_ = std::move(handler);
}

// Holds the latest reported failure. A later success, cleanup or a change of account does not
// clear it, so it does not show whether the last call worked.
std::optional<NRError> NRPersistentStore::lastError() const {
  std::lock_guard guard(lock_);
  return lastError_;
}

// The sub-store is given the pointer even when it is null; otherwise it could go on with the
// database of the account before. The draft operations pass no sub-store, because they work on the
// returned database directly.
std::shared_ptr<storage::Database> NRPersistentStore::databaseFor(NRPersistentStoreForMsg* subStore) {
  auto db = persistentStoreCoordinator();
  if (subStore) subStore->setPersistentStoreCoordinator(db);
  return db;
}

// The same hand-over for the relation sub-store, likewise with a null database.
std::shared_ptr<storage::Database> NRPersistentStore::databaseForRelation() {
  auto db = persistentStoreCoordinator();
  persistentStoreForRelation_->setPersistentStoreCoordinator(db);
  return db;
}

// For loaders that return a list instead of a code: a null list means failure, and the code is
// taken from the database. Without a database nothing is reported here, since a failed open has
// already reported itself.
void NRPersistentStore::checkLoad(bool loaded, const std::shared_ptr<storage::Database>& db, const char* operation) {
  if (!loaded && db) check(db->lastFailureResult(), db, operation);
}

// Turns a raw result into the one returned to the caller. "No store" without a database is refined
// by noStoreResult and not reported a second time; other failures are reported under the
// operation's name, as in "saveMessages failed: " followed by the database's message. Success
// passes through and leaves lastError_ alone.
int NRPersistentStore::check(int result, const std::shared_ptr<storage::Database>& db, const char* operation) {
  if (result == kNRStoreErrorNoStore && !db) return noStoreResult();
  if (result != kNRStoreOk && result != kNRStoreErrorNoStore) {
    report(result, std::string(operation) + " failed: " + (db ? db->lastFailureMessage() : std::string()));
  }
  return result;
}

void NRPersistentStore::report(int code, std::string description) {
  NRError error{kNRStoreErrorDomain, code, std::move(description)};
  // Stored before the handler runs, so a handler that asks for lastError gets this failure.
  lastError_ = error;
  // An installed handler replaces the printed message; the two never both happen.
  if (failureHandler_) {
    failureHandler_(error);
  } else {
    storage::printStoreFailure(error);
  }
}

// ---- Timeline ----------------------------------------------------------------

int NRPersistentStore::saveTimelineMsgGroupInfo(const std::vector<std::shared_ptr<NRDataGroupInfo>>& groups) {
  std::lock_guard guard(lock_);
  // This order recurs in the methods below: lock, hand over the database, then call the sub-store.
  // Calling the sub-store first would run it on whatever database it was given last.
  auto db = databaseFor(persistentStoreForTimelineMsg_.get());
  return check(persistentStoreForTimelineMsg_->saveTimelineMsgGroupInfo(groups), db, "saveTimelineMsgGroupInfo");
}

NRGroupInfoList NRPersistentStore::loadAllTimelineMsgGroupInfo() {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForTimelineMsg_.get());
  auto groups = persistentStoreForTimelineMsg_->loadAllTimelineMsgGroupInfo();
  // check is called here just for its report; its result is dropped, as the caller sees the
  // failure as a null list. Without a database the result is null as well, with no further report.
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
  // The sub-store call is an argument of check, so it has finished by the time check reads the
  // database's failure message. The output pointers are passed on as they are.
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
  // Messages, referenced messages and accounts go down in one call and come back with one result,
  // so a failure does not tell which list caused it.
  return check(persistentStoreForTimelineMsg_->saveMessages(msgList, refMsgList, refAccountList, page), db,
               "saveMessages");
}

// ---- Private messages ----------------------------------------------------------

int NRPersistentStore::loadPrivateMsgForMainPage(NRPrivateMessageList* retMsgList,
                                                 NRPrivateUserList* retPrivateUserList) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForPrivateMsg_.get());
  return check(persistentStoreForPrivateMsg_->loadPrivateMsgForMainPage(retMsgList, retPrivateUserList), db,
               "loadPrivateMsgForMainPage");
}

int NRPersistentStore::savePrivateMsgForMainPage(const std::vector<std::shared_ptr<NRDataPrivateMessage>>& msgList,
                                                 const std::vector<std::shared_ptr<NRDataPrivateUser>>& userList) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForPrivateMsg_.get());
  return check(persistentStoreForPrivateMsg_->savePrivateMsgForMainPage(msgList, userList), db,
               "savePrivateMsgForMainPage");
}

int NRPersistentStore::loadPrivateMsgForSessionPage(const std::string& sessionId, std::int32_t msgCnt,
                                                    std::int64_t refMsgId, std::int32_t refMsgTime,
                                                    NRPrivateSimpleAcctDict* simpleAcctDict,
                                                    NRPrivateMessageList* retMsgList,
                                                    NRPrivateUserList* retPrivateUserList,
                                                    NRSimpleAccountList* retSimpleAcctList) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForPrivateMsg_.get());
  // The lock is held until the sub-store has filled the output lists, so the account cannot change
  // halfway through a page.
  return check(persistentStoreForPrivateMsg_->loadPrivateMsgForSessionPage(sessionId, msgCnt, refMsgId, refMsgTime,
                                                                           simpleAcctDict, retMsgList,
                                                                           retPrivateUserList, retSimpleAcctList),
               db, "loadPrivateMsgForSessionPage");
}

int NRPersistentStore::savePrivateMsgForSessionPage(
    const std::string& sessionId, const std::vector<std::shared_ptr<NRDataPrivateMessage>>& msgList,
    const std::vector<std::shared_ptr<NRDataPrivateUser>>& userList,
    const std::vector<std::shared_ptr<NRDataSimpleAccount>>& simpleAcctList) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForPrivateMsg_.get());
  return check(
      persistentStoreForPrivateMsg_->savePrivateMsgForSessionPage(sessionId, msgList, userList, simpleAcctList), db,
      "savePrivateMsgForSessionPage");
}

int NRPersistentStore::removeRecordForMainPage(const std::string& accountId) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForPrivateMsg_.get());
  // The main page's record is removed by account id, whereas the method below takes a session id;
  // both are strings, so the compiler does not catch a mix-up.
  return check(persistentStoreForPrivateMsg_->removeRecordForMainPage(accountId), db, "removeRecordForMainPage");
}

int NRPersistentStore::removeAllRecordsForSessionPage(const std::string& sessionId) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForPrivateMsg_.get());
  return check(persistentStoreForPrivateMsg_->removeAllRecordsForSessionPage(sessionId), db,
               "removeAllRecordsForSessionPage");
}

int NRPersistentStore::savePrivateMsgSessionMode(const std::string& sessionId, const NRDataPrivateMsgSessionMode& mode) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForPrivateMsg_.get());
  return check(persistentStoreForPrivateMsg_->savePrivateMsgSessionMode(sessionId, mode), db,
               "savePrivateMsgSessionMode");
}

std::shared_ptr<NRDataPrivateMsgSessionMode> NRPersistentStore::loadPrivateMsgSessionMode(const std::string& sessionId) {
  std::lock_guard guard(lock_);
  auto db = databaseFor(persistentStoreForPrivateMsg_.get());
  std::shared_ptr<NRDataPrivateMsgSessionMode> mode;
  // The result is dropped: mode stays null unless the sub-store sets it, and a failure shows only
  // through the report.
  check(persistentStoreForPrivateMsg_->loadPrivateMsgSessionMode(sessionId, &mode), db, "loadPrivateMsgSessionMode");
  return mode;
}

// ---- Relations -------------------------------------------------------------------

#define NR_RELATION_LOAD(op)                                   \
  {                                                            \
    std::lock_guard guard(lock_);                              \
    auto db = databaseForRelation();                           \
    auto list = persistentStoreForRelation_->op();             \
    checkLoad(list != nullptr, db, #op);                       \
    return list;                                               \
  }
// Expands to a whole function body, which is why the definitions below have neither braces nor a
// closing semicolon. #op turns the method name into the label used in failure reports, so label
// and called method cannot drift apart.
#define NR_RELATION_WRITE(op, arg)                                           \
  {                                                                          \
    std::lock_guard guard(lock_);                                            \
    auto db = databaseForRelation();                                         \
    return check(persistentStoreForRelation_->op(arg), db, #op);             \
  }

// In the four loaders a null list is a failure and goes to checkLoad; an empty but non-null list
// counts as loaded and reports nothing.
NRPersistentStoreForRelation::AccountList NRPersistentStore::loadAllFollowers() NR_RELATION_LOAD(loadAllFollowers)
NRPersistentStoreForRelation::AccountList NRPersistentStore::loadAllFans() NR_RELATION_LOAD(loadAllFans)
NRPersonSimpleInfoList NRPersistentStore::loadRecentFollowers() NR_RELATION_LOAD(loadRecentFollowers)
NRPersonSimpleInfoList NRPersistentStore::loadRecentFans() NR_RELATION_LOAD(loadRecentFans)

int NRPersistentStore::saveAllFollowers(const NRPersistentStoreForRelation::Accounts& accounts)
    NR_RELATION_WRITE(saveAllFollowers, accounts)
int NRPersistentStore::saveAllFans(const NRPersistentStoreForRelation::Accounts& accounts)
    NR_RELATION_WRITE(saveAllFans, accounts)
int NRPersistentStore::saveOneFollower(const NRDataSimpleAccount& account) NR_RELATION_WRITE(saveOneFollower, account)
int NRPersistentStore::saveOneFans(const NRDataSimpleAccount& account) NR_RELATION_WRITE(saveOneFans, account)
int NRPersistentStore::deleteOneFollower(const NRDataSimpleAccount& account)
    NR_RELATION_WRITE(deleteOneFollower, account)
int NRPersistentStore::deleteOneFans(const NRDataSimpleAccount& account) NR_RELATION_WRITE(deleteOneFans, account)
int NRPersistentStore::saveRecentFollowers(const NRPersistentStoreForRelation::Persons& persons)
    NR_RELATION_WRITE(saveRecentFollowers, persons)
int NRPersistentStore::saveRecentFans(const NRPersistentStoreForRelation::Persons& persons)
    NR_RELATION_WRITE(saveRecentFans, persons)
int NRPersistentStore::updateRecentFollower(const NRPersonSimpleInfo& person)
    NR_RELATION_WRITE(updateRecentFollower, person)
int NRPersistentStore::updateRecentFan(const NRPersonSimpleInfo& person) NR_RELATION_WRITE(updateRecentFan, person)
int NRPersistentStore::deleteRecentFollower(const NRPersonSimpleInfo& person)
    NR_RELATION_WRITE(deleteRecentFollower, person)
int NRPersistentStore::deleteRecentFan(const NRPersonSimpleInfo& person) NR_RELATION_WRITE(deleteRecentFan, person)

#undef NR_RELATION_LOAD
#undef NR_RELATION_WRITE
