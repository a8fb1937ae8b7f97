// The application delegate's log-out, account switch and forced re-login,
// the manager steps of account change, background and foreground in order
// (through the facade's step recorder), push with its on/off rule,
// remote-control events and the error centre's tips.
#include "AppDelegateFixture.h"

namespace {

TEST_F(AppDelegateTest, BackgroundForegroundLogOutAndSwitchCallTheManagerStepsInOrder) {
  storeAccount("bob");
  storeAccount("alice");
  NRConfig::saveHadShownGuideCurrentVersion();
  launch(1);
  ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
  advance(NRSplashView::kSplashDuration);
  ASSERT_EQ(delegate_->loginFinishCount(), 1);
  auto& app = pf::ui::Application::sharedApplication();
  app.setApplicationIconBadgeNumber(5);
  takeSteps();

  struct Case {
    const char* name;
    std::function<void()> act;
    Steps expected;
  };
  const std::vector<Case> cases = {
      {"background", [&] { app.enterBackground(); },
       {"NRPrivateMessageIndexManage didResignActive", "NRUnityCacheLogicManager saveMsgDataToLocalInBackground",
        "NRUnreadController stopTimer", "NRWQNewMsgController isActive"}},
      {"foreground", [&] { app.enterForeground(); },
       {"NRPrivateMessageMediaCacheManager cleanupMediaLocalCache", "NRRichMediaManager cleanupLocalAudioIfNeed",
        "NRUnreadController queryUnread", "NRUnreadController startTimer", "NRWQNewMsgController isActive",
        "NRChannelListController queryChannelList", "NRRelationChainManager idolsManagerUpdateIdolList",
        "NRRelationChainManager fansManagerUpdateFansList", "NRPrivateMessageIndexManage didBecomeActive"}},
      {"termination", [&] { app.terminate(); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_EQ(takeSteps(), c.expected);
  }
  EXPECT_EQ(app.applicationIconBadgeNumber(), 0);

  // Log-out with two accounts: the cache system is left for the account,
  // the first remaining account logs in automatically behind a still splash.
  const auto before = NRConfig::unOfCurrentUser();
  ASSERT_TRUE(before);
  delegate_->accountControlShouldLogOutAccount();
  ASSERT_TRUE(NRConfig::unOfCurrentUser());
  EXPECT_NE(NRConfig::unOfCurrentUser(), before);
  ASSERT_TRUE(login());
  EXPECT_FALSE(login()->isSplashNeedAnimated());
  EXPECT_FALSE(login()->loginView());
  Steps expected = {"NRUnityCacheLogicManager initUnityCacheSystemForCurAccount"};
  expected.insert(expected.end(), kAutoLoginSteps.begin(), kAutoLoginSteps.end());
  EXPECT_EQ(takeSteps(), expected);
  ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
  advance(NRSplashView::kSplashDuration);
  EXPECT_EQ(delegate_->loginFinishCount(), 2);
  EXPECT_TRUE(startsWith(takeSteps(), {"NRHandlerQueue cancelAllOperations"}));

  // Switch to the row of another account (and a row the list lacks changes nothing).
  storeAccount("carol");
  const auto users = NRConfig::createAllLoginUsers();
  ASSERT_EQ(users.size(), 2u);
  delegate_->accountControlShouldChangeToAccount(7);
  EXPECT_TRUE(takeSteps().empty());
  EXPECT_FALSE(login());
  delegate_->accountControlShouldChangeToAccount(1);
  EXPECT_EQ(NRConfig::unOfCurrentUser(), users[1]->accountId());
  EXPECT_EQ(takeSteps(), expected);
  ASSERT_TRUE(login());
  EXPECT_FALSE(login()->isSplashNeedAnimated());
}

// The user log is one file of the device: the lines one account wrote (a
// post's "6") never go out under the session of the account signed in next,
// over Wi-Fi with the server asking for the log and no upload made yet.
TEST_F(AppDelegateTest, AnAccountSwitchSendsNoUserLogUnderTheNextAccount) {
  // Every answer asks for the user log (an answer without the switch takes
  // the request back).
  auto askingForTheLog = [](std::int32_t ret) {
    logic_test::AnswerPacket answer;
    answer.ret(ret);
    answer.envelope().set("switch", static_cast<std::int16_t>(1));
    return CommandReply::answer(answer);
  };
  server_.setHandler([askingForTheLog](const nrtest::CommandRecord&) { return askingForTheLog(0); });
  server_.setCommandHandler("checkForUpDate",
                            [askingForTheLog](const nrtest::CommandRecord&) { return askingForTheLog(1); });
  const auto network = pf::core::Reachability::currentStatus();
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
  struct NetworkBack {
    pf::core::NetworkStatus status;
    ~NetworkBack() { pf::core::Reachability::setStatus(status); }
  } back{network};
  storeAccount("chenmo");
  storeAccount("xiaoyu");
  NRConfig::saveHadShownGuideCurrentVersion();
  launch(1);
  ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
  advance(NRSplashView::kSplashDuration);
  ASSERT_EQ(delegate_->loginFinishCount(), 1);
  ASSERT_EQ(NRConfig::unOfCurrentUser(), std::optional<std::string>("xiaoyu"));
  // The answers of her session asked for the user log.
  ASSERT_TRUE(pumpUntil([] { return NRConfig::canUploadUserLogNow(); }));
  NRUpdatingLog::closeLogFile();
  writeUpdatingLog("6");
  writeUpdatingLog("5");

  const auto users = NRConfig::createAllLoginUsers();
  const auto chenmo = std::find_if(users.begin(), users.end(),
                                   [](const auto& u) { return u->accountId() == std::optional<std::string>("chenmo"); });
  ASSERT_NE(chenmo, users.end());
  const std::size_t polls = commandsNamed("getLatestInfo").size();
  int uploadsAnswered = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kNRNotificationForUpdateLogFinish, [&](const pf::core::Notification&) { ++uploadsAnswered; });
  delegate_->accountControlShouldChangeToAccount(static_cast<int>(chenmo - users.begin()));
  ASSERT_EQ(NRConfig::unOfCurrentUser(), std::optional<std::string>("chenmo"));
  ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
  advance(NRSplashView::kSplashDuration);
  ASSERT_EQ(delegate_->loginFinishCount(), 2);
  // His session's first answers have arrived; nothing of hers went with them.
  ASSERT_TRUE(pumpUntil([&] { return commandsNamed("getLatestInfo").size() > polls; }));
  nrtest::spinUntil([] { return false; }, std::chrono::milliseconds(200));
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  EXPECT_TRUE(commandsNamed("uploadUserLog").empty());
  EXPECT_EQ(uploadsAnswered, 0);
  EXPECT_FALSE(NRUpdatingLog::shareInstance()->isUploading());
  // Her lines stay in the file, as written.
  std::ifstream in(pf::core::Paths::caches() + "/" + kNRUpdatingLogFile);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("|6\n"), std::string::npos) << text;
  EXPECT_NE(text.find("|5\n"), std::string::npos) << text;
  NRUpdatingLog::closeLogFile();
}

TEST_F(AppDelegateTest, ARejectedLoginTicketLogsTheAccountOutAndShowsTheLoginAgain) {
  storeAccount("alice");
  NRConfig::saveHadShownGuideCurrentVersion();
  launch(1);
  ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
  advance(NRSplashView::kSplashDuration);
  ASSERT_EQ(delegate_->loginFinishCount(), 1);
  ASSERT_TRUE(pumpUntil([&] { return !push_->reports.empty(); }));

  // The error centre's re-login alert, confirmed by the user.
  NRErrorCenter::sharedInstance()->showAlertViewOnMainTread("title", "ticket rejected", NRErrorCenter::kAlertReLogin);
  auto alert = pf::ui::AlertView::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), "ticket rejected");
  takeSteps();
  ASSERT_TRUE(alert->pressButtonAtIndex(0));
  settle();
  EXPECT_EQ(takeSteps(), Steps{"NRUnityCacheLogicManager initUnityCacheSystemForCurAccount"});
  EXPECT_FALSE(NRConfig::unOfCurrentUser());
  EXPECT_TRUE(NRConfig::createAllLoginUsers().empty());
  ASSERT_TRUE(login());
  EXPECT_TRUE(login()->isSplashNeedAnimated());
  // The last account is gone: push is switched off with the next token.
  EXPECT_TRUE(delegate_->isDelFinalAcc());
  ASSERT_TRUE(pumpUntil([&] { return push_->reports.size() >= 2; }));
  EXPECT_EQ(push_->reports.back().second, false);
  advance(NRLoginViewController::kFormSlideDuration + 0.2);
  EXPECT_TRUE(login()->loginView());
}

