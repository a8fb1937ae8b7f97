// The music panel on the root page: a tap on a message's audio streams the
// song from the loopback file server into the null sink on the virtual
// clock; the loopback music service answers the session.

#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "app_shell_ui/NRRightSideView.h"
#include "app_shell_ui/PelToAppDelegate.h"
#include "pf/ui/Touch.h"
#include "app_shell_ui/NRMusicPanelHook.h"
#include "audio_fixtures.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "music/CSessionMgr.h"
#include "music/MiniDataProvider.h"
#include "music/MiniMusicConfig.h"
#include "music/Mini_TTURLRequestQueue.h"
#include "music/MusicDataCacheManager.h"
#include "music/JoloPlayer.h"
#include "music/OnlinePlayer.h"
#include "music/PlayEngine.h"
#include "music/SongInfo.h"
#include "music_service.h"
#include "music_ui/MusicUIProgressBar.h"
#include "music_ui/MusicUiRegistration.h"
#include "music_ui/NRMiniMusic.h"
#include "music_ui/NRMusicPageHost.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/media/AudioSink.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "richtext/NRClickItem.h"
#include "run_loop_wait.h"

using pf::gfx::Rect;

namespace {

const char* const kSongName = "夏日晚风";
const char* const kSinger = "林小雨";

class MusicPanelTest : public shell_ui_test::ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    pf::media::AudioSink::setSetting("null");
    queue_ = std::make_shared<Mini_TTURLRequestQueue>();
    Mini_TTURLRequestQueue::setMainQueue(queue_);
    CSessionMgr::ReleaseSharedInstance();
    MusicDataCacheManager::getInstance().reset();
    auto defaults = pf::core::UserDefaults::standardUserDefaults();
    defaults->setObject(pf::core::Value(service_.host()), MiniMusicConfig::kHostKey);
    // Four copies of the 4-second tone: a 16-second song.
    const std::string tone = nrtest::audioFixture("tone_cbr.mp3");
    files_.setFile("/song.mp3", tone + tone + tone + tone);
    registerMusicPanel();
  }
  void TearDown() override {
    auto engine = PlayEngine::sharePlayEngine();
    engine->stop();
    SongArray none;
    engine->setPlayList(&none, 0);
    // The player's last events reach the main thread before the next test.
    nrtest::spinUntil([] { return false; }, std::chrono::milliseconds(100));
    if (auto alert = pf::ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
    NRMiniMusic::releaseSharedInstance();
    MiniDataProvider::releaseShared();
    CSessionMgr::ReleaseSharedInstance();
    queue_->cancelAllRequests();
    Mini_TTURLRequestQueue::setMainQueue(nullptr);
    pf::core::UserDefaults::standardUserDefaults()->removeObjectForKey(MiniMusicConfig::kHostKey);
    MusicDataCacheManager::getInstance().reset();
    ShellFixture::TearDown();
    NRMusicPanelHook::setHook(nullptr);
    PelToAppDelegate::setHooks({});
  }

  std::shared_ptr<NRMiniMusic> music() { return NRMiniMusic::sharedInstance(); }
  std::shared_ptr<NRMusicPanel> panel() { return music()->getMusicPanel(); }
  std::shared_ptr<NRPanelView> bar() { return music()->panelView(); }
  std::string hint() {
    auto b = bar();
    return b->scrollTipsView()->isHidden() ? b->playbarTipsView()->text() : b->scrollTipsView()->text();
  }
  std::string songUrl() { return files_.url("/song.mp3"); }

  static std::shared_ptr<NRDataMsgRecord> messageWithAudio(std::int64_t id, const std::optional<std::string>& url,
                                                           int source = 1) {
    auto r = std::make_shared<NRDataMsgRecord>();
    r->setMsgId(id);
    if (url) {
      auto a = std::make_shared<NRDataAudio>();
      a->setUrl(url);
      a->setName(std::string(kSongName));
      a->setAuthor(std::string(kSinger));
      a->setMusicSourceId(source);
      r->setAudio(a);
    }
    return r;
  }

  // A tap on the audio of a message, as a cell sends it.
  void tapAudio(const std::shared_ptr<NRDataMsgRecord>& record, const std::string& url) {
    auto item = std::make_shared<NRClickAudio>(NRClickItemTypeAudio);
    item->setMsgRecord(record);
    item->setAudioUrl(url);
    item->setAudioName(std::string(kSongName));
    item->setAudioAuthor(std::string(kSinger));
    advance(0.6);  // past the page's tap interval
    major_->OnItemClick(item);
  }

  // Moves the clock in 50 ms steps, letting the download run in real time,
  // until `done` holds (at most `seconds` of virtual time).
  bool runUntil(const std::function<bool()>& done, double seconds) {
    for (double t = 0; t <= seconds; t += 0.05) {
      nrtest::spinUntil(done, std::chrono::milliseconds(20));
      if (done()) return true;
      advance(0.05);
    }
    return done();
  }
  int engineState() { return PlayEngine::sharePlayEngine()->getPlayState(); }
  // The engine reached the state and the panel heard of it.
  bool reach(int state, double seconds) {
    const std::string playing = std::string(kSongName) + "-" + kSinger;
    return runUntil(
        [&] {
          if (engineState() != state) return false;
          switch (state) {
            case 3: return !bar()->pauseButton()->isHidden() && hint() == playing;
            case 4: return !bar()->playButton()->isHidden() && hint() == playing;
            case 1:
            case 2: return !bar()->playButton()->isHidden() && !music()->hasProgressTimer();
            default: return true;
          }
        },
        seconds);
  }
  bool visible(const std::shared_ptr<pf::ui::View>& v) { return !v->isHidden(); }
  // Taps a view of the play bar in the middle.
  void tapView(const std::shared_ptr<pf::ui::View>& v) {
    const Rect f = v->bounds();
    touches_->tap(v->convertPointToView({f.size.width / 2, f.size.height / 2}, nullptr));
  }

  std::shared_ptr<Mini_TTURLRequestQueue> queue_;
  nrtest::MusicService service_;
  nrtest::MusicFileServer files_;
};

