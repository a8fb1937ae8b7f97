// Fair lanes: a client that keeps connections busy (requests back to back on
// keep-alive connections, one account's commands on many, or a new
// connection for every request) takes one turn of a lane's threads among the
// others; a newcomer takes its turn behind those waiting. Checked by the order the handlers run in (the loopback server)
// and by the answers counted around a bystander's (the program over HTTP).

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;
using std::chrono::milliseconds;

// A safety bound in real time: reaching it means the server never acted (only
// a guard against a hang: the waits end when the server acts).
constexpr milliseconds kFairBound{nrtest::kHangGuard};

// A server of one handler thread whose handler notes the order of its calls
// and holds the request "/hold" until the test lets it go.
struct OrderedServer {
  explicit OrderedServer(nrloop::HttpServerLimits limits = {}) : server(limits) {
    server.setHandler([this](const nrloop::HttpRequestRecord& r) {
      {
        std::lock_guard<std::mutex> g(mutex);
        order.push_back(r.path().substr(1));
      }
      if (r.path() == "/hold") held.wait_for(kFairBound);  // a bound: the test lets it go
      return nrloop::HttpReply::ok(r.path());
    });
  }
  ~OrderedServer() {
    if (!released) letGo.set_value();
  }
  void release() {
    released = true;
    letGo.set_value();
  }
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> g(mutex);
    return order;
  }
  // Waits (bounded) until `n` handler calls were made.
  bool waitForCalls(std::size_t n) {
    const auto until = std::chrono::steady_clock::now() + kFairBound;
    while (calls().size() < n && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(milliseconds(1));
    return calls().size() >= n;
  }

  std::promise<void> letGo;
  std::shared_future<void> held = letGo.get_future().share();
  bool released = false;
  std::mutex mutex;
  std::vector<std::string> order;
  nrloop::HttpServer server;
};

std::string fairGet(const std::string& path, const std::string& owner = {}) {
  return "GET /" + path + " HTTP/1.1\r\nHost: x\r\n" + (owner.empty() ? "" : "X-Owner: " + owner + "\r\n") + "\r\n";
}

// One connection sends four requests at once (they wait in its buffer); a
// newer connection's request comes while the first is held. Once the
// thread is free it goes to the newcomer, not to the connection whose
// requests are read first; then the first connection's in order.
TEST(LoopbackFairLanes, AFreedThreadGoesToTheConnectionServedLongestAgo) {
  OrderedServer s;
  RawClient busy(s.server.port());
  busy.send(fairGet("hold") + fairGet("a2") + fairGet("a3") + fairGet("a4"));
  ASSERT_TRUE(s.waitForCalls(1));
  RawClient newcomer(s.server.port());
  newcomer.send(fairGet("b1"));
  ASSERT_TRUE(s.server.waitForRequests(2));  // read and waiting for the thread
  s.release();
  ASSERT_TRUE(s.waitForCalls(5));
  EXPECT_EQ(s.calls(), (std::vector<std::string>{"hold", "b1", "a2", "a3", "a4"}));
}

// With an owner per request (an account), an owner's connections share one
// turn: x holds the thread and has two more requests waiting on connections
// of their own, parked before y's; the first of them goes next (x's request
// came before y's), then y and the ownerless newcomer, then x's other.
// Without owners each connection would be its own and y would be after both.
TEST(LoopbackFairLanes, AnOwnersConnectionsTakeOneTurnAmongTheOthers) {
  nrloop::HttpServerLimits limits;
  limits.owner = [](const nrloop::HttpRequestRecord& r) { return r.header("X-Owner").value_or(""); };
  OrderedServer s(limits);
  RawClient x1(s.server.port()), x2(s.server.port()), x3(s.server.port()), y1(s.server.port()),
      anonymous(s.server.port());
  x1.send(fairGet("hold", "x"));
  ASSERT_TRUE(s.waitForCalls(1));
  x2.send(fairGet("x2", "x"));
  ASSERT_TRUE(s.server.waitForRequests(2));
  x3.send(fairGet("x3", "x"));
  ASSERT_TRUE(s.server.waitForRequests(3));
  y1.send(fairGet("y1", "y"));
  ASSERT_TRUE(s.server.waitForRequests(4));
  anonymous.send(fairGet("c1"));  // no owner: its connection's
  ASSERT_TRUE(s.server.waitForRequests(5));
  s.release();
  ASSERT_TRUE(s.waitForCalls(5));
  EXPECT_EQ(s.calls(), (std::vector<std::string>{"hold", "x2", "y1", "c1", "x3"}));
}

