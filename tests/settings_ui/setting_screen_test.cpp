// The settings screen opened by the root page's settings tool, in its form
// sheet, against the loopback command server on the virtual clock: the rows
// and what each does (account page and its edit button, the quit alert, the
// sound switch per account, drafts, cache clearing, rating, feedback, the
// version row, help and about), and the finish button's preference upload.
// Pictures of the screen, the help page and the about page in both
// orientations are written as artefacts.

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

namespace {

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

TEST_F(SettingScreenTest, TheSettingsToolPresentsTheScreenInItsFormSheetWithItsRows) {
  open(kPortrait);
  EXPECT_EQ(sheet_->modalPresentationStyle(), pf::ui::ModalPresentationStyle::FormSheet);
  EXPECT_EQ(screen_->title(), localized("setting_setting"));
  EXPECT_EQ(screen_->delegate(), std::static_pointer_cast<YLAccountControlProtocol>(appDelegate_));
  auto finish = screen_->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(finish);
  EXPECT_EQ(finish->title(), localized("setting_finish"));
  EXPECT_EQ(finish->style(), pf::ui::BarButtonItemStyle::Done);
  auto& table = *screen_->tableSettingView();
  EXPECT_EQ(table.style(), pf::ui::TableViewStyle::Grouped);
  EXPECT_EQ(table.frame(), Rect(0, 0, 540, screen_->view()->bounds().size.height - 10));
  EXPECT_EQ(table.contentOffset().y, 15);
  EXPECT_EQ(screen_->settingOptionArray(), (std::vector<std::vector<int>>{{0, 1}, {0, 1, 2}, {0, 1}, {0, 1, 2, 3}}));

  enum Kind { Disclosure, Plain, Switch, Version };
  struct Case {
    long section, row;
    const char* title;
    Kind kind;
    bool highlight;
  };
  const Case cases[] = {
      {0, 0, "setting_manage_account", Disclosure, true},  {0, 1, "setting_quit_account", Plain, true},
      {1, 0, "setting_sound", Switch, false},              {1, 1, "setting_remind_push", Disclosure, true},
      {1, 2, "setting_fontsize_pic", Disclosure, true},    {2, 0, "setting_draft", Disclosure, true},
      {2, 1, "str_setting_clear", Plain, true},            {3, 0, "setting_give_evaluation_appstore", Plain, false},
      {3, 1, "setting_feedback", Plain, true},             {3, 2, "setting_versionUpdate_tag", Version, true},
      {3, 3, "setting_help", Disclosure, true},
  };
  ASSERT_EQ(table.numberOfSections(), 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto cl = cell(c.row, c.section);
    ASSERT_TRUE(cl);
    EXPECT_FALSE(localized(c.title).empty());
    EXPECT_NE(localized(c.title), c.title);
    EXPECT_EQ(cl->textLabel()->text(), localized(c.title));
    EXPECT_EQ(cl->selectionStyle() != pf::ui::TableViewCellSelectionStyle::None, c.highlight);
    EXPECT_EQ(cl->accessoryType() == pf::ui::TableViewCellAccessoryType::DisclosureIndicator, c.kind == Disclosure);
    EXPECT_EQ(std::dynamic_pointer_cast<NRSwitchTableViewCell>(cl) != nullptr, c.kind == Switch);
    if (c.kind == Plain || c.kind == Disclosure) {
      EXPECT_EQ(cl->detailTextLabel()->text(), "");
      EXPECT_FALSE(cl->accessoryView());
    }
  }
  // No newer version known: the version row says so in grey.
  EXPECT_EQ(cell(2, 3)->detailTextLabel()->text(), localized("setting_versionUpdate_latest"));
  EXPECT_FALSE(cell(2, 3)->accessoryView());
  writeWindow("settings_screen_portrait.png");
}

// The table opens scrolled down a little; the first group still stands
// clear of the title bar, by the gap the groups keep between each other.
TEST_F(SettingScreenTest, TheFirstGroupStandsClearOfTheTitleBarInBothOrientations) {
  for (int orientation : {kPortrait, kLandscape}) {
    SCOPED_TRACE(orientation == kPortrait ? "portrait" : "landscape");
    if (major_) {
      major_->dismissViewControllerAnimated(false);
      major_->releaseMembers();
      window_.reset();
    }
    open(orientation);
    auto table = screen_->tableSettingView();
    auto bar = sheet_->navigationBar();
    ASSERT_TRUE(bar);
    auto top = [&](long row, long section) {
      const Rect r = table->rectForRowAtIndexPath(IndexPath::indexPathForRow(row, section));
      return table->convertRectToView(r, nullptr).origin.y;
    };
    const double barBottom = bar->convertRectToView(bar->bounds(), nullptr).maxY();
    const Rect lastOfFirst = table->convertRectToView(table->rectForRowAtIndexPath(IndexPath::indexPathForRow(1, 0)), nullptr);
    const double between = top(0, 1) - lastOfFirst.maxY();
    EXPECT_GT(between, 0);
    EXPECT_GE(top(0, 0) - barBottom, between);
    // The first row is a row the user sees whole, not cut by the bar.
    auto first = table->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(first);
    EXPECT_GE(first->convertRectToView(first->bounds(), nullptr).minY(), barBottom + between);
  }
}

TEST_F(SettingScreenTest, TheScreenHelpAndAboutPagesInBothOrientations) {
  for (int orientation : {kPortrait, kLandscape}) {
    const std::string o = orientation == kPortrait ? "portrait" : "landscape";
    SCOPED_TRACE(o);
    if (major_) {
      major_->dismissViewControllerAnimated(false);
      major_->releaseMembers();
      window_.reset();
    }
    open(orientation);
    // The sheet stays in the middle of the screen at its size.
    const Rect sheetFrame = sheet_->view()->convertRectToView(sheet_->view()->bounds(), nullptr);
    EXPECT_EQ(sheetFrame.size.width, 540);
    EXPECT_NEAR(sheetFrame.origin.x + 270, window_->bounds().size.width / 2, 1);
    writeWindow("settings_screen_" + o + ".png");
    tapSettingRow(3, 3);
    endPush();
    auto help = std::dynamic_pointer_cast<NRSettingHelpViewController>(sheet_->topViewController());
    ASSERT_TRUE(help);
    EXPECT_EQ(help->title(), localized("setting_help"));
    EXPECT_EQ(help->tableView()->numberOfRowsInSection(0), 3);
    writeWindow("settings_help_" + o + ".png");
    tapRow(help->tableView(), 2, 0);
    endPush();
    auto about = std::dynamic_pointer_cast<NRAboutViewController>(sheet_->topViewController());
    ASSERT_TRUE(about);
    ASSERT_TRUE(pumpUntil([&] { return !about->aboutView()->isLoading() && !about->aboutView()->title().empty(); }));
    EXPECT_EQ(about->title(), localized("setting_about"));
    // 540 x 600, kept inside the sheet.
    const double sheetHeight = about->view()->bounds().size.height;
    EXPECT_LT(sheetHeight, 600);
    EXPECT_EQ(about->aboutView()->frame(), Rect(0, 0, 540, sheetHeight));
    // Loaded as a string without a base address.
    ASSERT_TRUE(about->aboutView()->request());
    EXPECT_EQ(about->aboutView()->request()->url(), "about:blank");
    EXPECT_EQ(about->aboutView()->title(), "关于微博");
    settle();
    writeWindow("settings_about_" + o + ".png");
    if (orientation == kPortrait) {
      // A tap on the mail address of the page: the system opens it, the page stays.
      opened_.clear();
      touches_->tap(about->aboutView()->convertPointToView({191, 255}, nullptr));
      settle();
      EXPECT_EQ(opened_, std::vector<std::string>{"mailto:feedback@pelto.example"});
      EXPECT_EQ(about->aboutView()->request()->url(), "about:blank");
    }
  }
}

TEST_F(SettingScreenTest, TheAboutPageHandsTappedLinksToTheSystemByScheme) {
  auto about = std::make_shared<NRAboutViewController>();
  about->view();
  auto& web = *about->aboutView();
  using Nav = pf::web::WebViewNavigationType;
  struct Case {
    const char* url;
    Nav type;
    int opener;
    bool loads;
    bool opened;
  };
  const Case cases[] = {
      {"mailto:feedback@pelto.example", Nav::LinkClicked, 0, false, true},
      {"https://pelto.example/", Nav::LinkClicked, 0, false, true},
      {"http://pelto.example/help", Nav::LinkClicked, 0, false, true},
      // The system refuses: the page shows it itself.
      {"http://pelto.example/help", Nav::LinkClicked, 1, true, true},
      {"mailto:feedback@pelto.example", Nav::LinkClicked, 1, false, true},
      // Other schemes are refused and go nowhere.
      {"file:///etc/passwd", Nav::LinkClicked, 0, false, false},
      {"javascript:alert(1)", Nav::LinkClicked, 0, false, false},
      {"tel:10086", Nav::LinkClicked, 0, false, false},
      // Loads the page starts itself stay inside.
      {"http://pelto.example/help", Nav::Other, 0, true, false},
      {"about:blank", Nav::Other, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    opened_.clear();
    openerResult_ = c.opener;
    EXPECT_EQ(about->shouldStartLoadWithRequest(web, pf::net::URLRequest(c.url), c.type), c.loads);
    EXPECT_EQ(opened_.size(), c.opened ? 1u : 0u);
  }
}

// One version everywhere the client names it: the about page, the program's
// own information (which the feedback text quotes) and the update check.
TEST_F(SettingScreenTest, TheAboutPageTheFeedbackTextAndTheUpdateCheckNameOneVersion) {
  auto path = pf::core::Bundle::mainBundle()->pathForResource("about.html", "");
  ASSERT_TRUE(path);
  std::ifstream in(*path, std::ios::binary);
  std::ostringstream html;
  html << in.rdbuf();
  const std::string version = pf::core::Bundle::mainBundle()->shortVersionString();
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(version, NRUpdateCheckManager::kClientVersion);
  EXPECT_NE(html.str().find("<p class=\"version\">版本 " + version + "</p>"), std::string::npos) << html.str();
}

TEST_F(SettingScreenTest, TheQuitAlertFollowsTheAccountCountAndOnlyConfirmLogsOut) {
  struct Case {
    bool twoAccounts;
    const char* message;
    long tag;
  };
  const Case cases[] = {{false, "setting_sure_to_quit", NRSettingViewController::kQuitOneTag},
                        {true, "setting_sure_to_quit_more", NRSettingViewController::kQuitManyTag}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.twoAccounts) {
      login("Bob");
      login("Alice");
    }
    open(kPortrait);
    tapSettingRow(1, 0);
    auto alert = screen_->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(pf::ui::AlertView::visibleAlert(), alert);
    EXPECT_EQ(alert->title(), localized("setting_quit"));
    EXPECT_EQ(alert->message(), localized(c.message));
    EXPECT_EQ(alert->tag(), c.tag);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), localized("setting_cancel"));
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), localized("setting_comfire"));
    // Cancel: still logged in, the screen open, the row not selected.
    ASSERT_TRUE(alert->pressButtonAtIndex(alert->cancelButtonIndex()));
    settle();
    EXPECT_EQ(appDelegate_->logOuts, 0);
    EXPECT_EQ(major_->presentedViewController(), sheet_);
    EXPECT_FALSE(screen_->tableSettingView()->indexPathForSelectedRow());
    // Confirm: the delegate logs out and the screen goes.
    tapSettingRow(1, 0);
    alert = screen_->alert();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(alert->pressButtonAtIndex(alert->firstOtherButtonIndex()));
    advance(1);
    settle();
    EXPECT_EQ(appDelegate_->logOuts, 1);
    EXPECT_FALSE(major_->presentedViewController());
    appDelegate_->logOuts = 0;
    major_->releaseMembers();
    major_.reset();
    window_.reset();
  }
}