TEST_F(MusicPanelTest, TapPlaysTheSongAndThePanelFollowsTheStates) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto record = messageWithAudio(7, songUrl());
  tapAudio(record, songUrl());
  auto engine = PlayEngine::sharePlayEngine();
  ASSERT_TRUE(engine->getPlayItem());
  EXPECT_EQ(engine->getPlayItem()->url, songUrl());  // an MP3 address is played as given
  EXPECT_EQ(engine->getPlayItem()->songName, kSongName);
  EXPECT_EQ(engine->playListType(), 1);
  EXPECT_EQ(engine->getPlayMode(), 0);
  EXPECT_EQ(music()->msgRecord(), record);
  EXPECT_TRUE(music()->hasProgressTimer());
  EXPECT_FALSE(panel()->isVisiable());  // unfolded
  // The session was asked for with the user's number.
  ASSERT_TRUE(nrtest::spinUntil([&] { return !service_.bodies().empty(); }));
  EXPECT_NE(service_.bodies()[0].find("<cid>100</cid>"), std::string::npos);

  // Starting: the buffering hint and the logo; then playing: the song and the pause button.
  ASSERT_TRUE(reach(3, 5));
  EXPECT_EQ(hint(), std::string(kSongName) + "-" + kSinger);
  EXPECT_TRUE(visible(bar()->pauseButton()));
  EXPECT_FALSE(visible(bar()->playButton()));
  EXPECT_FALSE(visible(bar()->albumImageView()));
  advance(0.6);
  EXPECT_EQ(bar()->frame().origin.y, 0);
  EXPECT_NEAR(bar()->presentationAlpha(), 1, 1e-6);

  // The progress timer moves the bar.
  ASSERT_TRUE(runUntil([&] { return bar()->curprogress() > 1; }, 4));
  EXPECT_LE(bar()->curprogress(), 10);

  // The pause button pauses; the play button resumes.
  tapView(bar()->pauseButton());
  ASSERT_TRUE(reach(4, 1));
  EXPECT_TRUE(visible(bar()->playButton()));
  EXPECT_FALSE(visible(bar()->pauseButton()));
  EXPECT_EQ(hint(), std::string(kSongName) + "-" + kSinger);
  tapView(bar()->playButton());
  ASSERT_TRUE(reach(3, 2));
  EXPECT_TRUE(visible(bar()->pauseButton()));

  // While it plays on a page without a detail view the panel stays open.
  advance(6);
  EXPECT_FALSE(panel()->isVisiable());

  // To the end: stopped, progress back to 0, the timer gone, the play button.
  // The song's end: stopped (or ready) for a whole second and not by the
  // temporary stop of a download reopened under load.
  auto temporaryStop = [] {
    auto jolo = PlayEngine::sharePlayEngine()->audioPlayer();
    auto online = std::dynamic_pointer_cast<OnlinePlayer>(jolo ? jolo->player() : nullptr);
    return online && online->stopReason() == OnlinePlayer::AS_STOPPING_TEMPORARILY;
  };
  double held = 0;
  for (double t = 0; t < 30 && held < 1.0; t += 0.05) {
    nrtest::spinUntil([&] { return false; }, std::chrono::milliseconds(5));
    const int st = engineState();
    const bool ended = (st == 1 || st == 2) && !temporaryStop() && !music()->hasProgressTimer() &&
                       !bar()->playButton()->isHidden();
    held = ended ? held + 0.05 : 0;
    advance(0.05);
  }
  ASSERT_GE(held, 1.0) << "state " << engineState();
  EXPECT_FALSE(music()->hasProgressTimer());
  EXPECT_EQ(bar()->curprogress(), 0);
  EXPECT_TRUE(visible(bar()->playButton()));
  // Nothing plays now: it stays open until touched, then folds five seconds after the touch.
  advance(6);
  EXPECT_FALSE(panel()->isVisiable());
  music()->onTouch();
  advance(4.9);
  EXPECT_FALSE(panel()->isVisiable());
  advance(0.2);
  EXPECT_TRUE(panel()->isVisiable()) << "state " << engineState();
  EXPECT_TRUE(visible(bar()->albumImageView()));
}

