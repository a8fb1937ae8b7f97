// The reminder and push page against the loopback command server: defaults
// after a failed "getPushMsg", each push switch's bit, the empty-repost
// switch with success and failure, the hour picker sliding up with its wheel
// rule, done storing the hours, and leaving the page asking for a save.
// Pictures of the page with the picker up are written as artefacts.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>

#include "../app_shell_ui/LoginUiTestSupport.h"
#include "../support/no_room.h"
#include "app_shell/NRTipsView.h"
#include "foundation/AccountRecords.h"
#include "logic_facade/NRLogicService.h"
#include "logic/NRPushManager.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/UserDefaults.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/Switch.h"
#include "pf/ui/TableViewCell.h"
#include "settings_diagnostics/NRShieldNullReferManager.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_diagnostics/YLUserProfileManager.h"
#include "settings_ui/NRSettingRemindAndPushViewController.h"
#include "settings_ui/NRSwitchTableViewCell.h"
#include "settings_ui/SettingsUiRegistration.h"
#include "settings_ui/NRTimeSettingView.h"
#include "settings_ui/YLAtMePushConfigureViewController.h"
#include "settings_ui/YLPushConfigureViewController.h"

using nrtest::AnswerPacket;
using nrtest::CommandReply;
using pf::gfx::Rect;

namespace {

class RemindPushPageTest : public login_ui_test::LoginUiFixture {
 protected:
  void SetUp() override {
    LoginUiFixture::SetUp();
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId("Alice");
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn("Alice"), kNRConfigOk);
    NRConfig::setUin(std::string("1001"), "Alice");
    previousPush_ = NRPushManager::setSharedManager(nullptr);
    previousShield_ = NRShieldNullReferManager::setSharedInstance(nullptr);
    previousProfile_ = YLUserProfileManager::setSharedInstance(nullptr);
    YLUserProfileManager::sharedInstance()->switchProfileWithAccount("Alice");
    YLUserProfileManager::sharedInstance()->setUserProfileValue(0, kYLKD_PAD_KEY_ShieldBlankRelay);
    pf::core::NotificationCenter::defaultCenter().addObserver(
        this, kNotificationForSavePushConfig, [this](const pf::core::Notification&) { ++saves_; });
    // The page reads the account's preferences when it opens: answered with
    // the service's dictionary (unless a test says otherwise), ahead of the
    // replies a test queues for the other commands.
    server_.setBodyGate([this](const nrtest::CommandRecord& r) -> std::optional<CommandReply> {
      if (r.functionName != "updateUserSetting") return std::nullopt;
      std::lock_guard<std::mutex> g(profileMutex_);
      return CommandReply::answer(profileAnswer_);
    });
  }
  void TearDown() override {
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    page_.reset();
    // The window goes while this test's clock runs, so that no layout pass is
    // left behind for a later test.
    touches_.reset();
    if (window_) pf::ui::ViewController::setRootViewController(window_, nullptr);
    nav_.reset();
    window_.reset();
    advance(1);
    LoginUiFixture::TearDown();
    NRPushManager::setSharedManager(previousPush_);
    NRShieldNullReferManager::setSharedInstance(previousShield_);
    YLUserProfileManager::setSharedInstance(previousProfile_);
  }

