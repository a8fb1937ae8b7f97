// The sample service's pictures and uploads, run as its own program: copies
// made at the sizes the client asks for, once, and kept within a bound;
// posts that show only their author's own upload; pictures and voice clips
// bounded apart; heads pushed out of the history gone; and the lanes that
// keep slow work off the commands.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "BlockNoisePicture.h"
#include "SampleServiceTestSupport.h"
#include "ServiceProgramTest.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "sample_service/SampleService.h"

namespace sample_test {
namespace {

using nrloop::CommandAttrs;

// A PNG of `width` x `height` (a gradient, so its copies differ by size);
// `tint` makes pictures of the same size distinct.
qor::Bytes gradientPng(int width, int height, std::uint32_t tint = 0x60) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          0xFF000000u | (static_cast<std::uint32_t>(x * 255 / width) << 16) |
          (static_cast<std::uint32_t>(y * 255 / height) << 8) | (tint & 0xFF);
  auto image = pf::gfx::Image::create(width, height, std::move(pixels), false);
  auto png = image ? pf::gfx::encodePNG(*image) : std::nullopt;
  return png ? qor::Bytes(png->begin(), png->end()) : qor::Bytes();
}

qor::Bytes blockNoisePng(int width, int height, std::uint32_t seed) {
  return nrtest::blockNoisePng(width, height, seed);
}

// A GET of `path` sent on a connection the test holds.
std::string getRequest(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

class PictureStoreTest : public ServiceProgramTest {
 protected:
  // The copies made as they are asked (pictures kept before, uploaders past
  // their share), which these tests look at.
  PictureStoreTest() : ServiceProgramTest("pictures-") { options_ = {"--copies-as-kept", "0"}; }

  // The address an upload answers, or empty when refused.
  std::string upload(const std::string& sid, const qor::Bytes& picture) {
    const Answer up = send("uploadPic", CommandAttrs().set("picData", picture), sid);
    return up.ret() == 0 ? up.body->string("picURL").value_or("") : "";
  }
  static std::string pathOf(const std::string& url) { return url.substr(url.find("/pic/")); }
  // The sides of the picture served at `path` (0 x 0: none came).
  std::pair<int, int> sidesAt(const std::string& path, std::string* body = nullptr) {
    const RawReply reply = rawGet(port(), path);
    if (body) *body = reply.body;
    if (reply.status != 200) return {0, 0};
    auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size());
    return image ? std::make_pair(image->pixelWidth(), image->pixelHeight()) : std::make_pair(0, 0);
  }
  // The copies the store keeps: (size, id) of each, by size.
  std::vector<std::pair<int, std::int64_t>> keptCopies() {
    std::vector<std::pair<int, std::int64_t>> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((dir_ / "data" / "sample.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return out;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT size, id FROM upload_sizes ORDER BY size", -1, &s, nullptr) == SQLITE_OK)
      while (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(sqlite3_column_int(s, 0), sqlite3_column_int64(s, 1));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
  }
  void forgetCopies() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "data" / "sample.sqlite").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM upload_sizes", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  std::int32_t post(const std::string& sid, const std::string& picture, std::int64_t* id = nullptr) {
    const Answer a =
        send("postMsg", CommandAttrs().set("postType", std::int8_t{0}).set("content", "图").set("picURL", picture), sid);
    if (id && a.body) *id = a.body->int64("msgId").value_or(0);
    return a.ret();
  }
};

