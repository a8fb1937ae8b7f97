#include "music/PlayEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "music/JoloPlayer.h"
#include "music/Mini_ReachabilityManager.h"
#include "music/PlayList.h"
#include "music/SongInfo.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Random.h"
#include "pf/core/Thread.h"
#include "player_harness.h"

using musictest::PlayerTest;

namespace {

// Songs of a type no player takes: the engine moves and reports without
// playing anything.
SongArray songs(int n, int type = 3) {
  SongArray out;
  for (int i = 0; i < n; ++i) {
    auto s = std::make_shared<SongInfo>();
    s->musicId = "id" + std::to_string(i);
    s->musicType = type;
    out.push_back(s);
  }
  return out;
}

struct Watch {
  std::vector<std::string> names;
  std::vector<bool> onMain;
  std::vector<std::string> errors;
  int key = 0;
  Watch() {
    auto& nc = pf::core::NotificationCenter::defaultCenter();
    for (const char* n : {PlayEngine::kPlayItemChanged, PlayEngine::kPlayStateChanged, PlayEngine::kPlayError}) {
      nc.addObserver(static_cast<const void*>(&key), n, [this](const pf::core::Notification& note) {
        names.push_back(note.name);
        onMain.push_back(pf::core::isMainThread());
        if (note.name == PlayEngine::kPlayError && note.object.string()) errors.push_back(*note.object.string());
      });
    }
  }
  ~Watch() { pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(&key)); }
  int count(const std::string& n) const { return static_cast<int>(std::count(names.begin(), names.end(), n)); }
};

void flushMain() { pf::core::RunLoop::current()->runFor(0); }

std::string currentId(PlayEngine& e) { return e.getPlayItem() ? e.getPlayItem()->musicId.value_or("") : "nil"; }

}  // namespace

TEST(PlayList, MovesByModeFlags) {
  struct Case {
    bool single, cycle;
    int from;
    int next, pre;
  };
  for (Case c : {Case{false, false, 1, 2, 0}, Case{false, false, 2, 2, 1}, Case{false, true, 2, 0, 1},
                 Case{false, false, 0, 1, 0}, Case{false, true, 0, 1, 2}, Case{true, true, 1, 1, 1}}) {
    PlayList l;
    auto s = songs(3);
    l.initPlayList(&s);
    l.setSingle(c.single);
    l.setCycle(c.cycle);
    l.setPos(c.from);
    EXPECT_EQ(l.moveToNext(), c.next) << c.from << c.single << c.cycle;
    l.setPos(c.from);
    EXPECT_EQ(l.moveToPre(), c.pre) << c.from << c.single << c.cycle;
  }
  PlayList l;
  auto s = songs(3);
  l.initPlayList(&s);
  l.clear();
  EXPECT_EQ(l.getPos(), -1);
  EXPECT_EQ(l.getCurrItem(), nullptr);
  l.initPlayList(&s);
  l.setPos(-1);
  EXPECT_EQ(l.moveToNext(), 0);  // a negative position counts as past the end
}

