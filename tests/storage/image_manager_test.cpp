// The image manager against a loopback HTTP server: routes and names, the
// file and memory caches, merging, the six-download limit with its stack,
// withdrawal and cancel-all, GIF delivery, failures and the clean-ups.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "hostile_media.h"
#include "image_test_support.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Bundle.h"
#include "pf/core/Digest.h"
#include "pf/core/OperationQueue.h"
#include "pf/core/PropertyList.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRImagesManagerV2.h"

namespace fs = std::filesystem;
using image_test::ImageFixture;
using image_test::pumpMainUntil;
using nrtest::HttpHold;
using nrtest::HttpReply;
using pf::core::Notification;

namespace {

// One requester: counts what it is told.
struct Requester {
  // Identifies the requester when it withdraws. Each requester has an object of its own, so
  // withdrawing one leaves the others of the same download in place.
  std::shared_ptr<pf::core::Object> target = std::make_shared<pf::core::Object>();
  std::vector<std::shared_ptr<NRGetImageResponse>> finishes;
  std::vector<pf::core::Dictionary> progress;
  // Run after the response has been recorded. A test can use it to look at the manager's state at
  // the moment of a finish.
  std::function<void()> onFinish;

  // The callback holds a plain pointer to this requester, which must stay where it is until its
  // requests have ended. The tests with several requesters therefore make their vectors at full
  // size and never let them grow.
  NRImagesManagerV2::Callback finish() {
    return [this](const Notification& n) {
      finishes.push_back(n.object.objectAs<NRGetImageResponse>());
      if (onFinish) onFinish();
    };
  }
  NRImagesManagerV2::Callback progressCallback() {
    return [this](const Notification& n) {
      // A notification whose object is not a dictionary is left out, so a count of progress
      // entries counts only reports with lengths.
      if (auto d = n.object.dictionary()) progress.push_back(*d);
    };
  }
};

class ImageManagerTest : public ImageFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first, because makeManager builds its folders below the fixture's
    // directory.
    ImageFixture::SetUp();
    manager_ = makeManager(1.0);
  }

  // Each manager made here uses the same folders but starts with its own memory cache, so a test
  // that replaces manager_ keeps the files and loses the pictures in memory. Waiting for the
  // start-up work matters because several tests write straight into the cache folders.
  std::shared_ptr<NRImagesManagerV2> makeManager(double scale) {
    NRImagesManagerV2::Options options;
    options.cachesFolder = (dir_ / "caches").string();
    options.documentsFolder = (dir_ / "documents").string();
    options.screenScale = scale;
    options.cleanPreviousVersionOnStart = false;
    auto manager = NRImagesManagerV2::create(options);
    manager->waitForStartUpWork();
    return manager;
  }

  // Returns the name of the download, or nothing when the picture was given at once through
  // `image` or there was nothing to ask for. A test that cares about the immediate answer must
  // pass `image`, since otherwise it is dropped here.
  std::optional<std::string> ask(Requester& r, const std::string& url, int size, int type,
                                 std::shared_ptr<pf::gfx::Image>* image = nullptr, bool withProgress = false) {
    std::shared_ptr<pf::gfx::Image> ignored;
    return manager_->getImage(image ? image : &ignored, url, size, false, type, r.target, r.finish(),
                              withProgress ? r.progressCallback() : NRImagesManagerV2::Callback{});
  }

  // Counts every finish the requester has had since it was made, not those since the last call. A
  // requester that asks twice has to wait for n = 2.
  bool waitFor(const Requester& r, std::size_t n = 1) {
    return pumpMainUntil([&] { return r.finishes.size() >= n; });
  }

  // Picture server paths hold their replies until released.
  void holdEveryReply(const std::string& body) {
    // Acts on requests that arrive from now on. A reply already held stays held when a test
    // installs another handler, and goes out only on release.
    server_.setHandler([body](const nrtest::HttpRequestRecord&) {
      HttpReply r = HttpReply::ok(body);
      r.holdBeforeHead = HttpHold::untilReleased();
      return r;
    });
  }

  static std::string pic(int n) { return "http://pic.example.invalid/pics/" + std::to_string(n); }

  std::shared_ptr<NRImagesManagerV2> manager_;
};