// A picture asked at any size comes at the made size within it (the sizes
// the client asks for), never larger than asked; one that fits, or no size,
// is the stored picture (a 2400 x 1200 one here). Each copy is made once and kept, across a restart,
// and goes with its picture.
TEST_F(PictureStoreTest, CopiesAreMadeAtTheClientsSizesOnceAndKept) {
  const std::string sid = signIn("xiaoyu");
  const qor::Bytes png = gradientPng(2400, 1200);
  const std::string url = upload(sid, png);
  ASSERT_FALSE(url.empty());
  const std::string path = pathOf(url);
  struct Case {
    std::string asked;
    int width;
  };
  const Case cases[] = {{"/2399", 2000}, {"/2000", 2000}, {"/1999", 460}, {"/120", 100}, {"/100", 100},
                        {"/150", 150},   {"/16", 50},     {"", 2400},    {"/0", 2400},  {"/2400", 2400},
                        {"/3999", 2400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    std::string body;
    const auto [w, h] = sidesAt(path + c.asked, &body);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.width / 2);
    if (c.width == 2400) { EXPECT_EQ(body, std::string(png.begin(), png.end())); }
  }
  // Five copies (2000, 460, 150, 100, 50): one each however often asked.
  const auto kept = keptCopies();
  const std::vector<int> sizes = {50, 100, 150, 460, 2000};
  ASSERT_EQ(kept.size(), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(kept[i].first, sizes[i]);
  restartWith({"--copies-as-kept", "0"});
  for (const auto& [asked, width] : {std::make_pair("/2399", 2000), std::make_pair("/120", 100), std::make_pair("/50", 50)})
    EXPECT_EQ(sidesAt(path + asked).first, width) << asked;
  EXPECT_EQ(keptCopies(), kept);  // not made again
  // The copies go with their picture (its address at the port of this run).
  std::int64_t id = 0;
  ASSERT_EQ(post(sid, "http://127.0.0.1:" + std::to_string(port()) + path, &id), 0);
  ASSERT_EQ(send("deleteMsg", CommandAttrs().set("msgId", id), sid).ret(), 0);
  EXPECT_EQ(rawGet(port(), path + "/2399").status, 404);
  EXPECT_TRUE(keptCopies().empty());
}

// The copies kept are bounded all together: at the bound both stay, a byte
// under it the oldest goes (and is served all the same).
TEST_F(PictureStoreTest, TheCopiesKeptStayWithinTheirBound) {
  const std::string sid = signIn("xiaoyu");
  const std::string path = pathOf(upload(sid, gradientPng(800, 400)));
  std::string at100, at150;
  ASSERT_EQ(sidesAt(path + "/100", &at100).first, 100);
  ASSERT_EQ(sidesAt(path + "/150", &at150).first, 150);
  const std::size_t both = at100.size() + at150.size();
  for (const std::size_t bound : {both, both - 1}) {
    SCOPED_TRACE(bound);
    stop();
    forgetCopies();
    restartWith({"--resized-picture-bytes", std::to_string(bound), "--copies-as-kept", "0"});
    std::string again;
    EXPECT_EQ(sidesAt(path + "/100", &again).first, 100);
    EXPECT_EQ(again, at100);
    EXPECT_EQ(sidesAt(path + "/150", &again).first, 150);
    EXPECT_EQ(again, at150);
    std::vector<int> sizes;
    for (const auto& [size, id] : keptCopies()) sizes.push_back(size);
    EXPECT_EQ(sizes, bound == both ? std::vector<int>({100, 150}) : std::vector<int>({150}));
  }
}

// A post shows only a picture its author uploaded here: not another
// account's (one sent to it privately among them), not a drawn one, not an
// address elsewhere. So the owner's deleted posts take their pictures with
// them and free her bound.
TEST_F(PictureStoreTest, APostShowsOnlyItsAuthorsOwnUpload) {
  restartWith({"--account-pictures", "3", "--copies-as-kept", "0"});
  const std::string linxi = signIn("linxi"), chenmo = signIn("chenmo");
  std::vector<std::string> urls;
  for (std::uint32_t i = 0; i < 3; ++i) urls.push_back(upload(linxi, gradientPng(30, 20, i)));
  ASSERT_FALSE(urls.back().empty());
  std::int64_t first = 0, second = 0;
  ASSERT_EQ(post(linxi, urls[0], &first), 0);
  ASSERT_EQ(post(linxi, urls[1], &second), 0);
  CommandAttrs privately;
  privately.set("postType", std::int8_t{3}).set("relAccountId", "chenmo").set("content", "[图片]").set("picURL", urls[2]);
  ASSERT_EQ(send("postMsg", privately, linxi).ret(), 0);
  const std::string base = urls[0].substr(0, urls[0].find("/pic/"));
  for (const std::string& other : {urls[0], urls[2], base + "/pic/msg/1", base + "/pic/head/linxi",
                                   std::string("http://elsewhere.example/pic/up/0123")}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(post(chenmo, other), -1);
  }
  const std::string own = upload(chenmo, gradientPng(30, 20, 9));
  EXPECT_EQ(post(chenmo, own), 0);
  EXPECT_EQ(post(chenmo, ""), 0);  // no picture
  EXPECT_EQ(upload(linxi, gradientPng(30, 20, 4)), "");  // three kept
  for (std::int64_t id : {first, second}) ASSERT_EQ(send("deleteMsg", CommandAttrs().set("msgId", id), linxi).ret(), 0);
  EXPECT_EQ(rawGet(port(), pathOf(urls[0])).status, 404);
  EXPECT_EQ(rawGet(port(), pathOf(urls[1])).status, 404);
  EXPECT_FALSE(upload(linxi, gradientPng(30, 20, 5)).empty());
}

// A copy is cheap to keep: one of a picture of noise (4096 x 2048, the
// largest an upload may be, about 2 MiB) made for the full view is a JPEG
// smaller than the picture; one of a picture that lets the background show
// through stays a PNG that keeps it so.
TEST_F(PictureStoreTest, ACopyIsSmallerThanItsPictureAndKeepsItsClearParts) {
  const std::string sid = signIn("xiaoyu");
  const qor::Bytes noise = blockNoisePng(4096, 2048, 1);
  pf::gfx::Image::Pixels clear(400 * 200, 0x80402010u);  // half clear (premultiplied)
  auto halfClear = pf::gfx::Image::create(400, 200, std::move(clear), true);
  ASSERT_TRUE(halfClear);
  const auto clearPng = pf::gfx::encodePNG(*halfClear);
  ASSERT_TRUE(clearPng);
  struct Case {
    const char* label;
    qor::Bytes picture;
    int asked;
    std::string type;
    int width;
  };
  const Case cases[] = {
      {"noise", noise, 2000, "image/jpeg", 2000},
      {"half clear", qor::Bytes(clearPng->begin(), clearPng->end()), 100, "image/png", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string url = upload(sid, c.picture);
    ASSERT_FALSE(url.empty());
    std::string type;
    const RawReply copy = rawGet(port(), pathOf(url) + "/" + std::to_string(c.asked), &type);
    ASSERT_EQ(copy.status, 200);
    EXPECT_EQ(type, c.type);
    EXPECT_LT(copy.body.size(), c.picture.size());
    auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(copy.body.data()), copy.body.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), c.width);
    EXPECT_EQ(image->pixelHeight(), c.width / 2);
    const std::uint32_t alpha = image->pixels()[0] >> 24;
    if (c.type == "image/png") { EXPECT_NEAR(alpha, 0x80u, 2u); } else { EXPECT_EQ(alpha, 0xFFu); }
  }
}

