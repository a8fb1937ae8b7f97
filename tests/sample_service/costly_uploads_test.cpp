// Costly uploads of many accounts, the sample service run as its own
// program: an upload is answered once its picture is checked and kept, and
// its copies are made beside the requests, by turns among the uploaders, so
// sixteen accounts uploading costly pictures from sixteen addresses hold no
// other user's small upload; a picture asked before its copies are made is
// served all the same, and the copies a kill -9 left unmade are made at the
// next start.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BlockNoisePicture.h"
#include "CostlyPictures.h"
#include "GrownStore.h"
#include "SampleSeed.h"
#include "ServiceProgramTest.h"
#include "TimedBystander.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace costly_uploads {

using nrloop::CommandAttrs;
using Bytes = std::vector<std::uint8_t>;

// The same picture with a few bytes of its own that no decoder shows (a PNG
// text chunk, a JPEG comment, a GIF comment), so that each uploader's is a
// picture of its own at the cost of one.
Bytes marked(const Bytes& picture, int mark) {
  const std::string text = "uploader " + std::to_string(mark);
  Bytes out = picture;
  if (picture.size() > 12 && picture[0] == 0x89) {  // PNG: a tEXt chunk before IEND
    Bytes chunk;
    const std::string data = std::string("Comment") + '\0' + text;
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(length >> shift));
    const std::string typed = "tEXt" + data;
    chunk.insert(chunk.end(), typed.begin(), typed.end());
    const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                      static_cast<uInt>(typed.size())));
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> shift));
    out.insert(out.end() - 12, chunk.begin(), chunk.end());
  } else if (picture.size() > 2 && picture[0] == 0xFF) {  // JPEG: a comment after its start
    Bytes comment = {0xFF, 0xFE, 0, static_cast<std::uint8_t>(text.size() + 2)};
    comment.insert(comment.end(), text.begin(), text.end());
    out.insert(out.begin() + 2, comment.begin(), comment.end());
  } else {  // GIF: a comment extension before the trailer
    Bytes comment = {0x21, 0xFE, static_cast<std::uint8_t>(text.size())};
    comment.insert(comment.end(), text.begin(), text.end());
    comment.push_back(0);
    out.insert(out.end() - 1, comment.begin(), comment.end());
  }
  return out;
}

int longerSide(const std::string& body) {
  auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  return image ? static_cast<int>(std::max(image->size().width, image->size().height)) : 0;
}

class CostlyUploadsTest : public ServiceProgramTest {
 protected:
  CostlyUploadsTest() : ServiceProgramTest("costly-uploads-") {}

  // Adds `count` accounts "costly<i>" with the sessions "costly-session-<i>"
  // (the program stopped meanwhile).
  void addUploaders(int count) {
    stop();
    sample_grown::GrownStore shape;
    shape.prefix = "costly";
    shape.accounts = count;
    shape.firstUin = 930000000;
    shape.storedSession = [](int i) { return sample::storedSession("costly-session-" + std::to_string(i)); };
    ASSERT_TRUE(sample_grown::writeGrownStore(dir_ / "data" / "sample.sqlite", shape));
    start();
  }

  // The address an upload answers ("/pic/up/..."), or empty when refused.
  std::string upload(const std::string& sid, const Bytes& picture, const char* from = nullptr) const {
    const RawReply reply = rawPost(port(), "/fileupload_brisel/api",
                                   commandPacket("uploadPic", CommandAttrs().set("picData", qor::Bytes(picture.begin(), picture.end())), sid),
                                   std::nullopt, from, std::chrono::seconds{120});
    const Answer a = readAnswer(reply.body);
    const std::string url = a.ret() == 0 && a.body ? a.body->string("picURL").value_or("") : "";
    return url.empty() ? url : url.substr(url.find("/pic/"));
  }

  // The first column of the first row the store file gives now, as text
  // (read beside the running program); empty when there is none.
  std::string storeValue(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2((dir_ / "data" / "sample.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 2000);
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)), static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
      sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return value;
  }
  std::int64_t storeNumber(const std::string& sql) const {
    const std::string value = storeValue(sql);
    return value.empty() ? -1 : std::stoll(value);
  }
};

