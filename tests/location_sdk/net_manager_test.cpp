/*
 * Tests NetManager's HTTP POST path against a local HttpServer whose replies are queued in
 * advance. A test posts with a recording delegate, waits until the delegate has been called or the
 * server holds the request, then checks the recorded reports and that httpRequestArray has let go
 * of the request. The timeout tests install a VirtualClock before creating the manager and move it
 * by hand once the request is known to be under way, so virtual seconds pass without real waiting.
 * Where nothing more may be reported, a test waits a short real time before checking.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "http_server.h"
#include "location_sdk/NetManager.h"
#include "location_sdk/NetURLConnection.h"
#include "pf/core/Clock.h"
#include "service_test_support.h"

namespace {

using lbs_test::spinFor;
using lbs_test::spinUntil;
using nrtest::HttpReply;
using nrtest::HttpServer;

// One delegate callback flattened into a record, so that tests can compare order and arguments.
// The body stays empty for "timeout" and "failed", whose callbacks carry no data.
struct Report {
  std::string kind;  // "data", "timeout", "failed"
  std::string url;
  std::string body;
  std::string requestType;
  std::int32_t requestID = 0;
};

class RecorderInNetManagerTest : public NetManagerHttpDelegate {
 public:
  std::vector<Report> reports;
  // Runs after the report has been appended, so a hook that looks at reports.size() already counts
  // the current one. Left empty, it is skipped.
  std::function<void()> onReport;

  void netManagerHttpReceiveData(const std::string& url, const pf::core::Bytes& data, const std::string& type,
                                 std::int32_t id) override {
    reports.push_back({"data", url, std::string(data.begin(), data.end()), type, id});
    if (onReport) onReport();
  }
  void netManagerHttpReceiveTimeOut(const std::string& url, const std::string& type, std::int32_t id) override {
    reports.push_back({"timeout", url, {}, type, id});
    if (onReport) onReport();
  }
  void netManagerHttpConnectFailed(const std::string& url, const std::string& type, std::int32_t id) override {
    reports.push_back({"failed", url, {}, type, id});
    if (onReport) onReport();
  }
};

// Copies by iterator range, so NUL bytes inside the string survive.
pf::core::Bytes bytesOf(const std::string& s) { return pf::core::Bytes(s.begin(), s.end()); }

const pf::net::HeaderFields kHeaders{{"UA", "client"}, {"LBS-UIN", "account"}};

TEST(NetManager, PostsExactlyTheGivenRequestAndReportsTheAnswer) {
  HttpServer server;
  server.enqueue(HttpReply::ok("answer-bytes"));
  auto manager = NetManager::create();
  auto rec = std::make_shared<RecorderInNetManagerTest>();
  // The explicit length is needed because the text starts with a NUL byte; built from the bare
  // literal, the string would be empty. Three escaped bytes plus the eight of " payload" make 11.
  const std::string body("\x00\x01\xff payload", 11);
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf(body), kHeaders, "Kind.A", 4101, rec));
  // The request is listed as soon as httpPost returns, before any waiting.
  ASSERT_EQ(manager->httpRequestArray().size(), 1u);
  EXPECT_EQ(manager->httpRequestArray()[0]->requestType, "Kind.A");
  EXPECT_EQ(manager->httpRequestArray()[0]->requestIdentity, 4101);

  ASSERT_TRUE(spinUntil([&] { return !rec->reports.empty(); }));
  ASSERT_EQ(rec->reports.size(), 1u);
  EXPECT_EQ(rec->reports[0].kind, "data");
  EXPECT_EQ(rec->reports[0].url, server.url("/drunbin"));
  EXPECT_EQ(rec->reports[0].body, "answer-bytes");
  EXPECT_EQ(rec->reports[0].requestType, "Kind.A");
  EXPECT_EQ(rec->reports[0].requestID, 4101);
  // By the time the delegate has been told, the request must have left the list.
  EXPECT_TRUE(manager->httpRequestArray().empty());

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path(), "/drunbin");
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[0].header("UA"), "client");
  EXPECT_EQ(requests[0].header("LBS-UIN"), "account");
}

TEST(NetManager, RefusesWhatCannotBeSent) {
  HttpServer server;
  auto manager = NetManager::create();
  auto rec = std::make_shared<RecorderInNetManagerTest>();
  // Each row breaks one condition for sending. In the last one the CR LF inside the value would
  // otherwise begin a second header line.
  struct Case {
    const char* what;
    std::string url;
    pf::core::Bytes body;
    pf::net::HeaderFields headers;
  };
  const Case cases[] = {
      {"empty body", server.url("/drunbin"), {}, kHeaders},
      {"not http", "ftp://127.0.0.1/drunbin", bytesOf("x"), kHeaders},
      {"no URL", "", bytesOf("x"), kHeaders},
      {"line break in a header", server.url("/drunbin"), bytesOf("x"), {{"LBS-UIN", "a\r\nX-Injected: 1"}}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(manager->httpPost(c.url, c.body, c.headers, "Kind.A", 1, rec)) << c.what;
  }
  EXPECT_TRUE(manager->httpRequestArray().empty());
  // A refusal must also be silent. The pause gives a request that was started after all time to
  // reach the server or the delegate.
  spinFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(rec->reports.empty());
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(NetManager, NonSuccessStatusIsAConnectionFailure) {
  for (int status : {301, 404, 500, 503}) {
    // Server, manager and recorder are new for each status, so a late report from one round cannot
    // be counted in the next.
    HttpServer server;
    server.enqueue(HttpReply::withStatus(status, "not for you"));  // 301 without a Location: not followed
    auto manager = NetManager::create();
    auto rec = std::make_shared<RecorderInNetManagerTest>();
    ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.B", 7, rec));
    ASSERT_TRUE(spinUntil([&] { return !rec->reports.empty(); })) << status;
    // Waits on after the first report to catch a second one for the same request, such as the
    // error page's body arriving as data.
    spinFor(std::chrono::milliseconds(30));
    ASSERT_EQ(rec->reports.size(), 1u) << status;
    EXPECT_EQ(rec->reports[0].kind, "failed") << status;
    EXPECT_EQ(rec->reports[0].requestType, "Kind.B");
    EXPECT_EQ(rec->reports[0].requestID, 7);
    EXPECT_TRUE(manager->httpRequestArray().empty());
  }
}

TEST(NetManager, DroppedConnectionIsAConnectionFailure) {
  HttpServer server;
  server.enqueue(HttpReply::dropped());
  auto manager = NetManager::create();
  auto rec = std::make_shared<RecorderInNetManagerTest>();
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.C", 3, rec));
  ASSERT_TRUE(spinUntil([&] { return !rec->reports.empty(); }));
  ASSERT_EQ(rec->reports.size(), 1u);
  EXPECT_EQ(rec->reports[0].kind, "failed");
}

TEST(NetManager, TimesOutOnTheInstalledClockAndIgnoresALateAnswer) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  // Installed before the manager is created and the request posted, so that the timeout runs on
  // virtual time.
  pf::core::ScopedClock scope(clock);
  HttpServer server;
  server.enqueue(HttpReply::stalled());
  auto manager = NetManager::create();
  manager->setDefaultNetworkTimeOut(10.0);
  auto rec = std::make_shared<RecorderInNetManagerTest>();
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.D", 9, rec));
  // The clock may move only once the server holds the request; otherwise the timeout could strike
  // before anything was sent.
  ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));

  // 9.9 s is just short of the 10 s limit, and the next step brings the total to 10.1 s. The
  // report is checked straight after advance with no spinning, so the timer has to fire inside
  // that call.
  clock->advance(9.9);
  EXPECT_TRUE(rec->reports.empty());
  clock->advance(0.2);
  ASSERT_EQ(rec->reports.size(), 1u);
  EXPECT_EQ(rec->reports[0].kind, "timeout");
  EXPECT_EQ(rec->reports[0].requestType, "Kind.D");
  EXPECT_EQ(rec->reports[0].requestID, 9);
  EXPECT_TRUE(manager->httpRequestArray().empty());

  // The server answers after the time-out: nothing more is reported.
  server.release();
  spinFor(std::chrono::milliseconds(100));
  // Goes far past the limit again, so a timer left running for the finished request would show up
  // as a second report.
  clock->advance(30);
  EXPECT_EQ(rec->reports.size(), 1u);
}

TEST(NetManager, OwnTimerEndsARequestThatKeepsTrickling) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scope(clock);
  HttpServer server;
  // A piece every 4 virtual seconds: the connection never idles for 10 s,
  // but the whole answer takes 16 s.
  server.enqueue(HttpReply::slowChunks("aaaabbbbccccdddd", 4, 4));
  auto manager = NetManager::create();
  auto rec = std::make_shared<RecorderInNetManagerTest>();
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.T", 5, rec));
  // Yields 0 once the list is empty, so polling never touches a request that has already been
  // removed.
  auto received = [&] { return manager->httpRequestArray().empty() ? 0 : manager->httpRequestArray()[0]->recvData.size(); };
  // Each piece must have arrived before the clock moves on. That puts the pieces at 0, 4 and 8 s,
  // and the request is still open when the last step crosses 10 s.
  ASSERT_TRUE(spinUntil([&] { return received() == 4; }));
  clock->advance(4);
  ASSERT_TRUE(spinUntil([&] { return received() == 8; }));
  clock->advance(4);
  ASSERT_TRUE(spinUntil([&] { return received() == 12; }));
  EXPECT_TRUE(rec->reports.empty());
  clock->advance(2.1);  // 10.1 s since the start, 2.1 s since the last piece
  ASSERT_EQ(rec->reports.size(), 1u);
  EXPECT_EQ(rec->reports[0].kind, "timeout");
  EXPECT_TRUE(manager->httpRequestArray().empty());
  // Covers the time at which the last piece would have been due, to show that it no longer causes
  // a report.
  clock->advance(10);
  spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(rec->reports.size(), 1u);
}

TEST(NetManager, ShorterTimeOutAppliesToLaterRequests) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scope(clock);
  HttpServer server;
  server.enqueue(HttpReply::stalled());
  server.enqueue(HttpReply::stalled());
  auto manager = NetManager::create();
  auto rec = std::make_shared<RecorderInNetManagerTest>();
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.Long", 1, rec));
  // The limit is fixed when a request is posted. The first request keeps the default 10 s although
  // it is still open here, and the second gets 3 s.
  manager->setDefaultNetworkTimeOut(3.0);
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.Short", 2, rec));
  ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 2; }));
  clock->advance(3.1);
  ASSERT_EQ(rec->reports.size(), 1u);
  EXPECT_EQ(rec->reports[0].requestType, "Kind.Short");
  // Total is now 10.1 s, which ends the first request too.
  clock->advance(7.0);
  ASSERT_EQ(rec->reports.size(), 2u);
  EXPECT_EQ(rec->reports[1].requestType, "Kind.Long");
  server.release();
}

// A request is matched by type, id and delegate together. Each of the other three requests differs
// from the cancelled one in exactly one of these, so matching on fewer would silence one too many.
TEST(NetManager, CancelSilencesOnlyTheMatchingRequest) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scope(clock);
  HttpServer server;
  server.enqueue(HttpReply::stalled());
  server.enqueue(HttpReply::stalled());
  server.enqueue(HttpReply::stalled());
  server.enqueue(HttpReply::stalled());
  auto manager = NetManager::create();
  auto rec = std::make_shared<RecorderInNetManagerTest>();
  auto other = std::make_shared<RecorderInNetManagerTest>();
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.E", 1, rec));
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.E", 2, rec));
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.F", 1, rec));
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.E", 1, other));
  ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 4; }));

  manager->cancelHttpRequest("Kind.E", 1, rec.get());
  ASSERT_EQ(manager->httpRequestArray().size(), 3u);
  // Past the default 10 s, so all the requests still listed time out in one step. The expected
  // order below is the order in which they were posted.
  clock->advance(11);
  std::vector<std::pair<std::string, std::int32_t>> seen;
  for (const auto& r : rec->reports) seen.emplace_back(r.requestType, r.requestID);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::int32_t>>{{"Kind.E", 2}, {"Kind.F", 1}}));
  ASSERT_EQ(other->reports.size(), 1u);
  EXPECT_EQ(other->reports[0].kind, "timeout");
  server.release();
}

TEST(NetManager, ADelegateMayStartAnotherRequestFromItsCallback) {
  HttpServer server;
  server.enqueue(HttpReply::ok("first"));
  server.enqueue(HttpReply::ok("second"));
  auto manager = NetManager::create();
  auto rec = std::make_shared<RecorderInNetManagerTest>();
  // Captures by reference, so the recorder does not hold a shared_ptr to itself through its own
  // hook.
  rec->onReport = [&] {
    // Without this check the second answer would post a third request, for which the server has no
    // reply queued.
    if (rec->reports.size() == 1) {
      manager->cancelHttpRequest("Kind.G", 1, rec.get());  // the finished one: nothing to cancel
      EXPECT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("y"), kHeaders, "Kind.G", 2, rec));
    }
  };
  ASSERT_TRUE(manager->httpPost(server.url("/drunbin"), bytesOf("x"), kHeaders, "Kind.G", 1, rec));
  ASSERT_TRUE(spinUntil([&] { return rec->reports.size() == 2; }));
  EXPECT_EQ(rec->reports[0].body, "first");
  EXPECT_EQ(rec->reports[1].body, "second");
  EXPECT_EQ(rec->reports[1].requestID, 2);
  EXPECT_TRUE(manager->httpRequestArray().empty());
}

TEST(NetManager, SharedManagerIsOneInstance) {
  EXPECT_EQ(NetManager::sharedManager(), NetManager::sharedManager());
  // Tests that never set a timeout rely on this default when they step the clock past 10 s.
  EXPECT_DOUBLE_EQ(NetManager::create()->defaultNetworkTimeOut(), 10.0);
}

}  // namespace
