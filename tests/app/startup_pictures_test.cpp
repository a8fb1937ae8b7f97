// The bundle pictures a start decodes ahead: the list, the decoding and the
// record of what the start asked for.

#include "StartupPictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pf/core/AtomicFile.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"

namespace {

namespace fs = std::filesystem;
using pf::gfx::Color;
using pf::gfx::Image;
using pf::gfx::NamedImageCache;

void writePicture(const std::string& path, Color colour) {
  auto png = *pf::gfx::encodePNG(*Image::filled(4, 4, colour));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StartupPicturesTest, ListTextKeepsEachNameOnceAndLeavesOutBlankAndOverlongLines) {
  EXPECT_EQ(StartupPictures::parse("a.png\n\nb.png\na.png\n" + std::string(300, 'x') + "\nc"),
            (std::vector<std::string>{"a.png", "b.png", "c"}));
  EXPECT_TRUE(StartupPictures::parse("").empty());
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "p" + std::to_string(i) + "\n";
  const auto names = StartupPictures::parse(many);
  ASSERT_EQ(names.size(), StartupPictures::kMaxNames);
  EXPECT_EQ(names.front(), "p0");
}

TEST(StartupPicturesTest, DecodesTheListedPicturesAndRecordsWhatWasAskedFor) {
  fs::create_directories("start-bundle/images");
  writePicture("start-bundle/images/splash.png", Color::red());
  writePicture("start-bundle/images/guide.png", Color::green());
  writePicture("start-bundle/images/tab.png", Color::blue());
  const std::string list = "StartupPictures.txt";
  ASSERT_EQ(pf::core::writeFileAtomically(list, "splash.png\nguide.png\nno-such.png\n../outside.png\n"), 0);

  NamedImageCache cache("start-bundle");
  StartupPictures pictures(cache, list);
  pictures.start();
  pictures.wait();
  EXPECT_EQ(pictures.listed(), (std::vector<std::string>{"splash.png", "guide.png", "no-such.png", "../outside.png"}));
  EXPECT_TRUE(cache.names().empty());  // decoded, not yet asked for
  // The start asks for the splash (decoded ahead) and a tab picture (not in
  // the list); the guide is not shown this time.
  auto splash = cache.imageNamed("splash.png");
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash->pixelColor(0, 0), Color::red());
  ASSERT_TRUE(cache.imageNamed("tab.png"));
  ASSERT_TRUE(pictures.record());
  EXPECT_EQ(readText(list), "splash.png\ntab.png\n");
  EXPECT_EQ(cache.imageNamed("splash.png"), splash);  // what was asked for is kept as it was
  // The same pictures asked for again: the file is not written again.
  fs::remove(list);
  ASSERT_TRUE(pictures.record());
  EXPECT_FALSE(fs::exists(list));
}

TEST(StartupPicturesTest, NoListNoThreadAndAStopEndsTheDecoding) {
  NamedImageCache cache("start-bundle-none");
  {
    StartupPictures none(cache, "missing-list.txt");
    none.start();
    EXPECT_TRUE(none.listed().empty());
  }
  fs::create_directories("stop-bundle");
  std::string text;
  for (int i = 0; i < 40; ++i) {
    writePicture("stop-bundle/p" + std::to_string(i) + ".png", Color::red());
    text += "p" + std::to_string(i) + ".png\n";
  }
  ASSERT_EQ(pf::core::writeFileAtomically("stop-list.txt", text), 0);
  NamedImageCache stopCache("stop-bundle");
  StartupPictures pictures(stopCache, "stop-list.txt");
  pictures.start();
  pictures.stop();  // returns once the thread has ended, wherever it was
  pictures.stop();  // and again: nothing left to stop
  EXPECT_EQ(pictures.listed().size(), 40u);
}

TEST(StartupPicturesTest, AFirstStartReadsTheBundleListAndRecordsItsOwn) {
  fs::create_directories("first-bundle/images");
  writePicture("first-bundle/images/login.png", Color::red());
  writePicture("first-bundle/images/guide.png", Color::green());
  ASSERT_EQ(pf::core::writeFileAtomically("first-bundle/StartupPictures.txt", "guide.png\n"), 0);
  const std::string own = "first-home-list.txt";
  fs::remove(own);
  NamedImageCache cache("first-bundle");
  {
    StartupPictures pictures(cache, own, {}, "first-bundle/StartupPictures.txt");
    pictures.start();
    pictures.wait();
    EXPECT_EQ(pictures.listed(), (std::vector<std::string>{"guide.png"}));
    ASSERT_TRUE(cache.imageNamed("login.png"));
    ASSERT_TRUE(pictures.record());
  }
  EXPECT_EQ(readText(own), "login.png\n");
  // Later starts read their own list, not the bundle's.
  StartupPictures later(cache, own, {}, "first-bundle/StartupPictures.txt");
  later.start();
  later.wait();
  EXPECT_EQ(later.listed(), (std::vector<std::string>{"login.png"}));
}

TEST(StartupPicturesTest, OtherWorkRunsOnTheThreadEvenWithoutAList) {
  NamedImageCache cache("no-bundle-here");
  std::atomic<int> runs{0};
  StartupPictures pictures(cache, "no-list-here.txt", [&] { ++runs; });
  pictures.start();
  pictures.wait();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_TRUE(pictures.listed().empty());
}

}  // namespace
