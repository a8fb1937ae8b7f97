/*
 * Checks the session manager end to end: the XML it posts, how it reads the framed answer, and
 * when it asks again, refuses or reuses the session it holds. A test queues an answer on the
 * fixture's service, calls CheckSession() or the forced variant with an observer, and spins until
 * that observer has its yes or no. The manager is a shared instance, so earlier answers decide
 * what a later check does, and the order of the calls within a test matters. Answers read without
 * spinning must be given inside the call itself.
 */
#include <gtest/gtest.h>

#include "music/MiniBase64.h"
#include "music_fixture.h"
#include "pf/core/Clock.h"

using musictest::MusicServiceTest;
using musictest::SessionObserver;
using nrtest::HttpReply;

namespace {

using Session = MusicServiceTest;

TEST_F(Session, RequestBodyIsSentByteForByte) {
  service.enqueueAnswer(sessionAnswer("S1"));
  auto mgr = CSessionMgr::SharedInstance();
  auto observer = std::make_shared<SessionObserver>();
  // The number carries all five characters that XML reserves, so the expected body shows each one
  // escaped.
  mgr->CheckSession(observer, std::string("138<&>\"'"));
  ASSERT_TRUE(nrtest::spinUntil([&] { return !observer->answers.empty(); }));
  ASSERT_EQ(service.bodies().size(), 1u);
  // Only the model name is computed, since it depends on the machine; the rest is spelled out so
  // that a change in element order or spacing fails the test.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><uid>UnknownUserId</uid><sid></sid><v>113</v>"
      "<jolo>138&lt;&amp;&gt;&quot;&apos;</jolo><cid>100</cid><eno>0123456789ABCDEF0123456789ABCDEF</eno><mt>" +
      miniBase64Encode(MiniUtils::modelName()) + "</mt></root>";
  EXPECT_EQ(service.bodies()[0], expected);
  auto seen = service.requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.path(), "/playerSvr/xp");
  EXPECT_EQ(seen.header("Content-Type"), "text/plain");
  EXPECT_EQ(mgr->sessionStatus(), 1);

