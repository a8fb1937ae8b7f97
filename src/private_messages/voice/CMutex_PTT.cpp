/*
 * Wraps a timed mutex: a negative timeout waits without limit, and after a false result the caller
 * must not unlock.
 */
#include "private_messages/voice/CMutex_PTT.h"

#include <chrono>

bool CMutex_PTT::lock(int timeoutMs) {
  if (timeoutMs < 0) {
    m_.lock();
    return true;
  }
  return m_.try_lock_for(std::chrono::milliseconds(timeoutMs));
}

void CMutex_PTT::unlock() { m_.unlock(); }
