// The loopback HTTP server's own limits under abuse: slow handlers and lanes,
// streaming bodies sharing each pass, bare line feeds, bodies timed by their
// progress and a handler replaced while it runs.
#include "SampleAbuseFixture.h"

namespace sample_test {
namespace {

// The loopback server itself: a handler that takes long holds only its own connection.
TEST(LoopbackServerLimits, ASlowHandlerHoldsOnlyItsOwnConnection) {
  nrloop::HttpServerLimits limits;
  limits.handlerThreads = 2;
  nrloop::HttpServer server(limits);
  std::promise<void> finish;
  std::shared_future<void> finished = finish.get_future().share();
  std::atomic<int> slowStarted{0};
  server.setHandler([&, finished](const nrloop::HttpRequestRecord& r) {
    if (r.path() == "/slow") {
      ++slowStarted;
      finished.wait_for(kBound);  // a bound: the test lets it go once the fast one is answered
      return nrloop::HttpReply::ok("slow");
    }
    return nrloop::HttpReply::ok("fast");
  });
  RawClient slow(server.port());
  slow.send("GET /slow HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(server.waitForRequests(1));
  const auto started = std::chrono::steady_clock::now();
  const RawReply fast = rawGet(server.port(), "/fast");
  const auto waited = std::chrono::steady_clock::now() - started;
  finish.set_value();
  EXPECT_EQ(fast.status, 200);
  EXPECT_EQ(fast.body, "fast");
  EXPECT_LT(waited, kBound / 2) << "the fast request waited for the slow handler";
  ASSERT_TRUE(slow.closedWithin(kBound));
  EXPECT_NE(slow.received().find("slow"), std::string::npos);
  EXPECT_EQ(slowStarted.load(), 1);
}

// Lanes: the requests of a lane wait only for its own threads. Two slow
// requests hold the one thread of their lane (the second waits for it); a
// request of the other lane is answered meanwhile, before either returns.
TEST(LoopbackServerLimits, TheRequestsOfALaneWaitOnlyForItsOwnThreads) {
  nrloop::HttpServerLimits limits;
  limits.handlerThreads = 1;
  limits.laneThreads = {1};
  limits.lane = [](const nrloop::HttpRequestRecord& r) -> std::size_t { return r.path() == "/slow" ? 1 : 0; };
  nrloop::HttpServer server(limits);
  std::promise<void> finish;
  std::shared_future<void> finished = finish.get_future().share();
  std::atomic<int> slowStarted{0}, slowReturned{0};
  server.setHandler([&, finished](const nrloop::HttpRequestRecord& r) {
    if (r.path() == "/slow") {
      ++slowStarted;
      finished.wait_for(kBound);  // a bound: the test lets them go once the fast one is answered
      ++slowReturned;
      return nrloop::HttpReply::ok("slow");
    }
    return nrloop::HttpReply::ok("fast");
  });
  RawClient first(server.port()), second(server.port());
  first.send("GET /slow HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  second.send("GET /slow HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(server.waitForRequests(2));
  // The lane's thread has taken the first (read apart from its handing over).
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (slowStarted.load() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const RawReply fast = rawGet(server.port(), "/fast");
  EXPECT_EQ(slowReturned.load(), 0) << "the fast request waited for the slow lane";
  EXPECT_EQ(slowStarted.load(), 1);  // the second waits for its lane's one thread
  finish.set_value();
  EXPECT_EQ(fast.status, 200);
  EXPECT_EQ(fast.body, "fast");
  for (RawClient* slow : {&first, &second}) {
    ASSERT_TRUE(slow->closedWithin(kBound));
    EXPECT_NE(slow->received().find("slow"), std::string::npos);
  }
  EXPECT_EQ(slowStarted.load(), 2);
}

// Fair turns: while sixteen uploads stream their bodies in as fast as they
// can, one pass of the connection thread reads a bounded share of them (not
// a slice of each), so a small request on another connection waits a few
// short passes; it is answered while a body is still coming, and every body
// arrives whole.
TEST(LoopbackServerLimits, StreamingBodiesShareEachPassAndASmallRequestIsAnsweredAmidThem) {
  constexpr int kUploads = 16;
  constexpr std::size_t kBody = std::size_t{4} << 20;
  auto byteOf = [](int upload, std::size_t at) { return static_cast<char>((at * 7 + static_cast<std::size_t>(upload)) % 251); };
  nrloop::HttpServer server;
  server.setHandler([&](const nrloop::HttpRequestRecord& r) {
    if (r.path() == "/small") return nrloop::HttpReply::ok("small");
    const int upload = std::stoi(r.path().substr(4));
    bool whole = r.body.size() == kBody;
    for (std::size_t at = 0; whole && at < r.body.size(); ++at) whole = r.body[at] == byteOf(upload, at);
    return nrloop::HttpReply::ok(whole ? "whole" : "damaged");
  });
  std::promise<void> answered;  // the small request's answer came: the last upload's last byte may go
  std::shared_future<void> smallAnswered = answered.get_future().share();
  std::vector<std::string> replies(kUploads);
  std::vector<std::thread> uploads;
  for (int i = 0; i < kUploads; ++i)
    uploads.emplace_back([&, i] {
      RawClient client(server.port());
      std::string body(kBody, '\0');
      for (std::size_t at = 0; at < kBody; ++at) body[at] = byteOf(i, at);
      client.send("POST /up/" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(kBody) +
                  "\r\nConnection: close\r\n\r\n");
      const std::string_view all(body);
      const std::size_t held = i == 0 ? 1 : 0;
      for (std::size_t at = 0; at < kBody - held; at += 256 * 1024)
        client.send(all.substr(at, std::min<std::size_t>(256 * 1024, kBody - held - at)));
      if (held) {
        smallAnswered.wait_for(kBound);  // a bound: the test lets it go once the small one is answered
        client.send(all.substr(kBody - held));
      }
      client.closedWithin(kBound);
      replies[static_cast<std::size_t>(i)] = client.received();
    });
  // The bodies are under way (a bound in real time: no figure depends on it).
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (server.stats().bytesReceived < (std::size_t{4} << 20) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(milliseconds(1));
  const RawReply small = rawGet(server.port(), "/small");
  answered.set_value();
  for (auto& t : uploads) t.join();
  EXPECT_EQ(small.status, 200);
  EXPECT_EQ(small.body, "small");
  for (int i = 0; i < kUploads; ++i)
    EXPECT_NE(replies[static_cast<std::size_t>(i)].find("\r\n\r\nwhole"), std::string::npos) << "upload " << i;
  const auto records = server.requests();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kUploads + 1));
  EXPECT_NE(records.back().path(), "/small");  // one body was still coming when it was answered
  // A pass reads at most 1 MiB of bodies and a piece of each head.
  EXPECT_LE(server.stats().peakReadInPass, (std::size_t{1} << 20) + 32 * 16 * 1024);
}

// Lines ended by a bare LF are refused at once (the server's own time-outs
// are long here): the client is not left waiting for an end of head that
// would never be seen.
TEST(LoopbackServerLimits, ARequestWithBareLineFeedsIsRefusedAtOnce) {
  nrloop::HttpServer server;
  server.setHandler([](const nrloop::HttpRequestRecord&) { return nrloop::HttpReply::ok("answered"); });
  struct Case {
    const char* label;
    std::string request;
  } cases[] = {
      {"every line", "GET /a HTTP/1.1\nHost: x\n\n"},
      {"the fields only", "GET /a HTTP/1.1\r\nHost: x\nAccept: */*\n\n"},
      {"the blank line only", "GET /a HTTP/1.1\r\nHost: x\r\n\n"},
      {"a request line alone, nothing after it yet", "GET /a HTTP/1.1\n"},
      {"a POST with its body", "POST /a HTTP/1.1\nHost: x\nContent-Length: 2\n\nab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RawClient client(server.port());
    ASSERT_TRUE(client.send(c.request));
    ASSERT_TRUE(client.closedWithin(kBound)) << "no answer";
    EXPECT_EQ(client.status(), 400);
  }
  // A request written with CRLF is answered as before.
  const RawReply ok = rawGet(server.port(), "/a");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "answered");
}

// A body is timed by its progress, on the clock handed to the server: one
// that keeps coming at the rate asked for lives past the time-out counted from
// its head; one that stalls goes a time-out after its last byte; one that
// trickles below the rate goes once it falls behind, though bytes still come.
TEST(LoopbackServerLimits, BodiesAreTimedByTheirProgress) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  nrloop::HttpServerLimits limits;
  limits.clock = clock;
  limits.bodyTimeout = 10;
  limits.bodyMinRate = 100;  // bytes a second
  nrloop::HttpServer server(limits);
  server.setHandler([](const nrloop::HttpRequestRecord& r) { return nrloop::HttpReply::ok(std::to_string(r.body.size())); });
  const std::string head = "POST /a HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 1000\r\n\r\n";
  // Sends and waits (a bound) until the server has read and acted on the bytes.
  auto sendRead = [&](RawClient& client, const std::string& bytes) {
    const auto before = server.stats().bytesReceived;
    if (!client.send(bytes)) return false;
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (server.stats().bytesReceived < before + bytes.size() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(milliseconds(1));  // polling a count, bounded
    return server.stats().bytesReceived >= before + bytes.size();
  };

  {
    SCOPED_TRACE("a body at the rate");
    RawClient client(server.port());
    ASSERT_TRUE(sendRead(client, head + std::string(300, 'a')));
    clock->advance(8);
    ASSERT_TRUE(sendRead(client, std::string(300, 'a')));
    clock->advance(7);  // 15 s after the head: 10 s and 600 bytes at 100 a second allow 16
    ASSERT_TRUE(sendRead(client, std::string(300, 'a')));
    clock->advance(3);  // 18 s: 19 allowed
    ASSERT_TRUE(sendRead(client, std::string(100, 'a')));
    ASSERT_TRUE(client.closedWithin(kBound));
    EXPECT_EQ(client.status(), 200);
    EXPECT_NE(client.received().find("\r\n\r\n1000"), std::string::npos);
  }
  {
    SCOPED_TRACE("a body that stalls");
    RawClient client(server.port());
    // 5000 bytes of 10000 at once: the rate allows a minute, only the stall counts.
    const std::string bigHead = "POST /a HTTP/1.1\r\nHost: x\r\nContent-Length: 10000\r\n\r\n";
    ASSERT_TRUE(sendRead(client, bigHead + std::string(5000, 'b')));
    clock->advance(9);
    ASSERT_TRUE(sendRead(client, std::string(10, 'b')));
    clock->advance(9);  // 9 s since its last byte
    ASSERT_TRUE(sendRead(client, std::string(10, 'b')));
    clock->advance(10.5);
    ASSERT_TRUE(client.closedWithin(kBound));
    EXPECT_EQ(client.status(), 0);
  }
  {
    SCOPED_TRACE("a body that trickles");
    RawClient client(server.port());
    ASSERT_TRUE(sendRead(client, head + std::string(10, 'c')));
    for (int i = 0; i < 2; ++i) {
      clock->advance(5);
      ASSERT_TRUE(sendRead(client, std::string(10, 'c'))) << "closed at " << (i + 1) * 5 << " s";
    }
    // 15 s after its head with 30 bytes: 10.3 s allowed, though a byte came 5 s ago.
    clock->advance(5);
    ASSERT_TRUE(client.closedWithin(kBound));
    EXPECT_EQ(client.status(), 0);
  }
  EXPECT_EQ(server.stats().timedOut, 2u);
}

// Replacing the handler waits for the call of the old one under way, and the
// old one is never called once the replacement has returned (a request not
// yet answered gets the new one): a fixture can then let go of what the old
// handler used.
TEST(LoopbackServerLimits, AReplacedHandlerIsWaitedForAndNotCalledAgain) {
  nrloop::HttpServer server;  // one handler thread
  std::promise<void> letGo;
  std::shared_future<void> released = letGo.get_future().share();
  std::atomic<bool> oldEnded{false};
  std::atomic<int> oldCalls{0};
  std::promise<void> entered;
  server.setHandler([&, released](const nrloop::HttpRequestRecord&) {
    if (++oldCalls == 1) entered.set_value();
    released.wait_for(kBound);  // a bound: the test lets it go
    oldEnded = true;
    return nrloop::HttpReply::ok("old");
  });
  RawClient first(server.port());
  first.send("GET /first HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  RawClient second(server.port());
  second.send("GET /second HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(server.waitForRequests(2));
  // The first request is in the old handler's hands (a bound: the handler thread takes it up at once).
  ASSERT_EQ(entered.get_future().wait_for(kBound), std::future_status::ready);
  // Replaced from another thread while the old handler is held in its call.
  struct AtReturn {
    bool oldEnded;
    int oldCalls;
  };
  std::promise<void> replacing;
  auto replaced = std::async(std::launch::async, [&] {
    replacing.set_value();
    server.setHandler([](const nrloop::HttpRequestRecord&) { return nrloop::HttpReply::ok("new"); });
    return AtReturn{oldEnded.load(), oldCalls.load()};
  });
  replacing.get_future().wait();
  letGo.set_value();
  const AtReturn atReturn = replaced.get();
  EXPECT_TRUE(atReturn.oldEnded) << "setHandler returned while the old handler was still running";
  ASSERT_TRUE(first.closedWithin(kBound));
  ASSERT_TRUE(second.closedWithin(kBound));
  EXPECT_NE(first.received().find("old"), std::string::npos);
  EXPECT_EQ(oldCalls.load(), atReturn.oldCalls) << "the old handler was called after it was replaced";
  const bool secondNew = second.received().find("new") != std::string::npos;
  EXPECT_EQ(secondNew, atReturn.oldCalls == 1);
}

}  // namespace
}  // namespace sample_test

namespace sample_test {
namespace {

// The room of bodies being read, shared by address and by size: one
// address's bodies hold at most its share, its large ones (past
// `smallBody`) all but a quarter of it, and large bodies of every address
// all but the small bodies' room of the budget. Each step a client from an
// address announces a body and sends one byte of it; it is held (its room
// taken, no answer) or answered 503 for its address's share or for the
// budget, in order.
TEST(LoopbackServerLimits, TheRoomOfBodiesIsSharedByAddressAndSize) {
  constexpr std::size_t kKiB = 1024;
  nrloop::HttpServerLimits limits;
  limits.maxBufferedBodies = 64 * kKiB;
  limits.peerBufferedBodies = 32 * kKiB;  // large ones 24 KiB of it
  limits.smallBodyRoom = 16 * kKiB;       // large ones 48 KiB of the budget
  limits.smallBody = 4 * kKiB;
  nrloop::HttpServer server(limits);
  server.setHandler([](const nrloop::HttpRequestRecord&) { return nrloop::HttpReply::ok("read"); });
  enum Outcome { Held, AddressFull, BudgetFull };
  struct Step {
    const char* from;
    std::size_t announced;
    Outcome outcome;
    const char* what;
  };
  const Step steps[] = {
      {"127.0.0.2", 12 * kKiB, Held, "a large body"},
      {"127.0.0.2", 12 * kKiB, Held, "a second: the address's large bodies at 24 KiB"},
      {"127.0.0.2", 8 * kKiB, AddressFull, "a third large one past the address's large part"},
      {"127.0.0.2", 4 * kKiB, Held, "a small one of the same address, in the part kept for small ones"},
      {"127.0.0.2", 4 * kKiB, Held, "another: the address's share full"},
      {"127.0.0.2", 1 * kKiB, AddressFull, "one more byte of the address's is past its share"},
      {"127.0.0.3", 12 * kKiB, Held, "another address's large body: large ones at 36 KiB"},
      {"127.0.0.4", 13 * kKiB, BudgetFull, "a large one past the large bodies' 48 KiB"},
      {"127.0.0.4", 4 * kKiB, Held, "a small one of that address, in the small bodies' room"},
      {"127.0.0.5", 4 * kKiB, Held, "small ones of a fourth address"},
      {"127.0.0.5", 4 * kKiB, Held, ""},
      {"127.0.0.5", 4 * kKiB, Held, ""},
      {"127.0.0.5", 4 * kKiB, Held, "the budget full"},
      {"127.0.0.6", 1 * kKiB, BudgetFull, "nothing more, of any size"},
  };
  std::vector<std::unique_ptr<RawClient>> clients;
  std::size_t held = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.from) + ", " + std::to_string(step.announced) + " bytes: " + step.what);
    clients.push_back(std::make_unique<RawClient>(server.port(), step.from));
    RawClient& client = *clients.back();
    ASSERT_TRUE(client.connected());
    client.send("POST /body HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(step.announced) + "\r\n\r\nb");
    if (step.outcome == Held) {
      // Only bodies are added here: the peak is what they hold now.
      held += step.announced;
      const auto until = std::chrono::steady_clock::now() + kBound;
      while (server.stats().peakBufferedBodies < held && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(2));
      EXPECT_EQ(server.stats().peakBufferedBodies, held);
      EXPECT_FALSE(client.answerBegun());
    } else {
      ASSERT_TRUE(client.closedWithin(kBound));
      EXPECT_EQ(client.status(), 503);
      EXPECT_EQ(client.received().find("from this address") != std::string::npos, step.outcome == AddressFull)
          << client.received();
    }
  }
  const auto stats = server.stats();
  EXPECT_EQ(stats.refusedBusy, 4u);
  EXPECT_EQ(stats.refusedForPeer, 2u);
  // The rooms come back as their bodies go: once the first address's
  // clients are gone, its large body is held again.
  for (std::size_t i = 0; i < 6; ++i) clients[i].reset();
  const auto until = std::chrono::steady_clock::now() + kBound;
  bool heldAgain = false;
  while (!heldAgain && std::chrono::steady_clock::now() < until) {
    RawClient again(server.port(), "127.0.0.2");
    again.send("POST /body HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(12 * kKiB) + "\r\n\r\nb");
    // Held: no answer (a refusal comes at once).
    heldAgain = !again.closedWithin(milliseconds(200)) && again.received().empty();
  }
  EXPECT_TRUE(heldAgain) << "the address's room did not come back";
}

}  // namespace
}  // namespace sample_test
