#pragma once
// NRRichMediaManager: the folder of cached voice clips (Caches/Audio, one
// "<MD5 of the URL>.amr" file per clip) and its size cap. Each time the
// application returns to the foreground the folder is trimmed on a
// background thread: when it holds more than kAudioCacheLimit bytes, files
// are deleted smallest first until the excess is gone. Below the cap nothing
// is touched.
//
// It also owns the audio download queue (at most 6 at once) with its waiting
// list and per-URL caller counts; those are guarded by one recursive lock.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

namespace pf::core {
class OperationQueue;
class RecursiveLock;
}  // namespace pf::core
class NRHandlerQueue;

class NRRichMediaManager : public pf::core::Object {
 public:
  static constexpr std::int64_t kAudioCacheLimit = 50LL * 1024 * 1024;

  static std::shared_ptr<NRRichMediaManager> shareInstance();
  // Replaces the shared manager (tests) and returns the one it replaced.
  static std::shared_ptr<NRRichMediaManager> setSharedManager(std::shared_ptr<NRRichMediaManager> m);

  NRRichMediaManager();
  ~NRRichMediaManager() override;
  NRRichMediaManager(const NRRichMediaManager&) = delete;
  NRRichMediaManager& operator=(const NRRichMediaManager&) = delete;

  // The cache folder (Caches/Audio), not created.
  static std::string audioFolder();
  // The file of an audio URL; creates the folder when missing.
  std::string getAudioLocalFullPath(const std::string& url);

  // Trims the folder on a background thread and returns at once.
  void cleanupLocalAudioIfNeed();
  // Blocks until every trim started so far has ended (tests, shutdown).
  void waitForCleanup();
  // One trim of `folder`, on the calling thread.
  static void executeCleanupLocalAudio(const std::string& folder);

  // Cancels every audio download of this manager's own queue (other queues
  // and their observers are not told).
  void cancelAllRequest();

  const std::shared_ptr<NRHandlerQueue>& richMediaQueue() const { return richMediaQueue_; }

 private:
  void allRequestCancelled();

  std::shared_ptr<NRHandlerQueue> richMediaQueue_;
  std::shared_ptr<pf::core::OperationQueue> cleanupQueue_;
  std::shared_ptr<pf::core::RecursiveLock> audioRequestStackLock_;
  // Downloads waiting for a place in the queue (newest first).
  std::vector<pf::core::ObjectRef> requestAudioStack_;
  // Callers waiting per URL.
  std::map<std::string, std::int32_t> sameRequestCntForAudio_;
};