TEST_F(SettingScreenTest, TheSoundSwitchChangesOnlyItsBitOfTheCurrentAccount) {
  login("Bob");
  const std::string bobBefore = settingsBitsOf("Bob");
  login("Alice");
  const std::string aliceBefore = settingsBitsOf("Alice");
  ASSERT_EQ(aliceBefore[1], '1');  // on by default
  int sounds = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, NRSettingViewController::kSoundNotification, [&](const pf::core::Notification& n) {
        EXPECT_TRUE(n.object.isNull());
        // A list re-reads the setting on the notification.
        EXPECT_FALSE(NRConfig::getSettingDataParameter(NRSettingViewController::kSoundMask, false));
        ++sounds;
      });
  open(kLandscape);
  auto switcher = std::dynamic_pointer_cast<NRSwitchTableViewCell>(screen_->tableSettingView()->cellForRowAtIndexPath(
                                                                       IndexPath::indexPathForRow(0, 1)))
                      ->switcher();
  ASSERT_TRUE(switcher);
  EXPECT_TRUE(switcher->isOn());
  const Rect b = switcher->bounds();
  touches_->tap(switcher->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr));
  advance(0.5);
  settle();
  EXPECT_FALSE(switcher->isOn());
  EXPECT_EQ(sounds, 1);
  std::string aliceAfter = aliceBefore;
  aliceAfter[1] = '0';
  EXPECT_EQ(settingsBitsOf("Alice"), aliceAfter);
  EXPECT_EQ(settingsBitsOf("Bob"), bobBefore);
  NRConfig::loadConfigByUn("Alice");
  // The cell shows the stored state when handed out again.
  EXPECT_FALSE(std::dynamic_pointer_cast<NRSwitchTableViewCell>(cell(0, 1))->switcher()->isOn());
}