// Work charged before it is done, by its kind: the first requests of many
// owners new to the lane, each of a kind that costs 20 ms of processor
// time (learned from one served before), are parked while the thread is
// held; a cheap request of another owner parked after them goes first once
// the thread is free. Charged only after the work, each costly request was
// its new owner's first and cost it nothing: the cheap one went last.
TEST(LoopbackFairLanes, ACheapRequestGoesAheadOfCostlyFirstRequestsOfNewOwners) {
  nrloop::HttpServerLimits limits;
  limits.owner = [](const nrloop::HttpRequestRecord& r) { return r.header("X-Owner").value_or(""); };
  limits.kind = [](const nrloop::HttpRequestRecord& r) { return r.path().substr(1, r.path().find('-') - 1); };
  limits.turnWork = 0.001;
  OrderedServer s(limits);
  // A costly request burns 20 ms of its thread's processor time.
  s.server.setHandler([&s](const nrloop::HttpRequestRecord& r) {
    {
      std::lock_guard<std::mutex> g(s.mutex);
      s.order.push_back(r.path().substr(1));
    }
    if (r.path() == "/hold") s.held.wait_for(kFairBound);
    if (r.path().rfind("/costly", 0) == 0) {
      const auto used = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
      };
      for (const double start = used(); used() - start < 0.020;) {
      }
    }
    return nrloop::HttpReply::ok(r.path());
  });
  RawClient learned(s.server.port());
  learned.send(fairGet("costly-0", "w"));
  ASSERT_TRUE(s.waitForCalls(1));
  // Held once the costly one is done (one thread): its cost is known.
  RawClient holder(s.server.port());
  holder.send(fairGet("hold", "h"));
  ASSERT_TRUE(s.waitForCalls(2));
  std::vector<std::unique_ptr<RawClient>> owners;
  for (int i = 1; i <= 8; ++i) {
    owners.push_back(std::make_unique<RawClient>(s.server.port()));
    owners.back()->send(fairGet("costly-" + std::to_string(i), "n" + std::to_string(i)));
    ASSERT_TRUE(s.server.waitForRequests(static_cast<std::size_t>(2 + i)));
  }
  RawClient me(s.server.port());
  me.send(fairGet("cheap-me", "me"));
  ASSERT_TRUE(s.server.waitForRequests(11));
  s.release();
  ASSERT_TRUE(s.waitForCalls(11));
  const auto calls = s.calls();
  EXPECT_EQ(calls[2], "cheap-me") << "the cheap request waited behind the costly ones parked before it";
}

// The session a command's envelope names, read without its body.
TEST(LoopbackFairLanes, TheSessionOfACommandIsReadFromItsEnvelope) {
  struct Case {
    const char* what;
    std::string body;
    std::string sid;
  };
  const Case cases[] = {
      {"with a session", commandPacket("getMsgList", CommandAttrs().set("pageSize", std::int32_t{20}), "S1d-42"), "S1d-42"},
      {"without one", commandPacket("login", CommandAttrs().set("un", "xiaoyu")), ""},
      // The enciphered body comes ahead of the session in the envelope.
      {"after an upload's megabyte",
       commandPacket("uploadPic", CommandAttrs().set("picData", qor::Bytes(1 << 20, 7)), "S1d-43"), "S1d-43"},
      {"not a packet", std::string("GET me a picture"), ""},
      {"empty", std::string(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nrloop::HttpRequestRecord r;
    r.method = "POST";
    r.body = c.body;
    EXPECT_EQ(nrloop::CommandServer::sessionOf(r), c.sid);
  }
}

// A packet the decoder reads past some damage (a stray map head among the
// fields ahead of the request id, which its search for an optional field
// passes over) is served with its session: the session read in place is
// that one too, so the command is its account's on the lanes.
TEST(LoopbackFairLanes, TheSessionReadInPlaceIsTheOneTheCommandIsServedWith) {
  const std::string packet = commandPacket("getMsgList", CommandAttrs().set("pageSize", std::int32_t{20}), "S1d-44");
  nrloop::HttpRequestRecord r;
  r.method = "POST";
  r.body = packet;
  // After the length prefix and the version (tag 1, one byte of value).
  ASSERT_EQ(r.body[4], '\x10');
  r.body.insert(6, 1, '\x18');
  const nrloop::CommandRecord served = nrloop::CommandServer::decode(r);
  ASSERT_TRUE(served.decoded) << served.error;
  ASSERT_EQ(served.envelope.string("sid").value_or(""), "S1d-44");
  EXPECT_EQ(nrloop::CommandServer::sessionOf(r), "S1d-44");
}

// A PNG of noise (it hardly compresses), distinct for each seed.
qor::Bytes fairNoisePng(int width, int height, std::uint32_t seed) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& p : pixels) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    p = 0xFF000000u | (x & 0xFFFFFF);
  }
  auto image = pf::gfx::Image::create(width, height, std::move(pixels), false);
  auto png = image ? pf::gfx::encodePNG(*image) : std::nullopt;
  return png ? qor::Bytes(png->begin(), png->end()) : qor::Bytes();
}

