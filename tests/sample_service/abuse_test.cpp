// The sample service under abuse: clients that stall in a head or a body,
// hold idle connections past the cap, leave large answers unread, guess
// passwords in bursts or upload bytes that are no picture. Each case is
// bounded by counts; the real-time waits are safety bounds far above the
// short time-outs configured here.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "SampleCommands.h"
#include "SampleServiceTestSupport.h"
#include "SampleStore.h"
#include "pf/core/Clock.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "sample_service/SampleService.h"
#include "wire/MessageStructs.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;
using std::chrono::milliseconds;

constexpr const char* kSamplePassword = "4E91B1CBE42B5C884DE47D4C7FDA0555";  // the client's digest of "sample123"
constexpr const char* kWrongPassword = "0123456789ABCDEF0123456789ABCDEF";
// Far above every time-out below: reaching it means the server never acted
// (only a guard against a hang: the waits end when the server acts).
constexpr milliseconds kBound{nrtest::kHangGuard};

// The answer in a whole HTTP reply read off a socket.
Answer answerIn(const std::string& reply) {
  const auto at = reply.find("\r\n\r\n");
  return readAnswer(at == std::string::npos ? std::string() : reply.substr(at + 4));
}

class SampleAbuseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::current_path() / ("abuse-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(folder_);
    options_.dataFolder = folder_.string();
    options_.lbsUser = "nr-sample-test";
    options_.lbsPassword = "sample-lbs";
    options_.seedMessages = 40;
    // Short time-outs so the cases end quickly; generous ones stay generous.
    options_.limits.idleTimeout = 0.3;
    options_.limits.headTimeout = 0.3;
    options_.limits.bodyTimeout = 0.3;
    options_.limits.sendTimeout = 0.5;
  }
  void TearDown() override {
    service_.reset();
    std::filesystem::remove_all(folder_);
  }
  void start() {
    std::string error;
    service_ = sample::SampleService::start(options_, &error);
    ASSERT_TRUE(service_) << error;
  }
  std::uint16_t port() const { return service_->port(); }

  Answer command(const std::string& function, const CommandAttrs& body, const std::string& sid = {}) {
    return readAnswer(rawPost(port(), "/brisel_microblog/api", commandPacket(function, body, sid)).body);
  }
  // A login from `from` (a loopback address) with the given password digest.
  Answer loginFrom(const char* from, const std::string& account, const std::string& password) {
    CommandAttrs body;
    body.set("un", account).set("pwd", password);
    RawClient client(port(), from);
    const std::string packet = commandPacket("login", body);
    client.send(commandHead(packet.size()) + packet);
    client.closedWithin(kBound);
    return answerIn(client.received());
  }
  std::string login() {
    Answer a = loginFrom("127.0.0.1", "xiaoyu", kSamplePassword);
    EXPECT_EQ(a.ret(), 0);
    return a.body ? a.body->string("sid").value_or("") : "";
  }

  std::filesystem::path folder_;
  sample::SampleServiceOptions options_;
  std::unique_ptr<sample::SampleService> service_;
};

TEST_F(SampleAbuseTest, StalledClientsAreClosedByTheirTimeOutsWhileOthersAreServed) {
  start();
  struct Case {
    const char* label;
    std::function<void(RawClient&)> stall;
  };
  const std::string head = commandHead(1 << 20);
  const Case cases[] = {
      {"connects and sends nothing", [](RawClient&) {}},
      {"half a head", [](RawClient& c) { c.send("POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le"); }},
      {"a head and part of its body", [&](RawClient& c) { c.send(head + std::string(64 * 1024, 'b')); }},
  };
  constexpr int kClients = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto before = service_->connectionStats().timedOut;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.push_back(std::make_unique<RawClient>(port()));
      ASSERT_TRUE(clients.back()->connected());
      c.stall(*clients.back());
    }
    // Others are served meanwhile.
    EXPECT_FALSE(login().empty());
    int closed = 0;
    for (auto& client : clients) closed += client->closedWithin(kBound) ? 1 : 0;
    EXPECT_EQ(closed, kClients);
    EXPECT_GE(service_->connectionStats().timedOut - before, static_cast<std::size_t>(kClients));
  }

  // A head sent a byte at a time never ends its time-out: it counts from the
  // first byte, not the last.
  RawClient trickle(port());
  const std::string slow = "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: ";
  bool closed = false;
  for (int i = 0; i < 400 && !closed; ++i) {
    trickle.send(std::string(1, slow[static_cast<std::size_t>(i) % slow.size()]));
    closed = trickle.closedWithin(milliseconds(50));
  }
  EXPECT_TRUE(closed) << "a trickled head held its connection for 400 bytes";
}

TEST_F(SampleAbuseTest, PartialBodiesAreBoundedByTheBodyBudget) {
  options_.limits.maxBufferedBodies = 16u << 20;
  options_.limits.bodyTimeout = 2;
  options_.maxBody = 8u << 20;
  start();
  constexpr int kClients = 6;
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<RawClient>(port()));
    // 8 MiB announced, 1 MiB sent.
    clients.back()->send(commandHead(8u << 20) + std::string(1u << 20, 'p'));
  }
  // Two fit the 16 MiB budget at a time; the others are told at once that
  // the service is busy. (On a quiet machine four are refused; on a loaded
  // one the first bodies may time out before the last heads are read, which
  // frees their share of the budget for a later one.)
  int busy = 0, timedOut = 0;
  for (auto& c : clients) {
    ASSERT_TRUE(c->closedWithin(kBound));
    if (c->status() == 503) ++busy;
    if (c->status() == 0) ++timedOut;
  }
  EXPECT_EQ(busy + timedOut, kClients);
  EXPECT_GE(timedOut, 2);
  EXPECT_GE(busy, 1);
  const auto stats = service_->connectionStats();
  EXPECT_LE(stats.peakBufferedBodies, 16u << 20);
  EXPECT_EQ(stats.refusedBusy, static_cast<std::size_t>(busy));
  // Once they are gone the budget is whole again.
  EXPECT_FALSE(login().empty());
}