  // The page in a form sheet's size, its push settings fetched (or failed).
  void open(int orientation, const CommandReply& pushReply) {
    server_.enqueue(pushReply);
    page_ = NRSettingRemindAndPushViewController::create();
    // As in its form sheet: 540 x 620 in the middle of the screen.
    start(orientation, nullptr);
    window_->setBackgroundColor(pf::gfx::Color::rgb255(60, 64, 72));
    const auto screen = window_->bounds();
    auto sheet = std::make_shared<pf::ui::View>(Rect((screen.size.width - 540) / 2, (screen.size.height - 620) / 2, 540, 620));
    sheet->setClipsToBounds(true);
    sheet->setBackgroundColor(pf::gfx::Color::rgb255(215, 220, 228));
    window_->addSubview(sheet);
    page_->view()->setFrame(Rect(0, 0, 540, 620));
    sheet->addSubview(page_->view());
    settle();
    ASSERT_TRUE(pumpUntil([] { return NRPushManager::shareManager()->pushDic().has_value(); }));
    ASSERT_TRUE(pumpUntil([] { return !YLUserProfileManager::sharedInstance()->hasRunningRequest(); }));
    page_->tableView()->reloadData();
    settle();
  }
  void profileOnService(std::int64_t timestamp, bool shieldBlankRelay) {
    std::lock_guard<std::mutex> g(profileMutex_);
    profileAnswer_ = AnswerPacket();
    profileAnswer_.body().set("timeStamp", timestamp).set(
        "mapData", qor::StringMap({{kYLKD_PAD_KEY_ShieldBlankRelay, shieldBlankRelay ? "1" : "0"}}));
  }
  std::shared_ptr<pf::ui::TableViewCell> cell(long row, long section) {
    auto& table = *page_->tableView();
    return page_->cellForRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(row, section));
  }
  std::shared_ptr<pf::ui::Switch> switcher(long row, long section) {
    auto c = std::dynamic_pointer_cast<NRSwitchTableViewCell>(cell(row, section));
    return c ? c->switcher() : nullptr;
  }
  std::string commandName(std::size_t n) const {
    const auto commands = server_.commands();
    return n < commands.size() ? commands[n].functionName : std::string("<none>");
  }
  static std::int32_t push(const char* key) {
    return NRLogicService::shareService()->getPushConfigValueWithKey(std::string(key));
  }
  void toggle(const std::shared_ptr<pf::ui::Switch>& s, bool on) {
    s->setOn(on);
    s->sendActionsForControlEvents(pf::ui::kControlEventValueChanged);
  }
  std::string tipText() {
    settle();
    auto tips = NRTipsView::shareInstance();
    return tips && tips->isShown() ? tips->labelInfo()->text() : std::string("<none>");
  }

  std::shared_ptr<NRSettingRemindAndPushViewController> page_;
  std::shared_ptr<NRPushManager> previousPush_;
  std::shared_ptr<NRShieldNullReferManager> previousShield_;
  std::shared_ptr<YLUserProfileManager> previousProfile_;
  int saves_ = 0;
  std::mutex profileMutex_;
  AnswerPacket profileAnswer_;
};

TEST_F(RemindPushPageTest, DefaultsAfterAFailedFetchAndEachSwitchsBit) {
  open(1, CommandReply::httpError(500));
  // The push settings fetched, and the preferences read (in either order).
  EXPECT_TRUE(commandName(0) == "getPushMsg" || commandName(1) == "getPushMsg") << commandName(0);
  EXPECT_EQ(page_->title(), localized("setting_@_remind_title"));
  EXPECT_EQ(page_->tableView()->frame(), Rect(0, 0, 540, 610));
  auto& table = *page_->tableView();
  ASSERT_EQ(table.numberOfSections(), 3);
  EXPECT_EQ(table.numberOfRowsInSection(1), 4);
  // Bits 1, 8 and 4 on, 16 off; the hours 09:00~21:00.
  const bool on[] = {true, true, true, false};
  for (long r = 0; r < 4; ++r) {
    auto s = switcher(r, 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->isOn(), on[r]) << r;
    EXPECT_EQ(s->tag(), NRSettingRemindAndPushViewController::pushBitForRow(r));
  }
  EXPECT_EQ(cell(1, 1)->textLabel()->text(), localized("setting_push_alert_following"));
  EXPECT_EQ(cell(0, 2)->textLabel()->text(), "09:00~21:00");
  EXPECT_FALSE(switcher(0, 0)->isOn());
  EXPECT_EQ(cell(0, 0)->selectionStyle(), pf::ui::TableViewCellSelectionStyle::None);
  // Headers and footer.
  auto header = page_->viewForHeaderInSection(table, 1);
  ASSERT_TRUE(header);
  auto headerLabel = std::dynamic_pointer_cast<pf::ui::Label>(header->subviews().at(0));
  EXPECT_EQ(headerLabel->frame(), Rect(50, 0, 490, 40));
  EXPECT_EQ(headerLabel->text(), localized("setting_push_message"));
  EXPECT_EQ(*page_->heightForHeaderInSection(table, 0), 0);
  EXPECT_EQ(*page_->heightForFooterInSection(table, 1), 40);
  // Rows of sections 0 and 1 cannot be selected.
  EXPECT_FALSE(page_->willSelectRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(2, 1)));
  EXPECT_TRUE(page_->willSelectRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(0, 2)));

  // Each switch sets and clears only its bit: 13 with "following" off is 5.
  struct Case {
    long row;
    bool on;
    std::int32_t after;
  };
  const Case cases[] = {{1, false, 5}, {3, true, 21}, {0, false, 20}, {2, false, 16}, {1, true, 24}, {0, true, 25}};
  for (const auto& c : cases) {
    toggle(switcher(c.row, 1), c.on);
    EXPECT_EQ(push("pushValue"), c.after) << c.row;
  }
  EXPECT_EQ(saves_, 0);  // nothing is sent while the page is open
}