// The settings file cannot be written (a folder stands where it goes, or the
// disk has no room): the switch holds for this run and the user is told at
// once that it is not kept, and that the disk is full when that is why. Once
// the file can be written again the switch goes out with the next write.
TEST_F(SettingScreenTest, ASoundSwitchThatCannotBeKeptSaysSo) {
  login("Alice");
  struct Case {
    int orientation;
    bool noRoom;
    const char* tip;
  };
  for (const Case c : {Case{kPortrait, false, "setting_sound_save_fail"},
                       Case{kLandscape, false, "setting_sound_save_fail"},
                       Case{kPortrait, true, "setting_sound_save_fail_disk_full"},
                       Case{kLandscape, true, "setting_sound_save_fail_disk_full"}}) {
    SCOPED_TRACE(testing::Message() << c.orientation << (c.noRoom ? " no room" : " a folder in the way"));
    open(c.orientation);
    auto switcher = std::dynamic_pointer_cast<NRSwitchTableViewCell>(
                        screen_->tableSettingView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 1)))
                        ->switcher();
    ASSERT_TRUE(switcher);
    const bool was = switcher->isOn();
    const auto& store = NRConfig::sharedInstance()->defaults();
    const std::filesystem::path file = store->path();
    ASSERT_TRUE(store->synchronize());
    std::optional<nr_test::NoRoom> full;
    if (c.noRoom) {
      full.emplace();
      ASSERT_TRUE(full->ok());
    } else {
      std::filesystem::remove(file);
      std::filesystem::create_directories(file / "blocked");
    }
    const Rect b = switcher->bounds();
    touches_->tap(switcher->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr));
    advance(0.5);
    settle();
    full.reset();
    EXPECT_NE(switcher->isOn(), was);
    EXPECT_EQ(NRConfig::getSettingDataParameter(NRSettingViewController::kSoundMask, false), !was);
    auto tips = NRTipsView::shareInstance();
    EXPECT_TRUE(tips->isShown() && tips->labelInfo()->text() == localized(c.tip)) << tips->labelInfo()->text();
    const std::string name = std::string("setting_sound_") + (c.noRoom ? "no_room_" : "not_kept_") +
                             (c.orientation == kPortrait ? "portrait.png" : "landscape.png");
    writeWindow(name);
    if (!c.noRoom) std::filesystem::remove_all(file);
    // Room again: the next write keeps the switch as it stands.
    ASSERT_TRUE(store->synchronize());
    EXPECT_EQ(pf::core::UserDefaults(file.string()).dictionaryRepresentation(), store->dictionaryRepresentation());
    advance(2.5);
    settle();
  }
}