TEST_F(SampleAbuseTest, ConnectionsBeyondTheCapMakeRoomForNewClients) {
  options_.limits.maxConnections = 24;
  // Only the cap closes them here.
  options_.limits.idleTimeout = 60;
  options_.limits.headTimeout = 60;
  options_.limits.bodyTimeout = 60;
  start();
  struct Case {
    const char* label;
    std::string opening;  // what each client holding a place sends
  } cases[] = {
      {"idle connections", ""},
      {"half-sent heads", "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
      {"bodies announced and a tenth sent", commandHead(100) + std::string(10, 'b')},
  };
  constexpr int kHolding = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto evictedBefore = service_->connectionStats().evicted;
    std::vector<std::unique_ptr<RawClient>> holding;
    for (int i = 0; i < kHolding; ++i) {
      holding.push_back(std::make_unique<RawClient>(port()));
      if (!c.opening.empty()) holding.back()->send(c.opening);
    }
    // A client with a whole request is served though every place is taken.
    EXPECT_FALSE(login().empty());
    int closed = 0;
    for (auto& h : holding) closed += h->closedWithin(milliseconds(100)) ? 1 : 0;
    // The oldest made room: at most the cap stays open.
    EXPECT_GE(closed, kHolding - 24 + 1);
    const auto stats = service_->connectionStats();
    EXPECT_LE(stats.peakOpen, 24u);
    EXPECT_GE(stats.evicted - evictedBefore, static_cast<std::size_t>(kHolding - 24 + 1));
  }
}

TEST_F(SampleAbuseTest, UnreadLargePagesAreDroppedAndDoNotHoldTheServer) {
  // Pages larger than what the sockets buffer: posts of 64 KiB (a service
  // allowing long texts), twenty-four of them a page of about 1.5 MiB, and
  // send buffers of 64 KiB.
  options_.maxContentBytes = 64u << 10;
  options_.limits.maxPendingOutput = 2u << 20;
  options_.limits.socketSendBuffer = 64 << 10;
  start();
  const std::string sid = login();
  CommandAttrs post;
  post.set("content", std::string(options_.maxContentBytes, 'x'));
  for (int i = 0; i < 24; ++i) ASSERT_EQ(command("postMsg", post, sid).ret(), 0);
  CommandAttrs page;
  page.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{24});
  const std::string request = commandPacket("getMsgList", page, sid);
  const std::size_t pageBytes = rawPost(port(), "/brisel_microblog/api", request).body.size();
  ASSERT_GT(pageBytes, 24u * (64u << 10));

  // Clients that ask for the page and do not read, with a small receive buffer.
  constexpr int kReaders = 6;
  std::vector<std::unique_ptr<RawClient>> unread;
  const auto before = service_->connectionStats().timedOut;
  for (int i = 0; i < kReaders; ++i) {
    unread.push_back(std::make_unique<RawClient>(port(), nullptr, 4096));
    unread.back()->send(commandHead(request.size()) + request);
  }
  // Each unread answer is dropped after the send time-out, not kept; while
  // they wait, the budget holds further answers back instead of piling them up.
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (service_->connectionStats().timedOut - before < static_cast<std::size_t>(kReaders) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(milliseconds(20));  // polling a count, bounded
  EXPECT_EQ(service_->connectionStats().timedOut - before, static_cast<std::size_t>(kReaders));
  for (auto& c : unread) {
    EXPECT_TRUE(c->closedWithin(kBound));
    EXPECT_LT(c->received().size(), pageBytes) << "a reply the client did not take was kept for it";
  }
  // No more than the budget plus the pages that passed it (one per handler
  // thread, each handed its request while the budget still had room) ever waited.
  EXPECT_LE(service_->connectionStats().peakPendingOutput, (2u << 20) + options_.limits.handlerThreads * (pageBytes + 4096));
  // A client that reads gets the whole page.
  const Answer whole = command("getMsgList", page, sid);
  ASSERT_EQ(whole.ret(), 0);
  auto msgs = whole.body->structList<brisel::Msg>("msgList");
  ASSERT_TRUE(msgs);
  EXPECT_EQ(msgs->size(), 24u);
}

TEST_F(SampleAbuseTest, ARequestWaitingForTheOutputBudgetGoesOnWhenAnUnreadAnswerIsDropped) {
  // One unread page fills the output budget; a second client's whole request
  // waits for room. When the first answer is dropped at its send time-out,
  // nothing else happens on any socket: the waiting request must still be
  // answered.
  options_.maxContentBytes = 64u << 10;
  options_.limits.maxPendingOutput = 1u << 20;
  options_.limits.socketSendBuffer = 64 << 10;
  start();
  const std::string sid = login();
  CommandAttrs post;
  post.set("content", std::string(options_.maxContentBytes, 'x'));
  for (int i = 0; i < 24; ++i) ASSERT_EQ(command("postMsg", post, sid).ret(), 0);
  CommandAttrs page;
  page.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{24});
  const std::size_t pageBytes =
      rawPost(port(), "/brisel_microblog/api", commandPacket("getMsgList", page, sid)).body.size();
  ASSERT_GT(pageBytes, std::size_t{options_.limits.maxPendingOutput} + (256u << 10));
  // A fresh service over the same data: its output peak counts only what follows.
  service_.reset();
  start();
  const std::string request = commandPacket("getMsgList", page, login());

  const auto timedOutBefore = service_->connectionStats().timedOut;
  RawClient unread(port(), nullptr, 4096);
  ASSERT_TRUE(unread.send(commandHead(request.size()) + request));
  // Wait (bounded) until the unread answer holds the budget.
  const auto full = std::chrono::steady_clock::now() + kBound;
  while (service_->connectionStats().peakPendingOutput < options_.limits.maxPendingOutput &&
         std::chrono::steady_clock::now() < full)
    std::this_thread::sleep_for(milliseconds(5));  // polling a count, bounded
  ASSERT_GE(service_->connectionStats().peakPendingOutput, options_.limits.maxPendingOutput);

  RawClient waiting(port());
  ASSERT_TRUE(waiting.send(commandHead(request.size()) + request));
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (waiting.received().size() < pageBytes && std::chrono::steady_clock::now() < until)
    waiting.closedWithin(milliseconds(50));
  EXPECT_GE(waiting.received().size(), pageBytes) << "the waiting request was never answered";
  EXPECT_EQ(service_->connectionStats().timedOut - timedOutBefore, 1u) << "the unread answer was not the one dropped";
}