TEST_F(ImageManagerTest, DownloadsThroughTheRouteOfItsTypeAndStoresTheFileByDigest) {
  const std::string png = image_test::pngBytes(6, 5);
  server_.setHandler([png](const nrtest::HttpRequestRecord&) { return HttpReply::ok(png); });
  struct Case {
    // The type chooses the folder and the route, and the size becomes the last part of the path
    // sent: pic(1) at 150 is asked for as /pics/1/150. The banner has size 0 and is fetched at its
    // address as it stands.
    int type, size;
    std::string url;
    std::string path;  // sent
    std::optional<std::string> host;  // the two host fields, when routed by the server list
    const char* folder;
  };
  // Type 9 does not go through the server list, so its address has to be one that the loopback
  // server really answers.
  const std::string direct = server_.url("/banner/b.jpg");
  const std::vector<Case> cases = {
      {4, 150, pic(1), "/pics/1/150", "pic.example.invalid", "Thumbnail"},
      {2, 180, "http://head.example.invalid/face/9", "/face/9/180", "head.example.invalid", "LargeFaceIcon"},
      {6, 640, pic(2), "/pics/2/640", "pic.example.invalid", "LargerImage640"},
      {9, 0, direct, "/banner/b.jpg", std::nullopt, "Banner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Requester r;
    const auto name = ask(r, c.url, c.size, c.type);
    // The digest covers the whole address but not the size. The download's name adds the size, as
    // in F_<digest>_150, while the file is just <digest>.png in the folder of its type.
    const std::string digest = pf::core::md5UpperHex(c.url);
    ASSERT_EQ(name, "F_" + digest + "_" + std::to_string(c.size));
    ASSERT_TRUE(waitFor(r));
    auto response = r.finishes[0];
    ASSERT_TRUE(response);
    EXPECT_EQ(response->iRet(), 0);
    ASSERT_TRUE(response->image());
    EXPECT_EQ(response->image()->pixelWidth(), 6);
    auto sent = server_.requests().back();
    EXPECT_EQ(sent.target, c.path);
    // An empty host means that the field must be absent, not that it is blank.
    EXPECT_EQ(sent.header("x_online_host"), c.host);
    const fs::path file = dir_ / "caches" / c.folder / (digest + ".png");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(manager_->cacheFilePath(c.url, c.type), file.string());
    EXPECT_EQ(manager_->requesterCount(*name), 0u);
  }
}

TEST_F(ImageManagerTest, TwoAddressesWithOneLastComponentShareNeitherFileNorName) {
  // The two answers differ in width, 2 and 3 pixels, so the widths read back at the end show which
  // file each address was given.
  server_.setHandler([](const nrtest::HttpRequestRecord& rec) {
    const bool a = rec.target.find("/a/") != std::string::npos;
    return HttpReply::ok(image_test::pngBytes(a ? 2 : 3, 1));
  });
  Requester ra, rb;
  const std::string a = "http://pic.example.invalid/a/same", b = "http://pic.example.invalid/b/same";
  const auto nameA = ask(ra, a, 460, 7);
  const auto nameB = ask(rb, b, 460, 7);
  ASSERT_TRUE(nameA && nameB);
  EXPECT_NE(*nameA, *nameB);
  ASSERT_TRUE(waitFor(ra) && waitFor(rb));
  EXPECT_EQ(server_.requestCount(), 2u);
  EXPECT_NE(manager_->cacheFilePath(a, 7), manager_->cacheFilePath(b, 7));
  EXPECT_EQ(manager_->getCachedImageFromURL(a, 460, 7)->pixelWidth(), 2);
  EXPECT_EQ(manager_->getCachedImageFromURL(b, 460, 7)->pixelWidth(), 3);
}

TEST_F(ImageManagerTest, SecondRequestIsAnsweredFromTheFileCacheWithoutNetwork) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(image_test::pngBytes(8, 8)); });
  const std::string banner = server_.url("/banners/7");
  Requester first;
  ask(first, pic(3), 460, 7);
  ask(first, banner, 0, 9);
  // Both files must be stored before the second round asks. Otherwise its requests could join the
  // running downloads instead of finding the files.
  ASSERT_TRUE(waitFor(first, 2));
  ASSERT_EQ(server_.requestCount(), 2u);

  // Type 7 is answered at once from its file.
  Requester second;
  std::shared_ptr<pf::gfx::Image> image;
  EXPECT_FALSE(ask(second, pic(3), 460, 7, &image));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 8);
  // Type 9 never is, but its handler finds the file and finishes without network.
  EXPECT_FALSE(manager_->getCachedImageFromURL(banner, 0, 9));
  // A name comes back because the work goes on in a handler, and `image`, still set from the
  // request above, is emptied. A caller must not take an old picture left in that variable for an
  // answer.
  EXPECT_TRUE(ask(second, banner, 0, 9, &image));
  EXPECT_FALSE(image);
  ASSERT_TRUE(waitFor(second));
  ASSERT_TRUE(second.finishes[0]->image());
  EXPECT_EQ(server_.requestCount(), 2u);
}

TEST_F(ImageManagerTest, FaceIconAtAnotherSizeAlwaysDownloadsAndSharesItsFile) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(image_test::pngBytes(4, 4)); });
  const std::string face = "http://head.example.invalid/f/1";
  // The first round stores the file and the second downloads all the same, which is why two
  // requests are counted. Only the size-50 request below may read that file directly.
  for (int round = 0; round < 2; ++round) {
    Requester r;
    EXPECT_TRUE(ask(r, face, 80, 0));
    ASSERT_TRUE(waitFor(r));
  }
  EXPECT_EQ(server_.requestCount(), 2u);
  EXPECT_EQ(server_.requests()[0].target, "/f/1/80");
  EXPECT_TRUE(manager_->getCachedImageFromURL(face, 50, 0)) << "the size-50 icon reads the same file";
}

TEST_F(ImageManagerTest, HighDensityScreenPromotesFaceIcons) {
  manager_ = makeManager(2.0);
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(image_test::pngBytes(2, 2)); });
  const std::string face = "http://head.example.invalid/f/2";
  struct Case {
    int type, size, sentSize;
    const char* folder;
  };
  for (const Case& c : {Case{0, 50, 100, "MidumFaceIcon"}, Case{1, 100, 180, "LargeFaceIcon"},
                        Case{4, 150, 150, "Thumbnail"}}) {
    Requester r;
    const auto name = ask(r, face, c.size, c.type);
    // The name is made from the size that is sent, not the one asked for: a type 0 icon asked for
    // at 50 is named and fetched at 100. A caller has to use the returned name, because one built
    // from its own size would not match.
    EXPECT_EQ(name, NRImagesManagerV2::finishNotificationNameForUrl(face, c.sentSize));
    ASSERT_TRUE(waitFor(r));
    EXPECT_EQ(server_.requests().back().target, "/f/2/" + std::to_string(c.sentSize));
    EXPECT_TRUE(fs::exists(dir_ / "caches" / c.folder / (pf::core::md5UpperHex(face) + ".png")));
  }
}

