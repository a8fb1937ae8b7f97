/*
 * Checks how the process finds its home folder, which folders it makes below it and what it
 * reports when one cannot be made. The home is state shared by the whole process, so a test sets
 * it with Paths::setHome and gives it back with std::nullopt, or leaves that to ScopedEnv, whose
 * destructor does it after restoring the variables. Steps that need a user without root's rights
 * run in the child process of a death test, so the dropped rights do not reach later tests.
 */
#include "pf/core/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "TempDir.h"

using namespace pf::core;

namespace {

// Asks only that group and others have no bits at all: 0700 passes, while 0750 fails because 0750
// & 077 leaves 050. A missing path gives false, so the same call also shows that a folder was not
// made yet.
bool isPrivateFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 077) == 0;
}

// Sets or clears environment variables for one test and puts them back after.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    // Only the first change of a name saves the old value. HOME is set twice in one test below,
    // and saving again would put the test's own value back at the end.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // Nullopt marks a variable that was not set, which the destructor unsets again; one that was
      // set but empty comes back as empty. The text is copied because setenv may invalidate the
      // pointer from getenv.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    // Comes after the loop, so that a home looked up from now on sees the restored variables.
    Paths::setHome(std::nullopt);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST(Paths, FoldersUnderTheHomeAreMadeOnDemand) {
  TempDir dir;
  const std::string home = dir / "home";
  // The trailing slash must be dropped, otherwise the joined paths below would hold a double
  // slash.
  Paths::setHome(home + "/");
  EXPECT_EQ(Paths::home(), home);
  EXPECT_EQ(Paths::caches(), home + "/Library/Caches");
  EXPECT_TRUE(isPrivateFolder(home + "/Library/Caches"));
  // The parent made on the way to Library/Caches has to be as private as the folder that was asked
  // for.
  EXPECT_TRUE(isPrivateFolder(home + "/Library"));
  EXPECT_FALSE(isPrivateFolder(home + "/Documents"));  // not asked for yet
  EXPECT_EQ(Paths::documents(), home + "/Documents");
  EXPECT_EQ(Paths::library(), home + "/Library");
  EXPECT_EQ(Paths::tmp(), home + "/tmp");
  for (const char* sub : {"/Documents", "/tmp"}) EXPECT_TRUE(isPrivateFolder(home + sub)) << sub;
  Paths::setHome(std::nullopt);
}

TEST(Paths, EveryRepointingOfTheHomeIsCounted) {
  TempDir dir;
  // The counter runs for the whole process and earlier tests move it, so only differences from
  // this value mean anything.
  const std::uint64_t before = Paths::homeGeneration();
  (void)Paths::caches();
  EXPECT_EQ(Paths::homeGeneration(), before) << "asking changes nothing";
  Paths::setHome(dir / "a");
  EXPECT_EQ(Paths::homeGeneration(), before + 1);
  // Giving up a home counts as a repointing too.
  Paths::setHome(std::nullopt);
  EXPECT_EQ(Paths::homeGeneration(), before + 2);
}

TEST(Paths, HomeComesFromTheEnvironment) {
  TempDir dir;
  struct Case {
    const char* nrHome;
    const char* xdg;
    const char* userHome;
    std::string expected;
  };
  // These strings must outlive the table, which keeps only pointers into a, x and u.
  const std::string a = dir / "a", x = dir / "x", u = dir / "u";
  // NR_HOME wins and is used as it stands; XDG_DATA_HOME and then HOME get the program's folder
  // appended. Empty counts as unset for NR_HOME, and a relative XDG_DATA_HOME is passed over in
  // favour of HOME.
  const Case cases[] = {
      {a.c_str(), x.c_str(), u.c_str(), a},
      {"", x.c_str(), u.c_str(), x + "/microblog-pad"},
      {nullptr, x.c_str(), u.c_str(), x + "/microblog-pad"},
      {nullptr, nullptr, u.c_str(), u + "/.local/share/microblog-pad"},
      {nullptr, "relative/ignored", u.c_str(), u + "/.local/share/microblog-pad"},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    env.set("NR_HOME", c.nrHome);
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.userHome);
    Paths::setHome(std::nullopt);
    EXPECT_EQ(Paths::home(), c.expected);
    EXPECT_TRUE(isPrivateFolder(c.expected));
  }
}

TEST(Paths, RelativeHomeIsFixedWhenFirstRead) {
  TempDir dir;
  char cwd[4096];
  ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
  // The working folder belongs to the whole process, hence the saved cwd, which is restored inside
  // the block.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  {
    ScopedEnv env;
    env.set("NR_HOME", "rel/home");
    Paths::setHome(std::nullopt);
    // Read while the test folder is the current one. After the chdir back, documents() must still
    // lie under it, which shows the relative path was resolved once and not on each call.
    const std::string home = Paths::home();
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(home, dir.path() + "/rel/home");
    EXPECT_EQ(Paths::documents(), dir.path() + "/rel/home/Documents");
  }
}

