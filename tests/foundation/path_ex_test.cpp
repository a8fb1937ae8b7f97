/*
 * Runs the path helpers of NSPathEx against real directories under a throwaway home. The fixture
 * points pf::core::Paths at a folder of its own before each test and resets it afterwards, so the
 * helpers and the tests' own paths meet in the same Library/Caches and Documents trees. The tests
 * lay out files there, call a static helper, and then judge it by its return value and by what is
 * left on disk. The home override is process-wide state, so these tests cannot run in parallel
 * threads of one process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/NSPathEx.h"
#include "pf/core/Paths.h"

namespace fs = std::filesystem;

namespace {

class PathExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that share a working directory out of each other's
    // files.
    home_ = fs::current_path() / ("pathex-home-" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left; remove_all accepts a path
    // that does not exist. The home folder itself is not created here.
    fs::remove_all(home_);
    pf::core::Paths::setHome(home_.string());
    caches_ = home_ / "Library" / "Caches";
    documents_ = home_ / "Documents";
  }
  void TearDown() override {
    pf::core::Paths::setHome(std::nullopt);
    fs::remove_all(home_);
  }
  static void writeFile(const fs::path& p, const std::string& text) {
    // An ofstream creates the file but not its folders, so the parents must come first. The
    // temporary stream closes at the end of its statement, so the text is on disk before the
    // caller goes on.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  static std::string readFile(const fs::path& p) {
    // A file that cannot be opened reads as an empty string, so comparing with non-empty text also
    // proves that the file exists.
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path home_, caches_, documents_;
};

TEST_F(PathExTest, FoldersLieUnderTheCachesFolderAndAreCreated) {
  EXPECT_EQ(NSPathEx::DocPath(), caches_.string());
  struct Case {
    std::string (*op)();
    const char* suffix;
  };
  const Case cases[] = {
      {&NSPathEx::draftImagePath, "/draftImage/"},
      {&NSPathEx::draftVideoPath, "/draftVideo/"},
      {&NSPathEx::tempVideoPath, "/draftVideo/temp/"},
      {&NSPathEx::privateMsgImagePath, "/privateMsgImage/"},
      {&NSPathEx::privateMsgAudioPath, "/privateMsgAudio/"},
  };
  for (const auto& c : cases) {
    const std::string path = c.op();
    EXPECT_EQ(path, caches_.string() + c.suffix);
    EXPECT_TRUE(fs::is_directory(path)) << path;
    // The second call meets a folder that already exists and must still give the same path.
    EXPECT_EQ(c.op(), path);
  }
}

TEST_F(PathExTest, TempVideoFolderComesWithItsParentAndRemovedFoldersReturn) {
  // Only the caches folder is made in advance, so tempVideoPath has to supply draftVideo before it
  // can make temp inside it.
  fs::create_directories(caches_);
  EXPECT_TRUE(fs::is_directory(NSPathEx::tempVideoPath()));
  fs::remove_all(caches_ / "draftImage");
  fs::remove_all(caches_ / "draftVideo");
  // The folders are gone again at this point, so a helper that remembered having created them
  // would fail here.
  EXPECT_TRUE(fs::is_directory(NSPathEx::draftImagePath()));
  EXPECT_TRUE(fs::is_directory(NSPathEx::tempVideoPath()));
}

TEST_F(PathExTest, CreatePathIfNeededLeavesWhatExistsAndMakesNoParents) {
  const fs::path file = home_ / "plain";
  // Writing the file also creates the home folder, which the last step of this test needs as an
  // existing parent.
  writeFile(file, "kept");
  NSPathEx::CreatePathIfNeeded(file.string());
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(readFile(file), "kept");

  const fs::path deep = home_ / "a" / "b";
  NSPathEx::CreatePathIfNeeded(deep.string());
  // Checks the upper level rather than a/b, which shows that neither of the two missing levels was
  // made.
  EXPECT_FALSE(fs::exists(home_ / "a"));

  NSPathEx::CreatePathIfNeeded((home_ / "a").string());
  EXPECT_TRUE(fs::is_directory(home_ / "a"));
}

TEST_F(PathExTest, MigrationWithoutOldFoldersAttemptsNothing) {
  EXPECT_FALSE(NSPathEx::dataMigration());
  // A file of the folder's name is no folder to move.
  writeFile(documents_ / "draftImage", "not a folder");
  EXPECT_FALSE(NSPathEx::dataMigration());
  EXPECT_TRUE(fs::is_regular_file(documents_ / "draftImage"));
  EXPECT_FALSE(fs::exists(caches_ / "draftImage"));
}

TEST_F(PathExTest, MigrationMovesBothDraftFoldersWithTheirContent) {
  writeFile(documents_ / "draftImage" / "7.png", "picture");
  writeFile(documents_ / "draftVideo" / "clip.mp4", "video");
  writeFile(documents_ / "draftVideo" / "temp" / "chunk", "recording");
  EXPECT_TRUE(NSPathEx::dataMigration());
  EXPECT_FALSE(fs::exists(documents_ / "draftImage"));
  EXPECT_FALSE(fs::exists(documents_ / "draftVideo"));
  EXPECT_EQ(readFile(caches_ / "draftImage" / "7.png"), "picture");
  EXPECT_EQ(readFile(caches_ / "draftVideo" / "clip.mp4"), "video");
  EXPECT_EQ(readFile(caches_ / "draftVideo" / "temp" / "chunk"), "recording");
  // Once moved, a second run has nothing to do.
  EXPECT_FALSE(NSPathEx::dataMigration());
}

TEST_F(PathExTest, MigrationIntoExistingFoldersMergesWithoutOverwriting) {
  // The new folders were already made (by an earlier draft) before the move.
  NSPathEx::draftImagePath();
  // Unlike the empty draftImage folder, this target already holds a file whose name also occurs in
  // the old folder. The differing texts show which copy survives.
  writeFile(caches_ / "draftVideo" / "same.mp4", "new video");
  writeFile(documents_ / "draftImage" / "1.png", "old picture");
  writeFile(documents_ / "draftVideo" / "old.mp4", "old video");
  writeFile(documents_ / "draftVideo" / "same.mp4", "old same");

  // The empty picture folder is replaced; the video folder is merged, and
  // the clashing entry stays behind, so the last move is not complete.
  EXPECT_FALSE(NSPathEx::dataMigration());
  EXPECT_EQ(readFile(caches_ / "draftImage" / "1.png"), "old picture");
  EXPECT_FALSE(fs::exists(documents_ / "draftImage"));
  EXPECT_EQ(readFile(caches_ / "draftVideo" / "old.mp4"), "old video");
  EXPECT_EQ(readFile(caches_ / "draftVideo" / "same.mp4"), "new video");
  EXPECT_EQ(readFile(documents_ / "draftVideo" / "same.mp4"), "old same");
}

TEST_F(PathExTest, MigrationResultIsThatOfTheLastMove) {
  writeFile(caches_ / "draftImage" / "1.png", "new");
  writeFile(documents_ / "draftImage" / "1.png", "old");  // clash: incomplete
  writeFile(documents_ / "draftVideo" / "v.mp4", "video");
  // The picture move clashes and the video move succeeds, giving true; the merge test above has
  // the opposite order and gives false. Together they rule out a result that combines both moves
  // with "and" or "or".
  EXPECT_TRUE(NSPathEx::dataMigration());
  EXPECT_EQ(readFile(caches_ / "draftVideo" / "v.mp4"), "video");
}

}  // namespace
