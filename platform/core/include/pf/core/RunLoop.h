#pragma once
// One run loop per thread: posted closures (sources), timers and file
// descriptors, turned by the owning thread for a slice of time or until
// stopped. Any thread may post to a loop, wake it or stop it.

#include <functional>
#include <memory>

#include "pf/core/Value.h"

namespace pf::core {

class Timer;

class RunLoop : public std::enable_shared_from_this<RunLoop> {
 public:
  // The calling thread's loop, created on first use.
  static std::shared_ptr<RunLoop> current();
  // The main thread's loop (see MainThread.h). Before the main thread is
  // marked it is a loop that will belong to whichever thread is marked.
  static std::shared_ptr<RunLoop> main();
  // A date far in the future, for runs without a time limit.
  static Date distantFuture();

  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Queues a closure; the owning thread runs it on its next turn, in the
  // order posted. Safe from any thread; wakes the loop.
  void perform(std::function<void()> fn);

  // Turns the loop until stop() or until `limit` has passed on the installed
  // clock. Pending closures and due timers are handled at least once, so
  // runFor(0) flushes what is already due. Returns false when ended by stop().
  bool runUntil(Date limit);
  bool runFor(double seconds);
  // Turns the loop until stop().
  void run();
  // Handles what is pending; if nothing was, waits until a closure, timer or
  // descriptor has been handled, stop() is called or `limit` passes. Returns
  // true when something was handled.
  bool runOnce(Date limit);

  // Ends the innermost run of this loop. When the loop is not being run, the
  // next run returns at once (the stop is kept until then).
  void stop();
  // Makes a waiting loop re-check its state.
  void wakeUp();

  // Schedules a timer on this loop; the loop keeps it until it is
  // invalidated or, for a one-shot timer, has fired.
  void addTimer(const std::shared_ptr<Timer>& timer);

  // Watches a file descriptor (events as for poll(2)); the callback receives
  // the returned events on the owning thread. Returns an id for removal.
  using FdCallback = std::function<void(short revents)>;
  int addFdSource(int fd, short events, FdCallback callback);
  void removeFdSource(int id);

  // True while a thread is inside one of the run calls of this loop.
  bool isRunning() const;
  // True when the calling thread owns this loop.
  bool isCurrent() const;

  struct Impl;

 private:
  RunLoop();
  friend struct RunLoopAccess;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pf::core
