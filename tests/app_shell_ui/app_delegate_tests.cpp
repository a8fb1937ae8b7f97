// The application delegate end to end on the loopback command server with
// the virtual clock: a fresh start (crash capture and the notification
// record first, the form, a typed login finishing 0.001 s after success,
// the root page, the guide once per version), a restart with a stored
// account (automatic login behind the splash, no form, the gate in either
// order). Pictures of the login screen and of the root page after login in
// both orientations are written as artefacts.
#include "AppDelegateFixture.h"

namespace {

TEST_F(AppDelegateTest, AFreshStartShowsTheFormAndATypedLoginOpensTheRootPageAndTheGuideOncePerVersion) {
  launch(1);
  // Crash capture was installed and the notification record hijacked before
  // the application launched: the launch's own notification is recorded.
  ASSERT_TRUE(CrashLogManager::shareInstance()->isEnable());
  const auto logs = CrashLogManager::shareInstance()->attachedLogs();
  EXPECT_NE(std::find(logs.begin(), logs.end(),
                      std::string("postNotification Name [") + pf::ui::kApplicationDidFinishLaunchingNotification + "]"),
            logs.end());

  // The stack: the root page with the login screen over it; no account, so the form.
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_EQ(nav_->viewControllers()[0], delegate_->majorViewController());
  EXPECT_EQ(nav_->topViewController(), login());
  EXPECT_TRUE(login()->isSplashNeedAnimated());
  advance(NRLoginViewController::kFormSlideDuration + 0.2);
  ASSERT_TRUE(login()->loginView());
  EXPECT_EQ(window_->backgroundColor(), pf::gfx::Color::black());
  writeWindow("app_login_portrait.png");
  ASSERT_TRUE(rotate(3));
  writeWindow("app_login_landscape.png");
  ASSERT_TRUE(rotate(1));

  // A typed login: finished 0.001 s after the success report, whatever the gate says.
  takeSteps();
  typeLogin("alice");
  EXPECT_EQ(delegate_->loginFinishCount(), 0);
  EXPECT_FALSE(delegate_->isSplashTimeout());
  advance(PelToAppDelegate::kLoginFinishDelay);
  EXPECT_EQ(delegate_->loginFinishCount(), 1);
  EXPECT_FALSE(login());
  ASSERT_EQ(nav_->viewControllers().size(), 1u);
  EXPECT_TRUE(delegate_->majorViewController()->leftSideView());
  EXPECT_EQ(skinReleases_, 1);
  const Steps steps = takeSteps();
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[0], "NRDataMigrateManager beginMigrateAccount");
  EXPECT_EQ(steps[1], "NRDataMigrateManager beginMigrateDataForCurUser");
  EXPECT_EQ(steps[2], "NRHandlerQueue cancelAllOperations");  // serviceDidChangeAccount
  EXPECT_EQ(steps.back(), "NRMapHotSpotController reset");

  // The client description goes out with the init-info request.
  ASSERT_TRUE(pumpUntil([&] { return !commandsNamed("getInitInfo").empty(); }));
  const std::string description = commandsNamed("getInitInfo")[0].body->string("terminalInfo").value_or("");
  EXPECT_EQ(description, PelToAppDelegate::clientDescription());
  EXPECT_EQ(description, pf::core::Bundle::mainBundle()->shortVersionString() + "|" + pf::core::Device::model() + "|" +
                             pf::core::Device::systemName() + "_" + pf::core::Device::systemVersion() + "|" +
                             UIDeviceCustomUDID::udidWithinKeychain() + "|NA|NA|N|NA");
  EXPECT_FALSE(pf::core::Bundle::mainBundle()->shortVersionString().empty());

  // Push: registered with badge, sound and alert; the token goes out switched on.
  EXPECT_EQ(pf::ui::Application::sharedApplication().requestedRemoteNotificationTypes(), 7u);
  ASSERT_TRUE(pumpUntil([&] { return !push_->reports.empty(); }));
  EXPECT_EQ(push_->reports.back(), std::make_pair(deviceToken(), true));

  // The guide, once for this version. It turns the interface and the window
  // to its landscape orientation; swiped past its last page, it goes and
  // turns them back to portrait.
  ASSERT_TRUE(guideShown());
  auto& app = pf::ui::Application::sharedApplication();
  EXPECT_EQ(app.statusBarOrientation(), 4);
  EXPECT_EQ(window_->frame(), pf::gfx::Rect(0, 0, 1024, 768));
  auto guide = std::dynamic_pointer_cast<NRUserGuideViewController>(nav_->presentedViewController());
  EXPECT_EQ(guide->view()->frame(), pf::gfx::Rect(0, 20, 1024, 748));
  writeWindow("app_guide_after_first_login.png");
  guide->checkBoxClicked();  // no follow request
  guide->scrollView()->setContentOffset({1024 + NRUserGuideViewController::kOverscroll + 1, 0});
  advance(1);
  settle();
  EXPECT_FALSE(guideShown());
  EXPECT_EQ(app.statusBarOrientation(), 1);
  // Every part of the root page fills the portrait window, now and after
  // turning to landscape and back.
  auto expectLaidOut = [&](int orientation) {
    SCOPED_TRACE(orientation);
    const bool portrait = orientation <= 2;
    const double w = portrait ? 768 : 1024, h = portrait ? 1004 : 748;
    auto major = delegate_->majorViewController();
    major->view()->window()->layoutIfNeeded();
    EXPECT_EQ(window_->frame(), pf::gfx::Rect(0, 0, w, h + 20));
    EXPECT_EQ(major->view()->convertRectToView(major->view()->bounds(), nullptr), pf::gfx::Rect(0, 20, w, h));
    EXPECT_EQ(major->leftSideView()->frame().size.height, h);
    EXPECT_EQ(major->operationAreaView()->frame(),
              portrait ? pf::gfx::Rect(548, 0, 220, 948) : pf::gfx::Rect(548, 0, 476, 692));
    ASSERT_TRUE(major->existingRightSide());
    EXPECT_EQ(major->existingRightSide()->frame(),
              portrait ? pf::gfx::Rect(288, 0, 480, 1004) : pf::gfx::Rect(544, 0, 480, 748));
  };
  expectLaidOut(1);
  writeWindow("app_root_after_login_portrait.png");
  ASSERT_TRUE(rotate(4));
  expectLaidOut(4);
  writeWindow("app_root_after_login_landscape.png");
  ASSERT_TRUE(rotate(1));
  expectLaidOut(1);

