/*
 * Runs the URL request queue against a live test HTTP server and checks three views of the same
 * load: the events its delegate hears, the request the server saw and the counts the queue keeps.
 * In most cases a reply is queued on the server, a request goes out with a recorder as its
 * delegate, and the test spins the run loop until the recorder has an ending. Replies have to be
 * set up before the send that uses them. Checks made straight after a call, with no spinning, pin
 * down what must happen inside that call. The tests without the fixture cover range headers, cache
 * keys, request bodies, picture decoding and network status.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "http_server.h"
#include "music/MiniErrors.h"
#include "music/MiniNetworkIndicator.h"
#include "music/Mini_ReachabilityManager.h"
#include "music/Mini_TTURLDataResponse.h"
#include "music/Mini_TTURLImageResponse.h"
#include "music/Mini_TTURLRangeDataResponse.h"
#include "music/Mini_TTURLRequest.h"
#include "music/Mini_TTURLRequestQueue.h"
#include "music/Mini_TTUserInfo.h"
#include "music/VoreVaveDivezGlobal.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Reachability.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "request_recorder.h"
#include "run_loop_wait.h"

using musictest::RequestRecorder;
using nrtest::HttpReply;
using nrtest::HttpServer;

namespace {

// Installs a fresh queue as the main queue for each test, so that loads started by send() show up
// in the counts read from `queue`.
class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queue = std::make_shared<Mini_TTURLRequestQueue>();
    Mini_TTURLRequestQueue::setMainQueue(queue);
  }
  // Cancels before uninstalling, so loads a test left open end here. The running connection count
  // is static, so a leftover connection would upset the exact counts expected by the next test.
  void TearDown() override {
    queue->cancelAllRequests();
    Mini_TTURLRequestQueue::setMainQueue(nullptr);
  }

  // Builds a request but does not send it. It attaches a data response, which body() relies on
  // when it casts.
  std::shared_ptr<Mini_TTURLRequest> get(const std::string& url, const std::shared_ptr<RequestRecorder>& rec) {
    auto r = Mini_TTURLRequest::requestWithURL(url, rec);
    r->response = std::make_shared<Mini_TTURLDataResponse>();
    return r;
  }
  static std::string body(const std::shared_ptr<Mini_TTURLRequest>& r) {
    auto data = std::static_pointer_cast<Mini_TTURLDataResponse>(r->response)->data();
    return data ? std::string(data->begin(), data->end()) : std::string("<none>");
  }

  // Members are destroyed in reverse order, so the server goes before the queue; by then TearDown
  // has already cancelled the loads.
  std::shared_ptr<Mini_TTURLRequestQueue> queue;
  HttpServer server;
};

// No spinning takes place here: both events, the error code and the cleared loading flag must be
// in place when send() returns, and no loader may have been created.
TEST_F(QueueTest, RequestWithoutAddressFailsInsideSend) {
  auto rec = std::make_shared<RequestRecorder>();
  auto r = Mini_TTURLRequest::requestWithURL(std::nullopt, rec);
  EXPECT_FALSE(r->send());
  EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "fail"}));
  EXPECT_EQ(rec->errorCodes, std::vector<int>{-1000});
  EXPECT_FALSE(r->isLoading);
  EXPECT_EQ(queue->loaderCount(), 0u);
}

TEST_F(QueueTest, PostSendsItsHeadersAndBodyAndDeliversTheAnswer) {
  server.enqueue(HttpReply::ok("answer bytes"));
  auto rec = std::make_shared<RequestRecorder>();
  auto r = get(server.url("/playerSvr/xp"), rec);
  r->httpMethod = "POST";
  r->setContentType("text/plain");
  r->setHttpBody(std::string_view("<?xml version=\"1.0\"?><root/>"));
  r->send();
  // Checked before the run loop is spun, so the load must count as open as soon as send() returns.
  EXPECT_TRUE(r->isLoading);
  ASSERT_TRUE(nrtest::spinUntil([&] { return rec->ended(); }));
  // The single "data" holds however many chunks the body came in, because the recorder folds
  // neighbouring ones; `received` is what proves that no bytes were lost.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "data", "finish"}));
  EXPECT_EQ(rec->received, "answer bytes");
  EXPECT_EQ(body(r), "answer bytes");
  EXPECT_FALSE(r->isLoading);
  EXPECT_TRUE(r->timestamp.has_value());
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/playerSvr/xp");
  EXPECT_EQ(seen.body, "<?xml version=\"1.0\"?><root/>");
  EXPECT_EQ(seen.header("Content-Type"), "text/plain");
  EXPECT_EQ(seen.header("User-Agent"), queue->userAgent);
  EXPECT_EQ(queue->totalLoading(), 0);
  EXPECT_EQ(queue->loaderCount(), 0u);
}

// Pins the border between 399, which finishes, and 400, which fails. The body is delivered in both
// cases, so "data" comes before "fail". A code of 0 in the table means that no error is expected.
TEST_F(QueueTest, StatusAbove399Fails) {
  struct Case {
    int status;
    std::vector<std::string> events;
    int code;
  } cases[] = {{200, {"start", "data", "finish"}, 0},
               {399, {"start", "data", "finish"}, 0},
               {400, {"start", "data", "fail"}, 400},
               {503, {"start", "data", "fail"}, 503}};
  for (const auto& c : cases) {
    server.enqueue(HttpReply::withStatus(c.status, "x"));
    auto rec = std::make_shared<RequestRecorder>();
    auto r = get(server.url("/s"), rec);
    r->send();
    ASSERT_TRUE(nrtest::spinUntil([&] { return rec->ended(); }));
    EXPECT_EQ(rec->events, c.events) << c.status;
    if (c.code) {
      // A failed status is reported with the status itself as the error code, so 503 gives 503 in
      // the URL error domain.
      EXPECT_EQ(rec->errorCodes, std::vector<int>{c.code});
      EXPECT_EQ(rec->errorDomains.at(0), pf::net::kURLErrorDomain);
    }
  }
}

// The limit is inclusive: 100 bytes pass and 101 are cancelled, whether the length is announced or
// only found out while receiving. The last row announces 10 and has a 500-byte body; it finishes,
// because the announced length is under the limit and the surplus does not count as an overrun.
TEST_F(QueueTest, BodiesPastTheLimitAreCancelledByAnnouncedOrReceivedLength) {
  queue->maxContentLength = 100;
  struct Case {
    const char* name;
    HttpReply reply;
    const char* outcome;
  } cases[] = {
      {"announces exactly the limit", HttpReply::ok(std::string(100, 'a')), "finish"},
      {"announces one byte more", HttpReply::ok(std::string(101, 'a')), "cancel"},
      {"no length, 100 bytes", [] {
         auto r = HttpReply::ok(std::string(100, 'b'));
         // Without a length header the queue can judge the size only by counting bytes as they
         // arrive.
         r.withContentLength = false;
         return r;
       }(), "finish"},
      {"no length, 101 bytes", [] {
         auto r = HttpReply::ok(std::string(101, 'b'));
         // One byte past the limit and unannounced, so the cancel has to come from the count of
         // received bytes, not from the headers.
         r.withContentLength = false;
         return r;
       }(), "cancel"},
      {"announces 10, sends 500", HttpReply::oversizedBody(std::string(500, 'c'), 10), "finish"},
  };
  for (auto& c : cases) {
    server.enqueue(c.reply);
    auto rec = std::make_shared<RequestRecorder>();
    auto r = get(server.url("/big"), rec);
    r->send();
    ASSERT_TRUE(nrtest::spinUntil([&] { return rec->ended(); })) << c.name;
    EXPECT_EQ(rec->last(), c.outcome) << c.name;
    // Holds for the cancelled rows too: data that would pass the limit must not reach the
    // delegate, so 101 unannounced bytes never show up as 101 received.
    EXPECT_LE(rec->received.size(), 100u) << c.name;
    EXPECT_EQ(queue->totalLoading(), 0) << c.name;
    EXPECT_EQ(Mini_TTURLRequestQueue::runningConnectionCount(), 0) << c.name;
  }
}

TEST_F(QueueTest, BodyCutShortAndRefusedConnectionFail) {
  // Nine bytes go out against a length of 500, so the connection ends before the body is complete.
  // That must count as a lost connection, not as a short success.
  server.enqueue(HttpReply::shortBody("only part", 500));
  auto rec = std::make_shared<RequestRecorder>();
  get(server.url("/short"), rec)->send();
  ASSERT_TRUE(nrtest::spinUntil([&] { return rec->ended(); }));
  EXPECT_EQ(rec->last(), "fail");
  EXPECT_EQ(rec->errorCodes, std::vector<int>{pf::net::kURLErrorNetworkConnectionLost});

  // The inner server lives just long enough to supply an address. Once the block ends nothing
  // listens there, so connecting is refused; the address is copied out because it must outlive the
  // server.
  std::string closedPort;
  {
    HttpServer gone;
    closedPort = gone.url("/x");
  }
  auto rec2 = std::make_shared<RequestRecorder>();
  get(closedPort, rec2)->send();
  ASSERT_TRUE(nrtest::spinUntil([&] { return rec2->ended(); }));
  EXPECT_EQ(rec2->last(), "fail");
  EXPECT_EQ(rec2->errorCodes, std::vector<int>{pf::net::kURLErrorCannotConnectToHost});
}

TEST_F(QueueTest, TwentyRunAndTheTwentyFirstWaits) {
  // Stalled replies keep every load open, so the slots stay taken until the test frees one.
  server.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::stalled(); });
  std::vector<std::shared_ptr<RequestRecorder>> recs;
  std::vector<std::shared_ptr<Mini_TTURLRequest>> reqs;
  for (int i = 0; i < 21; ++i) {
    recs.push_back(std::make_shared<RequestRecorder>());
    reqs.push_back(get(server.url("/slow/" + std::to_string(i)), recs.back()));
    reqs.back()->send();
  }
  // Read straight after the loop: 21 sends make 20 running loads and 1 waiting.
  EXPECT_EQ(queue->totalLoading(), 20);
  EXPECT_EQ(queue->waitingCount(), 1u);
  EXPECT_EQ(recs[20]->events, std::vector<std::string>{"start"});  // told at once, even while waiting
  ASSERT_TRUE(nrtest::spinUntil([&] { return server.requestCount() >= 20u; }));
  // The extra 50 ms give a wrongly started 21st request time to reach the server. Stopping at the
  // count of 20 would not notice it.
  nrtest::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(server.requestCount(), 20u);

  // Cancelling frees a slot, and the waiting load takes it before cancel() returns: 20 - 1 + 1 is
  // 20 again, with none waiting.
  reqs[3]->cancel();
  EXPECT_EQ(recs[3]->last(), "cancel");
  EXPECT_EQ(queue->waitingCount(), 0u);
  EXPECT_EQ(queue->totalLoading(), 20);
  // The server counts requests received, not open ones, so the cancelled one is still included and
  // the promoted load makes 21. Indexes start at 0, hence "/slow/20".
  ASSERT_TRUE(nrtest::spinUntil([&] { return server.requestCount() >= 21u; }));
  EXPECT_EQ(server.requests().back().target, "/slow/20");
  server.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok("late"); });
  queue->cancelAllRequests();
  EXPECT_EQ(queue->totalLoading(), 0);
  EXPECT_EQ(Mini_TTURLRequestQueue::runningConnectionCount(), 0);
  server.release();
}

TEST_F(QueueTest, CancelAllDropsWaitingLoadersSoTheyNeverLoad) {
  // Suspending before the sends keeps all three loaders waiting although there are free slots. The
  // delegates still hear "start".
  queue->setSuspended(true);
  std::vector<std::shared_ptr<RequestRecorder>> recs;
  for (int i = 0; i < 3; ++i) {
    recs.push_back(std::make_shared<RequestRecorder>());
    get(server.url("/w" + std::to_string(i)), recs.back())->send();
  }
  EXPECT_EQ(queue->waitingCount(), 3u);
  queue->cancelAllRequests();
  for (auto& rec : recs) EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "cancel"}));
  EXPECT_EQ(queue->waitingCount(), 0u);
  EXPECT_EQ(queue->loaderCount(), 0u);
  // Resuming must not bring cancelled loaders back. There is no event to wait for when nothing
  // should happen, so the test spins for a fixed 100 ms and then looks at the server.
  queue->setSuspended(false);
  nrtest::spinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(server.requestCount(), 0u);

  // Cancelling a request that is attached to nothing does nothing.
  auto stray = std::make_shared<RequestRecorder>();
  get(server.url("/none"), stray)->cancel();
  EXPECT_TRUE(stray->events.empty());
}

// Two sends of one request object join a single load, yet each send gets its own set of callbacks.
// Two objects with the same address have different cache keys and load separately.
TEST_F(QueueTest, SameGetRequestTwiceSharesOneLoadDistinctRequestsDoNot) {
  server.setHandler([](const nrtest::HttpRequestRecord& r) { return HttpReply::ok("body of " + r.target); });
  auto rec = std::make_shared<RequestRecorder>();
  auto r = get(server.url("/same"), rec);
  r->send();
  r->send();
  EXPECT_EQ(queue->loaderCount(), 1u);
  // ended() would already be true at the first "finish". The full list is start, start, data,
  // finish, finish, so waiting for five events makes sure both endings are in.
  ASSERT_TRUE(nrtest::spinUntil([&] { return rec->events.size() >= 5 && rec->last() == "finish"; }));
  EXPECT_EQ(rec->events.front(), "start");
  EXPECT_EQ(rec->events.at(1), "start");
  int finishes = 0;
  for (auto& e : rec->events) finishes += e == "finish";
  EXPECT_EQ(finishes, 2);
  EXPECT_EQ(rec->received, "body of /samebody of /same");  // every chunk reaches it twice
  EXPECT_EQ(server.requestCount(), 1u);

  auto a = std::make_shared<RequestRecorder>();
  auto b = std::make_shared<RequestRecorder>();
  auto ra = get(server.url("/twin"), a);
  auto rb = get(server.url("/twin"), b);
  EXPECT_NE(ra->cacheKey(), rb->cacheKey());
  ra->send();
  rb->send();
  EXPECT_EQ(queue->loaderCount(), 2u);
  ASSERT_TRUE(nrtest::spinUntil([&] { return a->ended() && b->ended(); }));
  // One shared load for "/same" plus two separate ones for "/twin" make 3.
  EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(QueueTest, CancelInsideFinishAndResendingAreSafe) {
  server.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok("ok"); });
  auto rec = std::make_shared<RequestRecorder>();
  auto r = get(server.url("/again"), rec);
  // Counts finishes, not sends: the first finish makes it 1 and sends again, the second makes it 2
  // and stops the loop.
  int sends = 0;
  rec->onFinish = [&](const std::shared_ptr<Mini_TTURLRequest>& req) {
    // The load has already ended here, so this cancel must add no "cancel" event, and it must not
    // get in the way of sending the same object again from inside the callback.
    req->cancel();  // what the music commands do with a finished request
    if (++sends < 2) req->send();
  };
  r->send();
  // Waits on the counter because ended() stays true from the first finish on and would let the
  // checks run before the second load is done.
  ASSERT_TRUE(nrtest::spinUntil([&] { return sends == 2; }));
  EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "data", "finish", "start", "data", "finish"}));
  EXPECT_EQ(queue->totalLoading(), 0);
  EXPECT_EQ(queue->loaderCount(), 0u);
}

// Only the start of the range is set, so the header stays open-ended: "bytes= 100-". From the
// answer "bytes 100-199/1000" come start 100 and total 1000, and the content length of 100 agrees
// with 199 - 100 + 1.
TEST_F(QueueTest, RangeRequestSendsRangeAndReadsContentRange) {
  server.enqueue(HttpReply::withStatus(206, std::string(100, 'r')).header("Content-Range", "bytes 100-199/1000"));
  auto rec = std::make_shared<RequestRecorder>();
  auto r = Mini_TTURLRequest::requestWithURL(server.url("/song.mp3"), rec);
  auto range = std::make_shared<Mini_TTURLRangeDataResponse>();
  range->nRequestRangeStart = 100;
  // Despite its name, this field goes out as the referer header, as the check on the recorded
  // request shows.
  range->nHostHeader = "http://referrer.example/";
  range->nCookieHeader = "k=v";
  r->response = range;
  r->send();
  ASSERT_TRUE(nrtest::spinUntil([&] { return rec->ended(); }));
  EXPECT_EQ(rec->last(), "finish");
  auto seen = server.requests().at(0);
  EXPECT_EQ(seen.header("Range"), "bytes= 100-");
  EXPECT_EQ(seen.header("referer"), "http://referrer.example/");
  EXPECT_EQ(seen.header("cookie"), "k=v");
  EXPECT_EQ(range->nContentLen, 100);
  EXPECT_EQ(range->nRangeStart, 100);
  EXPECT_EQ(range->nRangeTotalSize, 1000);
  EXPECT_EQ(range->data()->size(), 100u);
}

TEST(RangeResponse, HeaderAndContentRangeTable) {
  struct RangeCase {
    // An end of -1 leaves the range open, while 0 is a real end, so 0 to 0 is written as "0-0".
    // The start of 5000000000 does not fit in 32 bits and guards the width of the fields.
    std::int64_t start, end;
    const char* header;
  } ranges[] = {{0, -1, "bytes= 0-"},
                {100, 199, "bytes= 100-199"},
                {5'000'000'000LL, -1, "bytes= 5000000000-"},
                {0, 0, "bytes= 0-0"}};
  for (const auto& c : ranges) {
    Mini_TTURLRangeDataResponse r;
    r.nRequestRangeStart = c.start;
    r.nRequestRangeEnd = c.end;
    EXPECT_EQ(r.rangeHeaderValue(), c.header);
  }
  struct ParseCase {
    const char* value;
    // The second row starts at 2^32 with a total of 2^33, so parsing through a 32-bit integer
    // would lose both values.
    std::int64_t start, total;
  } parses[] = {{"bytes 100-199/1000", 100, 1000},
                {"bytes 4294967296-4294967395/8589934592", 4294967296LL, 8589934592LL},
                {"bytes 7-", 7, -1},          // no "/": total kept
                {"bytes", -1, -1},            // nothing after the blank: both kept
                {"bytes 100", -1, -1},        // no "-": both kept
                {"bytes */1000", -1, -1}};    // no "-": both kept
  for (const auto& c : parses) {
    Mini_TTURLRangeDataResponse r;
    // Presetting both fields to -1 shows which ones the parser left alone. For "bytes 7-" the
    // start becomes 7 and the total stays -1.
    r.nRangeStart = -1;
    r.nRangeTotalSize = -1;
    r.parseContentRange(c.value);
    EXPECT_EQ(r.nRangeStart, c.start) << c.value;
    EXPECT_EQ(r.nRangeTotalSize, c.total) << c.value;
  }
}