TEST_F(SettingScreenTest, TheAccountPageAndItsEditButton) {
  // Without a page of the profiles screens: the placeholder of its kind.
  open(kPortrait);
  tapSettingRow(0, 0);
  endPush();
  auto placeholder = std::dynamic_pointer_cast<NRPlaceholderViewController>(sheet_->topViewController());
  ASSERT_TRUE(placeholder);
  EXPECT_EQ(placeholder->screenKind(), NRScreenKind::AccountManage);
  ASSERT_TRUE(placeholder->navigationItem()->rightBarButtonItem());
  sheet_->popViewControllerAnimated(false);

  auto page = std::make_shared<TestAccountPage>();
  NRPageFactory::registerScreen(static_cast<int>(NRScreenKind::AccountManage),
                                [page](const NRScreenRequest&) { return std::static_pointer_cast<pf::ui::ViewController>(page); });
  tapSettingRow(0, 0);
  endPush();
  ASSERT_EQ(sheet_->topViewController(), page);
  EXPECT_EQ(screen_->accountManageViewController(), page);
  EXPECT_EQ(page->delegate.lock(), std::static_pointer_cast<YLAccountControlProtocol>(appDelegate_));
  auto edit = page->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->title(), localized("setting_edit"));
  EXPECT_TRUE(edit->isEnabled());
  screen_->accountManageViewEditBtnAction();
  EXPECT_TRUE(page->table->isEditing());
  EXPECT_EQ(edit->title(), localized("setting_finish"));
  screen_->accountManageViewEditBtnAction();
  EXPECT_FALSE(page->table->isEditing());
  EXPECT_EQ(edit->title(), localized("setting_edit"));
}