// A GIF of `frames` frames on a width x height screen, each frame one pixel
// in the corner: a few dozen bytes whose composed frames each cost the whole
// screen.
std::string gifOfFrames(unsigned width, unsigned height, int frames) {
  std::string g = {'G', 'I', 'F', '8', '9', 'a'};
  for (unsigned v : {width, height}) {
    // Low byte first: a width of 300, which is 0x012c, is written as 0x2c and then 0x01.
    g.push_back(static_cast<char>(v & 0xff));
    g.push_back(static_cast<char>(v >> 8));
  }
  // The length is given with every literal here because the bytes include zeros. Without it the
  // string would end at the first one and the file would be cut short.
  g += std::string("\x80\0\0\0\0\0\xff\xff\xff", 9);  // two colours
  for (int i = 0; i < frames; ++i) {
    g += std::string("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8);                // 0.1 s
    g += std::string("\x2c\0\0\0\0\x01\0\x01\0\0", 10);                  // 1 x 1 at 0, 0
    // Neighbouring frames use different colours, so no frame merely repeats the one before it.
    g += std::string(i % 2 ? "\x02\x02\x4c\x01\x00" : "\x02\x02\x44\x01\x00", 5);  // colour 1 or 0
  }
  g.push_back(0x3b);
  return g;
}

// The memory cache's budget is the setting's, read when a manager is made.
class ImageMemoryBudgetTest : public ImageManagerTest {
 protected:
  static constexpr std::int64_t kBudget = 1024 * 1024;
  void SetUp() override {
    ImageManagerTest::SetUp();
    // Has to be set before the manager below is made. The one made by the base SetUp has already
    // read the former value and keeps it.
    NRConfig::setValueForSettingKey("KeyForPictureMemoryCacheBytes", false, pf::core::Value(kBudget));
    manager_ = makeManager(1.0);
  }
  void TearDown() override {
    // The setting outlives the fixture, so it is emptied again here. Left in place, the small
    // budget would reach later tests, among them the one that checks the default.
    NRConfig::setValueForSettingKey("KeyForPictureMemoryCacheBytes", false, pf::core::Value());
    ImageManagerTest::TearDown();
  }
};

TEST_F(ImageMemoryBudgetTest, StillPicturesBeyondTheBudgetEvictTheLeastRecentlyUsed) {
  // Thumbnails at 150 are read from their files once, then kept in memory:
  // 150 x 150 pixels are 90,000 bytes, so eleven fit in 1 MiB.
  const std::string png = image_test::pngBytes(150, 150);
  for (int i = 0; i < 20; ++i) {
    std::ofstream(*manager_->cacheFilePath(pic(i), 4), std::ios::binary) << png;
    ASSERT_TRUE(manager_->getCachedImageFromURL(pic(i), 150, 4)) << i;
    // After picture 18 the cache holds 8 to 18, with 8 the next to go. Reading it again makes it
    // the newest, so picture 19 pushes out 9 instead, and what remains is 8 and 10 to 19: eleven
    // pictures.
    if (i == 18) { ASSERT_TRUE(manager_->getCachedImageFromURL(pic(8), 150, 4)) << "used again: kept longer"; }
  }
  EXPECT_EQ(manager_->memoryCacheCount(), 11u);
  EXPECT_LE(manager_->memoryCacheCount() * 150 * 150 * 4, static_cast<std::size_t>(kBudget));
  // With the files gone, whatever is still found below can come only from memory.
  for (int i = 0; i < 20; ++i) fs::remove(*manager_->cacheFilePath(pic(i), 4));
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(manager_->getCachedImageFromURL(pic(i), 150, 4)) << i;
  EXPECT_FALSE(manager_->getCachedImageFromURL(pic(9), 150, 4)) << "the least recently used went";
  EXPECT_TRUE(manager_->getCachedImageFromURL(pic(8), 150, 4)) << "used again, so kept";
  for (int i = 10; i < 20; ++i) EXPECT_TRUE(manager_->getCachedImageFromURL(pic(i), 150, 4)) << i;
  EXPECT_FALSE(manager_->getCachedImageFromURL(pic(19), 140, 4)) << "other sizes are never answered at once";
  EXPECT_FALSE(manager_->getCachedImageFromURL(pic(19), 150, 7)) << "the key holds the type";
}

TEST_F(ImageMemoryBudgetTest, EveryFrameOfAnAnimatedPictureCounts) {
  // Not stored as a file, a GIF is delivered and kept as an animated picture:
  // eight frames of 150 x 150 are 720,000 bytes, so two do not fit in 1 MiB.
  for (int i = 0; i < 2; ++i) {
    // The no-cache answer keeps the GIF from being stored as a file, so it takes the path through
    // memory that this test measures.
    server_.enqueue(HttpReply::ok(gifOfFrames(150, 150, 8)).header("Cache-Control", "no-cache"));
    Requester r;
    ask(r, pic(600 + i), 150, 4);
    ASSERT_TRUE(waitFor(r));
    ASSERT_TRUE(r.finishes[0]->image());
    ASSERT_EQ(r.finishes[0]->image()->frames().size(), 8u);
  }
  // Two animations would need 1,440,000 bytes against a budget of 1,048,576, so the second pushes
  // out the first.
  EXPECT_EQ(manager_->memoryCacheCount(), 1u);
  EXPECT_TRUE(manager_->getCachedImageFromURL(pic(601), 150, 4)) << "the newest stays";
  EXPECT_FALSE(manager_->getCachedImageFromURL(pic(600), 150, 4));
  // One larger than the whole budget is delivered but not kept.
  server_.enqueue(HttpReply::ok(gifOfFrames(150, 150, 16)).header("Cache-Control", "no-cache"));
  Requester big;
  ask(big, pic(602), 150, 4);
  ASSERT_TRUE(waitFor(big));
  ASSERT_TRUE(big.finishes[0]->image());
  // Sixteen frames are 1,440,000 bytes, more than the budget even alone. The count is 0 and not 1,
  // so the animation kept before has gone as well.
  EXPECT_EQ(manager_->memoryCacheCount(), 0u);
}

TEST_F(ImageManagerTest, TheDefaultBudgetIsTheSettingsSixtyFourMebibytes) {
  EXPECT_EQ(NRConfig::valueForSettingKey("KeyForPictureMemoryCacheBytes", false).toInt64(), 64 * 1024 * 1024);
  EXPECT_EQ(manager_->memoryCacheByteLimit(), 64u * 1024 * 1024);
}

// Face icons and thumbnails are decoded at the size they are shown, from their
// files and from downloads; larger pictures are decoded whole.
TEST_F(ImageManagerTest, FaceIconsAndThumbnailsAreDecodedAtTheSizeTheyAreShown) {
  const auto jpeg = nrtest::jpegDeclaring(4000, 3000);
  const std::string jpegBytes(jpeg.begin(), jpeg.end());
  struct Case {
    const char* what;
    int type, size;
    std::string bytes;
    int width, height;  // decoded
  };
  // The shorter side is brought down to the size asked for, and for thumbnails the longer side
  // ends at 600 at most. 4000 x 3000 is divided by 20 and gives 200 x 150. For 200 x 4000 the
  // longer side decides: 600 / 4000 is 0.15, which leaves a width of 30. A picture that is already
  // smaller is not enlarged, and type 7 is not reduced.
  const std::vector<Case> cases = {
      {"long thumbnail", 4, 150, image_test::pngBytes(512, 2048), 150, 600},
      {"wide JPEG thumbnail", 4, 150, jpegBytes, 200, 150},
      {"very long thumbnail", 4, 150, image_test::pngBytes(200, 4000), 30, 600},
      {"small face icon", 0, 50, image_test::pngBytes(400, 400), 50, 50},
      {"large face icon", 2, 180, image_test::pngBytes(720, 360), 360, 180},
      {"thumbnail already small", 4, 150, image_test::pngBytes(120, 90), 120, 90},
      {"larger picture, whole", 7, 460, image_test::pngBytes(500, 350), 500, 350},
  };
  // Goes up with every use, so each request has an address never seen before and no earlier file
  // or picture in memory can answer it.
  int n = 700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // From the file cache.
    const std::string fromFile = pic(n++);
    std::ofstream(*manager_->cacheFilePath(fromFile, c.type), std::ios::binary) << c.bytes;
    auto image = manager_->getCachedImageFromURL(fromFile, c.size, c.type);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), c.width);
    EXPECT_EQ(image->pixelHeight(), c.height);
    // From a download.
    server_.enqueue(HttpReply::ok(c.bytes));
    // The same bytes now come over the network and must give the same measures as from the file,
    // so that the size of a picture does not depend on where it was found.
    Requester r;
    ask(r, pic(n++), c.size, c.type);
    ASSERT_TRUE(waitFor(r));
    ASSERT_TRUE(r.finishes[0]->image());
    EXPECT_EQ(r.finishes[0]->image()->pixelWidth(), c.width);
    EXPECT_EQ(r.finishes[0]->image()->pixelHeight(), c.height);
  }
  // An animation keeps its frames, each reduced.
  server_.enqueue(HttpReply::ok(gifOfFrames(600, 300, 3)).header("Cache-Control", "no-cache"));
  Requester r;
  ask(r, pic(n++), 150, 4);
  ASSERT_TRUE(waitFor(r));
  auto gif = r.finishes[0]->image();
  ASSERT_TRUE(gif);
  // 600 x 300 for a size of 150 is halved, which brings the shorter side to 150.
  EXPECT_EQ(gif->pixelWidth(), 300);
  EXPECT_EQ(gif->pixelHeight(), 150);
  ASSERT_EQ(gif->frames().size(), 3u);
  for (const auto& frame : gif->frames()) EXPECT_EQ(frame.image->pixelWidth(), 300);
}