namespace {

// Copies the folder at once, since getpwuid may reuse its buffer on the next call.
std::optional<std::string> passwordHome() {
  const passwd* pw = ::getpwuid(::getuid());
  if (!pw || !pw->pw_dir) return std::nullopt;
  return std::string(pw->pw_dir);
}

}  // namespace

TEST(Paths, AnEmptyHomeIsTakenFromThePasswordDatabase) {
  const auto userHome = passwordHome();
  if (!userHome || userHome->empty() || userHome->front() != '/') GTEST_SKIP() << "this user has no home entry";
  ScopedEnv env;
  env.set("NR_HOME", nullptr);
  env.set("XDG_DATA_HOME", nullptr);
  // The cast gives both elements the type const char*; with a bare nullptr the list would have no
  // common type to deduce.
  for (const char* home : {"", static_cast<const char*>(nullptr)}) {
    env.set("HOME", home);
    Paths::setHome(std::nullopt);
    // Only located: nothing is created in the real home folder.
    EXPECT_EQ(Paths::locateHome(), std::filesystem::path(*userHome + "/.local/share/microblog-pad").lexically_normal().string());
  }
}

TEST(PathsDeathTest, WithoutAnyHomeTheProgramRefusesToStart) {
  // Only root can switch to another user id with setuid.
  if (::geteuid() != 0) GTEST_SKIP() << "needs to become a user without a password entry";
  uid_t stranger = 61000;
  while (::getpwuid(stranger) && stranger < 65000) ++stranger;
  // The search gives up at 65000 even if that id is taken, so the result is checked here.
  ASSERT_EQ(::getpwuid(stranger), nullptr);
  ScopedEnv env;
  env.set("NR_HOME", nullptr);
  env.set("XDG_DATA_HOME", nullptr);
  env.set("HOME", "");
  Paths::setHome(std::nullopt);
  // The child's exit codes tell the failures apart: 1 if the user could not be changed, 2 if a
  // home was still found, 0 if documents() returned. Only kNoHomeExitCode together with the
  // message passes.
  EXPECT_EXIT(
      {
        if (::setuid(stranger) != 0) std::_Exit(1);
        if (Paths::locateHome()) std::_Exit(2);
        Paths::documents();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(Paths::kNoHomeExitCode), "No home folder: HOME is empty");
}

TEST(Paths, PrepareHomeMakesEveryFolderAndFindsOneThatCannotBeWritten) {
  TempDir dir;
  const std::string home = dir / "fresh";
  Paths::setHome(home);
  EXPECT_EQ(Paths::prepareHome(), std::nullopt);
  // The empty entry stands for the home itself.
  for (const char* sub : {"", "/Documents", "/Library", "/Library/Caches", "/tmp"})
    EXPECT_TRUE(isPrivateFolder(home + sub)) << sub;
  // No test file is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(home + "/Documents"));

  // A home under a plain file: no folder can be made there, whoever runs it.
  { std::ofstream(dir / "file") << "x"; }
  Paths::setHome(dir / "file/home");
  const auto problem = Paths::prepareHome();
  ASSERT_TRUE(problem);
  // The message is the path that failed, a colon and the system's text for the error.
  EXPECT_EQ(*problem, dir / "file/home: Not a directory");

  // Documents taken by a file: named as the folder that is wrong.
  const std::string taken = dir / "taken";
  std::filesystem::create_directories(taken);
  { std::ofstream(taken + "/Documents") << "x"; }
  Paths::setHome(taken);
  EXPECT_EQ(Paths::prepareHome(), taken + "/Documents: Not a directory");
  Paths::setHome(std::nullopt);
}

TEST(Paths, PrepareHomeFindsAFolderWithoutWriteAccess) {
  TempDir dir;
  const std::string home = dir / "locked";
  std::filesystem::create_directories(home);
  // 0555 lets a user list and enter the folder but make nothing in it.
  ASSERT_EQ(::chmod(home.c_str(), 0555), 0);
  Paths::setHome(home);
  // The super-user writes whatever the mode bits say: the check runs as an
  // ordinary user then, in a child process.
  const uid_t nobody = 65534;
  // After giving up root the child still has to pass through the outer folder to reach the locked
  // one.
  if (::geteuid() == 0) { ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0); }
  // Both parts must hold: exit code 3 for a reported problem, and the text on stderr that names
  // the locked folder.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::setuid(nobody) != 0) std::_Exit(1);
        const auto problem = Paths::prepareHome();
        std::fprintf(stderr, "%s\n", problem ? problem->c_str() : "writable");
        std::_Exit(problem ? 3 : 0);
      },
      ::testing::ExitedWithCode(3), "locked: Permission denied");
  ::chmod(home.c_str(), 0700);
  Paths::setHome(std::nullopt);
}
