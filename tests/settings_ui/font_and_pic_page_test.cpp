// The text size and picture pages in a navigation controller against the
// loopback command server: preview and row fonts per level, saving the
// stored level doing nothing, a new level stored with the layout cache freed
// and the lists told; quality rows stored (an unknown value shows automatic);
// the watermark switch with a good and a refused answer, and an answer after
// the page went. Pictures of the text size page are written as artefacts.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "../app_shell_ui/LoginUiTestSupport.h"
#include "no_room.h"
#include "app_shell/NRTipsView.h"
#include "foundation/AccountRecords.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/BarItems.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/NavigationBar.h"
#include "pf/ui/Switch.h"
#include "pf/ui/TableViewCell.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "settings_diagnostics/NRUpdateUserFlagManager.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_diagnostics/YLUserProfileManager.h"
#include "settings_ui/NRFontSettingViewController.h"
#include "settings_ui/NRPictureQualityViewController.h"
#include "settings_ui/NRSettingFontAndPicViewController.h"
#include "settings_ui/NRSwitchTableViewCell.h"
#include "settings_ui/SettingsUiRegistration.h"

using nrtest::AnswerPacket;
using nrtest::CommandReply;
using pf::ui::IndexPath;

namespace {

class FontAndPicPageTest : public login_ui_test::LoginUiFixture {
 protected:
  void SetUp() override {
    LoginUiFixture::SetUp();
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId("Alice");
    ASSERT_EQ(NRConfig::addNewLoginUser(account), kNRConfigOk);
    ASSERT_EQ(NRConfig::loadConfigByUn("Alice"), kNRConfigOk);
    previousProfile_ = YLUserProfileManager::setSharedInstance(nullptr);
    YLUserProfileManager::sharedInstance()->switchProfileWithAccount("Alice");
    YLUserProfileManager::sharedInstance()->setUserProfileSwitchValue(0);  // an earlier test may have left a word
    // A flag manager of an earlier test would answer this test's flag requests too.
    NRUpdateUserFlagManager::setSharedInstance(nullptr);
    NRConfig::sharedInstance()->setTextFontSizeLevel(2);
    pf::core::NotificationCenter::defaultCenter().addObserver(
        this, NRSettingFontAndPicViewController::kFontSizeChangeNotification,
        [this](const pf::core::Notification&) { ++fontChanges_; });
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
    NRUpdateUserFlagManager::setSharedInstance(nullptr);
    YLUserProfileManager::setSharedInstance(previousProfile_);
  }
  void open(int orientation) {
    page_ = NRSettingFontAndPicViewController::create();
    start(orientation, page_);
    nav_->setNavigationBarHidden(false);
    settle();
    // The page reads the flag word when it opens.
    ASSERT_TRUE(pumpUntil([] { return !NRUpdateUserFlagManager::sharedInstance()->hasRunningRequest(); }));
    settle();
  }
  std::shared_ptr<pf::ui::TableViewCell> cell(pf::ui::TableView& table, long row, long section) {
    return table.cellForRowAtIndexPath(IndexPath::indexPathForRow(row, section));
  }
  std::string tipText() {
    settle();
    auto tips = NRTipsView::shareInstance();
    return tips && tips->isShown() ? tips->labelInfo()->text() : std::string("<none>");
  }
  std::shared_ptr<NRSettingFontAndPicViewController> page_;
  std::shared_ptr<YLUserProfileManager> previousProfile_;
  int fontChanges_ = 0;
};

TEST_F(FontAndPicPageTest, TextSizePreviewSaveAndLayoutCache) {
  open(1);
  auto& table = *page_->tableView();
  EXPECT_EQ(page_->title(), localized("setting_font_pic_title"));
  EXPECT_EQ(cell(table, 0, 0)->detailTextLabel()->text(), localized("setting_fontsize_middle"));
  page_->didSelectRowAtIndexPath(table, IndexPath::indexPathForRow(0, 0));
  advance(1);
  auto font = page_->fontSettingViewController();
  ASSERT_TRUE(font);
  EXPECT_EQ(nav_->topViewController(), font);
  auto save = nav_->navigationBar()->topItem()->rightBarButtonItem();
  ASSERT_TRUE(save);
  EXPECT_EQ(save->title(), localized("setting_fontsize_save"));
  auto& sizes = *font->tableView();
  EXPECT_EQ(font->fontSizeLevel(), 2);
  // Preview and rows in the preview size of each level: 15, 18, 20.
  EXPECT_EQ(cell(sizes, 0, 0)->textLabel()->font()->pointSize(), 18);
  const double rowSizes[] = {15, 18, 20};
  for (long r = 0; r < 3; ++r) EXPECT_EQ(cell(sizes, r, 1)->textLabel()->font()->pointSize(), rowSizes[r]);
  EXPECT_TRUE(cell(sizes, 1, 1)->accessoryView());
  EXPECT_FALSE(cell(sizes, 0, 1)->accessoryView());
  writeWindow("font_size_page_portrait.png");

  // Saving the stored level does nothing.
  save->perform();
  settle();
  EXPECT_EQ(fontChanges_, 0);
  EXPECT_FALSE(font->fontChangingIndicator());

  // A new level: preview bigger, check moves; saved, the cache is freed and the lists told.
  auto cache = NRMsgCellLayoutCache::sharedInstance();
  font->didSelectRowAtIndexPath(sizes, IndexPath::indexPathForRow(2, 1));
  EXPECT_EQ(font->fontSizeLevel(), 3);
  EXPECT_EQ(cell(sizes, 0, 0)->textLabel()->font()->pointSize(), 20);
  EXPECT_TRUE(cell(sizes, 2, 1)->accessoryView());
  EXPECT_FALSE(cell(sizes, 1, 1)->accessoryView());
  EXPECT_EQ(NRConfig::sharedInstance()->textFontSizeLevel(), 2);  // nothing stored before saving
  save->perform();
  ASSERT_TRUE(font->fontChangingIndicator());
  EXPECT_TRUE(font->fontChangingIndicator()->isAnimating());
  EXPECT_EQ(save->title(), "");
  settle();
  EXPECT_EQ(NRConfig::sharedInstance()->textFontSizeLevel(), 3);
  EXPECT_EQ(fontChanges_, 1);
  EXPECT_NE(NRMsgCellLayoutCache::sharedInstance(), cache);
  EXPECT_FALSE(font->fontChangingIndicator()->isAnimating());
  EXPECT_EQ(save->title(), localized("setting_fontsize_save"));
  EXPECT_EQ(cell(table, 0, 0)->detailTextLabel()->text(), localized("setting_fontsize_big"));
  writeWindow("font_size_page_big_portrait.png");
  pf::ui::Application::sharedApplication().setStatusBarOrientation(3);
  advance(1);
  writeWindow("font_size_page_big_landscape.png");
}

// A saved level the settings file cannot keep (no room on the disk, or a
// folder where the file goes) holds for this run and is said at once, with
// the full disk named when that is why; once the file can be written the
// level goes out with the next write.
TEST_F(FontAndPicPageTest, ASavedTextSizeThatCannotBeKeptSaysSo) {
  struct Case {
    bool noRoom;
    const char* tip;
  };
  for (const Case c : {Case{true, "setting_fontsize_save_fail_disk_full"}, Case{false, "setting_fontsize_save_fail"}}) {
    SCOPED_TRACE(c.tip);
    ASSERT_TRUE(NRConfig::sharedInstance()->setTextFontSizeLevel(2));
    open(1);
    auto& table = *page_->tableView();
    page_->didSelectRowAtIndexPath(table, IndexPath::indexPathForRow(0, 0));
    advance(1);
    auto font = page_->fontSettingViewController();
    ASSERT_TRUE(font);
    auto save = nav_->navigationBar()->topItem()->rightBarButtonItem();
    ASSERT_TRUE(save);
    font->didSelectRowAtIndexPath(*font->tableView(), IndexPath::indexPathForRow(2, 1));
    const auto& store = NRConfig::sharedInstance()->defaults();
    const std::filesystem::path file = store->path();
    const int changesBefore = fontChanges_;
    {
      std::optional<nr_test::NoRoom> full;
      if (c.noRoom) {
        full.emplace();
        ASSERT_TRUE(full->ok());
      } else {
        std::filesystem::remove(file);
        std::filesystem::create_directories(file / "blocked");
      }
      save->perform();
      settle();
    }
    EXPECT_EQ(tipText(), localized(c.tip));
    EXPECT_EQ(NRConfig::sharedInstance()->textFontSizeLevel(), 3);
    EXPECT_EQ(fontChanges_, changesBefore + 1);
    EXPECT_EQ(save->title(), localized("setting_fontsize_save"));
    if (!c.noRoom) std::filesystem::remove_all(file);
    ASSERT_TRUE(store->synchronize());
    EXPECT_EQ(pf::core::UserDefaults(file.string()).integerForKey("Alice_TextFontSize"),
              NRConfig::sharedInstance()->textFontSizeLevel());
    advance(3);
    touches_.reset();
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    nav_.reset();
    page_.reset();
    advance(1);
  }
}

TEST_F(FontAndPicPageTest, QualityRowsStoredAndAnUnknownValueShowsAutomatic) {
  NRConfig::setValueForSettingKey(NRPictureQualityViewController::kQualityKey, true, pf::core::Value(std::int64_t{5}));
  open(3);
  auto& table = *page_->tableView();
  EXPECT_EQ(cell(table, 0, 1)->detailTextLabel()->text(), localized("setting_pic_quality_auto"));
  page_->didSelectRowAtIndexPath(table, IndexPath::indexPathForRow(0, 1));
  advance(1);
  auto quality = std::dynamic_pointer_cast<NRPictureQualityViewController>(nav_->topViewController());
  ASSERT_TRUE(quality);
  auto& rows = *quality->tableView();
  EXPECT_EQ(quality->currentIndex(), 0);
  EXPECT_TRUE(cell(rows, 0, 0)->accessoryView());
  auto comment = std::dynamic_pointer_cast<pf::ui::Label>(
      cell(rows, 1, 0)->contentView()->viewWithTag(NRPictureQualityViewController::kCommentTag));
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->text(), localized("setting_pic_quality_high_comment"));
  // The chosen row stores nothing; another row is stored at once.
  quality->didSelectRowAtIndexPath(rows, IndexPath::indexPathForRow(0, 0));
  EXPECT_EQ(NRConfig::valueForSettingKey(NRPictureQualityViewController::kQualityKey, true).toInt64(), 5);
  quality->didSelectRowAtIndexPath(rows, IndexPath::indexPathForRow(2, 0));
  EXPECT_EQ(NRConfig::valueForSettingKey(NRPictureQualityViewController::kQualityKey, true).toInt64(), 2);
  EXPECT_TRUE(cell(rows, 2, 0)->accessoryView());
  EXPECT_FALSE(cell(rows, 0, 0)->accessoryView());
  // Back on the first page the row shows the choice.
  nav_->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(cell(table, 0, 1)->detailTextLabel()->text(), localized("setting_pic_quality_middle"));
}

