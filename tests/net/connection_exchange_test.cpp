// Successful exchanges against the loopback server: what goes out arrives
// byte for byte, and the reply reaches the delegate in order on the thread
// that started the connection.

#include <gtest/gtest.h>

#include <numeric>

#include "NetTestSupport.h"
#include "http_server.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"
#include "pf/net/URLConnection.h"

using namespace nettest;
using nrtest::HttpReply;
using nrtest::HttpServer;
using pf::net::URLRequest;

namespace {

TEST(URLConnectionExchange, GetSendsHeadersAndReceivesTheBodyByteForByte) {
  HttpServer server;
  // Three rounds of the 256 byte values, 768 bytes in all. Zero bytes and line breaks are among
  // them, so treating the body as text would show.
  const std::string reply = allByteValues(3);
  server.enqueue(HttpReply::ok(reply).header("X-Reply", "yes"));

  // The percent escapes must stay as written, both in the request target the server sees and in
  // the response's URL.
  URLRequest request(server.url("/path/x?a=1&b=%E5%BE%AE"));
  // The value comes first and the name second. The Host set here must replace the one taken from
  // the loopback address.
  request.setValue("front.example.test", "Host");
  request.setValue("front.example.test", "x_online_host");
  request.setValue("\xE5\xBE\xAE\xE5\x8D\x9A", "X-Utf8");
  // An empty value still has to go out as a header. The server's lookup returns an optional, so
  // the comparison with "" below fails if the header is absent.
  request.setValue("", "X-Empty");
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::open(request, rec);
  ASSERT_TRUE(spinUntil([&] { return rec->ended(); }));

  // Stops here if the exchange failed, printing the error's text, before the response is used.
  ASSERT_EQ(rec->finishes, 1) << (rec->error ? rec->error->description : "");
  EXPECT_EQ(rec->failures, 0);
  ASSERT_TRUE(rec->response);
  EXPECT_EQ(rec->response->statusCode, 200);
  EXPECT_EQ(rec->response->expectedContentLength, static_cast<std::int64_t>(reply.size()));
  // Sent as X-Reply and looked up in lower case: header names match without regard to case.
  EXPECT_EQ(rec->response->valueForHTTPHeaderField("x-reply"), "yes");
  EXPECT_EQ(rec->response->url, server.url("/path/x?a=1&b=%E5%BE%AE"));
  EXPECT_EQ(rec->body, reply);

  auto got = server.requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "GET");
  EXPECT_EQ(got[0].target, "/path/x?a=1&b=%E5%BE%AE");
  EXPECT_EQ(got[0].header("Host"), "front.example.test");
  EXPECT_EQ(got[0].header("x_online_host"), "front.example.test");
  EXPECT_EQ(got[0].header("X-Utf8"), "\xE5\xBE\xAE\xE5\x8D\x9A");
  EXPECT_EQ(got[0].header("X-Empty"), "");
  // Checks that the header is absent, not that it is empty: a GET without a body announces no
  // length.
  EXPECT_FALSE(got[0].header("Content-Length"));
  EXPECT_TRUE(got[0].body.empty());
}

