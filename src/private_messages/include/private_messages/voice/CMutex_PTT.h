#pragma once
// The mutex of the player's ring buffer.

#include <mutex>

class CMutex_PTT {
 public:
  CMutex_PTT() = default;
  virtual ~CMutex_PTT() = default;
  // A negative timeout waits until the mutex is free; otherwise waits at
  // most that many milliseconds. Returns whether the mutex was taken.
  bool lock(int timeoutMs = -1);
  void unlock();

 private:
  std::timed_mutex m_;
};
