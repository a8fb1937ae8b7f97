// The sample service, run as its own program, against uploads made to cost
// it: pictures whose bytes are not what their headers say, upload bodies laid
// out otherwise than the client writes them, copies that would outgrow their
// pictures, reads of large uploads by many clients, and many uploads at once
// (nothing of which may be written outside the data folder).

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BlockNoisePicture.h"
#include "SampleServiceTestSupport.h"
#include "SampleStore.h"
#include "ServiceProgramTest.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/CCrypt.h"
#include "wire/BundlePacket.h"
#include "../support/hang_guard.h"

namespace sample_test {
namespace hostile_uploads {

using nrloop::CommandAttrs;
namespace fs = std::filesystem;

// Pixels of noise, one value a pixel (nothing compresses them much).
pf::gfx::Image::Pixels pixelNoise(int width, int height, std::uint32_t seed, bool seeThrough = false) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& p : pixels) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    p = (seeThrough ? 0u : 0xFF000000u) | (x & 0xFFFFFF);
  }
  return pixels;
}

qor::Bytes jpegOf(int width, int height, pf::gfx::Image::Pixels pixels, double quality) {
  auto image = pf::gfx::Image::create(width, height, std::move(pixels), false);
  auto jpeg = image ? pf::gfx::encodeJPEG(*image, quality) : std::nullopt;
  return jpeg ? qor::Bytes(jpeg->begin(), jpeg->end()) : qor::Bytes();
}

// A smooth picture: a gradient with a soft pattern over it.
pf::gfx::Image::Pixels smoothPixels(int width, int height) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          0xFF000000u | (static_cast<std::uint32_t>(x * 255 / width) << 16) |
          (static_cast<std::uint32_t>(y * 255 / height) << 8) | static_cast<std::uint32_t>(((x / 37 + y / 53) % 2) * 90);
  return pixels;
}

