// Commands through the handler queue, the code-less network handlers and the
// transport, against the loopback command server over real HTTP.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

#include "TransportTestSupport.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/MainThread.h"
#include "protocol/NRHandlerBase.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRNetworEngine.h"
#include "protocol/NRNetworkHandlerBase.h"
#include "protocol/NRTargetAction.h"

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using protocol_test::flushMain;
using protocol_test::pumpMainUntil;
using transport_test::TransportTest;

namespace {

// Records every delivery it sees, in order: the notification and the
// target/action pairs.
class Deliveries : public pf::core::Object {
 public:
  // One delivery as it was seen: the route it came by, the response it carried, and whether it
  // arrived on the main thread.
  struct Entry {
    std::string via;
    std::shared_ptr<NRBaseResponse> response;
    bool onMain = false;
  };

  // The thread is sampled here, inside the delivering call, because a later look from the test
  // would tell only about the test's own thread. The lock lets a test poll count() while a
  // delivery is being recorded.
  void add(std::string via, const std::shared_ptr<NRBaseResponse>& response) {
    std::lock_guard<std::mutex> g(mutex_);
    entries_.push_back({std::move(via), response, pf::core::isMainThread()});
  }
  // Two actions with the same body but different tags, so that a request with two pairs shows in
  // which order they were called.
  void first(const std::shared_ptr<NRBaseResponse>& r) { add("first", r); }
  void second(const std::shared_ptr<NRBaseResponse>& r) { add("second", r); }

  // Returns a copy taken under the lock, so a caller can walk it while further deliveries are
  // appended.
  std::vector<Entry> entries() const {
    std::lock_guard<std::mutex> g(mutex_);
    return entries_;
  }
  std::size_t count() const {
    std::lock_guard<std::mutex> g(mutex_);
    return entries_.size();
  }

 private:
  // Mutable because the const readers entries() and count() have to lock it too.
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

// Gives each test a fresh recorder and the helpers that connect a request to it. The fixture's own
// address serves as the observer key, so one removeObserver call in TearDown undoes
// observeNotification().
class NetworkHandlerTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    deliveries_ = std::make_shared<Deliveries>();
  }
  void TearDown() override {
    // The observer's lambda captures this, so it must be gone from the process-wide center before
    // the fixture is destroyed.
    pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    // Lets go of answers a test may still be holding back, before the base class takes down what
    // it set up.
    server_.release();
    TransportTest::TearDown();
  }

  // A request of "getInitInfo" whose response reaches the recorder through
  // a notification and one target/action pair.
  std::shared_ptr<NRGetInitInfoRequest> initInfoRequest(const std::string& terminal = "pad") {
    auto request = std::make_shared<NRGetInitInfoRequest>();
    request->setTerminalInfo(terminal);
    request->setPriority(500);
    request->setNotificationName(std::string(kNotification));
    // The pair is bound to the recorder that deliveries_ holds now, while the notification lambda
    // reads deliveries_ when it fires. A test that swaps the recorder must do so before building
    // the request, or the two routes would record in different places.
    request->delegates().push_back(NRTargetAction::make(deliveries_, &Deliveries::first));
    return request;
  }

  void observeNotification() {
    // The lambda goes through the member rather than a captured recorder, so one registration also
    // serves a test that replaces deliveries_ several times.
    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), kNotification, [this](const pf::core::Notification& n) {
          deliveries_->add("notification", n.object.objectAs<NRBaseResponse>());
        });
  }

  // Waits until the handler has finished, then lets the main loop run a
  // little so that a delivery, if one were under way, would be seen.
  void settle(const std::shared_ptr<NRHandlerBase>& handler) {
    // A failed ASSERT returns from this helper only; the calling test goes on with its own checks.
    ASSERT_TRUE(pumpMainUntil([&] { return handler->isFinished(); }));
    // The condition is never true, so this pumps for the full 150 ms, and the result is ignored on
    // purpose.
    pumpMainUntil([] { return false; }, std::chrono::milliseconds(150));
  }

  static constexpr const char* kNotification = "TransportTestInitInfo";
  std::shared_ptr<Deliveries> deliveries_;
};

