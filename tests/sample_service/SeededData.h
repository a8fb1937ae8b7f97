#pragma once
// The sample service's seeded data, made once per run of a test binary and
// copied into each test's data folder.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "sample_service/SampleService.h"

namespace sample_test {

// Makes `folder` (which must not exist) a copy of the data the service seeds
// with `messages` messages, seeded once in this run of the binary. The seed
// is the same every time; seeding it again took each test about a second of
// CPU and as much again of waiting on the disk. False when the copy failed
// (the folder is then left out, and the service seeds it itself).
inline bool copySeededData(const std::filesystem::path& folder, int messages = 400) {
  // By the number of messages; empty when seeding failed. Removed as the binary ends.
  static struct Seeded : std::map<int, std::filesystem::path> {
    ~Seeded() {
      std::error_code ec;
      for (const auto& [count, made] : *this) std::filesystem::remove_all(made, ec);
    }
  } seeded;
  auto it = seeded.find(messages);
  if (it == seeded.end()) {
    const auto made = std::filesystem::current_path() / ("seeded-data-" + std::to_string(messages));
    std::error_code ec;
    std::filesystem::remove_all(made, ec);
    sample::SampleServiceOptions options;
    options.dataFolder = made.string();
    options.seedMessages = messages;
    std::string error;
    bool ok = static_cast<bool>(sample::SampleService::start(options, &error));  // ended at once, its data on disk
    it = seeded.emplace(messages, ok ? made : std::filesystem::path()).first;
  }
  if (it->second.empty()) return false;
  std::error_code ec;
  std::filesystem::copy(it->second, folder, std::filesystem::copy_options::recursive, ec);
  if (ec) std::filesystem::remove_all(folder, ec);
  return !ec;
}

}  // namespace sample_test
