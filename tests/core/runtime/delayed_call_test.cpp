/*
 * Delayed calls are run on a virtual clock, so delays pass only when a test calls advance, and due
 * calls run inside that call. Each call is scheduled under a target, either a shared object or a
 * plain address, and cancelling works on all pending calls of that target.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pf/core/Clock.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/Object.h"

using namespace pf::core;

namespace {

class DelayedCallTest : public ::testing::Test {
 protected:
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
  // Declared after clock because members are initialised in order and this one takes the clock.
  ScopedClock scope{clock};
};

TEST_F(DelayedCallTest, FiresOnceAfterTheDelay) {
  auto target = std::make_shared<Object>();
  int calls = 0;
  performAfterDelay(target, [&] { ++calls; }, 5);
  // 4.5 of the 5 seconds pass without a call; the next 0.5 reaches the due time exactly, which is
  // enough to fire.
  clock->advance(4.5);
  EXPECT_EQ(calls, 0);
  clock->advance(0.5);
  EXPECT_EQ(calls, 1);
  clock->advance(100);
  EXPECT_EQ(calls, 1);
}

TEST_F(DelayedCallTest, CancelRemovesEveryPendingCallOfThatTargetOnly) {
  auto a = std::make_shared<Object>();
  auto b = std::make_shared<Object>();
  std::vector<std::string> calls;
  performAfterDelay(a, [&] { calls.push_back("a1"); }, 1);
  performAfterDelay(a, [&] { calls.push_back("a2"); }, 2);
  performAfterDelay(b, [&] { calls.push_back("b"); }, 3);
  cancelPreviousPerformRequests(a);
  // Passes all three due times, so only cancellation can account for a1 and a2 being absent.
  clock->advance(10);
  EXPECT_EQ(calls, (std::vector<std::string>{"b"}));

  // Cancelling again, or a target with nothing pending, is harmless; the
  // target can schedule again afterwards.
  cancelPreviousPerformRequests(a);
  performAfterDelay(a, [&] { calls.push_back("a3"); }, 1);
  clock->advance(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "a3"}));
}

TEST_F(DelayedCallTest, CallOfADeadTargetIsSkippedAndTheTargetIsNotRetained) {
  auto target = std::make_shared<Object>();
  std::weak_ptr<Object> watch = target;
  int calls = 0;
  // The closure captures only calls, so the local shared_ptr is the sole strong reference a test
  // can see dropped.
  performAfterDelay(target, [&] { ++calls; }, 1);
  target.reset();
  EXPECT_TRUE(watch.expired());
  clock->advance(2);
  EXPECT_EQ(calls, 0);
}

TEST_F(DelayedCallTest, OpaqueKeysGroupCalls) {
  int owner1 = 0, owner2 = 0;
  int calls1 = 0, calls2 = 0;
  // Two distinct addresses serve as keys; the integers behind them are never read.
  performAfterDelay(&owner1, [&] { ++calls1; }, 0.3);
  performAfterDelay(&owner2, [&] { ++calls2; }, 0.3);
  cancelPreviousPerformRequests(&owner1);
  clock->advance(1);
  EXPECT_EQ(calls1, 0);
  EXPECT_EQ(calls2, 1);
}

TEST_F(DelayedCallTest, CancelFromInsideAnEarlierCall) {
  // A single-tap report cancelled by the next touch: the cancel runs inside
  // another delayed call of the same target.
  auto target = std::make_shared<Object>();
  std::vector<int> calls;
  performAfterDelay(target, [&] {
    calls.push_back(1);
    cancelPreviousPerformRequests(target);
  }, 1);
  performAfterDelay(target, [&] { calls.push_back(2); }, 2);
  // Both calls fall due within this one advance, so the cancel at 1 second must also stop the call
  // at 2 seconds that the same advance would otherwise reach.
  clock->advance(5);
  EXPECT_EQ(calls, (std::vector<int>{1}));
}

}  // namespace
