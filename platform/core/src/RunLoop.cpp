/*
 * Runs queued closures, due timers and ready file descriptors on a thread, sleeping in ppoll in
 * between. Other threads hand work over by changing the lists under the loop's mutex and then
 * writing to its eventfd, which ends the sleep. Each thread gets its loop lazily or by adopt, and
 * a process-wide registry holds weak pointers to them. With a virtual clock, advanceVirtualClock
 * moves time from timer to timer and waits for the other running loops to report what they have
 * fired.
 */
#include "pf/core/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "pf/core/Clock.h"
#include "pf/core/Timer.h"
#include "src/ClockInternal.h"

namespace pf::core {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// How long advance() waits for another thread's loop to fire its due timers
// before it moves on (that thread may be blocked on something else).
constexpr auto kAckPatience = std::chrono::seconds(5);

// Process-wide state, never destroyed (detached threads may still use it
// while the process exits).
struct Registry {
  struct Entry {
    RunLoop* loop;
    // Made from the finished shared pointer under `mutex`: other threads never
    // read the loop's own weak self-pointer, which its maker writes.
    std::weak_ptr<RunLoop> weak;
  };
  std::mutex mutex;
  std::vector<Entry> loops;
  std::mutex ackMutex;
  std::condition_variable ackCv;
  // Recursive, since a timer or closure run while the clock advances may advance it again on the
  // same thread.
  std::recursive_mutex advancing;
  std::mutex mainMutex;
  std::shared_ptr<RunLoop> main;
};

Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

// Keeps the thread's loop alive until the thread ends or adopts another.
thread_local std::shared_ptr<RunLoop> tlsLoop;

// Passing through ackMutex means the notification cannot fall between an advancing thread's check
// and its wait when it holds the lock throughout.
void notifyAck() {
  auto& r = registry();
  { std::lock_guard<std::mutex> g(r.ackMutex); }
  r.ackCv.notify_all();
}

}  // namespace

struct RunLoop::Impl {
  struct FdSource {
    int id;
    int fd;
    short events;
    // Shared so that a callback that removes its own source is not destroyed while it runs.
    std::shared_ptr<FdCallback> callback;
  };
  enum class End { TimedOut, Stopped, Handled };

  // Guards the lists, nextFdId and stopFlag. It is released before closures, timers or descriptor
  // callbacks run, so these may call back into the loop.
  std::mutex mutex;
  std::deque<std::function<void()>> sources;
  std::vector<std::shared_ptr<Timer>> timers;
  std::vector<FdSource> fds;
  int nextFdId = 1;
  // Stays set until a run consumes it, so a stop made while the loop is idle ends the next run at
  // once.
  bool stopFlag = false;
  // Counts nested runs; zero means that nobody is running the loop.
  std::atomic<int> depth{0};
  // The latest clock time for which a timer pass was completed; advanceVirtualClock waits for it
  // to reach its step.
  std::atomic<double> processedUpTo{-kInfinity};
  std::atomic<std::thread::id> owner{};
  int wakeFd = -1;

  void wake() {
    std::uint64_t one = 1;
    ssize_t n = ::write(wakeFd, &one, sizeof one);
    (void)n;  // a full counter already means "woken"
  }

  // Reads and clears in one step, so that one stop ends one run: with nested runs, the one that
  // sees it first.
  bool consumeStop() {
    std::lock_guard<std::mutex> g(mutex);
    bool s = stopFlag;
    stopFlag = false;
    return s;
  }

