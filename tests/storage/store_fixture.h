/*
 * Gives each storage test a working store for the account "alice" inside a temporary home. SetUp
 * has to put the home in place and log in before it makes the store, and TearDown lets go of the
 * store before the home is put back. Failures from stores made through makeStore collect in
 * failures_, where tests check what was reported.
 */
#pragma once
// A store over a private home folder (temp_home_fixture.h), with a settings
// object whose current account is "alice".

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/core/Paths.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/Rows.h"
#include "storage/Schema.h"
#include "storage/StoreResult.h"
#include "temp_home_fixture.h"

class StoreTest : public storagetest::TempHomeTest {
 protected:
  void SetUp() override {
    setUpTempHome("store-tests");
    login("alice");
    store_ = makeStore("alice");
  }

  void TearDown() override {
    store_.reset();
    tearDownTempHome();
  }

  // The handler goes in before the account, so that failures from then on are recorded. It
  // captures this, so the store must not be used after the fixture is gone.
  std::shared_ptr<NRPersistentStore> makeStore(const std::string& accountId) {
    auto store = std::make_shared<NRPersistentStore>();
    store->setFailureHandler([this](const NRError& error) { failures_.push_back(error); });
    store->setCurAccount(accountId);
    return store;
  }

  std::string documents() const { return pf::core::Paths::documents(); }
  std::string storePath(const std::string& accountId) const {
    return documents() + "/" + *NRPersistentStore::storeFileNameForAccount(accountId);
  }

  // Rows of a table in the current account's file.
  std::int64_t rows(const std::string& table, const storage::Predicate& where = {}) {
    auto db = store_->persistentStoreCoordinator();
    if (!db) return -1;
    storage::Transaction tx(*db);
    return storage::countRows(*db, *db->schema().table(table), where);
  }

  std::shared_ptr<NRPersistentStore> store_;
  std::vector<NRError> failures_;

 public:
  static std::shared_ptr<NRDataMessage> message(std::int64_t id, std::int32_t time, std::int32_t batch = 1) {
    auto m = std::make_shared<NRDataMessage>();
    m->setMessageId(id);
    m->setTime(time);
    m->setGroupId(batch);
    m->setAuthor("author" + std::to_string(id));
    // Quotes, SQL and non-ASCII text would upset a statement built by pasting the content in.
    m->setContent("消息 " + std::to_string(id) + " 'quoted' \"text\"; DROP TABLE Message;--");
    return m;
  }

  static std::shared_ptr<NRDataSimpleAccount> account(const std::string& id, std::int32_t batch = 1) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId(id);
    a->setNickName("nick " + id);
    a->setFaceUrl("http://face.example/" + id);
    a->setGroupId(batch);
    return a;
  }

  static std::vector<std::int64_t> ids(const NRMessageList& list) {
    std::vector<std::int64_t> out;
    if (list) {
      for (const auto& m : *list) out.push_back(m->messageId());
    }
    return out;
  }
};
