/*
 * Operations are run by a queue on worker threads under checks of its limit, priorities,
 * cancellation and lifetime. Tests with a limit of one usually park an operation in the only
 * place, line up others behind it, then release or cancel it and wait for the queue to drain. The
 * helper operations report that they have started through a Signal, so tests wait for a real event
 * rather than for time to pass. What a worker writes is read through atomics, under a mutex, or
 * after the wait for completion.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Signal.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/OperationQueue.h"
#include "pf/core/RunLoop.h"
#include "../../support/hang_guard.h"

using namespace pf::core;

namespace {

// An operation that turns its own run loop in 0.05-second slices until it is
// cancelled or released, like a command handler.
class SlicingOperation : public Operation {
 public:
  std::atomic<bool> release{false};
  // Tells an operation that really ran from one that was finished by cancellation before it
  // started.
  std::atomic<bool> mainCalled{false};
  nrtest::Signal entered;

  void main() override {
    mainCalled = true;
    entered.set();
    while (!isCancelled() && !release.load()) RunLoop::current()->runFor(0.05);
  }
};

// Lets a running SlicingOperation end: the flag, and a stop of its current slice.
void releaseGate(SlicingOperation& op) {
  // Set before the stop, so that the loop in main sees it once the stopped slice returns.
  op.release = true;
  if (auto loop = op.runLoop()) loop->stop();
}

// Logs its name when run, so the log shows the order in which operations were started. The mutex
// and the log are held by reference and must outlive the operation.
class RecordingOperation : public Operation {
 public:
  RecordingOperation(std::string name, std::mutex& m, std::vector<std::string>& log)
      : name_(std::move(name)), m_(m), log_(log) {}
  void main() override {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back(name_);
  }

 private:
  std::string name_;
  std::mutex& m_;
  std::vector<std::string>& log_;
};

class OperationQueueTest : public ::testing::Test {
 protected:
  // The virtual clock stands still: slices end only by stop or cancel.
  ScopedClock scope{std::make_shared<VirtualClock>()};
};

// Ten operations block until opened, so as many as the queue allows pile up at the same time. The
// highest number seen must then be exactly three: more breaks the limit, fewer leaves places
// unused.
TEST_F(OperationQueueTest, NeverRunsMoreThanItsMaximum) {
  OperationQueue queue;
  queue.setMaxConcurrentOperationCount(3);
  std::atomic<int> current{0}, highest{0}, entered{0};
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  for (int i = 0; i < 10; ++i) {
    queue.addOperation([&] {
      int now = ++current;
      int seen = highest.load();
      // Raises the maximum without a lock. If another thread changed highest meanwhile, the failed
      // exchange reloads seen and the comparison is made again, so a smaller count never
      // overwrites a larger one.
      while (now > seen && !highest.compare_exchange_weak(seen, now)) {
      }
      ++entered;
      cv.notify_all();
      {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return open; });
      }
      --current;
    });
  }
  {
    std::unique_lock<std::mutex> lk(m);
    ASSERT_TRUE(cv.wait_for(lk, nrtest::kHangGuard, [&] { return entered.load() >= 3; }));
    // The count includes running operations as well as waiting ones: three running and seven
    // waiting.
    EXPECT_EQ(queue.operationCount(), 10u);
    // Changed under the mutex that guards the waiters' predicate, so none of them can miss it
    // between its check and its sleep.
    open = true;
  }
  cv.notify_all();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(highest.load(), 3);
  EXPECT_EQ(entered.load(), 10);
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationQueueTest, DefaultHasNoLimitOfItsOwn) {
  OperationQueue queue;
  EXPECT_EQ(queue.maxConcurrentOperationCount(), OperationQueue::kDefaultMaxConcurrentOperationCount);
  std::vector<std::shared_ptr<SlicingOperation>> ops;
  for (int i = 0; i < 8; ++i) {
    ops.push_back(std::make_shared<SlicingOperation>());
    queue.addOperation(ops.back());
  }
  // None of the operations ends on its own, so all eight signals can arrive only if no operation
  // has to wait for another's place.
  for (auto& op : ops) ASSERT_TRUE(op->entered.wait());  // all eight running at once
  queue.cancelAllOperations();
  queue.waitUntilAllOperationsAreFinished();
}

// One place and three operations put the first in main and leave two waiting. A cancelled
// operation counts as finished in both cases, but only the first has entered main.
TEST_F(OperationQueueTest, CancelAllCancelsWaitingAndRunningOperations) {
  OperationQueue queue;
  queue.setMaxConcurrentOperationCount(1);
  auto running = std::make_shared<SlicingOperation>();
  auto waiting1 = std::make_shared<SlicingOperation>();
  auto waiting2 = std::make_shared<SlicingOperation>();
  queue.addOperation(running);
  queue.addOperation(waiting1);
  queue.addOperation(waiting2);
  ASSERT_TRUE(running->entered.wait());
  EXPECT_TRUE(running->isExecuting());
  EXPECT_EQ(queue.operationCount(), 3u);

  queue.cancelAllOperations();
  // Returns although the waiting operations never ran, since cancelled ones still leave the queue
  // as finished.
  queue.waitUntilAllOperationsAreFinished();
  for (auto* op : {running.get(), waiting1.get(), waiting2.get()}) {
    EXPECT_TRUE(op->isCancelled());
    EXPECT_TRUE(op->isFinished());
    EXPECT_FALSE(op->isExecuting());
  }
  EXPECT_TRUE(running->mainCalled);
  EXPECT_FALSE(waiting1->mainCalled);  // cancelled before it started: finished without main()
  EXPECT_FALSE(waiting2->mainCalled);
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationQueueTest, HigherPriorityStartsFirstAndFifoWithinAPriority) {
  OperationQueue queue;
  queue.setMaxConcurrentOperationCount(1);
  auto gate = std::make_shared<SlicingOperation>();
  queue.addOperation(gate);
  // The gate must hold the only place before the others are added; otherwise one of them could
  // start before the rest were there to be ordered.
  ASSERT_TRUE(gate->entered.wait());

  std::mutex m;
  std::vector<std::string> log;
  struct Case {
    const char* name;
    int priority;
  };
  // Added in mixed order, with the two normal ones apart, so the expected log cannot result from
  // insertion order alone.
  for (Case c : {Case{"low", Operation::kLow}, Case{"normal-1", Operation::kNormal}, Case{"high", Operation::kHigh},
                 Case{"normal-2", Operation::kNormal}, Case{"very-high", Operation::kVeryHigh},
                 Case{"very-low", Operation::kVeryLow}}) {
    auto op = std::make_shared<RecordingOperation>(c.name, m, log);
    op->setQueuePriority(c.priority);
    queue.addOperation(op);
  }
  releaseGate(*gate);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(log, (std::vector<std::string>{"very-high", "high", "normal-1", "normal-2", "low", "very-low"}));
}

TEST_F(OperationQueueTest, EachOperationRunsOnAWorkerWithItsOwnRunLoop) {
  OperationQueue queue;
  std::mutex m;
  // Holding the loops by shared_ptr keeps both alive, so different pointers really mean two loops
  // and not one address used twice.
  std::vector<std::shared_ptr<RunLoop>> loops;
  std::vector<bool> onMain;
  for (int i = 0; i < 2; ++i)
    queue.addOperation([&] {
      std::lock_guard<std::mutex> g(m);
      loops.push_back(RunLoop::current());
      onMain.push_back(isMainThread());
    });
  queue.waitUntilAllOperationsAreFinished();
  ASSERT_EQ(loops.size(), 2u);
  EXPECT_NE(loops[0], loops[1]);
  EXPECT_NE(loops[0], RunLoop::main());
  EXPECT_EQ(onMain, (std::vector<bool>{false, false}));
}

// An operation that finishes itself later, from another thread, after
// start() has returned: it keeps its place in the queue until then.
class SelfFinishingOperation : public Operation {
 public:
  nrtest::Signal started;
  // Marks the operation as one whose end is not tied to the return of start.
  bool isConcurrent() const override { return true; }
  // Replaces the usual start and does not call main. It only marks the operation as executing, so
  // the worker is free while the operation remains unfinished.
  void start() override {
    setExecuting(true);
    started.set();
  }
  // Called by the test from outside. Setting finished is what gives up the place in the queue.
  void complete() {
    setExecuting(false);
    setFinished(true);
  }
};

TEST_F(OperationQueueTest, ConcurrentOperationHoldsItsPlaceUntilItFinishesItself) {
  OperationQueue queue;
  queue.setMaxConcurrentOperationCount(1);
  auto first = std::make_shared<SelfFinishingOperation>();
  auto second = std::make_shared<SelfFinishingOperation>();
  queue.addOperation(first);
  queue.addOperation(second);
  ASSERT_TRUE(first->started.wait());
  // start of the first has been entered, yet the second must still wait, because the limit counts
  // unfinished operations and not busy threads.
  EXPECT_FALSE(second->started.isSet());
  EXPECT_EQ(queue.operationCount(), 2u);
  first->complete();
  ASSERT_TRUE(second->started.wait());
  // The first has left the count by the time the second starts, so only the second remains.
  EXPECT_EQ(queue.operationCount(), 1u);
  second->complete();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationQueueTest, PrioritiesAreKeptAndAnOperationIsQueuedOnce) {
  auto op = std::make_shared<SlicingOperation>();
  EXPECT_EQ(op->queuePriority(), Operation::kNormal);
  op->setQueuePriority(Operation::kHigh);
  op->setThreadPriority(0.8);
  EXPECT_EQ(op->queuePriority(), Operation::kHigh);
  EXPECT_DOUBLE_EQ(op->threadPriority(), 0.8);

  OperationQueue queue;
  queue.addOperation(op);
  // Adding the same operation again while it is in the queue has no effect, so the count below is
  // one.
  queue.addOperation(op);
  ASSERT_TRUE(op->entered.wait());
  EXPECT_EQ(queue.operationCount(), 1u);
  // Cancelling ends the slicing loop in main; nothing else would, since release is never set here.
  op->cancel();
  op->waitUntilFinished();
  queue.waitUntilAllOperationsAreFinished();
  queue.addOperation(op);  // finished: not queued again
  EXPECT_EQ(queue.operationCount(), 0u);
}

// The queue object goes out of scope while the gate still occupies its only place, so both
// counting operations are left waiting. They must run all the same once the gate is released.
TEST_F(OperationQueueTest, DroppedQueueStillRunsWhatItHolds) {
  std::atomic<int> ran{0};
  auto gate = std::make_shared<SlicingOperation>();
  std::shared_ptr<Operation> last;
  {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    queue.addOperation(gate);
    queue.addOperation([&] { ++ran; });
    // addOperation returns the operation made from the closure, which gives the test something to
    // wait on after the queue is gone.
    last = queue.addOperation([&] { ++ran; });
  }
  ASSERT_TRUE(gate->entered.wait());
  releaseGate(*gate);
  // Waiting for the last one is enough: with one place and equal priority they run in order, so
  // the other increment has already happened.
  last->waitUntilFinished();
  EXPECT_EQ(ran.load(), 2);
}

}  // namespace
