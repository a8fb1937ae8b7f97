// Clients that bring many owners in turn (the next of many accounts with
// every command or upload, the next of many kept connections with every
// picture), each owner served a while ago: a signed-in bystander on the
// lane waits behind those waiting when it comes, not behind every owner the
// clients name. And costly copies asked in bulk on new connections: a
// fresh picture's copy waits for the copies being made, not for those
// asked. Counted by the flood's answers while the bystander waited (the
// program over HTTP, as the fair lanes' tests count).

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BlockNoisePicture.h"
#include "SampleSeed.h"
#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;
using std::chrono::milliseconds;

// A PNG of noise (it hardly compresses), distinct for each seed.
qor::Bytes turnsNoisePng(int width, int height, std::uint32_t seed) {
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

// `clients` threads sending request after request, the i-th by `one(i)`
// (true when answered), until `total` were sent or the flood is ended.
class OwnersInTurnFlood {
 public:
  OwnersInTurnFlood(int clients, int total, std::function<bool(int)> one) : total_(total) {
    for (int c = 0; c < clients; ++c)
      threads_.emplace_back([this, one] {
        for (int i = next_++; i < total_ && !stop_; i = next_++)
          if (one(i)) ++answered_;
      });
  }
  ~OwnersInTurnFlood() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }
  int answered() const { return answered_.load(); }
  // Waits (bounded against a hang) until the flood has had `n` answers.
  bool reached(int n) const {
    const auto until = std::chrono::steady_clock::now() + milliseconds(nrtest::kHangGuard);
    while (answered() < n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
    return answered() >= n;
  }

 private:
  int total_;
  std::atomic<int> next_{0};
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::vector<std::thread> threads_;
};

// A keep-alive connection asking one picture at a time.
class KeptPictureClient {
 public:
  explicit KeptPictureClient(std::uint16_t port) : client_(port) {}
  // True when a 200 came whole.
  bool get(const std::string& path) {
    std::lock_guard<std::mutex> g(mutex_);
    if (!client_.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) return false;
    for (;;) {
      const auto headEnd = in_.find("\r\n\r\n");
      const auto at = in_.find("Content-Length: ");
      if (headEnd != std::string::npos && at != std::string::npos && at < headEnd) {
        const std::size_t total = headEnd + 4 + std::stoul(in_.substr(at + 16));
        if (in_.size() >= total) {
          const bool ok = in_.rfind("HTTP/1.1 200", 0) == 0;
          in_.erase(0, total);
          return ok;
        }
      }
      if (!client_.readSome(in_)) return false;
    }
  }

 private:
  std::mutex mutex_;
  RawClient client_;
  std::string in_;
};

class OwnersInTurnTest : public ServiceProgramTest {
 protected:
  // Copies made as they are asked (as for pictures kept before), whose
  // turns the copies' test looks at.
  OwnersInTurnTest() : ServiceProgramTest("turns-") { options_ = {"--copies-as-kept", "0"}; }

  // Adds `count` accounts with a session each to the store (the program
  // stopped meanwhile); their sessions, in order.
  std::vector<std::string> addAccountsWithSessions(int count) {
    stop();
    std::vector<std::string> sessions;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((dir_ / "data" / "sample.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* account = nullptr;
    sqlite3_stmt* session = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO accounts(id, nick, pwd, gender, vip, summary, city, uin, lat, lon) "
                       "VALUES (?1, ?1, ?2, 1, 0, '', '', ?3, 0, 0)",
                       -1, &account, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO sessions(sid, account) VALUES (?, ?)", -1, &session, nullptr);
    for (int i = 0; i < count; ++i) {
      const std::string id = "turn" + std::to_string(i);
      const std::string password = sample::storedPassword(id, kSeededDigest);
      const std::string sid = "turn-session-" + std::to_string(i);
      const std::string stored = sample::storedSession(sid);
      sqlite3_bind_text(account, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(account, 2, password.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(account, 3, 700000000 + i);
      EXPECT_EQ(sqlite3_step(account), SQLITE_DONE);
      sqlite3_reset(account);
      sqlite3_bind_text(session, 1, stored.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(session, 2, id.c_str(), -1, SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(session), SQLITE_DONE);
      sqlite3_reset(session);
      sessions.push_back(sid);
    }
    sqlite3_finalize(account);
    sqlite3_finalize(session);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    start();
    return sessions;
  }

  static CommandAttrs homeList() { return CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{5}); }
};

// The flood's answers while the bystander's request waited: at most the
// requests waiting when it came and a few in flight, and those the flood's
// clients count late (a third of the owners named, a bound for a loaded
// machine or a sanitizer build); before, it waited for nearly every owner the
// flood named and had not yet served (more than half of them), each served
// before it.
TEST_F(OwnersInTurnTest, ABystanderWaitsBehindThoseWaitingNotBehindEveryOwnerNamedInTurn) {
  constexpr int kOwners = 160;
  constexpr int kClients = 12;
  const std::vector<std::string> accounts = addAccountsWithSessions(kOwners);
  const std::string reader = signIn("linxi");
  ASSERT_FALSE(reader.empty());
  // Every account is served a while before the flood: its turn is old. (Its
  // first command makes its session known; the second is its account's.)
  for (int pass = 0; pass < 2; ++pass)
    for (const std::string& sid : accounts) ASSERT_EQ(send("getMsgList", homeList(), sid).ret(), 0);

  std::vector<std::string> reads;
  for (const std::string& sid : accounts) {
    const std::string packet = commandPacket("getMsgList", homeList(), sid);
    reads.push_back(commandHead(packet.size()) + packet);
  }
  std::vector<std::string> uploads;  // a picture of 100 KB or so: the upload lane
  for (int i = 0; i < kOwners; ++i) {
    const std::string packet = commandPacket(
        "uploadPic", CommandAttrs().set("picData", turnsNoisePng(190, 190, static_cast<std::uint32_t>(i + 1))),
        accounts[static_cast<std::size_t>(i)]);
    uploads.push_back(commandHead(packet.size()) + packet);
  }
  // Kept connections, each served once before its flood (within the idle time-out).
  std::vector<std::unique_ptr<KeptPictureClient>> kept;
  const auto keepConnections = [&] {
    ASSERT_EQ(rawGet(port(), "/pic/icon/3/16").status, 200);  // drawn once, then cheap
    for (int i = 0; i < kOwners; ++i) kept.push_back(std::make_unique<KeptPictureClient>(port()));
    for (auto& k : kept) ASSERT_TRUE(k->get("/pic/icon/3/16"));
  };
  KeptPictureClient bystanderPictures(port());

  // One request on a fresh connection; true when answered with "ret" 0.
  auto fresh = [this](const std::string& request) {
    RawClient client(port());
    if (!client.send(request)) return false;
    client.closedWithin(milliseconds(nrtest::kHangGuard));
    const auto at = client.received().find("\r\n\r\n");
    return at != std::string::npos && readAnswer(client.received().substr(at + 4)).ret() == 0;
  };
  struct Case {
    const char* lane;
    std::function<void()> prepare;
    std::function<bool(int)> flood;     // the flood's i-th request, naming owner i
    std::function<bool()> bystander;    // the bystander's request, true when served
  };
  const std::string ownUpload = [&] {
    const std::string packet =
        commandPacket("uploadPic", CommandAttrs().set("picData", turnsNoisePng(190, 190, 9999)), reader);
    return commandHead(packet.size()) + packet;
  }();
  const Case cases[] = {
      {"commands, the next account each", [] {},
       [&](int i) { return fresh(reads[static_cast<std::size_t>(i % kOwners)]); },
       [&] { return send("getMsgList", homeList(), reader).ret() == 0; }},
      {"uploads, the next account each", [] {},
       [&](int i) { return fresh(uploads[static_cast<std::size_t>(i % kOwners)]); },
       [&] { return fresh(ownUpload); }},
      {"pictures, the next kept connection each", keepConnections,
       [&](int i) { return kept[static_cast<std::size_t>(i % kOwners)]->get("/pic/icon/3/16"); },
       [&] { return bystanderPictures.get("/pic/head/xiaoyu/50"); }},
  };
  int judged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lane);
    c.prepare();
    // The bystander is served now and then, as a reader is: after every owner of the flood.
    ASSERT_TRUE(c.bystander());
    OwnersInTurnFlood flood(kClients, kOwners, c.flood);
    ASSERT_TRUE(flood.reached(kClients));
    // At least half the owners still to be served: were the bystander put
    // behind every owner named, it would wait behind more than a third. A
    // test thread held off the processor while the flood ran on (a loaded
    // sanitizer build) cannot place the bystander inside the flood: that
    // case is not judged.
    const int before = flood.answered();
    if (before >= kOwners / 2) {
      std::printf("%s: the flood had %d answers before the bystander asked; not judged\n", c.lane, before);
      continue;
    }
    ++judged;
    EXPECT_TRUE(c.bystander());
    const int after = flood.answered();
    EXPECT_LE(after - before, kOwners / 3) << "the bystander waited behind owners served before it";
  }
  if (judged == 0) GTEST_SKIP() << "the flood always ran ahead of the test thread";
}

// Clients asking copies of large pictures of a few accounts, each on a new
// connection: the copies' lane goes to the accounts by the work their
// copies cost, so another account's fresh picture asked at a size waits
// for the copies being made (two threads), not for the copies asked before
// it (before, it waited for nearly all of them).
TEST_F(OwnersInTurnTest, AFreshCopyWaitsForTheCopiesBeingMadeNotForCostlyCopiesAskedInBulk) {
  constexpr int kPerAccount = 6;
  constexpr int kClients = 12;
  std::vector<std::string> costly;
  for (const char* account : {"xiaoyu", "chenmo", "aqiang"}) {
    const std::string sid = signIn(account);
    ASSERT_FALSE(sid.empty()) << account;
    for (int i = 0; i < kPerAccount; ++i) {
      const Answer up = send(
          "uploadPic",
          CommandAttrs().set("picData", qor::Bytes(nrtest::blockNoisePng(2048, 1024, static_cast<std::uint32_t>(
                                                                                        costly.size() + 1)))),
          sid);
      ASSERT_EQ(up.ret(), 0) << account << " " << i;
      const std::string url = up.body->string("picURL").value_or("");
      costly.push_back(url.substr(url.find("/pic/")) + "/460");
    }
  }
  const std::string linxi = signIn("linxi");
  const Answer mine = send("uploadPic", CommandAttrs().set("picData", turnsNoisePng(600, 450, 77)), linxi);
  ASSERT_EQ(mine.ret(), 0);
  const std::string fresh = [&] {
    const std::string url = mine.body->string("picURL").value_or("");
    return url.substr(url.find("/pic/")) + "/150";
  }();

  const int total = static_cast<int>(costly.size());
  OwnersInTurnFlood flood(kClients, total, [&](int i) {
    return rawGet(port(), costly[static_cast<std::size_t>(i)]).status == 200;
  });
  // Each account has had a copy made (and its work charged).
  ASSERT_TRUE(flood.reached(4));
  const int before = flood.answered();
  ASSERT_LT(before, total - kClients / 2);
  EXPECT_EQ(rawGet(port(), fresh).status, 200);
  const int after = flood.answered();
  EXPECT_LE(after - before, 3) << "the fresh copy waited behind copies asked before it";
}

}  // namespace
}  // namespace sample_test