TEST_F(RemindPushPageTest, EmptyRepostSwitchWithSuccessAndFailure) {
  registerSettingsUi();  // a send that fails is told by the settings screens
  AnswerPacket settings;
  settings.body().set("pushMsgFlag", std::int8_t{5}).set("beginHour", std::int8_t{8}).set("endHour", std::int8_t{22});
  settings.body().set("validTime", std::int32_t{360});
  open(1, CommandReply::answer(settings));
  EXPECT_FALSE(switcher(1, 1)->isOn());
  EXPECT_EQ(cell(0, 2)->textLabel()->text(), "08:00~22:00");

  struct Case {
    const char* name;
    bool turnOn;
    CommandReply reply;
    bool storedAfter;
    const char* tip;
  };
  AnswerPacket blocked;
  blocked.body().set("status", std::int8_t{1});
  AnswerPacket unblocked;
  unblocked.body().set("status", std::int8_t{0});
  AnswerPacket refused;
  refused.ret(4).body().set("status", std::int8_t{0});
  const Case cases[] = {
      {"blocked", true, CommandReply::answer(blocked), true, "setting_shield_null_refer_finish"},
      {"refused unblock", false, CommandReply::answer(refused), true, "setting_unshield_null_refer_fail"},
      {"unblocked", false, CommandReply::answer(unblocked), false, "setting_unshield_null_refer_finish"},
      // Not sent: the choice holds and goes with the next send; the settings say so.
      {"transport failure", true, CommandReply::httpError(500), true, "setting_shield_null_refer_save_fail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = server_.commands().size();
    server_.enqueue(c.reply);
    auto s = switcher(0, 0);
    toggle(s, c.turnOn);
    ASSERT_TRUE(pumpUntil([&] { return !NRShieldNullReferManager::sharedInstance()->hasRunningRequest(); }));
    ASSERT_GE(server_.commands().size(), before + 1);  // the transport may try again
    EXPECT_EQ(commandName(before), "shieldNullRefer");
    EXPECT_EQ(tipText(), localized(c.tip));
    // The row shows the stored value again.
    auto shown = std::dynamic_pointer_cast<NRSwitchTableViewCell>(
        page_->tableView()->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->switcher()->isOn(), c.storedAfter);
    advance(1.5);  // the tip goes
  }
  // The choice not sent is kept for the next send; the next test starts without it.
  EXPECT_TRUE(YLUserProfileManager::sharedInstance()->unsentChange(kUnsentShieldNullRefer));
  YLUserProfileManager::sharedInstance()->keepUnsentChange(kUnsentShieldNullRefer, std::nullopt);
}

// The service hides the empty reposts but the profile file cannot record it
// (a folder stands where it goes, or the disk has no room): the page says at
// once that it was not kept, the full disk named, instead of telling it done;
// the switch holds for the run and the next write with room keeps it.
TEST_F(RemindPushPageTest, AnEmptyRepostChoiceTheProfileCannotKeepSaysSo) {
  open(1, CommandReply::httpError(500));
  auto profile = YLUserProfileManager::sharedInstance();
  const std::filesystem::path file = *YLUserProfileManager::getUserProfilePath("Alice");
  struct Case {
    bool noRoom;
    bool turnOn;
    const char* tip;
  };
  for (const Case c : {Case{false, true, "setting_shield_null_refer_not_kept"},
                       Case{true, false, "setting_shield_null_refer_not_kept_disk_full"},
                       Case{true, true, "setting_shield_null_refer_not_kept_disk_full"}}) {
    SCOPED_TRACE(c.tip);
    std::optional<nr_test::NoRoom> full;
    if (c.noRoom) {
      full.emplace();
      ASSERT_TRUE(full->ok());
    } else {
      std::filesystem::remove(file);
      std::filesystem::create_directories(file / "blocked");
    }
    AnswerPacket answer;
    answer.body().set("status", static_cast<std::int8_t>(c.turnOn ? 1 : 0));
    server_.enqueue(CommandReply::answer(answer));
    toggle(switcher(0, 0), c.turnOn);
    ASSERT_TRUE(pumpUntil([&] { return !NRShieldNullReferManager::sharedInstance()->hasRunningRequest(); }));
    const std::string tip = tipText();
    full.reset();
    if (!c.noRoom) std::filesystem::remove_all(file);
    EXPECT_EQ(tip, localized(c.tip));
    EXPECT_NE(localized(c.tip), c.tip);
    EXPECT_EQ(switcher(0, 0)->isOn(), c.turnOn);
    EXPECT_EQ(NRConfig::getReceiveEmptyMsg(), c.turnOn);
    EXPECT_TRUE(profile->hasUnsavedChanges());
    advance(2.5);
  }
  // Room again: the next write keeps the choice for the next start.
  ASSERT_TRUE(profile->saveUserProfile());
  auto next = YLUserProfileManager::create();
  next->switchProfileWithAccount("Alice");
  EXPECT_EQ(next->getUserProfileValueForKey(kYLKD_PAD_KEY_ShieldBlankRelay), 1);
}

TEST_F(RemindPushPageTest, HourPickerSlidesUpAppliesTheWheelRuleAndStoresOnDone) {
  open(1, CommandReply::httpError(500));
  auto& table = *page_->tableView();
  page_->didSelectRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(0, 2));
  auto sheet = page_->timeSettingView();
  ASSERT_TRUE(sheet);
  // It starts just below the page and slides up with the table in 0.5 seconds.
  EXPECT_DOUBLE_EQ(sheet->layer()->presentation().position.y, 620 + 130);
  EXPECT_FALSE(table.isScrollEnabled());
  auto picker = sheet->startEndTimePicker();
  // The picker takes the platform's 216 points under the toolbar: all of it
  // shows in the 260-point sheet.
  EXPECT_EQ(picker->frame(), Rect(0, 44, 540, 216));
  EXPECT_EQ(picker->frame().maxY(), sheet->bounds().maxY());
  EXPECT_TRUE(picker->showsSelectionIndicator());
  EXPECT_EQ(picker->selectedRowInComponent(0), 9);
  EXPECT_EQ(picker->selectedRowInComponent(1), 20);
  EXPECT_EQ(picker->titleForRow(0, 0), "00:00");
  EXPECT_EQ(picker->titleForRow(23, 1), "24:00");
  advance(0.25);
  const double midway = sheet->layer()->presentation().position.y;
  EXPECT_LT(midway, 620 + 130);
  EXPECT_GT(midway, 360 + 130);
  advance(0.35);
  EXPECT_DOUBLE_EQ(sheet->layer()->presentation().position.y, 360 + 130);
  EXPECT_EQ(sheet->frame(), Rect(0, 360, 540, 260));
  EXPECT_EQ(table.frame().origin.y, -260);
  writeWindow("remind_push_page_picker_portrait.png");

  // The wheel rule: a choice making start and end the same hour moves the other wheel.
  struct Case {
    long start, end;      // wheels before
    long component, row;  // the user's choice
    long startAfter, endAfter;
  };
  const Case cases[] = {
      {22, 22, 1, 21, 21, 21},  // end 22:00 with start 22:00: start goes to 21:00
      {9, 9, 0, 10, 10, 10},    // start 10:00 with end 10:00: end goes to 11:00
      {9, 20, 0, 12, 12, 20},   // different hours: nothing moves
      {23, 2, 1, 5, 23, 5},     // start after end is allowed
  };
  for (const auto& c : cases) {
    picker->selectRow(c.start, 0, false);
    picker->selectRow(c.end, 1, false);
    picker->selectRow(c.row, c.component, false);
    sheet->didSelectRow(*picker, c.row, c.component);
    advance(0.5);
    EXPECT_EQ(picker->selectedRowInComponent(0), c.startAfter) << c.component << " " << c.row;
    EXPECT_EQ(picker->selectedRowInComponent(1), c.endAfter) << c.component << " " << c.row;
  }

  // Done with start 23:00 and end 24:00 stores 23 and 24; the picker slides away.
  picker->selectRow(23, 0, false);
  picker->selectRow(23, 1, false);
  auto done = sheet->toolbar()->items().at(1);
  ASSERT_TRUE(done);
  done->perform();
  EXPECT_EQ(push("pushStrtTime"), 23);
  EXPECT_EQ(push("pushEndTime"), 24);
  EXPECT_EQ(page_->tableView()->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(0, 2))->textLabel()->text(),
            "23:00~24:00");
  advance(0.6);
  EXPECT_FALSE(page_->timeSettingView());
  EXPECT_FALSE(sheet->superview());
  EXPECT_EQ(table.frame(), Rect(0, 0, 540, 620));
  EXPECT_TRUE(table.isScrollEnabled());
}