// Shuffle is a uniform permutation from the platform's random source: a
// seeded source gives the same order; every order of three songs occurs.
TEST(PlayList, ShuffleIsAPermutationAndKeepsTheCurrentSong) {
  std::uint32_t seed = 1;
  pf::core::Random::setGenerator([&seed](std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      out[i] = static_cast<std::uint8_t>(seed >> 16);
    }
  });
  auto s = songs(6);
  PlayList l;
  l.initPlayList(&s);
  l.setPos(2);
  l.setShuffle(true);
  auto order = l.order();
  auto sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(l.getCurrItem(), s[2]);  // the same song stays current
  l.setShuffle(true);                // 4 -> 5 keeps the order
  EXPECT_EQ(l.order(), order);
  l.setShuffle(false);  // back to the natural order, same song
  EXPECT_EQ(l.order(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(l.getPos(), 2);

  seed = 1;  // the same seed, the same order
  PlayList again;
  again.initPlayList(&s);
  again.setPos(2);
  again.setShuffle(true);
  EXPECT_EQ(again.order(), order);

  std::set<std::vector<std::int32_t>> seen;
  auto three = songs(3);
  for (int i = 0; i < 200; ++i) {
    PlayList t;
    t.setShuffle(true);
    t.initPlayList(&three);
    seen.insert(t.order());
  }
  EXPECT_EQ(seen.size(), 6u);  // all orders, also for two songs both occur
  std::set<std::vector<std::int32_t>> two;
  auto pair = songs(2);
  for (int i = 0; i < 50; ++i) {
    PlayList t;
    t.setShuffle(true);
    t.initPlayList(&pair);
    two.insert(t.order());
  }
  EXPECT_EQ(two.size(), 2u);
  pf::core::Random::setGenerator(nullptr);
}

// The end of a song by mode and position.
TEST(PlayEngine, EndOfSongByModeAndPosition) {
  struct Case {
    int mode;
    int pos;
    const char* playsNext;  // "" when the engine stops
    bool stateChanged;      // the engine posts "PlayStateChanged" itself
  };
  for (Case c : {Case{0, 0, "", false}, Case{1, 1, "id1", false}, Case{2, 1, "id2", false}, Case{2, 2, "", true},
                 Case{3, 2, "id0", false}, Case{4, 2, "", true}, Case{5, 2, "?", false}}) {
    SCOPED_TRACE(c.mode * 10 + c.pos);
    auto e = PlayEngine::create();
    auto list = songs(3);
    e->setPlayList(&list, 7);
    e->setPlayMode(c.mode);
    e->playList().setPos(c.pos);
    e->play();
    std::string before = currentId(*e);
    Watch w;
    e->notifyEvent(kPlayEventFinished, pf::core::Value());
    EXPECT_EQ(w.count(PlayEngine::kPlayItemChanged), 0);  // queued, not yet handled
    flushMain();
    if (std::string(c.playsNext).empty()) {
      EXPECT_EQ(w.count(PlayEngine::kPlayItemChanged), 0);
      EXPECT_EQ(currentId(*e), before);
    } else {
      EXPECT_EQ(w.count(PlayEngine::kPlayItemChanged), 1);
      if (std::string(c.playsNext) != "?") {
        EXPECT_EQ(currentId(*e), c.playsNext);
      }
    }
    EXPECT_EQ(w.count(PlayEngine::kPlayStateChanged), c.stateChanged ? 1 : 0);
  }
}

// Next and previous: a press always moves and wraps; an automatic move obeys
// the mode.
TEST(PlayEngine, NextAndPreviousPressedAndAutomatic) {
  struct Case {
    int mode;
    int pos;
    bool next;
    bool pressed;
    const char* plays;
  };
  for (Case c : {Case{0, 1, true, true, "id2"}, Case{0, 2, true, true, "id0"}, Case{0, 1, true, false, "id1"},
                 Case{2, 0, false, true, "id2"}, Case{2, 0, false, false, "id0"}, Case{3, 0, false, false, "id2"},
                 Case{2, 1, false, true, "id0"}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.pos) + (c.next ? " next" : " pre") +
                 (c.pressed ? " pressed" : ""));
    auto e = PlayEngine::create();
    auto list = songs(3);
    e->setPlayList(&list, 0);
    e->setPlayMode(c.mode);
    e->playList().setPos(c.pos);
    if (c.next)
      e->playNext(c.pressed);
    else
      e->playPre(c.pressed);
    EXPECT_EQ(currentId(*e), c.plays);
  }
  // an empty list starts nothing and still reports the change
  auto e = PlayEngine::create();
  Watch w;
  e->setPlayList(nullptr, 0);
  e->play();
  EXPECT_EQ(e->getPlayItem(), nullptr);
  EXPECT_EQ(w.count(PlayEngine::kPlayItemChanged), 1);
}

// An error always reaches the observers; only on Wi-Fi does the engine move
// on, two seconds later, as if the song had ended.
TEST_F(PlayerTest, ErrorWithAndWithoutWifi) {
  for (int status : {0, 1}) {
    SCOPED_TRACE(status);
    Mini_ReachabilityManager::sharedInstance()->setNetworkStatus(status);
    auto e = PlayEngine::create();
    auto list = songs(3);
    e->setPlayList(&list, 0);
    e->setPlayMode(3);
    e->play();
    Watch w;
    e->notifyEvent(kPlayEventError, pf::core::Value(std::string("播放当前网络歌曲失败.")));
    flushMain();
    ASSERT_EQ(w.errors, (std::vector<std::string>{"播放当前网络歌曲失败."}));
    clock_->advance(1.9);
    flushMain();
    EXPECT_EQ(currentId(*e), "id0");
    clock_->advance(0.2);
    flushMain();
    EXPECT_EQ(currentId(*e), status == 1 ? "id1" : "id0");
  }
  Mini_ReachabilityManager::sharedInstance()->setNetworkStatus(0);
}