TEST_F(MusicPanelTest, RemoteControlTogglesButIgnoresPlay) {
  start(pf::ui::kOrientationLandscapeLeft);
  // Without a song nothing happens.
  music()->remoteControlReceivedWithSubtype(103);
  EXPECT_EQ(engineState(), 0);
  tapAudio(messageWithAudio(7, songUrl()), songUrl());
  ASSERT_TRUE(reach(3, 5));
  music()->remoteControlReceivedWithSubtype(101);  // pause
  ASSERT_TRUE(reach(4, 1));
  music()->remoteControlReceivedWithSubtype(100);  // play: ignored
  advance(0.5);
  EXPECT_EQ(engineState(), 4);
  music()->remoteControlReceivedWithSubtype(101);  // a pause while paused resumes: it toggles
  ASSERT_TRUE(reach(3, 2));
  music()->remoteControlReceivedWithSubtype(103);
  ASSERT_TRUE(reach(4, 1));
}

TEST_F(MusicPanelTest, FoldBackAndDetailView) {
  start(pf::ui::kOrientationLandscapeLeft);
  // Placed, folded, on the root page behind its content.
  auto record = messageWithAudio(9, std::nullopt);
  tapAudio(record, songUrl());  // the message has no audio: the error hint, nothing plays
  EXPECT_EQ(panel()->superview(), major_->view());
  EXPECT_EQ(major_->view()->subviews()[1], panel());
  EXPECT_EQ(hint(), "音乐无法播放");
  EXPECT_EQ(files_.requestCount(), 0u);
  EXPECT_TRUE(panel()->isVisiable());

  // The icon unfolds the panel; five seconds later it folds (nothing plays).
  tapView(panel()->iConButton());
  EXPECT_FALSE(panel()->isVisiable());
  EXPECT_EQ(hint(), "暂无播放的音乐");
  advance(4.5);
  EXPECT_FALSE(panel()->isVisiable());
  // A touch on the bar starts the five seconds again.
  music()->onTouch();
  advance(4.5);
  EXPECT_FALSE(panel()->isVisiable());
  advance(0.6);
  EXPECT_TRUE(panel()->isVisiable());
  EXPECT_EQ(panel()->iConButton()->frame(), Rect(428, 0, 51, 51));
  EXPECT_EQ(bar()->frame().origin.y, 51);

  // With a detail page open the folded panel moves behind the page after the fold.
  major_->rightSideProtocol()->rightSideViewPushMsgDetailView(record, false, false);
  advance(1);
  auto host = std::dynamic_pointer_cast<NRMusicPageHost>(music()->deleGate());
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->isSubView());
  host->bringMusicPlayerToFront();
  EXPECT_EQ(major_->view()->subviews().back(), panel());
  tapView(panel()->iConButton());
  advance(5.1);
  EXPECT_TRUE(panel()->isVisiable());
  advance(0.6);  // the fade to the back
  EXPECT_EQ(major_->view()->subviews()[1], panel());
  EXPECT_NEAR(panel()->alpha(), 1, 1e-9);
}

TEST_F(MusicPanelTest, RightSwipeFoldsAnIdlePanelAndTheHideButtonFolds) {
  start(pf::ui::kOrientationLandscapeLeft);
  music()->showMusicPanel(major_->view());
  major_->view()->bringSubviewToFront(panel());
  music()->showMainPanel();
  advance(0.6);
  ASSERT_FALSE(panel()->isVisiable());
  const pf::gfx::Point from = panel()->convertPointToView({200, 25}, nullptr);
  touches_->swipe(from, {from.x + 120, from.y});
  advance(0.6);
  EXPECT_TRUE(panel()->isVisiable());
  EXPECT_EQ(bar()->frame().origin.y, 51);
  music()->showMainPanel();
  advance(0.6);
  ASSERT_FALSE(panel()->isVisiable());
  tapView(bar()->hideButton());
  advance(0.6);
  EXPECT_TRUE(panel()->isVisiable());
  EXPECT_NEAR(bar()->presentationAlpha(), 0, 1e-6);
  EXPECT_NEAR(panel()->iConButton()->presentationAlpha(), 1, 1e-6);
}