TEST_F(SampleAbuseTest, TextsLongerThanTheServiceKeepsAreRefused) {
  start();
  const std::string sid = login();
  const std::string tooLong(options_.maxContentBytes + 1, 'y');
  struct Case {
    const char* function;
    CommandAttrs body;
  } cases[] = {
      {"postMsg", CommandAttrs().set("content", tooLong)},
      {"comment", CommandAttrs().set("content", tooLong).set("messageId", std::int64_t{1})},
      {"postChatMsg", CommandAttrs().set("content", tooLong).set("relAccountId", "chenmo")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    const Answer a = command(c.function, c.body, sid);
    EXPECT_EQ(a.iRet(), 0);
    EXPECT_EQ(a.ret(), -413);
    EXPECT_NE(a.body->string("errorstring").value_or("").find("内容过长"), std::string::npos);
  }
  // The longest text kept is kept.
  EXPECT_EQ(command("postMsg", CommandAttrs().set("content", std::string(options_.maxContentBytes, 'y')), sid).ret(), 0);
}

TEST_F(SampleAbuseTest, WrongPasswordBurstsAreDelayedForThatAccountFromEveryAddress) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  start();
  // A burst: three are checked, the rest refused unchecked while the delay runs.
  std::vector<std::int32_t> rets;
  for (int i = 0; i < 12; ++i) rets.push_back(loginFrom("127.0.0.1", "xiaoyu", kWrongPassword).ret());
  const std::vector<std::int32_t> expected = {-101, -101, -101, -102, -102, -102, -102, -102, -102, -102, -102, -102};
  EXPECT_EQ(rets, expected);
  // The right password waits too; the text says how long.
  Answer waiting = loginFrom("127.0.0.1", "XiaoYu", kSamplePassword);
  EXPECT_EQ(waiting.ret(), -102);
  EXPECT_NE(waiting.body->string("errorstring").value_or("").find("1 秒后再试"), std::string::npos);
  // The delay is the account's, from whatever address; another account from
  // the same address is not delayed.
  EXPECT_EQ(loginFrom("127.0.0.2", "xiaoyu", kSamplePassword).ret(), -102);
  EXPECT_EQ(loginFrom("127.0.0.1", "chenmo", kSamplePassword).ret(), 0);

  // The delay grows: after one second one attempt is checked, then two seconds pass before the next.
  clock->advance(1.0);
  EXPECT_EQ(loginFrom("127.0.0.1", "xiaoyu", kWrongPassword).ret(), -101);
  EXPECT_EQ(loginFrom("127.0.0.1", "xiaoyu", kSamplePassword).ret(), -102);
  clock->advance(1.5);
  EXPECT_EQ(loginFrom("127.0.0.1", "xiaoyu", kSamplePassword).ret(), -102);
  clock->advance(0.6);
  EXPECT_EQ(loginFrom("127.0.0.1", "xiaoyu", kSamplePassword).ret(), 0);
  // A success starts the count again.
  EXPECT_EQ(loginFrom("127.0.0.1", "xiaoyu", kWrongPassword).ret(), -101);
  EXPECT_EQ(loginFrom("127.0.0.1", "xiaoyu", kSamplePassword).ret(), 0);
  // A burst sent at once gets no more checks than one sent in turn.
  CommandAttrs wrong;
  wrong.set("un", "linxi").set("pwd", kWrongPassword);
  const std::string packet = commandPacket("login", wrong);
  std::vector<std::unique_ptr<RawClient>> burst;
  for (int i = 0; i < 12; ++i) {
    burst.push_back(std::make_unique<RawClient>(port()));
    burst.back()->send(commandHead(packet.size()) + packet);
  }
  int checked = 0, refused = 0;
  for (auto& c : burst) {
    ASSERT_TRUE(c->closedWithin(kBound));
    const auto ret = answerIn(c->received()).ret();
    checked += ret == -101 ? 1 : 0;
    refused += ret == -102 ? 1 : 0;
  }
  EXPECT_LE(checked, 3);
  EXPECT_EQ(checked + refused, 12);
  // Names that are no account are delayed alike (a burst tells nothing about which exist).
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loginFrom("127.0.0.1", "nobody", kWrongPassword).ret(), -101);
  EXPECT_EQ(loginFrom("127.0.0.1", "nobody", kWrongPassword).ret(), -102);

  // Guesses spread over many addresses get no more checks than from one.
  std::vector<std::int32_t> spread;
  for (int i = 0; i < 12; ++i) {
    const std::string from = "127.0.1." + std::to_string(i + 1);
    spread.push_back(loginFrom(from.c_str(), "haifeng", kWrongPassword).ret());
  }
  EXPECT_EQ(spread, expected);
}