  // The next request carries the stored user id and no number.
  EXPECT_EQ(mgr->GetUserID(), "U100");
  // Comparing the position with the length of the opening text proves that the fragment follows
  // <root> directly; a missing fragment would give npos and fail too.
  EXPECT_EQ(mgr->sessionRequestBody(std::nullopt).find("<uid>U100</uid><sid></sid><v>113</v><jolo></jolo>"),
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>").size());
}

TEST_F(Session, AnswersIntoSessionState) {
  const std::string good = nrtest::frameMusicAnswer(sessionAnswer("S7", "U7", "pics.example"));
  struct Case {
    const char* name;
    HttpReply reply;
    bool outcome;
    // An answer without a session id leaves no value, not an empty string.
    std::optional<std::string> sid;
    // A reply that arrives posts one notification even if it can't be read; an HTTP error or a
    // dropped connection posts none. The observer is answered in every case.
    int notifications;
  } cases[] = {
      {"good", HttpReply::ok(good), true, "S7", 1},
      {"no sid", HttpReply::ok(nrtest::frameMusicAnswer(sessionAnswer(""))), false, std::nullopt, 1},
      {"short", HttpReply::ok(good.substr(0, 4)), false, std::nullopt, 1},
      {"not @", HttpReply::ok("<root><body><session><sid>S7</sid></session></body></root>"), false, std::nullopt, 1},
      {"cut gzip", HttpReply::ok(good.substr(0, good.size() - 5)), false, std::nullopt, 1},
      {"oversized length", HttpReply::ok(nrtest::frameMusicAnswer(sessionAnswer("S8"), 0x7FFFFFFF)), true, "S8", 1},
      {"bad XML", HttpReply::ok(nrtest::frameMusicAnswer("<root><body><session><sid>S9</sid>")), false,
       std::nullopt, 1},
      {"HTTP 500", HttpReply::withStatus(500), false, std::nullopt, 0},
      {"dropped", HttpReply::dropped(), false, std::nullopt, 0},
  };
  for (auto& c : cases) {
    // Starts each row without a session. Otherwise the "S7" from the first row would answer the
    // next check at once and its reply would never be fetched.
    CSessionMgr::ReleaseSharedInstance();
    sessionNotifications = 0;
    service.enqueueReply(c.reply);
    auto mgr = CSessionMgr::SharedInstance();
    auto observer = std::make_shared<SessionObserver>();
    mgr->CheckSession(observer, std::nullopt);
    ASSERT_TRUE(nrtest::spinUntil([&] { return !observer->answers.empty(); })) << c.name;
    EXPECT_EQ(observer->answers, std::vector<bool>{c.outcome}) << c.name;
    EXPECT_EQ(mgr->GetSessionNo(), c.sid) << c.name;
    // The row with the length 0x7FFFFFFF still succeeds, so a length field larger than the data
    // must not make the answer fail.
    EXPECT_EQ(sessionNotifications, c.notifications) << c.name;
    EXPECT_FALSE(mgr->isRequestInFlight()) << c.name;
  }
}

TEST_F(Session, ForbiddenThenWhiteListed) {
  service.enqueueAnswer(sessionAnswer("FORBIDDEN"));
  auto mgr = CSessionMgr::SharedInstance();
  auto first = std::make_shared<SessionObserver>();
  mgr->CheckSession(first, std::nullopt);
  ASSERT_TRUE(nrtest::spinUntil([&] { return !first->answers.empty(); }));
  EXPECT_EQ(first->answers, std::vector<bool>{true});  // answered; the commands then find no id
  EXPECT_FALSE(mgr->GetSessionNo());
  // The refusal comes from the session id "FORBIDDEN" in an otherwise normal answer, which is why
  // no session number is stored.
  EXPECT_TRUE(mgr->isForbiddenIP());
  EXPECT_TRUE(mgr->isForbiddenSession());
  EXPECT_EQ(forbiddenNotifications, 1);

  // Without a number: no at once, nothing sent.
  auto refused = std::make_shared<SessionObserver>();
  mgr->CheckSession(refused, std::nullopt);
  // Read without spinning, and the request count stays at 1: the refusal is answered from the
  // remembered state.
  EXPECT_EQ(refused->answers, std::vector<bool>{false});
  EXPECT_EQ(service.requestCount(), 1u);

  // With a number: asks again; a real id white-lists the client.
  service.enqueueAnswer(sessionAnswer("S2"));
  auto withNumber = std::make_shared<SessionObserver>();
  mgr->CheckSession(withNumber, std::string("13800000000"));
  ASSERT_TRUE(nrtest::spinUntil([&] { return !withNumber->answers.empty(); }));
  EXPECT_EQ(withNumber->answers, std::vector<bool>{true});
  EXPECT_EQ(mgr->GetSessionNo(), "S2");
  // The address stays marked as forbidden; being white-listed outweighs it, so the session as a
  // whole is no longer forbidden.
  EXPECT_TRUE(mgr->isForbiddenIP());
  EXPECT_TRUE(mgr->isWhiteListUser());
  EXPECT_FALSE(mgr->isForbiddenSession());

  // A held session answers at once.
  auto later = std::make_shared<SessionObserver>();
  mgr->CheckSession(later, std::nullopt);
  // The number is missing again, but the held "S2" is enough, so the count stays at 2.
  EXPECT_EQ(later->answers, std::vector<bool>{true});
  EXPECT_EQ(service.requestCount(), 2u);
}

TEST_F(Session, ForcedRequestWhileOneIsInFlightSendsNothing) {
  service.enqueueAnswer(sessionAnswer("S1"));
  auto mgr = CSessionMgr::SharedInstance();
  auto a = std::make_shared<SessionObserver>();
  auto b = std::make_shared<SessionObserver>();
  mgr->requesSessiontForce(a, std::nullopt);
  // Joins the exchange already under way: b gets its answer from a's request, and its own number
  // "1" is not sent.
  mgr->requesSessiontForce(b, std::string("1"));
  ASSERT_TRUE(nrtest::spinUntil([&] { return !a->answers.empty() && !b->answers.empty(); }));
  EXPECT_EQ(a->answers, std::vector<bool>{true});
  EXPECT_EQ(b->answers, std::vector<bool>{true});
  EXPECT_EQ(service.requestCount(), 1u);
  // The single request used up 100, so the next value is 101. Each call moves the counter on, so
  // reading it has a side effect.
  EXPECT_EQ(mgr->GetSeq(), 101);
  EXPECT_EQ(mgr->GetSeq(), 102);
}

TEST_F(Session, UserIdIsStoredOnlyOnce) {
  establishSession();
  auto defaults = pf::core::UserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults->stringForKey(CSessionMgr::kUserIdDefaultsKey), "U100");
  service.enqueueAnswer(sessionAnswer("S2", "U200"));
  auto observer = std::make_shared<SessionObserver>();
  // Forced, because an ordinary check would be answered from the held session and never fetch the
  // second answer. The session id then changes to "S2" while the stored user id stays "U100".
  CSessionMgr::SharedInstance()->requesSessiontForce(observer, std::nullopt);
  ASSERT_TRUE(nrtest::spinUntil([&] { return !observer->answers.empty(); }));
  EXPECT_EQ(defaults->stringForKey(CSessionMgr::kUserIdDefaultsKey), "U100");
  EXPECT_EQ(CSessionMgr::SharedInstance()->GetSessionNo(), "S2");
}

