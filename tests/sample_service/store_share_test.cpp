// One account writing every kind of thing the service keeps of it, as fast
// as it is answered: it fills its own share of the store and no more, the
// store's files stay within the bound, and another user goes on reading,
// uploading and seeing its fresh pictures (the program over HTTP, the other
// user timed meanwhile).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BlockNoisePicture.h"
#include "ServiceProgramTest.h"
#include "TimedBystander.h"
#include "wire/ReportStructs.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;
namespace fs = std::filesystem;

// The bytes of every file in the folder, its subfolders' included.
std::uintmax_t folderBytes(const fs::path& folder) {
  std::uintmax_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

// Bytes no encoding makes smaller, distinct for each seed.
qor::Bytes shareNoise(std::size_t size, std::uint32_t seed) {
  qor::Bytes out(size);
  std::uint32_t x = seed * 2654435761u + 7;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return out;
}

class StoreShareTest : public ServiceProgramTest {
 protected:
  StoreShareTest() : ServiceProgramTest("share-") {}
};

// The store's bound 20 MiB above the seeded folder, an account's share a
// quarter of it: one seeded account sends, round after round, a picture, a
// voice clip, a reported text, a post, a comment, a private message, a chat
// message and (without a session) a statistics report, until every one is
// refused. It is refused for its share ("帐号存储空间已满") and its address's
// reports for the day, the folder's files stay within the bound, and
// another account's home list, uploads and their fresh copies are answered
// meanwhile, none refused (before: the account's pictures filled the store,
// every other account's uploads were refused "存储空间已满", and its texts
// were kept past the bound).
TEST_F(StoreShareTest, OneAccountWritingEveryKindHoldsItsShareAndLeavesTheRestToOthers) {
  stop();
  const std::uintmax_t seeded = folderBytes(dir_ / "data");
  // The other user's uploads, with their copies, count in its own share:
  // a round's some 100 KB, well within it over a slow run's rounds.
  const std::uintmax_t bound = seeded + 20 * 1024 * 1024;
  restartWith({"--store-bytes", std::to_string(bound), "--account-store-share", "4", "--picture-window-count", "1000",
               "--report-folder-bytes", std::to_string(2 * 1024 * 1024)});
  const std::string mine = signIn("xiaoyu");
  const std::string sid = signIn("chenmo");
  ASSERT_FALSE(mine.empty());
  ASSERT_FALSE(sid.empty());
  const Answer seededPost = send("getMsgList", CommandAttrs().set("msgType", std::int8_t{1}).set("pageSize", std::int32_t{1}), sid);
  ASSERT_EQ(seededPost.ret(), 0);

  TimedBystander bystander(port(), mine);
  bystander.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::map<std::string, int> kept, refused;
  std::set<std::string> reasons;
  std::int64_t myPost = 0;
  for (std::uint32_t round = 0; round < 60; ++round) {
    const std::string text(8000, static_cast<char>('a' + round % 26));
    brisel::VylStatInfo info;
    info.uuid = "share-" + std::to_string(round);
    info.callStack = std::string(100 * 1024, 's');
    struct Kind {
      const char* label;
      const char* function;
      CommandAttrs body;
      bool signedIn;
    };
    std::vector<Kind> kinds{
        {"picture", "uploadPic", CommandAttrs().set("picData", qor::Bytes(nrtest::blockNoisePng(640, 512, 900 + round))), true},
        {"voice clip", "uploadAudio",
         CommandAttrs().set("audioData", shareNoise(256 * 1024, round)).set("cAudioType", std::int8_t{1}), true},
        {"reported text", "informSomething",
         CommandAttrs().set("informText", shareNoise(60 * 1024, 5000 + round)).set("type", std::int8_t{2}), true},
        {"post", "postMsg", CommandAttrs().set("content", text).set("postType", std::int8_t{0}), true},
        {"private message", "postMsg",
         CommandAttrs().set("content", text).set("postType", std::int8_t{3}).set("relAccountId", "linxi"), true},
        {"chat message", "postChatMsg", CommandAttrs().set("content", text).set("relAccountId", "linxi"), true},
        {"statistics report", "vylStatReport2", CommandAttrs().set("type", std::int8_t{1}).set("vylData", info), false},
    };
    if (myPost != 0)
      kinds.push_back({"comment", "comment", CommandAttrs().set("content", text).set("messageId", myPost), true});
    int keptThisRound = 0;
    for (const Kind& k : kinds) {
      const Answer a = send(k.function, k.body, k.signedIn ? sid : std::string());
      ASSERT_TRUE(a.body) << k.label << " iRet " << a.iRet();
      if (a.ret() == 0) {
        ++kept[k.label];
        ++keptThisRound;
        if (myPost == 0 && std::string(k.label) == "post") myPost = a.body->int64("msgId").value_or(0);
        continue;
      }
      ++refused[k.label];
      EXPECT_EQ(a.ret(), -413) << k.label;
      reasons.insert(std::string(k.label) + ": " + a.body->string("errorstring").value_or(""));
    }
    if (keptThisRound == 0) break;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  bystander.stop();

  for (const char* kind : {"picture", "voice clip", "reported text", "post", "private message", "chat message",
                           "statistics report", "comment"}) {
    EXPECT_GE(kept[kind], 1) << kind;
    EXPECT_GE(refused[kind], 1) << kind << " never refused";
  }
  bool shareFull = false, reportsOfTheDay = false;
  for (const auto& r : reasons) {
    shareFull = shareFull || r.find("帐号存储空间已满") != std::string::npos;
    reportsOfTheDay = reportsOfTheDay || r.find("每个地址每天") != std::string::npos;
  }
  std::string said;
  for (const auto& r : reasons) said += r + "\n";
  EXPECT_TRUE(shareFull) << said;
  EXPECT_TRUE(reportsOfTheDay) << said;
  constexpr double kBound = kBystanderBoundSeconds;
  EXPECT_TRUE(bystander.refused().empty()) << bystander.refused().front() << "; " << bystander.refused().size()
                                           << " refused; " << bystander.figures();
  EXPECT_GE(bystander.rounds(), 3) << bystander.figures();
  EXPECT_LE(bystander.longestHome(), kBound) << bystander.figures();
  EXPECT_LE(bystander.longestUpload(), kBound) << bystander.figures();
  EXPECT_LE(bystander.longestCopy(), kBound) << bystander.figures();
  const std::uintmax_t held = folderBytes(dir_ / "data");
  EXPECT_LE(held, bound) << "the data folder holds " << held << " bytes";
  stop();
  const std::uintmax_t after = folderBytes(dir_ / "data");
  EXPECT_LE(after, bound) << "the data folder holds " << after << " bytes once stopped";
  std::printf("one account writing every kind: %s (its pictures of %zu bytes); the folder %.1f MiB of a bound of %.1f MiB\n",
              bystander.figures().c_str(), bystanderJpeg(1).size(), static_cast<double>(held) / 1048576.0,
              static_cast<double>(bound) / 1048576.0);
}

}  // namespace
}  // namespace sample_test