// A GIF kept as a file reaches the screen by its path; decodeGifFile reads it
// at the size the request shows, frames included, wherever the file came from.
TEST_F(ImageManagerTest, GifFilesOfFaceIconsAndThumbnailsAreDecodedAtTheSizeTheyAreShown) {
  struct Case {
    const char* what;
    double scale;
    int type, size;
    bool fromFile;  // already in the file cache, else downloaded
    unsigned gifWidth, gifHeight;
    int width, height;  // decoded
  };
  // The high-density case shows which size counts: the icon asked for at 50 is promoted to 100 and
  // decoded at 100 x 100. The other measures follow from the shorter side, so 300 x 900 becomes
  // 150 x 450, and 200 x 4000 is again held to a height of 600.
  const Case cases[] = {
      {"downloaded thumbnail", 1.0, 4, 150, false, 600, 300, 300, 150},
      {"thumbnail from its file", 1.0, 4, 150, true, 300, 900, 150, 450},
      {"very long thumbnail", 1.0, 4, 150, false, 200, 4000, 30, 600},
      {"small face icon", 1.0, 0, 50, true, 400, 400, 50, 50},
      {"small face icon on a high-density screen", 2.0, 0, 50, false, 400, 400, 100, 100},
      {"large face icon", 1.0, 2, 180, false, 720, 360, 360, 180},
      {"thumbnail already small", 1.0, 4, 150, false, 120, 90, 120, 90},
      {"larger picture, whole", 1.0, 7, 460, false, 1000, 700, 1000, 700},
  };
  int n = 900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scale is fixed when a manager is made, so each case needs a new one. They share their
    // folders, and the fresh address of each case keeps the files apart.
    manager_ = makeManager(c.scale);
    const std::string url = pic(n++);
    const std::string gif = gifOfFrames(c.gifWidth, c.gifHeight, 3);
    if (c.fromFile) {
      // Written straight into the cache folder with no reply queued, so the finish below has to
      // come from this file.
      std::ofstream(*manager_->cacheFilePath(url, c.type), std::ios::binary) << gif;
    } else {
      server_.enqueue(HttpReply::ok(gif));
    }
    Requester r;
    ask(r, url, c.size, c.type);
    ASSERT_TRUE(waitFor(r));
    const auto& response = r.finishes[0];
    // The response names the file and leaves the decoding to decodeGifFile, which takes the type
    // and size from the request that the response carries.
    ASSERT_TRUE(response->isGif());
    ASSERT_TRUE(response->gifPath());
    auto image = NRImagesManagerV2::decodeGifFile(*response);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), c.width);
    EXPECT_EQ(image->pixelHeight(), c.height);
    ASSERT_EQ(image->frames().size(), 3u);
    for (const auto& frame : image->frames()) {
      EXPECT_EQ(frame.image->pixelWidth(), c.width);
      EXPECT_EQ(frame.image->pixelHeight(), c.height);
    }
  }
  // Eight cases, two of them with their file in place beforehand, leave six downloads.
  EXPECT_EQ(server_.requestCount(), 6u) << "two came from their files";

  // Answers made by hand: without a file, with a file that is no picture, and
  // without the request (decoded whole).
  const std::string path = (dir_ / "answer.gif").string();
  // Type 4 at 150 is a thumbnail request, so the 600 x 300 file written further down is decoded at
  // 300 x 150 while this request is attached.
  auto request = std::make_shared<NRGetImageRequest>();
  request->setImageType(4);
  request->setSize(150);
  NRGetImageResponse response;
  response.setIsGif(true);
  response.setRequest(request);
  EXPECT_FALSE(NRImagesManagerV2::decodeGifFile(response)) << "no file";
  response.setGifPath(path);
  // The file opens like a GIF but has no content that can be decoded. The result is null and not
  // an empty picture, so a caller has to check it.
  std::ofstream(path, std::ios::binary) << "GIF89a, but nothing after";
  EXPECT_FALSE(NRImagesManagerV2::decodeGifFile(response)) << "not a picture";
  // Opening the file for writing again cuts off the former content, so nothing of the broken file
  // is left behind this one.
  std::ofstream(path, std::ios::binary) << gifOfFrames(600, 300, 2);
  ASSERT_TRUE(NRImagesManagerV2::decodeGifFile(response));
  EXPECT_EQ(NRImagesManagerV2::decodeGifFile(response)->pixelWidth(), 300);
  response.setRequest(nullptr);
  ASSERT_TRUE(NRImagesManagerV2::decodeGifFile(response));
  EXPECT_EQ(NRImagesManagerV2::decodeGifFile(response)->pixelWidth(), 600) << "no request: whole";
}

