// The application delegate end to end on the loopback command server with
// the virtual clock: a fresh start (crash capture and the notification
// record first, the form, a typed login finishing 0.001 s after success,
// the root page, the guide once per version), a restart with a stored
// account (automatic login behind the splash, no form, the gate in either
// order), log-out, account switch and forced re-login, the manager steps of
// account change, background and foreground in order (through the facade's
// step recorder), push with its on/off rule, and remote-control events.
// Pictures of the login screen and of the root page after login in both
// orientations are written as artefacts.

#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "LoginUiTestSupport.h"
#include "app_shell/NRTipsView.h"
#include "app_shell/UIDeviceCustomUDID.h"
#include "app_shell_ui/NRLoginViewController.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRRightSideView.h"
#include "app_shell_ui/NRShellHooks.h"
#include "app_shell_ui/NRSplashView.h"
#include "app_shell_ui/NRStatusBarOverlay.h"
#include "app_shell_ui/NRUserGuideViewController.h"
#include "app_shell_ui/NRiPadWebView.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "app_shell_ui/PelToAppMain.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRPushManager.h"
#include "logic/NRUnreadController.h"
#include "logic/NRUpdateCheckManager.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/Device.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Paths.h"
#include "pf/core/Reachability.h"
#include "pf/gfx/DrawnText.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Button.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/TextField.h"
#include "pf/ui/WindowHost.h"
#include "pf/ui/Touch.h"
#include "protocol/NRErrorCenter.h"
#include "settings_diagnostics/CrashLogManager.h"
#include "settings_diagnostics/NRUpdatingLog.h"

namespace {

using login_ui_test::LoginUiFixture;
using logic_test::grantAnswer;
using nrtest::CommandReply;
using Steps = std::vector<std::string>;

// The push manager as the facade reaches it, recording each token report.
class PushRecorder : public NRPushManager {
 public:
  void setPushMsgToServer(const pf::core::Bytes& token, bool on) override { reports.emplace_back(token, on); }
  std::vector<std::pair<pf::core::Bytes, bool>> reports;
};

pf::core::Bytes deviceToken() { return pf::core::Bytes(32, 0xA5); }

class AppDelegateTest : public LoginUiFixture {
 protected:
  void SetUp() override {
    LoginUiFixture::SetUp();
    NRPageFactory::reset();
    NRShellHooks::reset();
    NRUnreadController::setSharedInstance(std::make_shared<NRUnreadController>());
    push_ = std::make_shared<PushRecorder>();
    previousPush_ = NRPushManager::setSharedManager(push_);
    PelToAppDelegate::Hooks hooks;
    hooks.pushDeviceToken = [] { return std::optional<pf::core::Bytes>(deviceToken()); };
    hooks.musicPlayOrPause = [this] { ++musicToggles_; };
    hooks.skinBgImageRelease = [this] { ++skinReleases_; };
    PelToAppDelegate::setHooks(std::move(hooks));
    NRLogicService::setLifecycleStepRecorder([this](std::string_view s) { steps_.emplace_back(s); });
    // Every command the managers send after a login gets an empty good answer.
    server_.setHandler([](const nrtest::CommandRecord&) { return CommandReply::answer(logic_test::AnswerPacket()); });
    // No newer version.
    server_.setCommandHandler("checkForUpDate", [](const nrtest::CommandRecord&) {
      logic_test::AnswerPacket answer;
      answer.ret(1);
      return CommandReply::answer(answer);
    });
  }

  void TearDown() override {
    NRLogicService::setLifecycleStepRecorder(nullptr);
    if (delegate_) {
      if (auto nav = delegate_->winRootViewController(); nav && nav->presentedViewController())
        nav->dismissViewControllerAnimated(false);
      delegate_->majorViewController()->releaseMembers();
      delegate_->closeAndReleaseLoginView();
      if (auto w = delegate_->window()) pf::ui::ViewController::setRootViewController(w, nullptr);
    }
    pf::ui::Application::sharedApplication().setDelegate(nullptr);
    delegate_.reset();
    NRStatusBarOverlay::releaseSharedInstance();
    NRUnreadController::shareInstance()->stopTimer();
    NRUnreadController::setSharedInstance(nullptr);
    NRUnreadController::setLatestConfigurationRequest(nullptr);
    NRPushManager::setSharedManager(previousPush_);
    PelToAppDelegate::setHooks({});
    NRPageFactory::reset();
    NRShellHooks::reset();
    clock_->advance(1);
    LoginUiFixture::TearDown();
  }

