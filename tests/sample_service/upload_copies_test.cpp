// Copies spread over many uploaders: the copies the client shows a picture
// at are made once it is kept, beside the requests, so clients asking
// for the copies of a hundred uploaders' pictures make none, and another
// user's fresh copy never waits for theirs (the program over HTTP, a
// signed-in bystander timed meanwhile).

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "BlockNoisePicture.h"
#include "SampleSeed.h"
#include "ServiceProgramTest.h"
#include "TimedBystander.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

// A JPEG of 4 x 4 blocks of noise (costly to copy), distinct for each seed.
qor::Bytes copiesNoiseJpeg(int width, int height, std::uint32_t seed) {
  auto image = pf::gfx::Image::create(width, height, nrtest::blockNoisePixels(width, height, seed), false);
  auto jpeg = image ? pf::gfx::encodeJPEG(*image, 0.9) : std::nullopt;
  return jpeg ? qor::Bytes(jpeg->begin(), jpeg->end()) : qor::Bytes();
}

class UploadCopiesTest : public ServiceProgramTest {
 protected:
  UploadCopiesTest() : ServiceProgramTest("copies-") {}

  // Adds `count` accounts with a session each to the store (the program
  // stopped meanwhile); their sessions, in order.
  std::vector<std::string> uploadersWithSessions(int count) {
    stop();
    std::vector<std::string> sessions;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((dir_ / "data" / "sample.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
      const std::string id = "uploader" + std::to_string(i);
      const std::string sid = "uploader-session-" + std::to_string(i);
      sqlite3_stmt* s = nullptr;
      sqlite3_prepare_v2(db,
                         "INSERT INTO accounts(id, nick, pwd, gender, vip, summary, city, uin, lat, lon) "
                         "VALUES (?1, ?1, ?2, 1, 0, '', '', ?3, 0, 0)",
                         -1, &s, nullptr);
      const std::string password = sample::storedPassword(id, kSeededDigest);
      sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, password.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(s, 3, 800000000 + i);
      EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
      sqlite3_finalize(s);
      sqlite3_prepare_v2(db, "INSERT INTO sessions(sid, account) VALUES (?, ?)", -1, &s, nullptr);
      const std::string stored = sample::storedSession(sid);
      sqlite3_bind_text(s, 1, stored.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, id.c_str(), -1, SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
      sqlite3_finalize(s);
      sessions.push_back(sid);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    start();
    return sessions;
  }

  // The pictures whose copies are still to be made (-1: not known).
  std::int64_t copiesOwed() const {
    sqlite3* db = nullptr;
    std::int64_t owed = -1;
    if (sqlite3_open_v2((dir_ / "data" / "sample.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 2000);
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM upload_copies_due", -1, &s, nullptr) == SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW)
        owed = sqlite3_column_int64(s, 0);
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return owed;
  }
};

// A hundred accounts each upload an 800 x 400 JPEG of noise blocks; then
// sixteen clients ask for each one's copy at 460, once each, while another
// account's home list, uploads and their fresh copies are timed. Asking
// makes no copy: the service's processor time while the copies are asked
// is a small part of what the uploads and their copies took (before: each asked copy was
// made then, seconds of processor time behind which the bystander's fresh
// copy waited), and the bystander waits at most the bound, refused nothing.
TEST_F(UploadCopiesTest, CopiesOfAHundredUploadersAskedAtOnceHoldNoFreshCopy) {
  constexpr int kUploaders = 100;
  const std::vector<std::string> sessions = uploadersWithSessions(kUploaders);
  const std::string mine = signIn("xiaoyu");
  ASSERT_FALSE(mine.empty());

  std::vector<std::string> paths(kUploaders);
  std::atomic<int> next{0}, failed{0};
  const double beforeUploads = cpuSeconds();
  {
    std::vector<std::thread> uploaders;
    for (int c = 0; c < 8; ++c)
      uploaders.emplace_back([&] {
        for (int i = next++; i < kUploaders; i = next++) {
          const Answer up = send("uploadPic",
                                 CommandAttrs().set("picData", copiesNoiseJpeg(800, 400, static_cast<std::uint32_t>(i + 1))),
                                 sessions[static_cast<std::size_t>(i)]);
          const std::string url = up.ret() == 0 && up.body ? up.body->string("picURL").value_or("") : "";
          if (url.empty()) ++failed;
          else paths[static_cast<std::size_t>(i)] = url.substr(url.find("/pic/")) + "/460";
        }
      });
    for (auto& t : uploaders) t.join();
  }
  ASSERT_EQ(failed.load(), 0);
  // The copies are made beside the uploads, once each is kept: all made
  // when the store owes none (read beside the running program).
  const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
  while (copiesOwed() != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(copiesOwed(), 0);
  const double uploadsTook = cpuSeconds() - beforeUploads;

  TimedBystander bystander(port(), mine);
  bystander.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double beforeAsking = cpuSeconds();
  next = 0;
  std::atomic<int> served{0};
  {
    std::vector<std::thread> askers;
    for (int c = 0; c < 16; ++c)
      askers.emplace_back([&] {
        for (int i = next++; i < kUploaders; i = next++)
          if (rawGet(port(), paths[static_cast<std::size_t>(i)]).status == 200) ++served;
      });
    for (auto& t : askers) t.join();
  }
  const double askingTook = cpuSeconds() - beforeAsking;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  bystander.stop();

  EXPECT_EQ(served.load(), kUploaders);
  // The bystander's own rounds cost a little processor time meanwhile.
  EXPECT_LT(askingTook, uploadsTook / 4) << "asking took " << askingTook << " s of processor time, the uploads "
                                         << uploadsTook << " s";
  constexpr double kBound = kBystanderBoundSeconds;
  EXPECT_TRUE(bystander.refused().empty()) << bystander.refused().front() << "; " << bystander.figures();
  EXPECT_GE(bystander.rounds(), 1) << bystander.figures();
  EXPECT_LE(bystander.longestHome(), kBound) << bystander.figures();
  EXPECT_LE(bystander.longestUpload(), kBound) << bystander.figures();
  EXPECT_LE(bystander.longestCopy(), kBound) << bystander.figures();
  std::printf("bystander beside copies of 100 uploaders asked by 16 clients: %s; asking %.2f s of processor time, "
              "the uploads %.2f s\n",
              bystander.figures().c_str(), askingTook, uploadsTook);
}

}  // namespace
}  // namespace sample_test