// A quality the settings file cannot keep (no room on the disk, or a folder
// where the file goes) holds for this run and is said at once, with the full
// disk named when that is why. Once a later write keeps it after all, that
// is said too: the warning is not the last word.
TEST_F(FontAndPicPageTest, AQualityThatCannotBeKeptSaysSoAndSaysWhenKeptAfterAll) {
  registerSettingsUi();
  struct Case {
    bool noRoom;
    const char* tip;
  };
  for (const Case c : {Case{true, "setting_pic_quality_save_fail_disk_full"}, Case{false, "setting_pic_quality_save_fail"}}) {
    SCOPED_TRACE(c.tip);
    ASSERT_TRUE(NRConfig::setValueForSettingKey(NRPictureQualityViewController::kQualityKey, true,
                                                pf::core::Value(std::int64_t{0})));
    auto quality = NRPictureQualityViewController::create();
    start(1, quality);
    settle();
    auto& rows = *quality->tableView();
    const auto& store = NRConfig::sharedInstance()->defaults();
    const std::filesystem::path file = store->path();
    {
      std::optional<nr_test::NoRoom> full;
      if (c.noRoom) {
        full.emplace();
        ASSERT_TRUE(full->ok());
      } else {
        std::filesystem::remove(file);
        std::filesystem::create_directories(file / "blocked");
      }
      quality->didSelectRowAtIndexPath(rows, IndexPath::indexPathForRow(1, 0));
      settle();
    }
    EXPECT_EQ(tipText(), localized(c.tip));
    // Held for this run, and shown as chosen.
    EXPECT_EQ(quality->currentIndex(), 1);
    EXPECT_EQ(NRConfig::valueForSettingKey(NRPictureQualityViewController::kQualityKey, true).toInt64(), 1);
    EXPECT_NE(pf::core::UserDefaults(file.string()).integerForKey("Alice_Setting_KeyForPictureQualityOfSetting"), 1);
    if (!c.noRoom) std::filesystem::remove_all(file);
    advance(3);
    EXPECT_EQ(tipText(), "<none>");
    // Room again: the next write of the settings keeps the choice, and says so.
    NRConfig::sharedInstance()->setTextFontSizeLevel(2);
    EXPECT_EQ(tipText(), localized("setting_pic_quality_save_fail_now_kept"));
    EXPECT_EQ(pf::core::UserDefaults(file.string()).integerForKey("Alice_Setting_KeyForPictureQualityOfSetting"), 1);
    // Said once.
    advance(3);
    NRConfig::sharedInstance()->setTextFontSizeLevel(2);
    EXPECT_EQ(tipText(), "<none>");
    touches_.reset();
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    nav_.reset();
    advance(1);
  }
}

