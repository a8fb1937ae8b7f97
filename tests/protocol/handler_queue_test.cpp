/*
 * Checks how requests are turned into handlers, run on a queue and answered on the main thread. A
 * command name leads through a static table to a class name, the class registry creates the
 * handler, and the handler works on another thread while the test pumps the main loop; delivery
 * needs that pump, so waiting without it would bring no answers. Scripts stand in for the real
 * work and count what was called on them, and gates hold a script at a chosen point. Scripts often
 * hold the test's locals by reference, so a test has to see its handlers through before it
 * returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HandlerTestSupport.h"
#include "MainLoopPump.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/NRTargetAction.h"
#include "protocol/NetworkHandlerRegistration.h"
#include "../support/hang_guard.h"

using namespace protocol_test;

namespace {

// Records what reaches it, on the main thread.
class ListenerInHandlerQueueTest : public pf::core::Object {
 public:
  void onResponse(const std::shared_ptr<NRBaseResponse>& response) {
    // Once false it stays false, so a single delivery off the main thread is still visible at the
    // end. A null response would be stored as well and would show in the count.
    onMain = onMain && pf::core::isMainThread();
    received.push_back(response);
  }
  bool onMain = true;
  std::vector<std::shared_ptr<NRBaseResponse>> received;
};

class HandlerQueueTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so registering the scripted handler again in the same
  // process must also give kRegistryOk. A failure here keeps the test's body from running.
  void SetUp() override { ASSERT_EQ(registerScriptedHandler(), pf::core::kRegistryOk); }
};

// A script that finishes at once with `ret`.
std::shared_ptr<Script> finishingScript(std::int32_t ret = 0) {
  return std::make_shared<Script>(
      [ret](ScriptedHandler& h, const std::shared_ptr<NRBaseRequest>& r) { h.finishWith(r, ret); });
}

}  // namespace

TEST_F(HandlerQueueTest, TableFollowsTheNamingRuleWithItsExceptions) {
  // The rule puts NR before the command, makes its first letter a capital and adds Handler:
  // getMsgList gives NRGetMsgListHandler. verifyCode and getWQUsrList break it, so a class name
  // cannot be worked out from the command alone.
  const auto& table = NRHandlerQueue::handlerTable();
  EXPECT_EQ(table.size(), 86u);
  const std::pair<const char*, const char*> cases[] = {
      {"getMsgList", "NRGetMsgListHandler"},
      {"HMTRegister", "NRHMTRegisterHandler"},
      {"postMsg", "NRPostMsgHandler"},
      {"postMsg2", "NRPostMsg2Handler"},
      {"getPOIList", "NRGetPOIListHandler"},
      {"checkForUpDate", "NRCheckForUpDateHandler"},
      {"verifyCode", "NRVerifyHandler"},
      {"getWQUsrList", "NRGetWQUserListHandler"},
      {"loadLocalData", "NRLoadLocalDataHandler"},
  };
  for (const auto& [command, handler] : cases) {
    auto it = table.find(command);
    ASSERT_NE(it, table.end()) << command;
    EXPECT_EQ(it->second, handler) << command;
  }
  EXPECT_EQ(table.count("comment"), 0u);
  // The same address, not just equal contents: a queue hands out the shared table and no copy of
  // it.
  EXPECT_EQ(&NRHandlerQueue().functionNameToHandler(), &table);
}

TEST_F(HandlerQueueTest, TableNamesEveryPlainNetworkHandler) {
  // The handlers that are nothing but the network handler base; all but the
  // comment handler are reached through the table.
  const char* plain[] = {
      "NRBlowMsgHandler", "NRCheckForUpDateHandler", "NRDelHeadUrlHandler", "NRFollowUserHandler",
      "NRForbidChatHandler", "NRGetAccountHandler", "NRGetBannerInfoByIdHandler", "NRGetCfgLatestInfoHandler",
      "NRGetChannelListHandler", "NRGetFamousUserHandler", "NRGetFeedStatusHandler", "NRGetGroupListHandler",
      "NRGetHistoryHeadUrlHandler", "NRGetHotUserHandler", "NRGetInitInfoHandler", "NRGetKeptTopicListHandler",
      "NRGetLatestInfoHandler", "NRGetPOIListHandler", "NRGetPushMsgHandler", "NRGetJoloLiveKeyHandler",
      "NRGetVylCfgInfoHandler", "NRGetSearchRecordHandler", "NRGetWQCountHandler", "NRGetWQInfHandler",
      "NRGetWQListHandler", "NRGetWQMsgAmountHandler", "NRGetWQUserListHandler", "NRGetWallListHandler",
      "NRHMTMobileCheckVerifyHandler", "NRHMTMobileVerifyHandler", "NRHMTRegisterHandler",
      "NRHMTResetPasswordHandler", "NRInformSomethingHandler", "NRKeepMsgHandler", "NRKeepSearchRecordHandler",
      "NRKeepTopicHandler", "NRKnownUserHandler", "NRPraiseSomeoneHandler", "NRVylStatReport2Handler",
      "NRRemoveLocationHandler", "NRSearchAccountHandler", "NRSearchTopicHandler", "NRSetBlackListHandler",
      "NRSetFeedStatusHandler", "NRSetHeadUrlHandler", "NRSetPushMsgHandler", "NRShieldNullReferHandler",
      "NRShieldRemindHandler", "NRUpdateUserFlagHandler", "NRUpdateUserInfoHandler",
      "NRUpdateUserSettingHandler", "NRUploadCrashLogHandler", "NRUploadUserLogHandler",
      "NRUserRelationsHandler", "NRVerifyHandler", "NRPostMsg2Handler", "NRPostChatMsgHandler",
      "NRDeleteChatMsgHandler",
  };
  // A set drops repeats, so 86 names out of a table of 86 commands mean that no two commands lead
  // to the same class.
  std::set<std::string> values;
  for (const auto& [command, handler] : NRHandlerQueue::handlerTable()) values.insert(handler);
  EXPECT_EQ(values.size(), 86u) << "two commands share a handler class";
  for (const char* name : plain) EXPECT_EQ(values.count(name), 1u) << name;
}

TEST_F(HandlerQueueTest, OneRegistrationCallBringsEveryTransportHandlerBesideTheScriptedOne) {
  // Nothing else in these tests registers the specialised handlers.
  ASSERT_EQ(registerNetworkHandlers(), pf::core::kRegistryOk);
  // SetUp has registered it already. Asking again after the network handlers must neither fail nor
  // lose the scripted class, which the first check below confirms.
  ASSERT_EQ(registerScriptedHandler(), pf::core::kRegistryOk);
  ASSERT_EQ(registerSpecialisedHandlers(), pf::core::kRegistryOk);
  const auto& table = NRHandlerQueue::handlerTable();
  // Goes from command to class name to a new object. at throws for a command without an entry,
  // which fails the test.
  auto handlerFor = [&](const char* command) { return pf::core::ClassRegistry::shared().create(table.at(command)); };
  EXPECT_TRUE(std::dynamic_pointer_cast<ScriptedHandler>(handlerFor(kScriptedCommand)));
  EXPECT_TRUE(std::dynamic_pointer_cast<NRGetMsgListHandler>(handlerFor("getMsgList")));
  EXPECT_TRUE(std::dynamic_pointer_cast<NRGetPrivateMsgListHandler>(handlerFor("getPrivateMsgList")));
  EXPECT_TRUE(std::dynamic_pointer_cast<NRLoginHandler>(handlerFor("login")));
  EXPECT_TRUE(std::dynamic_pointer_cast<NRUploadPicHandler>(handlerFor("uploadPic")));
  EXPECT_TRUE(std::dynamic_pointer_cast<NRNetworkHandlerBase>(handlerFor("getAccount")));
}

TEST_F(HandlerQueueTest, EveryEntryOfTheTableNamesARegisteredHandlerClass) {
  ASSERT_EQ(registerNetworkHandlers(), pf::core::kRegistryOk);
  // Entries whose classes the libraries above this one register; the
  // storage and logic tests walk the table with them in place.
  const std::set<std::string> registeredAbove = {"getImage", "getAudio", "getMsgInfo", "getWQMsgList"};
  for (const auto& [command, className] : NRHandlerQueue::handlerTable()) {
    SCOPED_TRACE(command + " -> " + className);
    // Passed over rather than expected to be absent, so it does not matter here whether these
    // classes are registered.
    if (registeredAbove.count(command)) continue;
    auto handler = pf::core::ClassRegistry::shared().create(className);
    if (command == "loadLocalData") {
      // create gives null for an unknown name; a class registered under this one would fail the
      // test.
      EXPECT_FALSE(handler) << "this entry names no class on purpose";
      continue;
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<NRHandlerBase>(handler)) << "no handler class registered";
  }
}

TEST_F(HandlerQueueTest, RequestsWithoutHandlerClassGetNoHandler) {
  NRHandlerQueue queue;
  // "loadLocalData" names a class that does not exist; "comment" has no entry;
  // a plain request has no command name.
  EXPECT_EQ(queue.addRequest(std::make_shared<TestRequest>("loadLocalData")), nullptr);
  EXPECT_EQ(queue.addRequest(std::make_shared<TestRequest>("comment")), nullptr);
  EXPECT_EQ(queue.addRequest(std::make_shared<NRBaseRequest>()), nullptr);
  EXPECT_EQ(queue.addRequest(nullptr), nullptr);
  EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(HandlerQueueTest, PriorityIsMappedOnceWhenAdded) {
  // 0 is low, 2 is high, and the other values here, 500 and -1 among them, are taken as normal.
  // They are neither refused nor clamped, so 3 does not count as high.
  struct Case {
    std::int32_t priority;
    int queuePriority;
    double threadPriority;
  } cases[] = {
      {0, pf::core::Operation::kLow, 0.1},     {2, pf::core::Operation::kHigh, 1.0},
      {1, pf::core::Operation::kNormal, 0.8},  {500, pf::core::Operation::kNormal, 0.8},
      {-1, pf::core::Operation::kNormal, 0.8}, {3, pf::core::Operation::kNormal, 0.8},
  };
  auto queue = NRHandlerQueue::newPrivateQueue();
  for (const auto& c : cases) {
    auto request = scriptedRequest(finishingScript(), c.priority);
    auto handler = queue->addRequest(request);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->request(), request);
    EXPECT_EQ(handler->queuePriority(), c.queuePriority) << c.priority;
    EXPECT_DOUBLE_EQ(handler->threadPriority(), c.threadPriority) << c.priority;
    // Moves the request to a priority of another class: 500 becomes 2, which would read as kHigh
    // if the handler looked at its request again.
    request->setPriority(c.priority == 2 ? 0 : 2);
    EXPECT_EQ(handler->queuePriority(), c.queuePriority) << c.priority;
  }
  EXPECT_TRUE(pumpMainUntil([&] { return queue->operationCount() == 0; }));
}

TEST_F(HandlerQueueTest, WaitingHandlersStartByPriority) {
  auto queue = std::make_shared<NRHandlerQueue>();
  queue->setMaxConcurrentOperationCount(1);
  std::mutex m;
  std::vector<std::string> order;
  Gate gate;
  auto blocker = std::make_shared<Script>([&](ScriptedHandler& h, const std::shared_ptr<NRBaseRequest>& r) {
    gate.wait();
    h.finishWith(r, 0);
  });
  ASSERT_NE(queue->addRequest(scriptedRequest(blocker)), nullptr);
  // The blocker must hold the only slot before the others are added; otherwise one of them could
  // start at once and spoil the order.
  ASSERT_TRUE(pumpMainUntil([&] { return blocker->prepared.load() == 1; }));

  auto recording = [&](std::string name) {
    // name is copied because it ends with the call to recording; m and order belong to the test
    // and outlive the scripts.
    return std::make_shared<Script>([&, name](ScriptedHandler& h, const std::shared_ptr<NRBaseRequest>& r) {
      {
        std::lock_guard<std::mutex> g(m);
        order.push_back(name);
      }
      h.finishWith(r, 0);
    });
  };
  // Of the four waiting requests the high one overtakes the rest, the two normal ones (500 and 1)
  // keep the order in which they were added, and the low one comes last although it was added
  // first.
  queue->addRequest(scriptedRequest(recording("low"), 0));
  queue->addRequest(scriptedRequest(recording("normal-1"), 500));
  queue->addRequest(scriptedRequest(recording("high"), 2));
  queue->addRequest(scriptedRequest(recording("normal-2"), 1));
  gate.open();
  ASSERT_TRUE(pumpMainUntil([&] { return queue->operationCount() == 0; }));
  EXPECT_EQ(order, (std::vector<std::string>{"high", "normal-1", "normal-2", "low"}));
}

TEST_F(HandlerQueueTest, SharedQueueRunsHandlersAtTheSameTime) {
  constexpr int kCount = 8;
  std::mutex m;
  std::condition_variable cv;
  int inside = 0;
  std::atomic<int> sawAll{0};
  auto script = [&] {
    return std::make_shared<Script>([&](ScriptedHandler& h, const std::shared_ptr<NRBaseRequest>& r) {
      std::unique_lock<std::mutex> lk(m);
      ++inside;
      cv.notify_all();
      // Only handlers that run side by side all get past this point in time.
      if (cv.wait_for(lk, nrtest::kHangGuard, [&] { return inside == kCount; })) ++sawAll;
      // Finishing waits for the main thread to deliver, so the lock has to go first; the other
      // handlers need it to wake from their wait.
      lk.unlock();
      h.finishWith(r, 0);
    });
  };
  auto queue = NRHandlerQueue::sharedInstance();
  std::vector<std::shared_ptr<NRHandlerBase>> handlers;
  for (int i = 0; i < kCount; ++i) handlers.push_back(queue->addRequest(scriptedRequest(script())));
  // Waits for its own handlers and not for an empty queue, as the shared queue may hold requests
  // added elsewhere.
  ASSERT_TRUE(pumpMainUntil([&] {
    return std::all_of(handlers.begin(), handlers.end(), [](auto& h) { return h->isFinished(); });
  }));
  EXPECT_EQ(sawAll.load(), kCount);
}

TEST_F(HandlerQueueTest, PrivateQueueRunsAtMostSixHandlers) {
  auto queue = NRHandlerQueue::newPrivateQueue();
  EXPECT_EQ(queue->maxConcurrentOperationCount(), 6);
  std::atomic<int> active{0}, maxActive{0}, started{0};
  Gate gate;
  auto listener = std::make_shared<ListenerInHandlerQueueTest>();
  for (int i = 0; i < 10; ++i) {
    auto script = std::make_shared<Script>([&, i](ScriptedHandler& h, const std::shared_ptr<NRBaseRequest>& r) {
      ++started;
      int now = ++active;
      int seen = maxActive.load();
      // Raises the maximum without a lock. A failed exchange loads the current value into seen, so
      // with now at 4 and another thread having just stored 5, the loop ends and 5 stays.
      while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {
      }
      gate.wait();
      // Counted down before finishing: afterwards the slot may be given on, and a new handler
      // could raise active to 7 although the queue kept its limit.
      --active;
      h.finishWith(r, i);
    });
    auto request = scriptedRequest(script);
    request->delegates().push_back(NRTargetAction::make(listener, &ListenerInHandlerQueueTest::onResponse));
    queue->addRequest(request);
  }
  ASSERT_TRUE(pumpMainUntil([&] { return started.load() == 6; }));
  // The count covers waiting handlers too: six are held at the gate and four have not started.
  EXPECT_EQ(queue->operationCount(), 10u);
  EXPECT_EQ(started.load(), 6);
  gate.open();
  ASSERT_TRUE(pumpMainUntil([&] { return listener->received.size() == 10; }));
  EXPECT_EQ(maxActive.load(), 6);
}

TEST_F(HandlerQueueTest, DeliveryPostsTheNotificationFirstThenThePairsInOrder) {
  auto queue = NRHandlerQueue::newPrivateQueue();
  std::vector<std::string> events;
  std::shared_ptr<NRHandlerBase> handler;
  std::shared_ptr<NRBaseResponse> noted;
  auto script = finishingScript(7);
  auto request = scriptedRequest(script);
  request->setNotificationName(std::string("HandlerQueueTestDone"));

  // Runs at each delivery. handler is set by then although it is assigned further down: delivery
  // needs the main thread, which is busy with this function until it pumps.
  auto check = [&](const std::string& what) {
    events.push_back(what);
    EXPECT_TRUE(pf::core::isMainThread()) << what;
    EXPECT_TRUE(handler && handler->isFinished()) << what;  // announced before the delivery
    EXPECT_FALSE(script->finishReturned.load()) << what;    // the handler thread still waits
  };
  int owner = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      &owner, "HandlerQueueTestDone", [&](const pf::core::Notification& n) {
        check("notification");
        noted = n.object.objectAs<NRBaseResponse>();
        // The response travels twice, as the notification's object and as its userInfo, and both
        // must be the same object.
        EXPECT_EQ(n.userInfo.objectAs<NRBaseResponse>(), noted);
      });
  auto first = std::make_shared<pf::core::Object>();
  auto second = std::make_shared<pf::core::Object>();
  auto pair = [&](const pf::core::ObjectRef& target, std::string name) {
    return std::make_shared<NRTargetAction>(target, [&, name](pf::core::Object&, const std::shared_ptr<NRBaseResponse>& r) {
      check(name);
      EXPECT_EQ(r, noted);
    });
  };
  request->delegates().push_back(pair(first, "first"));
  {
    // The pair does not keep its target alive: gone ends with this block, and its pair is then
    // passed over, just like the null pair added next.
    auto gone = std::make_shared<pf::core::Object>();
    request->delegates().push_back(pair(gone, "gone"));
  }
  request->delegates().push_back(nullptr);
  request->delegates().push_back(pair(second, "second"));

  handler = queue->addRequest(request);
  // Waits for finishReturned and not for isFinished, because the handler already counts as
  // finished while the delivery is still going on.
  ASSERT_TRUE(pumpMainUntil([&] { return script->finishReturned.load(); }));
  pf::core::NotificationCenter::defaultCenter().removeObserver(&owner);

  EXPECT_EQ(events, (std::vector<std::string>{"notification", "first", "second"}));
  ASSERT_NE(noted, nullptr);
  EXPECT_EQ(noted->ret(), 7);
  EXPECT_EQ(noted->request(), request);
  EXPECT_NE(script->handlerThread.load(), std::this_thread::get_id());
}

TEST_F(HandlerQueueTest, IntermediatePagesArriveInOrderAndNullFinishesSilently) {
  auto queue = NRHandlerQueue::newPrivateQueue();
  auto listener = std::make_shared<ListenerInHandlerQueueTest>();
  // Four calls but two deliveries: the null page is dropped without ending the run, and the null
  // finish ends the handler without telling its listeners.
  auto script = std::make_shared<Script>([](ScriptedHandler& h, const std::shared_ptr<NRBaseRequest>& r) {
    h.postWithResponse(ScriptedHandler::makeResponse(r, 1));
    h.postWithResponse(nullptr);
    h.postWithResponse(ScriptedHandler::makeResponse(r, 2));
    h.finishWithResponse(nullptr);
  });
  auto request = scriptedRequest(script);
  request->delegates().push_back(NRTargetAction::make(listener, &ListenerInHandlerQueueTest::onResponse));
  auto handler = queue->addRequest(request);
  ASSERT_TRUE(pumpMainUntil([&] { return queue->operationCount() == 0; }));
  // Gives a surplus delivery the chance to arrive before the count is checked.
  flushMain();
  ASSERT_EQ(listener->received.size(), 2u);
  EXPECT_EQ(listener->received[0]->ret(), 1);
  EXPECT_EQ(listener->received[1]->ret(), 2);
  EXPECT_TRUE(listener->onMain);
  EXPECT_TRUE(handler->isFinished());
  EXPECT_FALSE(handler->isExecuting());
}

TEST_F(HandlerQueueTest, TimersOnTheHandlerRunLoopFireBetweenSlices) {
  auto vclock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(vclock);
  auto queue = NRHandlerQueue::newPrivateQueue();
  auto listener = std::make_shared<ListenerInHandlerQueueTest>();
  std::atomic<bool> scheduled{false};
  auto script = std::make_shared<Script>([&](ScriptedHandler& h, const std::shared_ptr<NRBaseRequest>& r) {
    // The script returns with its request unanswered; the handler stays executing and its run loop
    // fires the timer later. h is held by reference, so the handler must live until then, which
    // the test's own pointer ensures.
    pf::core::Timer::scheduled(2.0, false, [&h, r](pf::core::Timer&) { h.finishWith(r, 3); });
    scheduled.store(true);
  });
  auto request = scriptedRequest(script);
  request->delegates().push_back(NRTargetAction::make(listener, &ListenerInHandlerQueueTest::onResponse));
  auto handler = queue->addRequest(request);
  // The timer must be set before time moves. If it were set after the first 1.9 s, it would be due
  // at 3.9 s, beyond the 2.1 s this test reaches.
  ASSERT_TRUE(pumpMainUntil([&] { return scheduled.load(); }));

  vclock->advance(1.9);
  flushMain();
  EXPECT_TRUE(listener->received.empty());
  EXPECT_TRUE(handler->isExecuting());
  vclock->advance(0.2);
  ASSERT_TRUE(pumpMainUntil([&] { return listener->received.size() == 1; }));
  EXPECT_EQ(listener->received[0]->ret(), 3);
  EXPECT_TRUE(pumpMainUntil([&] { return queue->operationCount() == 0; }));
}

TEST_F(HandlerQueueTest, CancelledBeforeStartFinishesWithoutPreparing) {
  auto queue = std::make_shared<NRHandlerQueue>();
  queue->setMaxConcurrentOperationCount(1);
  Gate gate;
  auto blocker = std::make_shared<Script>([&](ScriptedHandler& h, const std::shared_ptr<NRBaseRequest>& r) {
    gate.wait();
    h.finishWith(r, 0);
  });
  // Takes the only slot, so that the request added below is still waiting when it is cancelled.
  queue->addRequest(scriptedRequest(blocker));
  auto listener = std::make_shared<ListenerInHandlerQueueTest>();
  auto waiting = finishingScript();
  auto request = scriptedRequest(waiting);
  request->setNotificationName(std::string("HandlerQueueTestCancelled"));
  int notes = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      &notes, "HandlerQueueTestCancelled", [&](const pf::core::Notification&) { ++notes; });
  request->delegates().push_back(NRTargetAction::make(listener, &ListenerInHandlerQueueTest::onResponse));
  auto handler = queue->addRequest(request);

  queue->cancelRequest(handler);
  queue->cancelRequest(nullptr);
  gate.open();
  ASSERT_TRUE(pumpMainUntil([&] { return queue->operationCount() == 0; }));
  pf::core::NotificationCenter::defaultCenter().removeObserver(&notes);
  // Finished although it never did any work: a cancelled handler still has to leave the queue, or
  // the count above would not reach 0.
  EXPECT_TRUE(handler->isFinished());
  EXPECT_TRUE(handler->isCancelled());
  EXPECT_EQ(waiting->prepared.load(), 0);
  // The cancel hook is called for handlers that have started; this one has nothing to stop.
  EXPECT_EQ(waiting->doCancels.load(), 0);
  EXPECT_EQ(notes, 0);
  EXPECT_TRUE(listener->received.empty());
  queue->cancelRequest(handler);  // finished already: no effect
  EXPECT_EQ(waiting->doCancels.load(), 0);
}

TEST_F(HandlerQueueTest, CancelEndsTheCurrentSliceAtOnce) {
  // On a virtual clock that never moves, a slice only ends when stopped: the
  // handler can only finish because cancel ends its slice.
  pf::core::ScopedClock clock(std::make_shared<pf::core::VirtualClock>());
  auto queue = NRHandlerQueue::newPrivateQueue();
  auto listener = std::make_shared<ListenerInHandlerQueueTest>();
  // A script without a body neither answers nor finishes, so the handler goes on running its loop
  // until it is stopped.
  auto idle = std::make_shared<Script>();
  auto request = scriptedRequest(idle);
  request->delegates().push_back(NRTargetAction::make(listener, &ListenerInHandlerQueueTest::onResponse));
  auto handler = queue->addRequest(request);
  ASSERT_TRUE(pumpMainUntil([&] { return idle->prepared.load() == 1; }));
  EXPECT_TRUE(handler->isExecuting());

  queue->cancelRequest(handler);
  ASSERT_TRUE(pumpMainUntil([&] { return handler->isFinished(); }));
  EXPECT_FALSE(handler->isExecuting());
  EXPECT_EQ(idle->doCancels.load(), 1);
  EXPECT_TRUE(pumpMainUntil([&] { return queue->operationCount() == 0; }));
  EXPECT_TRUE(listener->received.empty());
}

TEST_F(HandlerQueueTest, AnswerArrivingAfterCancelIsNotDelivered) {
  auto queue = NRHandlerQueue::newPrivateQueue();
  auto listener = std::make_shared<ListenerInHandlerQueueTest>();
  // working tells the test that the script is running; answer holds the script back until the
  // cancel has been made.
  Gate working, answer;
  auto script = std::make_shared<Script>([&](ScriptedHandler& h, const std::shared_ptr<NRBaseRequest>& r) {
    working.open();
    answer.wait();
    h.postWithResponse(ScriptedHandler::makeResponse(r, 1));
    h.finishWith(r, 2);
  });
  auto request = scriptedRequest(script);
  request->setNotificationName(std::string("HandlerQueueTestLate"));
  int notes = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      &notes, "HandlerQueueTestLate", [&](const pf::core::Notification&) { ++notes; });
  request->delegates().push_back(NRTargetAction::make(listener, &ListenerInHandlerQueueTest::onResponse));
  auto handler = queue->addRequest(request);
  // Without this wait the cancel could come before the start, and the hook would then not be
  // called.
  ASSERT_TRUE(working.wait());

  handler->cancel();
  // Checked without pumping: cancel calls the hook before it returns, while the script is still
  // held at its gate.
  EXPECT_EQ(script->doCancels.load(), 1);
  answer.open();
  // finishWith has to return to the script even though nothing is delivered. A handler thread left
  // waiting for a delivery would not set finishReturned, and the pump would give up.
  ASSERT_TRUE(pumpMainUntil([&] { return script->finishReturned.load() && queue->operationCount() == 0; }));
  pf::core::NotificationCenter::defaultCenter().removeObserver(&notes);
  EXPECT_EQ(notes, 0);
  EXPECT_TRUE(listener->received.empty());
  EXPECT_TRUE(handler->isFinished());
}

TEST_F(HandlerQueueTest, CancelAllAnnouncesBeforeCancelling) {
  auto queue = NRHandlerQueue::newPrivateQueue();
  auto listener = std::make_shared<ListenerInHandlerQueueTest>();
  std::vector<std::shared_ptr<Script>> scripts;
  std::vector<std::shared_ptr<NRHandlerBase>> handlers;
  for (int i = 0; i < 8; ++i) {  // six running, two waiting
    scripts.push_back(std::make_shared<Script>());
    auto request = scriptedRequest(scripts.back());
    request->delegates().push_back(NRTargetAction::make(listener, &ListenerInHandlerQueueTest::onResponse));
    handlers.push_back(queue->addRequest(request));
  }
  // The scripts have no body, so six handlers stay in their slots and the last two cannot start
  // before the cancel.
  ASSERT_TRUE(pumpMainUntil([&] {
    return std::count_if(scripts.begin(), scripts.end(), [](auto& s) { return s->prepared.load() == 1; }) == 6;
  }));

  int announced = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      &announced, kAllRequestCancelled, [&](const pf::core::Notification& n) {
        ++announced;
        EXPECT_TRUE(n.object.isNull());
        // All eight must still be uncancelled at this moment, so that listeners hear of the
        // cancelling before the first handler goes down.
        for (auto& h : handlers) EXPECT_FALSE(h->isCancelled());
      });
  queue->cancelAllOperations();
  pf::core::NotificationCenter::defaultCenter().removeObserver(&announced);
  EXPECT_EQ(announced, 1);
  for (auto& h : handlers) EXPECT_TRUE(h->isCancelled());
  ASSERT_TRUE(pumpMainUntil([&] { return queue->operationCount() == 0; }));
  int prepared = 0;
  for (auto& s : scripts) prepared += s->prepared.load();
  // Still six: cancelling the running handlers freed their slots, but the two waiting ones were
  // not prepared in them.
  EXPECT_EQ(prepared, 6);
  EXPECT_TRUE(listener->received.empty());
}

TEST_F(HandlerQueueTest, HundredsOfHandlersAreEachDeliveredExactlyOnce) {
  constexpr int kCount = 300;
  auto queue = NRHandlerQueue::sharedInstance();
  auto listener = std::make_shared<ListenerInHandlerQueueTest>();
  // Keyed by the response's ret, which is the request's number i. A lost and a doubled delivery
  // would cancel each other out in a plain total, but not here.
  std::map<std::int32_t, int> notified;
  int owner = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      &owner, "HandlerQueueTestMany", [&](const pf::core::Notification& n) {
        ++notified[n.object.objectAs<NRBaseResponse>()->ret()];
      });
  std::vector<std::shared_ptr<NRHandlerBase>> handlers;
  for (int i = 0; i < kCount; ++i) {
    // i serves as the return code, and every third request is low while the others are normal, 100
    // against 200, so handlers of both priorities are mixed.
    auto request = scriptedRequest(finishingScript(i), i % 3 == 0 ? 0 : 500);
    request->setNotificationName(std::string("HandlerQueueTestMany"));
    request->delegates().push_back(NRTargetAction::make(listener, &ListenerInHandlerQueueTest::onResponse));
    handlers.push_back(queue->addRequest(request));
  }
  // The size is compared with >=, so a surplus delivery does not stall the wait; it is caught by
  // the counts after the flush.
  ASSERT_TRUE(pumpMainUntil([&] {
    return std::all_of(handlers.begin(), handlers.end(), [](auto& h) { return h->isFinished(); }) &&
           listener->received.size() >= static_cast<std::size_t>(kCount);
  }));
  flushMain();
  pf::core::NotificationCenter::defaultCenter().removeObserver(&owner);

  std::map<std::int32_t, int> received;
  for (auto& r : listener->received) ++received[r->ret()];
  // The sizes are checked before the lookups, as operator[] in the loop below would add a missing
  // number with a count of 0.
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kCount));
  ASSERT_EQ(notified.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(received[i], 1) << i;
    EXPECT_EQ(notified[i], 1) << i;
  }
  EXPECT_TRUE(listener->onMain);
}