TEST_F(SettingScreenTest, PushAndTextSizeRowsOpenTheirPages) {
  server_.setHandler([](const nrtest::CommandRecord&) { return CommandReply::httpError(500); });
  open(kPortrait);
  tapSettingRow(1, 1);
  endPush();
  EXPECT_TRUE(std::dynamic_pointer_cast<NRSettingRemindAndPushViewController>(sheet_->topViewController()));
  EXPECT_EQ(screen_->pushConfigureViewController(), sheet_->topViewController());
  sheet_->popViewControllerAnimated(false);
  tapSettingRow(2, 1);
  endPush();
  EXPECT_TRUE(std::dynamic_pointer_cast<NRSettingFontAndPicViewController>(sheet_->topViewController()));
}

TEST_F(SettingScreenTest, AnEmptyDraftListDisablesTheEditButton) {
  open(kPortrait);
  tapSettingRow(0, 2);
  endPush();
  auto drafts = screen_->draftManageViewController();
  ASSERT_TRUE(drafts);
  EXPECT_EQ(sheet_->topViewController(), drafts);
  EXPECT_EQ(drafts->selectorDelegate(), std::static_pointer_cast<NRDraftManageSelectorDelegate>(screen_));
  auto edit = drafts->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->title(), localized("setting_edit"));
  EXPECT_FALSE(edit->isEnabled());
  // The edit button switches the draft table however it was reached.
  screen_->draftManageViewEditBtnAction();
  EXPECT_TRUE(drafts->tableView()->isEditing());
  EXPECT_EQ(edit->title(), localized("setting_finish"));
  // A deletion that leaves rows keeps the button; the last one disables it.
  edit->setEnabled(true);
  screen_->didDeletedDraft(nullptr);
  EXPECT_FALSE(edit->isEnabled());
}

