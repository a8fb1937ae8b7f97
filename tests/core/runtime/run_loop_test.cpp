#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Signal.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"
#include "pf/core/Timer.h"

using namespace pf::core;

namespace {

TEST(RunLoop, EachThreadHasItsOwnLoopAndTheTestThreadOwnsMain) {
  EXPECT_TRUE(isMainThread());
  EXPECT_EQ(RunLoop::current(), RunLoop::main());
  EXPECT_TRUE(RunLoop::main()->isCurrent());

  std::shared_ptr<RunLoop> seen;
  bool workerIsMain = true;
  auto t = Thread::start("loop-owner", [&] {
    seen = RunLoop::current();
    workerIsMain = isMainThread();
  });
  t->waitUntilFinished();
  EXPECT_EQ(seen, t->runLoop());
  EXPECT_NE(seen, RunLoop::main());
  EXPECT_FALSE(workerIsMain);
  EXPECT_FALSE(seen->isCurrent());
}

TEST(RunLoop, PostedClosuresRunInOrderOnTheOwningThread) {
  ScopedClock scope(std::make_shared<VirtualClock>());
  std::vector<int> order;
  auto loop = RunLoop::current();
  loop->perform([&] { order.push_back(1); });
  loop->perform([&] {
    order.push_back(2);
    loop->perform([&] { order.push_back(4); });  // posted during a turn: a later turn
  });
  loop->perform([&] { order.push_back(3); });
  EXPECT_TRUE(loop->runFor(0));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  loop->runFor(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(RunLoop, StopFromAnotherThreadEndsRun) {
  nrtest::Signal ended;
  std::shared_ptr<RunLoop> loop;
  nrtest::Signal running;
  auto t = Thread::start("stopped", [&] {
    RunLoop::current()->perform([&] { running.set(); });
    RunLoop::current()->run();
    ended.set();
  });
  ASSERT_TRUE(running.wait());
  EXPECT_TRUE(t->runLoop()->isRunning());
  t->runLoop()->stop();
  EXPECT_TRUE(ended.wait());
  t->waitUntilFinished();
}

TEST(RunLoop, StopBeforeRunEndsTheNextRunOnly) {
  ScopedClock scope(std::make_shared<VirtualClock>());
  auto loop = RunLoop::current();
  loop->stop();
  EXPECT_FALSE(loop->runUntil(RunLoop::distantFuture()));
  // The stop was used up: this run ends by its (already reached) limit.
  EXPECT_TRUE(loop->runFor(0));
}

TEST(RunLoop, StopInsideNestedRunEndsOnlyTheInnerRun) {
  ScopedClock scope(std::make_shared<VirtualClock>());
  auto loop = RunLoop::current();
  std::vector<std::string> steps;
  loop->perform([&] {
    loop->perform([&] {
      steps.push_back("inner closure");
      loop->stop();
    });
    bool timedOut = loop->runUntil(RunLoop::distantFuture());
    steps.push_back(timedOut ? "inner timed out" : "inner stopped");
    loop->perform([&] { loop->stop(); });
  });
  EXPECT_FALSE(loop->runUntil(RunLoop::distantFuture()));
  EXPECT_EQ(steps, (std::vector<std::string>{"inner closure", "inner stopped"}));
}

TEST(RunLoop, RunOnceReturnsAfterHandlingSomething) {
  ScopedClock scope(std::make_shared<VirtualClock>());
  auto loop = RunLoop::current();
  // Nothing pending and the limit already passed: nothing handled.
  EXPECT_FALSE(loop->runOnce(now()));

  bool ran = false;
  auto t = Thread::start("poster", [&] { loop->perform([&] { ran = true; }); });
  // The virtual clock never reaches the limit: only the posted closure ends the wait.
  EXPECT_TRUE(loop->runOnce(RunLoop::distantFuture()));
  EXPECT_TRUE(ran);
  t->waitUntilFinished();
}

TEST(RunLoop, WatchedDescriptorCallsBackOnTheLoop) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto loop = RunLoop::current();
  std::string got;
  int id = loop->addFdSource(fds[0], POLLIN, [&](short revents) {
    char buf[16];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  });
  auto t = Thread::start("writer", [&] { ASSERT_EQ(::write(fds[1], "ping", 4), 4); });
  while (got.size() < 4) ASSERT_TRUE(loop->runOnce(RunLoop::distantFuture()));
  EXPECT_EQ(got, "ping");
  loop->removeFdSource(id);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  loop->runFor(0);
  EXPECT_EQ(got, "ping");  // no longer watched
  t->waitUntilFinished();
  ::close(fds[0]);
  ::close(fds[1]);
}

// Loops come into being on other threads while the clock moves: the advance
// walks every loop in the registry at that moment, including one whose
// owner is still being set up. Each new loop's timer fires once virtual time
// reaches it. (ThreadSanitizer watches the registry hand-over.)
TEST(RunLoop, LoopsMadeWhileTheVirtualClockAdvancesEachFireTheirTimer) {
  auto clock = std::make_shared<VirtualClock>();
  ScopedClock scope(clock);
  constexpr int kRounds = 40;
  constexpr int kThreadsPerRound = 4;
  std::atomic<int> fired{0};
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> scheduled{0};
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<RunLoop>> loops(kThreadsPerRound);
    for (int i = 0; i < kThreadsPerRound; ++i) {
      threads.emplace_back([&, i] {
        auto loop = RunLoop::current();
        loops[static_cast<std::size_t>(i)] = loop;
        auto timer = Timer::scheduled(0.01, false, [&](Timer&) {
          ++fired;
          loop->stop();
        });
        ++scheduled;
        loop->run();
      });
    }
    // The clock moves while the threads make their loops; it keeps moving
    // until each timer was scheduled and has fired.
    for (int step = 0; step < 100000 && (scheduled.load() < kThreadsPerRound ||
                                          fired.load() < (round + 1) * kThreadsPerRound);
         ++step) {
      clock->advance(0.01);
      std::this_thread::yield();
    }
    // A loop whose timer never fired would keep its thread: end it so that
    // the failure is reported instead of hanging.
    if (fired.load() < (round + 1) * kThreadsPerRound)
      for (auto& l : loops)
        if (l) l->stop();
    for (auto& t : threads) t.join();
    ASSERT_EQ(fired.load(), (round + 1) * kThreadsPerRound) << "round " << round;
  }
}

TEST(Thread, DetachedThreadHasNameAndFinishes) {
  std::string inside;
  auto t = Thread::start("named-worker", [&] { inside = Thread::currentName(); });
  EXPECT_EQ(t->name(), "named-worker");
  t->waitUntilFinished();
  EXPECT_TRUE(t->isFinished());
  EXPECT_EQ(inside, "named-worker");
  EXPECT_EQ(Thread::currentName(), "main");
}

}  // namespace