// Follows one successful command all the way: queued, decoded by the server, answered with a
// compressed packet, and handed to three receivers.
TEST_F(NetworkHandlerTest, ACommandTravelsEncodedAndComesBackDecodedOnTheMainThread) {
  AnswerPacket answer;
  // The field values are set with explicit types where the width matters, and accountId holds
  // non-ASCII UTF-8 bytes, so the comparison further down also shows that text survives the round
  // trip unchanged.
  answer.body()
      .set("sourceVersion", std::int8_t{3})
      .set("sourceUrl", "http://example.org/update")
      .set("accountId", "\xe5\xbe\xae\xe5\x8d\x9a");
  answer.compressed();
  server_.enqueue(CommandReply::answer(answer));
  observeNotification();
  // Records one failure before the command is sent. The count therefore stands at 1, and the zero
  // expected at the end proves that a good answer resets it; starting from zero, that check would
  // prove nothing.
  config_->updateIpList(kNRRequestTypeCommand, false);
  ASSERT_EQ(config_->failureCount(kNRRequestTypeCommand), 1);

  auto request = initInfoRequest("Pad3,1");
  // A second pair on the same request: with the notification that makes the three deliveries
  // awaited below.
  request->delegates().push_back(NRTargetAction::make(deliveries_, &Deliveries::second));
  auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
  ASSERT_TRUE(std::dynamic_pointer_cast<NRNetworkHandlerBase>(handler));
  ASSERT_TRUE(pumpMainUntil([&] { return deliveries_->count() == 3; }));
  // Leaves time for a surplus delivery to turn up; the exact size check on the entries below would
  // then fail.
  settle(handler);

  // What went out.
  ASSERT_EQ(server_.commandCount(), 1u);
  const CommandRecord sent = server_.commands()[0];
  EXPECT_EQ(sent.http.method, "POST");
  EXPECT_EQ(sent.http.path(), "/" + config_->urlDomainPart());
  // The connection goes to the loopback server, yet both headers have to carry the configured host
  // name.
  EXPECT_EQ(sent.http.header("Host"), kHost);
  EXPECT_EQ(sent.http.header("x_online_host"), kHost);
  // An ASSERT, because the fields compared next come from decoding; the server's own error text
  // explains a failure.
  ASSERT_TRUE(sent.decoded) << sent.error;
  EXPECT_EQ(sent.functionName, "getInitInfo");
  EXPECT_EQ(sent.servantName, kNRServantName);
  // The id is unsigned in the request and a signed 32-bit number in the packet, hence the cast;
  // the same bits must come back in the response.
  EXPECT_EQ(sent.requestId, static_cast<std::int32_t>(request->requestId()));
  EXPECT_EQ(sent.envelope.boolean("gzip"), true);
  ASSERT_TRUE(sent.body) << sent.error;
  EXPECT_EQ(sent.body->string("terminalInfo"), "Pad3,1");

  // What came back: the notification first, then the pairs in order, all on
  // the main thread, with one response.
  const auto entries = deliveries_->entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].via, "notification");
  EXPECT_EQ(entries[1].via, "first");
  EXPECT_EQ(entries[2].via, "second");
  for (const auto& e : entries) {
    EXPECT_TRUE(e.onMain);
    // Compares pointers: the receivers share one response object and do not get equal copies.
    EXPECT_EQ(e.response, entries[0].response);
  }
  auto response = std::dynamic_pointer_cast<NRGetInitInfoResponse>(entries[0].response);
  ASSERT_TRUE(response);
  EXPECT_TRUE(response->isUsable());
  EXPECT_TRUE(response->gzip());
  EXPECT_EQ(response->sourceVersion(), 3);
  EXPECT_EQ(response->sourceUrl(), "http://example.org/update");
  EXPECT_EQ(response->accountId(), "\xe5\xbe\xae\xe5\x8d\x9a");
  // The response leads back to the very request object that was queued, which lets a receiver
  // match answers to questions.
  EXPECT_EQ(response->request(), request);
  EXPECT_EQ(static_cast<std::uint32_t>(response->requestId()), request->requestId());

  // The server that answered is confirmed; nothing failed.
  EXPECT_EQ(config_->failureCount(kNRRequestTypeCommand), 0);
  // A success posts no report, in contrast to the failures in the next test, where each attempt
  // posts one.
  EXPECT_EQ(reportCount(), 0u);
}