TEST_F(FontAndPicPageTest, WaterMarkSwitchGoodRefusedAndAfterThePageWent) {
  open(1);
  auto flags = NRUpdateUserFlagManager::sharedInstance();
  auto switchRow = [&] {
    return std::dynamic_pointer_cast<NRSwitchTableViewCell>(cell(*page_->tableView(), 1, 1));
  };
  ASSERT_TRUE(switchRow());
  EXPECT_FALSE(switchRow()->switcher()->isOn());
  auto turn = [&](bool on, const CommandReply& reply) {
    const std::size_t before = server_.commands().size();
    server_.enqueue(reply);
    auto s = switchRow()->switcher();
    s->setOn(on);
    s->sendActionsForControlEvents(pf::ui::kControlEventValueChanged);
    ASSERT_TRUE(pumpUntil([&] { return !flags->hasRunningRequest(); }));
    ASSERT_GT(server_.commands().size(), before);
    EXPECT_EQ(server_.commands()[before].functionName, "updateUserFlag");
  };
  AnswerPacket good;
  good.body().set("userFlag", std::int64_t{1});
  turn(true, CommandReply::answer(good));
  EXPECT_EQ(tipText(), localized("setting_setWaterMark_finish"));
  EXPECT_TRUE(switchRow()->switcher()->isOn());
  EXPECT_EQ(flags->updateUserFlagManagerGetValue(0), 1);
  advance(1.5);

  AnswerPacket refused;
  refused.ret(9).body().set("userFlag", std::int64_t{1});
  turn(false, CommandReply::answer(refused));
  EXPECT_EQ(tipText(), localized("setting_unSetWaterMark_fail"));
  EXPECT_TRUE(switchRow()->switcher()->isOn());
  EXPECT_EQ(flags->updateUserFlagManagerGetValue(0), 1);  // the bit is back
  advance(1.5);

  // An answer after the page went changes nothing on screen.
  server_.enqueue(CommandReply::answer(refused));
  flags->updateUserFlagManagerSetting(0, false);
  std::weak_ptr<NRSettingFontAndPicViewController> gone = page_;
  pf::ui::ViewController::setRootViewController(window_, nullptr);
  nav_.reset();
  page_.reset();
  EXPECT_TRUE(gone.expired());
  ASSERT_TRUE(pumpUntil([&] { return !flags->hasRunningRequest(); }));
  EXPECT_EQ(tipText(), "<none>");
  EXPECT_EQ(flags->updateUserFlagManagerGetValue(0), 0);
}

