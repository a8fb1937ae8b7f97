// The settings screen in the running application: the real application
// delegate behind the root page, on the loopback command server with the
// virtual clock. Quitting the only account from the screen ends at the login
// screen; leaving the push page sends the push settings with the device
// token of the push registration, and without a token source of its own the
// program's registration answers with one, so that a switch turned on and a
// period set are on the server and there again after a restart.

#include <gtest/gtest.h>

#include <signal.h>

#include <mutex>

#include "../app_shell_ui/LoginUiTestSupport.h"
#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell_ui/NRLoginViewController.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRNaviBar.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRShellHooks.h"
#include "app_shell_ui/NRSplashView.h"
#include "app_shell_ui/NRStatusBarOverlay.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "app_shell_ui/PelToAppMain.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRPushManager.h"
#include "logic/NRUnreadController.h"
#include "pf/core/NotificationCenter.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/Switch.h"
#include "pf/ui/TableViewCell.h"
#include "settings_ui/NRSettingRemindAndPushViewController.h"
#include "settings_ui/NRSettingViewController.h"
#include "settings_ui/NRSwitchTableViewCell.h"
#include "settings_ui/NRTimeSettingView.h"
#include "settings_ui/SettingsUiRegistration.h"

using nrtest::CommandReply;
using pf::gfx::Rect;
using pf::ui::IndexPath;

namespace {

pf::core::Bytes deviceToken() { return pf::core::Bytes(32, 0xA5); }

// The push manager as the facade reaches it, recording what each report of
// the device token would send.
class PushRecorder : public NRPushManager {
 public:
  struct Report {
    pf::core::Bytes token;
    bool on;
    std::int32_t pushValue, beginHour, endHour;
  };
  void setPushMsgToServer(const pf::core::Bytes& token, bool on) override {
    reports.push_back({token, on, getPushConfigValueWithKey(std::string("pushValue")),
                       getPushConfigValueWithKey(std::string("pushStrtTime")),
                       getPushConfigValueWithKey(std::string("pushEndTime"))});
    NRPushManager::setPushMsgToServer(token, on);
  }
  std::vector<Report> reports;
};

class SettingAppTest : public login_ui_test::LoginUiFixture {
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
    PelToAppDelegate::setHooks(std::move(hooks));
    // Every command gets an empty good answer; the push settings cannot be fetched.
    server_.setHandler([](const nrtest::CommandRecord&) { return CommandReply::answer(logic_test::AnswerPacket()); });
    server_.setCommandHandler("checkForUpDate", [](const nrtest::CommandRecord&) {
      logic_test::AnswerPacket answer;
      answer.ret(1);
      return CommandReply::answer(answer);
    });
    server_.setCommandHandler("getPushMsg", [](const nrtest::CommandRecord&) { return CommandReply::httpError(500); });
  }
  void TearDown() override {
    if (delegate_) {
      if (auto nav = delegate_->winRootViewController(); nav && nav->presentedViewController())
        nav->dismissViewControllerAnimated(false);
      if (auto major = delegate_->majorViewController(); major && major->presentedViewController())
        major->dismissViewControllerAnimated(false);
      delegate_->majorViewController()->releaseMembers();
      delegate_->closeAndReleaseLoginView();
      if (auto w = delegate_->window()) pf::ui::ViewController::setRootViewController(w, nullptr);
    }
    pf::ui::Application::sharedApplication().setDelegate(nullptr);
    delegate_.reset();
    touches_.reset();
    nav_.reset();
    window_.reset();
    advance(1);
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

  // A stored account logged in behind the splash, the settings registered.
  void launchLoggedIn() {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId("alice");
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn("alice"), kNRConfigOk);
    NRConfig::saveHadShownGuideCurrentVersion();
    pf::ui::Application::sharedApplication().setStatusBarOrientation(1);
    delegate_ = PelToAppLaunch();
    ASSERT_TRUE(delegate_);
    registerSettingsUi();
    window_ = delegate_->window();
    nav_ = delegate_->winRootViewController();
    settle();
    touches_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
    ASSERT_TRUE(pumpUntil([&] { return delegate_->isLoadLocalDataFinish(); }));
    advance(NRSplashView::kSplashDuration + 0.1);
    ASSERT_EQ(delegate_->loginFinishCount(), 1);
    ASSERT_FALSE(delegate_->loginViewController());
  }