// Each kind of failure: how often the command is sent, the reports posted
// for each attempt, and what the caller finally receives.
TEST_F(NetworkHandlerTest, FailuresAreClassifiedResentAndDelivered) {
  // The class of the delivered response: Command is the command's own NRGetInitInfoResponse, Plain
  // is exactly NRBaseResponse, and None means that nothing is delivered at all.
  enum class Shape { Command, Plain, None };
  using NS = pf::core::NetworkStatus;
  // One row of the table. Fields left out of a row keep these defaults, which describe a single
  // attempt on a reachable network with no report and all codes zero.
  struct Case {
    const char* name;
    // What the server answers; null: nothing reaches the server.
    std::function<CommandReply(const CommandRecord&)> reply{};
    NS network = NS::ReachableViaWiFi;
    bool closedPort = false;
    // Empty leaves the request's own limit untouched, which is not the same as 0, which asks for
    // no resend.
    std::optional<std::uint32_t> maxRetryCount{};
    // Counts the first send as well, so attempts = 3 means one send and two resends, and
    // retryCount() ends at 2.
    std::uint32_t attempts = 1;
    // The report posted for every attempt; type 0: none.
    std::int32_t reportType = 0;
    std::int32_t reportCode = 0;
    // What the caller receives.
    Shape shape = Shape::Plain;
    // The three codes read from the delivered response; rows of shape None leave them unset
    // because there is no response to read.
    std::int32_t iRet = 0;
    std::int32_t ret = 0;
    std::int32_t commom = 0;
  };
  // The code is captured by value because the returned function is called long after answerWith
  // has returned.
  auto answerWith = [](std::int32_t iRet) {
    return [iRet](const CommandRecord&) { return CommandReply::answer(AnswerPacket().iRet(iRet)); };
  };
  // The packet is encoded for the given request, so its size can be found only once the command
  // has arrived.
  auto packetBytes = [](const CommandRecord& r) { return AnswerPacket().encodeAsText(r).size(); };
  auto dropped = [](const CommandRecord&) { return CommandReply::dropped(); };
  // Take "server code 6": the server is reached 3 times, three reports of type 1 and code 6 carry
  // retry counts 0, 1 and 2, and the caller then gets one command response with iRet 6, ret 6 and
  // commom -10005. The authentication codes 1 and 3 post a report too but are sent only once.
  const Case cases[] = {
      {.name = "success", .reply = answerWith(0), .shape = Shape::Command},
      {.name = "success code 101", .reply = answerWith(101), .shape = Shape::Command, .iRet = 101},
      {.name = "reply without announced length",
       .reply =
           [](const CommandRecord& r) {
             // Without a Content-Length the client can find the end of the body only by the
             // connection closing, so both fields are changed together.
             auto http = CommandReply::answer().toHttp(r);
             http.withContentLength = false;
             http.close = true;
             return CommandReply::raw(http);
           },
       .shape = Shape::Command},
      {.name = "authentication code 1", .reply = answerWith(1), .reportType = 1, .reportCode = 1,
       .shape = Shape::Command, .iRet = 1, .ret = 1, .commom = -10004},
      {.name = "authentication code 3", .reply = answerWith(3), .reportType = 1, .reportCode = 3,
       .shape = Shape::Command, .iRet = 3, .ret = 3, .commom = -10004},
      {.name = "server code 6", .reply = answerWith(6), .attempts = 3, .reportType = 1, .reportCode = 6,
       .shape = Shape::Command, .iRet = 6, .ret = 6, .commom = -10005},
      {.name = "answer of 3 bytes",
       .reply = [](const CommandRecord&) { return CommandReply::raw(nrtest::HttpReply::ok("abc")); },
       .attempts = 3, .reportType = 1, .reportCode = -3, .iRet = -3, .ret = -3, .commom = -10005},
      {.name = "HTTP error without body",
       .reply = [](const CommandRecord&) { return CommandReply::httpError(500); }, .attempts = 3,
       .reportType = 1, .reportCode = -3, .iRet = -3, .ret = -3, .commom = -10005},
      {.name = "wrong request id", .reply = [](const CommandRecord&) { return CommandReply::wrongRequestId(); },
       .attempts = 3, .reportType = 1, .reportCode = -3, .shape = Shape::Command, .iRet = -3, .ret = -3,
       .commom = -10005},
      {.name = "length prefix off by one",
       .reply = [](const CommandRecord&) { return CommandReply::wrongLengthPrefix(AnswerPacket(), 1); },
       .attempts = 3, .reportType = 1, .reportCode = -3, .iRet = -3, .ret = -3, .commom = -10005},
      {.name = "body that does not decipher",
       .reply = [](const CommandRecord&) { return CommandReply::answer(AnswerPacket().undecipherableBody()); },
       .attempts = 3, .reportType = 1, .reportCode = -3, .shape = Shape::None},
      {.name = "short answer",
       .reply = [packetBytes](const CommandRecord& r) {
         // Breaks off 8 bytes before the end of the full packet.
         return CommandReply::shortBody(AnswerPacket(), packetBytes(r) - 8);
       },
       .attempts = 2, .reportType = 2, .reportCode = -10086, .iRet = -10086, .ret = -10086, .commom = -10003},
      {.name = "dropped connection", .reply = dropped, .attempts = 2, .reportType = 2,
       .reportCode = pf::net::kURLErrorNetworkConnectionLost, .iRet = -10086, .ret = -10086, .commom = -10003},
      {.name = "dropped connection, no resend allowed", .reply = dropped, .maxRetryCount = 0u, .attempts = 1,
       .reportType = 2, .reportCode = pf::net::kURLErrorNetworkConnectionLost, .iRet = -10086, .ret = -10086,
       .commom = -10003},
      {.name = "no network", .network = NS::NotReachable, .attempts = 3, .reportType = 2,
       .reportCode = pf::net::kURLErrorNotConnectedToInternet, .iRet = -10086, .ret = -10086, .commom = -10001},
      // The limit is raised to 2 whatever the caller chose.
      {.name = "no network, no resend asked", .network = NS::NotReachable, .maxRetryCount = 0u, .attempts = 3,
       .reportType = 2, .reportCode = pf::net::kURLErrorNotConnectedToInternet, .iRet = -10086, .ret = -10086,
       .commom = -10001},
      {.name = "nobody listening", .closedPort = true, .attempts = 3, .reportType = 2,
       .reportCode = pf::net::kURLErrorCannotConnectToHost, .iRet = -10086, .ret = -10086, .commom = -10001},
  };
  observeNotification();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearReports();
    // A new recorder for each case, set before initInfoRequest() binds the request to it, so
    // deliveries of earlier cases are not counted.
    deliveries_ = std::make_shared<Deliveries>();
    // Set in every round because the status outlives the case; the last row uses the default again
    // and so leaves the network reachable.
    pf::core::Reachability::setStatus(c.network);
    // Counted in the server's handler and read by the test, hence atomic. The handler holds
    // references to this and to c, so it must not run once the round is over; settle() waits for
    // the command to finish, and the next round installs a new handler.
    std::atomic<std::uint32_t> served{0};
    server_.setCommandHandler("getInitInfo", [&](const CommandRecord& r) {
      ++served;
      // Rows without a reply expect served to stay 0, so this answer would show up as a failure of
      // that check.
      return c.reply ? c.reply(r) : CommandReply::answer();
    });
    if (c.closedPort) {
      // A port that was just given up: nothing listens there.
      std::uint16_t port = 0;
      {
        // The inner block destroys this server again, which frees the port while its number is
        // kept for routeTo().
        nrtest::CommandServer gone;
        port = gone.port();
      }
      routeTo(port);
    }

    auto request = initInfoRequest();
    if (c.maxRetryCount) request->setMaxRetryCount(*c.maxRetryCount);
    auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
    ASSERT_TRUE(handler);
    settle(handler);
    // Puts the route back after a closed-port case; for the other rows it changes nothing.
    routeTo(server_.port());

    // For rows without a reply the attempts never reach the server, so there they can be counted
    // only by the reports below.
    EXPECT_EQ(served.load(), c.reply ? c.attempts : 0u);
    const auto reports = this->reports();
    if (c.reportType == 0) {
      EXPECT_TRUE(reports.empty());
    } else {
      // One report for each attempt, the last one included, and not a single one for the whole
      // command.
      ASSERT_EQ(reports.size(), c.attempts);
      for (std::uint32_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].type, c.reportType);
        EXPECT_EQ(reports[i].code, c.reportCode);
        EXPECT_EQ(reports[i].request, request);
        EXPECT_EQ(reports[i].retryCount, i);  // posted before the resend is counted
      }
    }
    // The counter holds resends only, so it is one less than the number of attempts.
    EXPECT_EQ(request->retryCount(), c.attempts - 1);

    const auto entries = deliveries_->entries();
    if (c.shape == Shape::None) {
      EXPECT_TRUE(entries.empty());
      continue;
    }
    // However many attempts were made, the caller hears of the command once by each route.
    ASSERT_EQ(entries.size(), 2u);  // the notification and the pair
    const auto response = entries[0].response;
    ASSERT_TRUE(response);
    if (c.shape == Shape::Command) {
      EXPECT_TRUE(std::dynamic_pointer_cast<NRGetInitInfoResponse>(response));
    } else {
      const NRBaseResponse& answered = *response;
      // typeid demands the exact class; a dynamic cast would also accept NRGetInitInfoResponse,
      // which derives from it.
      EXPECT_EQ(typeid(answered), typeid(NRBaseResponse));
    }
    EXPECT_EQ(response->iRet(), c.iRet);
    EXPECT_EQ(response->ret(), c.ret);
    EXPECT_EQ(response->commomErrorType(), c.commom);
    EXPECT_EQ(response->request(), request);
    EXPECT_EQ(static_cast<std::uint32_t>(response->requestId()), request->requestId());
  }
}

