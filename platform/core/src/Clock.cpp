/*
 * Supplies wall-clock and monotonic time through one replaceable, process-wide clock. The free
 * functions ask for the current clock on every call, so an installed replacement takes effect at
 * once. A virtual clock moves only when told to, and its advance goes through the run loops so
 * that due timers fire along the way.
 */
#include "pf/core/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "src/ClockInternal.h"

namespace pf::core {

namespace {

class RealClock : public Clock {
 public:
  Date now() const override {
    auto t = std::chrono::system_clock::now().time_since_epoch();
    return Date{std::chrono::duration<double>(t).count()};
  }
  // The steady clock is not affected when the system time is adjusted, so differences between two
  // readings are real elapsed time.
  double monotonic() const override {
    auto t = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(t).count();
  }
};

// Process-wide state is never destroyed: detached threads may still read the
// clock while the process exits.
struct Installed {
  std::mutex mutex;
  std::shared_ptr<Clock> real = std::make_shared<RealClock>();
  // Copies real, so it has to be declared after it.
  std::shared_ptr<Clock> clock = real;
};

Installed& installed() {
  static auto* s = new Installed;
  return *s;
}

}  // namespace

struct VirtualClock::State {
  std::atomic<double> mono{0};
};

Clock::~Clock() = default;

std::shared_ptr<Clock> Clock::current() {
  auto& s = installed();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.clock;
}

std::shared_ptr<Clock> Clock::real() {
  auto& s = installed();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.real;
}

std::shared_ptr<Clock> Clock::install(std::shared_ptr<Clock> clock) {
  auto& s = installed();
  std::shared_ptr<Clock> previous;
  {
    std::lock_guard<std::mutex> g(s.mutex);
    previous = s.clock;
    // Null brings the real clock back, so s.clock is never empty.
    s.clock = clock ? std::move(clock) : s.real;
  }
  // Called with the mutex released, because code that reads the current clock would otherwise
  // block on it.
  detail::clockInstalled();
  return previous;
}

Date now() { return Clock::current()->now(); }
double monotonicNow() { return Clock::current()->monotonic(); }

VirtualClock::VirtualClock(Date start) : wallBase_(start.secondsSince1970), state_(std::make_shared<State>()) {}

// A clock started at 1000 and advanced by 5 reads 1005 here and 5 from monotonic().
Date VirtualClock::now() const { return Date{wallBase_ + state_->mono.load()}; }
double VirtualClock::monotonic() const { return state_->mono.load(); }

void VirtualClock::setMonotonic(double m) { state_->mono.store(m); }

void VirtualClock::advance(double seconds) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // values.
  if (!(seconds > 0)) return;
  detail::advanceVirtualClock(*this, seconds);
}

std::shared_ptr<VirtualClock> VirtualClock::installNew(Date start) {
  auto c = std::make_shared<VirtualClock>(start);
  // The previous clock is not kept; ScopedClock is the form that restores it.
  Clock::install(c);
  return c;
}

void VirtualClockAccess::setMonotonic(VirtualClock& clock, double m) { clock.setMonotonic(m); }

ScopedClock::ScopedClock(std::shared_ptr<Clock> clock) : previous_(Clock::install(std::move(clock))) {}
// Nested scopes have to end in reverse order, or an outer clock's predecessor is put back too
// early.
ScopedClock::~ScopedClock() { Clock::install(previous_); }

}  // namespace pf::core