// Expiry compares the date and the hour numbers, not the time elapsed. From 11:50 to 17:00 only 5
// h 10 min pass, but 17 - 11 = 6 expires; 16:59 gives 5 and does not. From 23:50 to 00:10 just 20
// minutes pass, yet the date has changed, so the session has expired.
TEST_F(Session, ExpiryComparesCalendarDateAndThe24HourClock) {
  auto mgr = CSessionMgr::SharedInstance();
  const double day = 1'704'067'200.0;  // 2024-01-01 00:00 UTC
  // Hours may run past 24: at(24, 10) is 00:10 on the next day.
  auto at = [&](double hours, double minutes) { return day + hours * 3600 + minutes * 60; };
  struct Case {
    double answered, checked;
    bool expired;
  } cases[] = {
      {at(11, 50), at(12, 30), false},      // hours 11 and 12
      {at(11, 50), at(13, 5), false},       // 11 and 13: two hours on the 24-hour clock
      {at(11, 50), at(16, 59), false},      // 11 and 16: five
      {at(11, 50), at(17, 0), true},        // 11 and 17: six
      {at(11, 50), at(18, 30), true},       // 11 and 18
      {at(0, 30), at(12, 30), true},        // midnight and noon are 12 hours apart
      {at(23, 50), at(24, 10), true},       // the next day
      {at(11, 50), at(24 * 7 + 11, 50), true},
      {at(-24 * 366 + 11, 0), at(11, 0), true},  // same day and month, another year
  };
  for (const auto& c : cases) {
    {
      pf::core::ScopedClock clock(std::make_shared<pf::core::VirtualClock>(pf::core::Date{c.answered}));
      // Stamps the time of the answer under the first clock. The inner block ends that clock
      // before the second one is installed for the check.
      MusicDataCacheManager::getInstance().lastSessionDay = MiniUtils::getCurrentTime();
    }
    pf::core::ScopedClock clock(std::make_shared<pf::core::VirtualClock>(pf::core::Date{c.checked}));
    EXPECT_EQ(mgr->isSessionExpired(), c.expired) << c.answered << " -> " << c.checked;
  }
  MusicDataCacheManager::getInstance().reset();
  EXPECT_TRUE(mgr->isSessionExpired());  // before any answer
}

