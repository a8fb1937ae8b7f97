// The program's way out and its crashes, each run as a separate process:
// a headless run ended by SIGTERM and a windowed run ended by closing its
// window both return through main ("shut down" is main's last line) with
// status 0, and under AddressSanitizer with no leak report; a windowed run
// whose X server ends returns through main the same way (a SIGPIPE from a
// write to its socket does not end it), with the status of a lost display and
// one line that says so, and SIGTERM that comes before
// the window is open closes it once it is; a run whose display cannot be
// reached says so and ends at once, with no window; a crash planted
// in the running program (on the main run loop, on a worker thread) is
// caught by crash capture, which writes its report before the process dies
// by the signal.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "AppProcess.h"
#include "AppShutdown.h"
#include "../support/hang_guard.h"

namespace {

using app_test::Ended;
using app_test::readFile;
using app_test::spawn;
using app_test::waitForEnd;
using app_test::waitForText;
namespace fs = std::filesystem;

// Leaks end the process with this status instead of 0.
constexpr int kLeakExitCode = 23;

class AppLifecycleTest : public app_test::AppProcessTest {
 protected:
  AppLifecycleTest() : AppProcessTest("app-lifecycle") {}

  // The environment of a run: its own home, leak checking on (where the
  // program is built with AddressSanitizer), a leak reported as status 23.
  std::map<std::string, std::string> env(const std::string& run) const {
    return {{"NR_HOME", (root_ / (run + "-home")).string()},
            {"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:allow_user_segv_handler=1"},
            {"LSAN_OPTIONS", "exitcode=" + std::to_string(kLeakExitCode)}};
  }
  fs::path out(const std::string& run) const { return root_ / (run + ".out"); }
  fs::path err(const std::string& run) const { return root_ / (run + ".err"); }

