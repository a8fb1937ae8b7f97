#pragma once
// The settings screen's tests share this fixture: the screen opened by the
// root page's settings tool, in its form sheet, against the loopback command
// server on the virtual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "../app_shell_ui/LoginUiTestSupport.h"
#include "no_room.h"
#include "app_shell/NRNullContentView.h"
#include "app_shell/NRTipsView.h"
#include "app_shell_ui/NRUserGuideViewController.h"
#include "app_shell_ui/NRAccountManagePage.h"
#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "app_shell_ui/NRNaviBar.h"
#include "app_shell_ui/NRPageFactory.h"
#include "app_shell_ui/NRPlaceholderViewController.h"
#include "app_shell_ui/NRScreenRequest.h"
#include "app_shell_ui/NRShellHooks.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "app_shell_ui/YLAccountControlProtocol.h"
#include "compose/NRDraftManageViewController.h"
#include "compose/NRDraftViewCell.h"
#include "compose/NREditViewController.h"
#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/NRConfig.h"
#include "logic/NRPushManager.h"
#include "logic/NRUpdateCheckManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Image.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/Switch.h"
#include "pf/ui/TableViewCell.h"
#include "pf/web/WebView.h"
#include "settings_diagnostics/NRUpdateUserFlagManager.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_diagnostics/YLUserProfileManager.h"
#include "settings_ui/NRAboutViewController.h"
#include "settings_ui/NRSettingFontAndPicViewController.h"
#include "settings_ui/NRSettingHelpViewController.h"
#include "settings_ui/NRSettingRemindAndPushViewController.h"
#include "settings_ui/NRSettingViewController.h"
#include "settings_ui/NRSwitchTableViewCell.h"
#include "settings_ui/SettingsUiRegistration.h"
#include "storage/NRImagesManagerV2.h"
#include "storage/NRUnityCacheManager.h"

using nrtest::AnswerPacket;
using nrtest::CommandReply;
using pf::gfx::Rect;
using pf::gfx::Size;
using pf::ui::IndexPath;

// Named, not anonymous: the test files that include this share one fixture
// class (the test framework tells a suite's fixture by its type).
namespace setting_screen_fixture {

constexpr int kPortrait = 1;
constexpr int kLandscape = 3;

// The application delegate of these tests: it answers the log-out as the
// real one is asked to.
class RecordingAppDelegate : public pf::ui::ApplicationDelegate, public YLAccountControlProtocol {
 public:
  void accountControlShouldLogOutAccount() override { ++logOuts; }
  int logOuts = 0;
};

// An account page as the profiles screens will make it.
class TestAccountPage : public pf::ui::ViewController, public NRAccountManagePage {
 public:
  void setDelegate(std::weak_ptr<YLAccountControlProtocol> d) override { delegate = std::move(d); }
  std::shared_ptr<pf::ui::TableView> tableAccountManageView() const override { return table; }
  std::weak_ptr<YLAccountControlProtocol> delegate;
  std::shared_ptr<pf::ui::TableView> table = std::make_shared<pf::ui::TableView>(Rect(0, 0, 540, 600), pf::ui::TableViewStyle::Plain);
};

class SettingScreenTest : public login_ui_test::LoginUiFixture {
 protected:
  void SetUp() override {
    LoginUiFixture::SetUp();
    NRPageFactory::reset();
    NRShellHooks::reset();
    login("Alice");
    previousProfile_ = YLUserProfileManager::setSharedInstance(nullptr);
    YLUserProfileManager::sharedInstance()->switchProfileWithAccount("Alice");
    // The profile upload reaches the flag manager; this test's one goes with the test.
    previousFlags_ = NRUpdateUserFlagManager::setSharedInstance(nullptr);
    // The push page's manager goes with the test too (none is left for the end of the program).
    previousPush_ = NRPushManager::setSharedManager(nullptr);
    previousUpdate_ = NRUpdateCheckManager::setSharedManager(std::make_shared<NRUpdateCheckManager>());
    previousHooks_ = PelToAppDelegate::hooks();
    registerSettingsUi();
    appDelegate_ = std::make_shared<RecordingAppDelegate>();
    pf::ui::Application::sharedApplication().setDelegate(appDelegate_);
    pf::ui::Application::sharedApplication().setURLOpener([this](const std::string& url) {
      opened_.push_back(url);
      return openerResult_;
    });
    pf::core::UserDefaults::standardUserDefaults()->removeObjectForKey(NRSettingViewController::kStoreRatingUrlKey);
  }
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    if (major_ && major_->presentedViewController()) major_->dismissViewControllerAnimated(false);
    if (major_) major_->setPostViewController(nullptr);
    if (major_) major_->releaseMembers();
    major_.reset();
    pf::core::UserDefaults::standardUserDefaults()->removeObjectForKey(NRSettingViewController::kStoreRatingUrlKey);
    pf::ui::Application::sharedApplication().setDelegate(nullptr);
    // The window goes while this test's clock runs, so that no layout pass is
    // left behind for a later test.
    touches_.reset();
    if (window_) pf::ui::ViewController::setRootViewController(window_, nullptr);
    nav_.reset();
    window_.reset();
    advance(1);
    LoginUiFixture::TearDown();
    NRPageFactory::reset();
    NRShellHooks::reset();
    PelToAppDelegate::setHooks(previousHooks_);
    NRUpdateCheckManager::setSharedManager(previousUpdate_);
    NRUpdateUserFlagManager::setSharedInstance(previousFlags_);
    NRPushManager::setSharedManager(previousPush_);
    YLUserProfileManager::setSharedInstance(previousProfile_);
  }

