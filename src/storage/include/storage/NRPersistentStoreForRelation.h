#pragma once
// NRPersistentStoreForRelation: the current account's relation lists: the
// accounts it follows ("Followers"), its fans ("Fans") and the recent
// contacts among them ("RecentFollowers", "RecentFans").
//
// Followed accounts and fans travel as NRDataSimpleAccount (its ten relation
// fields), recent contacts as NRPersonSimpleInfo. Account ids are compared
// exactly, except that a whole-list save keeps one record per id compared
// without regard to case (the last one given). Every operation runs in one
// transaction and has committed when it returns; writes return an
// NRStoreResult, loads return null without a database or on failure.
//
// The owning store sets the database before every call; the sub-store holds
// it weakly. Each public operation holds the sub-store's own recursive lock,
// always taken after the store's.

#include <memory>
#include <vector>

#include "foundation/DataModel.h"
#include "pf/core/Lock.h"
#include "storage/NRPersonSimpleInfo.h"

class NRDataSimpleAccount;

namespace storage {
class Database;
}

class NRPersistentStoreForRelation : public pf::core::Object {
 public:
  using AccountList = NRList<std::shared_ptr<NRDataSimpleAccount>>;
  using Accounts = std::vector<std::shared_ptr<NRDataSimpleAccount>>;
  using Persons = std::vector<std::shared_ptr<NRPersonSimpleInfo>>;

  NRPersistentStoreForRelation();
  ~NRPersistentStoreForRelation() override;

  void setPersistentStoreCoordinator(std::weak_ptr<storage::Database> database);
  std::shared_ptr<storage::Database> persistentStoreCoordinator() const;

  // Every stored account of the list, in stored order.
  AccountList loadAllFollowers();
  AccountList loadAllFans();
  // Replaces the whole list: one row per account id (case ignored), the
  // last record of an id kept. Null elements are skipped.
  int saveAllFollowers(const Accounts& accounts);
  int saveAllFans(const Accounts& accounts);
  // Replaces the rows with the record's exact id by the record.
  int saveOneFollower(const NRDataSimpleAccount& account);
  int saveOneFans(const NRDataSimpleAccount& account);
  // Deletes the rows with the record's exact id.
  int deleteOneFollower(const NRDataSimpleAccount& account);
  int deleteOneFans(const NRDataSimpleAccount& account);

  // Recent contacts, most recent first (equal times in stored order).
  NRPersonSimpleInfoList loadRecentFollowers();
  NRPersonSimpleInfoList loadRecentFans();
  // Merges: the stored contacts with any of the given ids are replaced by
  // the given ones, all of them inserted in order (duplicates included).
  int saveRecentFollowers(const Persons& persons);
  int saveRecentFans(const Persons& persons);
  // Replaces the contacts with the info's id by the info.
  int updateRecentFollower(const NRPersonSimpleInfo& person);
  int updateRecentFan(const NRPersonSimpleInfo& person);
  // Deletes the contacts with the info's id.
  int deleteRecentFollower(const NRPersonSimpleInfo& person);
  int deleteRecentFan(const NRPersonSimpleInfo& person);

 private:
  AccountList loadAccounts(const char* table);
  int saveAllAccounts(const char* table, const Accounts& accounts);
  int saveOneAccount(const char* table, const NRDataSimpleAccount& account, bool insert);
  NRPersonSimpleInfoList loadPersons(const char* table);
  int savePersons(const char* table, const Persons& persons);
  int saveOnePerson(const char* table, const NRPersonSimpleInfo& person, bool insert);

  mutable pf::core::RecursiveLock lock_;
  std::weak_ptr<storage::Database> database_;
};