TEST_F(ImageManagerTest, DownloadedSmallPicturesEnterTheMemoryCache) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(image_test::pngBytes(2, 2)); });
  Requester r;
  ask(r, pic(5), 150, 4);
  ASSERT_TRUE(waitFor(r));
  EXPECT_EQ(manager_->memoryCacheCount(), 1u);
  // Only the picture in memory can answer the next request, which therefore returns no name and
  // fills `image`.
  fs::remove(*manager_->cacheFilePath(pic(5), 4));
  std::shared_ptr<pf::gfx::Image> image;
  EXPECT_FALSE(ask(r, pic(5), 150, 4, &image));
  EXPECT_TRUE(image);
}

TEST_F(ImageManagerTest, EqualRequestsShareOneDownloadAndOneLeavingKeepsIt) {
  // The replies are held so that the first download is still running when the other two ask. Had
  // it finished, they would find the picture instead of joining.
  holdEveryReply(image_test::pngBytes(3, 3));
  Requester a, b, leaving;
  const auto name = ask(a, pic(6), 150, 4);
  ASSERT_TRUE(name);
  EXPECT_EQ(ask(b, pic(6), 150, 7), name) << "merged by name, whatever the type";
  EXPECT_EQ(ask(leaving, pic(6), 150, 4), name);
  EXPECT_EQ(manager_->requesterCount(*name), 3u);
  manager_->cancelRequestTarget(leaving.target, name);
  EXPECT_EQ(manager_->requesterCount(*name), 2u);
  EXPECT_TRUE(manager_->isDownloading(*name));
  // A release reaches only the replies held at that moment, so the request must have arrived and
  // been held first.
  ASSERT_TRUE(pumpMainUntil([&] { return server_.heldCount() == 1; }));
  server_.release();
  ASSERT_TRUE(waitFor(a) && waitFor(b));
  // The pointers are compared, not the contents: the requesters share one response object, and a
  // change made to it by one would be seen by the others.
  EXPECT_EQ(a.finishes[0], b.finishes[0]) << "one response for every requester";
  EXPECT_TRUE(leaving.finishes.empty());
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_TRUE(fs::exists(*manager_->cacheFilePath(pic(6), 4))) << "stored as the first request's type";
  EXPECT_FALSE(fs::exists(*manager_->cacheFilePath(pic(6), 7)));
}