// Copies asked in bulk hold only each other: while six copies of large
// pictures are being made (by two threads), a copy already kept and a drawn
// head are answered before more than two of the six; then each of the six
// comes, made once.
TEST_F(PictureStoreTest, CopiesAskedInBulkHoldOnlyEachOther) {
  const std::string xiaoyu = signIn("xiaoyu"), linxi = signIn("linxi");
  std::vector<std::string> large;
  for (std::uint32_t i = 0; i < 6; ++i) {
    large.push_back(upload(xiaoyu, blockNoisePng(2048, 2048, 10 + i)));
    ASSERT_FALSE(large.back().empty()) << i;
  }
  const std::string small = pathOf(upload(linxi, gradientPng(300, 200))) + "/150";
  ASSERT_EQ(sidesAt(small).first, 150);  // made and kept
  std::vector<std::unique_ptr<RawClient>> asked;
  for (const std::string& url : large) {
    asked.push_back(std::make_unique<RawClient>(port()));
    ASSERT_TRUE(asked.back()->send(getRequest(pathOf(url) + "/2000")));
  }
  for (const std::string& path : {small, std::string("/pic/head/linxi/50")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(rawGet(port(), path).status, 200);
    const auto answered = std::count_if(asked.begin(), asked.end(), [](const auto& c) { return c->answerBegun(); });
    EXPECT_LE(answered, 2);
  }
  for (auto& c : asked) {
    ASSERT_TRUE(c->closedWithin(nrtest::kHangGuard));  // a safety bound
    EXPECT_EQ(c->status(), 200);
  }
  EXPECT_EQ(keptCopies().size(), 7u);
}

// A copy cut off by a kill during its making leaves nothing that holds it:
// once the program has spent processor time on the copy it is killed, and
// asked again after a restart the copy is made, served and kept once.
TEST_F(PictureStoreTest, ACopyCutOffByAKillIsMadeAgain) {
  const std::string sid = signIn("xiaoyu");
  const std::string path = pathOf(upload(sid, blockNoisePng(4096, 2048, 3)));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    {
      RawClient asking(port());
      const double before = cpuSeconds();
      ASSERT_TRUE(asking.send(getRequest(path + "/2000")));
      // Real time: the program is another process (a bound, not a wait for an effect).
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (cpuSeconds() - before < 0.05 && !asking.answerBegun() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      killNow();
    }
    start();
    EXPECT_EQ(sidesAt(path + "/2000"), std::make_pair(2000, 1000));
    EXPECT_EQ(keptCopies().size(), 1u);
    stop();
    forgetCopies();
    start();
  }
}

// A face is the account's own upload or its own drawn face: another
// account's drawn face is refused by both commands (one an earlier run left
// in the history too), the account's own taken in any case.
TEST_F(PictureStoreTest, AnAccountTakesNoOtherAccountsDrawnFace) {
  std::string sid = signIn("xiaoyu");
  auto address = [&](const std::string& path) { return "http://127.0.0.1:" + std::to_string(port()) + path; };
  auto setHead = [&](const std::string& path) {
    return send("updateUserInfo", CommandAttrs().set("opType", std::int8_t{1}).set("headUrl", address(path)), sid).ret();
  };
  auto takeAgain = [&](const std::string& path) {
    return send("setHeadUrl", CommandAttrs().set("headUrl", address(path)), sid).ret();
  };
  EXPECT_EQ(setHead("/pic/head/chenmo"), -1);
  EXPECT_EQ(setHead("/pic/head/CHENMO"), -1);
  EXPECT_EQ(setHead("/pic/head/XiaoYu"), 0);
  EXPECT_EQ(setHead("/pic/head/xiaoyu"), 0);
  stop();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "data" / "sample.sqlite").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "INSERT OR REPLACE INTO head_history(account, url, time) VALUES ('xiaoyu', 'head/chenmo', 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  start();
  sid = signIn("xiaoyu");
  EXPECT_EQ(takeAgain("/pic/head/chenmo"), -1);
  EXPECT_EQ(takeAgain("/pic/head/xiaoyu-2"), 0);  // an older face of its own
}

