// A store of 3,000 accounts, 400 of which posted some 250 MiB of texts
// (written into the store's file before the program starts), and 64 clients
// whose every request names the next account (of 256 the service knows),
// each asking a costly thing once: a search of a common word at page 40, or the posts around a place
// within 20,000 km. A signed-in bystander's home list and small upload are
// each answered within the bystanders' bound, none refused (the program over
// HTTP). Before, a request's work was charged to its owner only once done,
// so an account that asks once was never charged: each of the flood's costly
// requests, the first of an owner new to the lane, was placed as if served
// just then, and the bystander, coming back after its pause, waited behind
// every one of them parked before it.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GrownStore.h"
#include "SampleSeed.h"
#include "SampleServiceTestSupport.h"
#include "SeededData.h"
#include "ServiceProgramTest.h"
#include "TimedBystander.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;
using Clock = std::chrono::steady_clock;

constexpr int kManyAccounts = 3000;
constexpr int kPosters = 400;
// The accounts the flood names in turn: more than it asks in the time the
// bystander is timed, so that each asks once.
constexpr int kNamedAccounts = 256;
constexpr int kManyPosts = 33200;
constexpr std::size_t kManyPostBytes = 7900;  // 33,200 of them: 250.1 MiB of text
// Where the posts are (around the seeded city centre), in millionths of a degree.
constexpr std::int64_t kLatitude = 39915000;
constexpr std::int64_t kLongitude = 116404000;

std::string manySession(int i) { return "many-session-" + std::to_string(i); }

// A post of mixed Chinese and ASCII holding the common word the flood
// searches for, numbered.
std::string manyText(int i) {
  std::string text = "No." + std::to_string(i) + " 今天天气不错 ";
  const std::string words = "出来走走看看风景 walking around the old town 顺便拍几张照片 photos ";
  while (text.size() + words.size() <= kManyPostBytes) text += words;
  text.append(kManyPostBytes - text.size(), '.');
  return text;
}

// The version of the store below: raised whenever what it writes changes,
// so that a store kept from an earlier run is written again.
constexpr int kManyStoreVersion = 1;

// The tables, indexes and triggers of a store file, as one text.
std::string schemaOf(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::string schema;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ifnull(sql, '') FROM sqlite_master ORDER BY name", -1, &s, nullptr) == SQLITE_OK)
      while (sqlite3_step(s) == SQLITE_ROW) schema += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return schema;
}

// The seeded data of 40 messages, grown by 3,000 accounts (each with a
// session) of which 400 posted 33,200 texts of 7,900 bytes around the city
// centre in the last hours: one transaction, one prepared statement of each
// kind. Writing it costs some 25 s of processor time (the texts' search
// index most of it), so it is kept in the build folder under its version
// and the store's schema, written only when those are not there (an older
// one is removed); each test copies it.
const std::filesystem::path& manyAccountsData() {
  static std::filesystem::path kept;
  if (!kept.empty()) return kept;
  const auto here = std::filesystem::current_path();
  const auto fresh = here / "many-accounts-seeded";
  std::filesystem::remove_all(fresh);
  if (!copySeededData(fresh, 40)) return kept;
  const std::string name = "many-accounts-data-v" + std::to_string(kManyStoreVersion) + "-" +
                           std::to_string(std::hash<std::string>{}(schemaOf(fresh / "sample.sqlite")));
  const auto folder = here / name;
  const auto written = folder / "written";
  if (std::filesystem::exists(written)) {
    std::filesystem::remove_all(fresh);
    return kept = folder;
  }
  for (const auto& entry : std::filesystem::directory_iterator(here))
    if (entry.path().filename().string().rfind("many-accounts-data-", 0) == 0) std::filesystem::remove_all(entry.path());
  std::filesystem::rename(fresh, folder);
  sample_grown::GrownStore shape;
  shape.prefix = "many";
  shape.accounts = kManyAccounts;
  shape.firstUin = 810000000;
  shape.storedPassword = [](const std::string& id) { return sample::storedPassword(id, kSeededDigest); };
  shape.storedSession = [](int i) { return sample::storedSession(manySession(i)); };
  shape.posts = kManyPosts;
  shape.posters = kPosters;
  shape.postText = manyText;
  shape.postPlace = [](int i) {
    return std::pair<std::int64_t, std::int64_t>{kLatitude + (i % 97) * 300, kLongitude + (i % 89) * 300};
  };
  const std::clock_t processor = std::clock();
  const auto start = Clock::now();
  if (!sample_grown::writeGrownStore(folder / "sample.sqlite", shape)) return kept;
  std::printf("the store of many accounts written in %.1f s (%.1f s of processor time), %.0f MiB\n",
              std::chrono::duration<double>(Clock::now() - start).count(),
              static_cast<double>(std::clock() - processor) / CLOCKS_PER_SEC,
              static_cast<double>(std::filesystem::file_size(folder / "sample.sqlite")) / (1 << 20));
  std::ofstream(written) << kManyStoreVersion << "\n";
  return kept = folder;
}