  template <class V>
  void tap(const std::shared_ptr<V>& view) {
    const Rect b = view->bounds();
    touches_->tap(view->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr));
    settle();
  }
  // The settings screen from the root page's settings tool.
  void openSettings() {
    auto major = delegate_->majorViewController();
    tap(major->leftSideView()->navigationBar()->clickBtns()[2]);
    advance(1);
    settle();
    sheet_ = std::dynamic_pointer_cast<pf::ui::NavigationController>(major->presentedViewController());
    ASSERT_TRUE(sheet_);
    screen_ = std::dynamic_pointer_cast<NRSettingViewController>(sheet_->viewControllers().front());
    ASSERT_TRUE(screen_);
  }
  void tapRow(const std::shared_ptr<pf::ui::TableView>& table, long row, long section) {
    const auto path = IndexPath::indexPathForRow(row, section);
    table->scrollToRowAtIndexPath(path, pf::ui::TableViewScrollPosition::Middle, false);
    settle();
    const Rect r = table->rectForRowAtIndexPath(path);
    touches_->tap(table->convertPointToView({r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}, nullptr));
    settle();
  }

  std::shared_ptr<PelToAppDelegate> delegate_;
  std::shared_ptr<PushRecorder> push_;
  std::shared_ptr<NRPushManager> previousPush_;
  std::shared_ptr<pf::ui::NavigationController> sheet_;
  std::shared_ptr<NRSettingViewController> screen_;
};

TEST_F(SettingAppTest, QuittingTheOnlyAccountEndsAtTheLoginScreen) {
  launchLoggedIn();
  openSettings();
  EXPECT_EQ(screen_->delegate(), std::static_pointer_cast<YLAccountControlProtocol>(delegate_));
  tapRow(screen_->tableSettingView(), 1, 0);
  auto alert = screen_->alert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), localized("setting_sure_to_quit"));
  ASSERT_TRUE(alert->pressButtonAtIndex(alert->firstOtherButtonIndex()));
  advance(1);
  settle();
  EXPECT_FALSE(delegate_->majorViewController()->presentedViewController());
  ASSERT_TRUE(delegate_->loginViewController());
  EXPECT_EQ(nav_->topViewController(), delegate_->loginViewController());
  EXPECT_TRUE(NRConfig::createAllLoginUsers().empty());
}

TEST_F(SettingAppTest, LeavingThePushPageSendsThePushSettingsWithTheDeviceToken) {
  // The server has settings (1, 8 and 4 on, 9 to 21 h): once fetched they are
  // stored, so no later fetch can land on the switch changed below.
  server_.setCommandHandler("getPushMsg", [](const nrtest::CommandRecord&) {
    logic_test::AnswerPacket answer;
    answer.body().set("pushMsgFlag", std::int8_t{13});
    answer.body().set("beginHour", std::int8_t{9});
    answer.body().set("endHour", std::int8_t{21});
    answer.body().set("validTime", std::int32_t{360});
    return CommandReply::answer(answer);
  });
  launchLoggedIn();
  openSettings();
  tapRow(screen_->tableSettingView(), 1, 1);
  advance(1);
  settle();
  auto page = std::dynamic_pointer_cast<NRSettingRemindAndPushViewController>(sheet_->topViewController());
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([] { return NRPushManager::shareManager()->pushDic().has_value(); }));
  page->tableView()->reloadData();
  settle();
  // The following reminder (bit 8) off: 1, 8 and 4 become 5.
  auto cell = std::dynamic_pointer_cast<NRSwitchTableViewCell>(
      page->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(1, 1)));
  ASSERT_TRUE(cell);
  ASSERT_EQ(cell->switcher()->tag(), 8);
  tap(cell->switcher());
  advance(0.5);
  ASSERT_FALSE(cell->switcher()->isOn());

  int saves = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      &saves, "NotificationForSavePushConfig", [&](const pf::core::Notification&) { ++saves; });
  const std::size_t before = push_->reports.size();
  tap(sheet_->navigationBar()->backButton());
  advance(1);
  settle();
  EXPECT_EQ(sheet_->topViewController(), screen_);
  EXPECT_EQ(saves, 1);
  pf::core::NotificationCenter::defaultCenter().removeObserver(&saves);
  // The save goes out with the token of the push registration. (A registration
  // still queued from before may report too; the save's report has the new bits.)
  auto saved = [&]() -> const PushRecorder::Report* {
    for (std::size_t i = before; i < push_->reports.size(); ++i)
      if (push_->reports[i].pushValue == 5) return &push_->reports[i];
    return nullptr;
  };
  ASSERT_TRUE(pumpUntil([&] { return saved() != nullptr; }));
  const auto& report = *saved();
  EXPECT_EQ(report.token, deviceToken());
  EXPECT_TRUE(report.on);
  EXPECT_EQ(report.beginHour, 9);
  EXPECT_EQ(report.endHour, 21);
}

// The server keeping the account's push settings: "setPushMsg" stores what
// "getPushMsg" answers (the handlers run on the server's thread).
struct KeptPushSettings {
  std::mutex m;
  std::int8_t flag = 0, begin = 9, end = 21;
  std::int32_t valid = 168;
  int sets = 0;
  std::size_t tokenLength = 0;
};

