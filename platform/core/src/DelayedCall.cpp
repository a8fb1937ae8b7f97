/*
 * Runs a function once after a delay on the calling thread's run loop and lets the caller cancel
 * it by target or key. Each call becomes a one-shot timer that is also listed in a mutex-guarded
 * map under its loop and key. A timer leaves the list when it fires or is cancelled.
 */
#include "pf/core/DelayedCall.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "pf/core/Object.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Timer.h"

namespace pf::core {

namespace {

// Pending delayed calls by (run loop, target key).
struct Pending {
  std::mutex mutex;
  // Weak pointers keep this list from extending a timer's life.
  std::map<std::pair<const RunLoop*, const void*>, std::vector<std::weak_ptr<Timer>>> calls;
};

Pending& pending() {
  static auto* p = new Pending;
  return *p;
}

void forget(const RunLoop* loop, const void* key, const Timer* timer) {
  auto& p = pending();
  std::lock_guard<std::mutex> g(p.mutex);
  auto it = p.calls.find({loop, key});
  if (it == p.calls.end()) return;
  auto& v = it->second;
  v.erase(std::remove_if(v.begin(), v.end(),
                         [timer](const std::weak_ptr<Timer>& w) {
                           auto t = w.lock();
                           // Entries whose timer has already died are swept out along with the one
                           // asked for.
                           return !t || t.get() == timer;
                         }),
          v.end());
  if (v.empty()) p.calls.erase(it);
}

void schedule(const void* key, std::weak_ptr<Object> weakTarget, bool watched, std::function<void()> fn,
              double delay) {
  auto loop = RunLoop::current();
  const RunLoop* loopKey = loop.get();
  auto timer = Timer::create(delay, false, [loopKey, key, weakTarget, watched, fn = std::move(fn)](Timer& t) {
    // Done before fn runs, so a cancel from inside fn no longer finds this timer.
    forget(loopKey, key, &t);
    // The flag is needed because an empty weak pointer also counts as expired, and calls made with
    // a plain key would never run.
    if (watched && weakTarget.expired()) return;  // the target is gone
    if (fn) fn();
  });
  {
    auto& p = pending();
    std::lock_guard<std::mutex> g(p.mutex);
    // Listed before the loop gets the timer, so that firing finds an entry to remove.
    p.calls[{loopKey, key}].push_back(timer);
  }
  loop->addTimer(timer);
}

void cancel(const void* key) {
  // Only the calling thread's loop is searched; calls scheduled on another loop stay pending.
  const RunLoop* loopKey = RunLoop::current().get();
  std::vector<std::weak_ptr<Timer>> timers;
  {
    auto& p = pending();
    std::lock_guard<std::mutex> g(p.mutex);
    auto it = p.calls.find({loopKey, key});
    if (it == p.calls.end()) return;
    // The list is taken out under the lock and the timers are invalidated after it is released.
    timers = std::move(it->second);
    p.calls.erase(it);
  }
  for (auto& w : timers)
    if (auto t = w.lock()) t->invalidate();
}

}  // namespace

void performAfterDelay(const std::shared_ptr<Object>& target, std::function<void()> fn, double delay) {
  // A null target is expired from the start, so its function never runs.
  schedule(target.get(), target, true, std::move(fn), delay);
}

void performAfterDelay(const void* key, std::function<void()> fn, double delay) {
  schedule(key, {}, false, std::move(fn), delay);
}

void cancelPreviousPerformRequests(const std::shared_ptr<Object>& target) { cancel(target.get()); }

void cancelPreviousPerformRequests(const void* key) { cancel(key); }

}  // namespace pf::core
