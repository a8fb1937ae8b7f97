#pragma once
// One-shot and repeating timers on a run loop. A timer holds its callback
// (and so whatever the callback captured) only while it is valid: once it is
// invalidated, or a one-shot timer has fired, the callback is released.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "pf/core/Value.h"

namespace pf::core {

class RunLoop;

class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  // A timer that fires `interval` seconds from now (then every `interval`
  // seconds when repeating), scheduled on the calling thread's run loop.
  // A repeating interval below 0.1 ms is taken as 0.1 ms.
  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback callback);
  // The same, not yet scheduled (RunLoop::addTimer schedules it).
  static std::shared_ptr<Timer> create(double interval, bool repeats, Callback callback);

  // Stops the timer for good and releases its callback. Safe from any
  // thread and from inside the callback.
  void invalidate();
  bool isValid() const;
  bool repeats() const { return repeats_; }
  double timeInterval() const { return interval_; }

  Date fireDate() const;
  void setFireDate(Date date);

  // Fires now, outside the schedule: a repeating timer keeps its schedule, a
  // one-shot timer is invalidated afterwards.
  void fire();

  // Internal: the loop the timer was added to.
  void attach(const std::shared_ptr<RunLoop>& loop);
  // Internal: the run loop's schedule, on the installed clock's monotonic reading.
  double fireMonotonic() const { return fireMono_.load(); }
  void setFireMonotonic(double m) { fireMono_.store(m); }
  // Internal: fires on behalf of the run loop at `nowMono` and moves a
  // repeating timer to its next date: the next occurrence (`catchUp`) or the
  // first one after `nowMono`. Returns whether the timer stays scheduled.
  bool fireScheduled(double nowMono, bool catchUp);

  Timer(double interval, bool repeats, Callback callback);

 private:
  void invoke();

  const double interval_;
  const bool repeats_;
  std::atomic<double> fireMono_{0};
  std::atomic<bool> valid_{true};
  mutable std::mutex mutex_;
  std::shared_ptr<Callback> callback_;
  std::weak_ptr<RunLoop> loop_;
};

}  // namespace pf::core