  // Runs the closures that were queued when the pass began.
  bool runSources() {
    std::size_t n;
    {
      std::lock_guard<std::mutex> g(mutex);
      // Fixing the count keeps closures that queue more closures from starving the timers: with
      // two queued, a third added by the first waits for the next pass.
      n = sources.size();
    }
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
      std::function<void()> fn;
      {
        std::lock_guard<std::mutex> g(mutex);
        // After a stop the rest stays queued for a later run. The queue can also be empty early,
        // if a closure ran the loop itself and drained it.
        if (stopFlag || sources.empty()) break;
        fn = std::move(sources.front());
        sources.pop_front();
      }
      if (fn) fn();
      any = true;
    }
    return any;
  }

  // Fires the timers that are due, earliest first. Only timers scheduled
  // when the pass began are considered. On a virtual clock a repeating timer
  // that fell behind fires once for every occurrence it missed.
  bool fireTimers() {
    auto clock = Clock::current();
    const double now = clock->monotonic();
    const bool catchUp = clock->isVirtual();
    // Holds strong references, so the raw pointer used below stays valid even if a timer leaves
    // the loop's list while firing.
    std::vector<std::shared_ptr<Timer>> due;
    {
      std::lock_guard<std::mutex> g(mutex);
      for (auto& t : timers)
        if (t->isValid() && t->fireMonotonic() <= now) due.push_back(t);
    }
    bool interrupted = false;
    for (;;) {
      Timer* next = nullptr;
      // Searched afresh for each firing, because a callback may invalidate other timers and a
      // repeating one may still be due. On equal times the one added first wins.
      for (auto& t : due)
        if (t->isValid() && t->fireMonotonic() <= now && (!next || t->fireMonotonic() < next->fireMonotonic()))
          next = t.get();
      if (!next) break;
      {
        std::lock_guard<std::mutex> g(mutex);
        // Only looked at, not cleared: run() must still find the stop when it consumes it after
        // this pass.
        if (stopFlag) {
          interrupted = true;
          break;
        }
      }
      next->fireScheduled(now, catchUp);
    }
    {
      std::lock_guard<std::mutex> g(mutex);
      timers.erase(std::remove_if(timers.begin(), timers.end(), [](auto& t) { return !t->isValid(); }),
                   timers.end());
    }
    // An interrupted pass may leave due timers unfired, so it must not report this time as done.
    if (!interrupted) {
      double prev = processedUpTo.load();
      // Only ever raises the value: a nested pass may already have recorded a later time.
      while (prev < now && !processedUpTo.compare_exchange_weak(prev, now)) {
      }
      notifyAck();
    }
    return !due.empty();
  }

  // Strictly later than `after`, so each step of an advancing clock moves forward; infinity when
  // there is none.
  double nextTimerAfter(double after) {
    std::lock_guard<std::mutex> g(mutex);
    double best = kInfinity;
    for (auto& t : timers)
      if (t->isValid() && t->fireMonotonic() > after) best = std::min(best, t->fireMonotonic());
    return best;
  }

  bool hasTimerDueBy(double when) {
    std::lock_guard<std::mutex> g(mutex);
    for (auto& t : timers)
      if (t->isValid() && t->fireMonotonic() <= when) return true;
    return false;
  }

  // Waits up to `timeout` seconds (negative: until woken) for a wake-up or a
  // watched descriptor; runs the callbacks of ready descriptors.
  bool waitAndDispatch(double timeout, const std::vector<FdSource>& watched) {
    std::vector<pollfd> pfds;
    pfds.reserve(watched.size() + 1);
    pfds.push_back({wakeFd, POLLIN, 0});
    for (auto& s : watched) pfds.push_back({s.fd, s.events, 0});
    timespec ts{};
    timespec* tsp = nullptr;
    if (timeout >= 0) {
      // The cap keeps an infinite or huge timeout within time_t; run() simply computes a new one
      // after waking. A timeout of 1.25 becomes 1 s and 250000000 ns.
      timeout = std::min(timeout, 86400.0);
      ts.tv_sec = static_cast<time_t>(timeout);
      ts.tv_nsec = static_cast<long>((timeout - static_cast<double>(ts.tv_sec)) * 1e9);
      tsp = &ts;
    }
    int rc = ::ppoll(pfds.data(), pfds.size(), tsp, nullptr);
    // A timeout and an interrupted or failed call look alike here; the caller checks its limit and
    // goes round again.
    if (rc <= 0) return false;
    if (pfds[0].revents) {
      std::uint64_t v;
      // The first read resets the counter and the next one fails, since the eventfd is
      // non-blocking; that ends the loop.
      while (::read(wakeFd, &v, sizeof v) > 0) {
      }
    }
    bool any = false;
    // Slot 0 is the wake descriptor, so pfds[i] belongs to watched[i - 1].
    for (std::size_t i = 1; i < pfds.size(); ++i) {
      if (!pfds[i].revents) continue;
      std::shared_ptr<FdCallback> cb;
      {
        std::lock_guard<std::mutex> g(mutex);
        // Looked up again by id, because an earlier callback may have removed this source; a
        // descriptor number could already be in use for another one.
        for (auto& s : fds)
          if (s.id == watched[i - 1].id) cb = s.callback;
      }
      if (cb) {
        (*cb)(pfds[i].revents);
        any = true;
      }
    }
    return any;
  }

  // Repeats closures, timers, then waiting, until a stop, the limit on the monotonic clock or,
  // with `once`, the first handled work. A stop is checked after each kind of work so that it
  // takes effect before the next.
  End run(double limitMono, bool once) {
    if (consumeStop()) return End::Stopped;
    ++depth;
    End end = End::TimedOut;
    bool handledAny = false;
    for (;;) {
      if (runSources()) handledAny = true;
      if (consumeStop()) {
        end = End::Stopped;
        break;
      }
      if (fireTimers()) handledAny = true;
      if (consumeStop()) {
        end = End::Stopped;
        break;
      }
      // Work done by a descriptor callback is seen here only after one more pass over closures and
      // timers.
      if (once && handledAny) {
        end = End::Handled;
        break;
      }
      auto clock = Clock::current();
      const double now = clock->monotonic();
      // Checked after the pass, so a limit already reached still runs queued closures and due
      // timers once, but does not poll descriptors.
      if (now >= limitMono) break;
      double timeout;
      std::vector<FdSource> watched;
      {
        std::lock_guard<std::mutex> g(mutex);
        double next = kInfinity;
        for (auto& t : timers)
          if (t->isValid()) next = std::min(next, t->fireMonotonic());
        // A zero timeout still polls the descriptors, without sleeping, so steady closures or
        // timers do not shut them out.
        if (!sources.empty() || stopFlag || next <= now)
          timeout = 0;
        else if (clock->isVirtual())
          timeout = -1;  // the virtual clock wakes every loop when it moves
        else
          timeout = std::min(next, limitMono) - now;
        watched = fds;
      }
      if (waitAndDispatch(timeout, watched)) handledAny = true;
    }
    --depth;
    // Comes after the decrement, so that a thread advancing the clock sees that this loop no
    // longer runs and stops waiting for it.
    notifyAck();
    return end;
  }
};

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {
  impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

RunLoop::~RunLoop() {
  {
    auto& r = registry();
    std::lock_guard<std::mutex> g(r.mutex);
    // Compared by raw pointer, because the weak pointer has already expired when the destructor
    // runs.
    r.loops.erase(std::remove_if(r.loops.begin(), r.loops.end(), [this](const auto& e) { return e.loop == this; }),
                  r.loops.end());
  }
  if (impl_->wakeFd >= 0) ::close(impl_->wakeFd);
}

RunLoop::Impl& RunLoopAccess::impl(RunLoop& loop) { return *loop.impl_; }

std::shared_ptr<RunLoop> RunLoopAccess::make() {
  // Registered only once the shared pointer exists, so that the registry's
  // weak pointer is whole before any other thread can find the loop.
  std::shared_ptr<RunLoop> loop(new RunLoop());
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.mutex);
  r.loops.push_back({loop.get(), loop});
  return loop;
}

