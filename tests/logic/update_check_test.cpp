// The update check: the question as the server receives it, the answer kept,
// the ordinary alert shown once per newer-version period, the forced alert
// every time and ending the program from either button, the download
// address opened only when it is http or https, and failed checks silent.

#include <gtest/gtest.h>

#include "ManagerTestSupport.h"
#include "logic/NRUpdateCheckManager.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"

namespace manager_test {
namespace {

AnswerPacket updateAnswer(std::int32_t ret, const std::string& url = "https://dl.example/client-3.0") {
  AnswerPacket answer;
  answer.ret(ret);
  answer.body().set("ver", "3.0.1").set("url", url).set("descr", "更快").set("name", "Spring");
  return answer;
}

class UpdateCheckTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    NRUpdateCheckManager::setSharedManager(std::make_shared<NRUpdateCheckManager>());
    previousOpener_ = pf::ui::Application::sharedApplication().setURLOpener([this](const std::string& url) {
      opened_.push_back(url);
      return 0;
    });
    previousTerminator_ = NRUpdateCheckManager::setTerminator([this] { ++terminated_; });
  }
  void TearDown() override {
    while (auto alert = pf::ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
    pf::ui::Application::sharedApplication().setURLOpener(previousOpener_);
    NRUpdateCheckManager::setTerminator(previousTerminator_);
    NRUpdateCheckManager::setSharedManager(nullptr);
    ManagerTest::TearDown();
  }

  static std::shared_ptr<NRUpdateCheckManager> checker() { return NRUpdateCheckManager::shareUpdateCheckManager(); }

  // Runs one check answered by `reply` (a usable answer, which is always
  // reported); false when no command arrived or no report followed. The
  // counts are taken before the check: its command may reach the server
  // before this thread reads them.
  bool check(CommandReply reply) {
    server_.enqueue(std::move(reply));
    const std::size_t commands = server_.commandCount();
    const std::size_t reports = log_.count();
    checker()->checkForUpdate();
    if (!server_.waitForCommands(commands + 1)) return false;
    if (!protocol_test::pumpMainUntil([&] { return log_.count() > reports; })) return false;
    settle();
    return true;
  }

  // The alert on screen: title key's text and whether one shows.
  static std::shared_ptr<pf::ui::AlertView> alert() { return pf::ui::AlertView::visibleAlert(); }
  static std::string text(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

  NotificationLog log_{kNotificationCheckUpdate};
  std::vector<std::string> opened_;
  int terminated_ = 0;
  pf::ui::Application::URLOpener previousOpener_;
  NRUpdateCheckManager::Terminator previousTerminator_;
};

TEST_F(UpdateCheckTest, TheQuestionAndTheKeptAnswer) {
  ASSERT_TRUE(check(CommandReply::answer(updateAnswer(0))));
  const auto sent = commandsNamed("checkForUpDate");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].body);
  EXPECT_EQ(sent[0].body->int8("type"), 3);
  EXPECT_EQ(sent[0].body->string("ver"), "2.8.0");
  EXPECT_EQ(sent[0].body->string("shortQUA"), NRConfig::sharedInstance()->getQUA());

  auto c = checker();
  EXPECT_TRUE(c->hasLatestVersion());
  EXPECT_FALSE(c->updateForce());
  EXPECT_EQ(c->version(), "3.0.1");
  EXPECT_EQ(c->updateUrl(), "https://dl.example/client-3.0");
  EXPECT_EQ(c->descr(), "更快");
  EXPECT_EQ(c->name(), "Spring");
  ASSERT_EQ(log_.count(), 1u);
  EXPECT_TRUE(log_.objects[0].toBool());
}

TEST_F(UpdateCheckTest, AnOrdinaryNewVersionIsAnnouncedOncePerPeriod) {
  ASSERT_TRUE(check(CommandReply::answer(updateAnswer(0))));
  ASSERT_TRUE(alert());
  EXPECT_EQ(alert()->title(), text("str_pelto_upgrade_tip"));
  EXPECT_EQ(alert()->buttonTitleAtIndex(alert()->cancelButtonIndex()), text("str_emit"));
  // Ignoring it opens nothing and ends nothing.
  ASSERT_TRUE(alert()->pressButtonAtIndex(alert()->cancelButtonIndex()));
  EXPECT_TRUE(opened_.empty());

  // The same period: no second alert, but the answer is still reported.
  ASSERT_TRUE(check(CommandReply::answer(updateAnswer(0))));
  EXPECT_FALSE(alert());
  EXPECT_EQ(log_.count(), 2u);
  EXPECT_TRUE(checker()->hasLatestVersion());

  // An answer without a newer version ends the period and the settings tip.
  NRConfig::sharedInstance()->setHasShownForSettingNewTip(true);
  ASSERT_TRUE(check(CommandReply::answer(updateAnswer(1))));
  EXPECT_FALSE(alert());
  EXPECT_FALSE(checker()->hasLatestVersion());
  EXPECT_EQ(checker()->updateUrl(), "");
  EXPECT_FALSE(NRConfig::sharedInstance()->hasShownForSettingNewTip());
  ASSERT_EQ(log_.count(), 3u);
  EXPECT_FALSE(log_.objects[2].toBool());

  // So the next newer version shows again, and "check" opens its address.
  ASSERT_TRUE(check(CommandReply::answer(updateAnswer(0))));
  ASSERT_TRUE(alert());
  ASSERT_TRUE(alert()->pressButtonAtIndex(alert()->firstOtherButtonIndex()));
  EXPECT_EQ(opened_, std::vector<std::string>{"https://dl.example/client-3.0"});
  EXPECT_EQ(terminated_, 0);
}

