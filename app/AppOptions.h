#pragma once
// The program's command line and environment.
//
//   microblog_pad [--server <host:port>] [--headless] [--account <name>]
//                 [--password-file <file>] [--pages <list>] [--out <folder>]
//                 [--post <text>] [--settle <seconds>] [--timing] [--inspect <file>]
//
// --server (or NR_SERVER) stores "<host:port>" as the command and upload
// server settings before anything reads them; without it the stored
// settings stay. --headless (or NR_HEADLESS=1, or no display) runs without a
// window. A headless run logs in with --account (the password comes from
// NR_PASSWORD or the first line of --password-file, never from the command
// line, where other users of the machine could read it), optionally posts a
// text, writes each page of --pages as <out>/<page>_portrait.png and
// <out>/<page>_landscape.png, and exits 0. SIGTERM or SIGINT end a headless
// run early the same way out (caches saved, everything taken down, main
// returns 0), as closing the window ends a windowed one; in a windowed run
// they close the window (once it is open, when they come before). A windowed
// run whose display goes away (its X server ends) also ends that way, with
// status 69 (kDisplayLostExitCode, AppShutdown.h); one whose display cannot be
// reached opens no window and ends at once the same way, with status 69 too
// (kDisplayUnreachableExitCode). --inspect (or
// NR_INSPECT) makes a windowed run keep a description of what its window
// shows in <file> (JSON, rewritten atomically whenever it changes; see
// pf/ui/Inspector.h): the pages and views with their frames and texts, the
// alerts, dimming layers and the keyboard, for tests that drive the window
// from outside.
//
// NR_DEBUG=1 prints the program's debug lines: the location library's log,
// and the headless run's report of the home page (HeadlessRun.h). The usage
// names every variable the program reads, but for these two:
//
// Two variables exist for the program's own tests only (not in the usage):
//   NR_PLANTED_CRASH=main-loop|worker  a write through a null pointer on the
//       main run loop's first turn after the launch, or on a worker thread,
//       so that a test sees crash capture report a crash of the real program;
//   NR_CLOSE_WINDOW_AFTER=<seconds>    the window is closed that long after
//       it opened, through the same event the desktop sends when the user
//       closes it.

#include <optional>
#include <string>
#include <vector>

struct AppOptions {
  std::optional<std::string> server;
  bool headless = false;
  std::optional<std::string> account;
  std::optional<std::string> password;
  std::vector<std::string> pages;
  std::string outFolder = "pages";
  std::optional<std::string> post;
  // Longest wait for a page to settle, in seconds.
  double settle = 8.0;
  // Prints the seconds from start to the first home page drawn.
  bool timing = false;
  // NR_DEBUG=1: the debug lines are printed.
  bool debug = false;
  // A windowed run keeps a description of its screen in this file.
  std::optional<std::string> inspect;
  // --help: the usage is printed and nothing runs.
  bool help = false;
  // NR_PLANTED_CRASH: "main-loop" or "worker" (tests only).
  std::optional<std::string> plantedCrash;
  // NR_CLOSE_WINDOW_AFTER, in seconds (tests only).
  std::optional<double> closeWindowAfter;

  // The options, or nothing with `error` set (an unknown option, a missing
  // value, an unreadable password file).
  static std::optional<AppOptions> parse(int argc, char** argv, std::string* error);
  // The page names --pages takes, in their default order.
  static const std::vector<std::string>& knownPages();
  static const char* usage();
};