TEST_F(MusicPanelTest, QuotedAudioPlaysAndTheHintOpensTheTappedMessage) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto quoted = messageWithAudio(2, songUrl());
  auto tapped = messageWithAudio(3, std::nullopt);
  tapped->setRefMsgRecord(quoted);
  tapAudio(tapped, songUrl());
  ASSERT_TRUE(PlayEngine::sharePlayEngine()->getPlayItem());
  EXPECT_EQ(music()->msgRecord(), tapped);
  EXPECT_FALSE(major_->existingRightSide() && major_->existingRightSide()->navigationView() &&
               major_->existingRightSide()->navigationView()->topView());
  tapView(bar()->playbarTipsButton());
  advance(1);
  ASSERT_TRUE(major_->existingRightSide());
  ASSERT_TRUE(major_->existingRightSide()->navigationView());
  EXPECT_TRUE(major_->existingRightSide()->navigationView()->topView());
}

TEST_F(MusicPanelTest, SourceThreeNeedsAnMp3Address) {
  start(pf::ui::kOrientationLandscapeLeft);
  const std::string wma = files_.url("/song.wma&buid=1");
  tapAudio(messageWithAudio(4, wma, 3), wma);
  EXPECT_EQ(hint(), "音乐无法播放");
  EXPECT_EQ(files_.requestCount(), 0u);
  const std::string mp3 = files_.url("/song.MP3&buid=1");
  tapAudio(messageWithAudio(5, mp3, 3), mp3);
  ASSERT_TRUE(PlayEngine::sharePlayEngine()->getPlayItem());
  EXPECT_EQ(PlayEngine::sharePlayEngine()->getPlayItem()->url, mp3);
}

TEST_F(MusicPanelTest, RefusedAddressShowsTheAlertAndStopsTheSong) {
  start(pf::ui::kOrientationLandscapeLeft);
  service_.enqueueAnswer("<root><body><session><sid>S1</sid></session></body></root>");
  tapAudio(messageWithAudio(7, songUrl()), songUrl());
  ASSERT_TRUE(reach(3, 5));
  // The song plays before its session is answered: the session is in place
  // before it is asked again, or the new request would take the first answer.
  ASSERT_TRUE(nrtest::spinUntil([] { return CSessionMgr::SharedInstance()->GetSessionNo().has_value(); }));
  // The next session answer refuses the address: the song stops.
  service_.enqueueAnswer("<root><body><session><sid>FORBIDDEN</sid></session></body></root>");
  MiniDataProvider::shareMiniDataProvider()->checkSessionWithJoloNumber(std::nullopt);
  ASSERT_TRUE(nrtest::spinUntil([&] { return music()->isForbiddenIP(); }));
  EXPECT_FALSE(PlayEngine::sharePlayEngine()->isPlaying());
  // Playing again shows the alert and plays nothing.
  PlayEngine::sharePlayEngine()->setPlayList(nullptr, 0);
  tapAudio(messageWithAudio(8, songUrl()), songUrl());
  auto alert = pf::ui::AlertView::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "提示");
  EXPECT_EQ(alert->message(), NRMiniMusic::kForbiddenMessage);
  EXPECT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
  EXPECT_NE(music()->msgRecord()->msgId(), 8);
  alert->pressButtonAtIndex(0);
  // The play button shows the alert too.
  music()->playOrPauseMusic();
  ASSERT_TRUE(pf::ui::AlertView::visibleAlert());
}

TEST_F(MusicPanelTest, PlayErrorShowsTheErrorHint) {
  start(pf::ui::kOrientationLandscapeLeft);
  const std::string missing = files_.url("/missing.mp3");
  tapAudio(messageWithAudio(7, missing), missing);
  ASSERT_TRUE(runUntil([&] { return hint() == "音乐无法播放"; }, 5));
  EXPECT_FALSE(music()->hasProgressTimer());
  EXPECT_EQ(bar()->curprogress(), 0);
}

