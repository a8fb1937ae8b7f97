#pragma once
// The set-up the storage tests share: a folder of the test's own under the
// run folder ("<area>/<suite>.<test>", emptied first), the platform's home
// inside it, and a settings object over files in that folder installed as
// the shared instance for the length of the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Paths.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"

namespace storagetest {

class TempHomeTest : public ::testing::Test {
 protected:
  void setUpTempHome(const std::string& area) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::current_path() / area / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    pf::core::Paths::setHome((dir_ / "home").string());
    NRConfig::Options options;
    options.defaults = std::make_shared<pf::core::UserDefaults>((dir_ / "defaults.plist").string());
    options.secrets = std::make_shared<pf::core::SecretStore>((dir_ / "secrets.plist").string());
    config_ = NRConfig::create(std::move(options));
    previousConfig_ = NRConfig::setSharedInstance(config_);
  }

  // Puts back the settings object and home that were there before.
  void tearDownTempHome() {
    NRConfig::setSharedInstance(previousConfig_);
    pf::core::Paths::setHome(std::nullopt);
  }

  // Makes the account current in the settings (the sub-type flags and batch
  // numbers are per account).
  static void login(const std::string& accountId) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(accountId);
    NRConfig::addNewLoginUser(account);
    NRConfig::loadConfigByUn(accountId);
  }

  std::filesystem::path dir_;
  std::shared_ptr<NRConfig> config_;
  std::shared_ptr<NRConfig> previousConfig_;
};

}  // namespace storagetest