  // The program returned from main with `status` after taking everything
  // down, and no leak was reported.
  void expectOrderlyEnd(const Ended& ended, const std::string& run, int status = 0) {
    const std::string output = readFile(out(run));
    const std::string errors = readFile(err(run));
    EXPECT_TRUE(ended.exited) << "signal " << ended.signal << "\n" << errors;
    EXPECT_EQ(ended.status, status) << errors;
    EXPECT_EQ(errors.find("thread still running"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("LeakSanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("pure virtual"), std::string::npos) << errors;
    // "shut down" is the last line main prints before it returns.
    ASSERT_GE(output.size(), 10u) << output;
    EXPECT_EQ(output.substr(output.size() - 10), "shut down\n") << output;
  }
};

TEST_F(AppLifecycleTest, AHeadlessRunEndedBySigtermReturnsThroughMainWithoutLeaks) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  auto e = env("sigterm");
  e["NR_PASSWORD"] = "sample123";
  e["NR_DEBUG"] = "1";  // a run that reaches its end says "home-top"
  // Every page, each given time to settle: the run is still busy when the
  // signal comes.
  const pid_t pid = spawn(NR_APP_PROGRAM,
                          {"--server", "127.0.0.1:" + std::to_string(port), "--headless", "--account", "xiaoyu",
                           "--out", (root_ / "sigterm-pages").string(), "--settle", "20"},
                          e, out("sigterm"), err("sigterm"));
  ASSERT_TRUE(waitForText(out("sigterm"), "logged in as xiaoyu", 180)) << readFile(err("sigterm"));
  ::kill(pid, SIGTERM);
  const Ended ended = waitForEnd(pid, 120);
  expectOrderlyEnd(ended, "sigterm");
  const std::string output = readFile(out("sigterm"));
  EXPECT_NE(output.find("stopped\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("home-top"), std::string::npos) << "the run went on to its end: " << output;
}

TEST_F(AppLifecycleTest, ClosingTheWindowReturnsThroughMainWithoutLeaks) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  auto e = env("window");
  // SDL's offscreen driver stands in for the display; the program closes its
  // window after two seconds through the desktop's close event.
  e["DISPLAY"] = ":nr-test";
  e["SDL_VIDEODRIVER"] = "offscreen";
  e["NR_CLOSE_WINDOW_AFTER"] = "2";
  const pid_t pid =
      spawn(NR_APP_PROGRAM, {"--server", "127.0.0.1:" + std::to_string(port)}, e, out("window"), err("window"));
  const Ended ended = waitForEnd(pid, 180);
  const std::string output = readFile(out("window"));
  EXPECT_NE(output.find("window open\n"), std::string::npos) << output << readFile(err("window"));
  EXPECT_EQ(readFile(err("window")).find("running headless"), std::string::npos);
  expectOrderlyEnd(ended, "window");
}

TEST_F(AppLifecycleTest, ALostDisplayEndsTheRunInOrder) {
  if (!app_test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it)";
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  app_test::XServer x(root_ / "xvfb.log");
  ASSERT_FALSE(x.display.empty()) << readFile(root_ / "xvfb.log");
  auto e = env("lost-display");
  e["DISPLAY"] = x.display;
  const pid_t pid = spawn(NR_APP_PROGRAM, {"--server", "127.0.0.1:" + std::to_string(port)}, e,
                          out("lost-display"), err("lost-display"));
  ASSERT_TRUE(waitForText(out("lost-display"), "window open\n", 180)) << readFile(err("lost-display"));
  // A write to the X server's socket after it ended raises SIGPIPE; whether
  // the program writes before it reads the end is a race, so the signal is
  // sent here as such a write would raise it: it must not end the run.
  ::kill(pid, SIGPIPE);
  // The X server ends under the open window, as a session's end or a test
  // harness's teardown ends it.
  x.stop();
  const Ended ended = waitForEnd(pid, 120);
  expectOrderlyEnd(ended, "lost-display", kDisplayLostExitCode);
  const std::string errors = readFile(err("lost-display"));
  // One line of the program's own, none of Xlib's.
  EXPECT_NE(errors.find("microblog_pad: the connection to the display was lost; ending the run\n"), std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("XIO"), std::string::npos) << errors;
}

// A display the environment names with nothing behind it: a display
// number with no X server's socket, a Wayland socket name with no compositor.
std::string unusedXDisplay() {
  for (int n = 4090; n < 4190; ++n)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
      return ":" + std::to_string(n);
  return {};
}

struct UnreachableDisplayCase {
  const char* run;
  const char* variable;
};

class UnreachableDisplayTest : public AppLifecycleTest,
                               public ::testing::WithParamInterface<UnreachableDisplayCase> {};

// The run says the display cannot be reached and ends in order at once, with
// the status that says so; it never says a window is open (SDL, left to
// itself, would go on to its offscreen driver and show nothing anywhere).
TEST_P(UnreachableDisplayTest, ARunWhoseDisplayCannotBeReachedSaysSoAndEnds) {
  const auto& c = GetParam();
  const std::string display = std::string(c.variable) == "DISPLAY" ? unusedXDisplay() : "nr-no-compositor";
  ASSERT_FALSE(display.empty());
  auto e = env(c.run);
  e[c.variable] = display;
  // A Wayland socket is looked for in the runtime folder.
  e["XDG_RUNTIME_DIR"] = root_.string();
  const pid_t pid = spawn(NR_APP_PROGRAM, {}, e, out(c.run), err(c.run));
  const Ended ended = waitForEnd(pid, 120);
  expectOrderlyEnd(ended, c.run, kDisplayUnreachableExitCode);
  const std::string output = readFile(out(c.run));
  const std::string errors = readFile(err(c.run));
  EXPECT_EQ(output.find("window open"), std::string::npos) << output;
  EXPECT_NE(errors.find("microblog_pad: the display (" + std::string(c.variable) + " " + display +
                        ") cannot be reached; ending the run\n"),
            std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("running headless"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(Displays, UnreachableDisplayTest,
                         ::testing::Values(UnreachableDisplayCase{"no-x-server", "DISPLAY"},
                                           UnreachableDisplayCase{"no-compositor", "WAYLAND_DISPLAY"}),
                         [](const auto& info) { return std::string(info.param.variable); });

// Whether the process has a handler of its own for `signal`
// (/proc/<pid>/status, SigCgt).
bool catches(pid_t pid, int signal) {
  const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
  const std::string caught = app_test::lineAfter(status, "SigCgt:\t");
  return !caught.empty() && (std::stoull(caught, nullptr, 16) >> (signal - 1) & 1u);
}

TEST_F(AppLifecycleTest, SigtermBeforeTheWindowOpensEndsTheRunInOrder) {
  if (!app_test::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it)";
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  app_test::XServer x(root_ / "xvfb.log");
  ASSERT_FALSE(x.display.empty()) << readFile(root_ / "xvfb.log");
  // A stopped X server holds the program's window at its first exchange.
  ::kill(x.pid, SIGSTOP);
  auto e = env("early-sigterm");
  e["DISPLAY"] = x.display;
  const pid_t pid = spawn(NR_APP_PROGRAM, {"--server", "127.0.0.1:" + std::to_string(port)}, e,
                          out("early-sigterm"), err("early-sigterm"));
  // The signal comes once the program catches it (a bounded wait: without a
  // handler of its own it comes anyway, at the end of the hang guard). A handler
  // that only queues a quit event for the window that is not open yet loses
  // it: the run would never end.
  const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
  while (!catches(pid, SIGTERM) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(pid, SIGTERM);
  ::kill(x.pid, SIGCONT);
  const Ended ended = waitForEnd(pid, 180);
  expectOrderlyEnd(ended, "early-sigterm");
}

struct PlantedCrashCase {
  const char* kind;
  bool onMainThread;
};

class PlantedCrashTest : public app_test::AppProcessTest, public ::testing::WithParamInterface<PlantedCrashCase> {
 protected:
  PlantedCrashTest() : AppProcessTest("app-planted-crash") {}
};

// Crash capture, installed by the program's launch, catches the crash in the
// running program: one report in the home's temporary folder, naming the
// signal, the program and the crashed thread, with the stack of that thread
// in the program's own code; the process still dies by the signal.
TEST_P(PlantedCrashTest, CrashCaptureReportsACrashOfTheRunningProgram) {
  const PlantedCrashCase& c = GetParam();
  const fs::path home = root_ / "home";
  const std::map<std::string, std::string> env = {{"NR_HOME", home.string()},
                                                  {"NR_PLANTED_CRASH", c.kind},
                                                  {"ASAN_OPTIONS", "allow_user_segv_handler=1:detect_leaks=0"}};
  // No server: the crash comes before anything would reach one.
  const pid_t pid = spawn(NR_APP_PROGRAM, {"--headless", "--account", "xiaoyu"}, env, root_ / "crash.out",
                          root_ / "crash.err");
  const Ended ended = waitForEnd(pid, 120);
  EXPECT_FALSE(ended.exited) << readFile(root_ / "crash.err");
  EXPECT_EQ(ended.signal, SIGSEGV) << readFile(root_ / "crash.err");

  std::vector<fs::path> reports;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(home / "tmp", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("crash_", 0) == 0 && entry.path().extension() == ".log") reports.push_back(entry.path());
  }
  ASSERT_EQ(reports.size(), 1u) << readFile(root_ / "crash.err");
  const std::string report = readFile(reports[0]);
  const std::string program = NR_APP_PROGRAM;
  const std::string image = fs::path(program).filename().string();
  EXPECT_NE(report.find("Path: " + program + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Process: " + image.substr(0, 15) + " [" + std::to_string(pid) + "]"), std::string::npos)
      << report;
  EXPECT_NE(report.find("Exception Code: SIGSEGV,SEGV_MAPERR\nException Addr: 0x0"), std::string::npos) << report;
  std::smatch crashed;
  ASSERT_TRUE(std::regex_search(report, crashed, std::regex("Crashed Thread: (\\d+)\\n"))) << report;
  const int thread = std::stoi(crashed[1]);
  if (c.onMainThread)
    EXPECT_EQ(thread, 0) << report;
  else
    EXPECT_GT(thread, 0) << report;
  // The crashed thread's frames reach into the program itself.
  const std::string frames = "Thread " + std::to_string(thread) + " Crashed:\n";
  const auto at = report.find(frames);
  ASSERT_NE(at, std::string::npos) << report;
  const std::string stack = report.substr(at + frames.size(), report.find("\n\n", at) - at - frames.size());
  EXPECT_TRUE(std::regex_search(stack, std::regex("(^|\\n)\\d+ +" + image + " +0x[0-9a-f]+ 0x[0-9a-f]+ \\+ \\d+")))
      << stack;
}

INSTANTIATE_TEST_SUITE_P(Where, PlantedCrashTest,
                         ::testing::Values(PlantedCrashCase{"main-loop", true}, PlantedCrashCase{"worker", false}),
                         [](const auto& info) { return std::string(info.param.onMainThread ? "MainLoop" : "Worker"); });

}  // namespace
