#pragma once
// Turns the main run loop (the test thread's) until a condition holds, so
// that deliveries that handler threads perform on the main thread and wait
// for can run. The bound is real time and only guards against a hang; under
// a virtual clock the loop is flushed without waiting on that clock.

#include <chrono>
#include <thread>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "../support/hang_guard.h"

namespace protocol_test {

template <class Pred>
bool pumpMainUntil(Pred pred, std::chrono::milliseconds bound = nrtest::kHangGuard) {
  auto loop = pf::core::RunLoop::main();
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (pf::core::Clock::current()->isVirtual()) {
      loop->runFor(0);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    } else {
      loop->runOnce(pf::core::Date{pf::core::now().secondsSince1970 + 0.01});
    }
  }
  loop->runFor(0);
  return true;
}

// Handles what the main loop has pending, without waiting.
inline void flushMain() { pf::core::RunLoop::main()->runFor(0); }

}  // namespace protocol_test