TEST_F(SettingAppTest, PushSwitchesAndPeriodReachTheServerAndComeBackAfterARestart) {
  auto kept = std::make_shared<KeptPushSettings>();
  server_.setCommandHandler("getPushMsg", [kept](const nrtest::CommandRecord&) {
    std::lock_guard<std::mutex> g(kept->m);
    logic_test::AnswerPacket answer;
    answer.body().set("pushMsgFlag", kept->flag).set("beginHour", kept->begin).set("endHour", kept->end);
    answer.body().set("validTime", kept->valid);
    return CommandReply::answer(answer);
  });
  server_.setCommandHandler("setPushMsg", [kept](const nrtest::CommandRecord& r) {
    std::lock_guard<std::mutex> g(kept->m);
    if (r.body) {
      kept->flag = r.body->int8("pushMsgFlag").value_or(0);
      kept->begin = r.body->int8("beginHour").value_or(0);
      kept->end = r.body->int8("endHour").value_or(0);
      kept->valid = r.body->int32("validTime").value_or(0);
      kept->tokenLength = r.body->bytes("deviceToken").value_or(qor::Bytes()).size();
      ++kept->sets;
    }
    return CommandReply::answer(logic_test::AnswerPacket());
  });
  // The program's own hooks: no token source but the one the settings bring.
  PelToAppDelegate::setHooks({});
  launchLoggedIn();
  ASSERT_TRUE(PelToAppDelegate::hooks().pushDeviceToken);

  auto openPushPage = [&]() -> std::shared_ptr<NRSettingRemindAndPushViewController> {
    tapRow(screen_->tableSettingView(), 1, 1);
    advance(1);
    settle();
    auto page = std::dynamic_pointer_cast<NRSettingRemindAndPushViewController>(sheet_->topViewController());
    if (!page) return nullptr;
    // The switches are tapped once the service's copy came (a switch tapped
    // while the account's first fetch is unanswered is replaced by its answer).
    pumpUntil([] {
      auto push = NRPushManager::shareManager();
      return push->pushDic().has_value() && !push->isReading();
    });
    page->tableView()->reloadData();
    settle();
    return page;
  };
  auto privateSwitch = [](const std::shared_ptr<NRSettingRemindAndPushViewController>& page) {
    auto cell = std::dynamic_pointer_cast<NRSwitchTableViewCell>(
        page->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 1)));
    return cell ? cell->switcher() : nullptr;
  };
  auto periodText = [](const std::shared_ptr<NRSettingRemindAndPushViewController>& page) {
    return page->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 2))->textLabel()->text();
  };
  auto leavePage = [&] {
    tap(sheet_->navigationBar()->backButton());
    advance(1);
    settle();
  };

  openSettings();
  auto page = openPushPage();
  ASSERT_TRUE(page);
  auto privateOn = privateSwitch(page);
  ASSERT_TRUE(privateOn);
  ASSERT_EQ(privateOn->tag(), 1);
  ASSERT_FALSE(privateOn->isOn());
  tap(privateOn);
  advance(0.5);
  ASSERT_TRUE(privateOn->isOn());
  // The period 07:00~23:00 through the hour picker.
  page->didSelectRowAtIndexPath(*page->tableView(), IndexPath::indexPathForRow(0, 2));
  ASSERT_TRUE(page->timeSettingView());
  page->timeSettingView()->startEndTimePicker()->selectRow(7, 0, false);
  page->timeSettingView()->startEndTimePicker()->selectRow(22, 1, false);
  advance(0.6);
  page->onDoneButton();
  advance(0.6);
  EXPECT_EQ(periodText(page), "07:00~23:00");
  const int setsBefore = [&] {
    std::lock_guard<std::mutex> g(kept->m);
    return kept->sets;
  }();
  leavePage();
  ASSERT_EQ(sheet_->topViewController(), screen_);

  // Leaving sent them with a 32-byte token; the server took them.
  ASSERT_TRUE(pumpUntil([&] {
    std::lock_guard<std::mutex> g(kept->m);
    return kept->sets > setsBefore && kept->flag == 1;
  }));
  {
    std::lock_guard<std::mutex> g(kept->m);
    EXPECT_EQ(kept->begin, 7);
    EXPECT_EQ(kept->end, 23);
    EXPECT_EQ(kept->tokenLength, 32u);
  }
  ASSERT_TRUE(pumpUntil([] { return !NRConfig::pushParameterOfCurrent().isNull(); }));

  // The page opened again shows them.
  page = openPushPage();
  ASSERT_TRUE(page);
  EXPECT_TRUE(privateSwitch(page)->isOn());
  EXPECT_EQ(periodText(page), "07:00~23:00");
  leavePage();

  // A restart: a new push manager and nothing kept on the device; the
  // settings come back from the server.
  NRPushManager::setSharedManager(std::make_shared<PushRecorder>());
  NRConfig::setPushParameter(pf::core::Value(), "alice");
  ASSERT_TRUE(NRConfig::pushParameterOfCurrent().isNull());
  page = openPushPage();
  ASSERT_TRUE(page);
  ASSERT_TRUE(NRPushManager::shareManager()->pushDic().has_value());
  EXPECT_TRUE(privateSwitch(page)->isOn());
  EXPECT_EQ(periodText(page), "07:00~23:00");
}

}  // namespace
