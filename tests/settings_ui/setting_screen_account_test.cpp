// The settings screen's account rows: the sound switch per account (and one
// that cannot be kept), the account page and its edit button, the push and
// text size pages, and the drafts page in the sheet.
#include "SettingScreenFixture.h"

namespace {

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

}  // namespace
