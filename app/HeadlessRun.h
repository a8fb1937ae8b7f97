#pragma once
// The application without a window: logs in (a stored account logs in by
// itself behind the splash; otherwise the login form is filled with the
// given account), optionally posts a text through the draft manager, opens
// each asked page of the root page in portrait and in landscape and writes
// it as a PNG once its picture has settled, and returns the exit status.
// With the debug setting (NR_DEBUG=1) it also prints which message each home
// picture shows on top ("home-shown <orientation> <id>") and the newest
// message of the home timeline ("home-top <id> <text>").
// Runs on the main thread with the real clock. A stop request (SIGTERM or
// SIGINT, through the program's handler) ends the run at its next turn of
// the main loop: it prints "stopped" and returns 0, and the program leaves
// the usual way.

#include <memory>

struct AppOptions;
class PelToAppDelegate;

class HeadlessRun {
 public:
  // `startSeconds`: the monotonic time the process started (for --timing).
  HeadlessRun(const AppOptions& options, std::shared_ptr<PelToAppDelegate> delegate, double startSeconds);
  ~HeadlessRun();
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  int run();

  // Asks the run to end at its next turn of the main loop (a run that has
  // not started ends at once). Async-signal-safe.
  static void requestStop();
  static bool stopRequested();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