class FairLanesProgramTest : public ServiceProgramTest {
 protected:
  FairLanesProgramTest() : ServiceProgramTest("fair-") {}
};

// A keep-alive connection that sends `count` picture requests at once and
// counts the answers as they come.
class PictureFlood {
 public:
  PictureFlood(std::uint16_t port, const std::string& path, int count) : client_(port), count_(count) {
    std::string requests;
    for (int i = 0; i < count; ++i) requests += "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    client_.send(requests);
    reader_ = std::thread([this] { read(); });
  }
  ~PictureFlood() { reader_.join(); }
  int answered() const { return answered_.load(); }

 private:
  void read() {
    std::string in;
    const auto until = std::chrono::steady_clock::now() + kFairBound;
    while (answered_.load() < count_ && std::chrono::steady_clock::now() < until) {
      if (!client_.readSome(in)) break;
      for (;;) {  // whole answers at the front
        const auto headEnd = in.find("\r\n\r\n");
        if (headEnd == std::string::npos) break;
        const auto at = in.find("Content-Length: ");
        if (at == std::string::npos || at > headEnd) break;
        const std::size_t total = headEnd + 4 + std::stoul(in.substr(at + 16));
        if (in.size() < total) break;
        in.erase(0, total);
        ++answered_;
      }
    }
  }
  RawClient client_;
  int count_;
  std::atomic<int> answered_{0};
  std::thread reader_;
};

