#pragma once
// NRPrivateMessageMediaCacheManager: keeps the private-message picture and
// voice folders from growing without bound. A folder holding more than 100
// paths (sub-folders' files counted) is trimmed down to its 50 smallest
// regular files; sub-folders, links and other entries are never deleted, and
// the pictures of messages still being sent or waiting for a resend (states
// 1, 2 and 4) are spared. The trim runs on a thread of its own and reports
// nothing.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "pf/core/Object.h"

class NRPrivateMessageMediaCacheManager : public pf::core::Object {
 public:
  static constexpr std::int32_t kPictureFolder = 2;
  static constexpr std::int32_t kVoiceFolder = 3;
  static constexpr std::size_t kThreshold = 100;
  static constexpr std::size_t kKeptFiles = 50;

  static std::shared_ptr<NRPrivateMessageMediaCacheManager> shareInstance();
  // The local pictures of messages in states 1, 2 and 4 of the conversations
  // the caches hold (main thread).
  static std::set<std::string> unsentPictures();

  // Collects the unsent pictures, then trims on a new thread and returns.
  // Main thread.
  void cleanupMediaLocalCache();
  // The trim of both folders (what the thread runs).
  void executeCleanupLocalCache(const std::set<std::string>& sparedPictures);
  // Waits for the trims started so far (tests, program end).
  void waitForTrims();

  static std::string folderPath(std::int32_t type);
  static bool isNeedCleanCache(std::int32_t type);
  // Trims one folder, sparing the full paths in `spared`.
  static void cleanMediaCache(std::int32_t type, const std::set<std::string>& spared = {});

  ~NRPrivateMessageMediaCacheManager() override;

 private:
  struct Runs;
  std::shared_ptr<Runs> runs_;

 public:
  NRPrivateMessageMediaCacheManager();
};
