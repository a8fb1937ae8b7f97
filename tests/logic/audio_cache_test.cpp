// The voice-clip cache folder: paths named after the URL's digest, and the
// trim that leaves the folder alone up to its cap and deletes the smallest
// files first above it. Files are sparse, so their sizes cost no disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <set>

#include "logic/NRRichMediaManager.h"
#include "pf/core/Digest.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerQueue.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kMiB = 1024 * 1024;

class AudioCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NRRichMediaManager::setSharedManager(std::make_shared<NRRichMediaManager>());
    folder_ = NRRichMediaManager::audioFolder();
    fs::remove_all(folder_);
  }
  void TearDown() override {
    NRRichMediaManager::shareInstance()->waitForCleanup();
    NRRichMediaManager::setSharedManager(nullptr);
    fs::remove_all(folder_);
  }

  void file(const std::string& name, std::int64_t size) {
    fs::create_directories(folder_);
    std::ofstream(folder_ / name).put('x');
    fs::resize_file(folder_ / name, static_cast<std::uintmax_t>(size));
  }

  std::set<std::string> left() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.insert(e.path().filename().string());
    return names;
  }

  void trim() {
    auto m = NRRichMediaManager::shareInstance();
    m->cleanupLocalAudioIfNeed();
    m->waitForCleanup();
  }

  fs::path folder_;
};

TEST_F(AudioCacheTest, APathIsTheUrlDigestInTheCreatedFolder) {
  const std::string url = "http://audio.example/clip?id=1&x=../../etc";
  const auto path = NRRichMediaManager::shareInstance()->getAudioLocalFullPath(url);
  EXPECT_TRUE(fs::is_directory(folder_));
  EXPECT_EQ(fs::path(path).parent_path(), folder_);
  EXPECT_EQ(fs::path(path).filename().string(), pf::core::md5UpperHex(url) + ".amr");
  EXPECT_EQ(fs::path(folder_).parent_path().filename(), "Caches");
}

TEST_F(AudioCacheTest, TheFolderIsTrimmedSmallestFirstOnlyAboveItsCap) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::int64_t>> files;
    std::set<std::string> kept;
  };
  const Case cases[] = {
      {"exactly at the cap", {{"a", 20 * kMiB}, {"b", 30 * kMiB}}, {"a", "b"}},
      {"well below the cap", {{"a", 1}, {"b", 2 * kMiB}}, {"a", "b"}},
      {"one byte over: the smallest goes", {{"a", 20 * kMiB}, {"b", 30 * kMiB - 1}, {"c", 2}}, {"a", "b"}},
      // 90 MiB, excess 40: 10 and 20 are short of it, so 60 goes too.
      {"small files first even when one large would do", {{"s", 10 * kMiB}, {"m", 20 * kMiB}, {"l", 60 * kMiB}}, {}},
      // 70 MiB, excess 20: 5 + 15 reach it exactly.
      {"stops as soon as the excess is met", {{"a", 5 * kMiB}, {"b", 15 * kMiB}, {"c", 25 * kMiB}, {"d", 25 * kMiB}},
       {"c", "d"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder_);
    for (const auto& [name, size] : c.files) file(name, size);
    trim();
    EXPECT_EQ(left(), c.kept) << c.what;
  }
}

TEST_F(AudioCacheTest, AMissingFolderEndsTheTrim) {
  trim();
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(AudioCacheTest, CancellingTheAudioDownloadsTellsNoOtherManager) {
  // Other managers end their own requests on "kAllRequestCancelled"; a cancel
  // of the audio queue alone must not reach them.
  std::vector<std::string> posted;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  auto previous = center.setPostHook([&posted](const pf::core::Notification& n) { posted.push_back(n.name); });
  NRRichMediaManager::shareInstance()->cancelAllRequest();
  center.setPostHook(previous);
  EXPECT_TRUE(std::find(posted.begin(), posted.end(), std::string(kAllRequestCancelled)) == posted.end());
  EXPECT_EQ(NRRichMediaManager::shareInstance()->richMediaQueue()->operationCount(), 0u);
}

}  // namespace
