#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "no_room.h"
#include "pf/core/AtomicFile.h"

using namespace pf::core;

namespace {

std::vector<std::string> copyFolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned copyModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// More than one read's worth, and no run of one byte, so a lost or repeated
// chunk shows.
std::string patterned(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + i / 65536) & 0xFF);
  return out;
}

std::vector<std::string>* gSeenTemporaries = nullptr;
void noteTemporary(const char* path) {
  if (gSeenTemporaries) gSeenTemporaries->push_back(std::filesystem::path(path).filename().string());
}

}  // namespace

// The copy replaces the file whole, with the mode asked for, through a
// temporary file named as the atomic writes name theirs, and leaves nothing
// else beside it.
TEST(CopyFileAtomically, ReplacesTheDestinationWithTheWholeCopy) {
  TempDir dir;
  const std::string from = dir / "clip.mov";
  const std::string to = dir / "out/7.mov";
  const std::string bytes = patterned(200 * 1024 + 17);
  ASSERT_EQ(writeFileAtomically(from, bytes), 0);
  std::filesystem::create_directories(dir / "out");
  ASSERT_EQ(writeFileAtomically(to, "an older copy"), 0);

  std::vector<std::string> seen;
  gSeenTemporaries = &seen;
  setAtomicWriteHookForTesting(noteTemporary);
  bool sourceNotOpened = true;
  const int error = copyFileAtomically(from, to, 0600, &sourceNotOpened);
  setAtomicWriteHookForTesting(nullptr);
  gSeenTemporaries = nullptr;

  EXPECT_EQ(error, 0);
  EXPECT_FALSE(sourceNotOpened);
  EXPECT_TRUE(readWholeFile(to) == bytes);
  EXPECT_EQ(copyModeOf(to), 0600u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rfind(".7.mov.tmp-", 0), 0u) << seen[0];
  EXPECT_EQ(copyFolderEntries(dir / "out"), std::vector<std::string>{"7.mov"});

  // An empty source makes an empty copy.
  ASSERT_EQ(writeFileAtomically(from, ""), 0);
  EXPECT_EQ(copyFileAtomically(from, to), 0);
  EXPECT_EQ(readWholeFile(to), std::string());
  EXPECT_EQ(copyModeOf(to), 0644u);
}

// A copy that fails says why, keeps the destination as it was (or absent),
// and leaves no temporary file; only a source that cannot be opened is told
// as such.
TEST(CopyFileAtomically, AFailedCopyKeepsTheOldDestinationAndSaysWhy) {
  struct Case {
    const char* what;
    bool sourceMissing;
    bool folderMissing;
    bool noRoom;
  };
  const std::string bytes = patterned(64 * 1024 + 5);
  for (const Case c : {Case{"source missing", true, false, false}, Case{"destination folder missing", false, true, false},
                       Case{"no room", false, false, true}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string from = dir / "clip.mov";
    const std::string folder = dir / "out";
    const std::string to = folder + "/7.mov";
    if (!c.sourceMissing) ASSERT_EQ(writeFileAtomically(from, bytes), 0);
    if (!c.folderMissing) {
      std::filesystem::create_directories(folder);
      ASSERT_EQ(writeFileAtomically(to, "the old copy"), 0);
    }
    bool sourceNotOpened = !c.sourceMissing;
    int error = 0;
    {
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      if (!c.noRoom) full.makeRoom();
      error = copyFileAtomically(from, to, 0644, &sourceNotOpened);
    }
    EXPECT_NE(error, 0);
    EXPECT_EQ(isNoRoomError(error), c.noRoom) << error;
    EXPECT_EQ(sourceNotOpened, c.sourceMissing);
    if (c.sourceMissing || c.folderMissing) EXPECT_EQ(error, ENOENT);
    if (c.folderMissing) {
      EXPECT_FALSE(std::filesystem::exists(folder));
    } else {
      EXPECT_EQ(readWholeFile(to), "the old copy");
      EXPECT_EQ(copyFolderEntries(folder), std::vector<std::string>{"7.mov"});
    }
  }
}
