#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef NR_HAVE_PF_CORE
#include "pf/core/MainThread.h"
#endif

namespace {

// A test binary must not write into the user's own data folder, nor find
// what an earlier run stored: unless NR_HOME names a home, each run gets a
// fresh private folder as its home, under NR_TEST_HOME_BASE (ctest names the
// test's work folder) or else the temporary folder. Empty if none was needed.
std::string makeScratchHome() {
  const char* given = std::getenv("NR_HOME");
  if (given && *given) return {};
  std::error_code ec;
  std::filesystem::path base;
  if (const char* named = std::getenv("NR_TEST_HOME_BASE"); named && *named) {
    base = named;
  } else {
    base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
  }
  std::string pattern = (base / "nr-test-home-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("test main: cannot make a scratch home");
    std::exit(2);
  }
  ::setenv("NR_HOME", pattern.c_str(), 1);
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scratch = makeScratchHome();
#ifdef NR_HAVE_PF_CORE
  // The thread that runs the tests is the main thread: its run loop is the
  // main run loop.
  pf::core::markMainThread();
#endif
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (!scratch.empty()) {
    // Kept for a look when something failed.
    if (result == 0) {
      std::error_code ec;
      std::filesystem::remove_all(scratch, ec);
    } else {
      std::fprintf(stderr, "test home kept: %s\n", scratch.c_str());
    }
  }
  return result;
}
