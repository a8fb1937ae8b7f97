#pragma once
// Threads with a name and a run loop of their own, and the registry that owns
// every thread the program starts.
//
// No thread is left to itself: each one started here is held by the registry
// until it has ended and been joined. Ended threads are joined as new ones
// start; at the program's end stopAndJoinAll() asks every one still running to
// stop and joins it, before the shared objects it may use go away.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pf/core/Object.h"

namespace pf::core {

class RunLoop;

class Thread : public Object {
 public:
  // Starts a thread that runs `body` and then ends. The name is also given to
  // the system thread (cut to 15 bytes there). Asked to stop, the thread's run
  // loop is stopped while it runs (a body that turns it until stopped returns)
  // and `onStop`, when given, is called as for spawn().
  static std::shared_ptr<Thread> start(std::string name, std::function<void()> body,
                                       std::function<void()> onStop = nullptr);

  // Starts a registered thread without a Thread object: `onStop`, when given,
  // is called (on the thread calling stopAndJoinAll) to ask the body to end.
  static void spawn(std::string name, std::function<void()> body, std::function<void()> onStop = nullptr);

  const std::string& name() const { return name_; }
  // The thread's run loop; present from the moment start() returns.
  std::shared_ptr<RunLoop> runLoop() const { return runLoop_; }
  bool isFinished() const;
  // Blocks until the body has returned.
  void waitUntilFinished();

  // True while stopAndJoinAll() runs: a body doing long work checks it
  // between steps and returns early.
  static bool stopRequested();

  // Asks every registered thread to stop and joins each one, the ones started
  // meanwhile included. The calling thread, when it is the main thread, keeps
  // its run loop turning meanwhile, so that a thread waiting for the main
  // thread can end. Gives up after `limitSeconds` of real time and returns the
  // names of the threads still running (they stay registered); empty when
  // every thread was joined.
  static std::vector<std::string> stopAndJoinAll(double limitSeconds = 10.0);

  // The names of the registered threads that have not ended yet.
  static std::vector<std::string> runningNames();

  // The name of the calling thread: the name it was started with, the one
  // set by setCurrentName, "main" for the main thread, else empty.
  static std::string currentName();
  static void setCurrentName(std::string name);

  struct State;
  explicit Thread(std::string name);

 private:
  std::string name_;
  std::shared_ptr<RunLoop> runLoop_;
  std::shared_ptr<State> state_;
};

}  // namespace pf::core
