#pragma once
// A one-way signal between test threads, with a bounded wait so that a
// broken implementation fails the test instead of hanging it.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "../../support/hang_guard.h"

namespace nrtest {

class Signal {
 public:
  void set() {
    {
      std::lock_guard<std::mutex> g(m_);
      set_ = true;
    }
    cv_.notify_all();
  }
  bool isSet() {
    std::lock_guard<std::mutex> g(m_);
    return set_;
  }
  // True when set within the bound (a real-time safety net, not a timing).
  bool wait(std::chrono::seconds bound = nrtest::kHangGuard) {
    std::unique_lock<std::mutex> lk(m_);
    return cv_.wait_for(lk, bound, [&] { return set_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool set_ = false;
};

}  // namespace nrtest
