#pragma once
// The injectable clock. Everything that waits on time (run loops, timers,
// delayed calls, time-outs, animations) reads the installed clock, so a test
// can install a VirtualClock and move time forward by hand.
//
// Two readings: wall time as a Date (seconds since 1970) and a monotonic
// reading in seconds from an arbitrary origin. Run loops schedule on the
// monotonic reading; a wall-clock jump never fires or delays a timer.

#include <memory>

#include "pf/core/Value.h"

namespace pf::core {

class Clock {
 public:
  virtual ~Clock();
  virtual Date now() const = 0;
  virtual double monotonic() const = 0;
  virtual bool isVirtual() const { return false; }

  // The installed clock (the real clock unless a test installed another).
  static std::shared_ptr<Clock> current();
  // Installs `clock` (nullptr: the real clock) and returns the one it replaced.
  // Every run loop is woken so that its waits are measured on the new clock.
  static std::shared_ptr<Clock> install(std::shared_ptr<Clock> clock);
  static std::shared_ptr<Clock> real();
};

// Wall time and monotonic time of the installed clock.
Date now();
double monotonicNow();

// A clock that stands still until advanced. Advancing walks through the due
// timers of every run loop in time order: the clock reads each timer's fire
// date while it fires. Timers of the calling thread's run loop are fired by
// advance() itself; timers of other threads' run loops that are being run
// are fired by those threads, and advance() waits for them (servicing the
// calling thread's posted closures meanwhile, so that a worker that performs
// on this thread and waits cannot dead-lock it).
class VirtualClock : public Clock {
 public:
  // Wall time starts at `start`; the monotonic reading starts at 0.
  explicit VirtualClock(Date start = Date{1'700'000'000.0});

  Date now() const override;
  double monotonic() const override;
  bool isVirtual() const override { return true; }

  // Moves time forward by `seconds` (negative values are ignored).
  void advance(double seconds);

  // Creates a virtual clock and installs it.
  static std::shared_ptr<VirtualClock> installNew(Date start = Date{1'700'000'000.0});

 private:
  friend struct VirtualClockAccess;
  void setMonotonic(double m);

  double wallBase_;
  struct State;
  std::shared_ptr<State> state_;
};

// Installs a clock for the lifetime of the guard and restores the previous
// one afterwards (tests).
class ScopedClock {
 public:
  explicit ScopedClock(std::shared_ptr<Clock> clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::shared_ptr<Clock> previous_;
};

}  // namespace pf::core