  // An account on the device's list, made current.
  static void storeAccount(const std::string& id) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(id);
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn(id), kNRConfigOk);
  }

  void launch(int orientation) {
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    delegate_ = PelToAppLaunch();
    ASSERT_TRUE(delegate_);
    window_ = delegate_->window();
    nav_ = delegate_->winRootViewController();
    settle();
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }

  std::shared_ptr<NRLoginViewController> login() const { return delegate_->loginViewController(); }

  template <class V>
  void tap(const std::shared_ptr<V>& view) {
    const auto centre =
        view->convertPointToView({view->bounds().size.width / 2, view->bounds().size.height / 2}, nullptr);
    touches_->tap(centre);
    settle();
  }

  // Types into the form and taps the login button; the server grants `id`.
  void typeLogin(const std::string& id) {
    const auto answer = grantAnswer(id, 4242);
    server_.setCommandHandler("login", [answer](const nrtest::CommandRecord&) { return CommandReply::answer(answer); });
    ASSERT_FALSE(pf::ui::AlertView::visibleAlert()) << alertMessage();
    login()->accountField()->setText(id);
    login()->passwordField()->setText("secret");
    const std::size_t before = commandsNamed("login").size();
    tap(login()->loginButton());
    ASSERT_TRUE(pumpUntil([&] { return commandsNamed("login").size() > before; }));
    ASSERT_TRUE(pumpUntil([&] { return NRConfig::unOfCurrentUser() == id; }));
  }

  std::vector<nrtest::CommandRecord> commandsNamed(const std::string& name) const {
    std::vector<nrtest::CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == name) out.push_back(c);
    return out;
  }

  bool rotate(int orientation) {
    const bool rotated = pf::ui::ViewController::rotateToInterfaceOrientation(orientation, 0.4);
    advance(1);
    settle();
    return rotated;
  }

  // The steps recorded since the last call.
  Steps takeSteps() { return std::exchange(steps_, {}); }

  bool guideShown() const {
    return std::dynamic_pointer_cast<NRUserGuideViewController>(nav_->presentedViewController()) != nullptr;
  }

  std::shared_ptr<PelToAppDelegate> delegate_;
  std::shared_ptr<PushRecorder> push_;
  std::shared_ptr<NRPushManager> previousPush_;
  Steps steps_;
  int musicToggles_ = 0;
  int skinReleases_ = 0;
};

const Steps kAutoLoginSteps = {
    "NRConfig setLastUpdateTimeForChannelList",
    "NRUnityCacheLogicManager initUnityCacheSystemForCurAccount",
    "NRUnityCacheLogicManager loadLocalMsgData",
    "NRDataMigrateManager beginMigrateAccount",
    "NRDataMigrateManager beginMigrateDataForCurUser",
};

bool startsWith(const Steps& steps, const Steps& prefix) {
  return steps.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), steps.begin());
}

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