TEST_F(MusicPanelTest, LongHintScrollsAfterTwoSeconds) {
  start(pf::ui::kOrientationPortrait);
  music()->showMusicPanel(major_->view());
  auto copy = bar()->scrollTipsView();
  // A hint as wide as the label does not scroll.
  const double labelWidth = bar()->playbarTipsView()->frame().size.width;
  EXPECT_EQ(labelWidth, 130);
  music()->setHint("短");
  EXPECT_TRUE(copy->isHidden());
  EXPECT_EQ(bar()->playbarTipsView()->text(), "短");
  const std::string longText = "夏日晚风-林小雨（现场版）在海边的音乐节上";
  music()->setHint(longText);
  EXPECT_FALSE(copy->isHidden());
  EXPECT_EQ(bar()->playbarTipsView()->text(), "");
  EXPECT_GT(copy->frame().size.width, labelWidth);
  advance(1.9);
  EXPECT_FALSE(bar()->isScrolling());
  EXPECT_EQ(copy->frame().origin.x, 0);
  advance(0.1);
  EXPECT_TRUE(bar()->isScrolling());
  advance(1.0 + 1e-6);  // ten steps of one point
  EXPECT_NEAR(copy->frame().origin.x, -10, 1e-6);
  // Once it has left the label it comes back from the right edge.
  const double width = copy->frame().size.width;
  double last = copy->frame().origin.x;
  int steps = 0;
  while (copy->frame().origin.x <= last && steps < 2000) {
    last = copy->frame().origin.x;
    advance(0.1);
    ++steps;
  }
  EXPECT_LE(last + width, 0);  // it had left the label entirely
  EXPECT_GT(last + width, -1);
  EXPECT_NEAR(copy->frame().origin.x, labelWidth - 1, 1e-6);
  // The end of the song stops it and the label shows the text.
  bar()->setProgress(10);
  advance(0.1);
  EXPECT_FALSE(bar()->isScrolling());
  EXPECT_EQ(bar()->playbarTipsView()->text(), longText);
}

TEST_F(MusicPanelTest, GeometryInBothOrientations) {
  struct Case {
    int orientation;
    Rect panel, bar, button, hint, hintButton, progress, hide;
    double iconX;
  } cases[] = {
      {pf::ui::kOrientationPortrait, Rect(545, 953, 224, 51), Rect(0, 0, 544, 51), Rect(6, 8, 38, 38),
       Rect(47, 14, 130, 19), Rect(67, 14, 130, 19), Rect(47, 37, 130, 6), Rect(183, 8, 38, 38), 170},
      {pf::ui::kOrientationLandscapeLeft, Rect(544, 697, 480, 51), Rect(0, 0, 539, 51), Rect(18, 8, 38, 38),
       Rect(67, 14, 358, 19), Rect(67, 14, 358, 19), Rect(67, 37, 358, 6), Rect(430, 8, 38, 38), 428},
  };
  for (const auto& c : cases) {
    NRMiniMusic::releaseSharedInstance();
    pf::ui::Application::sharedApplication().setStatusBarOrientation(c.orientation);
    music()->showMusicPanel(std::make_shared<pf::ui::View>(Rect(0, 0, 1024, 1024)));
    EXPECT_EQ(panel()->frame(), c.panel);
    EXPECT_EQ(panel()->bgView()->frame(), c.panel);  // the panel's own rectangle
    EXPECT_EQ(bar()->frame(), Rect(0, 51, 544, 51));  // folded
    EXPECT_EQ(panel()->iConButton()->frame(), Rect(c.iconX, 0, 51, 51));
    EXPECT_EQ(bar()->playbarView()->frame(), c.bar);
    EXPECT_EQ(bar()->playbarBg()->frame(), c.bar);
    for (const auto& v : std::vector<std::shared_ptr<pf::ui::View>>{bar()->playButton(), bar()->pauseButton(),
                                                                    bar()->albumImageView()})
      EXPECT_EQ(v->frame(), c.button);
    EXPECT_EQ(bar()->playbarTipsView()->frame(), c.hint);
    EXPECT_EQ(bar()->playbarTipsButton()->frame(), c.hintButton);
    EXPECT_EQ(bar()->uiprogressBar()->frame(), c.progress);
    EXPECT_EQ(bar()->hideButton()->frame(), c.hide);
    // The subview order of the bar.
    const auto& order = bar()->playbarView()->subviews();
    ASSERT_EQ(order.size(), 8u);
    EXPECT_EQ(order[0], bar()->playbarBg());
    EXPECT_EQ(order[7], bar()->albumImageView());
    // Unfolded: the icon below, transparent.
    music()->showMainPanel();
    advance(0.6);
    EXPECT_EQ(panel()->iConButton()->frame(), Rect(c.iconX, 51, 51, 51));
    EXPECT_EQ(panel()->iConButton()->alpha(), 0);
    EXPECT_EQ(bar()->frame(), Rect(0, 0, 544, 51));
    EXPECT_EQ(bar()->alpha(), 1);
  }
  // Rotation lays the panel out again.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationPortrait);
  music()->willRotateToInterfaceOrientation(pf::ui::kOrientationPortrait, 0.3);
  EXPECT_EQ(panel()->frame(), Rect(545, 953, 224, 51));
  EXPECT_EQ(panel()->iConButton()->frame(), Rect(170, 51, 51, 51));
  EXPECT_EQ(bar()->hideButton()->frame(), Rect(183, 8, 38, 38));
  NRMiniMusic::releaseSharedInstance();
}