TEST(URLConnectionExchange, PostSendsTheBodyByteForByte) {
  HttpServer server;
  server.enqueue(HttpReply::ok("done"));
  // 5 times 256 gives 1280 bytes, so the Content-Length checked below must read "1280".
  const std::string body = allByteValues(5);
  URLRequest request(server.url("/cmd"));
  request.setHTTPMethod("POST");
  request.setValue("application/octet-stream", "Content-Type");
  request.setHTTPBody(bytesOf(body));
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::open(request, rec);
  ASSERT_TRUE(spinUntil([&] { return rec->ended(); }));
  EXPECT_EQ(rec->finishes, 1);
  EXPECT_EQ(rec->body, "done");

  auto got = server.requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].body, body);
  EXPECT_EQ(got[0].header("Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(got[0].header("Content-Type"), "application/octet-stream");
  // An Expect header would make the client wait for the server's consent before sending the body;
  // the body must go out without that extra round trip.
  EXPECT_FALSE(got[0].header("Expect"));
}

TEST(URLConnectionExchange, OtherMethodsAndAnEmptyBody) {
  HttpServer server;
  server.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok("k"); });
  struct Case {
    std::string method;
    // Keeps "no body set" apart from "empty body set". The DELETE has none and must send no
    // Content-Length, while the POST with an empty string must send one.
    std::optional<std::string> body;
  };
  const Case cases[] = {{"PUT", std::string("put-body")}, {"DELETE", std::nullopt}, {"POST", std::string()}};
  for (auto& c : cases) {
    URLRequest request(server.url("/m"));
    request.setHTTPMethod(c.method);
    if (c.body) request.setHTTPBody(bytesOf(*c.body));
    auto rec = std::make_shared<Recorder>();
    auto connection = URLConnection::open(request, rec);
    ASSERT_TRUE(spinUntil([&] { return rec->ended(); })) << c.method;
    EXPECT_EQ(rec->finishes, 1) << c.method;
    // The exchanges run one after another on the shared server, so the last recorded request is
    // the one of this case.
    auto got = server.requests().back();
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.body, c.body.value_or(""));
    EXPECT_EQ(got.header("Content-Length").has_value(), c.body.has_value()) << c.method;
  }
}

TEST(URLConnectionExchange, HeadAndChunksArriveInOrderOnTheStartingThreadsRunLoop) {
  HttpServer server;
  std::string body(5000, '\0');
  // 1000 is not a multiple of 26, so the five pieces start at different letters: a, m, y, k and w.
  // A lost or swapped piece would therefore change the body.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  server.enqueue(HttpReply::slowChunks(body, 1000, 0.02));

  auto rec = std::make_shared<Recorder>();
  std::thread::id workerId;
  bool ended = false;
  // The lambda writes to locals of the test without a lock. That works because the test reads them
  // only after waitUntilFinished().
  auto worker = pf::core::Thread::start("net-worker", [&] {
    workerId = std::this_thread::get_id();
    auto connection = URLConnection::open(URLRequest(server.url("/slow")), rec);
    // An ASSERT in here would only leave the lambda, so the result is carried out in a flag and
    // asserted on the test's thread.
    ended = spinUntil([&] { return rec->ended(); });
  });
  worker->waitUntilFinished();
  ASSERT_TRUE(ended);

  // The recorder collects the thread of its events in a set. Exactly one entry, the worker's,
  // means that no event came on a transport thread or on the test's.
  EXPECT_EQ(rec->threads, (std::set<std::thread::id>{workerId}));
  EXPECT_NE(workerId, std::this_thread::get_id());
  ASSERT_GE(rec->events.size(), 3u);
  EXPECT_EQ(rec->events.front(), "response");
  EXPECT_EQ(rec->events.back(), "finish");
  EXPECT_EQ(rec->responses, 1);
  EXPECT_EQ(rec->response->expectedContentLength, 5000);
  // Five pieces are sent but only two chunks are required, since neighbouring pieces may arrive
  // together.
  EXPECT_GE(rec->chunks.size(), 2u);  // paced pieces come as separate chunks
  EXPECT_EQ(rec->body, body);
}

