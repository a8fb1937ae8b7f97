#pragma once
// Detached threads with a name and a run loop of their own.

#include <functional>
#include <memory>
#include <string>

#include "pf/core/Object.h"

namespace pf::core {

class RunLoop;

class Thread : public Object {
 public:
  // Starts a thread that runs `body` and then ends; the thread is detached
  // (nothing needs to join it). The name is also given to the system thread
  // (cut to 15 bytes there).
  static std::shared_ptr<Thread> detach(std::string name, std::function<void()> body);

  const std::string& name() const { return name_; }
  // The thread's run loop; present from the moment detach() returns.
  std::shared_ptr<RunLoop> runLoop() const { return runLoop_; }
  bool isFinished() const;
  // Blocks until the body has returned.
  void waitUntilFinished();

  // The name of the calling thread: the name it was detached with, the one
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
