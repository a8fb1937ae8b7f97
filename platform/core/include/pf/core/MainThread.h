#pragma once
// The main thread: marked once at start (the app and the test main do it),
// reached from any thread by posting closures to its run loop.

#include <functional>

namespace pf::core {

// Marks the calling thread as the main thread; its run loop becomes
// RunLoop::main(). Call once, before other threads start.
void markMainThread();
bool isMainThread();

// Posts `fn` to the main run loop and returns at once (also on the main
// thread, where it runs on a later turn).
void performOnMainThread(std::function<void()> fn);
// Runs `fn` on the main thread and returns only after it has run. On the
// main thread it runs inline. From another thread the caller blocks until
// the main run loop has run it.
void performOnMainThreadAndWait(std::function<void()> fn);
// Either of the two, as the flag says.
void performOnMainThread(std::function<void()> fn, bool waitUntilDone);

}  // namespace pf::core