// The wheels open on the stored hours, so that Done without a touch keeps the
// period shown; an end stored as 0 is midnight, the end wheel's 24:00, and
// the row writes it so too (the whole day is 00:00~24:00 in both).
TEST_F(RemindPushPageTest, TheWheelsOpenOnTheStoredPeriodAndAnUntouchedDoneKeepsIt) {
  open(1, CommandReply::httpError(500));
  struct Case {
    std::int32_t start, end;      // stored
    const char* row;              // the hours row
    long startRow, endRow;        // wheels when the picker opens
    std::int32_t startAfter, endAfter;  // stored after Done
  } cases[] = {
      {9, 21, "09:00~21:00", 9, 20, 9, 21},
      {22, 0, "22:00~24:00", 22, 23, 22, 24},
      {0, 0, "00:00~24:00", 0, 23, 0, 24},
      {0, 24, "00:00~24:00", 0, 23, 0, 24},
      {23, 1, "23:00~01:00", 23, 0, 23, 1},
  };
  auto logic = NRLogicService::shareService();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "~" + std::to_string(c.end));
    logic->setPushConfigValueWithKey("pushStrtTime", c.start);
    logic->setPushConfigValueWithKey("pushEndTime", c.end);
    page_->tableView()->reloadData();
    EXPECT_EQ(cell(0, 2)->textLabel()->text(), c.row);
    page_->didSelectRowAtIndexPath(*page_->tableView(), pf::ui::IndexPath::indexPathForRow(0, 2));
    auto sheet = page_->timeSettingView();
    ASSERT_TRUE(sheet);
    advance(0.6);
    auto picker = sheet->startEndTimePicker();
    EXPECT_EQ(picker->selectedRowInComponent(0), c.startRow);
    EXPECT_EQ(picker->selectedRowInComponent(1), c.endRow);
    sheet->toolbar()->items().at(1)->perform();
    EXPECT_EQ(push("pushStrtTime"), c.startAfter);
    EXPECT_EQ(push("pushEndTime"), c.endAfter);
    advance(0.6);
    EXPECT_FALSE(page_->timeSettingView());
  }
}

