#pragma once
// Shared set-up of the player tests: a virtual clock, the WAV sink into a
// scratch file, the byte-range file server, a delegate that records every
// event with the player's internal state at that moment, and a driver that
// moves time in small steps while the download settles in real time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixtures.h"
#include "music/BasicPlayer.h"
#include "music/OnlinePlayer.h"
#include "music/SongInfo.h"
#include "music_service.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/media/AudioSink.h"
#include "run_loop_wait.h"

namespace musictest {

struct Event {
  int event;
  std::string info;
  int internalState;
};

class Recorder : public JoloPlayerDelegate {
 public:
  std::weak_ptr<OnlinePlayer> online;
  void notifyEvent(std::int32_t event, const pf::core::Value& info) override {
    int st = -1;
    if (auto p = online.lock()) st = p->state();
    std::lock_guard<std::mutex> g(m_);
    events_.push_back({event, info.string() ? *info.string() : std::string(), st});
  }
  std::vector<Event> events() const {
    std::lock_guard<std::mutex> g(m_);
    return events_;
  }
  int count(int event) const {
    int n = 0;
    for (const auto& e : events())
      if (e.event == event) ++n;
    return n;
  }
  // Internal states seen with state events, repeats folded.
  std::vector<int> states() const {
    std::vector<int> out;
    for (const auto& e : events())
      if (e.event == kPlayEventStateChanged && (out.empty() || out.back() != e.internalState))
        out.push_back(e.internalState);
    return out;
  }

 private:
  mutable std::mutex m_;
  std::vector<Event> events_;
};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    wav_ = scratchPath("out.wav");
    std::remove(wav_.c_str());
    pf::media::AudioSink::setSetting("wav:" + wav_);
    recorder_ = std::make_shared<Recorder>();
  }
  void TearDown() override {
    pf::media::AudioSink::setSetting("null");
    scoped_.reset();
    for (const auto& path : scratch_) std::remove(path.c_str());
  }

  // A file name in the temporary folder that no other test, and no other
  // copy of this suite running at the same time, uses; removed after the test.
  std::string scratchPath(const std::string& leaf) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = ::testing::TempDir() + "music_player_" + std::to_string(::getpid()) + "_" +
                       info->test_suite_name() + "." + info->name() + "_" + leaf;
    scratch_.push_back(path);
    return path;
  }

  std::shared_ptr<OnlinePlayer> streamingPlayer(const std::string& url) {
    auto song = std::make_shared<SongInfo>();
    song->url = url;
    auto p = OnlinePlayer::initWithSongInfo(song);
    recorder_->online = p;
    p->setPlayerDelegate(recorder_);
    p->onPrepare();
    return p;
  }

  void flushMain() { pf::core::RunLoop::current()->runFor(0); }

  // Lets the download catch up (real time, bounded) before time moves on.
  void settle(const std::shared_ptr<OnlinePlayer>& p, const std::function<bool()>& done) {
    nrtest::spinUntil([&] { return p->downloadIsIdle() || done(); }, std::chrono::milliseconds(500));
  }

  // Moves the clock in 50 ms steps until `done` holds (at most `seconds`).
  bool playUntil(const std::shared_ptr<OnlinePlayer>& p, const std::function<bool()>& done, double seconds,
                 bool settleEachStep = true) {
    for (double t = 0; t <= seconds; t += 0.05) {
      if (settleEachStep && p) settle(p, done);
      flushMain();
      if (done()) return true;
      clock_->advance(0.05);
    }
    flushMain();
    return done();
  }

  // The whole song has played and the player is back to idle.
  bool finished(const std::shared_ptr<OnlinePlayer>& p) {
    return p->state() == OnlinePlayer::AS_INITIALIZED && recorder_->count(kPlayEventFinished) > 0;
  }

  std::vector<std::int16_t> playedSamples() {
    pf::media::AudioSink::setSetting("null");
    return nrtest::readWav(wav_).samples;
  }

  std::string writeTemp(const std::string& leaf, const std::string& bytes) {
    std::string path = scratchPath(leaf);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }

  // Four copies of the constant-rate tone: 16 seconds, about 130 KB.
  static std::string longSong() {
    std::string one = nrtest::audioFixture("tone_cbr.mp3");
    return one + one + one + one;
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::string wav_;
  std::vector<std::string> scratch_;
  std::shared_ptr<Recorder> recorder_;
  nrtest::MusicFileServer server_;
};

}  // namespace musictest