TEST_F(NetworkHandlerTest, CancellingARunningCommandDeliversNothing) {
  observeNotification();
  // Holds the answer back before its first byte, so that the cancel below surely falls between
  // sending and answering.
  server_.enqueue(CommandReply::answer().holdBeforeHead(nrtest::HttpHold::untilReleased()));
  auto request = initInfoRequest();
  auto queue = NRHandlerQueue::sharedInstance();
  auto handler = queue->addRequest(request);
  // Without this wait the cancel could come before the command is sent, which is the case the next
  // test covers.
  ASSERT_TRUE(server_.waitForCommands(1));
  queue->cancelRequest(handler);
  server_.release();  // the answer goes out now, to nobody
  settle(handler);
  pumpMainUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(deliveries_->count(), 0u);
  // Still one: cancelling is not treated as a failure, so it brings neither a resend nor a report.
  EXPECT_EQ(server_.commandCount(), 1u);
  EXPECT_EQ(reportCount(), 0u);
}

TEST_F(NetworkHandlerTest, CancellingACommandBeforeItStartsSendsAndDeliversNothing) {
  observeNotification();
  // A private queue has a small fixed concurrency, so a known number of commands is enough to fill
  // it.
  auto queue = NRHandlerQueue::newPrivateQueue();
  // The blockers get no answer and so keep their places in the queue until they are cancelled.
  server_.setCommandHandler("getInitInfo", [](const CommandRecord&) { return CommandReply::stalled(); });
  std::vector<std::shared_ptr<NRHandlerBase>> blockers;
  for (int i = 0; i < NRHandlerQueue::kPrivateQueueConcurrency; ++i)
    blockers.push_back(queue->addRequest(initInfoRequest("blocker")));
  // Once the server has seen every blocker, all places are taken and the next request has to wait.
  ASSERT_TRUE(server_.waitForCommands(blockers.size()));

  auto waiting = queue->addRequest(initInfoRequest("waiting"));
  ASSERT_TRUE(waiting);
  EXPECT_FALSE(waiting->isExecuting());
  // The waiting request goes first. Were the blockers cancelled before it, a freed place could
  // start it and its command would be sent.
  queue->cancelRequest(waiting);
  for (auto& b : blockers) queue->cancelRequest(b);
  settle(waiting);
  for (auto& b : blockers) settle(b);
  server_.release();

  EXPECT_EQ(deliveries_->count(), 0u);
  // The terminal text tells who sent a command; any that is not "blocker" came from the cancelled
  // request.
  for (const auto& command : server_.commands()) {
    ASSERT_TRUE(command.body);
    EXPECT_EQ(command.body->string("terminalInfo"), "blocker");
  }
}

