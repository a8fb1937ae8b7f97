#pragma once
// Running the crashing child program and finding the reports it leaves.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace crash_test {

struct ChildResult {
  int status = 0;
  pid_t pid = 0;
};

// Runs the child with its home folder at `home` and waits for it; its
// standard output goes to `output` when one is given.
inline ChildResult runChild(const std::filesystem::path& home, std::vector<std::string> args,
                            const std::filesystem::path& output = {}) {
  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) asan = std::string(*e) + ":";
    else if (std::strncmp(*e, "NR_HOME=", 8) != 0) env.emplace_back(*e);
  }
  env.push_back("NR_HOME=" + home.string());
  // The child replaces the address sanitizer's fault handlers with its own;
  // make sure the sanitizer lets it, whatever the caller's options say.
  env.push_back(asan + "allow_user_segv_handler=1");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), NR_CRASH_CHILD);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ChildResult result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!output.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int spawned = posix_spawn(&result.pid, NR_CRASH_CHILD, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  waitpid(result.pid, &result.status, 0);
  return result;
}

inline std::vector<std::filesystem::path> reportsIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("crash_", 0) == 0 && entry.path().extension() == ".log") found.push_back(entry.path());
  }
  return found;
}

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder for the running test.
inline std::filesystem::path testFolder(const char* group) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::current_path() / group / (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace crash_test