TEST_F(RemindPushPageTest, LeavingThePageAsksForASaveEvenWithoutChanges) {
  open(3, CommandReply::httpError(500));
  page_->didSelectRowAtIndexPath(*page_->tableView(), pf::ui::IndexPath::indexPathForRow(0, 2));
  advance(0.6);
  writeWindow("remind_push_page_picker_landscape.png");
  EXPECT_EQ(saves_, 0);
  page_->viewWillDisappear(false);
  EXPECT_EQ(saves_, 1);
}

// Switches turned while the service is away: the send that follows the
// page's end fails, the user is told they were not kept, and the page opened
// again shows what is kept.
TEST_F(RemindPushPageTest, SettingsTheServiceDidNotTakeAreToldAndKeptForTheNextSend) {
  registerSettingsUi();
  AnswerPacket kept;
  kept.body().set("pushMsgFlag", std::int8_t{13});
  kept.body().set("beginHour", std::int8_t{9});
  kept.body().set("endHour", std::int8_t{21});
  kept.body().set("validTime", std::int32_t{168});
  struct Round {
    int orientation;
    std::int32_t shown;  // when the page opens
    long row;            // the switch turned off
    std::int32_t after;
  };
  // Fetched the first time; opened again while the service is away (its
  // read fails), the page shows the change kept and not sent yet.
  for (const Round r : {Round{1, 13, 1, 5}, Round{3, 5, 0, 4}}) {
    SCOPED_TRACE(r.orientation);
    const bool first = r.orientation == 1;
    open(r.orientation, first ? CommandReply::answer(kept) : CommandReply::dropped());
    EXPECT_EQ(push("pushValue"), r.shown);
    EXPECT_TRUE(switcher(r.row, 1)->isOn());
    toggle(switcher(r.row, 1), false);
    EXPECT_EQ(push("pushValue"), r.after);
    const int saves = saves_;
    page_->viewWillDisappear(false);
    ASSERT_EQ(saves_, saves + 1);
    // The device token's report sends the settings (the application delegate's part).
    server_.enqueue(CommandReply::dropped());
    const std::size_t before = server_.commandCount();
    NRLogicService::shareService()->setPushMsgToServer(pf::core::Bytes(32, 0x11), true);
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    ASSERT_TRUE(pumpUntil([&] { return tipText() == localized("setting_push_save_fail"); }));
    writeWindow(first ? "remind_push_not_saved_portrait.png" : "remind_push_not_saved_landscape.png");
    advance(2.5);
    page_.reset();
  }
}

