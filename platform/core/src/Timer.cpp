/*
 * Keeps a timer's next due moment on the monotonic clock and runs its callback when asked.
 * scheduled() builds a timer and adds it to the current run loop, while fireScheduled() runs a due
 * callback and works out the next due time. The mutex guards the callback and the loop pointer;
 * the valid flag and due time are loaded and stored without it. Moving the fire date or
 * invalidating wakes the attached loop.
 */
#include "pf/core/Timer.h"

#include <algorithm>
#include <cmath>

#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"

namespace pf::core {

namespace {
constexpr double kMinimumRepeatInterval = 0.0001;
}

// A repeating interval is raised to at least 0.0001, because fireScheduled divides by it; a
// one-shot may have 0 and is then due at once.
Timer::Timer(double interval, bool repeats, Callback callback)
    : interval_(repeats ? std::max(interval, kMinimumRepeatInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      callback_(callback ? std::make_shared<Callback>(std::move(callback)) : nullptr) {
  fireMono_.store(monotonicNow() + interval_);
}

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, Callback callback) {
  return std::make_shared<Timer>(interval, repeats, std::move(callback));
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback callback) {
  auto t = create(interval, repeats, std::move(callback));
  RunLoop::current()->addTimer(t);
  return t;
}

void Timer::attach(const std::shared_ptr<RunLoop>& loop) {
  std::lock_guard<std::mutex> g(mutex_);
  loop_ = loop;
}

void Timer::invalidate() {
  std::shared_ptr<Callback> released;
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard<std::mutex> g(mutex_);
    valid_.store(false);
    released = std::move(callback_);
    callback_.reset();
    loop = loop_.lock();
  }
  // `released` (and what the callback captured) goes here, outside the lock.
  if (loop) loop->wakeUp();
}

bool Timer::isValid() const { return valid_.load(); }

// Maps the monotonic due time onto the wall clock: with wall time 1000, monotonic time 50 and due
// time 53, the date is 1003.
Date Timer::fireDate() const {
  auto clock = Clock::current();
  return Date{clock->now().secondsSince1970 + (fireMono_.load() - clock->monotonic())};
}

void Timer::setFireDate(Date date) {
  auto clock = Clock::current();
  fireMono_.store(clock->monotonic() + (date.secondsSince1970 - clock->now().secondsSince1970));
  std::shared_ptr<RunLoop> loop;
  {
    std::lock_guard<std::mutex> g(mutex_);
    loop = loop_.lock();
  }
  if (loop) loop->wakeUp();
}

// Takes a share of the callback under the lock but runs it outside, so the callback may invalidate
// this timer without deadlock and without destroying itself while running.
void Timer::invoke() {
  std::shared_ptr<Callback> cb;
  {
    std::lock_guard<std::mutex> g(mutex_);
    cb = callback_;
  }
  if (cb && *cb) (*cb)(*this);
}

// Leaves the due time alone, so a repeating timer keeps its schedule; a one-shot is used up.
void Timer::fire() {
  if (!isValid()) return;
  invoke();
  if (!repeats_) invalidate();
}

// Returns true while the timer still has a coming due time, false once it is finished.
bool Timer::fireScheduled(double nowMono, bool catchUp) {
  if (!isValid()) return false;
  const double due = fireMono_.load();
  invoke();
  if (!repeats_) {
    invalidate();
    return false;
  }
  if (!isValid()) return false;
  if (fireMono_.load() != due) return true;  // the callback moved the fire date
  double next = due + interval_;
  // Skips missed turns but keeps the rhythm: due 10, interval 2 and now 15 give next 12, then 12 +
  // 2 * 2 = 16. With catchUp the missed turns stay due one after another.
  if (!catchUp && next <= nowMono) next += (std::floor((nowMono - next) / interval_) + 1) * interval_;
  fireMono_.store(next);
  return true;
}

}  // namespace pf::core