// A change whose send does not reach the service (no answer) holds on the
// switch and is told as the settings tell every such send; the page opened
// again shows it, and its opening sends it.
TEST_F(FontAndPicPageTest, AWaterMarkNotSentHoldsAndIsTold) {
  registerSettingsUi();
  open(1);
  auto flags = NRUpdateUserFlagManager::sharedInstance();
  auto switchRow = [&] { return std::dynamic_pointer_cast<NRSwitchTableViewCell>(cell(*page_->tableView(), 1, 1)); };
  ASSERT_TRUE(switchRow());
  server_.enqueue(CommandReply::httpError(500));
  auto s = switchRow()->switcher();
  s->setOn(true);
  s->sendActionsForControlEvents(pf::ui::kControlEventValueChanged);
  ASSERT_TRUE(pumpUntil([&] { return !flags->hasRunningRequest(); }));
  EXPECT_EQ(tipText(), localized("setting_waterMark_save_fail"));
  EXPECT_TRUE(switchRow()->switcher()->isOn());
  EXPECT_EQ(flags->updateUserFlagManagerGetValue(0), 1);
  advance(2.5);

  // Opened again: on, and the opening carries the change.
  pf::ui::ViewController::setRootViewController(window_, nullptr);
  nav_.reset();
  page_.reset();
  const std::size_t before = server_.commands().size();
  AnswerPacket taken;
  taken.body().set("userFlag", std::int64_t{1});
  server_.enqueue(CommandReply::answer(taken));
  open(1);
  ASSERT_GT(server_.commands().size(), before);
  const auto sent = server_.commands()[before];
  EXPECT_EQ(sent.functionName, "updateUserFlag");
  ASSERT_TRUE(sent.body);
  EXPECT_EQ(sent.body->int8("opType"), 1);
  EXPECT_EQ(sent.body->int64("userFlagMask"), 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<NRSwitchTableViewCell>(cell(*page_->tableView(), 1, 1))->switcher()->isOn());
}

