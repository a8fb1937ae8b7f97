/*
 * Stores followed accounts, fans and the recent contacts of both kinds in four database tables.
 * The public loads and saves pick a table name and pass it to shared helpers, one set for accounts
 * and one for recent persons. Each helper holds the lock, takes a strong pointer to the database
 * for the length of the call and does its work in one transaction. A database has to be set first:
 * without one, or after it is gone, loads return null and saves return kNRStoreErrorNoStore.
 */
#include "storage/NRPersistentStoreForRelation.h"

#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "db/RecordColumns.h"
#include "foundation/AccountRecords.h"
#include "storage/Database.h"
#include "storage/Rows.h"
#include "storage/StoreResult.h"

namespace {

using storage::Predicate;
using storage::Query;
using storage::RowWriter;

constexpr const char* kFollowers = "Followers";
constexpr const char* kFans = "Fans";
constexpr const char* kRecentFollowers = "RecentFollowers";
constexpr const char* kRecentFans = "RecentFans";

// The name has to be one the schema holds, as the pointer is dereferenced at once. The reference
// belongs to the database, which the helpers keep alive through their own shared pointer.
const storage::TableDef& relationTable(storage::Database& db, const char* name) { return *db.schema().table(name); }

// Folds ASCII letters and leaves other bytes alone, whatever the locale: "ab_9" becomes "AB_9".
std::string upperCase(std::string id) {
  for (char& c : id) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return id;
}

// Rows whose id is exactly `id`; an absent id matches the rows without one.
void deleteById(storage::Database& db, const storage::TableDef& t, const NROptString& id) {
  if (id) {
    storage::deleteRows(db, t, Predicate().equals("accountId", *id));
  } else {
    // In SQL a comparison with NULL is not true for any row, so the absent id needs a statement of
    // its own.
    db.prepare("DELETE FROM " + t.quotedName() + " WHERE \"accountId\" IS NULL").run();
  }
}

void writeAccount(RowWriter& row, const NRDataSimpleAccount& a) {
  storage::writeAccountColumns(row, a, a.accountId());
  row.insert();
}

// Sets the same five columns that loadPersons reads, so the two have to change together.
void writePerson(RowWriter& row, const NRPersonSimpleInfo& p) {
  row.setText("accountId", p.accountId())
      .setText("nickName", p.nickName())
      .setText("faceUrl", p.faceUrl())
      .setInt("isVIP", p.isVIP())
      .setReal("accessTime", p.accessTime())
      .insert();
}

}  // namespace

NRPersistentStoreForRelation::NRPersistentStoreForRelation() = default;
NRPersistentStoreForRelation::~NRPersistentStoreForRelation() = default;

void NRPersistentStoreForRelation::setPersistentStoreCoordinator(std::weak_ptr<storage::Database> database) {
  // The store holds a weak pointer and does not keep the database alive. The lock makes a change
  // wait for a running load or save.
  std::lock_guard guard(lock_);
  database_ = std::move(database);
}

std::shared_ptr<storage::Database> NRPersistentStoreForRelation::persistentStoreCoordinator() const {
  std::lock_guard guard(lock_);
  return database_.lock();
}

// ---- Followed accounts and fans ------------------------------------------------

NRPersistentStoreForRelation::AccountList NRPersistentStoreForRelation::loadAccounts(const char* name) {
  std::lock_guard guard(lock_);
  auto db = database_.lock();
  if (!db) return nullptr;
  storage::Transaction tx(*db);
  auto list = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>();
  {
    // The inner block ends the query before the transaction is committed.
    Query rows(*db, relationTable(*db, name), Predicate(), "rowid");
    while (rows.next()) {
      list->push_back(storage::readAccountColumns(rows));
    }
  }
  // Null stands for a missing database or a failed commit; an empty table gives an empty list.
  if (tx.commit() != kNRStoreOk) return nullptr;
  return list;
}

int NRPersistentStoreForRelation::saveAllAccounts(const char* name, const Accounts& accounts) {
  std::lock_guard guard(lock_);
  auto db = database_.lock();
  if (!db) return kNRStoreErrorNoStore;
  // One record per id without regard to case, the last one given; the ids
  // keep the order of their first appearance.
  std::vector<std::string> order;
  std::unordered_map<std::string, std::shared_ptr<NRDataSimpleAccount>> byId;
  for (const auto& a : accounts) {
    if (!a) continue;
    // An absent id has a key of its own that no text id can take.
    std::string key = a->accountId() ? std::string("=").append(upperCase(*a->accountId())) : std::string("!");
    // A later record takes over the place of an earlier one with the same key: ids "ab", "cd",
    // "AB" are written as two rows, "AB" and then "cd", the first with the data of the third
    // record.
    auto [it, inserted] = byId.insert_or_assign(key, a);
    if (inserted) order.push_back(std::move(key));
  }
  // The old list goes in the same transaction that writes the new one.
  storage::Transaction tx(*db);
  const auto& t = relationTable(*db, name);
  storage::deleteRows(*db, t, Predicate());
  RowWriter row(*db, t);
  for (const auto& key : order) writeAccount(row, *byId[key]);
  return tx.commit();
}