// Made-up names fill a table of their own: however many, a real account's
// count is neither pushed out (which would give fresh guesses) nor delayed.
TEST_F(SampleAbuseTest, FailedLoginsOfMadeUpNamesNeitherResetNorDelayARealAccount) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  options_.maxLoginAccounts = 8;  // entries kept for real accounts
  options_.maxLoginUnknownNames = 8;  // and for names that are no account
  start();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loginFrom("127.0.0.1", "xiaoyu", kWrongPassword).ret(), -101);
  EXPECT_EQ(loginFrom("127.0.0.1", "xiaoyu", kWrongPassword).ret(), -102);
  // Far more made-up names than the tables hold, each failing in turn.
  for (int i = 0; i < 40; ++i) {
    const Answer a = loginFrom("127.0.0.1", "made-up-" + std::to_string(i), kWrongPassword);
    EXPECT_TRUE(a.ret() == -101 || a.ret() == -102) << a.ret();
  }
  // The account's delay still runs: no fresh guesses.
  EXPECT_EQ(loginFrom("127.0.0.1", "xiaoyu", kWrongPassword).ret(), -102);
  // Another real account is not held up by them.
  EXPECT_EQ(loginFrom("127.0.0.1", "chenmo", kSamplePassword).ret(), 0);
  clock->advance(2.5);
  EXPECT_EQ(loginFrom("127.0.0.1", "xiaoyu", kSamplePassword).ret(), 0);
}