// Pictures and voice clips are bounded apart, each at its own edge: clips
// count in no picture bound, pictures in no clip bound.
TEST_F(PictureStoreTest, PicturesAndVoiceClipsHaveBoundsOfTheirOwn) {
  restartWith({"--picture-window-count", "3", "--account-audio-bytes", "4000", "--copies-as-kept", "0"});
  const std::string sid = signIn("xiaoyu");
  auto clip = [&](char fill) {
    CommandAttrs body;
    body.set("audioData", qor::Bytes(1000, static_cast<std::uint8_t>(fill))).set("cAudioType", std::int8_t{1});
    const Answer a = send("uploadAudio", body, sid);
    return std::make_pair(a.ret(), a.body ? a.body->string("errorstring").value_or("") : std::string());
  };
  auto picture = [&](std::uint32_t n) {
    const Answer a = send("uploadPic", CommandAttrs().set("picData", gradientPng(300, 200, n)), sid);
    return std::make_pair(a.ret(), a.body ? a.body->string("errorstring").value_or("") : std::string());
  };
  for (char c : {'a', 'b', 'c'}) ASSERT_EQ(clip(c).first, 0) << c;
  for (std::uint32_t n = 0; n < 3; ++n) EXPECT_EQ(picture(n).first, 0) << n;
  const auto fourthPicture = picture(3);
  EXPECT_EQ(fourthPicture.first, -413);
  EXPECT_NE(fourthPicture.second.find("上传过于频繁"), std::string::npos) << fourthPicture.second;
  EXPECT_EQ(clip('d').first, 0);  // 4,000 bytes of clips: the bound
  const auto fifthClip = clip('e');
  EXPECT_EQ(fifthClip.first, -413);
  EXPECT_NE(fifthClip.second.find("语音总量过大"), std::string::npos) << fifthClip.second;
}