TEST_F(ImageManagerTest, SixRunTheRestWaitAndTheNewestStartsFirst) {
  holdEveryReply(image_test::pngBytes(2, 2));
  std::vector<Requester> r(8);
  std::vector<std::string> names;
  // Taking the value directly relies on every address being new. A request answered at once would
  // return no name.
  for (int i = 0; i < 8; ++i) names.push_back(*ask(r[i], pic(100 + i), 460, 7));
  ASSERT_TRUE(server_.waitForRequests(6));
  ASSERT_TRUE(pumpMainUntil([&] { return server_.heldCount() == 6; }));
  // The list starts with the newest request, so the eighth stands before the seventh. The six
  // running downloads are not in it.
  EXPECT_EQ(manager_->waitingRequests(), (std::vector<std::string>{names[7], names[6]}));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(manager_->isDownloading(names[i]));
  EXPECT_FALSE(manager_->isDownloading(names[6]));

  // Each finish starts the newest waiting request.
  std::vector<std::vector<std::string>> stackSeen;
  // Records the waiting list as each finish is told, which shows where the next start falls
  // between two finishes.
  for (auto& one : r) one.onFinish = [&] { stackSeen.push_back(manager_->waitingRequests()); };
  // Installed before the release, because the releases free places and start the two waiting
  // downloads. Under the old handler their replies would be held with nobody left to let them go.
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(image_test::pngBytes(2, 2)); });
  server_.release();
  for (auto& one : r) ASSERT_TRUE(waitFor(one));
  ASSERT_EQ(stackSeen.size(), 8u);
  // The first finish still sees both requests waiting, so requesters are told before the freed
  // place is given away. By the second finish the newest has started and only the older one is
  // left.
  EXPECT_EQ(stackSeen[0], (std::vector<std::string>{names[7], names[6]}));
  EXPECT_EQ(stackSeen[1], (std::vector<std::string>{names[6]}));
  EXPECT_EQ(server_.requestCount(), 8u);
}

TEST_F(ImageManagerTest, WithdrawingTheOnlyRequesterCancelsOrUnstacks) {
  holdEveryReply(image_test::pngBytes(2, 2));
  std::vector<Requester> r(8);
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back(*ask(r[i], pic(200 + i), 460, 7));
  ASSERT_TRUE(server_.waitForRequests(6));

  // A stacked request leaves the stack.
  manager_->cancelRequestTarget(r[6].target, names[6]);
  EXPECT_EQ(manager_->waitingRequests(), (std::vector<std::string>{names[7]}));
  // A running one is cancelled; its place goes to the waiting request.
  manager_->cancelRequestTarget(r[0].target, names[0]);
  EXPECT_FALSE(manager_->isDownloading(names[0]));
  EXPECT_EQ(manager_->requesterCount(names[0]), 0u);
  EXPECT_TRUE(manager_->waitingRequests().empty());
  ASSERT_TRUE(pumpMainUntil([&] { return server_.closedCount() >= 1; })) << "the cancelled connection closes";
  ASSERT_TRUE(server_.waitForRequests(7));
  // The seventh request to arrive belongs to picture 207, the one still waiting, and not to 206,
  // which was withdrawn before.
  EXPECT_EQ(server_.requests()[6].target, "/pics/207/460");
  // Five of the first six downloads and the newly started one. All must be held before the
  // release, or a late one would stay behind.
  ASSERT_TRUE(pumpMainUntil([&] { return server_.heldCount() == 6; }));

  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(image_test::pngBytes(2, 2)); });
  server_.release();
  for (int i : {1, 2, 3, 4, 5, 7}) ASSERT_TRUE(waitFor(r[i])) << i;
  // Leaves time for a result of a withdrawn download to come through, so that the empty lists
  // below mean something.
  image_test::pumpMainFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(r[0].finishes.empty());
  EXPECT_TRUE(r[6].finishes.empty());
  // Eight were asked for, and the one withdrawn while waiting never reached the server.
  EXPECT_EQ(server_.requestCount(), 7u);
}

