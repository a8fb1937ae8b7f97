/*
 * Hands out a cache path for each audio URL, trims the cache folder when it grows past its limit,
 * and owns the queue on which audio requests can be cancelled together. Cleanup runs on a separate
 * one-at-a-time queue and works from a folder path alone. The bookkeeping of pending requests is
 * emptied when the all-requests-cancelled notification arrives.
 */
#include "logic/NRRichMediaManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include "pf/core/Lock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/OperationQueue.h"
#include "pf/core/Paths.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHelper.h"

namespace fs = std::filesystem;

namespace {

std::mutex sharedRichMediaManagerMutex;
std::shared_ptr<NRRichMediaManager>& sharedRichMediaManagerSlot() {
  static std::shared_ptr<NRRichMediaManager> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRRichMediaManager> NRRichMediaManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedRichMediaManagerMutex);
  auto& slot = sharedRichMediaManagerSlot();
  if (!slot) slot = std::make_shared<NRRichMediaManager>();
  return slot;
}

// The previous manager is handed back rather than dropped here, so if this was its last reference,
// its destructor runs after the mutex is released.
std::shared_ptr<NRRichMediaManager> NRRichMediaManager::setSharedManager(std::shared_ptr<NRRichMediaManager> m) {
  std::lock_guard<std::mutex> g(sharedRichMediaManagerMutex);
  return std::exchange(sharedRichMediaManagerSlot(), std::move(m));
}

NRRichMediaManager::NRRichMediaManager()
    : richMediaQueue_(NRHandlerQueue::newPrivateQueue()),
      cleanupQueue_(std::make_shared<pf::core::OperationQueue>()),
      audioRequestStackLock_(std::make_shared<pf::core::RecursiveLock>()) {
  // One operation at a time: two cleanups queued here cannot measure and delete in the folder
  // simultaneously.
  cleanupQueue_->setMaxConcurrentOperationCount(1);
  pf::core::NotificationCenter::defaultCenter().addObserver(
      static_cast<const void*>(this), kAllRequestCancelled,
      [this](const pf::core::Notification&) { allRequestCancelled(); });
}

// The observer captures a plain pointer to this object, so it has to be removed before the members
// go away.
NRRichMediaManager::~NRRichMediaManager() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
  cleanupQueue_->waitUntilAllOperationsAreFinished();
}

std::string NRRichMediaManager::audioFolder() { return (fs::path(pf::core::Paths::caches()) / "Audio").string(); }

// The same URL gives the same path, and the digest keeps slashes and query characters out of the
// file name. A folder that cannot be created is not reported; the path is returned anyway.
std::string NRRichMediaManager::getAudioLocalFullPath(const std::string& url) {
  const fs::path folder = audioFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const auto name = NRHelper::md5String(url).value_or(std::string());
  return (folder / (name + ".amr")).string();
}

// The folder is worked out now and copied into the operation, which therefore never touches the
// manager.
void NRRichMediaManager::cleanupLocalAudioIfNeed() {
  cleanupQueue_->addOperation([folder = audioFolder()] { executeCleanupLocalAudio(folder); });
}

void NRRichMediaManager::waitForCleanup() { cleanupQueue_->waitUntilAllOperationsAreFinished(); }

void NRRichMediaManager::executeCleanupLocalAudio(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<std::pair<std::int64_t, fs::path>> files;
  std::int64_t total = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    struct stat st {};
    // An entry whose attributes cannot be read is skipped; the rest still count.
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    files.emplace_back(static_cast<std::int64_t>(st.st_size), it->path());
    total += static_cast<std::int64_t>(st.st_size);
  }
  // A total exactly at the limit is left alone, so the excess below is at least one byte.
  if (total <= kAudioCacheLimit) return;
  const std::int64_t excess = total - kAudioCacheLimit;
  // Smallest files go first. With an excess of 25 and files of 10, 20 and 50 bytes, the loop takes
  // 10, then 20, and stops at 30.
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::int64_t removed = 0;
  for (const auto& [size, path] : files) {
    std::error_code ignored;
    fs::remove(path, ignored);
    removed += size;
    if (removed >= excess) break;
  }
}

void NRRichMediaManager::cancelAllRequest() {
  // Only this queue's operations: the shared queue's "all cancelled"
  // notification is not for a cancel of the audio downloads alone.
  richMediaQueue_->pf::core::OperationQueue::cancelAllOperations();
}

void NRRichMediaManager::allRequestCancelled() {
  // Both containers are emptied under one lock, so a thread holding it never finds only one of
  // them cleared.
  pf::core::Synchronized g(audioRequestStackLock_);
  sameRequestCntForAudio_.clear();
  requestAudioStack_.clear();
}