// Three keep-alive connections ask for a drawn picture back to back; a
// bystander's picture on a fresh connection is served after at most a turn
// of each of them (the lane has two threads), not after all they queued.
TEST_F(FairLanesProgramTest, ABystandersPictureIsServedAmidKeepAliveFloods) {
  constexpr int kFlood = 400;
  ASSERT_EQ(rawGet(port(), "/pic/icon/3/16").status, 200);  // drawn once, then cheap
  std::vector<std::unique_ptr<PictureFlood>> floods;
  for (int i = 0; i < 3; ++i) floods.push_back(std::make_unique<PictureFlood>(port(), "/pic/icon/3/16", kFlood));
  auto answered = [&] {
    int n = 0;
    for (auto& f : floods) n += f->answered();
    return n;
  };
  const auto until = std::chrono::steady_clock::now() + kFairBound;
  while (answered() < 30 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
  const int before = answered();
  ASSERT_LT(before, 3 * kFlood / 4);  // the floods go on while the bystander asks
  const RawReply bystander = rawGet(port(), "/pic/head/xiaoyu/50");
  const int after = answered();
  floods.clear();
  EXPECT_EQ(bystander.status, 200);
  // Two threads, three connections: the answers in flight and a turn each,
  // with room for those on their way (it waited for all of them before).
  EXPECT_LE(after - before, 24) << "the bystander waited behind the floods";
}

// One account uploads a dozen pictures at once on connections of its own;
// another account's upload, sent once the first of them is answered, is
// taken at the next free thread of the upload lane: at most the two uploads
// in flight (and one more the other thread may finish first) come back
// before it, not every one that was waiting.
TEST_F(FairLanesProgramTest, AnotherAccountsUploadIsTakenAmidOneAccountsUploads) {
  constexpr int kUploads = 12;
  const std::string flooder = signIn("xiaoyu");
  const std::string bystander = signIn("linxi");
  ASSERT_FALSE(flooder.empty());
  ASSERT_FALSE(bystander.empty());
  // The service knows whose the sessions are once it has seen them.
  for (const std::string& sid : {flooder, bystander})
    ASSERT_EQ(send("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5}), sid).ret(), 0);
  std::vector<std::string> packets;
  for (int i = 0; i < kUploads; ++i)
    packets.push_back(commandPacket("uploadPic", CommandAttrs().set("picData", fairNoisePng(420, 420, i + 1)), flooder));
  const std::string own = commandPacket("uploadPic", CommandAttrs().set("picData", fairNoisePng(200, 200, 99)), bystander);
  ASSERT_GT(own.size(), std::size_t{64 * 1024});  // an upload by its size: the upload lane
  std::atomic<int> answered{0};
  std::atomic<int> kept{0};
  std::vector<std::thread> uploads;
  for (int i = 0; i < kUploads; ++i)
    uploads.emplace_back([&, i] {
      const Answer a = readAnswer(rawPost(port(), "/brisel_microblog/api", packets[static_cast<std::size_t>(i)]).body);
      if (a.ret() == 0) ++kept;
      ++answered;
    });
  const auto until = std::chrono::steady_clock::now() + kFairBound;
  while (answered.load() < 1 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
  const int before = answered.load();
  const Answer mine = readAnswer(rawPost(port(), "/brisel_microblog/api", own).body);
  const int after = answered.load();
  for (auto& t : uploads) t.join();
  EXPECT_EQ(mine.ret(), 0);
  EXPECT_EQ(kept.load(), kUploads);
  ASSERT_LT(before, kUploads - 4);
  EXPECT_LE(after - before, 3) << "the other account's upload waited behind this one's";
}

// Clients that open a new connection for every request, as a hostile client
// may: `clients` of them, each sending `perClient` requests (the one
// `request` gives for its number) one after the other, each on a connection
// of its own closed by the service once answered.
class FreshConnectionFlood {
 public:
  FreshConnectionFlood(std::uint16_t port, int clients, int perClient, std::function<std::string(int)> request)
      : total_(clients * perClient) {
    for (int c = 0; c < clients; ++c)
      threads_.emplace_back([this, port, c, perClient, request] {
        for (int i = 0; i < perClient && !stop_; ++i) {
          RawClient client(port);
          client.send(request(c * perClient + i));
          client.closedWithin(kFairBound);
          if (client.status() != 0) ++answered_;
        }
        ++done_;
      });
    clients_ = clients;
  }
  ~FreshConnectionFlood() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  int answered() const { return answered_.load(); }
  bool running() const { return done_.load() < clients_; }
  int total() const { return total_; }
  // Waits (bounded) until the flood has had `n` answers.
  bool reached(int n) const {
    const auto until = std::chrono::steady_clock::now() + kFairBound;
    while (answered() < n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
    return answered() >= n;
  }

 private:
  int total_;
  int clients_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::atomic<int> done_{0};
  std::vector<std::thread> threads_;
};

std::string freshPost(const std::string& packet) {
  return commandHead(packet.size()) + packet;
}

// A home list read with a session nobody was given, or with none, on a new
// connection for every read: the flood of such clients takes one turn among
// the accounts', so a signed-in reader's home list is answered at once, not
// after the flood. Counted by the flood's answers while the read waited: at
// most a quarter of the flood (the flood goes on, on the other threads, while
// the read is served; a bound for a loaded machine: before, the read waited
// for nearly all of it). Such a command is answered "not signed in".
TEST_F(FairLanesProgramTest, ASignedInReaderKeepsItsTurnAmidClientsOpeningAConnectionForEveryCommand) {
  // The flood's commands are refused from their first bytes, so it runs fast:
  // long enough that it is still going when the reader asks on a slow build.
  constexpr int kClients = 32;
  constexpr int kPerClient = 160;
  const std::string reader = signIn("linxi");
  ASSERT_FALSE(reader.empty());
  const nrloop::CommandAttrs home = CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20});
  struct Case {
    const char* what;
    std::function<std::string(int)> session;
  };
  const Case cases[] = {
      {"a made-up session each time", [](int i) { return "made-up-" + std::to_string(i); }},
      {"no session", [](int) { return std::string(); }},
  };
  // The flood's reads carry 60 KB more than a read needs (short of an
  // upload's lane): past what the command takes, refused from their length.
  const nrloop::CommandAttrs padded = CommandAttrs(home).set("content", std::string(60000, 'x'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> packets;  // one a client (enciphering each is slow in a test build)
    for (int i = 0; i < kClients; ++i) packets.push_back(freshPost(commandPacket("getMsgList", padded, c.session(i))));
    // Read before, as a reader does: the service knows whose the session is, and has served the account.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(send("getMsgList", home, reader).ret(), 0);
    FreshConnectionFlood flood(port(), kClients, kPerClient,
                               [&](int i) { return packets[static_cast<std::size_t>(i / kPerClient)]; });
    ASSERT_TRUE(flood.reached(kClients));
    const int before = flood.answered();
    const Answer read = send("getMsgList", home, reader);
    const int after = flood.answered();
    EXPECT_EQ(read.ret(), 0);
    ASSERT_LT(before, flood.total() / 4);
    EXPECT_LE(after - before, flood.total() / 4) << "the read waited behind the flood";
  }
  EXPECT_EQ(send("getMsgList", home, "made-up").iRet(), 1);
}

// Pictures asked on a new connection each time (the same drawn one, or
// drawn ones each different) hold neither lane for long: another account's
// picture asked again and again on one keep-alive connection is answered
// at least half as often as one of the flood's clients (before: a couple of
// times in the whole flood).
TEST_F(FairLanesProgramTest, APictureOnAKeepAliveConnectionIsServedAmidClientsOpeningAConnectionForEveryPicture) {
  constexpr int kClients = 32;
  constexpr int kPerClient = 25;
  ASSERT_EQ(rawGet(port(), "/pic/icon/3/16").status, 200);  // drawn once, then cheap
  ASSERT_EQ(rawGet(port(), "/pic/head/xiaoyu/50").status, 200);
  struct Case {
    const char* what;
    std::function<std::string(int)> path;
  };
  const Case cases[] = {
      {"the same drawn picture", [](int) { return std::string("/pic/icon/3/16"); }},
      {"drawn pictures each different", [](int i) { return "/pic/icon/" + std::to_string(5000 + i) + "/16"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient keepAlive(port());
    FreshConnectionFlood flood(port(), kClients, kPerClient, [&](int i) {
      return "GET " + c.path(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    });
    ASSERT_TRUE(flood.reached(kClients));
    int served = 0;
    std::string in;
    while (flood.running()) {
      ASSERT_TRUE(keepAlive.send("GET /pic/head/xiaoyu/50 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
      for (;;) {  // its whole answer
        const auto headEnd = in.find("\r\n\r\n");
        const auto at = in.find("Content-Length: ");
        if (headEnd != std::string::npos && at != std::string::npos && at < headEnd &&
            in.size() >= headEnd + 4 + std::stoul(in.substr(at + 16))) {
          ASSERT_EQ(in.rfind("HTTP/1.1 200", 0), 0u);
          in.erase(0, headEnd + 4 + std::stoul(in.substr(at + 16)));
          break;
        }
        ASSERT_TRUE(keepAlive.readSome(in)) << "the keep-alive connection closed";
      }
      ++served;
    }
    const int perClient = flood.answered() / kClients;
    EXPECT_EQ(flood.answered(), flood.total());
    EXPECT_GE(served, std::max(2, perClient / 2)) << "the picture waited behind the flood (" << flood.answered()
                                                  << " flood answers)";
  }
}

// Uploads with a made-up session, or none, each on a new connection: each
// is refused before its body is deciphered, and a signed-in account's
// upload is taken at once, not after the flood. Counted by the flood's
// answers while the account's upload waited: at most a quarter of the
// flood (a bound for a loaded machine; before, it waited for nearly all).
TEST_F(FairLanesProgramTest, ASignedInUploadIsTakenAmidUploadsOnANewConnectionEachWithoutAKnownSession) {
  constexpr int kClients = 16;
  constexpr int kPerClient = 16;
  const std::string account = signIn("linxi");
  ASSERT_FALSE(account.empty());
  const qor::Bytes large(1 << 20, 0x5a);  // what it holds is never looked at
  struct Case {
    const char* what;
    std::function<std::string(int)> session;
  };
  const Case cases[] = {
      {"a made-up session each time", [](int i) { return "made-up-" + std::to_string(i); }},
      {"no session", [](int) { return std::string(); }},
  };
  int seed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> packets;  // one a client (enciphering each is slow in a test build)
    for (int i = 0; i < kClients; ++i)
      packets.push_back(freshPost(commandPacket("uploadPic", CommandAttrs().set("picData", large), c.session(i))));
    // Read before, as a client does: the service knows whose the session is, and has served the account.
    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(send("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5}), account).ret(), 0);
    FreshConnectionFlood flood(port(), kClients, kPerClient,
                               [&](int i) { return packets[static_cast<std::size_t>(i / kPerClient)]; });
    ASSERT_TRUE(flood.reached(kClients));
    const std::string own = commandPacket("uploadPic", CommandAttrs().set("picData", fairNoisePng(200, 200, ++seed)), account);
    ASSERT_GT(own.size(), std::size_t{64 * 1024});  // an upload by its size: the upload lane
    const int before = flood.answered();
    const Answer mine = readAnswer(rawPost(port(), "/brisel_microblog/api", own).body);
    const int after = flood.answered();
    EXPECT_EQ(mine.ret(), 0);
    ASSERT_LT(before, flood.total() / 4);
    EXPECT_LE(after - before, flood.total() / 4) << "the upload waited behind the flood";
  }
  const Answer refused = readAnswer(rawPost(port(), "/brisel_microblog/api",
                                            commandPacket("uploadPic", CommandAttrs().set("picData", large), "made-up")).body);
  EXPECT_EQ(refused.iRet(), 1);
}

}  // namespace
}  // namespace sample_test