// The key is the MD5 of the address, then any extra parts, then "#" and the serial. As the serial
// differs between objects, two requests for one address never share a key, while one object keeps
// giving the same key.
TEST(RequestKeys, CacheKeysUseSerialAndBase) {
  auto a = Mini_TTURLRequest::request();
  a->url = "http://127.0.0.1/a";
  auto b = Mini_TTURLRequest::request();
  b->url = "http://127.0.0.1/a";
  EXPECT_NE(a->serial(), b->serial());
  EXPECT_EQ(a->cacheKey(), a->cacheKey());
  EXPECT_EQ(a->cacheKey().size(), 32u);
  EXPECT_NE(a->cacheKey(), b->cacheKey());
  const std::string serial = "#" + std::to_string(a->serial());
  EXPECT_EQ(a->generateCacheKey(), Mini_TTURLRequest::md5HexDigest("http://127.0.0.1/a" + serial));

  a->httpMethod = "POST";
  // Inserted as b, a, n but hashed as "a=1b=2": in key order, with no separator between pairs and
  // without the number.
  a->parameters()["b"] = pf::core::Value("2");
  a->parameters()["a"] = pf::core::Value("1");
  a->parameters()["n"] = pf::core::Value(5);  // not text: left out
  EXPECT_EQ(a->generateCacheKey(), Mini_TTURLRequest::md5HexDigest("http://127.0.0.1/aa=1b=2" + serial));
  // Back to GET, so the parameters still stored on the request no longer count towards the key.
  a->httpMethod = "GET";
  auto range = std::make_shared<Mini_TTURLRangeDataResponse>();
  range->nRequestRangeStart = 10;
  a->response = range;
  // The start of 10, a dash and the unset end of -1 together read "10--1".
  EXPECT_EQ(a->generateCacheKey(), Mini_TTURLRequest::md5HexDigest("http://127.0.0.1/a&range=10--1" + serial));
  // Checks the digest helper against a known value, since the expected keys above are computed
  // with that same helper.
  EXPECT_EQ(Mini_TTURLRequest::md5HexDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(a->description(), "<Mini_TTURLRequest http://127.0.0.1/a>");
}

TEST(RequestBodies, MultipartBodyAndDefaultContentType) {
  Mini_TTURLRequestQueue::setMainQueue(nullptr);
  // 1704112205 is 2024-01-01 12:30:05 UTC, and the picture's file name is that time as
  // 20240101123005. The zone is fixed to UTC below because the name would otherwise change with
  // the machine's local time; tzset() makes the C library read the new value.
  pf::core::ScopedClock clock(std::make_shared<pf::core::VirtualClock>(pf::core::Date{1'704'112'205.0}));
  setenv("TZ", "UTC0", 1);
  tzset();
  auto r = Mini_TTURLRequest::request();
  r->url = "http://127.0.0.1/up";
  r->httpMethod = "POST";
  const std::string b = Mini_TTURLRequest::kMultipartBoundary;
  EXPECT_EQ(r->contentType(), "multipart/form-data; boundary=" + b);
  r->parameters()["text"] = pf::core::Value("hello");
  auto image = pf::gfx::Image::filled(2, 2, pf::gfx::Color{1, 0, 0, 1});
  r->parameters()["photo"] = pf::core::Value(image);
  // Encodes the same picture at quality 0.6 to get the bytes expected in the body, so the body
  // builder must use that quality as well.
  auto jpeg = pf::gfx::encodeJPEG(*image, 0.6);
  ASSERT_TRUE(jpeg);
  // The picture part comes first and is named "picFile", whatever its parameter key; the text part
  // uses its own key as the name. Each part opens with the boundary, and the last boundary carries
  // two more dashes.
  std::string expected = "--" + b + "\r\nContent-Disposition: form-data; name = \"picFile\"; filename=20240101123005.jpeg\r\n" +
                         "Content-Length: " + std::to_string(jpeg->size()) + "\r\nContent-Type: image/jpeg\r\n\r\n" +
                         std::string(jpeg->begin(), jpeg->end()) + "\r\n" + "--" + b +
                         "\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\nhello\r\n" + "--" + b + "--\r\n";
  // This call changes the request: it takes the picture out of the parameters, so a second call
  // builds a body without it.
  auto body = r->httpBody();
  ASSERT_TRUE(body);
  EXPECT_EQ(std::string(body->begin(), body->end()), expected);
  EXPECT_EQ(r->parameters().count("photo"), 0u);  // the picture's key is removed once written
  r->httpMethod = "post";
  EXPECT_FALSE(r->contentType());  // only exactly "POST" gets the default type
  EXPECT_TRUE(r->httpBody());      // but any case builds the body
  r->httpMethod = "GET";
  EXPECT_FALSE(r->httpBody());
}

TEST_F(QueueTest, BundleAddressesFinishOrFail) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that overlap from sharing, and deleting, each other's
  // directory.
  fs::path dir = fs::path(::testing::TempDir()) / ("music_bundle_" + std::to_string(::getpid()));
  fs::create_directories(dir / "sounds");
  std::ofstream(dir / "sounds" / "tone.bin", std::ios::binary) << "tone bytes";
  std::ofstream(dir / "top.txt", std::ios::binary) << "top";
  // The main bundle is global state, so the old one is kept and put back at the end for the tests
  // that follow.
  auto previous = pf::core::Bundle::mainBundle();
  pf::core::Bundle::setMainBundle(std::make_shared<pf::core::Bundle>(dir.string()));
  struct Case {
    const char* url;
    const char* outcome;
    // Null marks a row that must fail with the file error domain and code 260. The row that climbs
    // upwards with ".." expects the same error as a plain missing file.
    const char* body;
  } cases[] = {{"bundle://sounds/tone.bin", "finish", "tone bytes"},
               {"bundle://top.txt", "finish", "top"},
               {"bundle://sounds/missing.bin", "fail", nullptr},
               {"bundle://sounds/../../etc/passwd", "fail", nullptr}};
  for (const auto& c : cases) {
    auto rec = std::make_shared<RequestRecorder>();
    auto r = get(c.url, rec);
    r->send();
    // Read without spinning the run loop, so a bundle address has to finish or fail before send()
    // returns.
    EXPECT_EQ(rec->last(), c.outcome) << c.url;
    if (c.body) {
      EXPECT_EQ(body(r), c.body);
    } else {
      EXPECT_EQ(rec->errorDomains.at(0), kMiniFileErrorDomain);
      EXPECT_EQ(rec->errorCodes.at(0), 260);
    }
    EXPECT_EQ(queue->totalLoading(), 0);
  }
  pf::core::Bundle::setMainBundle(previous);
  fs::remove_all(dir);
}

TEST_F(QueueTest, IdleLoadTimesOutAfter100SecondsOnTheClock) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  // The virtual clock has to be in place before the send, so that the idle time is measured on it
  // and 100 seconds pass without real waiting.
  pf::core::ScopedClock scoped(clock);
  server.enqueue(HttpReply::stalled());
  auto rec = std::make_shared<RequestRecorder>();
  get(server.url("/stall"), rec)->send();
  // Moves the clock only once the server has the request, so the time that passes is spent waiting
  // for an answer and not for the connection.
  ASSERT_TRUE(nrtest::spinUntil([&] { return server.requestCount() >= 1u; }));
  nrtest::spinFor(std::chrono::milliseconds(20));
  // At 99 seconds the load must still be open; the 1.5 added later makes 100.5, just past the
  // limit. The short spins let the run loop react to each step.
  clock->advance(99.0);
  nrtest::spinFor(std::chrono::milliseconds(20));
  EXPECT_FALSE(rec->ended());
  clock->advance(1.5);
  ASSERT_TRUE(nrtest::spinUntil([&] { return rec->ended(); }));
  EXPECT_EQ(rec->errorCodes, std::vector<int>{pf::net::kURLErrorTimedOut});
  server.release();
}

// Keeps the order of indicator calls. The queue holds its delegate weakly, as the lock() call
// further down shows, so a test must keep its own shared pointer to the log.
class IndicatorLog : public MiniNetworkIndicatorDelegate {
 public:
  std::vector<std::string> log;
  void connectionStarted() override { log.push_back("started"); }
  void connectionStopped() override { log.push_back("stopped"); }
};

TEST_F(QueueTest, IndicatorHearsFirstStartAndLastStop) {
  auto indicator = std::make_shared<IndicatorLog>();
  queue->miniNetWorkIndicatorDelegate = indicator;
  server.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok("x"); });
  auto a = std::make_shared<RequestRecorder>();
  auto b = std::make_shared<RequestRecorder>();
  get(server.url("/1"), a)->send();
  get(server.url("/2"), b)->send();
  // Both connections are open together, which is why the log holds one "started" and one "stopped"
  // instead of two of each: the delegate hears only the change from none to some and back.
  EXPECT_EQ(Mini_TTURLRequestQueue::runningConnectionCount(), 2);
  ASSERT_TRUE(nrtest::spinUntil([&] { return a->ended() && b->ended(); }));
  EXPECT_EQ(indicator->log, (std::vector<std::string>{"started", "stopped"}));

  // The shared queue reports to the network-activity registry.
  Mini_TTURLRequestQueue::setMainQueue(nullptr);
  EXPECT_EQ(Mini_TTURLRequestQueue::mainQueue()->miniNetWorkIndicatorDelegate.lock(),
            VoreVaveDivezGlobal::shareVoreVaveDivezGlobal());
  Mini_TTURLRequestQueue::setMainQueue(queue);
}