int NRPersistentStoreForRelation::saveOneAccount(const char* name, const NRDataSimpleAccount& account, bool insert) {
  std::lock_guard guard(lock_);
  auto db = database_.lock();
  if (!db) return kNRStoreErrorNoStore;
  // Declared after db, so the transaction is destroyed first, while the database still exists.
  storage::Transaction tx(*db);
  const auto& t = relationTable(*db, name);
  // Deleting first makes the insert a replacement. When insert is false this is a plain delete,
  // for which just the account's id matters.
  deleteById(*db, t, account.accountId());
  if (insert) {
    RowWriter row(*db, t);
    writeAccount(row, account);
  }
  return tx.commit();
}

NRPersistentStoreForRelation::AccountList NRPersistentStoreForRelation::loadAllFollowers() {
  return loadAccounts(kFollowers);
}
NRPersistentStoreForRelation::AccountList NRPersistentStoreForRelation::loadAllFans() { return loadAccounts(kFans); }
int NRPersistentStoreForRelation::saveAllFollowers(const Accounts& accounts) {
  return saveAllAccounts(kFollowers, accounts);
}
int NRPersistentStoreForRelation::saveAllFans(const Accounts& accounts) { return saveAllAccounts(kFans, accounts); }
int NRPersistentStoreForRelation::saveOneFollower(const NRDataSimpleAccount& account) {
  return saveOneAccount(kFollowers, account, true);
}
int NRPersistentStoreForRelation::saveOneFans(const NRDataSimpleAccount& account) {
  return saveOneAccount(kFans, account, true);
}
int NRPersistentStoreForRelation::deleteOneFollower(const NRDataSimpleAccount& account) {
  return saveOneAccount(kFollowers, account, false);
}
int NRPersistentStoreForRelation::deleteOneFans(const NRDataSimpleAccount& account) {
  return saveOneAccount(kFans, account, false);
}

// ---- Recent contacts -------------------------------------------------------------

NRPersonSimpleInfoList NRPersistentStoreForRelation::loadPersons(const char* name) {
  std::lock_guard guard(lock_);
  auto db = database_.lock();
  if (!db) return nullptr;
  storage::Transaction tx(*db);
  auto list = NRMakeList<std::shared_ptr<NRPersonSimpleInfo>>();
  {
    // Most recent first; equal times in stored order.
    Query rows(*db, relationTable(*db, name), Predicate(), "\"accessTime\" DESC, rowid");
    while (rows.next()) {
      auto p = std::make_shared<NRPersonSimpleInfo>();
      p->setAccountId(rows.text("accountId"));
      p->setNickName(rows.text("nickName"));
      p->setFaceUrl(rows.text("faceUrl"));
      p->setIsVIP(static_cast<std::int8_t>(rows.int64("isVIP")));
      p->setAccessTime(rows.real("accessTime"));
      list->push_back(std::move(p));
    }
  }
  if (tx.commit() != kNRStoreOk) return nullptr;
  return list;
}

int NRPersistentStoreForRelation::savePersons(const char* name, const Persons& persons) {
  std::lock_guard guard(lock_);
  auto db = database_.lock();
  if (!db) return kNRStoreErrorNoStore;
  storage::Transaction tx(*db);
  const auto& t = relationTable(*db, name);
  std::set<NROptString> ids;
  for (const auto& p : persons) {
    if (p) ids.insert(p->accountId());
  }
  // Rows of ids not given stay, unlike in saveAllAccounts: with A and B stored, saving B and C
  // leaves A, B and C. The deletes come before the first insert, so they cannot take a row written
  // in this call.
  for (const auto& id : ids) deleteById(*db, t, id);
  RowWriter row(*db, t);
  for (const auto& p : persons) {
    if (p) writePerson(row, *p);
  }
  return tx.commit();
}

int NRPersistentStoreForRelation::saveOnePerson(const char* name, const NRPersonSimpleInfo& person, bool insert) {
  std::lock_guard guard(lock_);
  auto db = database_.lock();
  if (!db) return kNRStoreErrorNoStore;
  storage::Transaction tx(*db);
  const auto& t = relationTable(*db, name);
  deleteById(*db, t, person.accountId());
  if (insert) {
    RowWriter row(*db, t);
    writePerson(row, person);
  }
  return tx.commit();
}

NRPersonSimpleInfoList NRPersistentStoreForRelation::loadRecentFollowers() { return loadPersons(kRecentFollowers); }
NRPersonSimpleInfoList NRPersistentStoreForRelation::loadRecentFans() { return loadPersons(kRecentFans); }
int NRPersistentStoreForRelation::saveRecentFollowers(const Persons& persons) {
  return savePersons(kRecentFollowers, persons);
}
int NRPersistentStoreForRelation::saveRecentFans(const Persons& persons) { return savePersons(kRecentFans, persons); }
// The access time is stored as the caller set it, and the loaded list is ordered by it, so a
// contact moves up when that time is later than the others'.
int NRPersistentStoreForRelation::updateRecentFollower(const NRPersonSimpleInfo& person) {
  return saveOnePerson(kRecentFollowers, person, true);
}
int NRPersistentStoreForRelation::updateRecentFan(const NRPersonSimpleInfo& person) {
  return saveOnePerson(kRecentFans, person, true);
}
// Just the person's id is used. The result is that of the commit and does not tell whether a row
// was there.
int NRPersistentStoreForRelation::deleteRecentFollower(const NRPersonSimpleInfo& person) {
  return saveOnePerson(kRecentFollowers, person, false);
}
int NRPersistentStoreForRelation::deleteRecentFan(const NRPersonSimpleInfo& person) {
  return saveOnePerson(kRecentFans, person, false);
}