TEST_F(MusicPanelTest, ProgressBarDrawing) {
  auto barView = std::make_shared<MusicUIProgressBar>(Rect(0, 0, 100, 6));
  auto& bar = *barView;
  bar.progressColor = pf::gfx::Color::rgb255(162, 202, 146);
  bar.progressRemainingColor = pf::gfx::Color::black();
  bar.setMaxValue(10);
  bar.setCurrentValue(5);
  auto picture = pf::ui::Renderer::renderView(bar);
  ASSERT_TRUE(picture);
  auto at = [&](int x, int y) { return picture->pixelColor(x, y); };
  EXPECT_LT(at(0, 0).a, 0.1);                   // the 1-point margin
  EXPECT_NEAR(at(1, 1).a, 1, 0.02);             // remaining colour
  EXPECT_NEAR(at(1, 1).r, 0, 0.02);
  EXPECT_NEAR(at(30, 3).g, 202 / 255.0, 0.02);  // progress up to x 50
  EXPECT_NEAR(at(49, 3).g, 202 / 255.0, 0.02);
  EXPECT_NEAR(at(51, 3).g, 0, 0.02);
  bar.setCurrentValue(0.1);  // two points or less: nothing drawn
  picture = pf::ui::Renderer::renderView(bar);
  EXPECT_NEAR(picture->pixelColor(2, 3).g, 0, 0.02);
}

TEST_F(MusicPanelTest, DurationZeroKeepsTheProgressAtZero) {
  start(pf::ui::kOrientationLandscapeLeft);
  music()->runProgressBar();  // nothing loaded: duration 0
  EXPECT_EQ(bar()->curprogress(), 0);
}

// Pictures of both panel states in both orientations, sampled where the
// icon, the buttons and the hint are drawn.
TEST_F(MusicPanelTest, Pictures) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    const bool landscape = orientation == pf::ui::kOrientationLandscapeLeft;
    const std::string name = landscape ? "landscape" : "portrait";
    start(orientation);
    tapAudio(messageWithAudio(7, songUrl()), songUrl());
    ASSERT_TRUE(reach(3, 5));
    ASSERT_TRUE(runUntil([&] { return bar()->curprogress() >= 3; }, 7));
    music()->getMusicPanel()->superview()->bringSubviewToFront(panel());
    advance(0.6);
    ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("music_panel_open_" + name + ".png")));
    auto open = pf::ui::Renderer::renderView(*window_);
    ASSERT_TRUE(open);
    // A point of the panel in the window's pixels.
    auto px = [&](const std::shared_ptr<pf::gfx::Image>& picture, double x, double y) {
      const pf::gfx::Point w = panel()->convertPointToView({x, y}, nullptr);
      return picture->pixelColor(static_cast<int>(w.x), static_cast<int>(w.y));
    };
    const double buttonX = landscape ? 18 : 6;
    // The pause icon's left bar is white on the dark bar.
    auto pauseBar = px(open, buttonX + 15, 27);
    EXPECT_GT(pauseBar.r, 0.85) << name;
    // The bar itself is dark.
    auto barColor = px(open, buttonX + 19, 4);
    EXPECT_LT(barColor.r, 0.35) << name;
    // The progress is drawn in green at its start.
    const double progressX = landscape ? 67 : 47;
    auto green = px(open, progressX + 4, 40);
    EXPECT_GT(green.g, green.r + 0.05) << name;
    EXPECT_GT(green.g, 0.6) << name;

    music()->hideMusicPanel();
    advance(0.6);
    ASSERT_EQ(pf::ui::kRenderOK,
              pf::ui::Renderer::writePNG(*window_, artefact("music_panel_folded_" + name + ".png")));
    auto folded = open = pf::ui::Renderer::renderView(*window_);
    const double iconX = NRMusicPanel::iconX(orientation);
    // The round icon's green note, where the bar's pause button was drawn before.
    auto note = px(folded, iconX + 22, 25);
    EXPECT_GT(note.g, 0.6) << name;
    auto before = px(folded, buttonX + 15, 27);
    EXPECT_NE(before, pauseBar) << name;

    // Unfolded again with a hint too long for its label: it waits, then moves left inside the label.
    music()->showMainPanel();
    music()->setHint("夏日晚风-林小雨（现场版）在海边的音乐节上与乐队一起唱的最后一首歌");
    advance(2.0 + 3.0 + 1e-6);  // thirty steps
    ASSERT_TRUE(bar()->isScrolling());
    ASSERT_EQ(pf::ui::kRenderOK,
              pf::ui::Renderer::writePNG(*window_, artefact("music_panel_long_hint_" + name + ".png")));
    auto scrolled = pf::ui::Renderer::renderView(*window_);
    EXPECT_NEAR(bar()->scrollTipsView()->frame().origin.x, -30, 1e-6) << name;
    // The moving text stays inside the hint: the play bar's pause button is drawn as before.
    EXPECT_TRUE(bar()->playbarTipsView()->clipsToBounds());
    EXPECT_EQ(px(scrolled, buttonX + 15, 27), pauseBar) << name;

    // Next orientation on a fresh page.
    PlayEngine::sharePlayEngine()->stop();
    NRMiniMusic::releaseSharedInstance();
    advance(1);
    touches_.reset();
    major_->releaseMembers();
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    major_.reset();
    nav_.reset();
    window_.reset();
    advance(1);
  }
}

