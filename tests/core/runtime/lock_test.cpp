/*
 * Checks that recursive locks are found by name or by object. A thread may take a lock it already
 * holds, another thread may not, and an object's lock does not keep the object alive.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "Signal.h"
#include "pf/core/Lock.h"
#include "pf/core/Object.h"
#include "pf/core/Thread.h"

using namespace pf::core;

namespace {

TEST(NamedLock, SameNameSameLockAndRecursive) {
  auto a = namedLock("DEALWITHERROR");
  // The name is assembled at run time, so the match must come from its text, not its address.
  EXPECT_EQ(a, namedLock(std::string("DEAL") + "WITHERROR"));
  EXPECT_NE(a, namedLock("isExecuting"));
  Synchronized outer("DEALWITHERROR");
  Synchronized inner("DEALWITHERROR");  // the same thread again: no dead-lock
  EXPECT_TRUE(a->try_lock());
  a->unlock();
}

TEST(NamedLock, ExcludesOtherThreadsUntilReleased) {
  auto lock = namedLock("serialNumberLock");
  std::atomic<bool> otherGotIt{false};
  nrtest::Signal tried;
  std::shared_ptr<Thread> t;
  {
    Synchronized g("serialNumberLock");
    t = Thread::start("contender", [&] {
      otherGotIt = lock->try_lock();
      if (otherGotIt) lock->unlock();
      tried.set();
    });
    // Waits inside the scope of g, so the contender's attempt is made while the lock is held.
    ASSERT_TRUE(tried.wait());
    EXPECT_FALSE(otherGotIt.load());
  }
  t->waitUntilFinished();
  bool free = false;
  auto u = Thread::start("after", [&] {
    free = lock->try_lock();
    if (free) lock->unlock();
  });
  // Joining the thread first makes the plain bool readable here.
  u->waitUntilFinished();
  EXPECT_TRUE(free);
}

TEST(ObjectLock, OneLockPerLiveObjectAndNotRetained) {
  auto a = std::make_shared<Object>();
  auto b = std::make_shared<Object>();
  std::weak_ptr<Object> watch = a;
  auto la = objectLock(*a);
  EXPECT_EQ(la, objectLock(a));
  EXPECT_NE(la, objectLock(*b));
  {
    Synchronized g1(*a);
    Synchronized g2(a);  // recursive
  }
  a.reset();
  // la is still held at this point, so holding the lock object does not extend the life of a.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