// Opened, the page shows the switches as the service keeps them: another
// program of the account changed 私信 and the empty-repost switch since this
// one last read them.
TEST_F(RemindPushPageTest, OpenedThePageShowsTheServicesSwitches) {
  AnswerPacket kept;
  kept.body().set("pushMsgFlag", std::int8_t{13}).set("beginHour", std::int8_t{9}).set("endHour", std::int8_t{21});
  kept.body().set("validTime", std::int32_t{168});
  open(1, CommandReply::answer(kept));
  EXPECT_TRUE(switcher(0, 1)->isOn());
  EXPECT_FALSE(switcher(0, 0)->isOn());
  page_.reset();
  // Changed in the other program: 私信 off, the hours moved, reposts without
  // text hidden.
  AnswerPacket changed;
  changed.body().set("pushMsgFlag", std::int8_t{12}).set("beginHour", std::int8_t{8}).set("endHour", std::int8_t{21});
  changed.body().set("validTime", std::int32_t{168});
  profileOnService(50, true);
  open(1, CommandReply::answer(changed));
  ASSERT_TRUE(pumpUntil([&] { return push("pushValue") == 12; }));
  settle();
  auto shown = [&](long row, long section) {
    auto c = std::dynamic_pointer_cast<NRSwitchTableViewCell>(
        page_->tableView()->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(row, section)));
    return c && c->switcher()->isOn();
  };
  EXPECT_FALSE(shown(0, 1));
  EXPECT_TRUE(shown(1, 1));
  EXPECT_TRUE(shown(0, 0));
  EXPECT_EQ(page_->tableView()->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(0, 2))->textLabel()->text(),
            "08:00~21:00");
}

// The service takes the saved settings but the disk has no room to record
// them on this device (the next start would show the old ones): said at once,
// and said again once a later write with room keeps them after all.
TEST_F(RemindPushPageTest, SettingsTheServiceTookButTheDiskCouldNotKeepAreTold) {
  registerSettingsUi();
  AnswerPacket kept;
  kept.body().set("pushMsgFlag", std::int8_t{13});
  kept.body().set("beginHour", std::int8_t{9});
  kept.body().set("endHour", std::int8_t{21});
  kept.body().set("validTime", std::int32_t{168});
  open(1, CommandReply::answer(kept));
  const auto& store = NRConfig::sharedInstance()->defaults();
  const std::string file = store->path();
  auto storedValue = [&] {
    auto parameter = pf::core::UserDefaults(file).dictionaryForKey("Alice_PushParameter");
    return parameter && parameter->count("pushValue") ? parameter->at("pushValue").toInt64() : -1;
  };
  ASSERT_EQ(storedValue(), 13);
  toggle(switcher(1, 1), false);
  EXPECT_EQ(push("pushValue"), 5);
  page_->viewWillDisappear(false);
  // The send reads the service's copy (still the one fetched), then writes.
  server_.enqueue(CommandReply::answer(kept));
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  const std::size_t before = server_.commandCount();
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    NRLogicService::shareService()->setPushMsgToServer(pf::core::Bytes(32, 0x11), true);
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    ASSERT_TRUE(pumpUntil([&] { return tipText() == localized("setting_push_not_kept_disk_full"); }))
        << tipText();
  }
  EXPECT_EQ(storedValue(), 13);
  EXPECT_EQ(push("pushValue"), 5);
  advance(3);
  // Room again: the next write of the settings keeps them, and says so.
  NRConfig::sharedInstance()->setTextFontSizeLevel(2);
  EXPECT_EQ(tipText(), localized("setting_push_not_kept_now_kept"));
  EXPECT_EQ(storedValue(), 5);
}