// The drafts page pushed in the sheet takes the sheet's size: its rows keep a
// margin on both sides and the empty-list placeholder stands in the middle,
// also after a turn with the page open.
TEST_F(SettingScreenTest, TheDraftsPageFitsTheSheetInBothOrientations) {
  for (const int orientation : {kPortrait, kLandscape}) {
    for (const bool withDraft : {true, false}) {
      SCOPED_TRACE(std::to_string(orientation) + (withDraft ? " with a draft" : " empty"));
      if (withDraft) {
        NRUnityCacheManager::shareInstance()->initCacheSystemForCurAccount("Alice");
        auto draft = std::make_shared<NRDraftType>();
        draft->setIdx(NRConfig::sharedInstance()->serialNumber());
        draft->setContent(std::string("周末去爬山，记得带水和相机"));
        draft->setSaveDateDouble(1'700'000'000);
        ASSERT_TRUE(nrfacade::facade()->draftmanagerSaveDraft(draft, false));
      }
      open(orientation);
      tapSettingRow(0, 2);
      endPush();
      auto drafts = screen_->draftManageViewController();
      ASSERT_TRUE(drafts);
      ASSERT_EQ(sheet_->topViewController(), drafts);
      for (const int turn : {orientation, orientation == kPortrait ? kLandscape : kPortrait}) {
        if (turn != orientation) {
          ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(turn));
          advance(1);
          settle();
        }
        const Rect page = drafts->view()->bounds();
        const Rect sheet = sheet_->view()->bounds();
        EXPECT_EQ(page.size.width, sheet.size.width) << turn;
        EXPECT_LT(page.size.height, sheet.size.height) << turn;
        if (withDraft) {
          auto table = drafts->tableView();
          ASSERT_EQ(table->superview(), drafts->view());
          EXPECT_EQ(table->frame(), page) << turn;
          auto row = table->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 0));
          ASSERT_TRUE(row);
          const Rect r = row->convertRectToView(row->bounds(), drafts->view().get());
          EXPECT_GT(r.minX(), 0) << turn;
          EXPECT_DOUBLE_EQ(page.size.width - r.maxX(), r.minX()) << turn;
          auto text = std::dynamic_pointer_cast<NRDraftViewCell>(row)->contentLabel();
          EXPECT_LE(text->convertRectToView(text->bounds(), drafts->view().get()).maxX(), r.maxX()) << turn;
        } else {
          auto placeholder = drafts->nullContentView();
          ASSERT_EQ(placeholder->superview(), drafts->view());
          const Size p = placeholder->frame().size;
          EXPECT_EQ(placeholder->frame(), Rect(std::floor((page.size.width - p.width) / 2),
                                               std::floor((page.size.height - p.height) / 2), p.width, p.height))
              << turn;
        }
      }
      if (withDraft) {
        for (const auto& kept : nrfacade::facade()->draftManageGetAllDraftList())
          nrfacade::facade()->draftManageDeleteDraftAtIndex(static_cast<std::int32_t>(kept->idx()));
        NRUnityCacheManager::shareInstance()->cleanupLastUserFromCache();
      }
      TearDown();
      SetUp();
    }
  }
}

