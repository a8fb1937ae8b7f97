/*
 * Plays local files through the online player's file mode and through the local player, then
 * checks how the facade picks and steers a player. A song record goes into the player, the virtual
 * clock moves playback forward, and the recorder collects the events that the tests count. Events
 * may be queued on the main loop, so some checks follow only after flushMain or playUntil. The
 * delegate is set before playback begins, so no event is missed.
 */
#include <gtest/gtest.h>

#include "music/JoloPlayer.h"
#include "music/LocalPlayer.h"
#include "music/OnlinePlayer.h"
#include "music/SongInfo.h"
#include "pf/media/AVPlayer.h"
#include "pf/media/AudioSession.h"
#include "player_harness.h"

using musictest::PlayerTest;

namespace {

// Only the path is filled in; with no address to stream from, the online player takes the file
// mode.
std::shared_ptr<SongInfo> fileSong(const std::string& fixture) {
  auto s = std::make_shared<SongInfo>();
  s->filePath = nrtest::audioFixturePath(fixture);
  return s;
}

// The duration is whatever the caller claims and is not read from the file. The path must be
// absolute, so that the prefix makes a file URL with three slashes.
std::shared_ptr<SongInfo> librarySong(const std::string& path, double duration) {
  auto s = std::make_shared<SongInfo>();
  s->musicType = 2;
  s->iPodURL = "file://" + path;
  s->duration = duration;
  return s;
}

// 21 packets, about 0.549 seconds: slightly less than the 0.55 the library song claims, which lets
// the test tell the two sources apart.
const double kShortLength = 21 * 1152 / 44100.0;

}  // namespace

// File mode plays the local file through the same queue: playing while it
// plays, one finish event at the end, the file's sound exactly.
TEST_F(PlayerTest, FileModePlaysALocalFileToTheEnd) {
  auto p = OnlinePlayer::initWithSongInfo(fileSong("tone_cbr_id3.mp3"));
  recorder_->online = p;
  p->setPlayerDelegate(recorder_);
  EXPECT_TRUE(p->isFileStream());
  p->onPrepare();
  p->onPlay();
  EXPECT_EQ(p->getState(), kPlayStatePlaying);
  // Exact to rounding, unlike the estimate for a streamed song, since the packets of a local file
  // can be counted.
  EXPECT_NEAR(p->getDuration(), 155 * 1152 / 44100.0, 1e-9);
  clock_->advance(1.0);
  EXPECT_NEAR(p->getCurrTime(), 1.0, 0.03);
  p->onPause();
  EXPECT_EQ(p->getState(), kPlayStatePaused);
  // A second passes while paused and the position must not move.
  clock_->advance(1.0);
  EXPECT_NEAR(p->getCurrTime(), 1.0, 0.03);
  p->onResume();
  ASSERT_TRUE(playUntil(nullptr, [&] { return finished(p); }, 6));
  EXPECT_EQ(recorder_->count(kPlayEventFinished), 1);
  EXPECT_EQ(recorder_->count(kPlayEventError), 0);
  // Sample for sample, so the pause and resume neither dropped nor repeated any sound.
  EXPECT_TRUE(playedSamples() == nrtest::referenceDecode(nrtest::audioFixturePath("tone_cbr_id3.mp3")));
}

// A seek inside the file plays on from there; a seek past the last two
// packets counts as the end of the song.
TEST_F(PlayerTest, FileModeSeeks) {
  auto p = OnlinePlayer::initWithSongInfo(fileSong("tone_vbr.mp3"));
  recorder_->online = p;
  p->setPlayerDelegate(recorder_);
  p->onPrepare();
  p->onPlay();
  clock_->advance(0.5);
  EXPECT_EQ(p->seek(3.0), 1.0);
  EXPECT_EQ(p->getState(), kPlayStatePlaying);
  // A seek lands on a packet boundary, so it may be off by up to one packet, about 0.026 seconds.
  EXPECT_NEAR(p->getCurrTime(), 3.0, 1152 / 44100.0);
  clock_->advance(0.5);
  EXPECT_NEAR(p->getCurrTime(), 3.5, 0.05);
  EXPECT_EQ(p->seek(p->getDuration()), 1.0);
  flushMain();
  EXPECT_EQ(p->state(), OnlinePlayer::AS_INITIALIZED);
  EXPECT_EQ(recorder_->count(kPlayEventFinished), 1);
}

TEST_F(PlayerTest, FileModeWithAMissingFileFailsToStart) {
  auto song = fileSong("tone_cbr.mp3");
  song->filePath = "/nonexistent/song.mp3";
  auto p = OnlinePlayer::initWithSongInfo(song);
  p->setPlayerDelegate(recorder_);
  p->onPrepare();
  p->onPlay();
  // Checked without moving the clock or turning the loop: the failure is already known when onPlay
  // returns.
  EXPECT_EQ(p->errorCode(), OnlinePlayer::AS_AUDIO_QUEUE_START_FAILED);
  EXPECT_EQ(p->getState(), kPlayStateFailed);
  EXPECT_EQ(recorder_->count(kPlayEventError), 1);
}