std::string encoded(bool jpeg, int width, int height) {
  auto cx = pf::gfx::BitmapContext::create(width, height);
  cx->setFillColor(pf::gfx::Color::rgba(0.8, 0.4, 0.1));
  cx->fillRect(pf::gfx::Rect(0, 0, width, height));
  auto bytes = jpeg ? pf::gfx::encodeJPEG(*cx->snapshot(), 0.8) : pf::gfx::encodePNG(*cx->snapshot());
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A PNG head announcing the given sizes (signature and IHDR, nothing else).
std::string pngHead(std::uint32_t width, std::uint32_t height) {
  std::string b = "\x89PNG\r\n\x1a\n";
  b += std::string("\0\0\0\x0dIHDR", 8);
  for (std::uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>((v >> s) & 0xFF);
  b += std::string("\x08\x06\0\0\0", 5);
  b += std::string(4, '\0');  // CRC
  return b;
}

// A GIF whose screen is `side` square with one 1x1 frame.
std::string gifScreen(std::uint16_t side) {
  std::string b = "GIF89a";
  b += static_cast<char>(side & 0xFF);
  b += static_cast<char>(side >> 8);
  b += static_cast<char>(side & 0xFF);
  b += static_cast<char>(side >> 8);
  b += std::string("\0\0\0", 3);
  b += std::string("\x2c\0\0\0\0\x01\0\x01\0\0", 10);  // an image of 1x1 at 0,0
  b += std::string("\x02\x02\x44\x01\0", 5);           // code size 2, one sub-block, end
  b += "\x3b";
  return b;
}

TEST_F(SampleAbuseTest, UploadsAreKeptOnlyWhenTheyDecodeAsPictures) {
  start();
  const std::string sid = login();
  const std::string png = encoded(false, 40, 30);
  const std::string jpeg = encoded(true, 40, 30);
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpeg.empty());
  struct Case {
    const char* label;
    std::string bytes;
    const char* refusal;  // nullptr: kept
  } cases[] = {
      {"PNG signature only", std::string("\x89PNG\r\n\x1a\n", 8), "图片不完整或已损坏"},
      {"JPEG signature only", std::string("\xff\xd8\xff\xe0", 4), "图片不完整或已损坏"},
      {"GIF signature only", "GIF89a", "图片不完整或已损坏"},
      {"text", "hello, picture", "不是 PNG、JPEG 或 GIF 图片"},
      {"half a PNG", png.substr(0, png.size() / 2), "图片不完整或已损坏"},
      {"PNG head of 30000 x 30000", pngHead(30000, 30000), "图片尺寸过大"},
      {"GIF screen of 8192 x 8192", gifScreen(8192), "图片尺寸过大"},
      {"PNG", png, nullptr},
      {"JPEG", jpeg, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const qor::Bytes bytes(c.bytes.begin(), c.bytes.end());
    const Answer up = command("uploadPic", CommandAttrs().set("picData", bytes), sid);
    const Answer posted = command("postMsg2", CommandAttrs().set("content", "配图").set("picData", bytes), sid);
    if (c.refusal) {
      for (const Answer* a : {&up, &posted}) {
        EXPECT_EQ(a->ret(), -1);
        EXPECT_NE(a->body->string("errorstring").value_or("").find(c.refusal), std::string::npos)
            << a->body->string("errorstring").value_or("");
        EXPECT_FALSE(a->body->has("picURL"));
        EXPECT_FALSE(a->body->has("msgId"));
      }
      continue;
    }
    ASSERT_EQ(up.ret(), 0);
    ASSERT_EQ(posted.ret(), 0);
    const std::string url = up.body->string("picURL").value_or("");
    const RawReply back = rawGet(port(), url.substr(service_->url("").size()));
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.body, c.bytes);
  }
}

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

// What a command's body holds ahead of its picture is read only when the
// picture closes the body as the container writes it; any other layout is
// left to the whole decode.
TEST(CommandBodyAhead, IsReadOnlyWhenThePictureClosesTheBody) {
  const qor::Bytes picture(300000, 0x5a);
  const CommandAttrs ahead = CommandAttrs().set("filter", "无").set("md5", "0123456789ABCDEF").set("opType", std::int8_t{1});
  auto with = [](CommandAttrs body, auto change) {
    change(body);
    return body;
  };
  struct Case {
    const char* label;
    CommandAttrs body;
    std::optional<std::size_t> length;  // nothing: not read ahead
  };
  const Case cases[] = {
      {"the picture alone", CommandAttrs().set("picData", picture), picture.size()},
      {"small attributes ahead", with(ahead, [&](CommandAttrs& b) { b.set("picData", picture); }), picture.size()},
      {"an empty picture", with(ahead, [](CommandAttrs& b) { b.set("picData", qor::Bytes()); }), 0},
      {"a name after the picture", with(ahead, [&](CommandAttrs& b) { b.set("picData", picture).set("zz", std::int32_t{1}); }),
       std::nullopt},
      {"the picture under a second type", with(ahead, [&](CommandAttrs& b) { b.set("picData", picture).set("picData", "x"); }),
       std::nullopt},
      {"more ahead than is read", with(ahead, [&](CommandAttrs& b) { b.set("filter", std::string(70000, 'f')).set("picData", picture); }),
       std::nullopt},
      {"no picture", ahead, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    nrloop::HttpRequestRecord http;
    http.method = "POST";
    http.body = commandPacket("uploadPic", c.body, "S1d");
    const nrloop::CommandRecord record = nrloop::CommandServer::decode(http);
    ASSERT_TRUE(record.body);
    const auto read = nrloop::CommandServer::bodyAhead(record, "picData");
    ASSERT_EQ(read.has_value(), c.length.has_value());
    if (!read) continue;
    EXPECT_EQ(read->length, *c.length);
    qor::AttrMap before = record.body->map();
    before.erase("picData");
    EXPECT_EQ(read->before.map(), before);
  }
}

// An upload its account's bounds refuse is refused before its body is
// deciphered, with the answer of the bound (the same upload with a name
// after its picture, laid out otherwise than the client writes, is refused
// so too, taken as long as its body). One with anything else to answer
// first goes the whole way, and is answered that.
TEST_F(SampleAbuseTest, AnUploadPastItsAccountsBoundsIsRefusedWithoutDecipheringItsBody) {
  const std::string png = encoded(false, 40, 30);
  const qor::Bytes picture(png.begin(), png.end());
  struct Bound {
    const char* label;
    std::function<void(sample::SampleKeptBounds&)> set;
    const char* account;
    const char* reason;
  };
  const Bound bounds[] = {
      {"pictures in the span", [](auto& k) { k.pictureWindowCount = 2; }, "xiaoyu", "上传过于频繁"},
      {"bytes in the span", [&](auto& k) { k.pictureWindowBytes = 2 * picture.size(); }, "linxi", "上传过于频繁"},
      {"pictures kept", [](auto& k) { k.maxPicturesPerAccount = 2; }, "meimei", "图片过多"},
      {"bytes kept", [&](auto& k) { k.maxPictureBytesPerAccount = 2 * picture.size(); }, "haifeng", "图片总量过大"},
  };
  auto upload = [&](const CommandAttrs& body, const std::string& sid) {
    return readAnswer(rawPost(port(), "/fileupload_brisel/api", commandPacket("uploadPic", body, sid)).body);
  };
  auto withoutCipher = [](const Answer& a) {
    qor::AttrMap envelope = a.envelope.map();
    envelope.erase("brisel");  // enciphered with salt of its own
    return envelope;
  };
  // As the client writes it: the picture last, its small texts ahead.
  const CommandAttrs asSent = CommandAttrs().set("filter", "无").set("md5", "0123456789ABCDEF").set("picData", picture);
  CommandAttrs trailed = asSent;
  trailed.set("zz", std::int32_t{1});  // a name the service does not take (it reads only those it declares)
  std::string sid;
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.label);
    service_.reset();
    options_.kept = {};
    b.set(options_.kept);
    start();
    Answer signedIn = loginFrom("127.0.0.1", b.account, kSamplePassword);
    ASSERT_EQ(signedIn.ret(), 0);
    sid = signedIn.body->string("sid").value_or("");
    for (int i = 0; i < 2; ++i) ASSERT_EQ(upload(asSent, sid).ret(), 0) << i;
    const std::size_t deciphered = service_->bodiesDeciphered();
    const Answer whole = upload(trailed, sid);
    const Answer early = upload(asSent, sid);
    EXPECT_EQ(service_->bodiesDeciphered(), deciphered);
    ASSERT_TRUE(whole.body && early.body);
    EXPECT_EQ(early.ret(), -413);
    EXPECT_NE(early.body->string("errorstring").value_or("").find(b.reason), std::string::npos);
    EXPECT_EQ(early.body->map(), whole.body->map());
    EXPECT_EQ(withoutCipher(early), withoutCipher(whole));
    EXPECT_EQ(early.requestId, whole.requestId);
  }

  // Still past the bound (the last one), but answered for something else first.
  // Without a session the service knows, the answer (not signed in) needs
  // no body either.
  struct Other {
    const char* label;
    CommandAttrs body;
    std::string sid;
    std::int32_t iRet, ret;
    const char* text;
    std::size_t deciphered;
  };
  const Other others[] = {
      {"no session", asSent, "", 1, -99999, nullptr, 0},
      {"an ended session", asSent, "NoSuchSession", 1, -99999, nullptr, 0},
      {"an empty picture", CommandAttrs().set("md5", "0123").set("picData", qor::Bytes()), sid, 0, -1, "picData", 1},
      // A text ahead of the picture decides the answer, read from the body's head.
      {"a filter past its bound", CommandAttrs().set("filter", std::string(65, 'f')).set("picData", picture), sid, 0, -413,
       "滤镜", 0},
  };
  for (const Other& o : others) {
    SCOPED_TRACE(o.label);
    const std::size_t deciphered = service_->bodiesDeciphered();
    const Answer a = upload(o.body, o.sid);
    EXPECT_EQ(service_->bodiesDeciphered(), deciphered + o.deciphered);
    EXPECT_EQ(a.iRet(), o.iRet);
    EXPECT_EQ(a.ret(), o.ret);
    if (o.text) {
      EXPECT_NE(a.body->string("errorstring").value_or("").find(o.text), std::string::npos);
    }
  }
}

