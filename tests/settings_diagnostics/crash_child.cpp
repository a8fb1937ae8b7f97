// A program that installs crash capture and then dies in the way its first
// argument names: "null" (a write through a null pointer), "abort", or
// "exception" (a C++ exception that nothing catches). "--posts N" first posts
// N notifications named "note1" ... "noteN"; "--custom" adds custom
// information {b: 2, a: "x"}, then {a: "y"}; "--install-twice" installs
// twice and writes the install count to "install_count" in the home folder.
//
// It is built with the sanitizers like every test program. Installing runs
// after the address sanitizer has set up its own fault handlers, so ours
// replace them in this program only.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "pf/core/NotificationCenter.h"
#include "pf/core/Paths.h"
#include "settings_diagnostics/BugReport.h"
#include "settings_diagnostics/CrashLogManager.h"
#include "settings_diagnostics/PeltoCrashDebug.h"

namespace {

// The pointer itself is volatile, so no optimiser knows it is null and may
// drop the write (g++ -O1 removes a write through a pointer known to be null).
__attribute__((noinline, no_sanitize("undefined", "address", "thread"))) void writeThroughNull() {
  volatile int* volatile target = nullptr;
  *target = 42;
}

__attribute__((noinline)) void throwUncaught() { throw std::runtime_error("disk on fire\nsecond line"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  CrashLogManager::shareInstance()->install();
  PeltoCrashDebug::hijack();
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--posts") == 0 && i + 1 < argc) {
      const int n = std::atoi(argv[++i]);
      for (int k = 1; k <= n; ++k) pf::core::NotificationCenter::defaultCenter().post("note" + std::to_string(k));
    } else if (std::strcmp(argv[i], "--custom") == 0) {
      CrashLogManager::shareInstance()->addCustomInfo(
          pf::core::Dictionary{{"b", pf::core::Value(2)}, {"a", pf::core::Value("x")}});
      CrashLogManager::shareInstance()->addCustomInfo(pf::core::Dictionary{{"a", pf::core::Value("y")}});
    } else if (std::strcmp(argv[i], "--install-twice") == 0) {
      CrashLogManager::shareInstance()->install();
      if (std::FILE* f = std::fopen((pf::core::Paths::home() + "/install_count").c_str(), "w")) {
        std::fprintf(f, "%u", bugreport::installCount());
        std::fclose(f);
      }
    }
  }
  if (mode == "null") writeThroughNull();
  if (mode == "abort") std::abort();
  if (mode == "exception") throwUncaught();
  return 3;
}