TEST_F(NetworkHandlerTest, HundredsOfCommandsInFlightAreEachDeliveredOnce) {
  constexpr int kCommands = 300;
  // Each answer echoes the command's own terminal text.
  server_.setCommandHandler("getInitInfo", [](const CommandRecord& r) {
    AnswerPacket answer;
    // A missing body or field becomes an empty text, which then fails the comparison with the
    // request's own text below.
    answer.body().set("sourceUrl", r.body ? r.body->string("terminalInfo").value_or("") : std::string());
    return CommandReply::answer(answer);
  });
  auto queue = NRHandlerQueue::sharedInstance();
  std::vector<std::shared_ptr<NRGetInitInfoRequest>> requests;
  for (int i = 0; i < kCommands; ++i) {
    auto request = std::make_shared<NRGetInitInfoRequest>();
    request->setTerminalInfo("terminal-" + std::to_string(i));
    // One pair and no notification name, so one command should make one delivery.
    request->delegates().push_back(NRTargetAction::make(deliveries_, &Deliveries::first));
    requests.push_back(request);
    ASSERT_TRUE(queue->addRequest(request));
  }
  // Uses >= rather than ==, so that a duplicate arriving between two looks at the count cannot
  // make the wait miss its end. The extra 300 ms below give late duplicates time to show.
  ASSERT_TRUE(pumpMainUntil([&] { return deliveries_->count() >= kCommands; }));
  pumpMainUntil([] { return false; }, std::chrono::milliseconds(300));

  // Raw pointers are sound keys here because the requests vector keeps every request alive, so no
  // address can be reused.
  std::map<const NRBaseRequest*, int> seen;
  for (const auto& e : deliveries_->entries()) {
    auto response = std::dynamic_pointer_cast<NRGetInitInfoResponse>(e.response);
    ASSERT_TRUE(response);
    ASSERT_TRUE(response->isUsable());
    auto request = std::dynamic_pointer_cast<NRGetInitInfoRequest>(response->request());
    ASSERT_TRUE(request);
    // Shows that answers are not mixed up between commands: the one for "terminal-17" must carry
    // "terminal-17".
    EXPECT_EQ(response->sourceUrl(), request->terminalInfo());
    ++seen[request.get()];
  }
  // 300 distinct requests with one delivery each. A lost answer makes the map too small, and a
  // doubled one leaves a count of 2.
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCommands));
  for (const auto& r : requests) EXPECT_EQ(seen[r.get()], 1);
}

