// The transport engine on the test thread's run loop, its one-second clock
// driven by a virtual clock: time-out limits by phase and network kind,
// resends after a time-out, cancellation.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "TransportTestSupport.h"
#include "pf/core/Clock.h"
#include "protocol/NRNertworkDelegate.h"
#include "protocol/NRNetworEngine.h"
#include "run_loop_wait.h"

using nrtest::AnswerPacket;
using nrtest::CommandReply;
using protocol_test::flushMain;
using transport_test::TransportTest;

namespace {

// Turns the test thread's run loop, where the engine and its connection
// live, until `done` holds or `bound` of real time has passed.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = nrtest::kHangGuard) {
  return nrtest::spinUntil(done, bound);
}

class Recorder : public NRNertworkDelegate {
 public:
  void notifyResponse(const std::shared_ptr<NRBaseResponse>& response) override { responses.push_back(response); }
  void notifyUploadProgress(std::int64_t sent, std::int64_t total) override {
    lastSent = sent;
    lastTotal = total;
  }

  std::vector<std::shared_ptr<NRBaseResponse>> responses;
  std::int64_t lastSent = 0;
  std::int64_t lastTotal = -1;
};

class EngineTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scopedClock_ = std::make_unique<pf::core::ScopedClock>(clock_);
  }

  void TearDown() override {
    if (engine_) engine_->cancelRequst();
    engine_.reset();
    server_.release();
    flushMain();
    scopedClock_.reset();
    TransportTest::TearDown();
  }

  std::shared_ptr<NRGetInitInfoRequest> initInfoRequest() {
    auto request = std::make_shared<NRGetInitInfoRequest>();
    request->setTerminalInfo(std::string("pad"));
    return request;
  }

  // Starts an engine for the request with the recorder as its delegate.
  void start(const std::shared_ptr<NRBaseRequest>& request,
             std::int64_t maxAnswerLength = NRNetworEngine::kDefaultMaxAnswerLength) {
    engine_ = std::make_shared<NRNetworEngine>();
    engine_->setMaxAnswerLength(maxAnswerLength);
    recorder_ = std::make_shared<Recorder>();
    engine_->setNetworkDelegate(recorder_);
    engine_->postRequstAsyn(request);
  }

  // Turns the loop (the engine runs on it) until the server has `n` commands.
  bool waitForCommands(std::size_t n) {
    return spinUntil([&] { return server_.commandCount() >= n; });
  }

  // Turns the loop until the engine waits under `limit` with a fresh count.
  bool waitForPhase(std::int32_t limit) {
    return spinUntil([&] { return engine_->doTimeOut() == limit && engine_->timeOutCount() == 0; });
  }

  // Ticks the clock until `n` failure reports were posted; the number of
  // ticks, or -1 after `maxTicks`.
  int ticksUntilReports(std::size_t n, int maxTicks = 80) {
    for (int tick = 1; tick <= maxTicks; ++tick) {
      clock_->advance(NRNetworEngine::kTickInterval);
      flushMain();
      if (reportCount() >= n) return tick;
    }
    return -1;
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scopedClock_;
  std::shared_ptr<NRNetworEngine> engine_;
  std::shared_ptr<Recorder> recorder_;
};

TEST_F(EngineTest, BaseTimeOutFollowsTheNetworkKindAtCreation) {
  EXPECT_EQ(NRNetworEngine().timeOut(), 5);
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWWAN);
  EXPECT_EQ(NRNetworEngine().timeOut(), 10);
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable);
  EXPECT_EQ(NRNetworEngine().timeOut(), 10);
}