// What the envelope alone decides is answered before the body is
// deciphered, whatever the body holds: a command that needs a session
// without one the service knows (made up, ended or none) is not signed in,
// a command the service does not have is unknown. A command that needs no
// session (a sign-in) goes the whole way with any session or none.
TEST_F(SampleAbuseTest, WhatTheEnvelopeDecidesIsAnsweredWithoutDecipheringTheBody) {
  start();
  const std::string sid = login();
  ASSERT_FALSE(sid.empty());
  const CommandAttrs large = CommandAttrs().set("content", std::string(200000, 'x'));
  const CommandAttrs home = CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5});
  const CommandAttrs signIn = CommandAttrs().set("un", "linxi").set("pwd", kSamplePassword);
  struct Case {
    const char* label;
    const char* function;
    CommandAttrs body;
    std::string sid;
    std::int32_t iRet, ret;
    std::size_t deciphered;
  };
  const Case cases[] = {
      {"a post with a made-up session", "postMsg", large, "made-up", 1, -99999, 0},
      {"a home list with no session", "getMsgList", home, "", 1, -99999, 0},
      {"a command the service does not have", "noSuchCommand", large, sid, -2, -99999, 0},
      {"a sign-in with a made-up session", "login", signIn, "made-up", 0, 0, 1},
      {"a sign-in with none", "login", signIn, "", 0, 0, 1},
      {"a home list with a session", "getMsgList", home, sid, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t deciphered = service_->bodiesDeciphered();
    const Answer a = readAnswer(rawPost(port(), "/brisel_microblog/api", commandPacket(c.function, c.body, c.sid)).body);
    EXPECT_EQ(service_->bodiesDeciphered(), deciphered + c.deciphered);
    EXPECT_EQ(a.iRet(), c.iRet);
    EXPECT_EQ(a.ret(), c.ret);
  }
}

}  // namespace
}  // namespace sample_test