TEST(URLConnectionExchange, UploadProgressCountsUpToTheWholeBody) {
  HttpServer server;
  server.enqueue(HttpReply::ok("stored"));
  const std::string body = allByteValues(16 * 1024);  // 4 MiB
  URLRequest request(server.url("/upload"));
  request.setHTTPMethod("POST");
  request.setHTTPBody(bytesOf(body));
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::open(request, rec);
  ASSERT_TRUE(spinUntil([&] { return rec->ended(); }));
  ASSERT_EQ(rec->finishes, 1);

  // Must hold before back() is called on the list further down.
  ASSERT_FALSE(rec->sent.empty());
  EXPECT_GT(rec->sent.size(), 1u);  // a body this large goes out in several pieces
  const auto total = static_cast<std::int64_t>(body.size());
  std::int64_t sum = 0, previous = 0;
  // Each record has to continue the one before it. With pieces of 100 and 50 bytes the totals
  // would have to read 100 and 150, with the expected size the same in both.
  for (auto& s : rec->sent) {
    EXPECT_GT(s.written, 0);
    EXPECT_EQ(s.total, previous + s.written);
    EXPECT_EQ(s.expected, total);
    previous = s.total;
    sum += s.written;
  }
  EXPECT_EQ(sum, total);
  EXPECT_EQ(rec->sent.back().total, total);
  // All progress comes before the reply.
  auto firstResponse = std::find(rec->events.begin(), rec->events.end(), "response");
  // Searches from the first "response" to the end; getting the end iterator back means that no
  // progress followed the reply.
  EXPECT_EQ(std::find(firstResponse, rec->events.end(), "sent"), rec->events.end());
  EXPECT_EQ(server.requests().at(0).body, body);
}

TEST(URLConnectionExchange, ErrorStatusesAreResponsesNotFailures) {
  HttpServer server;
  for (int status : {404, 500, 503, 201}) {
    // One reply is queued per round, just before its request, so status and request stay paired.
    // The body for 404 is "status 404".
    server.enqueue(HttpReply::withStatus(status, "status " + std::to_string(status)));
    auto rec = std::make_shared<Recorder>();
    auto connection = URLConnection::open(URLRequest(server.url("/s")), rec);
    ASSERT_TRUE(spinUntil([&] { return rec->ended(); })) << status;
    // The full event list is compared: a 404 or 500 goes through the same three steps as a 201,
    // and no "fail" appears.
    EXPECT_EQ(rec->events, (std::vector<std::string>{"response", "data", "finish"})) << status;
    EXPECT_EQ(rec->response->statusCode, status);
    EXPECT_EQ(rec->body, "status " + std::to_string(status));
  }
}

TEST(URLConnectionExchange, BodyLengthShapes) {
  HttpServer server;
  struct Case {
    const char* name;
    HttpReply reply;
    // What the head announces, or -1 when it announces nothing. It is not the number of bytes
    // received: the "short" case expects 1000 here and a body of 900.
    std::int64_t expected;
    std::string body;
  };
  HttpReply closeDelimited = HttpReply::ok("until the end");
  // Without the header only the closing of the connection marks the end of the body.
  closeDelimited.withContentLength = false;
  const std::string nine(900, 'n');
  Case cases[] = {
      // Fewer bytes than announced: finished; the caller sees the difference.
      {"short", HttpReply::shortBody(nine, 1000), 1000, nine},
      // More bytes than announced: only the announced ones are taken.
      {"oversized", HttpReply::oversizedBody("0123456789", 5), 5, "01234"},
      {"no length", closeDelimited, -1, "until the end"},
      {"empty", HttpReply::ok(""), 0, ""},
  };
  for (auto& c : cases) {
    server.enqueue(c.reply);
    auto rec = std::make_shared<Recorder>();
    auto connection = URLConnection::open(URLRequest(server.url("/shape")), rec);
    ASSERT_TRUE(spinUntil([&] { return rec->ended(); })) << c.name;
    EXPECT_EQ(rec->finishes, 1) << c.name << ": " << (rec->error ? rec->error->description : "");
    ASSERT_TRUE(rec->response) << c.name;
    EXPECT_EQ(rec->response->expectedContentLength, c.expected) << c.name;
    EXPECT_EQ(rec->body, c.body) << c.name;
  }
}