TEST_F(SettingScreenTest, ClearingTheCacheShowsTheBusyTipAndTheFinishedTipOneSecondLater) {
  auto images = NRImagesManagerV2::sharedInstance();
  ASSERT_TRUE(images);
  std::optional<std::string> cached;
  for (int type = 0; type < 20 && !cached; ++type) cached = images->cacheFilePath("http://img.pelto.example/a.jpg", type);
  ASSERT_TRUE(cached);
  std::filesystem::create_directories(std::filesystem::path(*cached).parent_path());
  std::ofstream(*cached) << "picture";
  ASSERT_TRUE(std::filesystem::exists(*cached));

  open(kPortrait);
  // Cancel does nothing.
  tapSettingRow(1, 2);
  ASSERT_TRUE(screen_->alert());
  EXPECT_EQ(screen_->alert()->title(), localized("str_setting_clear_alert_title"));
  EXPECT_EQ(screen_->alert()->tag(), NRSettingViewController::kClearCacheTag);
  screen_->alert()->pressButtonAtIndex(screen_->alert()->cancelButtonIndex());
  EXPECT_EQ(tipText(), "<none>");
  advance(2);
  EXPECT_TRUE(std::filesystem::exists(*cached));

  tapSettingRow(1, 2);
  screen_->alert()->pressButtonAtIndex(screen_->alert()->firstOtherButtonIndex());
  EXPECT_EQ(tipText(), localized("str_setting_now_clean_cache"));
  EXPECT_TRUE(NRTipsView::shareInstance()->isModal());
  advance(NRSettingViewController::kCleanFinishDelay - 0.01);
  EXPECT_EQ(tipText(), localized("str_setting_now_clean_cache"));
  advance(0.02);
  EXPECT_EQ(tipText(), localized("str_setting_clean_cache_complete"));
  EXPECT_FALSE(NRTipsView::shareInstance()->isModal());
  ASSERT_TRUE(pumpUntil([&] { return !std::filesystem::exists(*cached); }));
  advance(1.1);
  EXPECT_EQ(tipText(), "<none>");
}

TEST_F(SettingScreenTest, RatingOpensTheStoreAddressOnlyWhenOneIsSet) {
  open(kPortrait);
  struct Case {
    std::optional<std::string> address;
    bool opened;
  };
  const Case cases[] = {{std::nullopt, false},
                        {std::string(), false},
                        {std::string("javascript:alert(1)"), false},
                        {std::string("https://store.pelto.example/app/42"), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address.value_or("<unset>"));
    opened_.clear();
    auto defaults = pf::core::UserDefaults::standardUserDefaults();
    if (c.address) defaults->setObject(pf::core::Value(*c.address), NRSettingViewController::kStoreRatingUrlKey);
    else defaults->removeObjectForKey(NRSettingViewController::kStoreRatingUrlKey);
    tapSettingRow(0, 3);
    EXPECT_EQ(opened_, c.opened ? std::vector<std::string>{*c.address} : std::vector<std::string>{});
    EXPECT_EQ(major_->presentedViewController(), sheet_);
    EXPECT_FALSE(screen_->alert());
  }
}

TEST_F(SettingScreenTest, FeedbackClosesTheScreenAndOpensTheFeedbackEditor) {
  open(kPortrait);
  tapSettingRow(1, 3);
  settle();
  EXPECT_FALSE(major_->presentedViewController());
  auto editor = std::dynamic_pointer_cast<NREditViewController>(major_->postViewController());
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->type(), 7);
}