TEST_F(RemindPushPageTest, OlderPushScreensRules) {
  server_.enqueue(CommandReply::httpError(500));
  auto screen = YLPushConfigureViewController::pushConfigureViewController();
  start(1, screen);
  ASSERT_TRUE(pumpUntil([] { return NRPushManager::shareManager()->pushDic().has_value(); }));
  auto& table = *screen->tableView();
  table.reloadData();
  EXPECT_EQ(screen->title(), localized("str_notify_setting"));
  ASSERT_EQ(table.numberOfSections(), 3);
  auto header = std::dynamic_pointer_cast<pf::ui::Label>(screen->viewForHeaderInSection(table, 2));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->text(), "    " + localized("str_notify_effective_time"));
  EXPECT_EQ(screen->cellForRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(0, 1))->textLabel()->text(),
            "09:00~21:00");
  // Validity: the row of the stored code carries the check mark; another row writes its number.
  auto accessory = [&](long row) {
    return screen->cellForRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(row, 2))->accessoryType();
  };
  EXPECT_EQ(accessory(0), pf::ui::TableViewCellAccessoryType::Checkmark);
  EXPECT_EQ(accessory(2), pf::ui::TableViewCellAccessoryType::None);
  screen->didSelectRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(2, 2));
  EXPECT_EQ(push("pushValidateTime"), 2);
  EXPECT_EQ(accessory(2), pf::ui::TableViewCellAccessoryType::Checkmark);
  EXPECT_EQ(accessory(0), pf::ui::TableViewCellAccessoryType::None);
  // The private-message switch is bit 1.
  auto privateCell = std::dynamic_pointer_cast<NRSwitchTableViewCell>(
      screen->cellForRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(0, 0)));
  ASSERT_TRUE(privateCell);
  toggle(privateCell->switcher(), false);
  EXPECT_EQ(push("pushValue"), 12);
  // The hour picker: done rewrites the row.
  screen->didSelectRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(0, 1));
  ASSERT_TRUE(screen->timeSettingView());
  screen->timeSettingView()->startEndTimePicker()->selectRow(7, 0, false);
  screen->timeSettingView()->startEndTimePicker()->selectRow(22, 1, false);
  advance(0.6);
  screen->onDoneButton();
  advance(0.6);
  EXPECT_EQ(push("pushStrtTime"), 7);
  EXPECT_EQ(push("pushEndTime"), 23);
  EXPECT_FALSE(screen->timeSettingView());
  EXPECT_EQ(table.cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(0, 1))->textLabel()->text(), "07:00~23:00");
  // The whole day stored as 0 to 0 reads as the wheels show it.
  NRLogicService::shareService()->setPushConfigValueWithKey("pushStrtTime", 0);
  NRLogicService::shareService()->setPushConfigValueWithKey("pushEndTime", 0);
  EXPECT_EQ(screen->cellForRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(0, 1))->textLabel()->text(),
            "00:00~24:00");

  // The mention screen: bit 16 on brings 4 and 8 with it; off clears only 16.
  screen->didSelectRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(1, 0));
  auto mention = std::dynamic_pointer_cast<YLAtMePushConfigureViewController>(screen->mentionScreen());
  ASSERT_TRUE(mention);
  advance(1);
  EXPECT_EQ(mention->title(), localized("str_mention"));
  NRLogicService::shareService()->setPushConfigValueWithKey(std::string("pushValue"), 1);
  mention->tableView()->reloadData();
  auto mentionSwitch = [&](long row) {
    return std::dynamic_pointer_cast<NRSwitchTableViewCell>(mention->tableView()->cellForRowAtIndexPath(
                                                                pf::ui::IndexPath::indexPathForRow(row, 0)))
        ->switcher();
  };
  toggle(mentionSwitch(2), true);
  EXPECT_EQ(push("pushValue"), 29);
  EXPECT_TRUE(mentionSwitch(0)->isOn());
  EXPECT_TRUE(mentionSwitch(1)->isOn());
  toggle(mentionSwitch(2), false);
  EXPECT_EQ(push("pushValue"), 13);
  toggle(mentionSwitch(1), false);
  EXPECT_EQ(push("pushValue"), 9);
  // Leaving the older screen asks for a save.
  const int before = saves_;
  screen->viewWillDisappear(false);
  EXPECT_EQ(saves_, before + 1);
}

}  // namespace
