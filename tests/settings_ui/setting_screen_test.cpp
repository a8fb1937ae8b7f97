// The settings screen opened by the root page's settings tool, in its form
// sheet, against the loopback command server on the virtual clock: its rows,
// the help and about pages, one version everywhere and the quit alert.
// Pictures of the screen, the help page and the about page in both
// orientations are written as artefacts.
#include "SettingScreenFixture.h"

namespace {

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

}  // namespace