void RunLoopAccess::adopt(const std::shared_ptr<RunLoop>& loop) {
  loop->impl_->owner.store(std::this_thread::get_id());
  tlsLoop = loop;
}

// If main() already made the loop from another thread, that same loop is adopted here, so closures
// queued on it early are kept. Otherwise the calling thread's own loop, if it has one, becomes the
// main one.
void RunLoopAccess::bindMain() {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.mainMutex);
  if (!r.main) r.main = tlsLoop ? tlsLoop : make();
  adopt(r.main);
}

std::shared_ptr<RunLoop> RunLoop::current() {
  if (!tlsLoop) RunLoopAccess::adopt(RunLoopAccess::make());
  return tlsLoop;
}

std::shared_ptr<RunLoop> RunLoop::main() {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.mainMutex);
  if (!r.main) r.main = RunLoopAccess::make();
  return r.main;
}

Date RunLoop::distantFuture() { return Date{64092211200.0}; }

// The closure is queued before the wake, so a loop woken by it is sure to find it.
void RunLoop::perform(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->sources.push_back(std::move(fn));
  }
  impl_->wake();
}

namespace {
// Turns a wall-clock date into monotonic time: with the monotonic clock at 50, the date at 1000
// and a limit of 1010, the result is 60. It is computed once per run.
double monotonicLimit(Date limit) {
  auto clock = Clock::current();
  return clock->monotonic() + (limit.secondsSince1970 - clock->now().secondsSince1970);
}
}  // namespace

bool RunLoop::runUntil(Date limit) { return impl_->run(monotonicLimit(limit), false) != Impl::End::Stopped; }

// Negative times count as 0, which gives a single pass without waiting.
bool RunLoop::runFor(double seconds) {
  return impl_->run(monotonicNow() + std::max(0.0, seconds), false) != Impl::End::Stopped;
}

void RunLoop::run() {
  while (impl_->run(kInfinity, false) != Impl::End::Stopped) {
  }
}

bool RunLoop::runOnce(Date limit) { return impl_->run(monotonicLimit(limit), true) == Impl::End::Handled; }

void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->stopFlag = true;
  }
  impl_->wake();
}

void RunLoop::wakeUp() { impl_->wake(); }