// A stall in each phase ends the attempt on tick limit + 1; the resend
// carries the same request id and fares the same; the caller then gets the
// final network failure.
TEST_F(EngineTest, StallsEndOnTheLimitOfTheirPhaseAndAreSentTwice) {
  struct Case {
    const char* name;
    bool wifi;
    bool headArrives;  // the reply head comes, then nothing
    std::int32_t limit;
  };
  const Case cases[] = {
      {"Wi-Fi, body taken, no reply", true, false, 25},
      {"cellular, body taken, no reply", false, false, 50},
      {"Wi-Fi, reply head, no body", true, true, 5},
      {"cellular, reply head, no body", false, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearReports();
    const std::size_t before = server_.commandCount();
    pf::core::Reachability::setStatus(c.wifi ? pf::core::NetworkStatus::ReachableViaWiFi
                                             : pf::core::NetworkStatus::ReachableViaWWAN);
    auto stall = [&] {
      return c.headArrives ? CommandReply::answer().holdAfterHead(nrtest::HttpHold::untilReleased())
                           : CommandReply::stalled();
    };
    server_.enqueue(stall());
    server_.enqueue(stall());
    auto request = initInfoRequest();
    start(request);

    for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt));
      ASSERT_TRUE(waitForCommands(before + attempt));
      ASSERT_TRUE(waitForPhase(c.limit));
      EXPECT_EQ(recorder_->lastSent, recorder_->lastTotal);
      EXPECT_EQ(ticksUntilReports(attempt), c.limit + 1);
      const auto report = reports().back();
      EXPECT_EQ(report.type, kNRFailureTypeNetwork);
      EXPECT_EQ(report.code, NRNetworEngine::kCodeTimeOut);
      EXPECT_EQ(report.retryCount, attempt - 1);
    }

    ASSERT_EQ(recorder_->responses.size(), 1u);
    const auto response = recorder_->responses[0];
    ASSERT_TRUE(response);
    const NRBaseResponse& answered = *response;
    EXPECT_EQ(typeid(answered), typeid(NRBaseResponse));
    EXPECT_EQ(response->iRet(), -10086);
    EXPECT_EQ(response->ret(), -10086);
    EXPECT_EQ(response->commomErrorType(), kNRCommonErrorNetwork);
    EXPECT_EQ(response->request(), request);
    EXPECT_EQ(static_cast<std::uint32_t>(response->requestId()), request->requestId());
    EXPECT_EQ(request->retryCount(), 1u);
    EXPECT_FALSE(engine_->isClockRunning());
    const auto commands = server_.commands();
    ASSERT_EQ(commands.size(), before + 2);
    EXPECT_EQ(commands[before].requestId, static_cast<std::int32_t>(request->requestId()));
    EXPECT_EQ(commands[before + 1].requestId, static_cast<std::int32_t>(request->requestId()));

    engine_.reset();
    server_.release();
  }
}

// Without a body no connection opens: the attempt ends on the first limit;
// the resend begins with a count of 1, so it ends one tick sooner.
TEST_F(EngineTest, ARequestWithoutBodyEndsOnTheClock) {
  struct Case {
    bool wifi;
    int firstTick;
    int secondTick;
  };
  for (const Case& c : {Case{true, 8, 15}, Case{false, 16, 31}}) {
    SCOPED_TRACE(c.wifi ? "Wi-Fi" : "cellular");
    clearReports();
    pf::core::Reachability::setStatus(c.wifi ? pf::core::NetworkStatus::ReachableViaWiFi
                                             : pf::core::NetworkStatus::ReachableViaWWAN);
    // A plain request has no command name: the coder writes no body.
    auto request = std::make_shared<NRBaseRequest>();
    start(request);
    EXPECT_EQ(ticksUntilReports(1), c.firstTick);
    EXPECT_EQ(c.firstTick + ticksUntilReports(2), c.secondTick);
    ASSERT_EQ(recorder_->responses.size(), 1u);
    EXPECT_EQ(recorder_->responses[0]->commomErrorType(), kNRCommonErrorNetwork);
    EXPECT_EQ(server_.commandCount(), 0u);
  }
}