TEST_F(ImageManagerTest, CancelAllForgetsRequestersAndALaterRequestStartsAfresh) {
  holdEveryReply(image_test::pngBytes(2, 2));
  Requester a;
  const auto name = ask(a, pic(300), 460, 7);
  ASSERT_TRUE(server_.waitForRequests(1));
  manager_->cancelAllRequest();
  EXPECT_EQ(manager_->requesterCount(*name), 0u);

  // The cancelled download's reply is still held at the server, while the next request for the
  // same address is answered at once by the new handler.
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(image_test::pngBytes(2, 2)); });
  Requester b;
  EXPECT_EQ(ask(b, pic(300), 460, 7), name);
  ASSERT_TRUE(waitFor(b));
  // Two requests mean that the later one did not join the cancelled download, although both have
  // the same name.
  EXPECT_EQ(server_.requestCount(), 2u);
  // The old reply is let go only after the new requester has its answer. Since both downloads
  // share a name, a late post from the first would reach this requester as a second finish.
  server_.release();
  image_test::pumpMainFor(std::chrono::milliseconds(50));
  EXPECT_EQ(b.finishes.size(), 1u) << "the cancelled download posts nothing";
}

TEST_F(ImageManagerTest, GifIsKeptAsAnimatedFileUnlessTheAnswerIsNoCache) {
  const std::string gif = image_test::twoFrameGif();
  ASSERT_EQ(pf::gfx::decodeImage(image_test::bytesOf(gif))->frames().size(), 2u);
  server_.enqueue(HttpReply::ok(gif));
  Requester a;
  ask(a, pic(400), 460, 7);
  ASSERT_TRUE(waitFor(a));
  auto response = a.finishes[0];
  EXPECT_TRUE(response->isGif());
  // A GIF stored as a file comes with its path and without a picture, so a requester has to look
  // at isGif before it uses image.
  EXPECT_FALSE(response->image());
  ASSERT_TRUE(response->gifPath());
  // The file holds the received bytes unchanged. Written anew as a still picture, it would have
  // lost its frames.
  EXPECT_EQ(pf::core::readWholeFile(*response->gifPath()), gif);
  EXPECT_EQ(pf::gfx::decodeImageFile(*response->gifPath())->frames().size(), 2u);
  // Asked again, the file gives the same GIF path.
  Requester again;
  std::shared_ptr<pf::gfx::Image> image;
  // Even with the file present a GIF is not given at once: a name comes back and the path follows
  // in the response. No further reply is queued, so the answer has to come from the file.
  EXPECT_TRUE(ask(again, pic(400), 460, 7, &image));
  ASSERT_TRUE(waitFor(again));
  EXPECT_EQ(again.finishes[0]->gifPath(), response->gifPath());

  server_.enqueue(HttpReply::ok(gif).header("Cache-Control", "no-cache"));
  Requester b;
  ask(b, pic(401), 460, 7);
  ASSERT_TRUE(waitFor(b));
  // With no file there is no path to give, so the frames travel in the picture itself and isGif
  // stays false.
  EXPECT_FALSE(b.finishes[0]->isGif());
  ASSERT_TRUE(b.finishes[0]->image());
  EXPECT_EQ(b.finishes[0]->image()->frames().size(), 2u) << "delivered as an animated picture";
  EXPECT_FALSE(fs::exists(*manager_->cacheFilePath(pic(401), 7)));
}

TEST_F(ImageManagerTest, FailuresReachEveryRequesterWithTheDownloadsCode) {
  // The replies are handed out in the order they were queued. The second request is therefore made
  // only after the first has ended, so each one meets the reply meant for it.
  server_.enqueue(HttpReply::shortBody(std::string(1000, 'x'), 2000));
  server_.enqueue(HttpReply::ok("not a picture"));
  Requester a, b;
  ask(a, pic(500), 460, 7);
  ASSERT_TRUE(waitFor(a));
  ask(b, pic(501), 460, 7);
  ASSERT_TRUE(waitFor(b));
  EXPECT_EQ(a.finishes[0]->iRet(), -1);
  // The short body gives the length failure and the undecodable one the connection failure. They
  // are written here as plain numbers, so a change to either value would be noticed.
  EXPECT_EQ(a.finishes[0]->ret(), -10086);
  EXPECT_EQ(b.finishes[0]->iRet(), -1);
  EXPECT_EQ(b.finishes[0]->ret(), -3);
  EXPECT_FALSE(fs::exists(*manager_->cacheFilePath(pic(500), 7)));
}

TEST_F(ImageManagerTest, ProgressIsPostedForRequestersThatAskForIt) {
  const std::string png = image_test::pngBytes(30, 30);
  server_.enqueue(HttpReply::slowChunks(png, png.size() / 2 + 1, 0.1));
  Requester r;
  ask(r, pic(600), 460, 7, nullptr, true);
  ASSERT_TRUE(waitFor(r));
  ASSERT_GE(r.progress.size(), 2u);
  // Each report holds the length of one chunk next to the announced length of the whole, so a
  // requester has to add the chunks up itself, and the sum ends at the size of the file.
  std::uint64_t sum = 0;
  for (const auto& p : r.progress) {
    EXPECT_EQ(p.at(kKeyForReturnTotalLength).toInt64(), static_cast<std::int64_t>(png.size()));
    sum += p.at(kKeyForReturnCurrentLength).toUInt64();
  }
  EXPECT_EQ(sum, png.size());
}