TEST_F(UpdateCheckTest, AForcedUpgradeShowsEveryTimeAndEitherButtonEndsTheProgram) {
  for (bool upgrade : {true, false}) {
    opened_.clear();
    terminated_ = 0;
    ASSERT_TRUE(check(CommandReply::answer(updateAnswer(10))));
    EXPECT_TRUE(checker()->updateForce());
    EXPECT_FALSE(NRConfig::sharedInstance()->hasRemindedForVersionUpdate());
    ASSERT_TRUE(alert()) << upgrade;
    EXPECT_EQ(alert()->title(), text("str_important_upgrade_tip"));
    EXPECT_EQ(alert()->buttonTitleAtIndex(alert()->firstOtherButtonIndex()), text("str_upgrade"));
    ASSERT_TRUE(alert()->pressButtonAtIndex(upgrade ? alert()->firstOtherButtonIndex() : alert()->cancelButtonIndex()));
    EXPECT_EQ(terminated_, 1) << upgrade;
    EXPECT_EQ(opened_.size(), upgrade ? 1u : 0u) << upgrade;
  }
  // A forced answer also ends an ordinary reminder period.
  NRConfig::sharedInstance()->setHasRemindedForVersionUpdate(true);
  ASSERT_TRUE(check(CommandReply::answer(updateAnswer(10))));
  EXPECT_FALSE(NRConfig::sharedInstance()->hasRemindedForVersionUpdate());
}

TEST_F(UpdateCheckTest, OnlyWebAddressesAreOpened) {
  const std::pair<std::string, bool> cases[] = {
      {"http://dl.example/a.deb", true},
      {"https://dl.example/a b; rm -rf ~", false},  // spaces: not an address
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-oProxyCommand=x", false},
      {"", false},
  };
  for (const auto& [url, opens] : cases) {
    opened_.clear();
    ASSERT_TRUE(check(CommandReply::answer(updateAnswer(10, url)))) << url;
    ASSERT_TRUE(alert()) << url;
    ASSERT_TRUE(alert()->pressButtonAtIndex(alert()->firstOtherButtonIndex())) << url;
    EXPECT_EQ(opened_.size(), opens ? 1u : 0u) << url;
    if (opens) {
      EXPECT_EQ(opened_[0], url);
    }
  }
}

// A failed check says nothing and changes nothing: the newer version the
// last accepted answer named stays known (the settings' 版本更新 keeps its
// mark after a log-out and a sign-in whose check got no answer), also while
// the check is under way. An accepted answer without one resets it.
TEST_F(UpdateCheckTest, AFailedCheckIsSilentAndKeepsTheLastAnswer) {
  ASSERT_TRUE(check(CommandReply::answer(updateAnswer(0))));
  alert()->pressButtonAtIndex(alert()->cancelButtonIndex());
  log_.clear();
  const std::function<CommandReply()> failures[] = {
      [] { return CommandReply::answer(updateAnswer(0).iRet(-2)); },
      [] { return CommandReply::dropped(); },
      [] { return CommandReply::httpError(500); },
  };
  for (const auto& failure : failures) {
    server_.setCommandHandler("checkForUpDate", [&failure](const CommandRecord&) { return failure(); });
    checker()->checkForUpdate();
    EXPECT_TRUE(checker()->hasLatestVersion()) << "forgotten while the check is under way";
    protocol_test::pumpMainUntil([&] { return reportCount() > 0; });
    settle();
    clearReports();
    EXPECT_TRUE(checker()->hasLatestVersion());
    EXPECT_EQ(checker()->version(), "3.0.1");
    EXPECT_EQ(checker()->updateUrl(), "https://dl.example/client-3.0");
    EXPECT_EQ(log_.count(), 0u);
    EXPECT_FALSE(alert());
  }
  server_.setCommandHandler("checkForUpDate",
                            [](const CommandRecord&) { return CommandReply::answer(updateAnswer(1)); });
  checker()->checkForUpdate();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return log_.count() > 0; }));
  settle();
  EXPECT_FALSE(checker()->hasLatestVersion());
  EXPECT_EQ(checker()->version(), "");
}

}  // namespace
}  // namespace manager_test
