// An account change as the logic facade runs it for these managers: switch
// the profile, fetch it from the server, fetch the user flag word, tell the
// theme manager.

#include "PrefsTestSupport.h"
#include "ThemeTestSupport.h"
#include "settings_diagnostics/NRThemeManager.h"

using nrtest::AnswerPacket;
using nrtest::CommandReply;

namespace {

// The test fills theme_ before the first changeAccount, which dereferences it without a check.
class AccountSwitchTest : public prefs_test::PrefsTest {
 protected:
  // The account's configuration is loaded first, because the theme index read in the last step
  // belongs to the current user. Each call sends two commands, one for the settings and one for
  // the flag word, and returns before their answers are handled. A failed ASSERT here ends only
  // this helper, not the test that called it.
  void changeAccount(const std::string& accountId) {
    ASSERT_EQ(NRConfig::loadConfigByUn(accountId), kNRConfigOk);
    YLUserProfileManager::sharedInstance()->switchProfileWithAccount(accountId);
    YLUserProfileManager::sharedInstance()->synchUserProfileWithServer(0);
    NRUpdateUserFlagManager::sharedInstance()->updateUserFlagManagerUpdateAll();
    theme_->accountSwitchNotify();
  }

  std::shared_ptr<NRThemeManager> theme_;
};

TEST_F(AccountSwitchTest, AnAccountChangeSwitchesPreferencesAndTheme) {
  NRThemeManager::Options options;
  options.documentsDirectory = (dir_ / "Documents").string();
  options.bundle = theme_test::writeThemes(dir_ / "themes-bundle", dir_ / "Documents");
  theme_ = std::make_shared<NRThemeManager>(options);

  // bob uses the night theme and has his own profile on this device.
  ASSERT_EQ(NRConfig::loadConfigByUn("bob"), kNRConfigOk);
  // Themes are numbered by sorted name, so 1 is "night". The index goes to whichever account is
  // loaded, which is why bob is loaded just before.
  NRConfig::setThemeIndexOfCurrentUser(1);
  YLUserProfileManager::sharedInstance()->switchProfileWithAccount("bob");
  YLUserProfileManager::sharedInstance()->setUserProfileValue(1, kYLKD_PAD_KEY_ShieldBlankRelay);

  // The server answers Alice's fetches.
  AnswerPacket setting;
  setting.body().set("timeStamp", std::int64_t{42}).set("mapData", qor::StringMap{{kYLKD_PAD_KEY_ShieldBlankRelay, "0"}});
  server_.setCommandHandler("updateUserSetting", [setting](const nrtest::CommandRecord&) {
    return CommandReply::answer(setting);
  });
  AnswerPacket flag;
  flag.body().set("userFlag", std::int64_t{1});
  server_.setCommandHandler("updateUserFlag", [flag](const nrtest::CommandRecord&) { return CommandReply::answer(flag); });

  changeAccount("Alice");
  // Arrival at the server is only half of it: the answers are handled when the main loop turns, so
  // a second wait follows until both managers are idle.
  ASSERT_TRUE(server_.waitForCommands(2));
  ASSERT_TRUE(waitFor([] {
    return !YLUserProfileManager::sharedInstance()->hasRunningRequest() &&
           !NRUpdateUserFlagManager::sharedInstance()->hasRunningRequest();
  }));
  auto profile = YLUserProfileManager::sharedInstance();
  EXPECT_EQ(profile->curAccountId(), "Alice");
  EXPECT_EQ(profile->timestamp(), 42);
  EXPECT_EQ(profile->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 0);
  // The answered word 1 has only bit 0 set, which is the watermark bit.
  EXPECT_EQ(NRUpdateUserFlagManager::sharedInstance()->updateUserFlagManagerGetValue(kUserFlagBitWaterMark), 1);
  EXPECT_EQ(theme_->_currentTheme(), "default");
  EXPECT_EQ(profileFile("Alice")[kYLKD_PAD_KEY_UserFlagSwitch], pf::core::Value("1"));

  // Back to bob: his file, his theme; his server copy is not newer.
  server_.setCommandHandler("updateUserSetting", [](const nrtest::CommandRecord&) {
    AnswerPacket stale;
    stale.body().set("timeStamp", std::int64_t{-1});
    return CommandReply::answer(stale);
  });
  changeAccount("bob");
  // The count runs over the whole test: two commands for Alice and two more for bob.
  ASSERT_TRUE(server_.waitForCommands(4));
  ASSERT_TRUE(waitFor([] {
    return !YLUserProfileManager::sharedInstance()->hasRunningRequest() &&
           !NRUpdateUserFlagManager::sharedInstance()->hasRunningRequest();
  }));
  EXPECT_EQ(profile->curAccountId(), "bob");
  // The 1 stored before Alice's turn comes back, so her 0 did not overwrite it.
  EXPECT_EQ(profile->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
  EXPECT_TRUE(NRConfig::getReceiveEmptyMsg());
  EXPECT_EQ(theme_->_currentTheme(), "night");
}

}  // namespace