TEST_F(ImageManagerTest, AbsentOrEmptyAddressAsksForNothing) {
  Requester r;
  // Starts out filled, so the check after the call shows that the manager empties it even when it
  // has nothing to ask for.
  std::shared_ptr<pf::gfx::Image> image = pf::gfx::Image::filled(1, 1, {});
  EXPECT_FALSE(manager_->getImage(&image, std::nullopt, 50, false, 0, r.target, r.finish()));
  EXPECT_FALSE(image);
  EXPECT_FALSE(manager_->getImage(&image, std::string(), 50, false, 0, r.target, r.finish()));
  EXPECT_TRUE(manager_->waitingRequests().empty());
  EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(ImageManagerTest, WithoutAFolderOfItsOwnTheCacheFollowsTheHome) {
  server_.setHandler([](const nrtest::HttpRequestRecord&) { return HttpReply::ok(image_test::pngBytes(2, 2)); });
  // Neither folder is set, so the manager works out its paths from the current home.
  NRImagesManagerV2::Options options;
  options.screenScale = 1.0;
  options.cleanPreviousVersionOnStart = false;
  manager_ = NRImagesManagerV2::create(options);
  manager_->waitForStartUpWork();
  EXPECT_EQ(manager_->cacheFilePath(pic(700), 4), (dir_ / "home/Library/Caches/Thumbnail").string() + "/" +
                                                      pf::core::md5UpperHex(pic(700)) + ".png");
  Requester first;
  ask(first, pic(700), 150, 4);
  ASSERT_TRUE(waitFor(first));
  EXPECT_TRUE(manager_->getCachedImageFromURL(pic(700), 150, 4));

  // Another home: neither the file nor the picture kept in memory is found.
  pf::core::Paths::setHome((dir_ / "other-home").string());
  EXPECT_FALSE(manager_->getCachedImageFromURL(pic(700), 150, 4));
  EXPECT_EQ(manager_->memoryCacheCount(), 0u);
  Requester second;
  EXPECT_TRUE(ask(second, pic(700), 150, 4));
  ASSERT_TRUE(waitFor(second));
  EXPECT_EQ(server_.requestCount(), 2u);
  // Stored under the new home with no new manager made, so the folder there is created when it is
  // needed and not only at start-up.
  EXPECT_TRUE(fs::exists(dir_ / "other-home/Library/Caches/Thumbnail" / (pf::core::md5UpperHex(pic(700)) + ".png")));
}

TEST_F(ImageManagerTest, CleanUpsEmptyTheImageFoldersAndKeepThem) {
  // A file beside a subfolder with a file of its own, so that emptying a folder has to go below
  // its first level.
  auto fill = [](const fs::path& folder) {
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "a.png") << "x";
    std::ofstream(folder / "sub" / "b.png") << "y";
  };
  const fs::path caches = dir_ / "caches";
  // Splash is no image folder of the manager and stands here to show that the clean-up leaves
  // other folders alone.
  for (const char* f : {"Thumbnail", "RawImage", "Other", "Splash"}) fill(caches / f);
  // The platform URL cache's database of the bundle.
  fs::create_directories(dir_ / "bundle");
  // The identifier written here names the folder below the caches in which the clean-up looks for
  // Cache.db.
  pf::core::writePropertyListFile((dir_ / "bundle" / "Info.plist").string(),
                                  pf::core::Value(pf::core::Dictionary{{"CFBundleIdentifier", "org.example.pad"}}));
  pf::core::Bundle::setMainBundle(std::make_shared<pf::core::Bundle>((dir_ / "bundle").string()));
  fill(caches / "org.example.pad");
  std::ofstream(caches / "org.example.pad" / "Cache.db") << "db";

  // The cleaning runs as an operation. It must be over before the main bundle is taken away again,
  // as the bundle's identifier is what leads it to the URL cache folder.
  manager_->cleanAllCache()->waitUntilFinished();
  pf::core::Bundle::setMainBundle(nullptr);
  for (const char* f : {"Thumbnail", "RawImage", "Other"}) {
    EXPECT_TRUE(fs::is_directory(caches / f)) << f;
    EXPECT_TRUE(fs::is_empty(caches / f)) << f;
  }
  EXPECT_TRUE(fs::exists(caches / "Splash" / "a.png"));
  EXPECT_FALSE(fs::exists(caches / "org.example.pad" / "Cache.db"));
  // Of this folder only the database goes, while the image folders above are emptied completely.
  EXPECT_TRUE(fs::exists(caches / "org.example.pad" / "a.png"));

  // The previous version's folders in Documents are emptied when a manager is made.
  const fs::path documents = dir_ / "documents";
  fill(documents / "FaceIcon");
  fill(documents / "Other");
  // Unlike the other managers in these tests, this one leaves cleanPreviousVersionOnStart at its
  // default, and that lets the folders in Documents be emptied at start-up.
  NRImagesManagerV2::Options options;
  options.cachesFolder = caches.string();
  options.documentsFolder = documents.string();
  auto fresh = NRImagesManagerV2::create(options);
  fresh->waitForStartUpWork();
  EXPECT_TRUE(fs::is_empty(documents / "FaceIcon"));
  EXPECT_TRUE(fs::is_empty(documents / "Other"));
  // Start-up also makes sure that each image folder exists, including those this test never
  // filled, so files can be written into them right after waitForStartUpWork.
  for (const char* f : {"FaceIcon", "MidumFaceIcon", "LargeFaceIcon", "RawFaceIcon", "Thumbnail", "LargerImage",
                        "RawImage", "VideoThumbnail", "Banner", "PInterest", "Other"})
    EXPECT_TRUE(fs::is_directory(caches / f)) << f;
}

}  // namespace
