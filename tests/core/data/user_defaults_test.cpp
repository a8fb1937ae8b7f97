/*
 * Checks a store of settings that keeps its values in memory and writes them to a property list
 * file, on synchronize or at the latest when the object is destroyed. The tests open a second
 * object on the same path to see what really reached the disk, beside what the first one holds in
 * memory. Writes go to a temporary file that is then renamed, and the tests break that path by
 * killing the writer, by taking away the room and by putting a folder in the way, to show that the
 * stored file stays whole.
 */
#include "pf/core/UserDefaults.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TempDir.h"
#include "no_room.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Paths.h"

using namespace pf::core;

namespace {

// Lists hidden names as well, so a temporary file that starts with a dot shows up. The order is
// whatever readdir gives, and a folder that cannot be opened yields an empty list.
std::vector<std::string> folderEntries(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") out.push_back(n);
    }
    ::closedir(d);
  }
  return out;
}

}  // namespace

TEST(UserDefaults, SurvivesARestart) {
  TempDir dir;
  const std::string path = dir / "defaults.plist";
  {
    // The inner block ends this object before the next one opens the file, so the values below can
    // only come from disk.
    UserDefaults d(path);
    EXPECT_TRUE(d.setObject(Value("北京"), "city"));
    d.setInteger(std::numeric_limits<std::int64_t>::min(), "big");
    d.setObject(Value(std::numeric_limits<std::uint64_t>::max()), "ubig");
    d.setBool(true, "flag");
    d.setDouble(2.5, "ratio");
    d.setObject(Value(Array{Value("a"), Value(1)}), "list");
    d.setObject(Value(Dictionary{{"faceurl", Value("http://x/y.png")}}), "10001_userInfo");
    d.setObject(Value(Bytes{0, 1, 2}), "blob");
    d.setObject(Value(Date{1299215167}), "when");
    d.setObject(Value(std::string()), "empty");
    EXPECT_TRUE(d.synchronize());
  }
  UserDefaults d(path);
  EXPECT_EQ(d.stringForKey("city"), "北京");
  EXPECT_EQ(d.integerForKey("big"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(d.objectForKey("ubig").toUInt64(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(d.boolForKey("flag"));
  EXPECT_EQ(d.doubleForKey("ratio"), 2.5);
  EXPECT_EQ(d.arrayForKey("list"), (Array{Value("a"), Value(1)}));
  EXPECT_EQ(*(*d.dictionaryForKey("10001_userInfo"))["faceurl"].string(), "http://x/y.png");
  EXPECT_EQ(d.dataForKey("blob"), (Bytes{0, 1, 2}));
  EXPECT_EQ(*d.objectForKey("when").date(), Date{1299215167});
  // Present but empty differs from absent.
  EXPECT_EQ(d.stringForKey("empty"), std::string());
  EXPECT_EQ(d.stringForKey("absent"), std::nullopt);
  EXPECT_TRUE(d.objectForKey("absent").isNull());
  // Ten keys were set; asking for the absent one must not add an eleventh.
  EXPECT_EQ(d.dictionaryRepresentation().size(), 10u);
}

TEST(UserDefaults, ChangesNotSynchronisedAreWrittenAtTheEnd) {
  TempDir dir;
  const std::string path = dir / "defaults.plist";
  {
    UserDefaults d(path);
    // No synchronize follows: the destructor at the end of the block has to write the change.
    d.setInteger(7, "KeyForSerialNumber");
  }
  EXPECT_EQ(UserDefaults(path).integerForKey("KeyForSerialNumber"), 7);
}

TEST(UserDefaults, TypedReadsConvert) {
  TempDir dir;
  UserDefaults d(dir / "defaults.plist");
  d.setObject(Value("42abc"), "numText");
  d.setObject(Value("YES"), "yesText");
  d.setObject(Value("no"), "noText");
  d.setObject(Value(" 3.75"), "realText");
  d.setObject(Value(12), "int");
  d.setObject(Value(2.5), "real");
  d.setObject(Value(Array{}), "list");
  struct Case {
    const char* key;
    std::int64_t integer;
    bool flag;
    double real;
    std::optional<std::string> text;
  };
  // Text is read as far as it makes a number: "42abc" gives 42, and " 3.75" gives 3.75 as a real
  // and 3 as an integer. Numbers turn into text, but a list does not and reads as zero, false and
  // no text, just like a key that is absent.
  const Case cases[] = {
      {"numText", 42, true, 42, "42abc"},
      {"yesText", 0, true, 0, "YES"},
      {"noText", 0, false, 0, "no"},
      {"realText", 3, true, 3.75, " 3.75"},
      {"int", 12, true, 12, "12"},
      {"real", 2, true, 2.5, "2.5"},
      {"list", 0, false, 0, std::nullopt},
      {"absent", 0, false, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.integerForKey(c.key), c.integer) << c.key;
    EXPECT_EQ(d.boolForKey(c.key), c.flag) << c.key;
    EXPECT_EQ(d.doubleForKey(c.key), c.real) << c.key;
    EXPECT_EQ(d.stringForKey(c.key), c.text) << c.key;
  }
  // A single value is not wrapped into an array, nor a number turned into bytes.
  EXPECT_EQ(d.arrayForKey("int"), std::nullopt);
  EXPECT_EQ(d.dataForKey("int"), std::nullopt);
}

TEST(UserDefaults, RemoveAndRefusedValues) {
  struct Thing : Object {};
  TempDir dir;
  const std::string path = dir / "defaults.plist";
  UserDefaults d(path);
  d.setObject(Value("kept"), "a");
  d.setObject(Value("gone"), "b");
  d.setObject(Value("also gone"), "c");

  // A refused value returns false and leaves the stored one alone, which the check for "kept"
  // confirms after three attempts.
  EXPECT_FALSE(d.setObject(Value(std::make_shared<Thing>()), "a"));
  // Null is refused inside an array, although a bare null is accepted and removes the key.
  EXPECT_FALSE(d.setObject(Value(Array{Value()}), "a"));
  EXPECT_FALSE(d.setObject(Value(std::string("\xFF")), "a"));
  EXPECT_EQ(d.stringForKey("a"), "kept");

  d.removeObjectForKey("b");
  EXPECT_TRUE(d.setObject(Value(), "c"));  // null removes
  // Removing a key that was never set must not disturb the write that follows.
  d.removeObjectForKey("never there");
  ASSERT_TRUE(d.synchronize());

  UserDefaults reopened(path);
  EXPECT_EQ(reopened.dictionaryRepresentation(), (Dictionary{{"a", Value("kept")}}));
}

TEST(UserDefaults, FileIsPrivateAndADamagedOneIsReplaced) {
  TempDir dir;
  const std::string path = dir / "defaults.plist";
  // The text stops inside the dict, and 0644 lets others read the file.
  ASSERT_EQ(writeFileInPlace(path, "<plist version=\"1.0\"><dict><key>x</key>", 0644), 0);
  UserDefaults d(path);
  // A file that cannot be parsed counts as empty, so the program can still start and save.
  EXPECT_TRUE(d.dictionaryRepresentation().empty());
  // False is stored as a value of its own; comparing the object later tells it from a missing key,
  // for which boolForKey would also say false.
  d.setBool(false, "x");
  ASSERT_TRUE(d.synchronize());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The rewrite must not take over the wider 0644 of the file it replaces.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(UserDefaults(path).objectForKey("x"), Value(false));
}

TEST(UserDefaults, AWriteKilledHalfwayLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir / "defaults.plist";
  {
    UserDefaults d(path);
    d.setObject(Value("old"), "session");
    ASSERT_TRUE(d.synchronize());
  }

  // The write hook is set after the fork and so exists only in the child; the parent's own writes
  // later in the test go through.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The temporary file is complete and synced; die before the rename.
    setAtomicWriteHookForTesting([](const char*) { ::raise(SIGKILL); });
    UserDefaults d(path);
    d.setObject(Value("new"), "session");
    d.setObject(Value(std::string(100000, 'x')), "bulk");
    d.synchronize();
    ::_exit(3);  // only reached if the hook did not run
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Tells death by the hook's signal from a normal end with code 3, which would mean that the hook
  // never ran.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  // The dead writer's temporary file is still there; readers ignore it.
  auto entries = folderEntries(dir.path());
  // One entry is the stored file and the other the temporary one.
  EXPECT_EQ(entries.size(), 2u);
  bool sawTemporary = false;
  // With a start position of 0, rfind can match only at the beginning, so this is a test for the
  // prefix.
  for (const auto& e : entries) sawTemporary = sawTemporary || e.rfind(".defaults.plist.tmp-", 0) == 0;
  EXPECT_TRUE(sawTemporary);

  UserDefaults d(path);
  EXPECT_EQ(d.stringForKey("session"), "old");
  // Neither change of the dead writer may show: both were in the file that was never renamed.
  EXPECT_TRUE(d.objectForKey("bulk").isNull());

  // The next write goes through.
  d.setObject(Value("newer"), "session");
  ASSERT_TRUE(d.synchronize());
  EXPECT_EQ(UserDefaults(path).stringForKey("session"), "newer");
}

// A write that finds no room (or no place: a folder where the file goes)
// fails with the system's reason, keeps the stored file whole and the change
// in memory, and goes out with the next write once there is room; the reason
// clears with that write.
TEST(UserDefaults, AWriteWithNoRoomSaysWhyAndGoesOutOnceThereIsRoom) {
  struct Case {
    const char* what;
    bool noRoom;
  };
  // Both cases take the same path and differ only in the cause, which isNoRoomError has to tell
  // apart.
  for (const Case c : {Case{"no room", true}, Case{"a folder in the way", false}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "defaults.plist";
    UserDefaults d(path);
    d.setObject(Value("on"), "sound");
    // Starts at -1, so that 0 after the write proves the call set it.
    int error = -1;
    ASSERT_TRUE(d.synchronize(&error));
    EXPECT_EQ(error, 0);
    // These two changes stay in memory only, waiting for the write that is made to fail.
    d.setObject(Value("off"), "sound");
    d.setInteger(3, "TextFontSize");
    {
      nr_test::NoRoom full;
      ASSERT_TRUE(full.ok());
      // The shortage is made for both cases but lifted at once here, so only the folder can cause
      // the failure.
      if (!c.noRoom) full.makeRoom();
      const std::string aside = path + ".aside";
      if (!c.noRoom) {
        // The good file is moved aside and a folder takes its name. A rename cannot put a plain
        // file over a folder, so the write fails though there is room.
        ASSERT_EQ(::rename(path.c_str(), aside.c_str()), 0);
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((path + "/in").c_str(), 0700), 0);
      }
      EXPECT_FALSE(d.synchronize(&error));
      EXPECT_EQ(isNoRoomError(error), c.noRoom) << error;
      EXPECT_NE(error, 0);
      if (!c.noRoom) {
        // The inner folder goes first because rmdir removes only empty ones; then the stored file
        // gets its name back for the checks below.
        ASSERT_EQ(::rmdir((path + "/in").c_str()), 0);
        ASSERT_EQ(::rmdir(path.c_str()), 0);
        ASSERT_EQ(::rename(aside.c_str(), path.c_str()), 0);
      }
    }
    // Nothing half written beside the file, and the file as it was.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"defaults.plist"});
    // The disk still has the old value while the object already answers with the new one.
    EXPECT_EQ(UserDefaults(path).stringForKey("sound"), "on");
    EXPECT_EQ(d.stringForKey("sound"), "off");
    // Nothing was set since the failure, so this passes on to the file only if the failed write
    // left its changes marked as unsaved.
    ASSERT_TRUE(d.synchronize(&error));
    EXPECT_EQ(error, 0);
    UserDefaults reread(path);
    EXPECT_EQ(reread.stringForKey("sound"), "off");
    EXPECT_EQ(reread.integerForKey("TextFontSize"), 3);
  }
}

TEST(UserDefaults, ManyThreadsWriteAndSynchronise) {
  TempDir dir;
  const std::string path = dir / "defaults.plist";
  {
    UserDefaults d(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      // The number t is captured by value since the loop goes on changing it, while d is shared by
      // reference and must outlive the threads, which the joins ensure.
      threads.emplace_back([&d, t] {
        for (int i = 0; i < 150; ++i) {
          // The thread number in the key keeps threads off each other's entries, so each can
          // expect to read back exactly what it wrote.
          const std::string key = std::to_string(t) + "_" + std::to_string(i);
          d.setInteger(i, key);
          EXPECT_EQ(d.integerForKey(key), i);
          // True for 0, 25, 50, 75, 100 and 125: six writes by each thread while the others are
          // still changing values.
          if (i % 25 == 0) {
            EXPECT_TRUE(d.synchronize());
          }
        }
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(d.synchronize());
  }
  UserDefaults d(path);
  // 4 threads with 150 keys each make 600; a smaller count would mean that a change was lost
  // between threads.
  EXPECT_EQ(d.dictionaryRepresentation().size(), 600u);
  EXPECT_EQ(d.integerForKey("3_149"), 149);
}

TEST(UserDefaults, StandardInstanceLivesUnderTheHome) {
  TempDir dir;
  // The home is set before the reset, so that the shared instance made next takes its path from
  // it.
  Paths::setHome(dir.path());
  UserDefaults::resetStandardUserDefaults();
  auto shared = UserDefaults::standardUserDefaults();
  // Asking twice gives the same object, not a second one on the same file.
  EXPECT_EQ(shared, UserDefaults::standardUserDefaults());
  EXPECT_EQ(shared->path(), dir.path() + "/Library/Preferences/local.microblog.pad.plist");
  shared->setObject(Value("10001"), "currLoginUser");
  EXPECT_TRUE(shared->synchronize());
  EXPECT_EQ(UserDefaults(shared->path()).stringForKey("currLoginUser"), "10001");
  // This reference is dropped before the reset, so the instance is not kept alive after the home
  // changes and the test folder goes.
  shared.reset();
  UserDefaults::resetStandardUserDefaults();
  Paths::setHome(std::nullopt);
}