// The JPEG with the sides of its frame header changed (its data unchanged).
qor::Bytes withFrameSides(qor::Bytes jpeg, int width, int height) {
  for (std::size_t at = 2; at + 9 < jpeg.size();) {
    const std::uint8_t marker = jpeg[at + 1];
    const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
    if (marker == 0xC0 || marker == 0xC2) {
      jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[at + 6] = static_cast<std::uint8_t>(height);
      jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[at + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
    at += 2 + length;
  }
  return {};
}

// The JPEG with comment segments of `bytes` in all after its start marker.
qor::Bytes withComments(const qor::Bytes& jpeg, std::size_t bytes) {
  qor::Bytes out(jpeg.begin(), jpeg.begin() + 2);
  while (bytes > 0) {
    const std::size_t chunk = std::min<std::size_t>(bytes, 65533);
    out.insert(out.end(), {0xFF, 0xFE, static_cast<std::uint8_t>((chunk + 2) >> 8), static_cast<std::uint8_t>(chunk + 2)});
    out.insert(out.end(), chunk, 'c');
    bytes -= chunk;
  }
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// An upload as a client could write it: the body's plain bytes as given,
// enciphered, in the envelope of "uploadPic"; `damaged` spoils the last
// block of the cipher text (the whole decipher then fails; its head reads
// the same).
std::string uploadOfPlain(const qor::Bytes& plain, const std::string& sid, bool damaged) {
  qor::BundlePacket packet;
  packet.requestId = 7;
  packet.servantName = "DivezOderUzadez";
  packet.funcName = "uploadPic";
  qor::Bytes cipher = CCrypt().encrypt(plain);
  if (damaged) cipher.back() ^= 0x5a;
  CommandAttrs envelope;
  envelope.set("version", std::int32_t{0}).set("sid", sid).set("brisel", cipher);
  packet.attrs().attributes() = envelope.map();
  qor::Bytes out;
  packet.encode(out);
  return std::string(out.begin(), out.end());
}

class UploadHostileTest : public ServiceProgramTest {
 protected:
  UploadHostileTest() : ServiceProgramTest("hostile-up-") {}

  Answer uploadPacket(const std::string& packet) {
    return readAnswer(rawPost(port(), "/fileupload_brisel/api", packet).body);
  }
  // The address an upload answers, or empty when refused (`answer` gets the answer).
  std::string upload(const std::string& sid, const qor::Bytes& picture, Answer* answer = nullptr) {
    const Answer a = send("uploadPic", CommandAttrs().set("picData", picture), sid);
    if (answer) *answer = a;
    return a.ret() == 0 ? a.body->string("picURL").value_or("") : "";
  }
  static std::string pathOf(const std::string& url) { return url.substr(url.find("/pic/")); }
};

// A picture is kept only when its bytes are what its header says: a JPEG
// whose frame says 64 x 64 over the data of a far larger picture, one that
// says 4096 x 2048 over the few bytes of a small one, one whose few pixels
// come with a megabyte of other segments, and a PNG whose header says fewer
// pixels than its data holds are refused; pictures as encoders write them
// are kept, and no size of them is answered with more than the picture.
TEST_F(UploadHostileTest, APictureWhoseBytesAreNotWhatItsHeaderSaysIsRefused) {
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  const qor::Bytes large = jpegOf(1024, 512, pixelNoise(1024, 512, 1), 0.9);
  const qor::Bytes small = jpegOf(64, 64, pixelNoise(64, 64, 2), 0.9);
  ASSERT_GT(large.size(), std::size_t{300000});
  qor::Bytes widePng = nrtest::pngOfPixels(256, 64, pixelNoise(256, 64, 3));
  qor::Bytes narrowPng = nrtest::pngOfPixels(64, 64, pixelNoise(64, 64, 3));
  // The narrow one's header (IHDR and its check sum) over the wide one's data.
  std::copy(narrowPng.begin() + 8, narrowPng.begin() + 33, widePng.begin() + 8);
  struct Case {
    const char* label;
    qor::Bytes picture;
    bool kept;
  };
  const Case cases[] = {
      {"a 64 x 64 frame over the data of 1024 x 512", withFrameSides(large, 64, 64), false},
      {"a 4096 x 2048 frame over the data of 64 x 64", withFrameSides(small, 4096, 2048), false},
      {"64 x 64 pixels and a megabyte of comments", withComments(small, 1 << 20), false},
      {"a 64 x 64 PNG header over the data of 256 x 64", widePng, false},
      {"a JPEG of noise", large, true},
      {"a JPEG of noise at the best quality", jpegOf(300, 200, pixelNoise(300, 200, 8), 1.0), true},
      {"a small JPEG with a few comments", withComments(small, 2000), true},
      {"a PNG of noise", nrtest::pngOfPixels(300, 200, pixelNoise(300, 200, 4)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(c.picture.empty());
    Answer a;
    const std::string url = upload(sid, c.picture, &a);
    EXPECT_EQ(!url.empty(), c.kept) << a.ret();
    if (!c.kept) {
      EXPECT_NE(a.body->string("errorstring").value_or("").find("图片无效"), std::string::npos);
      continue;
    }
    std::size_t larger = c.picture.size();
    for (int size : {2000, 460, 150, 50}) {
      const RawReply served = rawGet(port(), pathOf(url) + "/" + std::to_string(size));
      ASSERT_EQ(served.status, 200) << size;
      EXPECT_LE(served.body.size(), larger) << size;
      larger = served.body.size();
    }
  }
}

// A copy is never larger than its picture: a PNG with see-through pixels
// asked at smaller sizes, and a JPEG written at a low quality asked at the
// full view's size. What is served keeps the picture's transparency.
TEST_F(UploadHostileTest, ACopyIsNeverLargerThanItsPicture) {
  const std::string sid = signIn("linxi");
  ASSERT_FALSE(sid.empty());
  // Blocks of noise, some of them clear: a PNG whose copies are noise at
  // every pixel.
  pf::gfx::Image::Pixels clear = nrtest::blockNoisePixels(480, 480, 5);
  for (std::size_t i = 0; i < clear.size(); ++i)
    if ((clear[i] >> 5) % 3 == 0) clear[i] = 0;  // transparent black, premultiplied
  const auto clearImage = pf::gfx::Image::create(480, 480, std::move(clear), true);
  ASSERT_TRUE(clearImage);
  const auto clearPng = pf::gfx::encodePNG(*clearImage);
  ASSERT_TRUE(clearPng);
  const qor::Bytes seeThrough(clearPng->begin(), clearPng->end());
  const qor::Bytes lowQuality = jpegOf(2048, 1024, smoothPixels(2048, 1024), 0.15);
  struct Case {
    const char* label;
    qor::Bytes picture;
    std::vector<int> sizes;
    bool clearPixels;
  };
  const Case cases[] = {
      {"see-through blocks of noise", seeThrough, {460, 320, 150}, true},
      {"a JPEG of low quality", lowQuality, {2000, 460}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string url = upload(sid, c.picture);
    ASSERT_FALSE(url.empty());
    for (int size : c.sizes) {
      SCOPED_TRACE(size);
      for (int asked = 0; asked < 2; ++asked) {  // made, then kept
        const RawReply served = rawGet(port(), pathOf(url) + "/" + std::to_string(size));
        ASSERT_EQ(served.status, 200);
        EXPECT_LE(served.body.size(), c.picture.size());
        const auto image =
            pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(served.body.data()), served.body.size());
        ASSERT_TRUE(image);
        const bool anyClear = std::any_of(image->pixels().begin(), image->pixels().end(),
                                          [](std::uint32_t p) { return (p >> 24) != 0xFF; });
        EXPECT_EQ(anyClear, c.clearPixels);
      }
    }
  }
}

// An upload its account's bounds refuse is refused before its body is
// deciphered whatever the body's layout: a name after the picture, bytes
// after the attribute map, a body cut short inside the picture, much ahead
// of the picture. Each body's cipher is spoilt at its end, which the whole
// decipher would find (a bad body): the refusal for the bound shows the
// body was not deciphered.
TEST_F(UploadHostileTest, AnUploadPastItsBoundsIsRefusedUndecipheredWhateverItsLayout) {
  restartWith({"--picture-window-count", "2"});
  const std::string sid = signIn("meimei");
  ASSERT_FALSE(sid.empty());
  const qor::Bytes picture = nrtest::pngOfPixels(120, 80, pixelNoise(120, 80, 6));
  for (int i = 0; i < 2; ++i) ASSERT_FALSE(upload(sid, picture).empty()) << i;
  auto plainOf = [](const CommandAttrs& body) { return body.encode(); };
  const CommandAttrs asSent = CommandAttrs().set("filter", "无").set("md5", "0123456789ABCDEF").set("picData", picture);
  struct Case {
    const char* label;
    qor::Bytes plain;
  };
  std::vector<Case> cases;
  cases.push_back({"as the client writes it", plainOf(asSent)});
  cases.push_back({"a name after the picture", plainOf(CommandAttrs(asSent).set("zz", std::int32_t{1}))});
  qor::Bytes trailed = plainOf(asSent);
  trailed.insert(trailed.end(), 300000, 't');
  cases.push_back({"bytes after the attribute map", trailed});
  qor::Bytes cut = plainOf(asSent);
  cut.resize(cut.size() - 100);
  cases.push_back({"a body cut short", cut});
  cases.push_back({"much ahead of the picture",
                   plainOf(CommandAttrs().set("aa", std::string(100000, 'a')).set("picData", picture))});
  cases.push_back({"no picture", plainOf(CommandAttrs().set("filter", "无"))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Answer a = uploadPacket(uploadOfPlain(c.plain, sid, true));
    if (!a.body) {
      ADD_FAILURE() << "answered without a body: " << a.iRet();
      continue;
    }
    EXPECT_EQ(a.ret(), -413);
    EXPECT_NE(a.body->string("errorstring").value_or("").find("上传过于频繁"), std::string::npos);
  }
}

// Bytes after a body's attribute map are no part of any parameter: a body
// with them is refused, not kept as the picture ahead of them (which counted
// a tiny picture for a body of megabytes).
TEST_F(UploadHostileTest, BytesAfterTheAttributeMapAreRefused) {
  const std::string sid = signIn("haifeng");
  ASSERT_FALSE(sid.empty());
  const qor::Bytes tiny = nrtest::pngOfPixels(2, 2, pixelNoise(2, 2, 7));
  ASSERT_LT(tiny.size(), std::size_t{100});
  qor::Bytes plain = CommandAttrs().set("picData", tiny).encode();
  const std::size_t mapBytes = plain.size();
  plain.insert(plain.end(), 3900000, 'x');
  const Answer trailed = uploadPacket(uploadOfPlain(plain, sid, false));
  EXPECT_NE(trailed.ret(), 0);
  EXPECT_FALSE(trailed.body && trailed.body->string("picURL"));
  // The same map alone is kept.
  plain.resize(mapBytes);
  const Answer alone = uploadPacket(uploadOfPlain(plain, sid, false));
  EXPECT_EQ(alone.ret(), 0);
}

// Seventy uploads at once, under bounds that take them all, copies made and
// dropped, and a list read in an order no index gives over 30,000 accounts:
// neither SQLite nor anything else of the service makes a file in the
// system's folder for temporary files (pointed here at a folder of the
// test's, watched).
TEST_F(UploadHostileTest, ManyUploadsAtOnceWriteNothingOutsideTheDataFolder) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directories(elsewhere);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, elsewhere.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  environment_ = {{"TMPDIR", elsewhere.string()}, {"SQLITE_TMPDIR", elsewhere.string()}};
  // A store with room of an earlier run in it (pages freed by dropped
  // pictures), which new pictures take.
  stop();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "data" / "sample.sqlite").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE dropped(b BLOB); INSERT INTO dropped VALUES (zeroblob(32000000)); DROP TABLE dropped;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // And more accounts than a sort of them holds in SQLite's memory by
  // default (the famous users are read in order of their numbers).
  EXPECT_EQ(sqlite3_exec(db,
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                         "INSERT INTO accounts(id, nick, pwd, gender, vip, summary, city, uin, lat, lon) "
                         "SELECT 'many' || i, 'many' || i, '', 1, 1, printf('%.200c', 's'), '', 900000000 - i, 0, 0 FROM n",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // (Their bodies, some 19 MiB from one address at once, within the room too.)
  restartWith({"--picture-window-count", "200", "--picture-window-bytes", "268435456", "--account-pictures", "200",
               "--resized-picture-bytes", "1048576", "--address-body-room", "67108864"});
  const std::string sid = signIn("xiaoyu");
  ASSERT_FALSE(sid.empty());
  constexpr int kUploads = 70;
  std::vector<std::string> packets;
  for (int i = 0; i < kUploads; ++i)
    packets.push_back(commandPacket("uploadPic", CommandAttrs().set("picData", nrtest::pngOfPixels(
                                                                       300, 300, pixelNoise(300, 300, 100 + i))),
                                    sid));
  std::atomic<int> kept{0};
  std::mutex urlsMutex;
  std::vector<std::string> urls;
  std::vector<std::thread> uploads;
  for (int i = 0; i < kUploads; ++i)
    uploads.emplace_back([&, i] {
      // One account's uploads are taken in turn: on a loaded two-core machine
      // the last of the 70 is answered after more than the usual 20 s.
      const Answer a = readAnswer(rawPost(port(), "/fileupload_brisel/api", packets[static_cast<std::size_t>(i)],
                                          std::nullopt, nullptr, nrtest::kHangGuard)
                                      .body);
      if (a.ret() != 0) return;
      ++kept;
      std::lock_guard<std::mutex> g(urlsMutex);
      urls.push_back(a.body->string("picURL").value_or(""));
    });
  for (auto& t : uploads) t.join();
  EXPECT_EQ(kept.load(), kUploads);
  // Copies made of them, more than the copies' bound keeps (the oldest
  // dropped as new ones come, their room taken again).
  for (const std::string& url : urls)
    for (int size : {460, 150}) EXPECT_EQ(rawGet(port(), url.substr(url.find("/pic/")) + "/" + std::to_string(size)).status, 200);
  const Answer famous = send("getFamousUser", CommandAttrs().set("pageNo", std::int32_t{1}), sid);
  EXPECT_EQ(famous.ret(), 0);
  char events[4096];
  const ssize_t n = ::read(watch, events, sizeof events);
  ::close(watch);
  // The thread sanitizer's runtime keeps a file of its own there in a build
  // that has it ("tsan.rodata.<pid>"): not the service's.
  std::string made;
  for (ssize_t at = 0; at < n;) {
    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
    const std::string name = e->len ? e->name : "";
    if (name.rfind("tsan.", 0) != 0) made += name + " ";
    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
  }
  EXPECT_EQ(made, "");
}

// An upload and its copies are read without the lock every command of the
// store takes: while a command holds it (here a transaction kept open), a
// picture of 3.9 MB and its copy are read, as they were committed.
TEST(SampleStoreUploadReads, AreReadWhileACommandHoldsTheStore) {
  const fs::path folder = fs::current_path() / "upload-reads";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string error;
  auto store = sample::SampleStore::open(folder.string(), &error);
  ASSERT_TRUE(store) << error;
  const std::vector<std::uint8_t> picture(3900000, 0x5a);
  store->putUpload("up/large", picture);
  ASSERT_TRUE(store->putResizedUpload("up/large", 460, {2000, std::vector<std::uint8_t>(90000, 0x33)}, 1 << 20));
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  std::thread command([&] {
    store->transaction([&] {
      store->putUpload("up/meanwhile", {1, 2, 3});
      entered.set_value();
      released.wait();
    });
  });
  entered.get_future().wait();
  auto read = std::async(std::launch::async, [&] {
    const auto whole = store->upload("up/large");
    const auto copy = store->resizedUpload("up/large", 460);
    const auto uncommitted = store->upload("up/meanwhile");
    return whole && *whole == picture && copy && copy->bytes.size() == 90000 && !uncommitted;
  });
  // Only a guard against a hang: the reads wait for nothing.
  const bool readWhileHeld = read.wait_for(nrtest::kHangGuard / 10) == std::future_status::ready;
  release.set_value();
  command.join();
  EXPECT_TRUE(readWhileHeld) << "the reads waited for the command";
  EXPECT_TRUE(read.get());
  EXPECT_TRUE(store->upload("up/meanwhile"));
  store.reset();
  fs::remove_all(folder);
}

}  // namespace hostile_uploads
}  // namespace sample_test
