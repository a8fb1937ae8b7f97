/*
 * Trims the private message picture and voice folders on a separate thread. cleanupMediaLocalCache
 * first gathers, on the calling thread, the pictures that unsent messages still need, then spawns
 * a run that checks each folder and deletes the largest files from one holding too many entries.
 * Runs in progress are counted in a record shared with their threads, which lets waitForTrims
 * block until that count is back at zero.
 */
#include "private_messages/NRPrivateMessageMediaCacheManager.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/NSPathEx.h"
#include "pf/core/Thread.h"
#include "session/PrivateMessageRules.h"
#include "storage/NRPageCacheDirectory.h"
#include "storage/NRUnityCacheManager.h"

namespace fs = std::filesystem;

struct NRPrivateMessageMediaCacheManager::Runs {
  std::mutex mutex;
  std::condition_variable done;
  int running = 0;
};

NRPrivateMessageMediaCacheManager::NRPrivateMessageMediaCacheManager() : runs_(std::make_shared<Runs>()) {}

NRPrivateMessageMediaCacheManager::~NRPrivateMessageMediaCacheManager() = default;

std::shared_ptr<NRPrivateMessageMediaCacheManager> NRPrivateMessageMediaCacheManager::shareInstance() {
  // Ownership by a shared pointer is required here, because cleanupMediaLocalCache calls
  // shared_from_this to keep the manager alive during a run.
  static const auto instance = std::make_shared<NRPrivateMessageMediaCacheManager>();
  return instance;
}

std::set<std::string> NRPrivateMessageMediaCacheManager::unsentPictures() {
  std::set<std::string> files;
  auto caches = NRUnityCacheManager::shareInstance();
  if (const auto& directory = caches->pageCacheDirectory()) {
    for (const auto& [sessionId, cacher] : directory->privateMsgCachersForSessionPages()) {
      if (!cacher) continue;
      if (auto records = cacher->allMsgRecords())
        for (const auto& record : *records) nr_private_msg::addUnsentPicture(record, files);
    }
  }
  const std::int32_t count = caches->numbersOfMsgRecordOfDataSourceForMainPage();
  for (std::int32_t i = 0; i < count; ++i) nr_private_msg::addUnsentPicture(caches->msgRecordForCurIndexMainPage(i), files);
  return files;
}

std::string NRPrivateMessageMediaCacheManager::folderPath(std::int32_t type) {
  return type == kPictureFolder ? NSPathEx::privateMsgImagePath() : NSPathEx::privateMsgAudioPath();
}

void NRPrivateMessageMediaCacheManager::cleanupMediaLocalCache() {
  std::set<std::string> spared = unsentPictures();
  auto runs = runs_;
  auto self = std::static_pointer_cast<NRPrivateMessageMediaCacheManager>(shared_from_this());
  {
    std::lock_guard<std::mutex> g(runs->mutex);
    // Counted before the thread exists, so a waitForTrims call made right after this method
    // returns cannot miss the run.
    ++runs->running;
  }
  pf::core::Thread::spawn("media trim", [self, runs, spared = std::move(spared)] {
    self->executeCleanupLocalCache(spared);
    std::lock_guard<std::mutex> g(runs->mutex);
    --runs->running;
    runs->done.notify_all();
  });
}

void NRPrivateMessageMediaCacheManager::waitForTrims() {
  std::unique_lock<std::mutex> lock(runs_->mutex);
  runs_->done.wait(lock, [this] { return runs_->running == 0; });
}

void NRPrivateMessageMediaCacheManager::executeCleanupLocalCache(const std::set<std::string>& sparedPictures) {
  if (isNeedCleanCache(kPictureFolder)) cleanMediaCache(kPictureFolder, sparedPictures);
  if (isNeedCleanCache(kVoiceFolder)) cleanMediaCache(kVoiceFolder);
}

// Counts entries at every depth, folders included, and stops at the first one past kThreshold. A
// folder that cannot be opened needs no cleaning.
bool NRPrivateMessageMediaCacheManager::isNeedCleanCache(std::int32_t type) {
  std::error_code ec;
  std::size_t count = 0;
  fs::recursive_directory_iterator it(folderPath(type), fs::directory_options::skip_permission_denied, ec);
  if (ec) return false;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (++count > kThreshold) return true;
  }
  return false;
}

void NRPrivateMessageMediaCacheManager::cleanMediaCache(std::int32_t type, const std::set<std::string>& spared) {
  std::error_code ec;
  fs::directory_iterator it(folderPath(type), ec);
  if (ec) return;
  // Only regular files are ranked: sub-folders and links stay.
  std::vector<std::pair<std::uintmax_t, fs::path>> files;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    std::error_code entryError;
    // symlink_status looks at the entry itself; status would follow a link and rank it as the file
    // it points to.
    const auto status = it->symlink_status(entryError);
    if (entryError || !fs::is_regular_file(status)) continue;
    const fs::path path = it->path().lexically_normal();
    // The match is by exact text, so a spared path must have the same normalised form. Spared
    // files also take no place among the kept ones.
    if (spared.count(path.string())) continue;
    const auto size = fs::file_size(path, entryError);
    if (entryError) continue;
    files.emplace_back(size, path);
  }
  if (files.size() <= kKeptFiles) return;
  // Sorted by ascending size, the first kKeptFiles entries stay. With a limit of 3 and five files,
  // indexes 3 and 4, the two largest, are removed; a failed removal does not stop the rest.
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = kKeptFiles; i < files.size(); ++i) {
    std::error_code removeError;
    fs::remove(files[i].second, removeError);
  }
}