// Mouse presses on the SDL window over the middle of `view`, as a user's
// click; then the host takes them.
void clickOnScreen(pf::ui::WindowHost& host, const std::shared_ptr<pf::ui::View>& view) {
  const auto c = view->convertPointToView({view->bounds().size.width / 2, view->bounds().size.height / 2}, nullptr);
  for (Uint32 type : {Uint32{SDL_MOUSEBUTTONDOWN}, Uint32{SDL_MOUSEBUTTONUP}}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(c.x);
    e.button.y = static_cast<int>(c.y);
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  host.processEvents();
}

void typeOnScreen(pf::ui::WindowHost& host, const std::string& text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  ASSERT_LT(text.size(), sizeof e.text.text);
  std::copy(text.begin(), text.end(), e.text.text);
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  host.processEvents();
}

TEST_F(AppDelegateTest, AWrongPasswordTypedInTheWindowShowsTheLoginAlertOnTheScreen) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  server_.setCommandHandler("login", [](const nrtest::CommandRecord&) {
    logic_test::AnswerPacket refused;
    refused.ret(203);
    return CommandReply::answer(refused);
  });
  launch(1);
  advance(1.2);  // the form has slid in
  std::string error;
  auto host = pf::ui::WindowHost::open(window_, "login", &error);
  ASSERT_TRUE(host) << error;

  clickOnScreen(*host, login()->accountField());
  typeOnScreen(*host, "xiaoyu");
  clickOnScreen(*host, login()->passwordField());
  typeOnScreen(*host, "wrong-password");
  ASSERT_EQ(login()->accountField()->text(), "xiaoyu");
  clickOnScreen(*host, login()->loginButton());
  ASSERT_TRUE(pumpUntil([] { return pf::ui::AlertView::visibleAlert() != nullptr; }));
  settle();
  auto alert = pf::ui::AlertView::visibleAlert();
  EXPECT_EQ(alert->title(), localized("Login_error"));
  EXPECT_EQ(alert->message(), localized("Login_Password error"));

  // The screen shows it over the form: nearly every point of its panel
  // differs from the form alone.
  host->drawIfChanged();
  const auto screen = host->surfaceImage();
  const auto form = pf::ui::Renderer::renderView(*window_);
  ASSERT_TRUE(screen && form);
  const auto box = alert->convertRectToView(alert->bounds(), nullptr);
  int inside = 0, differing = 0;
  for (int y = static_cast<int>(box.origin.y) + 4; y < static_cast<int>(box.maxY()) - 4; y += 2) {
    for (int x = static_cast<int>(box.origin.x) + 4; x < static_cast<int>(box.maxX()) - 4; x += 2) {
      ++inside;
      const auto a = screen->pixelColor(x, y), b = form->pixelColor(x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.05) ++differing;
    }
  }
  EXPECT_GT(differing, inside * 9 / 10) << differing << " of " << inside;
  if (auto png = pf::gfx::encodePNG(*screen)) {
    std::ofstream out(artefact("app_login_wrong_password_screen.png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  }

  // Its button, clicked, takes it away; the form stays filled in.
  clickOnScreen(*host, alert->buttonAtIndex(0));
  settle();
  EXPECT_EQ(pf::ui::AlertView::visibleAlert(), nullptr);
  EXPECT_EQ(login()->accountField()->text(), "xiaoyu");
  EXPECT_EQ(delegate_->loginFinishCount(), 0);
  host.reset();
}

// The lines of text a drawing of the view puts on screen, with their boxes.
std::vector<std::pair<std::string, pf::gfx::Rect>> drawnLines(pf::ui::View& view) {
  std::vector<std::pair<std::string, pf::gfx::Rect>> lines;
  auto previous = pf::gfx::setDrawnTextObserver(
      [&](std::string_view line, const pf::gfx::Rect& box) { lines.emplace_back(std::string(line), box); });
  pf::ui::Renderer::renderView(view);
  pf::gfx::setDrawnTextObserver(std::move(previous));
  return lines;
}

// The view and those under it that are shown and whose frame on screen
// meets `strip`, as "class frame".
void viewsMeeting(const pf::ui::View& view, const pf::gfx::Rect& strip, std::vector<std::string>& out) {
  if (view.isHidden() || view.alpha() <= 0.01) return;
  const auto f = view.convertRectToView(view.bounds(), nullptr);
  const auto meet = f.intersection(strip);
  if (!meet.isNull() && meet.size.width > 0.5 && meet.size.height > 0.5)
    out.push_back(std::string(typeid(view).name()) + " " + std::to_string(f.origin.x) + "," +
                  std::to_string(f.origin.y) + " " + std::to_string(f.size.width) + "x" +
                  std::to_string(f.size.height));
  for (const auto& v : view.subviews()) viewsMeeting(*v, strip, out);
}

TEST_F(AppDelegateTest, AStoredLoginWithTheServiceOutOfReachSaysItIsOfflineUntilACommandGetsThrough) {
  storeAccount("alice");
  NRConfig::saveHadShownGuideCurrentVersion();
  routeTo(1);  // nothing listens there
  launch(1);
  ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
  advance(NRSplashView::kSplashDuration);
  ASSERT_EQ(delegate_->loginFinishCount(), 1);
  // The stored pages show; the commands sent after the login cannot reach
  // the service, and a lasting notice says so.
  const std::string notice = localized("str_offline_notice");
  EXPECT_NE(notice.find("离线"), std::string::npos);
  auto overlay = NRStatusBarOverlay::sharedInstance();
  bool shown = false;
  for (int i = 0; i < 100 && !shown; ++i) {
    nrtest::spinFor(std::chrono::milliseconds(30));
    shown = overlay->isShown() && overlay->message() == notice;
    if (!shown) advance(0.2);
  }
  ASSERT_TRUE(shown) << overlay->isShown() << " " << overlay->message();
  EXPECT_EQ(overlay->window(), window_);

  // In either orientation its text is drawn on it, across the window's top,
  // and it lies over nothing of the pages (the root page and all it holds).
  for (int orientation : {1, 3}) {
    SCOPED_TRACE(orientation);
    if (orientation != 1) { ASSERT_TRUE(rotate(orientation)); }
    writeWindow(orientation == 1 ? "app_offline_portrait.png" : "app_offline_landscape.png");
    const auto strip = overlay->convertRectToView(overlay->bounds(), nullptr);
    EXPECT_EQ(strip.size.width, window_->bounds().size.width);
    EXPECT_GT(strip.size.height, 0);
    int drawnOnIt = 0;
    for (const auto& [line, box] : drawnLines(*window_))
      if (line == notice && strip.contains(box)) ++drawnOnIt;
    EXPECT_EQ(drawnOnIt, 1) << strip.origin.y;
    std::vector<std::string> under;
    viewsMeeting(*nav_->view(), strip, under);
    EXPECT_TRUE(under.empty()) << "under the notice: " << ::testing::PrintToString(under);
  }
  ASSERT_TRUE(rotate(1));

  // It lasts while the service stays out of reach. After a probe interval an
  // unread poll is sent ahead of its own turn (the poll's first turn comes a
  // minute after the login), and fails too. A probe puts up no tip: the
  // notice says the service is out of reach, and a tip every few seconds
  // would take down the one an action showed (a post kept in the drafts).
  auto unread = NRUnreadController::shareInstance();
  ASSERT_TRUE(pumpUntil([&] { return !unread->netWorkRequest(); }));  // the login's own poll
  int polls = 0;  // unread polls that came back, answered or failed
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kNotificationOfGetLatestInfo, [&polls](const pf::core::Notification&) { ++polls; });
  // Each turn passes the no-network tip's own interval too. What the login
  // sent fails to its end in the first turns (its resends and their tips
  // included); the probes of the later ones are watched.
  auto tips = NRTipsView::shareInstance();
  for (int turn = 1; turn <= 6; ++turn) {
    SCOPED_TRACE(turn);
    const bool watched = turn > 3;
    tips->hide();
    settle();
    ASSERT_FALSE(tips->isShown());
    advance(NRErrorCenter::kOfflineProbeInterval + 1);
    settle();
    EXPECT_TRUE(pumpUntil([&] { return polls >= turn && !unread->netWorkRequest(); })) << "no probe sent";
    nrtest::spinFor(std::chrono::milliseconds(300));
    settle();
    if (watched) { EXPECT_FALSE(tips->isShown()) << "a probe showed the tip " << tips->labelInfo()->text(); }
  }
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  settle();
  EXPECT_TRUE(overlay->isShown() && overlay->message() == notice) << "the notice lasts";

  // The service is back. The next probe reaches it (or a later one, when
  // failures still under way have moved the address lists on past it: they
  // come round to it again), and the first answer takes the notice down.
  routeTo(server_.port());
  for (int i = 0; i < 20 && overlay->isShown(); ++i) {
    advance(NRErrorCenter::kOfflineProbeInterval);
    settle();
    ASSERT_TRUE(pumpUntil([&] { return !unread->netWorkRequest(); }));
    settle();
  }
  EXPECT_FALSE(overlay->isShown());
  EXPECT_FALSE(NRErrorCenter::sharedInstance()->isOffline());
}

TEST_F(AppDelegateTest, AnActionsFailureTipStaysItsTimeWhileTheRequestsOfTheStartFailOutOfReach) {
  storeAccount("alice");
  NRConfig::saveHadShownGuideCurrentVersion();
  routeTo(1);  // nothing listens there
  launch(1);
  ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
  advance(NRSplashView::kSplashDuration);
  ASSERT_EQ(delegate_->loginFinishCount(), 1);
  auto tips = NRTipsView::shareInstance();
  const std::string said = "取消收听失败";
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    tips->hide();
    tips->showFailedTips(said, 1.5, false);
    settle();
    for (int step = 1; step <= 14; ++step) {
      SCOPED_TRACE(step);
      advance(0.1);
      nrtest::spinFor(std::chrono::milliseconds(40));
      settle();
      ASSERT_TRUE(tips->isShown());
      ASSERT_EQ(tips->labelInfo()->text(), said);
    }
    advance(0.2);
    settle();
    EXPECT_FALSE(tips->isShown() && tips->labelInfo()->text() == said);
  }
}

TEST_F(AppDelegateTest, TheStartUpRegistrationsAreInPlace) {
  launch(1);
  // Media classes by name; the web panel for the pages.
  EXPECT_TRUE(pf::core::ClassRegistry::shared().contains("AVPlayer"));
  EXPECT_TRUE(std::dynamic_pointer_cast<NRiPadWebView>(NRPageFactory::makeWebPanel("https://pelto.example/", false)));
  // The shell reads the unread counters and the update check.
  NRUnreadController::shareInstance()->setUnReadHome(3, 120, 5, 0);
  const auto counts = NRShellHooks::unreadCounts();
  EXPECT_EQ(counts.unreadHome, 3);
  EXPECT_EQ(counts.unreadAtme, 120);
  EXPECT_EQ(counts.unreadDirect, 5);
  EXPECT_EQ(NRShellHooks::hasLatestVersion(), NRUpdateCheckManager::shareUpdateCheckManager()->hasLatestVersion());
  // A good unread poll asks for the latest configuration through the facade.
  NRUnreadController::shareInstance()->queryUnread();
  ASSERT_TRUE(pumpUntil([&] { return !commandsNamed("getCfgLatestInfo").empty(); }));
}

}  // namespace
