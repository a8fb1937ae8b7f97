/*
 * Remembers which thread is the main one and passes it work through the main run loop, queued or
 * waited for. Until markMainThread has run on that thread, isMainThread is false everywhere.
 */
#include "pf/core/MainThread.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "pf/core/RunLoop.h"
#include "src/ClockInternal.h"

namespace pf::core {

namespace {
std::atomic<std::thread::id>& mainThreadId() {
  static std::atomic<std::thread::id> id{};
  return id;
}
}  // namespace

void markMainThread() {
  mainThreadId().store(std::this_thread::get_id());
  RunLoopAccess::bindMain();
}

bool isMainThread() { return mainThreadId().load() == std::this_thread::get_id(); }

void performOnMainThread(std::function<void()> fn) { RunLoop::main()->perform(std::move(fn)); }

void performOnMainThreadAndWait(std::function<void()> fn) {
  if (isMainThread()) {
    // Queued work could not run while this very thread waits for it, so it is called directly.
    if (fn) fn();
    return;
  }
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  // Shared with the queued block, because the waiter may return before notify_all has finished
  // with the condition variable.
  auto done = std::make_shared<Done>();
  RunLoop::main()->perform([done, fn = std::move(fn)] {
    if (fn) fn();
    {
      std::lock_guard<std::mutex> g(done->mutex);
      done->done = true;
    }
    done->cv.notify_all();
  });
  std::unique_lock<std::mutex> lk(done->mutex);
  done->cv.wait(lk, [&] { return done->done; });
}

void performOnMainThread(std::function<void()> fn, bool waitUntilDone) {
  if (waitUntilDone)
    performOnMainThreadAndWait(std::move(fn));
  else
    performOnMainThread(std::move(fn));
}

}  // namespace pf::core
