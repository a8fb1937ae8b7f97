#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Signal.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"
#include "pf/core/Timer.h"

using namespace pf::core;

namespace {

// Turns the main run loop until `done` is set by a closure posted to it.
void runMainUntil(const bool& done) {
  while (!done) ASSERT_TRUE(RunLoop::main()->runOnce(RunLoop::distantFuture()));
}

TEST(MainThread, PerformAndWaitFromWorkerDeliversBeforeTheWorkerGoesOn) {
  std::vector<std::string> events;  // written on main only
  bool ranOnMain = false;
  bool sawDelivery = false;
  bool finished = false;
  auto worker = Thread::start("waiter", [&] {
    performOnMainThreadAndWait([&] {
      ranOnMain = isMainThread();
      events.push_back("delivered");
    });
    // The closure has run: what it wrote is visible here, before we go on.
    sawDelivery = !events.empty() && events.back() == "delivered";
    performOnMainThread([&] {
      events.push_back("worker went on");
      finished = true;
    });
  });
  runMainUntil(finished);
  worker->waitUntilFinished();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(sawDelivery);
  EXPECT_EQ(events, (std::vector<std::string>{"delivered", "worker went on"}));
}

TEST(MainThread, PerformAndWaitOnMainRunsInline) {
  bool ran = false;
  performOnMainThreadAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);
  performOnMainThread([&] { ran = false; }, true);
  EXPECT_FALSE(ran);
}

TEST(MainThread, AsyncPerformOnMainRunsOnALaterTurnInOrder) {
  ScopedClock scope(std::make_shared<VirtualClock>());
  std::vector<int> order;
  performOnMainThread([&] { order.push_back(1); });
  performOnMainThread([&] { order.push_back(2); }, false);
  EXPECT_TRUE(order.empty());
  RunLoop::main()->runFor(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MainThread, WorkerWaitingOnMainDuringAdvanceDoesNotDeadlock) {
  // A timer on a worker performs on main and waits while the main thread is
  // inside advance(): advance serves main's closures while it waits.
  auto clock = std::make_shared<VirtualClock>();
  ScopedClock scope(clock);
  nrtest::Signal running;
  std::vector<double> deliveredAt;
  std::shared_ptr<Timer> timer;
  auto worker = Thread::start("timer-to-main", [&] {
    timer = Timer::scheduled(2, true, [&](Timer&) {
      performOnMainThreadAndWait([&] { deliveredAt.push_back(clock->monotonic()); });
    });
    RunLoop::current()->perform([&] { running.set(); });
    RunLoop::current()->run();
    timer->invalidate();
  });
  ASSERT_TRUE(running.wait());
  clock->advance(4);
  EXPECT_EQ(deliveredAt, (std::vector<double>{2, 4}));
  worker->runLoop()->stop();
  worker->waitUntilFinished();
}

}  // namespace
