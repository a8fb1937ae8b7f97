/*
 * Exercises timers by moving a virtual clock by hand, so that firing times can be compared exactly
 * and no test waits for real seconds. A timer fires on the run loop of the thread that scheduled
 * it, and advance() returns after the due firings, with the clock reading each fire date in turn.
 * Worker tests therefore signal that their loop is turning before the clock moves. The last test
 * uses the real clock instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Signal.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"
#include "pf/core/Timer.h"

using namespace pf::core;

namespace {

class TimerTest : public ::testing::Test {
 protected:
  // The order of these three members matters: the scope installs the clock made above it, and the
  // start is read from that same clock.
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(Date{1'000'000.0});
  ScopedClock scope{clock};
  double start = clock->now().secondsSince1970;

  std::vector<double> offsetsOf(const std::vector<double>& dates) const {
    std::vector<double> out;
    for (double d : dates) out.push_back(d - start);
    return out;
  }
};

TEST_F(TimerTest, RepeatingTimerFiresAtExactVirtualTimes) {
  std::vector<double> seen;
  auto t = Timer::scheduled(60, true, [&](Timer&) { seen.push_back(now().secondsSince1970); });

  clock->advance(59.5);
  EXPECT_TRUE(seen.empty());
  clock->advance(0.5);
  EXPECT_EQ(offsetsOf(seen), (std::vector<double>{60}));
  // One advance across three due dates fires at 120, 180 and 240, not three times at 240. The next
  // date is then 300.
  clock->advance(180);
  EXPECT_EQ(offsetsOf(seen), (std::vector<double>{60, 120, 180, 240}));
  EXPECT_EQ(t->fireDate().secondsSince1970 - start, 300);
  t->invalidate();
  clock->advance(600);
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(TimerTest, AdvancingThreeIntervalsFiresThreeTimes) {
  std::vector<double> seen;
  auto t = Timer::scheduled(60, true, [&](Timer&) { seen.push_back(now().secondsSince1970); });
  clock->advance(180);
  EXPECT_EQ(offsetsOf(seen), (std::vector<double>{60, 120, 180}));
  t->invalidate();
}

TEST_F(TimerTest, TimersOfOneLoopFireInTimeOrder) {
  std::vector<std::pair<char, double>> seen;
  auto a = Timer::scheduled(30, true, [&](Timer&) { seen.emplace_back('a', now().secondsSince1970 - start); });
  auto b = Timer::scheduled(45, false, [&](Timer&) { seen.emplace_back('b', now().secondsSince1970 - start); });
  clock->advance(90);
  std::vector<std::pair<char, double>> want{{'a', 30}, {'b', 45}, {'a', 60}, {'a', 90}};
  EXPECT_EQ(seen, want);
  a->invalidate();
}

TEST_F(TimerTest, OneShotFiresOnceAndCanBeInvalidated) {
  int fired = 0;
  auto t = Timer::scheduled(10, false, [&](Timer&) { ++fired; });
  clock->advance(10);
  clock->advance(100);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(t->isValid());

  int cancelled = 0;
  auto u = Timer::scheduled(10, false, [&](Timer&) { ++cancelled; });
  clock->advance(5);
  u->invalidate();
  clock->advance(100);
  EXPECT_EQ(cancelled, 0);
}

TEST_F(TimerTest, InvalidatedOrFinishedTimerReleasesWhatItHeld) {
  auto target = std::make_shared<int>(1);
  std::weak_ptr<int> watch = target;
  auto repeating = Timer::scheduled(1, true, [target](Timer&) {});
  target.reset();
  clock->advance(3);
  // A repeating timer keeps its callback, and so the captured target, between firings.
  // Invalidating releases it at once, although the timer object itself is still held.
  EXPECT_FALSE(watch.expired());
  repeating->invalidate();
  EXPECT_TRUE(watch.expired());

  auto other = std::make_shared<int>(2);
  std::weak_ptr<int> watchOther = other;
  auto oneShot = Timer::scheduled(1, false, [other](Timer&) {});
  other.reset();
  clock->advance(1);
  EXPECT_TRUE(watchOther.expired());  // `oneShot` is still held here, its callback is not
}

TEST_F(TimerTest, InvalidateInsideCallbackStopsRepeating) {
  int fired = 0;
  auto t = Timer::scheduled(1, true, [&](Timer& self) {
    // The second firing, at 2 seconds, ends the timer, so the remaining 8 seconds of the advance
    // add nothing.
    if (++fired == 2) self.invalidate();
  });
  clock->advance(10);
  EXPECT_EQ(fired, 2);
}

TEST_F(TimerTest, SetFireDateMovesTheSchedule) {
  std::vector<double> seen;
  auto t = Timer::scheduled(60, true, [&](Timer&) { seen.push_back(now().secondsSince1970); });
  // Later firings count from the moved date: 10, then 10 + 60 = 70. The next, 130, lies beyond the
  // advance to 75.
  t->setFireDate(Date{start + 10});
  clock->advance(75);
  EXPECT_EQ(offsetsOf(seen), (std::vector<double>{10, 70}));
  t->invalidate();
}

TEST_F(TimerTest, ManualFireKeepsRepeatingScheduleAndEndsOneShot) {
  int repeats = 0, once = 0;
  auto r = Timer::scheduled(60, true, [&](Timer&) { ++repeats; });
  auto o = Timer::scheduled(60, false, [&](Timer&) { ++once; });
  // Firing by hand leaves the repeating timer due at 60, hence two calls in the end. It uses up
  // the one-shot, which stays silent at 60.
  r->fire();
  o->fire();
  EXPECT_EQ(repeats, 1);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(o->isValid());
  clock->advance(60);
  EXPECT_EQ(repeats, 2);
  EXPECT_EQ(once, 1);
  r->invalidate();
}

// A worker turning its loop until stopped: its timer fires on the worker,
// with the clock reading the exact fire dates, and advance() waits for it.
TEST_F(TimerTest, WorkerLoopTimerFiresAtExactTimesDuringAdvance) {
  // Guards the list, which the worker's callback appends to and the test thread reads.
  std::mutex m;
  std::vector<double> seen;
  nrtest::Signal running;
  std::shared_ptr<Timer> timer;
  auto worker = Thread::start("timer-worker", [&] {
    timer = Timer::scheduled(1, true, [&](Timer&) {
      std::lock_guard<std::mutex> g(m);
      seen.push_back(now().secondsSince1970);
    });
    // Runs only once the loop turns, when the timer is already scheduled. Advancing earlier could
    // shift its first date away from 1.
    RunLoop::current()->perform([&] { running.set(); });
    RunLoop::current()->run();
    timer->invalidate();
  });
  ASSERT_TRUE(running.wait());
  clock->advance(3);
  {
    std::lock_guard<std::mutex> g(m);
    EXPECT_EQ(offsetsOf(seen), (std::vector<double>{1, 2, 3}));
  }
  // The worker uses this test's locals by reference, so it has to finish before they go out of
  // scope.
  worker->runLoop()->stop();
  worker->waitUntilFinished();
}

// A worker turning its loop in 0.05-second slices: each slice ends when
// virtual time passes its end, and a repeating timer misses no occurrence
// even when the worker is between slices while time moves.
TEST_F(TimerTest, WorkerSlicesEndWhenVirtualTimeAdvances) {
  std::atomic<int> fired{0};
  std::atomic<int> slices{0};
  nrtest::Signal inSlice, done;
  auto worker = Thread::start("slice-worker", [&] {
    auto t = Timer::scheduled(1, true, [&](Timer&) {
      // The clock comes to rest at 3, so a slice ending later than that would not reach its limit
      // without this stop.
      if (++fired == 3) RunLoop::current()->stop();  // done: end the slice at once
    });
    RunLoop::current()->perform([&] { inSlice.set(); });
    while (fired.load() < 3) {
      RunLoop::current()->runFor(0.05);
      ++slices;
    }
    t->invalidate();
    done.set();
  });
  ASSERT_TRUE(inSlice.wait());
  EXPECT_EQ(slices.load(), 0);  // the virtual clock stands still: the first slice is still running
  clock->advance(3);
  ASSERT_TRUE(done.wait());
  EXPECT_EQ(fired.load(), 3);
  // How many slices fit into the advance depends on thread scheduling, so just the lower bound is
  // certain.
  EXPECT_GE(slices.load(), 1);
  worker->waitUntilFinished();
}

TEST(RealClockTimer, ShortTimerFiresOnTheRealClock) {
  ASSERT_FALSE(Clock::current()->isVirtual());
  bool fired = false;
  auto t = Timer::scheduled(0.002, false, [&](Timer&) {
    fired = true;
    RunLoop::current()->stop();
  });
  // The 20-second limit keeps a timer that fails to fire from hanging the test: runUntil would
  // then return true.
  Date limit{now().secondsSince1970 + 20};
  EXPECT_FALSE(RunLoop::current()->runUntil(limit));  // ended by stop(), not by the limit
  EXPECT_TRUE(fired);
}

}  // namespace