// Opened, the page shows the watermark as the service keeps it (another
// program of the account turned it on or off), without a tip; a read that
// fails leaves what it showed.
TEST_F(FontAndPicPageTest, OpenedThePageShowsTheServicesWaterMark) {
  struct Case {
    const char* name;
    std::int64_t local;
    CommandReply reply;
    bool shown;
  };
  AnswerPacket on;
  on.body().set("userFlag", std::int64_t{1} | (std::int64_t{1} << 5));
  AnswerPacket off;
  off.body().set("userFlag", std::int64_t{1} << 5);
  const Case cases[] = {
      {"turned on elsewhere", 0, CommandReply::answer(on), true},
      {"turned off elsewhere", 1, CommandReply::answer(off), false},
      {"the read fails", 1, CommandReply::dropped(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NRUpdateUserFlagManager::setSharedInstance(nullptr);
    YLUserProfileManager::sharedInstance()->setUserProfileSwitchValue(c.local);
    auto flags = NRUpdateUserFlagManager::sharedInstance();
    const std::size_t before = server_.commands().size();
    server_.enqueue(c.reply);
    open(1);
    ASSERT_TRUE(pumpUntil([&] { return server_.commands().size() > before && !flags->hasRunningRequest(); }));
    EXPECT_EQ(server_.commands()[before].functionName, "updateUserFlag");
    settle();
    auto row = std::dynamic_pointer_cast<NRSwitchTableViewCell>(cell(*page_->tableView(), 1, 1));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->switcher()->isOn(), c.shown);
    EXPECT_EQ(tipText(), "<none>");
    if (window_) pf::ui::ViewController::setRootViewController(window_, nullptr);
    nav_.reset();
    page_.reset();
    advance(1);
  }
}

// The service takes the watermark but the profile file cannot record it (a
// folder stands where it goes, or the disk has no room): said at once, the
// full disk named; the switch and the bit hold for the run.
TEST_F(FontAndPicPageTest, AWaterMarkTheProfileCannotKeepSaysSo) {
  open(1);
  auto flags = NRUpdateUserFlagManager::sharedInstance();
  const std::filesystem::path file = *YLUserProfileManager::getUserProfilePath("Alice");
  struct Case {
    bool noRoom;
    bool on;
    const char* tip;
  };
  for (const Case c : {Case{false, true, "setting_waterMark_not_kept"},
                       Case{true, false, "setting_waterMark_not_kept_disk_full"}}) {
    SCOPED_TRACE(c.tip);
    std::optional<nr_test::NoRoom> full;
    if (c.noRoom) {
      full.emplace();
      ASSERT_TRUE(full->ok());
    } else {
      std::filesystem::remove(file);
      std::filesystem::create_directories(file / "blocked");
    }
    AnswerPacket good;
    good.body().set("userFlag", std::int64_t{c.on ? 1 : 0});
    server_.enqueue(CommandReply::answer(good));
    auto s = std::dynamic_pointer_cast<NRSwitchTableViewCell>(cell(*page_->tableView(), 1, 1))->switcher();
    s->setOn(c.on);
    s->sendActionsForControlEvents(pf::ui::kControlEventValueChanged);
    ASSERT_TRUE(pumpUntil([&] { return !flags->hasRunningRequest(); }));
    const std::string tip = tipText();
    full.reset();
    if (!c.noRoom) std::filesystem::remove_all(file);
    EXPECT_EQ(tip, localized(c.tip));
    EXPECT_NE(localized(c.tip), c.tip);
    EXPECT_EQ(s->isOn(), c.on);
    EXPECT_EQ(flags->updateUserFlagManagerGetValue(0), c.on ? 1 : 0);
    EXPECT_EQ(YLUserProfileManager::sharedInstance()->userProfileSwitchValue(), c.on ? 1 : 0);
    advance(2.5);
  }
}

}  // namespace