// Events from a player's own thread are handled on the main thread.
TEST(PlayEngine, EventsFromOtherThreadsReachObserversOnTheMainThread) {
  auto e = PlayEngine::create();
  auto list = songs(1);
  e->setPlayList(&list, 0);
  e->play();
  Watch w;
  std::thread t([&] {
    e->notifyEvent(kPlayEventStateChanged, pf::core::Value());
    e->notifyEvent(kPlayEventError, pf::core::Value(std::string("x")));
  });
  t.join();
  EXPECT_TRUE(w.names.empty());
  flushMain();
  EXPECT_EQ(w.names, (std::vector<std::string>{PlayEngine::kPlayStateChanged, PlayEngine::kPlayError}));
  EXPECT_EQ(w.onMain, (std::vector<bool>{true, true}));
}

// Two library songs in list-cycle mode through the real local player: the
// first ends and the engine goes on with the second.
TEST_F(PlayerTest, EnginePlaysLocalSongsOneAfterTheOther) {
  auto e = PlayEngine::create();
  SongArray list;
  for (int i = 0; i < 2; ++i) {
    auto s = std::make_shared<SongInfo>();
    s->musicId = "local" + std::to_string(i);
    s->musicType = 2;
    s->iPodURL = nrtest::audioFixturePath("tone_short.mp3");
    s->duration = 0.55;
    list.push_back(s);
  }
  e->setPlayList(&list, 0);
  e->setPlayMode(3);
  Watch w;
  e->play();
  EXPECT_EQ(currentId(*e), "local0");
  EXPECT_EQ(e->getPlayState(), kPlayStatePlaying);
  ASSERT_TRUE(playUntil(nullptr, [&] { return currentId(*e) == "local1"; }, 2));
  EXPECT_EQ(e->getPlayState(), kPlayStatePlaying);
  EXPECT_GE(w.count(PlayEngine::kPlayStateChanged), 1);
  EXPECT_EQ(w.count(PlayEngine::kPlayItemChanged), 2);
  e->stop();
  EXPECT_EQ(e->getPlayState(), kPlayStateStopped);
}

// The program's end stops every thread while a streamed song plays: that
// stop is no end of the song, so the engine starts no next song (and no new
// download thread) after the threads were joined, and the player goes with
// the engine.
TEST_F(PlayerTest, TheProgramsEndIsNoEndOfTheStreamedSong) {
  server_.setFile("/song.mp3", longSong());
  auto e = PlayEngine::create();
  SongArray list;
  for (int i = 0; i < 2; ++i) {
    auto s = std::make_shared<SongInfo>();
    s->musicId = "net" + std::to_string(i);
    s->musicType = 0;
    s->url = server_.url("/song.mp3");
    list.push_back(s);
  }
  e->setPlayList(&list, 0);
  e->setPlayMode(3);
  e->play();
  ASSERT_EQ(currentId(*e), "net0");
  // The download runs in real time, the playing on the test's clock.
  for (int i = 0; i < 200 && e->getPlayState() != kPlayStatePlaying; ++i) {
    nrtest::spinFor(std::chrono::milliseconds(10));
    clock_->advance(0.05);
  }
  ASSERT_EQ(e->getPlayState(), kPlayStatePlaying);

  ASSERT_TRUE(pf::core::Thread::stopAndJoinAll().empty());
  for (int i = 0; i < 5; ++i) flushMain();
  EXPECT_EQ(currentId(*e), "net0");
  const auto running = pf::core::Thread::runningNames();
  EXPECT_EQ(std::count(running.begin(), running.end(), std::string("music download")), 0)
      << ::testing::PrintToString(running);
  e.reset();
  EXPECT_TRUE(pf::core::Thread::stopAndJoinAll().empty());
}
