// The user settings kept on the server, reached through the logic facade's
// rows: blocking reposts without text, muting a message's reminders and the
// user-flag word, each as the loopback command server receives it.
#include <gtest/gtest.h>

#include "ManagerTestSupport.h"
#include "settings_diagnostics/NRShieldNullReferManager.h"
#include "settings_diagnostics/NRShieldRemindManager.h"
#include "settings_diagnostics/NRUpdateUserFlagManager.h"
#include "settings_diagnostics/YLUserProfileManager.h"

namespace manager_test {
namespace {

// A page passes its own number as the request's context: the answer reaches it alone.
class RemindScreen : public pf::core::Object, public NRShieldRemindManagerDelegate {
 public:
  void shieldRemindManagerDidShieldSuccess() override { events.push_back("muted"); }
  void shieldRemindManagerDidShieldFailed(std::int32_t ret) override {
    events.push_back("failed " + std::to_string(ret));
  }
  std::vector<std::string> events;
};

class SettingsRowsTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    NRShieldNullReferManager::setSharedInstance(nullptr);
    NRShieldRemindManager::setSharedInstance(nullptr);
    NRUpdateUserFlagManager::setSharedInstance(nullptr);
  }
  void TearDown() override {
    ManagerTest::TearDown();
    NRShieldNullReferManager::setSharedInstance(nullptr);
    NRShieldRemindManager::setSharedInstance(nullptr);
    NRUpdateUserFlagManager::setSharedInstance(nullptr);
    // The managers store what the server accepted in the preferences, which
    // the settings store then answers for every later test: leave none.
    YLUserProfileManager::setSharedInstance(nullptr);
    NRConfig::setProfileValueProvider(nullptr);
  }
};

TEST_F(SettingsRowsTest, BlockingRepostsWithoutTextGoesToTheServer) {
  server_.enqueue(CommandReply::answer());
  service()->shieldNullReferWithType(1);
  ASSERT_TRUE(server_.waitForCommands(1));
  const auto sent = commandsNamed("shieldNullRefer");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].body);
  EXPECT_EQ(sent[0].body->int8("type"), 1);
}

TEST_F(SettingsRowsTest, MutingRemindersReportsToTheAddedDelegate) {
  auto screen = std::make_shared<RemindScreen>();
  service()->shieldRemindManagerAddDelegate(screen);
  server_.enqueue(CommandReply::answer());
  service()->shieldRemindManagerShieldRemind(42, 2, screen->shieldRequestContext());
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return !screen->events.empty(); }));
  EXPECT_EQ(screen->events, (std::vector<std::string>{"muted"}));
  const auto sent = commandsNamed("shieldRemind");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].body);
  EXPECT_EQ(sent[0].body->int8("type"), 2);

  // Once removed, the screen hears nothing more.
  service()->shieldRemindManagerRemoveDelegate(screen);
  server_.enqueue(CommandReply::answer());
  service()->shieldRemindManagerShieldRemind(43, 2, screen->shieldRequestContext());
  ASSERT_TRUE(server_.waitForCommands(2));
  settle();
  EXPECT_EQ(screen->events.size(), 1u);
}

TEST_F(SettingsRowsTest, UserFlagsAreSetLocallyOrSentWithTheirMask) {
  service()->setUserFlagManagerSetting(2, true);
  EXPECT_EQ(service()->updateUserFlagManagerGetValue(2), 1);
  EXPECT_EQ(service()->updateUserFlagManagerGetValue(3), 0);
  settle();
  EXPECT_EQ(server_.commandCount(), 0u);

  server_.enqueue(CommandReply::answer());
  service()->updateUserFlagManagerSetting(5, true);
  ASSERT_TRUE(server_.waitForCommands(1));
  const auto sent = commandsNamed("updateUserFlag");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].body);
  EXPECT_EQ(sent[0].body->int8("opType"), 1);
  EXPECT_EQ(sent[0].body->int64("userFlagMask"), std::int64_t{1} << 5);
  EXPECT_EQ(sent[0].body->int64("userFlag"), (std::int64_t{1} << 5) | (std::int64_t{1} << 2));
  EXPECT_EQ(service()->updateUserFlagManagerGetValue(5), 1);
}

}  // namespace
}  // namespace manager_test