// A head pushed out of the ten-head history goes as one taken out does: no
// longer served, sent or taken as head; the tenth newest stays.
TEST_F(PictureStoreTest, AHeadPushedOutOfTheHistoryIsGone) {
  const std::string sid = signIn("xiaoyu");
  auto setHead = [&](const std::string& url) {
    return send("updateUserInfo", CommandAttrs().set("opType", std::int8_t{1}).set("headUrl", url), sid).ret();
  };
  std::vector<std::string> urls;
  for (std::uint32_t i = 0; i < 11; ++i) {
    urls.push_back(upload(sid, gradientPng(40, 40, i)));
    ASSERT_EQ(setHead(urls.back()), 0) << i;
    if (i == 9) { EXPECT_EQ(rawGet(port(), pathOf(urls[0])).status, 200); }  // ten: all kept
  }
  EXPECT_EQ(rawGet(port(), pathOf(urls[0])).status, 404);
  EXPECT_EQ(rawGet(port(), pathOf(urls[0]) + "/100").status, 404);
  EXPECT_EQ(rawGet(port(), pathOf(urls[1])).status, 200);
  CommandAttrs privately;
  privately.set("postType", std::int8_t{3}).set("relAccountId", "chenmo").set("content", "[图片]").set("picURL", urls[0]);
  EXPECT_EQ(send("postMsg", privately, sid).ret(), -1);
  EXPECT_EQ(setHead(urls[0]), -1);
  EXPECT_EQ(send("setHeadUrl", CommandAttrs().set("headUrl", urls[0]), sid).ret(), -404);
}

// Which lane a request goes to: pictures to theirs, large bodies and the
// upload path to theirs, every other command to the commands' own.
TEST(SampleServiceLanes, SlowWorkGoesToLanesOfItsOwn) {
  const nrloop::HttpServerLimits limits = sample::sampleServiceLimits();
  ASSERT_TRUE(limits.lane);
  ASSERT_EQ(limits.laneThreads.size(), 3u);  // the third: copies still to be made (the service's own choice)
  auto request = [](std::string method, std::string target, std::size_t body) {
    nrloop::HttpRequestRecord r;
    r.method = std::move(method);
    r.target = std::move(target);
    r.body.assign(body, 'b');
    return r;
  };
  struct Case {
    nrloop::HttpRequestRecord request;
    std::size_t lane;
  };
  const Case cases[] = {
      {request("GET", "/pic/up/0123/3000", 0), 1},         {request("HEAD", "/pic/head/xiaoyu/50", 0), 1},
      {request("POST", "/fileupload_brisel/api", 300), 2}, {request("POST", "/brisel_microblog/api", 4 << 20), 2},
      {request("POST", "/brisel_microblog/api", 600), 0},  {request("GET", "/u12", 0), 0},
      {request("POST", "/pic/up/0123", 10), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.method + " " + c.request.target);
    EXPECT_EQ(limits.lane(c.request), c.lane);
  }
}

}  // namespace
}  // namespace sample_test
