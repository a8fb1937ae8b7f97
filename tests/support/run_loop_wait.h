#pragma once
// Turning a run loop until something holds, for tests that wait on
// connections, servers and other threads. The wait ends when its condition
// holds; its bound in real time (kHangGuard) only makes a hang fail the test.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "pf/core/RunLoop.h"
#include "hang_guard.h"

namespace nrtest {

// Turns `loop` (which must belong to the calling thread) until `done` holds
// or `bound` of real time has passed; returns done(). A helper thread nudges
// the loop every `nudge` so that conditions set by other threads (a server's
// counters) are seen without waiting for the next event.
inline bool runLoopUntil(const std::shared_ptr<pf::core::RunLoop>& loop, const std::function<bool()>& done,
                         std::chrono::milliseconds bound = kHangGuard,
                         std::chrono::milliseconds nudge = std::chrono::milliseconds(5)) {
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  bool expired = false;
  std::thread nudger([&] {
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    std::unique_lock<std::mutex> lk(m);
    while (!finished) {
      if (std::chrono::steady_clock::now() >= giveUp) {
        // Woken, not stopped: a stop that lands after the last pass would
        // stay pending and cut short the next one (timers fired by a clock
        // advance included).
        expired = true;
        loop->perform([] {});
        return;
      }
      cv.wait_for(lk, nudge);
      loop->perform([] {});
    }
  });
  for (;;) {
    if (done()) break;
    {
      std::lock_guard<std::mutex> g(m);
      if (expired) break;
    }
    loop->runOnce(pf::core::RunLoop::distantFuture());
  }
  {
    std::lock_guard<std::mutex> g(m);
    finished = true;
  }
  cv.notify_all();
  nudger.join();
  return done();
}

// Turns `loop` for `span` of real time (to show that nothing more comes).
inline void runLoopFor(const std::shared_ptr<pf::core::RunLoop>& loop, std::chrono::milliseconds span,
                       std::chrono::milliseconds nudge = std::chrono::milliseconds(5)) {
  const auto end = std::chrono::steady_clock::now() + span;
  runLoopUntil(
      loop, [&] { return std::chrono::steady_clock::now() >= end; }, span + kHangGuard, nudge);
}

// The same on the calling thread's own run loop.
inline bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = kHangGuard) {
  return runLoopUntil(pf::core::RunLoop::current(), done, bound);
}

inline void spinFor(std::chrono::milliseconds span) { runLoopFor(pf::core::RunLoop::current(), span); }

}  // namespace nrtest
