// The settings screen's other rows: cache clearing, rating, feedback, the
// version row, help, and the finish button's preference upload.
#include "SettingScreenFixture.h"

namespace {

// A file is planted where the image cache would keep it, so its presence shows whether a clean has
// run. Cancel is tried first, since confirming removes the file that both halves check.
TEST_F(SettingScreenTest, ClearingTheCacheShowsTheBusyTipAndTheFinishedTipOneSecondLater) {
  auto images = NRImagesManagerV2::sharedInstance();
  ASSERT_TRUE(images);
  std::optional<std::string> cached;
  // The type that yields a path is not fixed here: types 0 to 19 are tried and the loop stops at
  // the first one that does. If none does, the assertion below ends the test before the path is
  // dereferenced.
  for (int type = 0; type < 20 && !cached; ++type) cached = images->cacheFilePath("http://img.pelto.example/a.jpg", type);
  ASSERT_TRUE(cached);
  std::filesystem::create_directories(std::filesystem::path(*cached).parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is checked.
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
  // Waits beyond the one-second delay, so a clean started in spite of the cancel would have had
  // time to show.
  advance(2);
  EXPECT_TRUE(std::filesystem::exists(*cached));

  tapSettingRow(1, 2);
  screen_->alert()->pressButtonAtIndex(screen_->alert()->firstOtherButtonIndex());
  EXPECT_EQ(tipText(), localized("str_setting_now_clean_cache"));
  EXPECT_TRUE(NRTipsView::shareInstance()->isModal());
  // Brackets the delay from both sides: with one second the checks fall at 0.99, still busy, and
  // at 1.01, finished.
  advance(NRSettingViewController::kCleanFinishDelay - 0.01);
  EXPECT_EQ(tipText(), localized("str_setting_now_clean_cache"));
  advance(0.02);
  EXPECT_EQ(tipText(), localized("str_setting_clean_cache_complete"));
  EXPECT_FALSE(NRTipsView::shareInstance()->isModal());
  // Polled, because the finished tip follows the clock and the file need not be gone at the same
  // moment.
  ASSERT_TRUE(pumpUntil([&] { return !std::filesystem::exists(*cached); }));
  advance(1.1);
  EXPECT_EQ(tipText(), "<none>");
}

// Each case stores its address, taps the same row and compares the recorded openings. Of the four,
// only the https address may reach the system; unset, empty and javascript values must leave the
// sheet in place and raise no alert.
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
    // An unset address removes the key, while an empty one is stored as an empty string, so the
    // two cases stay distinct and no value carries over from the case before.
    if (c.address) defaults->setObject(pf::core::Value(*c.address), NRSettingViewController::kStoreRatingUrlKey);
    else defaults->removeObjectForKey(NRSettingViewController::kStoreRatingUrlKey);
    tapSettingRow(0, 3);
    // Comparing whole lists also catches an address opened twice.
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

// Takes the row through three states on one open screen: no answer yet, a newer version, and an
// answer without one.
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
  // The mark takes the place of the text, so the two never stand in the row together here.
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
  // Asked for again, since the table may use another cell for the row once it has been refreshed.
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
  // The help page must be on top again before its next row can be tapped.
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
  // Carries the timestamp already held locally, so the read reports no change of its own.
  asRead.body().set("timeStamp", YLUserProfileManager::sharedInstance()->timestamp());
  server_.enqueue(CommandReply::answer(asRead));
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  // Counted after the screen is open, so commands sent while opening are left out. Two more are
  // awaited, the read and then the upload; with 3 before, the wait ends at 5 and the last one is
  // the upload.
  const std::size_t before = server_.commandCount();
  auto finish = screen_->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(finish);
  // Tapped on the sheet's navigation bar.
  auto button = sheet_->navigationBar()->leftView();
  ASSERT_TRUE(button);
  const Rect b = button->bounds();
  // A null target view gives window coordinates, so the tap lands on the button's centre as a
  // user's touch would.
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
  // The number 1 set at the start travels as text in the string map.
  EXPECT_EQ(map->at(kYLKD_PAD_KEY_ShieldBlankRelay), "1");
}

}  // namespace
