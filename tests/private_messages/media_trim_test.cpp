// The trim of the private-message media folders: the threshold, the 50
// smallest regular files kept, sub-folders and links left alone, and the
// pictures of messages still waiting for a send spared.

#include <filesystem>
#include <fstream>

#include "PrivateMessageTestSupport.h"
#include "foundation/NSPathEx.h"
#include "pf/gfx/Image.h"
#include "private_messages/NRPrivateMessageMediaCacheManager.h"

namespace pm_test {
namespace {

namespace fs = std::filesystem;
using Trim = NRPrivateMessageMediaCacheManager;

void writeFile(const fs::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << std::string(size, 'x');
}

// Fills the folder with `count` files of sizes 1..count bytes, in mixed order.
void fill(const fs::path& folder, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Because 37 shares no factor with the counts used here (90, 100, 101), each size from 1 to
    // count comes up once. With 100 files, i = 0, 1, 2, 3 give 1, 38, 75, 12. A multiple of 37
    // would repeat sizes and break the comparisons with range().
    const std::size_t size = (i * 37) % count + 1;
    writeFile(folder / ("f" + std::to_string(i) + ".png"), size);
  }
}

// The type is taken from the link itself, not its target, so links are left out. Sorting is needed
// because a directory is read in no fixed order.
std::vector<std::uintmax_t> regularSizes(const fs::path& folder) {
  std::vector<std::uintmax_t> sizes;
  for (const auto& e : fs::directory_iterator(folder))
    if (fs::is_regular_file(e.symlink_status())) sizes.push_back(fs::file_size(e.path()));
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// Both ends are included: range(1, 50) has fifty sizes.
std::vector<std::uintmax_t> range(std::uintmax_t from, std::uintmax_t to) {
  std::vector<std::uintmax_t> out;
  for (auto i = from; i <= to; ++i) out.push_back(i);
  return out;
}

// The tests count paths exactly, so both folders are emptied before each test, and removed after
// it while the base fixture is still set up.
class MediaTrimTest : public PrivateMessageTest {
 protected:
  void SetUp() override {
    PrivateMessageTest::SetUp();
    for (auto type : {Trim::kPictureFolder, Trim::kVoiceFolder}) {
      fs::remove_all(Trim::folderPath(type));
      fs::create_directories(Trim::folderPath(type));
    }
  }
  void TearDown() override {
    for (auto type : {Trim::kPictureFolder, Trim::kVoiceFolder}) fs::remove_all(Trim::folderPath(type));
    PrivateMessageTest::TearDown();
  }
};

TEST_F(MediaTrimTest, AFolderAboveOneHundredPathsKeepsItsFiftySmallestFiles) {
  struct Case {
    std::int32_t type;
    std::size_t files;
    bool trimmed;
  };
  // 100 and 101 files stand on either side of the threshold: exactly 100 paths must be left whole.
  for (const Case& c : {Case{Trim::kPictureFolder, 100, false}, Case{Trim::kPictureFolder, 101, true},
                        Case{Trim::kVoiceFolder, 100, false}, Case{Trim::kVoiceFolder, 101, true}}) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.files));
    const fs::path folder = Trim::folderPath(c.type);
    fs::remove_all(folder);
    fs::create_directories(folder);
    fill(folder, c.files);
    EXPECT_EQ(Trim::isNeedCleanCache(c.type), c.trimmed);
    Trim::shareInstance()->executeCleanupLocalCache({});
    EXPECT_EQ(regularSizes(folder), c.trimmed ? range(1, 50) : range(1, c.files));
  }
}

TEST_F(MediaTrimTest, SubFoldersCountButOnlyRegularFilesAreDeleted) {
  const fs::path folder = Trim::folderPath(Trim::kPictureFolder);
  fill(folder, 90);
  fs::create_directories(folder / "sub");
  // These ten paths matter to the count: without them the folder would have 92, below the
  // threshold, instead of 102.
  for (int i = 0; i < 10; ++i) writeFile(folder / "sub" / ("s" + std::to_string(i)), 5000);
  const fs::path outside = fs::path(NSPathEx::privateMsgAudioPath()) / "big.amr";
  // The target is far larger than the other files, so a trim that judged the link by its target
  // would pick it for deletion first.
  writeFile(outside, 100000);
  fs::create_symlink(outside, folder / "link.png");
  // 90 files + the sub-folder + its 10 files + the link.
  ASSERT_TRUE(Trim::isNeedCleanCache(Trim::kPictureFolder));
  Trim::cleanMediaCache(Trim::kPictureFolder);
  EXPECT_EQ(regularSizes(folder), range(1, 50));
  EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 10);
}

TEST_F(MediaTrimTest, PicturesOfMessagesWaitingForASendAreSpared) {
  // A picture whose upload failed waits for a resend; its file is the largest.
  auto s = openConversation({});
  uploads_.enqueue(CommandReply::answer(AnswerPacket().iRet(101)));
  pf::gfx::Image::Pixels pixels(128 * 128);
  std::uint32_t seed = 7;
  // Noise compresses badly, which keeps the picture file larger than the 101-byte filler; the top
  // byte keeps every pixel opaque.
  for (auto& p : pixels) p = 0xff000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
  s->sendImagePrivateMessage(pf::gfx::Image::create(128, 128, std::move(pixels), false));
  auto record = s->getPrivateMessageByIndex(0);
  ASSERT_TRUE(waitFor([&] { return record->msgState() == 4; }));
  const fs::path picture = NRPrivateMessageSessionManage::pictureFilePath(record->serialId());
  ASSERT_TRUE(fs::exists(picture));

  const fs::path folder = Trim::folderPath(Trim::kPictureFolder);
  fill(folder, 101);
  ASSERT_GT(fs::file_size(picture), 101u);
  Trim::shareInstance()->cleanupMediaLocalCache();
  // The trim must have finished before the folder is read.
  Trim::shareInstance()->waitForTrims();
  EXPECT_TRUE(fs::exists(picture));
  auto sizes = regularSizes(folder);
  // The spared picture comes on top of the fifty smallest files, not in place of one; being the
  // largest, it is last after sorting.
  ASSERT_EQ(sizes.size(), 51u);
  sizes.pop_back();  // the spared picture
  EXPECT_EQ(sizes, range(1, 50));

  // Once sent, it is no longer spared.
  record->setMsgState(3);
  // The first trim left fifty fillers, so the same names are written again to get back above the
  // threshold. The picture is still the largest file, and now goes.
  fill(folder, 101);
  Trim::shareInstance()->cleanupMediaLocalCache();
  Trim::shareInstance()->waitForTrims();
  EXPECT_FALSE(fs::exists(picture));
}

}  // namespace
}  // namespace pm_test
