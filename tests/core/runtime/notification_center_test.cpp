/*
 * Observers register under an owner and a name, with an optional sender to filter on, and post
 * calls the matching ones synchronously on the posting thread. Most tests use a local center, so
 * registrations cannot leak between them; the last uses the shared default center and a run loop
 * turn to move delivery to the main thread. The logs record the order of delivery as well as its
 * presence. Owners are either shared objects, which the center holds weakly, or plain addresses,
 * which the tests remove by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Object.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"

using namespace pf::core;

namespace {

TEST(NotificationCenter, AnySenderAndOneSenderObservers) {
  NotificationCenter center;
  auto owner = std::make_shared<Object>();
  auto senderA = std::make_shared<Object>();
  auto senderB = std::make_shared<Object>();
  std::vector<std::string> log;
  center.addObserver(owner, "Changed", [&](const Notification&) { log.push_back("any"); });
  center.addObserver(owner, "Changed", [&](const Notification&) { log.push_back("from A"); }, Value(senderA));
  // The sender filter is a Value and need not be an object: a post with another Value(7) matches
  // it by equality.
  center.addObserver(owner, "Changed", [&](const Notification&) { log.push_back("from 7"); }, Value(7));

  center.post("Changed", Value(senderA));
  EXPECT_EQ(log, (std::vector<std::string>{"any", "from A"}));
  log.clear();
  center.post("Changed", Value(senderB));
  // A post without a sender reaches only the unfiltered observer, so the two "any" entries come
  // from this post and the one before; "Other" has no observer.
  center.post("Changed");
  center.post("Other", Value(senderA));
  EXPECT_EQ(log, (std::vector<std::string>{"any", "any"}));
  log.clear();
  center.post("Changed", Value(7));
  EXPECT_EQ(log, (std::vector<std::string>{"any", "from 7"}));
}

TEST(NotificationCenter, DeliversNameObjectAndUserInfoOnThePostingThread) {
  NotificationCenter center;
  Notification got;
  bool onMain = false;
  // The address of got is used purely as an owner key, which is why it is removed explicitly at
  // the end.
  center.addObserver(&got, "Result", [&](const Notification& n) {
    got = n;
    onMain = isMainThread();
  });
  Dictionary info{{"code", Value(-10002)}};
  auto t = Thread::start("poster", [&] { center.post("Result", Value("object"), Value(info)); });
  // After this join the main thread can read got and onMain, which the callback wrote on the
  // poster thread.
  t->waitUntilFinished();
  EXPECT_EQ(got.name, "Result");
  EXPECT_EQ(got.object, Value("object"));
  EXPECT_EQ(got.userInfo["code"].toInt64(), -10002);
  EXPECT_FALSE(onMain);
  center.removeObserver(&got);
}

TEST(NotificationCenter, RemovalByOwnerByNameAndBySender) {
  NotificationCenter center;
  auto a = std::make_shared<Object>();
  auto b = std::make_shared<Object>();
  auto sender = std::make_shared<Object>();
  std::vector<std::string> log;
  center.addObserver(a, "N1", [&](const Notification&) { log.push_back("a.N1"); });
  center.addObserver(a, "N2", [&](const Notification&) { log.push_back("a.N2"); });
  center.addObserver(a, "N3", [&](const Notification&) { log.push_back("a.N3 any"); });
  center.addObserver(a, "N3", [&](const Notification&) { log.push_back("a.N3 sender"); }, Value(sender));
  center.addObserver(b, "N1", [&](const Notification&) { log.push_back("b.N1"); });

  center.removeObserver(a, "N1");
  // Removes only the registration made with this sender. The unfiltered N3 observer of the same
  // owner stays and still receives the post from sender.
  center.removeObserver(a, "N3", Value(sender));
  for (auto* n : {"N1", "N2"}) center.post(n);
  center.post("N3", Value(sender));
  EXPECT_EQ(log, (std::vector<std::string>{"b.N1", "a.N2", "a.N3 any"}));

  log.clear();
  // Without a name, all remaining registrations of the owner go: N2 and the unfiltered N3. Only b
  // is left.
  center.removeObserver(a);
  for (auto* n : {"N1", "N2", "N3"}) center.post(n);
  EXPECT_EQ(log, (std::vector<std::string>{"b.N1"}));
}

TEST(NotificationCenter, OwnerAndSenderAreNotRetained) {
  NotificationCenter center;
  auto owner = std::make_shared<Object>();
  std::weak_ptr<Object> watchOwner = owner;
  auto sender = std::make_shared<Object>();
  std::weak_ptr<Object> watchSender = sender;
  int calls = 0;
  center.addObserver(owner, "N", [&](const Notification&) { ++calls; });
  // The owner is a temporary that dies with this statement. Adding 100 instead of 1 would show in
  // the count which of the two callbacks had wrongly run.
  center.addObserver(std::make_shared<Object>(), "N", [&](const Notification&) { calls += 100; }, Value(sender));
  sender.reset();
  EXPECT_TRUE(watchSender.expired());
  owner.reset();
  EXPECT_TRUE(watchOwner.expired());
  // Neither observer was removed explicitly; the expired owners alone must keep both from being
  // called.
  center.post("N");
  EXPECT_EQ(calls, 0);  // a dead owner's callback is never called
}

TEST(NotificationCenter, HookSeesEveryPostBeforeDelivery) {
  NotificationCenter center;
  std::vector<std::string> log;
  center.addObserver(&log, "Observed", [&](const Notification& n) { log.push_back("deliver " + n.name); });
  // setPostHook returns the hook it replaces, which is empty the first time and non-empty when the
  // hook is cleared below.
  auto previous = center.setPostHook([&](const Notification& n) { log.push_back("hook " + n.name); });
  EXPECT_FALSE(previous);
  center.post("Observed");
  // Has no observer, yet the hook still sees it.
  center.post("Unobserved");
  EXPECT_EQ(log, (std::vector<std::string>{"hook Observed", "deliver Observed", "hook Unobserved"}));
  EXPECT_TRUE(center.setPostHook(nullptr));
  log.clear();
  center.post("Observed");
  EXPECT_EQ(log, (std::vector<std::string>{"deliver Observed"}));
  center.removeObserver(&log);
}

TEST(NotificationCenter, RemovingDuringDeliveryIsEffectiveAtOnce) {
  NotificationCenter center;
  auto first = std::make_shared<Object>();
  auto second = std::make_shared<Object>();
  std::vector<std::string> log;
  // Registered before second, so it is delivered first and can remove second while the same post
  // is still in progress.
  center.addObserver(first, "N", [&](const Notification&) {
    log.push_back("first");
    center.removeObserver(first);   // itself
    center.removeObserver(second);  // one that would be delivered next
  });
  center.addObserver(second, "N", [&](const Notification&) { log.push_back("second"); });
  center.post("N");
  // The second post finds no observers, so the log keeps its single entry.
  center.post("N");
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST(NotificationCenter, PostingAndObservingFromInsideACallback) {
  NotificationCenter center;
  std::vector<std::string> log;
  int key = 0;
  center.addObserver(&key, "Outer", [&](const Notification&) {
    log.push_back("outer");
    // Registered under the name being delivered. It must not join the current round, or "added
    // late" would appear in the log.
    center.addObserver(&key, "Outer", [&](const Notification&) { log.push_back("added late"); });
    // A nested post runs to its end before the outer callback returns. It also shows that the
    // center can be entered again from a callback.
    center.post("Inner");
  });
  center.addObserver(&key, "Inner", [&](const Notification&) { log.push_back("inner"); });
  center.post("Outer");
  // The observer added during delivery sees the next post, not this one.
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));
  center.removeObserver(&key);
}

TEST(NotificationCenter, PostOnMainThreadDeliversOnMain) {
  ScopedClock scope(std::make_shared<VirtualClock>());
  // Shared by the whole process, so the observer has to be removed at the end, before key goes out
  // of scope.
  auto& center = NotificationCenter::defaultCenter();
  int key = 0;
  std::vector<bool> onMain;
  center.addObserver(&key, "kNotificationFromWorker", [&](const Notification&) { onMain.push_back(isMainThread()); });
  auto t = Thread::start("worker", [&] { center.postOnMainThread("kNotificationFromWorker"); });
  t->waitUntilFinished();
  // The worker has finished but nothing has been delivered: the post is waiting for a turn of the
  // main run loop, which the next line provides.
  EXPECT_TRUE(onMain.empty());
  RunLoop::main()->runFor(0);
  EXPECT_EQ(onMain, (std::vector<bool>{true}));
  center.removeObserver(&key);
}

}  // namespace