TEST(NetworkHandlerRegistrationTest, CodeLessCommandsRunOnTheNetworkHandlerBase) {
  // The lookups below create handlers by class name, so the classes have to be registered first.
  ASSERT_EQ(registerNetworkHandlers(), 0);
  const char* commands[] = {
      "blowMsg",          "checkForUpDate",   "delHeadUrl",           "followUser",        "forbidChat",
      "getAccount",       "getBannerInfoById", "getCfgLatestInfo",    "getChannelList",    "getFamousUser",
      "getFeedStatus",    "getGroupList",     "getHistoryHeadUrl",    "getHotUser",        "getInitInfo",
      "getKeptTopicList", "getLatestInfo",    "getPOIList",           "getPushMsg",        "getJoloLiveKey",
      "getVylCfgInfo",    "getSearchRecord",  "getWQCount",           "getWQInf",          "getWQList",
      "getWQMsgAmount",   "getWQUsrList",     "getWallList",          "HMTMobileCheckVerify", "HMTMobileVerify",
      "HMTRegister",      "HMTResetPassword", "informSomething",      "keepMsg",           "keepSearchRecord",
      "keepTopic",        "knownUser",        "praiseSomeone",        "vylStatReport2",    "removeLocation",
      "searchAccount",    "searchTopic",      "setBlackList",         "setFeedStatus",     "setHeadUrl",
      "setPushMsg",       "shieldNullRefer",  "shieldRemind",         "updateUserFlag",    "updateUserInfo",
      "updateUserSetting", "uploadCrashLog",  "uploadUserLog",        "userRelations",     "verifyCode",
      "getTopicPicList",  "getTopicPics",     "postMsg2",             "postChatMsg",       "deleteChatMsg",
  };
  const auto& table = NRHandlerQueue::handlerTable();
  std::set<std::string> classes;
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    auto entry = table.find(command);
    ASSERT_NE(entry, table.end());
    // Goes the two steps from command to class name to object, so a table entry naming an
    // unregistered class fails here.
    auto handler = pf::core::ClassRegistry::shared().create(entry->second);
    EXPECT_TRUE(std::dynamic_pointer_cast<NRNetworkHandlerBase>(handler));
    classes.insert(entry->second);
  }
  // As many classes as commands: no two commands in the list share a handler class.
  EXPECT_EQ(classes.size(), std::size(commands));
  // "comment" has a handler class but no entry: it cannot be queued.
  EXPECT_EQ(table.count("comment"), 0u);
  EXPECT_TRUE(std::dynamic_pointer_cast<NRNetworkHandlerBase>(
      pf::core::ClassRegistry::shared().create("NRCommentHandler")));
}

}  // namespace