// Names under .invalid are reserved and never resolve, so each attempt fails to find the host. The
// retries stay hidden from the request's delegate, which hears one "start" and one "fail". The
// indicator sees all four, because the connection count drops to zero between attempts.
TEST_F(QueueTest, HostNotFoundIsTriedFourTimesAndReportedOnce) {
  auto indicator = std::make_shared<IndicatorLog>();
  queue->miniNetWorkIndicatorDelegate = indicator;
  auto rec = std::make_shared<RequestRecorder>();
  get("http://no-such-host.invalid/song.mp3", rec)->send();
  ASSERT_TRUE(nrtest::spinUntil([&] { return rec->ended(); }));
  EXPECT_EQ(rec->events, (std::vector<std::string>{"start", "fail"}));
  EXPECT_EQ(rec->errorCodes, std::vector<int>{pf::net::kURLErrorCannotFindHost});
  // Every attempt is one connection started and stopped.
  EXPECT_EQ(indicator->log, (std::vector<std::string>{"started", "stopped", "started", "stopped", "started", "stopped",
                                                       "started", "stopped"}));
}

TEST_F(QueueTest, CancelByDelegateOrUserInfo) {
  // Keeps all three requests waiting, so the cancels act on loads that have not reached the
  // server.
  queue->setSuspended(true);
  auto a = std::make_shared<RequestRecorder>();
  auto b = std::make_shared<RequestRecorder>();
  auto c = std::make_shared<RequestRecorder>();
  auto owner = std::make_shared<int>(0);
  get(server.url("/a"), a)->send();
  get(server.url("/b"), b)->send();
  auto rc = get(server.url("/c"), c);
  // Request c can be found by two objects: its delegate and the owner held weakly in its user
  // info. The second cancel below passes the owner, so one call matches on either.
  rc->userInfo = Mini_TTUserInfo::weakOnly(owner);
  rc->send();
  queue->cancelRequestsWithDelegate(a.get());
  EXPECT_EQ(a->last(), "cancel");
  EXPECT_EQ(b->last(), "start");
  queue->cancelRequestsWithDelegate(owner.get());
  EXPECT_EQ(c->last(), "cancel");
  // Three waiting less the two cancelled leaves b, the only request the server sees after the
  // queue resumes.
  EXPECT_EQ(queue->waitingCount(), 1u);
  server.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok("b"); });
  queue->setSuspended(false);
  ASSERT_TRUE(nrtest::spinUntil([&] { return b->ended(); }));
  EXPECT_EQ(b->last(), "finish");
  EXPECT_EQ(server.requestCount(), 1u);
}

