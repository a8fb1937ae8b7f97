// The application delegate through the SDL2 window host: a wrong password
// typed in the window, a stored login with the service out of reach, tips
// during the start, and the start-up registrations.
#include "AppDelegateFixture.h"

namespace {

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
