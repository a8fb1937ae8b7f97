#pragma once
// A store over a private home folder, with a settings object whose current
// account is "alice" installed as the shared instance for the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Paths.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/Rows.h"
#include "storage/Schema.h"
#include "storage/StoreResult.h"

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::current_path() / "store-tests" /
           (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    pf::core::Paths::setHome((dir_ / "home").string());
    NRConfig::Options options;
    options.defaults = std::make_shared<pf::core::UserDefaults>((dir_ / "defaults.plist").string());
    options.secrets = std::make_shared<pf::core::SecretStore>((dir_ / "secrets.plist").string());
    config_ = NRConfig::create(std::move(options));
    previousConfig_ = NRConfig::setSharedInstance(config_);
    login("alice");
    store_ = makeStore("alice");
  }

  void TearDown() override {
    store_.reset();
    NRConfig::setSharedInstance(previousConfig_);
    pf::core::Paths::setHome(std::nullopt);
  }

  // Makes the account current in the settings (the sub-type flags are per account).
  static void login(const std::string& accountId) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(accountId);
    NRConfig::addNewLoginUser(account);
    NRConfig::loadConfigByUn(accountId);
  }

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

  std::filesystem::path dir_;
  std::shared_ptr<NRConfig> config_;
  std::shared_ptr<NRConfig> previousConfig_;
  std::shared_ptr<NRPersistentStore> store_;
  std::vector<NRError> failures_;

 public:
  static std::shared_ptr<NRDataMessage> message(std::int64_t id, std::int32_t time, std::int32_t batch = 1) {
    auto m = std::make_shared<NRDataMessage>();
    m->setMessageId(id);
    m->setTime(time);
    m->setGroupId(batch);
    m->setAuthor("author" + std::to_string(id));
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
