/*
 * Starts the application delegate as the real launch does and lets a test tap, log in and rotate
 * it, then read what it did. A test calls launch() first, since login(), tap(), rotate() and
 * guideShown() need the delegate, window or touch injector that it sets up. Results are gathered
 * from the server's command list, the recorded steps, the push reports and the hook counters. Much
 * of the state is process-wide, so SetUp installs it and TearDown takes it out again.
 */
#pragma once
// The application delegate's tests share this fixture: the delegate on the
// loopback command server with the virtual clock, the facade's step recorder
// and a push manager that records each token report.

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

// Named, not anonymous: the test files that include this share one fixture
// class (the test framework tells a suite's fixture by its type).
namespace app_delegate_fixture {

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

inline pf::core::Bytes deviceToken() { return pf::core::Bytes(32, 0xA5); }

class AppDelegateTest : public LoginUiFixture {
 protected:
  void SetUp() override {
    LoginUiFixture::SetUp();
    NRPageFactory::reset();
    NRShellHooks::reset();
    // A fresh controller for each test keeps counts and timers of an earlier test from carrying
    // over.
    NRUnreadController::setSharedInstance(std::make_shared<NRUnreadController>());
    push_ = std::make_shared<PushRecorder>();
    previousPush_ = NRPushManager::setSharedManager(push_);
    PelToAppDelegate::Hooks hooks;
    hooks.pushDeviceToken = [] { return std::optional<pf::core::Bytes>(deviceToken()); };
    // These hooks capture this, so they must not outlive the fixture; TearDown replaces them with
    // empty ones.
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
    // The recorder writes to steps_ through this, so it goes first and the shutdown below adds no
    // steps.
    NRLogicService::setLifecycleStepRecorder(nullptr);
    // A test that never called launch() has no delegate, and then the whole block is skipped.
    if (delegate_) {
      // A controller that is still presented, such as the user guide, is dismissed before the
      // controllers under it are taken apart.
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
    // Lets work that is due within the next virtual second run while the base fixture's clock and
    // server are still there.
    clock_->advance(1);
    LoginUiFixture::TearDown();
  }

  // An account on the device's list, made current.
  static void storeAccount(const std::string& id) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(id);
    // Adding puts the account on the list, and the load that follows makes it current; both are
    // needed. A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn(id), kNRConfigOk);
  }

  void launch(int orientation) {
    // The orientation is set before the launch so that the delegate builds its first screens for
    // it.
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    delegate_ = PelToAppLaunch();
    ASSERT_TRUE(delegate_);
    window_ = delegate_->window();
    nav_ = delegate_->winRootViewController();
    settle();
    // The injector needs the window, which does not exist until the delegate has launched.
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }

  std::shared_ptr<NRLoginViewController> login() const { return delegate_->loginViewController(); }

  // Taps the middle of a view. The point is converted to window coordinates, which the injector
  // takes: a view of 100 by 40 at (50, 200) in the window is tapped at (100, 220).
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
    // The answer is captured by value because the handler stays on the server after this function
    // has returned.
    server_.setCommandHandler("login", [answer](const nrtest::CommandRecord&) { return CommandReply::answer(answer); });
    // An open alert would stand between the tap and the login button, so its message is reported
    // here instead of a timeout later.
    ASSERT_FALSE(pf::ui::AlertView::visibleAlert()) << alertMessage();
    login()->accountField()->setText(id);
    login()->passwordField()->setText("secret");
    // Earlier logins stay in the server's list, so the wait is for one more than before, not for
    // the first. The second wait covers the time until the answer has been handled and the account
    // is current.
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
    // One second is longer than the 0.4 second rotation, so frames read afterwards are final.
    advance(1);
    settle();
    return rotated;
  }

  // The steps recorded since the last call.
  Steps takeSteps() { return std::exchange(steps_, {}); }

  bool guideShown() const {
    // The cast gives null both when nothing is presented and when another controller is, so either
    // case counts as no guide.
    return std::dynamic_pointer_cast<NRUserGuideViewController>(nav_->presentedViewController()) != nullptr;
  }

  std::shared_ptr<PelToAppDelegate> delegate_;
  std::shared_ptr<PushRecorder> push_;
  std::shared_ptr<NRPushManager> previousPush_;
  Steps steps_;
  int musicToggles_ = 0;
  int skinReleases_ = 0;
};

// The order is part of the expectation. The list is meant as a prefix for startsWith(), so further
// steps may follow it.
const Steps kAutoLoginSteps = {
    "NRConfig setLastUpdateTimeForChannelList",
    "NRUnityCacheLogicManager initUnityCacheSystemForCurAccount",
    "NRUnityCacheLogicManager loadLocalMsgData",
    "NRDataMigrateManager beginMigrateAccount",
    "NRDataMigrateManager beginMigrateDataForCurUser",
};

inline bool startsWith(const Steps& steps, const Steps& prefix) {
  // The size check comes first because std::equal would otherwise read past the end of a shorter
  // list: four steps against a prefix of five give false. An empty prefix matches everything.
  return steps.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), steps.begin());
}

}  // namespace app_delegate_fixture
using namespace app_delegate_fixture;
