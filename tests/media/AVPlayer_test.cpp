/*
 * Drives a player through a short clip on a virtual clock, then one whose file does not exist, and
 * looks two classes up by name. Observers are added first, and the run loop is pumped before the
 * checks so that queued notifications have arrived. The null sink is set before a player is
 * created.
 */
#include "pf/media/AVPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/media/AudioSink.h"
#include "pf/media/MediaRegistration.h"
#include "pf/core/ClassRegistry.h"

using namespace pf::media;
using pf::core::ScopedClock;
using pf::core::VirtualClock;

namespace {
void flushMain() { pf::core::RunLoop::current()->runFor(0); }
}  // namespace

// A local file plays, pauses (time stands), seeks and ends: key-path changes
// and the end reach the observers on the main thread.
TEST(AVPlayer, PlaysPausesSeeksAndEndsOnTheClock) {
  auto clock = std::make_shared<VirtualClock>();
  ScopedClock sc(clock);
  AudioSink::setSetting("null");
  auto p = AVPlayer::playerWithURL("file://" + nrtest::audioFixturePath("tone_short.mp3"));
  std::vector<std::string> keys;
  int ends = 0;
  p->addObserver([&](AVPlayer& who, const std::string& k) {
    EXPECT_EQ(&who, p.get());
    keys.push_back(k);
  });
  p->addDidPlayToEndObserver([&](AVPlayer&) { ++ends; });
  flushMain();
  EXPECT_EQ(p->status(), AVPlayer::Status::ReadyToPlay);
  EXPECT_EQ(p->currentItemErrorCode(), 0);
  // 21 packets of 1152 samples at 44100 Hz come to about 0.549 s.
  EXPECT_NEAR(p->currentItemDuration(), 21 * 1152 / 44100.0, 1e-9);
  EXPECT_NE(std::find(keys.begin(), keys.end(), "status"), keys.end());
  // Emptied so that the next comparison sees only what play() reports.
  keys.clear();

  p->play();
  clock->advance(0.2);
  flushMain();
  EXPECT_EQ(keys, (std::vector<std::string>{"rate"}));
  EXPECT_EQ(p->rate(), 1.0f);
  EXPECT_NEAR(p->currentTime(), 0.2, 0.03);
  p->pause();
  double paused = p->currentTime();
  clock->advance(1.0);
  EXPECT_EQ(p->currentTime(), paused);
  p->seekToTime(0.3);
  EXPECT_NEAR(p->currentTime(), 0.3, 1152 / 44100.0);
  p->play();
  // About 0.25 s remains after the seek, so some five or six steps suffice; the limit of 30 keeps
  // a missing end from looping forever.
  for (int i = 0; i < 30 && ends == 0; ++i) {
    clock->advance(0.05);
    flushMain();
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(p->rate(), 0.0f);
  EXPECT_NEAR(p->currentTime(), p->currentItemDuration(), 1e-9);
}

TEST(AVPlayer, AFileThatCannotBePlayedFailsWithAnItemError) {
  AudioSink::setSetting("null");
  auto p = AVPlayer::playerWithURL("/nonexistent/song.mp3");
  std::vector<std::string> keys;
  // Added after the player exists, yet it still gets both changes, since they wait for the run
  // loop.
  p->addObserver([&](AVPlayer&, const std::string& k) { keys.push_back(k); });
  flushMain();
  EXPECT_EQ(p->status(), AVPlayer::Status::Failed);
  EXPECT_EQ(p->currentItemErrorCode(), kAVErrorUnknown);
  EXPECT_EQ(keys, (std::vector<std::string>{"status", "currentItem.error"}));
  p->play();
  EXPECT_EQ(p->currentTime(), 0);
}

TEST(AVPlayer, RegisteredByName) {
  pf::media::registerMediaClasses();
  EXPECT_TRUE(pf::core::ClassRegistry::shared().contains("AVPlayer"));
  EXPECT_TRUE(pf::core::ClassRegistry::shared().contains("AVPlayerItem"));
}