TEST_F(EngineTest, AResendAfterATimeOutThatIsAnsweredSucceeds) {
  server_.enqueue(CommandReply::stalled());
  AnswerPacket answer;
  answer.body().set("sourceUrl", "http://example.org/a");
  server_.enqueue(CommandReply::answer(answer));
  auto request = initInfoRequest();
  start(request);
  ASSERT_TRUE(waitForCommands(1));
  ASSERT_TRUE(waitForPhase(25));
  EXPECT_EQ(ticksUntilReports(1), 26);
  ASSERT_TRUE(spinUntil([&] { return !recorder_->responses.empty(); }));
  auto response = std::dynamic_pointer_cast<NRGetInitInfoResponse>(recorder_->responses[0]);
  ASSERT_TRUE(response);
  EXPECT_TRUE(response->isUsable());
  EXPECT_EQ(response->sourceUrl(), "http://example.org/a");
  EXPECT_EQ(request->retryCount(), 1u);
  EXPECT_EQ(reportCount(), 1u);
  EXPECT_FALSE(engine_->isClockRunning());
}

TEST_F(EngineTest, CancellingBetweenReplyHeadAndBodyDeliversNothing) {
  server_.enqueue(CommandReply::answer().holdAfterHead(nrtest::HttpHold::untilReleased()));
  server_.enqueue(CommandReply::answer());
  start(initInfoRequest());
  ASSERT_TRUE(waitForCommands(1));
  ASSERT_TRUE(waitForPhase(5));
  engine_->cancelRequst();
  EXPECT_FALSE(engine_->isClockRunning());
  server_.release();
  for (int tick = 0; tick < 30; ++tick) {
    clock_->advance(NRNetworEngine::kTickInterval);
    flushMain();
  }
  spinUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(recorder_->responses.empty());
  EXPECT_EQ(reportCount(), 0u);
  EXPECT_EQ(server_.commandCount(), 1u);
}

// An answer above the limit, announced or as it arrives, ends the attempt at
// once and is not fetched again; the caller gets the final network failure.
TEST_F(EngineTest, AnAnswerAboveTheLimitEndsTheRequestWithoutResend) {
  struct Case {
    const char* name;
    nrtest::HttpReply reply;
    std::int64_t limit;
  };
  nrtest::HttpReply announcedHuge = nrtest::HttpReply::ok("xxxx");
  announcedHuge.announcedLength = 1LL << 30;
  announcedHuge.holdAfterHead = nrtest::HttpHold::untilReleased();
  nrtest::HttpReply unannounced = nrtest::HttpReply::ok(std::string(64 * 1024, 'z'));
  unannounced.withContentLength = false;
  const Case cases[] = {
      {"1 GiB announced, default limit", announcedHuge, NRNetworEngine::kDefaultMaxAnswerLength},
      {"64 KiB announced, 4 KiB limit", nrtest::HttpReply::ok(std::string(64 * 1024, 'z')), 4096},
      {"64 KiB unannounced, 4 KiB limit", unannounced, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearReports();
    const std::size_t before = server_.commandCount();
    server_.setHandler([&](const nrtest::CommandRecord&) { return CommandReply::raw(c.reply); });
    auto request = initInfoRequest();
    start(request, c.limit);
    ASSERT_TRUE(spinUntil([&] { return !recorder_->responses.empty(); }));
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(server_.commandCount(), before + 1) << "sent once";
    ASSERT_EQ(recorder_->responses.size(), 1u);
    const auto response = recorder_->responses[0];
    ASSERT_TRUE(response);
    EXPECT_EQ(response->iRet(), NRNetworEngine::kFinalNetworkFailure);
    EXPECT_EQ(response->commomErrorType(), kNRCommonErrorNetwork);
    const auto all = reports();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].type, kNRFailureTypeNetwork);
    EXPECT_EQ(all[0].code, pf::net::kURLErrorDataLengthExceedsMaximum);
    EXPECT_EQ(request->retryCount(), 0u);
    EXPECT_FALSE(engine_->isClockRunning());
    engine_.reset();
    server_.release();
  }
  server_.setHandler({});
}

