// Hundreds of exchanges in flight at once from one run loop.

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "http_server.h"
#include "pf/net/URLConnection.h"

using namespace nettest;
using nrtest::HttpReply;
using nrtest::HttpServer;
using pf::net::URLRequest;

namespace {

TEST(URLConnectionLoad, HundredsInFlightAllEndExactlyOnce) {
  constexpr int kCount = 300;
  HttpServer server;
  server.setHandler([](const nrtest::HttpRequestRecord& r) {
    // Some answers wait a little so that many exchanges overlap.
    HttpReply reply = HttpReply::ok("answer for " + r.path() + " " + r.body);
    // Uses the character code of the path's last digit. '0' is 48, so paths ending in 0, 3, 6 or 9
    // wait, which makes 120 of the 300.
    if (r.path().back() % 3 == 0) reply.holdBeforeHead = nrtest::HttpHold::forSeconds(0.05);
    return reply;
  });
  std::vector<std::shared_ptr<Recorder>> recorders;
  std::vector<std::shared_ptr<URLConnection>> connections;
  for (int i = 0; i < kCount; ++i) {
    URLRequest request(server.url("/item/" + std::to_string(i)));
    // Odd items are POSTs with a body of their own and even items are plain GETs, so both kinds
    // overlap.
    if (i % 2) {
      request.setHTTPMethod("POST");
      request.setHTTPBody(bytesOf("body" + std::to_string(i)));
    }
    recorders.push_back(std::make_shared<Recorder>());
    connections.push_back(URLConnection::open(request, recorders.back()));
  }
  // Looks through all recorders on each check; one unfinished exchange is enough to keep the loop
  // turning.
  auto allEnded = [&] {
    for (auto& r : recorders)
      if (!r->ended()) return false;
    return true;
  };
  ASSERT_TRUE(spinUntil(allEnded));
  // Turn once more so that a second ending would show.
  pf::core::RunLoop::current()->runFor(0);
  for (int i = 0; i < kCount; ++i) {
    auto& r = *recorders[i];
    EXPECT_EQ(r.finishes, 1) << i << (r.error ? ": " + r.error->description : "");
    EXPECT_EQ(r.failures, 0) << i;
    EXPECT_EQ(r.responses, 1) << i;
    EXPECT_EQ(r.events.back(), "finish") << i;
    // Each answer names its own request, so mixed-up exchanges would show. Item 7 must read
    // "answer for /item/7 body7", while item 8 ends in a space because a GET has no body.
    EXPECT_EQ(r.body, "answer for /item/" + std::to_string(i) + " " + (i % 2 ? "body" + std::to_string(i) : ""));
  }
  // Exactly one request per item: nothing was dropped or sent twice.
  EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(kCount));
}

}  // namespace