  static void login(const std::string& id) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(id);
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn(id), kNRConfigOk);
    NRConfig::setUin(std::string(id == "Alice" ? "1001" : "1002"), id);
  }

  // The root page in the orientation, the settings screen opened by a tap on its settings tool.
  void open(int orientation) {
    major_ = NRBaseUIViewController::create<NRMajorViewController>();
    start(orientation, major_);
    major_->initMembers();
    settle();
    auto settings = major_->leftSideView()->navigationBar()->clickBtns()[2];
    ASSERT_TRUE(settings);
    const Rect b = settings->bounds();
    touches_->tap(settings->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr));
    advance(1);
    settle();
    sheet_ = std::dynamic_pointer_cast<pf::ui::NavigationController>(major_->presentedViewController());
    ASSERT_TRUE(sheet_);
    screen_ = std::dynamic_pointer_cast<NRSettingViewController>(sheet_->viewControllers().front());
    ASSERT_TRUE(screen_);
  }

  std::shared_ptr<pf::ui::TableViewCell> cell(long row, long section) {
    return screen_->cellForRowAtIndexPath(*screen_->tableSettingView(), IndexPath::indexPathForRow(row, section));
  }
  // Taps the row in the table as shown (scrolled to it first).
  void tapRow(const std::shared_ptr<pf::ui::TableView>& table, long row, long section) {
    const auto path = IndexPath::indexPathForRow(row, section);
    table->scrollToRowAtIndexPath(path, pf::ui::TableViewScrollPosition::Middle, false);
    settle();
    const Rect r = table->rectForRowAtIndexPath(path);
    touches_->tap(table->convertPointToView({r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}, nullptr));
    settle();
  }
  void tapSettingRow(long row, long section) { tapRow(screen_->tableSettingView(), row, section); }
  // Ends the push animation of the sheet's navigation.
  void endPush() {
    advance(1);
    settle();
  }
  std::string tipText() {
    settle();
    auto tips = NRTipsView::shareInstance();
    return tips && tips->isShown() ? tips->labelInfo()->text() : std::string("<none>");
  }
  static std::string settingsBitsOf(const std::string& id) {
    NRConfig::loadConfigByUn(id);
    std::string bits;
    for (std::int32_t mask : {1, 2, 4, 8}) bits += NRConfig::getSettingDataParameter(mask, false) ? '1' : '0';
    return bits;
  }
  // Runs an update check answered with or without a newer version.
  void checkUpdate(bool newer) {
    AnswerPacket answer;
    answer.ret(newer ? 0 : 1);
    if (newer) answer.body().set("ver", "3.0.1").set("url", "https://dl.pelto.example/client-3.0").set("descr", "更快").set("name", "春");
    server_.enqueue(CommandReply::answer(answer));
    const std::size_t before = server_.commandCount();
    int answers = 0;
    pf::core::NotificationCenter::defaultCenter().addObserver(
        &answers, NRShellHooks::kCheckUpdateNotification, [&](const pf::core::Notification&) { ++answers; });
    NRUpdateCheckManager::shareUpdateCheckManager()->checkForUpdate();
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    const bool answered = pumpUntil([&] { return answers > 0; });
    pf::core::NotificationCenter::defaultCenter().removeObserver(&answers);
    ASSERT_TRUE(answered);
    EXPECT_EQ(NRUpdateCheckManager::shareUpdateCheckManager()->hasLatestVersion(), newer);
    settle();
    // The manager's own announcement goes.
    dismissAlerts();
  }

  std::shared_ptr<NRMajorViewController> major_;
  std::shared_ptr<pf::ui::NavigationController> sheet_;
  std::shared_ptr<NRSettingViewController> screen_;
  std::shared_ptr<RecordingAppDelegate> appDelegate_;
  std::shared_ptr<YLUserProfileManager> previousProfile_;
  std::shared_ptr<NRUpdateUserFlagManager> previousFlags_;
  std::shared_ptr<NRPushManager> previousPush_;
  std::shared_ptr<NRUpdateCheckManager> previousUpdate_;
  PelToAppDelegate::Hooks previousHooks_;
  std::vector<std::string> opened_;
  int openerResult_ = 0;
};

}  // namespace setting_screen_fixture
using namespace setting_screen_fixture;
