// The registry of the program's threads: every thread started is stopped and
// joined by stopAndJoinAll, the run loops of threads, operations still running,
// threads waiting for the main thread and threads started meanwhile included.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Signal.h"
#include "pf/core/MainThread.h"
#include "pf/core/OperationQueue.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"

using namespace pf::core;

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Set by the destructor of a thread-local object: it runs only after the
// thread's body has returned, as the thread itself ends, so seeing it set
// after stopAndJoinAll shows the thread was joined, not only told. The end is
// made slow on purpose, so that a registry that does not join is caught.
struct EndMark {
  std::atomic<bool>* flag = nullptr;
  ~EndMark() {
    if (!flag) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    flag->store(true);
  }
};
thread_local EndMark endMark;

TEST(ThreadRegistry, ThreadsTurningTheirLoopUntilStoppedAreStoppedAndJoined) {
  std::atomic<bool> ended1{false}, ended2{false};
  nrtest::Signal running1, running2;
  auto loopUntilStopped = [](std::atomic<bool>* ended, nrtest::Signal* running) {
    return [ended, running] {
      endMark.flag = ended;
      RunLoop::current()->perform([running] { running->set(); });
      RunLoop::current()->run();
    };
  };
  auto first = Thread::start("registry loop 1", loopUntilStopped(&ended1, &running1));
  Thread::start("registry loop 2", loopUntilStopped(&ended2, &running2));
  ASSERT_TRUE(running1.wait());
  ASSERT_TRUE(running2.wait());
  EXPECT_TRUE(contains(Thread::runningNames(), "registry loop 1"));

  const auto left = Thread::stopAndJoinAll();
  EXPECT_FALSE(contains(left, "registry loop 1"));
  EXPECT_FALSE(contains(left, "registry loop 2"));
  EXPECT_TRUE(ended1.load());
  EXPECT_TRUE(ended2.load());
  EXPECT_TRUE(first->isFinished());
  EXPECT_FALSE(contains(Thread::runningNames(), "registry loop 1"));
  EXPECT_FALSE(Thread::stopRequested());
}

TEST(ThreadRegistry, AThreadWaitingForTheMainThreadEndsWhileMainJoins) {
  std::atomic<bool> ended{false};
  std::atomic<bool> deliveredOnMain{false};
  nrtest::Signal waiting, stopAsked;
  Thread::spawn(
      "registry waits on main",
      [&] {
        endMark.flag = &ended;
        // Waits until the stop is asked, then needs the main thread once more
        // (a decoder handing its last frame): a join that does not turn the
        // main loop would wait forever.
        waiting.set();
        stopAsked.wait();
        performOnMainThreadAndWait([&] { deliveredOnMain = isMainThread(); });
      },
      [&] { stopAsked.set(); });
  ASSERT_TRUE(waiting.wait());
  const auto left = Thread::stopAndJoinAll();
  EXPECT_FALSE(contains(left, "registry waits on main"));
  EXPECT_TRUE(deliveredOnMain.load());
  EXPECT_TRUE(ended.load());
}

// Turns its worker's run loop until it is cancelled.
class UntilCancelled : public Operation {
 public:
  explicit UntilCancelled(std::atomic<bool>* ended) : ended_(ended) {}
  void main() override {
    endMark.flag = ended_;
    entered.set();
    while (!isCancelled()) RunLoop::current()->runFor(0.05);
    sawCancel = true;
  }
  nrtest::Signal entered;
  std::atomic<bool> sawCancel{false};

 private:
  std::atomic<bool>* ended_;
};

TEST(ThreadRegistry, AnOperationStillRunningIsCancelledAndItsWorkerJoined) {
  auto queue = std::make_shared<OperationQueue>();
  queue->setName("registry queue");
  std::atomic<bool> ended{false};
  auto op = std::make_shared<UntilCancelled>(&ended);
  queue->addOperation(op);
  ASSERT_TRUE(op->entered.wait());
  const auto left = Thread::stopAndJoinAll();
  EXPECT_FALSE(contains(left, "registry queue"));
  EXPECT_TRUE(op->sawCancel.load());
  EXPECT_TRUE(ended.load());
  EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(ThreadRegistry, ThreadsStartedWhileStoppingAreJoinedToo) {
  std::atomic<bool> childEnded{false};
  nrtest::Signal running, stopAsked;
  Thread::spawn(
      "registry parent",
      [&] {
        running.set();
        stopAsked.wait();
        EXPECT_TRUE(Thread::stopRequested());
        // A last piece of work handed to a thread of its own as the program ends.
        Thread::start("registry child", [&] {
          endMark.flag = &childEnded;
          RunLoop::current()->run();  // until it is asked to stop
        });
      },
      [&] { stopAsked.set(); });
  ASSERT_TRUE(running.wait());
  const auto left = Thread::stopAndJoinAll();
  EXPECT_FALSE(contains(left, "registry child"));
  EXPECT_TRUE(childEnded.load());
}

TEST(ThreadRegistry, AThreadThatDoesNotStopIsNamedAfterTheLimitAndJoinedLater) {
  nrtest::Signal running, release;
  Thread::spawn("registry stubborn", [&] {
    running.set();
    release.wait();
  });
  ASSERT_TRUE(running.wait());
  // No time allowed: the running thread is named, not waited for.
  EXPECT_TRUE(contains(Thread::stopAndJoinAll(0), "registry stubborn"));
  EXPECT_TRUE(contains(Thread::runningNames(), "registry stubborn"));
  EXPECT_FALSE(Thread::stopRequested());
  release.set();
  EXPECT_FALSE(contains(Thread::stopAndJoinAll(), "registry stubborn"));
  EXPECT_FALSE(contains(Thread::runningNames(), "registry stubborn"));
}

}  // namespace
