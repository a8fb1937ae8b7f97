// A test binary started by hand, without a home named for it, runs in a
// scratch home of its own and leaves the user's data folder alone.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDir.h"
#include "pf/core/Paths.h"

extern char** environ;

namespace {

constexpr const char* kProbeReport = "NR_TEST_HOME_PROBE";

// Starts this binary again with only the probe below, the user's home at
// `userHome` and neither NR_HOME nor XDG_DATA_HOME; returns its exit status.
int runProbe(const std::string& userHome, const std::string& report, const std::string& output) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const bool dropped = std::strncmp(*e, "NR_HOME=", 8) == 0 || std::strncmp(*e, "XDG_DATA_HOME=", 14) == 0 ||
                         std::strncmp(*e, "HOME=", 5) == 0;
    if (!dropped) env.emplace_back(*e);
  }
  env.push_back("HOME=" + userHome);
  env.push_back(std::string(kProbeReport) + "=" + report);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=TestHomeProbe.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace

// Only when started by the test below: writes a file into its documents and
// tells where its home was.
TEST(TestHomeProbe, WritesIntoItsHome) {
  const char* report = std::getenv(kProbeReport);
  if (!report) GTEST_SKIP() << "run by ScratchHome";
  const std::string home = pf::core::Paths::home();
  std::ofstream(pf::core::Paths::documents() + "/written") << "x";
  std::ofstream(report) << home;
}

TEST(ScratchHome, ABinaryStartedWithoutAHomeWritesOnlyIntoAScratchFolder) {
  TempDir dir;
  const std::string user = dir / "user";
  std::filesystem::create_directories(user);
  const std::string report = dir / "report";
  ASSERT_EQ(runProbe(user, report, dir / "output"), 0);

  std::ifstream in(report);
  const std::string home((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(home.empty());
  EXPECT_NE(home.rfind(user, 0), 0u) << home << " lies in the user's home";
  EXPECT_FALSE(std::filesystem::exists(user + "/.local")) << "the user's data folder was written";
  // The scratch home goes once every test passed.
  EXPECT_FALSE(std::filesystem::exists(home)) << home;
}