  // Log-out of the only account: push switched off, the form again, no splash animation.
  delegate_->accountControlShouldLogOutAccount();
  EXPECT_TRUE(delegate_->isDelFinalAcc());
  ASSERT_TRUE(login());
  EXPECT_FALSE(login()->isSplashNeedAnimated());
  ASSERT_TRUE(pumpUntil([&] { return push_->reports.size() >= 2; }));
  EXPECT_EQ(push_->reports.back(), std::make_pair(deviceToken(), false));
  advance(NRLoginViewController::kFormSlideDuration + 0.2);
  ASSERT_TRUE(login()->loginView());
  // The push answer ends the removal.
  pf::core::NotificationCenter::defaultCenter().post("NotificationForPushMsg");
  EXPECT_FALSE(delegate_->isDelFinalAcc());

  // A second login of this version: no guide.
  typeLogin("alice");
  advance(PelToAppDelegate::kLoginFinishDelay);
  EXPECT_EQ(delegate_->loginFinishCount(), 2);
  EXPECT_FALSE(login());
  EXPECT_FALSE(guideShown());
}

TEST_F(AppDelegateTest, ARestartWithAStoredAccountLogsInBehindTheSplashWithoutTheFormOrTheNetwork) {
  storeAccount("alice");
  NRConfig::saveHadShownGuideCurrentVersion();
  launch(3);
  ASSERT_TRUE(login());
  EXPECT_TRUE(login()->splashView());
  EXPECT_FALSE(login()->loginView());
  // Launching makes the application active after the login screen started.
  Steps expected = kAutoLoginSteps;
  expected.push_back("NRPrivateMessageIndexManage didBecomeActive");
  EXPECT_EQ(takeSteps(), expected);

  // The stored messages load quickly; the splash holds the login until its time-out.
  ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
  EXPECT_EQ(delegate_->loginFinishCount(), 0);
  advance(NRSplashView::kSplashDuration - 0.05);
  EXPECT_EQ(delegate_->loginFinishCount(), 0);
  writeWindow("app_restart_splash_landscape.png");
  advance(0.05);
  EXPECT_EQ(delegate_->loginFinishCount(), 1);
  EXPECT_FALSE(login());
  EXPECT_FALSE(guideShown());
  EXPECT_TRUE(commandsNamed("login").empty());
  const Steps steps = takeSteps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), "NRHandlerQueue cancelAllOperations");
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "NRUnreadController startTimer"), 1);
  EXPECT_TRUE(NRUnreadController::shareInstance()->isPolling());
}

TEST_F(AppDelegateTest, TheGateFinishesOnceAfterBothEventsInEitherOrder) {
  storeAccount("alice");
  NRConfig::saveHadShownGuideCurrentVersion();
  launch(1);
  ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
  advance(NRSplashView::kSplashDuration);
  ASSERT_EQ(delegate_->loginFinishCount(), 1);

  struct Case {
    const char* name;
    bool splashFirst;
  };
  int expected = 1;
  for (const Case c : {Case{"splash, then local data", true}, Case{"local data, then splash", false}}) {
    SCOPED_TRACE(c.name);
    // A login screen with both flags clear whose splash has not timed out.
    delegate_->showLoginViewController(false);
    ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
    delegate_->showLoginViewController(false);  // clears the flags again
    EXPECT_FALSE(delegate_->isLoadLocalDataFinish());
    EXPECT_FALSE(delegate_->isSplashTimeout());
    if (c.splashFirst) {
      delegate_->splashViewTimeout();
      EXPECT_EQ(delegate_->loginFinishCount(), expected);
      delegate_->unityCacheLoadLocalDataFinish();
    } else {
      delegate_->unityCacheLoadLocalDataFinish();
      EXPECT_EQ(delegate_->loginFinishCount(), expected);
      delegate_->splashViewTimeout();
    }
    EXPECT_EQ(delegate_->loginFinishCount(), ++expected);
    EXPECT_FALSE(login());
    // Late reports of the screens just closed finish nothing more.
    nrtest::spinFor(std::chrono::milliseconds(100));
    advance(NRSplashView::kSplashDuration);
    EXPECT_EQ(delegate_->loginFinishCount(), expected);
  }
}

}  // namespace