// The local player: play, pause, resume, seek and the end of the file, with
// the state events; a file that cannot be played is an error event.
TEST_F(PlayerTest, LocalPlayerPlaysALibrarySong) {
  auto p = LocalPlayer::initWithSongInfo(librarySong(nrtest::audioFixturePath("tone_short.mp3"), 0.55));
  p->setPlayerDelegate(recorder_);
  flushMain();
  // The song's claimed duration is reported, while the position at the end, checked below, follows
  // the file's real length.
  EXPECT_EQ(p->getDuration(), 0.55);
  EXPECT_EQ(p->getState(), kPlayStateNone);
  p->onPlay();
  EXPECT_EQ(p->getState(), kPlayStatePlaying);
  EXPECT_TRUE(p->isPlaying());
  clock_->advance(0.2);
  EXPECT_NEAR(p->getCurrTime(), 0.2, 0.03);
  p->onPause();
  EXPECT_EQ(p->getState(), kPlayStatePaused);
  EXPECT_FALSE(p->isPlaying());
  p->onResume();
  EXPECT_EQ(p->getState(), kPlayStatePlaying);
  // The local player answers with 0.0 here, where file mode answered 1.0.
  EXPECT_EQ(p->seek(0.0), 0.0);
  EXPECT_NEAR(p->getCurrTime(), 0.0, 1e-9);
  ASSERT_TRUE(playUntil(nullptr, [&] { return recorder_->count(kPlayEventFinished) == 1; }, 2));
  // The end of the file leaves the player stopped but still holding its last position; only
  // onClose drops the inner player and returns the position to 0.
  EXPECT_EQ(p->getState(), kPlayStateStopped);
  EXPECT_NEAR(p->getCurrTime(), kShortLength, 1e-9);
  p->onClose();
  EXPECT_EQ(p->getState(), kPlayStateNone);
  EXPECT_EQ(p->avPlayer(), nullptr);
  EXPECT_EQ(p->getCurrTime(), 0);

  auto bad = LocalPlayer::initWithSongInfo(librarySong("/nonexistent/a.mp3", 1));
  // A separate recorder, so that its first event is sure to belong to the bad song.
  auto badRecorder = std::make_shared<musictest::Recorder>();
  bad->setPlayerDelegate(badRecorder);
  // The error arrives without onPlay ever being called: preparing the file is enough to find it
  // unplayable.
  flushMain();
  ASSERT_EQ(badRecorder->count(kPlayEventError), 1);
  EXPECT_EQ(badRecorder->events()[0].info, "播放错误");
  EXPECT_EQ(bad->getState(), kPlayStateStopped);
}

// The facade makes the player the song's music type asks for.
TEST(JoloPlayerFacade, MakesAPlayerPerMusicType) {
  // This test runs without the player fixture, so it chooses the silent output itself.
  pf::media::AudioSink::setSetting("null");
  auto facade = JoloPlayer::create();
  struct Case {
    int type;
    const char* kind;
  };
  for (Case c : {Case{0, "online"}, Case{1, "online"}, Case{2, "local"}, Case{3, ""}, Case{-1, ""}}) {
    SCOPED_TRACE(c.type);
    auto song = std::make_shared<SongInfo>();
    song->musicType = c.type;
    // Both addresses are set in every case, so only the music type can decide which player is
    // made.
    song->url = "http://127.0.0.1:9/x.mp3";
    song->iPodURL = nrtest::audioFixturePath("tone_short.mp3");
    facade->initPlayerWithSong(song);
    auto p = facade->player();
    std::string kind = std::dynamic_pointer_cast<OnlinePlayer>(p) ? "online"
                       : std::dynamic_pointer_cast<LocalPlayer>(p) ? "local"
                                                                   : "";
    EXPECT_EQ(kind, c.kind);
    if (!p) {
      EXPECT_EQ(facade->getPlayState(), kPlayStateNone);
      EXPECT_FALSE(facade->isPlaying());
      EXPECT_EQ(facade->getDuration(), 0);
      // Without a player the call must simply return, and the getters above report their resting
      // values.
      facade->play();  // nothing to do
    }
  }
  facade->initPlayerWithSong(nullptr);
  EXPECT_EQ(facade->player(), nullptr);
}

// Interruptions pause a playing song and resume it at their end; pulling the
// headphones out pauses; neither touches a paused song.
TEST_F(PlayerTest, FacadeFollowsInterruptionsAndRouteChanges) {
  auto facade = JoloPlayer::create();
  facade->setPlayerDelegate(recorder_);
  facade->initPlayerWithSong(librarySong(nrtest::audioFixturePath("tone_vbr.mp3"), 5));
  auto& session = pf::media::AudioSession::shared();
  facade->play();
  EXPECT_EQ(facade->getPlayState(), kPlayStatePlaying);
  session.beginInterruption();
  EXPECT_EQ(facade->getPlayState(), kPlayStatePaused);
  // Set only because the interruption itself paused a playing song; its end uses the flag to
  // resume and then clears it.
  EXPECT_TRUE(facade->needResume());
  session.endInterruption();
  EXPECT_EQ(facade->getPlayState(), kPlayStatePlaying);
  EXPECT_FALSE(facade->needResume());

  // A newly connected device leaves playback alone; only the loss of the old one pauses it.
  session.changeRoute(pf::media::kAudioSessionRouteChangeReason_NewDeviceAvailable);
  EXPECT_EQ(facade->getPlayState(), kPlayStatePlaying);
  session.changeRoute(pf::media::kAudioSessionRouteChangeReason_OldDeviceUnavailable);
  EXPECT_EQ(facade->getPlayState(), kPlayStatePaused);

  // paused by the user: an interruption neither pauses nor resumes it
  session.beginInterruption();
  // The song was already paused, so the flag stays off and the end of the interruption has nothing
  // to resume.
  EXPECT_FALSE(facade->needResume());
  session.endInterruption();
  EXPECT_EQ(facade->getPlayState(), kPlayStatePaused);
  session.changeRoute(pf::media::kAudioSessionRouteChangeReason_OldDeviceUnavailable);
  EXPECT_EQ(facade->getPlayState(), kPlayStatePaused);

  facade->clear();
  EXPECT_EQ(facade->player(), nullptr);
  EXPECT_EQ(facade->getPlayState(), kPlayStateNone);
}