namespace sample_test {
namespace {

// A command whose body is the given plain bytes (any layout), its cipher
// spoilt at its end when `damaged` (a whole decipher then finds a bad body).
std::string commandOfPlain(const std::string& function, const qor::Bytes& plain, const std::string& sid, bool damaged) {
  qor::BundlePacket packet;
  packet.requestId = 7;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = function;
  qor::Bytes cipher = CCrypt().encrypt(plain);
  if (damaged) cipher.back() ^= 0x5a;
  CommandAttrs envelope;
  envelope.set("version", std::int32_t{0}).set("sid", sid).set("brisel", cipher);
  packet.attrs().attributes() = envelope.map();
  qor::Bytes out;
  packet.encode(out);
  return std::string(out.begin(), out.end());
}

// What a body holds around a byte array that attributes may follow: the
// attributes ahead, the array's length and the bytes after it; a body
// without the array is told as such only when its whole map was read.
TEST(CommandBodyAround, ReadsTheBytesWhereverTheyLieInTheMap) {
  const qor::Bytes audio(90000, 0x33);
  const CommandAttrs asSent = CommandAttrs().set("audioData", audio).set("cAudioType", std::int8_t{1});
  // The bytes of the type's entry in the map.
  const std::size_t entry = asSent.encode().size() - CommandAttrs().set("audioData", audio).encode().size();
  qor::Bytes trailed = asSent.encode();
  trailed.insert(trailed.end(), 500, 't');
  qor::Bytes cut = asSent.encode();
  cut.resize(cut.size() - entry - 100);  // inside the clip
  struct Case {
    const char* label;
    qor::Bytes plain;
    bool read;
    bool present;
    std::size_t length, after;
  };
  const Case cases[] = {
      {"the clip then its type", asSent.encode(), true, true, audio.size(), entry},
      {"the clip alone", CommandAttrs().set("audioData", audio).encode(), true, true, audio.size(), 0},
      {"bytes after the map", trailed, true, true, audio.size(), entry + 500},
      {"a body cut short inside the clip", cut, false, false, 0, 0},
      {"more ahead than is read", CommandAttrs(asSent).set("aa", std::string(70000, 'a')).encode(), false, false, 0, 0},
      {"the clip under a second type", CommandAttrs(asSent).set("audioData", "x").encode(), false, false, 0, 0},
      {"no clip", CommandAttrs().set("cAudioType", std::int8_t{1}).encode(), true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    nrloop::HttpRequestRecord http;
    http.method = "POST";
    http.body = commandOfPlain("uploadAudio", c.plain, "S1d", false);
    const nrloop::CommandRecord record = nrloop::CommandServer::decode(http);
    const auto read = nrloop::CommandServer::bodyAround(record, "audioData");
    ASSERT_EQ(read.has_value(), c.read);
    if (!read) continue;
    EXPECT_EQ(read->present, c.present);
    EXPECT_EQ(read->length, c.length);
    EXPECT_EQ(read->after, c.after);
    EXPECT_FALSE(read->before.has("audioData"));
    EXPECT_EQ(read->before.has("cAudioType"), !c.present);
  }
}

// A picture inside a post, a voice clip and a reported text past their
// bounds are refused before the body is deciphered, whatever the body's
// layout (as the container writes it, with the command's parameters after
// the bytes; a large name after them; bytes after the attribute map; a body
// cut short; much ahead of the bytes), with the answer the command gives
// once its body is read. Every body's cipher is spoilt at its end: deciphered
// whole, it would be answered as a bad body.
TEST_F(SampleAbuseTest, BytesPastTheirBoundsInAnyCommandAreRefusedWithoutDecipheringTheBody) {
  options_.kept.maxPictureBytesPerAccount = 50000;
  options_.kept.maxAudioBytes = 40000;
  options_.kept.maxAudioBytesPerAccount = 50000;
  options_.kept.maxInformBytes = 1000;
  start();
  const std::string sid = login();
  ASSERT_FALSE(sid.empty());
  const qor::Bytes large(60000, 0x5a);
  const qor::Bytes clip(30000, 0x21);
  // One clip kept: room for one more of its size, not for two.
  ASSERT_EQ(command("uploadAudio", CommandAttrs().set("audioData", clip).set("cAudioType", std::int8_t{1}), sid).ret(), 0);
  const qor::Bytes other(35000, 0x22);
  struct Command {
    const char* function;
    CommandAttrs asSent;
    const char* bytesName;
    const char* text;
    const char* longText;  // taken as long as a body of 100 KB and more, when it differs
  };
  const Command commands[] = {
      {"postMsg2", CommandAttrs().set("content", "看图").set("picData", large).set("postType", std::int8_t{0}),
       "picData", "图片总量过大：每个帐号最多保存 50000 字节的图片", nullptr},
      {"uploadAudio", CommandAttrs().set("audioData", large).set("cAudioType", std::int8_t{1}), "audioData",
       "语音过大：最多 40000 字节", nullptr},
      {"uploadAudio", CommandAttrs().set("audioData", other).set("cAudioType", std::int8_t{1}), "audioData",
       "语音总量过大：每个帐号最多 50000 字节", "语音过大：最多 40000 字节"},
      {"informSomething", CommandAttrs().set("informText", large).set("type", std::int8_t{2}), "informText",
       "举报内容过长：最多 1000 字节", nullptr},
  };
  for (const Command& c : commands) {
    const qor::Bytes plain = c.asSent.encode();
    qor::Bytes trailed = plain;
    trailed.insert(trailed.end(), 100000, 't');
    qor::Bytes cut = plain;
    cut.resize(cut.size() - 2000);
    const qor::Bytes bytes = *c.asSent.bytes(c.bytesName);
    struct Layout {
      const char* label;
      qor::Bytes body;
      bool takenAsTheBody;  // and past 100 KB
    };
    const Layout layouts[] = {
        {"as the container writes it", plain, false},
        {"a large name after the bytes", CommandAttrs(c.asSent).set("zz", std::string(100000, 'z')).encode(), true},
        {"bytes after the attribute map", trailed, true},
        {"a body cut short", cut, false},
        {"much ahead of the bytes", CommandAttrs().set("aa", std::string(100000, 'a')).set(c.bytesName, bytes).encode(),
         true},
    };
    for (const auto& [layout, body, long_] : layouts) {
      SCOPED_TRACE(std::string(c.function) + ", " + c.text + ", " + layout);
      const std::string expected = long_ && c.longText ? c.longText : c.text;
      const std::size_t deciphered = service_->bodiesDeciphered();
      const Answer a = readAnswer(rawPost(port(), "/brisel_microblog/api", commandOfPlain(c.function, body, sid, true)).body);
      EXPECT_EQ(service_->bodiesDeciphered(), deciphered);
      ASSERT_TRUE(a.body) << a.iRet();
      EXPECT_EQ(a.ret(), -413);
      EXPECT_EQ(a.body->string("errorstring").value_or(""), expected);
    }
  }
  // Anything else to answer first, or within the bounds: the whole way.
  struct Other {
    const char* label;
    const char* function;
    CommandAttrs body;
    std::int32_t ret;
    const char* text;  // in the refusal, when there is one
    std::size_t deciphered = 1;
  };
  const Other others[] = {
      // A post's picture without a text ahead of it: refused for its text,
      // from the body's head.
      {"a post without its text", "postMsg2", CommandAttrs().set("picData", large).set("postType", std::int8_t{0}), -1,
       "content", 0},
      {"a post without a picture", "postMsg2", CommandAttrs().set("content", "无图").set("postType", std::int8_t{0}), 0,
       nullptr},
      {"a post with a small picture that is none", "postMsg2",
       CommandAttrs().set("content", "小图").set("picData", qor::Bytes(2000, 1)).set("postType", std::int8_t{0}), -1,
       "图片无效"},
      {"the clip the account keeps, again", "uploadAudio",
       CommandAttrs().set("audioData", clip).set("cAudioType", std::int8_t{1}), 0, nullptr},
      {"a clip without bytes", "uploadAudio", CommandAttrs().set("cAudioType", std::int8_t{1}), -1, "audioData"},
      {"a short report", "informSomething", CommandAttrs().set("informText", qor::Bytes(500, 'r')).set("type", std::int8_t{2}),
       0, nullptr},
  };
  for (const Other& o : others) {
    SCOPED_TRACE(o.label);
    const std::size_t deciphered = service_->bodiesDeciphered();
    const Answer a = command(o.function, o.body, sid);
    EXPECT_EQ(service_->bodiesDeciphered(), deciphered + o.deciphered);
    ASSERT_TRUE(a.body);
    EXPECT_EQ(a.ret(), o.ret);
    if (o.text) {
      EXPECT_NE(a.body->string("errorstring").value_or("").find(o.text), std::string::npos);
    }
  }

  // Each refusal above is the answer the command gives once its body is
  // read (its handler asked directly, on the same store).
  service_.reset();
  std::string error;
  auto store = sample::SampleStore::open(folder_.string(), &error);
  ASSERT_TRUE(store) << error;
  sample::SampleCommandSettings settings;
  settings.kept = options_.kept;
  settings.dataFolder = folder_.string();
  settings.log = [](const std::string&) {};
  sample::SampleCommands handler(*store, [] { return std::string("http://127.0.0.1:1"); }, settings);
  for (const Command& c : commands) {
    SCOPED_TRACE(std::string(c.function) + ", " + c.text + ", read whole");
    nrloop::HttpRequestRecord http;
    http.method = "POST";
    http.body = commandOfPlain(c.function, c.asSent.encode(), sid, false);
    nrloop::CommandReply whole = handler.answer(nrloop::CommandServer::decode(http));
    ASSERT_TRUE(whole.packet());
    EXPECT_EQ(whole.packet()->body().int32("ret"), std::optional<std::int32_t>(-413));
    EXPECT_EQ(whole.packet()->body().string("errorstring").value_or(""), c.text);
  }
}

// A picture larger than the service takes, with room for it in its
// account's bounds, is refused unread too, as the picture check refuses it.
TEST_F(SampleAbuseTest, APictureLargerThanTheServiceTakesIsRefusedWithoutDecipheringIt) {
  start();
  const std::string sid = login();
  ASSERT_FALSE(sid.empty());
  const qor::Bytes picture(4 * 1024 * 1024 + 1, 0x5a);
  for (const char* function : {"uploadPic", "postMsg2"}) {
    SCOPED_TRACE(function);
    CommandAttrs body = CommandAttrs().set("picData", picture);
    if (std::string(function) == "postMsg2") body.set("content", "大图");
    const std::size_t deciphered = service_->bodiesDeciphered();
    const Answer a = readAnswer(
        rawPost(port(), "/fileupload_brisel/api", commandOfPlain(function, body.encode(), sid, true)).body);
    EXPECT_EQ(service_->bodiesDeciphered(), deciphered);
    ASSERT_TRUE(a.body) << a.iRet();
    EXPECT_EQ(a.ret(), -1);
    EXPECT_EQ(a.body->string("errorstring").value_or(""), "图片无效：文件过大");
  }
}

}  // namespace
}  // namespace sample_test

namespace sample_test {
namespace {

// A command as the owner rule of the lanes reads it, from a client at 127.0.0.1.
nrloop::HttpRequestRecord homeListOf(const std::string& sid) {
  nrloop::HttpRequestRecord request;
  request.method = "POST";
  request.target = "/brisel_microblog/api";
  request.peer = "127.0.0.1";
  request.body = commandPacket("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5}), sid);
  return request;
}

// A session ended by a password reset no longer gives its requests its
// account's turn: they are their address's, as any session the service
// does not know.
TEST_F(SampleAbuseTest, AnEndedSessionNoLongerTakesItsAccountsTurn) {
  auto lines = std::make_shared<std::pair<std::mutex, std::string>>();
  options_.log = [lines](const std::string& line) {
    std::lock_guard<std::mutex> g(lines->first);
    lines->second += line + "\n";
  };
  start();
  const std::string mobile = "13700000001";
  auto verify = [&] {
    CommandAttrs ask;
    ask.set("mobileNumber", mobile).set("uuid", "tablet-1");
    ASSERT_EQ(command("HMTMobileVerify", ask).ret(), 0);
    std::string code;
    {
      std::lock_guard<std::mutex> g(lines->first);
      const std::string marker = "verification code for mobile " + mobile + ": ";
      const auto at = lines->second.rfind(marker);
      ASSERT_NE(at, std::string::npos);
      code = lines->second.substr(at + marker.size(), 6);
    }
    ASSERT_EQ(command("HMTMobileCheckVerify", CommandAttrs().set("mobileNumber", mobile).set("verifyCode", code)).ret(), 0);
  };
  verify();
  const Answer registered = command("HMTRegister", CommandAttrs().set("mobileNumber", mobile).set("nickName", "重置者")
                                                       .set("password", kSamplePassword).set("noAutoLogin", std::int8_t{0}));
  ASSERT_EQ(registered.ret(), 0);
  const std::string sid = registered.body->string("sid").value_or("");
  ASSERT_FALSE(sid.empty());
  const std::string bystander = login();
  for (const auto& s : {sid, bystander}) ASSERT_EQ(command("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}), s).ret(), 0);
  ASSERT_EQ(service_->ownerOf(homeListOf(sid)), "account " + mobile);

  verify();
  ASSERT_EQ(command("HMTResetPassword", CommandAttrs().set("mobileNumber", mobile).set("uuid", "tablet-1")).ret(), 0);
  EXPECT_EQ(service_->ownerOf(homeListOf(sid)), "address 127.0.0.1");
  // Refused as not signed in, and still its address's after that.
  EXPECT_EQ(command("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}), sid).iRet(), 1);
  EXPECT_EQ(service_->ownerOf(homeListOf(sid)), "address 127.0.0.1");
  // Another account's session keeps its turn.
  EXPECT_EQ(service_->ownerOf(homeListOf(bystander)), "account xiaoyu");
}

// Past the sessions the service notes, the one used the longest ago is
// forgotten: a client signing in again and again drops its own old
// sessions, not those of the users at work.
TEST_F(SampleAbuseTest, PastTheNotedSessionsTheOneUsedTheLongestAgoIsForgotten) {
  options_.maxNotedSessions = 4;
  start();
  const std::string user = login();
  ASSERT_FALSE(user.empty());
  std::vector<std::string> again;
  for (int i = 0; i < 3; ++i) {
    const Answer a = loginFrom("127.0.0.2", "linxi", kSamplePassword);
    ASSERT_EQ(a.ret(), 0);
    again.push_back(a.body->string("sid").value_or(""));
  }
  // The user's command comes: its session is the one used last.
  ASSERT_EQ(service_->ownerOf(homeListOf(user)), "account xiaoyu");
  for (int i = 0; i < 3; ++i) {
    const Answer a = loginFrom("127.0.0.2", "linxi", kSamplePassword);
    ASSERT_EQ(a.ret(), 0);
    again.push_back(a.body->string("sid").value_or(""));
  }
  EXPECT_EQ(service_->ownerOf(homeListOf(user)), "account xiaoyu");
  // The newest three sign-ins are noted, the older ones forgotten (their
  // next command notes them again).
  for (std::size_t i = 0; i < again.size(); ++i)
    EXPECT_EQ(service_->ownerOf(homeListOf(again[i])), i < 3 ? "address 127.0.0.1" : "account linxi") << i;
}

}  // namespace
}  // namespace sample_test