namespace {

// A quality and a login both told not kept on a full disk: once there is
// room, the one write that keeps both says each kept, one after the other
// (neither tip hides the other).
TEST_F(FontAndPicPageTest, AQualityAndALoginKeptByOneWriteAreEachSaidKept) {
  registerSettingsUi();
  ASSERT_TRUE(NRConfig::setValueForSettingKey(NRPictureQualityViewController::kQualityKey, true,
                                              pf::core::Value(std::int64_t{0})));
  auto quality = NRPictureQualityViewController::create();
  start(1, quality);
  settle();
  {
    nr_test::NoRoom full;
    ASSERT_TRUE(full.ok());
    quality->didSelectRowAtIndexPath(*quality->tableView(), IndexPath::indexPathForRow(1, 0));
    settle();
    ASSERT_NE(NRConfig::saveLoginTickets("Alice", std::string("S-1"), std::string("W-1"), std::string("K-1")), 0);
    NRConfig::noteLoginToldNotKept();
  }
  advance(3);
  ASSERT_EQ(tipText(), "<none>");
  // Room again: one write keeps both.
  NRConfig::sharedInstance()->setTextFontSizeLevel(2);
  std::vector<std::string> said{tipText()};
  for (int i = 0; i < 5; ++i) {
    advance(1.1);
    if (const std::string now = tipText(); now != said.back()) said.push_back(now);
  }
  EXPECT_EQ(said, (std::vector<std::string>{localized("setting_pic_quality_save_fail_now_kept"),
                                            localized("str_login_not_kept_now_kept"), "<none>"}));
  EXPECT_EQ(pf::core::UserDefaults(NRConfig::sharedInstance()->defaults()->path())
                .integerForKey("Alice_Setting_KeyForPictureQualityOfSetting"),
            1);
}

}  // namespace