// ---- the shell's calls through the root page ----

TEST_F(MusicPanelTest, RootPageShowsThePanelWhenItBuildsItsInterface) {
  start(pf::ui::kOrientationPortrait);
  // The page hosts the panel, folded, behind its content.
  ASSERT_TRUE(NRMiniMusic::existingInstance());
  EXPECT_EQ(panel()->superview(), major_->view());
  EXPECT_EQ(major_->view()->subviews()[1], panel());
  EXPECT_TRUE(panel()->isVisiable());
  EXPECT_EQ(panel()->frame(), Rect(545, 953, 224, 51));
  EXPECT_TRUE(visible(bar()->albumImageView()));
  EXPECT_EQ(hint(), "暂无播放的音乐");
  auto host = std::dynamic_pointer_cast<NRMusicPageHost>(music()->deleGate());
  ASSERT_TRUE(host);
  EXPECT_EQ(host->page(), major_);
  // The left side and the operation area stay in front of it.
  const auto& order = major_->view()->subviews();
  auto at = [&](const std::shared_ptr<pf::ui::View>& v) { return std::find(order.begin(), order.end(), v) - order.begin(); };
  EXPECT_LT(at(panel()), at(major_->leftSideView()));
}

TEST_F(MusicPanelTest, ReleasingTheMembersResetsTheControllerAndANewLoginShowsItAgain) {
  start(pf::ui::kOrientationLandscapeLeft);
  tapAudio(messageWithAudio(7, songUrl()), songUrl());
  ASSERT_TRUE(reach(3, 5));
  ASSERT_FALSE(panel()->isVisiable());
  // Log-out or an account switch.
  major_->releaseMembers();
  auto engine = PlayEngine::sharePlayEngine();
  EXPECT_FALSE(engine->isPlaying());
  EXPECT_NE(engine->getPlayState(), 3);
  EXPECT_FALSE(music()->hasProgressTimer());
  EXPECT_FALSE(music()->msgRecord());
  EXPECT_FALSE(music()->deleGate());
  EXPECT_TRUE(panel()->isVisiable());  // folded at once
  EXPECT_EQ(bar()->frame().origin.y, 51);
  EXPECT_TRUE(visible(bar()->albumImageView()));
  const auto requests = files_.requestCount();
  advance(6);
  EXPECT_EQ(files_.requestCount(), requests);
  // The next login builds the members again: the page hosts the panel again.
  major_->initMembers();
  settle();
  EXPECT_EQ(major_->view()->subviews()[1], panel());
  auto host = std::dynamic_pointer_cast<NRMusicPageHost>(music()->deleGate());
  ASSERT_TRUE(host);
  EXPECT_EQ(host->page(), major_);
}

TEST_F(MusicPanelTest, TheAppearingPageHostsThePanelUntilItGoes) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto pushed = NRBaseUIViewController::create<NRBaseUIViewController>();
  nav_->pushViewController(pushed, false);
  settle();
  auto host = [&] { return std::dynamic_pointer_cast<NRMusicPageHost>(music()->deleGate()); };
  ASSERT_TRUE(host());
  EXPECT_EQ(host()->page(), pushed);
  // A tap on the pushed page plays there; the panel goes behind the stack's first page.
  advance(0.6);
  auto item = std::make_shared<NRClickAudio>(NRClickItemTypeAudio);
  item->setMsgRecord(messageWithAudio(8, songUrl()));
  item->setAudioUrl(songUrl());
  pushed->OnItemClick(item);
  EXPECT_EQ(host()->page(), pushed);
  EXPECT_EQ(major_->view()->subviews()[1], panel());
  // Back on the root page, it is the host again.
  nav_->popViewControllerAnimated(false);
  settle();
  ASSERT_TRUE(host());
  EXPECT_EQ(host()->page(), major_);
  // A page that goes while it is the host leaves the controller without one.
  auto shown = NRBaseUIViewController::create<NRBaseUIViewController>();
  shown->viewWillAppear(false);
  ASSERT_TRUE(host());
  ASSERT_EQ(host()->page(), shown);
  std::weak_ptr<NRBaseUIViewController> gone = shown;
  shown.reset();
  ASSERT_TRUE(gone.expired());
  EXPECT_FALSE(music()->deleGate());
}