TEST_F(AppDelegateTest, PushIsOffWhenTheUserAllowsNoNotificationType) {
  storeAccount("alice");
  NRConfig::saveHadShownGuideCurrentVersion();
  launch(1);
  ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
  advance(NRSplashView::kSplashDuration);
  ASSERT_TRUE(pumpUntil([&] { return !push_->reports.empty(); }));
  EXPECT_TRUE(push_->reports.back().second);

  // Saved push settings register again; the user has turned every type off.
  pf::ui::Application::sharedApplication().setUserAllowedRemoteNotificationTypes(0);
  pf::core::NotificationCenter::defaultCenter().post("NotificationForSavePushConfig");
  ASSERT_TRUE(pumpUntil([&] { return push_->reports.size() >= 2; }));
  EXPECT_EQ(push_->reports.back(), std::make_pair(deviceToken(), false));

  // Without a token (a failed registration) nothing is sent.
  PelToAppDelegate::Hooks hooks = PelToAppDelegate::hooks();
  hooks.pushDeviceToken = [] { return std::optional<pf::core::Bytes>(); };
  PelToAppDelegate::setHooks(hooks);
  delegate_->registerForAPNs();
  nrtest::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(push_->reports.size(), 2u);
}

TEST_F(AppDelegateTest, OnlyPauseAndTogglePlayPauseReachTheMusicPlayer) {
  launch(1);
  auto& app = pf::ui::Application::sharedApplication();
  ASSERT_TRUE(app.isReceivingRemoteControlEvents());
  struct Case {
    int subtype;
    int toggles;
  };
  const Case cases[] = {{pf::ui::kEventSubtypeRemoteControlPlay, 0},
                        {pf::ui::kEventSubtypeRemoteControlPause, 1},
                        {pf::ui::kEventSubtypeRemoteControlStop, 1},
                        {pf::ui::kEventSubtypeRemoteControlTogglePlayPause, 2},
                        {pf::ui::kEventSubtypeRemoteControlNextTrack, 2},
                        {pf::ui::kEventSubtypeRemoteControlPreviousTrack, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subtype);
    EXPECT_TRUE(app.sendRemoteControlEvent(c.subtype));
    EXPECT_EQ(musicToggles_, c.toggles);
  }
}

TEST_F(AppDelegateTest, TheErrorCentreReachesTheTipPanelAndTheStatusBarOverlay) {
  launch(1);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfStatusBarMsg, pf::core::Value(std::string("发送中…")));
  settle();
  auto overlay = NRStatusBarOverlay::sharedInstance();
  EXPECT_TRUE(overlay->isShown());
  EXPECT_EQ(overlay->message(), "发送中…");
  storeAccount("alice");
  delegate_->accountControlShouldLogOutAccount();  // log-out hides it
  EXPECT_FALSE(overlay->isShown());
}

}  // namespace
