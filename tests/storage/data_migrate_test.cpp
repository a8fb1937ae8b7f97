// What the previous version left for the login: its default account number
// and each old account's password digest.

#include <gtest/gtest.h>

#include "../protocol/TestConfig.h"
#include "storage/NRDataMigrateManager.h"

namespace {

class DataMigrateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    made_ = protocol_test::makeTestConfig("data-migrate-tests");
    previous_ = NRConfig::setSharedInstance(made_.config);
  }
  void TearDown() override { NRConfig::setSharedInstance(previous_); }

  pf::core::UserDefaults& defaults() { return *made_.config->defaults(); }

  protocol_test::TestConfig made_;
  std::shared_ptr<NRConfig> previous_;
};

TEST_F(DataMigrateTest, TheDefaultAccountNumber) {
  NRDataMigrateManager manager;
  EXPECT_EQ(manager.getUinFromOldVersion(), "0");
  defaults().setInteger(4000000000, "kDefaultUin");
  EXPECT_EQ(manager.getUinFromOldVersion(), "4000000000");
}

TEST_F(DataMigrateTest, DigestsFromTheOldAccountList) {
  pf::core::Bytes full;
  for (std::uint8_t i = 0; i < 20; ++i) full.push_back(static_cast<std::uint8_t>(0xa0 + i));
  defaults().setObject(pf::core::Value(pf::core::Dictionary{
                           {"1001", pf::core::Value(full)},
                           {"1002", pf::core::Value(pf::core::Bytes{0x0f, 0xf0})},
                       }),
                       "kUserList");
  NRDataMigrateManager manager;
  // Cut to 16 bytes; a shorter value is filled with zeros.
  EXPECT_EQ(manager.getMd5PasswordForUin(std::string("1001")), "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
  EXPECT_EQ(manager.getMd5PasswordForUin(std::string("1002")), "0FF00000000000000000000000000000");
  EXPECT_EQ(manager.getMd5PasswordForUin(std::string("1003")), std::nullopt);
}

TEST_F(DataMigrateTest, DigestsFromTheOldNumberListAndTheSecretStore) {
  defaults().setObject(pf::core::Value(pf::core::Array{pf::core::Value(7), pf::core::Value(8), pf::core::Value(0)}),
                       "kUinList");
  made_.config->secrets()->set("com.Jolo.iOS.Pelto", "7", pf::core::Bytes(16, 0x11));
  NRDataMigrateManager manager;
  EXPECT_EQ(manager.getMd5PasswordForUin(std::string("7")), std::string(32, '1'));
  EXPECT_EQ(manager.getMd5PasswordForUin(std::string("8")), std::nullopt);  // no stored digest
  // The old list stays until the migration's final clean-up removes it.
  EXPECT_FALSE(defaults().objectForKey("kUinList").isNull());
}

}  // namespace