TEST_F(MusicPanelTest, RotatingThePageLaysThePanelOut) {
  start(pf::ui::kOrientationPortrait);
  ASSERT_EQ(panel()->frame(), Rect(545, 953, 224, 51));
  ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeRight, 0.3));
  advance(0.5);
  EXPECT_EQ(panel()->frame(), Rect(544, 697, 480, 51));
  EXPECT_EQ(panel()->iConButton()->frame(), Rect(428, 0, 51, 51));
  EXPECT_EQ(bar()->hideButton()->frame(), Rect(430, 8, 38, 38));
  // The status bar alone (no page rotating) does not move it.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(pf::ui::kOrientationPortrait);
  settle();
  EXPECT_EQ(panel()->frame(), Rect(544, 697, 480, 51));
  ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortraitUpsideDown, 0.3));
  advance(0.5);
  EXPECT_EQ(panel()->frame(), Rect(545, 953, 224, 51));
  EXPECT_EQ(bar()->hideButton()->frame(), Rect(183, 8, 38, 38));
}

TEST_F(MusicPanelTest, ClosingTheRightPanelSendsThePanelBack) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto record = messageWithAudio(9, songUrl());
  major_->rightSideProtocol()->rightSideViewPushMsgDetailView(record, false, false);
  advance(1);
  tapAudio(record, songUrl());
  // A detail page is open: the panel is brought in front.
  EXPECT_EQ(major_->view()->subviews().back(), panel());
  major_->rightSideProtocol()->rightSideViewClose();
  settle();
  EXPECT_EQ(major_->view()->subviews()[1], panel());
}

TEST_F(MusicPanelTest, RemoteControlEventsReachTheSongThroughTheApplicationDelegate) {
  start(pf::ui::kOrientationLandscapeLeft);
  auto& app = pf::ui::Application::sharedApplication();
  auto delegate = PelToAppDelegate::create();
  app.setDelegate(delegate);
  app.beginReceivingRemoteControlEvents();
  tapAudio(messageWithAudio(7, songUrl()), songUrl());
  ASSERT_TRUE(reach(3, 5));
  ASSERT_TRUE(app.sendRemoteControlEvent(pf::ui::kEventSubtypeRemoteControlPause));
  ASSERT_TRUE(reach(4, 1));
  ASSERT_TRUE(app.sendRemoteControlEvent(pf::ui::kEventSubtypeRemoteControlPlay));  // ignored
  advance(0.5);
  EXPECT_EQ(engineState(), 4);
  ASSERT_TRUE(app.sendRemoteControlEvent(pf::ui::kEventSubtypeRemoteControlTogglePlayPause));
  ASSERT_TRUE(reach(3, 2));
  app.endReceivingRemoteControlEvents();
  app.setDelegate(nullptr);
}

TEST_F(MusicPanelTest, RootPagePictures) {
  for (int orientation : {pf::ui::kOrientationPortrait, pf::ui::kOrientationLandscapeLeft}) {
    const std::string name = pf::ui::isPortrait(orientation) ? "portrait" : "landscape";
    start(orientation);
    advance(1);
    // Folded, as the root page placed it.
    ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("root_music_folded_" + name + ".png")));
    auto folded = pf::ui::Renderer::renderView(*window_);
    const pf::gfx::Point icon =
        panel()->convertPointToView({NRMusicPanel::iconX(orientation) + 22, 25}, nullptr);
    EXPECT_GT(folded->pixelColor(static_cast<int>(icon.x), static_cast<int>(icon.y)).g, 0.6) << name;
    // Playing, unfolded, still where the root page put it.
    tapAudio(messageWithAudio(7, songUrl()), songUrl());
    ASSERT_TRUE(reach(3, 5));
    ASSERT_TRUE(runUntil([&] { return bar()->curprogress() >= 3; }, 7));
    advance(0.6);
    ASSERT_EQ(major_->view()->subviews()[1], panel());
    ASSERT_EQ(pf::ui::kRenderOK, pf::ui::Renderer::writePNG(*window_, artefact("root_music_open_" + name + ".png")));
    auto open = pf::ui::Renderer::renderView(*window_);
    const pf::gfx::Point pause = panel()->convertPointToView(
        {bar()->pauseButton()->frame().origin.x + 15, 27}, nullptr);
    EXPECT_GT(open->pixelColor(static_cast<int>(pause.x), static_cast<int>(pause.y)).r, 0.85) << name;

    PlayEngine::sharePlayEngine()->stop();
    advance(1);
    touches_.reset();
    major_->releaseMembers();
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    major_.reset();
    nav_.reset();
    window_.reset();
    NRMiniMusic::releaseSharedInstance();
    advance(1);
  }
}

}  // namespace