// Sixteen accounts, each from a loopback address of its own, upload a
// picture each at once, whose check is cheap and whose copies are costly (a
// moving GIF, whose played copy costs its every frame; a PNG of 4096 x 2048
// of one colour, small as a file), while a signed-in user's home list,
// small upload and that upload's fresh copy are timed. Before, each
// upload's copies were made in the uploader's request (about 1.5 s of
// processor time each on this build): the uploads' threads were held by
// them, and the user's small upload waited behind them (over 8 s). Now the
// upload is answered once the picture is checked and kept, its copies made
// beside: the user's upload waits at most the bound, refused nothing.
TEST_F(CostlyUploadsTest, SixteenUploadersFromSixteenAddressesHoldNoSmallUpload) {
  constexpr int kUploaders = 16;
  addUploaders(kUploaders);
  const std::string mine = signIn("xiaoyu");
  ASSERT_FALSE(mine.empty());
  const Bytes costly[] = {nrtest::stripesGif(640, 400, 20),
                          nrtest::pngOfPixels(4096, 2048, pf::gfx::Image::Pixels(std::size_t{4096} * 2048, 0xFF336699u))};

  TimedBystander bystander(port(), mine);
  bystander.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double cpuBefore = cpuSeconds();
  std::atomic<int> refused{0};
  std::vector<std::thread> uploaders;
  for (int i = 0; i < kUploaders; ++i)
    uploaders.emplace_back([&, i] {
      const std::string from = "127.0.0." + std::to_string(10 + i);
      const Bytes& picture = costly[i % 2];
      if (upload("costly-session-" + std::to_string(i), marked(picture, i), from.c_str()).empty()) ++refused;
    });
  for (auto& t : uploaders) t.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  bystander.stop();

  EXPECT_EQ(refused.load(), 0);
  // Under ThreadSanitizer every check of the sixteen pictures (each byte of a
  // 4096 x 2048 PNG read through) takes several times its processor time, and
  // the user's upload waits for the checks before it on the uploads' lane:
  // the bound grows by as much there (the fault it catches held the upload
  // past 17 s on the address-sanitizer build).
#if defined(__SANITIZE_THREAD__)
  constexpr double kBound = 3 * kBystanderBoundSeconds;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
  constexpr double kBound = 3 * kBystanderBoundSeconds;
#else
  constexpr double kBound = kBystanderBoundSeconds;
#endif
#else
  constexpr double kBound = kBystanderBoundSeconds;
#endif
  EXPECT_TRUE(bystander.refused().empty()) << bystander.refused().front() << "; " << bystander.figures();
  EXPECT_GE(bystander.rounds(), 1) << bystander.figures();
  EXPECT_LE(bystander.longestUpload(), kBound) << bystander.figures();
  EXPECT_LE(bystander.longestHome(), kBound) << bystander.figures();
  EXPECT_LE(bystander.longestCopy(), kBound) << bystander.figures();
  std::printf("bystander beside 16 uploaders of costly pictures from 16 addresses: %s; the service's processor "
              "time %.2f s, resident peak %.0f MiB\n",
              bystander.figures().c_str(), cpuSeconds() - cpuBefore, residentMiB("VmHWM"));
}

// Pictures are uploaded and the program is killed (SIGKILL) as soon as the
// last is answered: their copies were still owed, and the store says so.
// At the next start each picture is served at once at the sizes asked,
// copies owed or not, and every copy owed is made without being asked; the
// pictures then come as those copies.
TEST_F(CostlyUploadsTest, CopiesOwedAtAKillAreMadeAtTheNextStart) {
  const std::string sid = signIn("linxi");
  ASSERT_FALSE(sid.empty());
  struct Case {
    const char* label;
    Bytes picture;
    int longer;
    int copies;  // the client's sizes it does not fit (2000 down to 50)
    std::string path;
  };
  Case cases[] = {
      {"a moving GIF", nrtest::stripesGif(400, 300, 4), 400, 7, ""},
      {"a JPEG of noise", nrtest::blockNoiseJpeg(800, 600, 3, 92), 800, 8, ""},
      {"a PNG of noise", nrtest::blockNoisePng(600, 800, 4), 800, 8, ""},
  };
  for (Case& c : cases) {
    c.path = upload(sid, c.picture);
    ASSERT_FALSE(c.path.empty()) << c.label;
  }
  killNow();
  ASSERT_GE(storeNumber("SELECT COUNT(*) FROM upload_copies_due"), 1) << "every copy was made before the kill";

  start();
  // Asked before their copies are made, or while they are: each at the size asked.
  for (const Case& c : cases)
    for (int size : {460, 50}) {
      SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(size));
      const RawReply served = rawGet(port(), c.path + "/" + std::to_string(size));
      ASSERT_EQ(served.status, 200);
      EXPECT_EQ(longerSide(served.body), std::min(size, c.longer));
    }
  const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
  while (storeNumber("SELECT COUNT(*) FROM upload_copies_due") != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(storeNumber("SELECT COUNT(*) FROM upload_copies_due"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "name = '" + c.path.substr(std::string("/pic/").size()) + "'";
    EXPECT_EQ(storeNumber("SELECT COUNT(*) FROM upload_copies WHERE " + name), c.copies);
    const RawReply served = rawGet(port(), c.path + "/150");
    ASSERT_EQ(served.status, 200);
    EXPECT_EQ(longerSide(served.body), 150);
    EXPECT_TRUE(served.body == storeValue("SELECT bytes FROM upload_copies WHERE size = 150 AND " + name))
        << "the copy served is the one made";
  }
}

}  // namespace costly_uploads
}  // namespace sample_test