// One byte every two seconds never lets the progress limit (5 ticks) fire,
// but the whole answer has kAnswerDeadline seconds from its reply head: each
// attempt ends on that tick, the time-out is resent once, and the caller gets
// the final network failure.
TEST_F(EngineTest, ADrippingAnswerEndsAtItsDeadline) {
  AnswerPacket answer;
  answer.body().set("sourceUrl", std::string(200, 'u'));
  server_.setHandler([&](const nrtest::CommandRecord&) { return CommandReply::answer(answer).paced(1, 2.0); });
  auto request = initInfoRequest();
  start(request);
  const int deadlineTicks = static_cast<int>(NRNetworEngine::kAnswerDeadline);
  for (std::size_t attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    ASSERT_TRUE(waitForCommands(attempt));
    ASSERT_TRUE(waitForPhase(5)) << "the reply head arrived";
    int tick = 0;
    while (reportCount() < attempt && tick < deadlineTicks + 5) {
      ++tick;
      clock_->advance(NRNetworEngine::kTickInterval);
      flushMain();
      // A byte is due every second tick: wait until it reset the count.
      if (tick % 2 == 0 && reportCount() < attempt) {
        ASSERT_TRUE(spinUntil([&] { return engine_->timeOutCount() == 0; })) << "tick " << tick;
      }
    }
    EXPECT_EQ(tick, deadlineTicks);
    ASSERT_EQ(reportCount(), attempt);
    const auto report = reports().back();
    EXPECT_EQ(report.type, kNRFailureTypeNetwork);
    EXPECT_EQ(report.code, NRNetworEngine::kCodeTimeOut);
  }
  ASSERT_EQ(recorder_->responses.size(), 1u);
  EXPECT_EQ(recorder_->responses[0]->iRet(), NRNetworEngine::kFinalNetworkFailure);
  EXPECT_EQ(recorder_->responses[0]->commomErrorType(), kNRCommonErrorNetwork);
  EXPECT_EQ(server_.commandCount(), 2u);
  server_.setHandler({});
}

// A redirect is judged as the (empty) answer it is: the command is never
// sent to the new address nor turned into a GET, and a redirect to itself
// cannot loop.
TEST_F(EngineTest, RedirectsAreTakenAsAnswersAndNeverFollowed) {
  struct Case {
    const char* name;
    int status;
    const char* location;  // nothing: the command's own address
  };
  const Case cases[] = {
      {"301 elsewhere", 301, "/elsewhere"},
      {"303 elsewhere", 303, "/elsewhere"},
      {"307 to itself", 307, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearReports();
    const std::size_t before = server_.commandCount();
    server_.setHandler([&](const nrtest::CommandRecord& record) {
      return CommandReply::raw(nrtest::HttpReply::redirect(c.status, c.location ? c.location : record.http.target));
    });
    auto request = initInfoRequest();
    start(request);
    ASSERT_TRUE(spinUntil([&] { return !recorder_->responses.empty(); }));
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    const auto commands = server_.commands();
    // The server failure (answer under 4 bytes) is sent three times in all.
    ASSERT_EQ(commands.size(), before + 3);
    for (std::size_t i = before; i < commands.size(); ++i) {
      EXPECT_EQ(commands[i].http.method, "POST");
      EXPECT_EQ(commands[i].http.target, commands[before].http.target);
      EXPECT_TRUE(commands[i].decoded) << commands[i].error;
    }
    ASSERT_EQ(recorder_->responses.size(), 1u);
    ASSERT_TRUE(recorder_->responses[0]);
    EXPECT_EQ(recorder_->responses[0]->iRet(), NRNetworEngine::kCodeBadAnswer);
    EXPECT_EQ(recorder_->responses[0]->commomErrorType(), kNRCommonErrorServer);
    engine_.reset();
  }
  server_.setHandler({});
}

}  // namespace
