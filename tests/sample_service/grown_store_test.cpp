// A store grown by a few accounts (over 100 MiB of posts of 8 KB, written
// into the store's file before the program starts), and 64 clients asking
// searches for a word no post holds and lists of their mentions: a
// signed-in bystander's home list, its upload and the first copy of that
// upload at a size are each answered within a second, none refused (the
// program over HTTP). Before, every search and mention list read every
// post's text under the store's one lock, which every command and upload
// took too: the bystander waited many seconds.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BlockNoisePicture.h"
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

constexpr int kGrownAccounts = 12;
constexpr int kGrownPosts = 13000;
constexpr std::size_t kPostBytes = 8100;  // 13,000 of them: 100.4 MiB of text

std::string grownSession(int i) { return "grown-session-" + std::to_string(i); }

// A post of the flood: the same words again and again, numbered.
std::string floodText(int i) {
  std::string text = "第" + std::to_string(i) + "条：";
  const std::string words = "今天天气不错出来走走看看风景顺便拍几张照片 ";
  while (text.size() + words.size() <= kPostBytes) text += words;
  text.append(kPostBytes - text.size(), '.');
  return text;
}

// The seeded data of 40 messages, grown by twelve accounts (each with a
// session) that posted 13,000 texts of 8,100 bytes in the last hours: one
// transaction, one prepared statement, made once for the binary.
const std::filesystem::path& grownData() {
  static struct Grown {
    std::filesystem::path folder;
    ~Grown() {
      std::error_code ec;
      if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
  } grown;
  if (!grown.folder.empty()) return grown.folder;
  const auto folder = std::filesystem::current_path() / "grown-store-data";
  std::filesystem::remove_all(folder);
  if (!copySeededData(folder, 40)) return grown.folder;
  sample_grown::GrownStore shape;
  shape.prefix = "grown";
  shape.accounts = kGrownAccounts;
  shape.firstUin = 800000000;
  shape.storedPassword = [](const std::string& id) { return sample::storedPassword(id, kSeededDigest); };
  shape.storedSession = [](int i) { return sample::storedSession(grownSession(i)); };
  shape.posts = kGrownPosts;
  shape.postText = floodText;
  const bool written = sample_grown::writeGrownStore(folder / "sample.sqlite", shape);
  if (written) grown.folder = folder;
  return grown.folder;
}

class GrownStoreTest : public ServiceProgramTest {
 protected:
  GrownStoreTest() : ServiceProgramTest("grown-") {}
  void SetUp() override {
    dir_ = std::filesystem::current_path() /
           ("grown-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    const auto& data = grownData();
    ASSERT_FALSE(data.empty()) << "the grown store was not made";
    std::filesystem::copy(data, dir_ / "data", std::filesystem::copy_options::recursive);
    start();
  }
};

// The longest a bystander's request may wait (TimedBystander.h). Before the
// reads went through their indexes and the readers' own connections, the
// home list waited 7.9 s and the upload 6.3 s in the sanitizer build.
constexpr auto kBystanderBound = std::chrono::milliseconds(static_cast<int>(kBystanderBoundSeconds * 1000));

TEST_F(GrownStoreTest, SearchesAndMentionListsOfManyClientsHoldNoBystander) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  // The flood: 64 clients, each on the session of one of the accounts that
  // grew the store, a search for a word no post holds and a list of 100 of
  // its mentions in turn, each on a new connection.
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 64; ++c)
    clients.emplace_back([&, c] {
      const std::string session = grownSession(c % kGrownAccounts);
      for (int i = 0; !stop; ++i) {
        const Answer a = i % 2 == 0 ? send("searchMessage",
                                           CommandAttrs()
                                               .set("keyword", "没有人写过的词" + std::to_string(c))
                                               .set("pNo", std::int32_t{1})
                                               .set("pSize", std::int32_t{20}),
                                           session)
                                    : send("getMsgList",
                                           CommandAttrs().set("msgType", std::int8_t{2}).set("pageSize", std::int32_t{100}),
                                           session);
        if (a.ret() == 0) ++answered;
      }
    });
  // Under way (a bounded wait: before, the first answers took many seconds).
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (answered < 16 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  Clock::duration longest[3] = {};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    auto t = Clock::now();
    const Answer home =
        send("getMsgList", CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20}), sid);
    longest[0] = std::max(longest[0], Clock::now() - t);
    EXPECT_EQ(home.ret(), 0);
    EXPECT_FALSE(home.body && home.body->structList<brisel::Msg>("msgList").value_or(std::vector<brisel::Msg>{}).empty());

    const auto picture = nrtest::blockNoisePng(640, 480, static_cast<std::uint32_t>(round + 1));
    t = Clock::now();
    const Answer up = readAnswer(
        rawPost(port(), "/fileupload_brisel/api",
                commandPacket("uploadPic", CommandAttrs().set("picData", qor::Bytes(picture.begin(), picture.end())), sid))
            .body);
    longest[1] = std::max(longest[1], Clock::now() - t);
    ASSERT_EQ(up.ret(), 0);
    const std::string url = up.body->string("picURL").value_or("");
    const auto path = url.find("/pic/");
    ASSERT_NE(path, std::string::npos) << url;

    t = Clock::now();
    const RawReply copy = rawGet(port(), url.substr(path) + "/460");
    longest[2] = std::max(longest[2], Clock::now() - t);
    EXPECT_EQ(copy.status, 200);
  }
  stop = true;
  for (auto& c : clients) c.join();
  const char* names[] = {"home list", "upload", "fresh copy at 460"};
  for (int i = 0; i < 3; ++i) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(longest[i]);
    std::printf("%s: longest wait %lld ms\n", names[i], static_cast<long long>(ms.count()));
    EXPECT_LE(ms, kBystanderBound) << names[i];
  }
  std::printf("the flood's answers: %d\n", answered.load());
}

}  // namespace
}  // namespace sample_test