TEST_F(SettingScreenTest, TheVersionRowBeforeAndAfterTheUpdateAnswer) {
  open(kPortrait);
  tapSettingRow(2, 3);
  EXPECT_FALSE(screen_->alert());  // nothing newer: nothing happens

  checkUpdate(true);
  auto shown = screen_->tableSettingView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(2, 3));
  ASSERT_TRUE(shown);
  auto mark = std::dynamic_pointer_cast<pf::ui::ImageView>(shown->accessoryView());
  ASSERT_TRUE(mark);
  ASSERT_TRUE(mark->image());
  EXPECT_EQ(mark->image()->size(), pf::gfx::Size(36, 20));
  EXPECT_EQ(shown->detailTextLabel()->text(), "");
  writeWindow("settings_screen_new_version_portrait.png");

  // Cancel opens nothing; confirm opens the download address.
  tapSettingRow(2, 3);
  ASSERT_TRUE(screen_->alert());
  EXPECT_EQ(screen_->alert()->title(), localized("str_pelto_upgrade_tip"));
  EXPECT_EQ(screen_->alert()->message(), localized("str_check_has_new_version"));
  EXPECT_EQ(screen_->alert()->tag(), NRSettingViewController::kUpdateTag);
  screen_->alert()->pressButtonAtIndex(screen_->alert()->cancelButtonIndex());
  EXPECT_TRUE(opened_.empty());
  tapSettingRow(2, 3);
  screen_->alert()->pressButtonAtIndex(screen_->alert()->firstOtherButtonIndex());
  EXPECT_EQ(opened_, std::vector<std::string>{"https://dl.pelto.example/client-3.0"});

  checkUpdate(false);
  shown = screen_->tableSettingView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(2, 3));
  EXPECT_FALSE(shown->accessoryView());
  EXPECT_EQ(shown->detailTextLabel()->text(), localized("setting_versionUpdate_latest"));
}

TEST_F(SettingScreenTest, HelpRowsOpenTheGuideTheOfficialPageAndAbout) {
  open(kLandscape);
  tapSettingRow(3, 3);
  endPush();
  auto help = std::dynamic_pointer_cast<NRSettingHelpViewController>(sheet_->topViewController());
  ASSERT_TRUE(help);
  tapRow(help->tableView(), 1, 0);
  endPush();
  auto official = std::dynamic_pointer_cast<NRPlaceholderViewController>(sheet_->topViewController());
  ASSERT_TRUE(official);
  EXPECT_EQ(official->screenKind(), NRScreenKind::OfficialAccount);
  EXPECT_FALSE(help->tableView()->indexPathForSelectedRow());
  sheet_->popViewControllerAnimated(false);
  settle();
  // The guide: the settings close and the root page presents the guide.
  tapRow(help->tableView(), 0, 0);
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<NRUserGuideViewController>(major_->presentedViewController()));
}

TEST_F(SettingScreenTest, TheFinishButtonClosesTheScreenAndUploadsThePreferences) {
  YLUserProfileManager::sharedInstance()->setUserProfileValue(1, kYLKD_PAD_KEY_ShieldBlankRelay);
  open(kPortrait);
  // The service's profile as this program read it: the upload follows the read.
  AnswerPacket asRead;
  asRead.body().set("timeStamp", YLUserProfileManager::sharedInstance()->timestamp());
  server_.enqueue(CommandReply::answer(asRead));
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  const std::size_t before = server_.commandCount();
  auto finish = screen_->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(finish);
  // Tapped on the sheet's navigation bar.
  auto button = sheet_->navigationBar()->leftView();
  ASSERT_TRUE(button);
  const Rect b = button->bounds();
  touches_->tap(button->convertPointToView({b.size.width / 2, b.size.height / 2}, nullptr));
  advance(1);
  settle();
  EXPECT_FALSE(major_->presentedViewController());
  ASSERT_TRUE(pumpUntil([&] { return server_.commandCount() >= before + 2; }));
  const auto sent = server_.commands().back();
  EXPECT_EQ(sent.functionName, "updateUserSetting");
  ASSERT_TRUE(sent.body);
  EXPECT_EQ(sent.body->int8("type"), 1);
  const auto map = sent.body->stringMap("mapData");
  ASSERT_TRUE(map);
  EXPECT_EQ(map->at(kYLKD_PAD_KEY_ShieldBlankRelay), "1");
}

}  // namespace
