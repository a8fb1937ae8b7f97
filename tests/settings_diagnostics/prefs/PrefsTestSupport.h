#pragma once
// Preference tests: a settings store over the test's own files with two
// logged-in accounts, the command requests routed to the loopback command
// server, fresh preference managers per test, an empty Documents folder, and
// a recorder of the notifications the managers post for the pages.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../protocol/TransportTestSupport.h"
#include "foundation/AccountRecords.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Paths.h"
#include "pf/core/PropertyList.h"
#include "settings_diagnostics/NRShieldNullReferManager.h"
#include "settings_diagnostics/NRShieldRemindManager.h"
#include "settings_diagnostics/NRUpdateUserFlagManager.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_diagnostics/YLUserProfileManager.h"

namespace prefs_test {

class PrefsTest : public transport_test::DeliveryTest {
 protected:
  void SetUp() override {
    DeliveryTest::SetUp();
    std::filesystem::remove_all(pf::core::Paths::documents());
    for (const char* id : {"Alice", "bob"}) {
      auto account = std::make_shared<NRDataSimpleAccount>();
      account->setAccountId(std::string(id));
      ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    }
    ASSERT_EQ(NRConfig::loadConfigByUn("Alice"), kNRConfigOk);
    freshManagers();
    for (const char* name : {kNotificationOfShieldNullReferFinishToInformUI, kNotificationForUpdateUserFlagRefreshUI}) {
      pf::core::NotificationCenter::defaultCenter().addObserver(
          static_cast<const void*>(this), name, [this](const pf::core::Notification& n) { posted_.push_back(n); });
    }
  }

  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    server_.release();
    YLUserProfileManager::setSharedInstance(nullptr);
    NRUpdateUserFlagManager::setSharedInstance(nullptr);
    NRShieldNullReferManager::setSharedInstance(nullptr);
    NRShieldRemindManager::setSharedInstance(nullptr);
    DeliveryTest::TearDown();
  }

  // New managers, as after a restart of the application.
  void freshManagers() {
    YLUserProfileManager::setSharedInstance(YLUserProfileManager::create());
    NRUpdateUserFlagManager::setSharedInstance(nullptr);
    NRShieldNullReferManager::setSharedInstance(nullptr);
    NRShieldRemindManager::setSharedInstance(nullptr);
  }

  // The profile file's content; null when there is none.
  static pf::core::Value profileFile(const std::string& accountId) {
    auto path = YLUserProfileManager::getUserProfilePath(accountId);
    if (!path) return pf::core::Value();
    return pf::core::readPropertyListFile(*path).value_or(pf::core::Value());
  }

  // Turns the main loop until the server has seen `n` commands and the
  // manager's answer (if any) has been handled.
  template <class Pred>
  bool waitFor(Pred pred) {
    return protocol_test::pumpMainUntil(pred);
  }

  std::vector<pf::core::Notification> posted_;
};

}  // namespace prefs_test