TEST(URLConnectionExchange, RedirectsAreFollowedAndOnlyTheFinalHeadIsDelivered) {
  HttpServer server;
  server.enqueue(HttpReply::redirect(302, "/second"));
  // The first redirect gives a bare path, to be resolved against the current address, and this one
  // gives a full URL. Both forms have to work in one chain.
  server.enqueue(HttpReply::redirect(307, server.url("/third")));
  server.enqueue(HttpReply::ok("arrived"));
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::open(URLRequest(server.url("/first")), rec);
  ASSERT_TRUE(spinUntil([&] { return rec->ended(); }));
  // A single "response" for three replies: the 302 and 307 heads were used up on the way. The URL
  // checked below is the last one, not the one asked for.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"response", "data", "finish"}));
  EXPECT_EQ(rec->response->statusCode, 200);
  EXPECT_EQ(rec->response->url, server.url("/third"));
  EXPECT_EQ(rec->body, "arrived");
  auto got = server.requests();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].path(), "/third");
}

TEST(URLConnectionExchange, ARequestThatDoesNotFollowRedirectsGetsTheRedirectReply) {
  HttpServer server;
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    // All five statuses share one server, so the request count is compared with its value before
    // this round instead of a fixed number.
    const std::size_t before = server.requestCount();
    HttpReply moved = HttpReply::redirect(status, "/elsewhere");
    // Gives the redirect a body, so the test also sees that its data is delivered like that of any
    // other reply.
    moved.body = "moved";
    server.enqueue(moved);
    URLRequest request(server.url("/command"));
    request.setHTTPMethod("POST");
    request.setHTTPBody(bytesOf("payload"));
    request.setFollowsRedirects(false);
    auto rec = std::make_shared<Recorder>();
    auto connection = URLConnection::open(request, rec);
    ASSERT_TRUE(spinUntil([&] { return rec->ended(); }));
    // The number of "sent" events depends on how the upload is split up, so they are removed
    // before the exact comparison.
    std::erase(rec->events, std::string("sent"));
    EXPECT_EQ(rec->events, (std::vector<std::string>{"response", "data", "finish"}));
    ASSERT_TRUE(rec->response);
    EXPECT_EQ(rec->response->statusCode, status);
    EXPECT_EQ(rec->response->valueForHTTPHeaderField("Location"), "/elsewhere");
    EXPECT_EQ(rec->body, "moved");
    auto got = server.requests();
    ASSERT_EQ(got.size(), before + 1) << "the redirect is not followed";
    // Method and body must arrive unchanged: not following has no effect on what is sent first.
    EXPECT_EQ(got.back().method, "POST");
    EXPECT_EQ(got.back().body, "payload");
  }
}

TEST(URLConnectionExchange, ARedirectLoopEndsAfterSixteenRedirects) {
  HttpServer server;
  // Each reply points back to the address just asked for, so only the client's own limit can end
  // the chain.
  server.setHandler([&](const nrtest::HttpRequestRecord&) { return HttpReply::redirect(302, "/loop"); });
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::open(URLRequest(server.url("/loop")), rec);
  ASSERT_TRUE(spinUntil([&] { return rec->ended(); }));
  // The redirect heads passed on the way are not delivered, so the failure is the only event.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"fail"}));
  ASSERT_TRUE(rec->error);
  EXPECT_EQ(rec->error->code, pf::net::kURLErrorHTTPTooManyRedirects);
  // One original request plus 16 followed redirects. The 17th reply is a redirect again, and that
  // one ends the exchange with the error.
  EXPECT_EQ(server.requestCount(), 17u);
}

TEST(URLConnectionExchange, SynchronousRequest) {
  HttpServer server;
  server.enqueue(HttpReply::withStatus(404, "nope"));
  // Blocks until the exchange has ended and returns response, data and error together, so neither
  // a recorder nor a spin is needed. A 404 counts as a response here too and leaves the error
  // empty.
  auto result = URLConnection::sendSynchronousRequest(URLRequest(server.url("/sync")));
  ASSERT_TRUE(result.response);
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.response->statusCode, 404);
  EXPECT_EQ(std::string(result.data.begin(), result.data.end()), "nope");

  // A URL refused before sending comes back through the same result, as an error.
  auto failed = URLConnection::sendSynchronousRequest(URLRequest("ftp://127.0.0.1/"));
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, pf::net::kURLErrorUnsupportedURL);
}

}  // namespace
