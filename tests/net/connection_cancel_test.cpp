// Cancelling: before the exchange starts, while it runs (from the owning
// thread and from another one), and by letting the delegate go. Nothing is
// delivered afterwards and the transfer itself is torn down.

#include <gtest/gtest.h>

#include <thread>

#include "NetTestSupport.h"
#include "http_server.h"
#include "pf/core/Reachability.h"
#include "pf/core/Thread.h"
#include "pf/net/URLConnection.h"

using namespace nettest;
using nrtest::HttpReply;
using nrtest::HttpServer;
using pf::net::URLRequest;

namespace {

// Runs one more exchange to the end on the same loop, so that anything the
// cancelled connection might still deliver has had its chance.
void runSentinel(HttpServer& server) {
  // Queues the reply and opens the request on the caller's own run loop, the one the cancelled
  // connection used, so late events of either would reach their recorders during the spin below.
  server.enqueue(HttpReply::ok("sentinel"));
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::open(URLRequest(server.url("/sentinel")), rec);
  // A failed ASSERT leaves only this helper; the calling test carries on with its own checks.
  ASSERT_TRUE(spinUntil([&] { return rec->ended(); }));
  EXPECT_EQ(rec->finishes, 1);
}

TEST(URLConnectionCancel, BeforeTheExchangeNothingIsSentOrDelivered) {
  HttpServer server;
  server.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok("x"); });
  struct Case {
    const char* name;
    std::string url;
    bool cancelBeforeStart;
  };
  // The third case has a scheme that is refused without sending. Its failure would come on a later
  // turn, so the cancel has to silence that event too.
  const Case cases[] = {
      {"after start, before a turn", server.url("/a"), false},
      {"before start", server.url("/b"), true},
      {"refused request", "ftp://127.0.0.1/", false},
  };
  for (auto& c : cases) {
    auto rec = std::make_shared<Recorder>();
    auto connection = URLConnection::create(URLRequest(c.url), rec);
    if (c.cancelBeforeStart) {
      connection->cancel();
      // Starting a connection that is already cancelled must neither revive it nor send its
      // request.
      connection->start();
    } else {
      connection->start();
      connection->cancel();
    }
    EXPECT_TRUE(connection->isCancelled());
    runSentinel(server);
    EXPECT_TRUE(rec->events.empty()) << c.name;
  }
  // The three sentinels are the only traffic allowed; a request for /a or /b here means a
  // cancelled connection still went out.
  for (auto& r : server.requests()) EXPECT_EQ(r.path(), "/sentinel");
}

TEST(URLConnectionCancel, DuringTheExchangeNothingMoreIsDelivered) {
  struct Case {
    const char* name;
    bool fromAnotherThread;
  };
  for (auto c : {Case{"owning thread", false}, Case{"another thread", true}}) {
    // Each case gets its own server, so a closed count of 1 can only come from this case's
    // connection.
    HttpServer server;
    HttpReply reply = HttpReply::ok(std::string(64 * 1024, 'z'));
    // The head goes out and the 64 KiB body is held back, which places the cancel between
    // "response" and the first "data".
    reply.holdAfterHead = nrtest::HttpHold::untilReleased();
    server.enqueue(reply);
    auto rec = std::make_shared<Recorder>();
    // Cancels from inside the delegate call. In the second case the join blocks the owning thread
    // until the other thread's cancel returns, so a cancel that waited for the owning thread would
    // hang here.
    rec->onEvent = [&](URLConnection& connection, const std::string& what) {
      if (what != "response") return;
      if (c.fromAnotherThread)
        std::thread([&connection] { connection.cancel(); }).join();
      else
        connection.cancel();
    };
    auto connection = URLConnection::open(URLRequest(server.url("/held")), rec);
    ASSERT_TRUE(spinUntil([&] { return !rec->events.empty(); })) << c.name;
    // The transfer is torn down: the server sees its connection closed.
    EXPECT_TRUE(spinUntil([&] { return server.closedCount() == 1; })) << c.name;
    // Lets the held body go on after the cancel; a transfer that was still alive would now have
    // data to deliver.
    server.release();
    runSentinel(server);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"response"})) << c.name;
  }
}

TEST(URLConnectionCancel, FromAnotherThreadWhileTheServerStalls) {
  HttpServer server;
  server.enqueue(HttpReply::stalled());
  auto rec = std::make_shared<Recorder>();
  auto connection = URLConnection::open(URLRequest(server.url("/stall")), rec);
  // Waits until the request has reached the server; otherwise the cancel could fall before the
  // exchange and repeat the first test.
  ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
  // The lambda copies the shared pointer, so the connection stays alive for the whole call on the
  // other thread.
  std::thread([connection] { connection->cancel(); }).join();
  EXPECT_TRUE(spinUntil([&] { return server.closedCount() == 1; }));
  server.release();
  runSentinel(server);
  EXPECT_TRUE(rec->events.empty());
}

TEST(URLConnectionCancel, ADelegateThatIsGoneEndsTheExchange) {
  HttpServer server;
  server.enqueue(HttpReply::stalled());
  auto rec = std::make_shared<Recorder>();
  std::weak_ptr<URLConnection> weakConnection;
  {
    // The block drops the test's only strong reference, leaving the weak pointer to tell whether
    // the exchange holds the connection by itself.
    auto connection = URLConnection::open(URLRequest(server.url("/orphan")), rec);
    weakConnection = connection;
  }
  ASSERT_TRUE(spinUntil([&] { return server.heldCount() == 1; }));
  EXPECT_FALSE(weakConnection.expired()) << "a running exchange keeps its connection";
  // Lets go of the test's reference to the delegate while the reply is still held. The connection
  // must then be freed as well, not stay on for a receiver that is gone.
  rec.reset();
  server.release();
  EXPECT_TRUE(spinUntil([&] { return weakConnection.expired(); }));
  runSentinel(server);
}

TEST(URLConnectionCancel, AThreadThatEndsTearsDownItsExchanges) {
  HttpServer server;
  server.enqueue(HttpReply::stalled());
  auto rec = std::make_shared<Recorder>();
  std::shared_ptr<URLConnection> connection;
  // The connection belongs to the worker's run loop, and the worker returns as soon as the request
  // is held, so its thread ends in mid-exchange. The outer pointer keeps the connection object
  // alive, so the close seen below cannot come from its destruction.
  auto worker = pf::core::Thread::start("net-short-lived", [&] {
    connection = URLConnection::open(URLRequest(server.url("/left")), rec);
    spinUntil([&] { return server.heldCount() == 1; });
  });
  // Also orders the threads: the worker's write to the connection pointer is complete before this
  // thread reads it.
  worker->waitUntilFinished();
  EXPECT_TRUE(spinUntil([&] { return server.closedCount() == 1; }));
  connection->cancel();  // its loop is gone: harmless
  server.release();
  runSentinel(server);
  EXPECT_TRUE(rec->events.empty());
}

}  // namespace
