#pragma once
// Shared between the clock, the run loops and the main thread (private to pf_core).

#include <memory>

#include "pf/core/RunLoop.h"

namespace pf::core {
class VirtualClock;
class RunLoop;

namespace detail {

// Walks the virtual clock forward by `seconds`, firing due timers in time
// order (RunLoop.cpp).
void advanceVirtualClock(VirtualClock& clock, double seconds);
// A clock was installed: forget what the loops had processed on the old one
// and wake every live run loop so that it re-reads the clock.
void clockInstalled();

}  // namespace detail

struct VirtualClockAccess {
  static void setMonotonic(VirtualClock& clock, double m);
};

struct RunLoopAccess {
  // A loop that no thread owns yet.
  static std::shared_ptr<RunLoop> make();
  // Makes `loop` the calling thread's loop.
  static void adopt(const std::shared_ptr<RunLoop>& loop);
  // Makes the main loop the calling thread's loop.
  static void bindMain();
  static RunLoop::Impl& impl(RunLoop& loop);
};

}  // namespace pf::core