class ManyAccountsTest : public ServiceProgramTest {
 protected:
  ManyAccountsTest() : ServiceProgramTest("many-") {}
  void SetUp() override {
    dir_ = std::filesystem::current_path() /
           ("many-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const auto& data = manyAccountsData();
    ASSERT_FALSE(data.empty()) << "the store of many accounts was not written";
    std::filesystem::create_directories(dir_ / "data");
    for (const auto& entry : std::filesystem::directory_iterator(data))
      if (entry.path().filename() != "written")
        std::filesystem::copy(entry.path(), dir_ / "data" / entry.path().filename(),
                              std::filesystem::copy_options::recursive);
    start();
  }
};

TEST_F(ManyAccountsTest, CostlyRequestsOfAccountsNamedInTurnHoldNoBystander) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  // The accounts the flood names, each signed in and known to the service
  // (a cheap command of each first): a command of a session the service has
  // not seen yet is its address's, one owner for all of them.
  std::atomic<int> warmed{0};
  std::vector<std::thread> warming;
  for (int c = 0; c < 16; ++c)
    warming.emplace_back([&] {
      for (int n = warmed++; n < kNamedAccounts; n = warmed++)
        send("getLatestInfo", CommandAttrs(), manySession(n));
    });
  for (auto& t : warming) t.join();
  // The flood: 64 clients, each request on a new connection naming the next
  // of those accounts, a deep search and a wide around list in turn.
  std::atomic<bool> stop{false};
  std::atomic<int> named{0};
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 64; ++c)
    clients.emplace_back([&] {
      while (!stop) {
        const int n = named++;
        const std::string session = manySession(n % kNamedAccounts);
        const Answer a = n % 2 == 0 ? send("searchMessage",
                                           CommandAttrs()
                                               .set("keyword", "天气")
                                               .set("pNo", std::int32_t{40})
                                               .set("pSize", std::int32_t{20}),
                                           session)
                                    : send("getAroundMsgList",
                                           CommandAttrs()
                                               .set("latitude", kLatitude)
                                               .set("longitude", kLongitude)
                                               .set("radius", std::int32_t{20000})
                                               .set("lastMsgId", std::int64_t{-1})
                                               .set("pageSize", std::int32_t{20}),
                                           session);
        if (a.body) ++answered;
      }
    });
  // Under way (a bounded wait: before, the first answers took seconds).
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (answered < 8 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // The bystander: its home list and a small upload, round after round,
  // back after a pause each time (an owner the lanes have forgotten).
  double longestHome = 0, longestUpload = 0;
  std::vector<std::string> refused;
  const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
  for (std::uint32_t round = 1; round <= 4; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    auto t = Clock::now();
    const Answer home =
        send("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20}), sid);
    longestHome = std::max(longestHome, since(t));
    if (home.ret() != 0) refused.push_back("home list, round " + std::to_string(round));
    t = Clock::now();
    const Answer up = readAnswer(
        rawPost(port(), "/fileupload_brisel/api",
                commandPacket("uploadPic", CommandAttrs().set("picData", bystanderJpeg(round)), sid))
            .body);
    longestUpload = std::max(longestUpload, since(t));
    if (up.ret() != 0) refused.push_back("upload, round " + std::to_string(round));
  }
  stop = true;
  for (auto& c : clients) c.join();
  std::printf("home list: longest wait %.3f s; upload: %.3f s; the flood's answers: %d\n", longestHome,
              longestUpload, answered.load());
  EXPECT_LE(longestHome, kBystanderBoundSeconds);
  EXPECT_LE(longestUpload, kBystanderBoundSeconds);
  EXPECT_TRUE(refused.empty()) << refused.front();
}

}  // namespace
}  // namespace sample_test