// processResponse() gives the same false result for a real picture and for bytes that are none, so
// `image` is what tells them apart. The failed decode also clears the picture left by the earlier
// call.
TEST(ImageResponse, DecodesPicturesAndNothingElse) {
  auto png = pf::gfx::encodePNG(*pf::gfx::Image::filled(3, 2, pf::gfx::Color{0, 0, 1, 1}));
  ASSERT_TRUE(png);
  Mini_TTURLImageResponse response;
  Mini_TTURLRequest request;
  EXPECT_FALSE(response.processResponse(request, {}, *png));
  ASSERT_TRUE(response.image);
  EXPECT_FALSE(response.processResponse(request, {}, pf::core::Bytes{'n', 'o'}));
  EXPECT_FALSE(response.image);
}

// Status 0 is no route, 1 is Wi-Fi and 2 is the mobile network. Without the reachable flag the
// result is 0. A required connection also gives 0, unless it can come up on demand or on traffic
// with no intervention needed. With the reachable flag set, the mobile flag wins even over a
// required connection.
TEST(Reachability, RouteStatusFromFlags) {
  using M = Mini_ReachabilityManager;
  struct Case {
    std::uint32_t flags;
    int status;
  } cases[] = {
      {0, 0},
      {M::kFlagIsWWAN, 0},
      {M::kFlagReachable, 1},
      {M::kFlagReachable | M::kFlagConnectionRequired, 0},
      {M::kFlagReachable | M::kFlagConnectionRequired | M::kFlagConnectionOnTraffic, 1},
      {M::kFlagReachable | M::kFlagConnectionRequired | M::kFlagConnectionOnDemand, 1},
      {M::kFlagReachable | M::kFlagConnectionRequired | M::kFlagConnectionOnDemand | M::kFlagInterventionRequired, 0},
      {M::kFlagReachable | M::kFlagIsWWAN, 2},
      {M::kFlagReachable | M::kFlagConnectionRequired | M::kFlagIsWWAN, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(M::networkStatusForFlags(c.flags), c.status) << c.flags;
}

TEST(Reachability, ManagerFollowsThePlatformRouteFromCreation) {
  // The platform status is global, so it is saved here and restored at the end.
  auto before = pf::core::Reachability::currentStatus();
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWWAN);
  auto manager = std::make_shared<Mini_ReachabilityManager>();
  // Read before startNotifier(), so the manager must take the current route when it is created and
  // not wait for a first change.
  EXPECT_EQ(manager->networkStatus(), 2);
  EXPECT_TRUE(manager->IsThrough3G());
  ASSERT_TRUE(manager->startNotifier());
  int posts = 0;
  // Only the address of this variable matters: it identifies the observer when adding and removing
  // it.
  int key = 0;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      pf::core::ObserverOwner(&key), Mini_ReachabilityManager::kReachabilityChangedNotification,
      [&](const pf::core::Notification& n) {
        ++posts;
        EXPECT_EQ(n.object.objectAs<Mini_ReachabilityManager>(), manager);
      });
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
  EXPECT_EQ(manager->networkStatus(), 1);
  EXPECT_TRUE(manager->isThroughWifi());
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::NotReachable);
  EXPECT_EQ(manager->networkStatus(), 0);
  EXPECT_FALSE(manager->isNetWorkAvailable());
  // One post for each of the two changes made since startNotifier(). Both were delivered inside
  // setStatus(), as nothing spins the run loop here.
  EXPECT_EQ(posts, 2);
  manager->stopNotifier();
  pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
  // After stopNotifier() the manager keeps its last status, 0, although the platform now reports
  // Wi-Fi.
  EXPECT_EQ(manager->networkStatus(), 0);
  // The observer captures locals by reference, so it has to be removed before they go out of
  // scope.
  pf::core::NotificationCenter::defaultCenter().removeObserver(pf::core::ObserverOwner(&key));
  pf::core::Reachability::setStatus(before);
}

}  // namespace