// Null, invalid and already listed timers are not added. The wake makes a sleeping loop shorten
// its timeout if the new timer is due sooner.
void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
  if (!timer || !timer->isValid()) return;
  timer->attach(shared_from_this());
  {
    std::lock_guard<std::mutex> g(impl_->mutex);
    if (std::find(impl_->timers.begin(), impl_->timers.end(), timer) == impl_->timers.end())
      impl_->timers.push_back(timer);
  }
  impl_->wake();
}

// The wake makes a sleeping loop rebuild its poll set with the new descriptor. The loop does not
// close the descriptor, not even on removal.
int RunLoop::addFdSource(int fd, short events, FdCallback callback) {
  int id;
  {
    std::lock_guard<std::mutex> g(impl_->mutex);
    id = impl_->nextFdId++;
    impl_->fds.push_back({id, fd, events, std::make_shared<FdCallback>(std::move(callback))});
  }
  impl_->wake();
  return id;
}

void RunLoop::removeFdSource(int id) {
  {
    std::lock_guard<std::mutex> g(impl_->mutex);
    auto& v = impl_->fds;
    v.erase(std::remove_if(v.begin(), v.end(), [id](auto& s) { return s.id == id; }), v.end());
  }
  impl_->wake();
}

bool RunLoop::isRunning() const { return impl_->depth.load() > 0; }

// Before any thread adopts the loop, the owner is the empty id, which matches no running thread.
bool RunLoop::isCurrent() const { return impl_->owner.load() == std::this_thread::get_id(); }

namespace detail {

namespace {
// The strong references keep the loops alive after the registry's lock is released; loops already
// being destroyed are skipped.
std::vector<std::shared_ptr<RunLoop>> liveLoops() {
  auto& r = registry();
  std::lock_guard<std::mutex> g(r.mutex);
  std::vector<std::shared_ptr<RunLoop>> out;
  for (const auto& e : r.loops)
    if (auto sp = e.weak.lock()) out.push_back(std::move(sp));
  return out;
}
}  // namespace

// Times recorded under the former clock mean nothing on the new one, so the mark is reset, and
// sleeping loops are woken to compute their timeouts again.
void clockInstalled() {
  for (auto& l : liveLoops()) {
    RunLoopAccess::impl(*l).processedUpTo.store(-kInfinity);
    l->wakeUp();
  }
}

// Stops at each timer on the way, so callbacks see the time they were due: from 0 by 10 seconds,
// with timers at 3 and 7, the clock shows 3, 7 and then 10. A timer due exactly at the target is
// one of the steps.
void advanceVirtualClock(VirtualClock& clock, double seconds) {
  auto& r = registry();
  std::lock_guard<std::recursive_mutex> advancing(r.advancing);
  const double target = clock.monotonic() + seconds;
  if (Clock::current().get() != &clock) {  // not installed: nothing waits on it
    VirtualClockAccess::setMonotonic(clock, target);
    return;
  }
  auto self = RunLoop::current();
  RunLoopAccess::impl(*self).fireTimers();
  for (;;) {
    const double now = clock.monotonic();
    // Collected afresh for each step, since callbacks may have made loops or added timers.
    auto loops = liveLoops();
    double step = kInfinity;
    for (auto& l : loops) step = std::min(step, RunLoopAccess::impl(*l).nextTimerAfter(now));
    if (step > target) break;
    // The loops of other threads that have something to fire at `step`.
    std::vector<std::shared_ptr<RunLoop>> others;
    // Must be decided before the clock moves: afterwards another thread may already be firing, and
    // its timer would no longer show as due.
    for (auto& l : loops)
      if (l != self && RunLoopAccess::impl(*l).hasTimerDueBy(step)) others.push_back(l);
    VirtualClockAccess::setMonotonic(clock, step);
    for (auto& l : loops) l->wakeUp();
    RunLoopAccess::impl(*self).fireTimers();
    for (auto& l : others) {
      auto& li = RunLoopAccess::impl(*l);
      const auto giveUp = std::chrono::steady_clock::now() + kAckPatience;
      std::unique_lock<std::mutex> lk(r.ackMutex);
      // The wait ends when the loop stops running, has completed a timer pass for this step, or
      // uses up the patience.
      while (li.depth.load() > 0 && li.processedUpTo.load() < step && std::chrono::steady_clock::now() < giveUp) {
        // The other thread may be waiting for this one (perform and wait).
        lk.unlock();
        RunLoopAccess::impl(*self).runSources();
        lk.lock();
        r.ackCv.wait_for(lk, std::chrono::milliseconds(1));
      }
    }
  }
  VirtualClockAccess::setMonotonic(clock, target);
  for (auto& l : liveLoops()) l->wakeUp();
  RunLoopAccess::impl(*self).fireTimers();
}

}  // namespace detail

}  // namespace pf::core
