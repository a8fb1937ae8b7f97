// Settings the service keeps, changed while their send cannot reach it: each
// is told once (the tip's key), holds here, outlives a restart of the
// managers, goes with the next send (the one at the start) and is no longer
// kept once the service took it. A refusal by the service is not of this
// kind: the change is dropped and the earlier value holds. (The push settings
// are the third such setting; their manager's own tests drive them.)

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PrefsTestSupport.h"
#include "settings_diagnostics/UnsentSettings.h"

using nrtest::AnswerPacket;
using nrtest::CommandReply;
using pf::core::Value;

namespace {

struct Setting {
  const char* name;
  // What the change no send carried is kept under.
  const char* unsentName;
  const char* command;
  const char* tip;
  // Changes the setting (on) through its manager, as its page does.
  std::function<void()> change;
  // The next send at a start.
  std::function<void()> sendAtStart;
  // The value in force here.
  std::function<bool()> shown;
  // Whether the command sent carries the change (on).
  std::function<bool(const nrtest::CommandRecord&)> carries;
  // A good answer of the service with the change taken.
  std::function<AnswerPacket()> taken;
  std::function<bool()> running;
};

class UnsentSettingsTest : public prefs_test::PrefsTest {
 protected:
  void SetUp() override {
    PrefsTest::SetUp();
    YLUserProfileManager::sharedInstance()->switchProfileWithAccount("Alice");
    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(&told_), kNotificationServiceSettingNotSaved,
        [this](const pf::core::Notification& n) { told_.push_back(n.object.string() ? *n.object.string() : ""); });
  }
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&told_));
    PrefsTest::TearDown();
  }
  void restart() {
    freshManagers();
    YLUserProfileManager::sharedInstance()->switchProfileWithAccount("Alice");
  }
  static std::vector<Setting> settings() {
    return {
        {"图片加水印", "updateUserFlag", "updateUserFlag", "setting_waterMark_save_fail",
         [] { NRUpdateUserFlagManager::sharedInstance()->updateUserFlagManagerSetting(kUserFlagBitWaterMark, true); },
         [] { NRUpdateUserFlagManager::sharedInstance()->updateUserFlagManagerUpdateAll(); },
         [] { return NRUpdateUserFlagManager::sharedInstance()->updateUserFlagManagerGetValue(kUserFlagBitWaterMark) == 1; },
         [](const nrtest::CommandRecord& c) {
           return c.body && c.body->int8("opType") == 1 && c.body->int64("userFlagMask") == 1 && c.body->int64("userFlag") == 1;
         },
         [] {
           AnswerPacket a;
           a.body().set("userFlag", std::int64_t{1});
           return a;
         },
         [] { return NRUpdateUserFlagManager::sharedInstance()->hasRunningRequest(); }},
        {"@我的列表中隐藏无内容的转发", kUnsentShieldNullRefer, "shieldNullRefer", kShieldNullReferNotSavedTextKey,
         [] { NRShieldNullReferManager::sharedInstance()->shieldNullReferWithType(1); },
         [] { NRShieldNullReferManager::sharedInstance()->sendUnsent(); },
         [] { return YLUserProfileManager::sharedInstance()->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay) == 1; },
         [](const nrtest::CommandRecord& c) { return c.body && c.body->int8("type") == 1; },
         [] {
           AnswerPacket a;
           a.body().set("status", std::int8_t{1});
           return a;
         },
         [] { return NRShieldNullReferManager::sharedInstance()->hasRunningRequest(); }},
    };
  }
  void waitAnswered(const Setting& s, std::size_t commands) {
    ASSERT_TRUE(server_.waitForCommands(commands));
    ASSERT_TRUE(waitFor([&] { return !s.running(); }));
  }
  std::vector<std::string> told_;
};

TEST_F(UnsentSettingsTest, AChangeNotSentIsToldKeptAndSentNext) {
  for (const auto& s : settings()) {
    SCOPED_TRACE(s.name);
    restart();
    told_.clear();
    std::size_t before = server_.commandCount();
    server_.enqueue(CommandReply::httpError(500));
    s.change();
    waitAnswered(s, before + 1);
    EXPECT_EQ(server_.commands().back().functionName, s.command);
    ASSERT_EQ(told_.size(), 1u) << "told once";
    EXPECT_EQ(told_[0], s.tip);
    EXPECT_TRUE(s.shown()) << "holds here";

    // A restart: still in force, and the send at the start carries it.
    restart();
    EXPECT_TRUE(s.shown()) << "in force after a restart";
    EXPECT_TRUE(YLUserProfileManager::sharedInstance()->unsentChange(s.unsentName));
    before = server_.commandCount();
    server_.enqueue(CommandReply::answer(s.taken()));
    s.sendAtStart();
    waitAnswered(s, before + 1);
    const auto sent = server_.commands()[before];
    EXPECT_EQ(sent.functionName, s.command);
    EXPECT_TRUE(s.carries(sent)) << "the send at the start carries the change";
    EXPECT_TRUE(s.shown());
    EXPECT_EQ(told_.size(), 1u);

    // Taken: nothing is kept to send, the next start sends nothing of it.
    restart();
    EXPECT_TRUE(s.shown());
    EXPECT_FALSE(YLUserProfileManager::sharedInstance()->unsentChange(s.unsentName));
    before = server_.commandCount();
    s.sendAtStart();
    ASSERT_TRUE(waitFor([&] { return !s.running(); }));
    for (std::size_t i = before; i < server_.commandCount(); ++i) EXPECT_FALSE(s.carries(server_.commands()[i]));
    EXPECT_EQ(told_.size(), 1u);
    // Back to off for the next setting's turn.
    YLUserProfileManager::sharedInstance()->setUserProfileSwitchValue(0);
    YLUserProfileManager::sharedInstance()->setUserProfileValue(0, kYLKD_PAD_KEY_ShieldBlankRelay);
  }
}

TEST_F(UnsentSettingsTest, AChangeTheServiceRefusesIsDroppedAndNotTold) {
  for (const auto& s : settings()) {
    SCOPED_TRACE(s.name);
    restart();
    told_.clear();
    s.shown();
    AnswerPacket refused = s.taken();
    refused.ret(4);
    const std::size_t before = server_.commandCount();
    server_.enqueue(CommandReply::answer(refused));
    s.change();
    waitAnswered(s, before + 1);
    EXPECT_TRUE(told_.empty());
    restart();
    EXPECT_FALSE(s.shown()) << "the earlier value holds";
    EXPECT_FALSE(YLUserProfileManager::sharedInstance()->unsentChange(s.unsentName));
  }
}

}  // namespace
