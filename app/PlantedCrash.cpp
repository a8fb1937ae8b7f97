#include "PlantedCrash.h"

#include "pf/core/RunLoop.h"
#include "pf/core/Thread.h"

namespace {

// Kept out of line and out of the sanitizers' view, so that the fault is the
// processor's and the crash handler, not a sanitizer, reports it. The pointer
// itself is volatile: the compiler must read it and cannot know it is null, so
// no optimiser may drop the write (a write through a pointer known to be null
// is undefined, and g++ removed it at -O1).
__attribute__((noinline, no_sanitize("undefined", "address", "thread"))) void writeThroughNullPointer() {
  volatile int* volatile target = nullptr;
  *target = 42;
}

}  // namespace

void plantCrash(const std::string& kind) {
  if (kind == "main-loop")
    pf::core::RunLoop::main()->perform([] { writeThroughNullPointer(); });
  else if (kind == "worker")
    // Waited for, so that the program cannot end before the worker runs.
    pf::core::Thread::start("planted-crash", [] { writeThroughNullPointer(); })->waitUntilFinished();
}
