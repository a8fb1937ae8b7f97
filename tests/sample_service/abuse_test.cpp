// The sample service under abuse: clients that stall in a head or a body,
// hold idle connections past the cap, leave large answers unread, guess
// passwords in bursts or upload bytes that are no picture. Each case is
// bounded by counts; the real-time waits are safety bounds far above the
// short time-outs configured here.
#include "SampleAbuseFixture.h"

namespace sample_test {
namespace {

TEST_F(SampleAbuseTest, StalledClientsAreClosedByTheirTimeOutsWhileOthersAreServed) {
  // The time-outs alone close them here: the 24 MiB their heads announce
  // from one address are not refused for the address's share.
  options_.limits.peerBufferedBodies = 0;
  start();
  struct Case {
    const char* label;
    std::function<void(RawClient&)> stall;
  };
  const std::string opening = uploadOpening(1 << 20, 64 * 1024);
  const Case cases[] = {
      {"connects and sends nothing", [](RawClient&) {}},
      {"half a head", [](RawClient& c) { c.send("POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le"); }},
      {"a head and part of its body", [&](RawClient& c) { c.send(opening); }},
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
  options_.limits.maxBufferedBodies = 8u << 20;
  // The budget alone here (the address's share and the small bodies' room
  // are tested over HTTP in CrowdedBodiesTest).
  options_.limits.peerBufferedBodies = 0;
  options_.limits.smallBodyRoom = 0;
  options_.limits.bodyTimeout = 2;
  options_.maxBody = 8u << 20;
  start();
  constexpr int kClients = 6;
  // Uploads of 4 MiB announced (what a picture may be), 1 MiB sent.
  const std::string opening = uploadOpening(4u << 20, 1u << 20);
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<RawClient>(port()));
    clients.back()->send(opening);
  }
  // Two fit the 8 MiB budget at a time; the others are told at once that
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
  EXPECT_LE(stats.peakBufferedBodies, 8u << 20);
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

}  // namespace
}  // namespace sample_test