TEST_F(Session, ExpiryClearsRefusalAndAsksAgain) {
  auto clock = std::make_shared<pf::core::VirtualClock>(pf::core::Date{1'704'067'200.0 + 11 * 3600});
  pf::core::ScopedClock scoped(clock);
  service.enqueueAnswer(sessionAnswer("FORBIDDEN"));
  auto mgr = CSessionMgr::SharedInstance();
  auto first = std::make_shared<SessionObserver>();
  mgr->CheckSession(first, std::nullopt);
  ASSERT_TRUE(nrtest::spinUntil([&] { return !first->answers.empty(); }));
  ASSERT_TRUE(mgr->isForbiddenSession());
  // 11:00 plus 7 hours is 18:00 on the same day, so the hour difference alone makes the refusal
  // expire.
  clock->advance(7 * 3600);
  service.enqueueAnswer(sessionAnswer("S3"));
  auto second = std::make_shared<SessionObserver>();
  mgr->CheckSession(second, std::nullopt);
  // Read before the answer is awaited, so CheckSession() itself must clear the refusal. As it is
  // gone when "S3" arrives, the client is not white-listed.
  EXPECT_FALSE(mgr->isForbiddenIP());
  ASSERT_TRUE(nrtest::spinUntil([&] { return !second->answers.empty(); }));
  EXPECT_EQ(second->answers, std::vector<bool>{true});
  EXPECT_EQ(mgr->GetSessionNo(), "S3");
  EXPECT_FALSE(mgr->isWhiteListUser());
}

TEST_F(Session, NoAnswerWithin15SecondsTellsObserversNo) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  service.enqueueReply(HttpReply::stalled());
  auto mgr = CSessionMgr::SharedInstance();
  auto observer = std::make_shared<SessionObserver>();
  mgr->CheckSession(observer, std::nullopt);
  // Waits until the stalled reply has been taken by this request; left in the queue, it would go
  // to the second check instead of "S4".
  ASSERT_TRUE(nrtest::spinUntil([&] { return service.requestCount() == 1; }));
  clock->advance(14.9);
  EXPECT_TRUE(observer->answers.empty());
  // 14.9 + 0.2 = 15.1 seconds. The observer is told inside advance(), with no spinning, and the
  // timeout posts no session notification.
  clock->advance(0.2);
  EXPECT_EQ(observer->answers, std::vector<bool>{false});
  EXPECT_FALSE(mgr->isRequestInFlight());
  EXPECT_EQ(sessionNotifications, 0);
  service.release();

  // The next check asks again.
  service.enqueueAnswer(sessionAnswer("S4"));
  auto again = std::make_shared<SessionObserver>();
  mgr->CheckSession(again, std::nullopt);
  ASSERT_TRUE(nrtest::spinUntil([&] { return !again->answers.empty(); }));
  EXPECT_EQ(mgr->GetSessionNo(), "S4");
}

TEST_F(Session, CancelledRequestEndsTheExchange) {
  service.enqueueReply(HttpReply::stalled());
  auto mgr = CSessionMgr::SharedInstance();
  auto observer = std::make_shared<SessionObserver>();
  mgr->CheckSession(observer, std::nullopt);
  ASSERT_TRUE(mgr->isRequestInFlight());
  ASSERT_TRUE(nrtest::spinUntil([&] { return service.requestCount() == 1; }));
  // Cancelling at the queue must reach the manager at once: the observer hears no and the
  // in-flight mark is cleared, otherwise the next check would wait on a request that no longer
  // exists.
  queue->cancelAllRequests();
  EXPECT_EQ(observer->answers, std::vector<bool>{false});
  EXPECT_FALSE(mgr->isRequestInFlight());
  service.release();
  service.enqueueAnswer(sessionAnswer("S5"));
  auto again = std::make_shared<SessionObserver>();
  mgr->CheckSession(again, std::nullopt);
  ASSERT_TRUE(nrtest::spinUntil([&] { return !again->answers.empty(); }));
  EXPECT_EQ(mgr->GetSessionNo(), "S5");
}

// There is no picture server before the first answer; afterwards it is the text from the answer,
// port included.
TEST_F(Session, PictureServerComesFromTheAnswer) {
  auto mgr = CSessionMgr::SharedInstance();
  EXPECT_FALSE(mgr->GetPicDownloadIP());
  establishSession("pics.example:8080");
  EXPECT_EQ(mgr->GetPicDownloadIP(), "pics.example:8080");
}

}  // namespace
