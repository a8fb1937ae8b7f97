// The application program headless against the sample service program, each
// its own process: a login with a seeded account draws the home page, a post
// comes out on top of the home timeline, and after both programs restart the
// stored account logs in by itself and the post is still on top. A wrong
// password ends the program with an error. An ordinary run prints no debug
// lines; --timing in a windowed run prints the start's marks once the home
// page is on screen. The pictures are kept as artefacts under artefacts/.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppProcess.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "../support/hang_guard.h"

namespace {

using app_test::lineAfter;
using app_test::readFile;
using app_test::spawn;
using app_test::waitFor;
namespace fs = std::filesystem;

struct Exit {
  int status = -1;  // exit status, -1 when killed or timed out
  std::string out;
  std::string err;
};

class AppEndToEndTest : public app_test::AppProcessTest {
 protected:
  AppEndToEndTest() : AppProcessTest("app-e2e") {}

  // Runs the program headless with its home under the test's folder, its
  // debug lines on (they report the home page's messages).
  Exit runApp(int port, const std::string& run, std::vector<std::string> args, const std::string& password = "") {
    std::vector<std::string> all = {"--server", "127.0.0.1:" + std::to_string(port), "--headless", "--out",
                                    (artefacts() / run).string(), "--settle", "6"};
    all.insert(all.end(), args.begin(), args.end());
    std::map<std::string, std::string> env = {{"NR_HOME", (root_ / "client-home").string()}, {"NR_DEBUG", "1"}};
    if (!password.empty()) env["NR_PASSWORD"] = password;
    ::unsetenv("NR_PASSWORD");
    const pid_t pid = spawn(NR_APP_PROGRAM, all, env, root_ / (run + ".out"), root_ / (run + ".err"));
    Exit e;
    e.status = waitFor(pid, 400);
    e.out = readFile(root_ / (run + ".out"));
    e.err = readFile(root_ / (run + ".err"));
    return e;
  }

  static fs::path artefacts() { return fs::absolute("artefacts"); }

  static void expectPicture(const fs::path& path, int width, int height) {
    const std::string bytes = readFile(path);
    auto image = pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image) << path;
    EXPECT_EQ(image->pixelWidth(), width) << path;
    EXPECT_EQ(image->pixelHeight(), height) << path;
    // Something was drawn: not a single colour.
    const auto& px = image->pixels();
    std::size_t differing = 0;
    for (auto p : px) differing += p != px.front();
    EXPECT_GT(differing, px.size() / 20) << path;
  }
};

TEST_F(AppEndToEndTest, LogsInDrawsTheHomePageAndAPostStaysOnTopAcrossRestartsOfBothPrograms) {
  int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");

  const std::string text = "端到端测试：重启之后还在最上面 /微笑";
  Exit first = runApp(port, "first", {"--account", "xiaoyu", "--pages", "home,mentions", "--post", text}, "sample123");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("logged in as xiaoyu"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("posted " + text), std::string::npos) << first.out;
  for (const char* page : {"home", "mentions"}) {
    expectPicture(artefacts() / "first" / (std::string(page) + "_portrait.png"), 768, 1024);
    expectPicture(artefacts() / "first" / (std::string(page) + "_landscape.png"), 1024, 768);
  }
  expectPicture(artefacts() / "first" / "login_portrait.png", 768, 1024);
  // The post is the newest message of the home timeline.
  const std::string top = lineAfter(first.out, "home-top ");
  ASSERT_FALSE(top.empty()) << first.out;
  const std::string topId = top.substr(0, top.find(' '));
  EXPECT_EQ(top.substr(topId.size() + 1), text);
  EXPECT_GT(std::stoll(topId), 0);
  // The home pictures show the post as their first row, whole.
  EXPECT_EQ(lineAfter(first.out, "home-shown portrait "), topId) << first.out;
  EXPECT_EQ(lineAfter(first.out, "home-shown landscape "), topId) << first.out;

  // Both programs again: the stored account logs in by itself, and the post
  // is still on top, from the service's store and the client's caches.
  stopService();
  port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  // The second run writes into a folder that holds pictures of an earlier
  // run and a file of the user's: the earlier pictures go (this run logs in
  // by itself and draws no login page), the user's file stays.
  fs::create_directories(artefacts() / "second");
  for (const char* stale : {"login_portrait.png", "mentions_landscape.png", "home_portrait.png"})
    fs::copy_file(artefacts() / "first" / "home_portrait.png", artefacts() / "second" / stale,
                  fs::copy_options::overwrite_existing);
  { std::ofstream(artefacts() / "second" / "notes.txt") << "keep"; }
  Exit second = runApp(port, "second", {"--pages", "home"});
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("logged in automatically as xiaoyu"), std::string::npos) << second.out;
  EXPECT_FALSE(fs::exists(artefacts() / "second" / "login_portrait.png"));
  EXPECT_FALSE(fs::exists(artefacts() / "second" / "mentions_landscape.png"));
  EXPECT_EQ(readFile(artefacts() / "second" / "notes.txt"), "keep");
  EXPECT_EQ(lineAfter(second.out, "home-top "), top) << second.out;
  expectPicture(artefacts() / "second" / "home_portrait.png", 768, 1024);
  expectPicture(artefacts() / "second" / "home_landscape.png", 1024, 768);
}

TEST_F(AppEndToEndTest, AWrongPasswordEndsTheProgramWithAnError) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  Exit e = runApp(port, "wrong-password", {"--account", "xiaoyu", "--pages", "home"}, "not-the-password");
  EXPECT_EQ(e.status, 1) << e.out << e.err;
  EXPECT_NE(e.err.find("the login of xiaoyu failed"), std::string::npos) << e.err;
  EXPECT_EQ(e.out.find("home-top"), std::string::npos) << e.out;
}

TEST_F(AppEndToEndTest, ADataFolderThatCannotBeWrittenEndsTheProgramWithOneMessage) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  // The home lies under a plain file: nothing can be made there, whoever
  // runs the program (the super-user too).
  { std::ofstream(root_ / "a-file") << "not a folder"; }
  const fs::path home = root_ / "a-file" / "home";
  const pid_t pid = spawn(NR_APP_PROGRAM,
                          {"--server", "127.0.0.1:" + std::to_string(port), "--headless", "--account", "xiaoyu",
                           "--out", (artefacts() / "unwritable").string(), "--settle", "1"},
                          {{"NR_HOME", home.string()}, {"NR_PASSWORD", "sample123"}}, root_ / "unwritable.out",
                          root_ / "unwritable.err");
  const app_test::Ended ended = app_test::waitForEnd(pid, 120);
  const std::string out = readFile(root_ / "unwritable.out");
  const std::string err = readFile(root_ / "unwritable.err");
  EXPECT_TRUE(ended.exited) << "signal " << ended.signal;
  EXPECT_NE(ended.status, 0) << out << err;
  // One line that names the folder and the reason, nothing else.
  EXPECT_EQ(err, "microblog_pad: cannot write the data folder " + home.string() +
                     ": Not a directory. Set NR_HOME to a folder this user can write.\n");
  EXPECT_EQ(out.find("wrote"), std::string::npos) << out;
  EXPECT_EQ(out.find("logged in"), std::string::npos) << out;
}

// A data folder in use by a running program: a second program on it (windowed
// or headless) is refused at once with one line that names the folder and the
// first program, and a status that says so; it writes nothing there. Once the
// first program is killed (kill -9: nothing of its own runs at its end) the
// folder is free again.
TEST_F(AppEndToEndTest, ASecondProgramOnADataFolderInUseIsRefusedUntilTheFirstEnds) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  const std::string server = "127.0.0.1:" + std::to_string(port);
  const fs::path home = root_ / "shared-home";
  const std::map<std::string, std::string> windowed = {
      {"NR_HOME", home.string()}, {"DISPLAY", ":nr-test"}, {"SDL_VIDEODRIVER", "offscreen"}};
  auto startWindowed = [&](const std::string& run) {
    return spawn(NR_APP_PROGRAM, {"--server", server}, windowed, root_ / (run + ".out"), root_ / (run + ".err"));
  };
  auto windowOpen = [&](const std::string& run) {
    const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
    while (readFile(root_ / (run + ".out")).find("window open") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return readFile(root_ / (run + ".out")).find("window open") != std::string::npos;
  };
  pid_t first = startWindowed("first");
  // Not left running when a check below ends the test early.
  struct Reaper {
    pid_t& pid;
    ~Reaper() {
      if (pid > 0 && ::kill(pid, SIGKILL) == 0) waitFor(pid, 60);
    }
  } reaper{first};
  ASSERT_TRUE(windowOpen("first")) << readFile(root_ / "first.err");

  struct SecondRun {
    const char* run;
    bool headless;
  };
  for (const SecondRun& c : {SecondRun{"second-window", false}, SecondRun{"second-headless", true}}) {
    SCOPED_TRACE(c.run);
    const std::string run = c.run;
    std::map<std::string, std::string> env = windowed;
    std::vector<std::string> args = {"--server", server};
    if (c.headless) {
      env = {{"NR_HOME", home.string()}, {"NR_PASSWORD", "sample123"}};
      args.insert(args.end(), {"--headless", "--account", "xiaoyu", "--out", (artefacts() / run).string(),
                               "--settle", "1"});
    }
    const pid_t second = spawn(NR_APP_PROGRAM, args, env, root_ / (run + ".out"), root_ / (run + ".err"));
    const app_test::Ended ended = app_test::waitForEnd(second, 120);
    const std::string out = readFile(root_ / (run + ".out"));
    const std::string err = readFile(root_ / (run + ".err"));
    EXPECT_TRUE(ended.exited) << "signal " << ended.signal;
    EXPECT_EQ(ended.status, 75) << out << err;
    EXPECT_EQ(err, "microblog_pad: the data folder " + home.string() +
                       " is in use by another running microblog_pad (process " + std::to_string(first) +
                       "). Close that one first, or set NR_HOME to another folder.\n");
    EXPECT_EQ(out.find("window open"), std::string::npos) << out;
    EXPECT_EQ(out.find("logged in"), std::string::npos) << out;
  }
  // The first one runs on, untouched.
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);

  ::kill(first, SIGKILL);
  EXPECT_NE(waitFor(first, 60), 0);
  first = -1;
  // No lock is left behind: the next program opens its window.
  const pid_t next = startWindowed("next");
  EXPECT_TRUE(windowOpen("next")) << readFile(root_ / "next.err");
  ::kill(next, SIGTERM);
  EXPECT_EQ(waitFor(next, 60), 0) << readFile(root_ / "next.err");
}

TEST_F(AppEndToEndTest, WithADisplayTheWindowOpensAndSigtermClosesItCleanly) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  const std::string server = "127.0.0.1:" + std::to_string(port);
  // SDL's offscreen driver stands in for the display; a leak would end the
  // program with status 23 instead of 0.
  const std::map<std::string, std::string> env = {{"NR_HOME", (root_ / "client-home").string()},
                                                  {"DISPLAY", ":nr-test"},
                                                  {"SDL_VIDEODRIVER", "offscreen"},
                                                  {"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0"},
                                                  {"LSAN_OPTIONS", "exitcode=23"}};
  const pid_t pid = spawn(NR_APP_PROGRAM, {"--server", server}, env, root_ / "window.out", root_ / "window.err");
  const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
  while (readFile(root_ / "window.out").find("window open") == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(readFile(root_ / "window.out").find("window open"), std::string::npos) << readFile(root_ / "window.err");
  // SIGTERM closes the window.
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitFor(pid, 60), 0) << readFile(root_ / "window.err");
  EXPECT_EQ(readFile(root_ / "window.err").find("running headless"), std::string::npos);
  // The server given on the command line is in the stored settings.
  bool stored = false;
  for (const auto& f : fs::recursive_directory_iterator(root_ / "client-home"))
    if (f.path().extension() == ".plist" && readFile(f.path()).find(server) != std::string::npos) stored = true;
  EXPECT_TRUE(stored);
}

// Without the debug setting a run prints what it did and nothing else: each
// line of its output is one of the run's own reports.
TEST_F(AppEndToEndTest, AnOrdinaryRunPrintsNoDebugLines) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  const pid_t pid = spawn(NR_APP_PROGRAM,
                          {"--server", "127.0.0.1:" + std::to_string(port), "--headless", "--account", "xiaoyu",
                           "--pages", "home", "--out", (artefacts() / "ordinary").string(), "--settle", "1"},
                          {{"NR_HOME", (root_ / "ordinary-home").string()}, {"NR_PASSWORD", "sample123"}},
                          root_ / "ordinary.out", root_ / "ordinary.err");
  ASSERT_EQ(waitFor(pid, 400), 0) << readFile(root_ / "ordinary.err");
  const std::string out = readFile(root_ / "ordinary.out");
  std::istringstream lines(out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    bool known = false;
    for (const char* report : {"wrote ", "logged in as xiaoyu", "pages in ", "shut down"})
      known = known || line.rfind(report, 0) == 0;
    EXPECT_TRUE(known) << line;
  }
  EXPECT_GE(count, 5) << out;
  EXPECT_EQ(readFile(root_ / "ordinary.err").find("home-"), std::string::npos);
}

// The own profile is opened as a user opens it, by the left bar's head
// button: the tab of the page shown before it is not left lit. The private
// messages tab looks the same on the profile picture as on the home picture.
TEST_F(AppEndToEndTest, TheProfilePictureLeavesNoOtherTabLit) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  const fs::path out = artefacts() / "tabs";
  const pid_t pid = spawn(NR_APP_PROGRAM,
                          {"--server", "127.0.0.1:" + std::to_string(port), "--headless", "--account", "xiaoyu",
                           "--pages", "messages,profile,home", "--out", out.string(), "--settle", "2"},
                          {{"NR_HOME", (root_ / "tabs-home").string()}, {"NR_PASSWORD", "sample123"}},
                          root_ / "tabs.out", root_ / "tabs.err");
  ASSERT_EQ(waitFor(pid, 400), 0) << readFile(root_ / "tabs.err");
  auto load = [](const fs::path& path) {
    const std::string bytes = readFile(path);
    return pf::gfx::decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  };
  auto profile = load(out / "profile_portrait.png");
  auto home = load(out / "home_portrait.png");
  auto messages = load(out / "messages_portrait.png");
  ASSERT_TRUE(profile && home && messages);
  // The private messages tab of the left bar (below the status bar).
  std::size_t differentFromHome = 0, differentFromMessages = 0;
  for (int y = 20 + 228; y < 20 + 280; ++y)
    for (int x = 4; x < 60; ++x) {
      differentFromHome += !(profile->pixelColor(x, y) == home->pixelColor(x, y));
      differentFromMessages += !(profile->pixelColor(x, y) == messages->pixelColor(x, y));
    }
  EXPECT_EQ(differentFromHome, 0u) << "the private messages tab differs from its unlit look";
  EXPECT_GT(differentFromMessages, 0u) << "the region is the tab (lit on the messages page)";
}

// --timing in a windowed run: once the window shows the home page with its
// rows, the seconds to it and the start's marks, as a headless run prints
// them; once only.
TEST_F(AppEndToEndTest, TimingInAWindowedRunPrintsTheMarksOnceTheHomePageIsShown) {
  const int port = startService();
  ASSERT_GT(port, 0) << readFile(root_ / "service.err");
  // A stored login: the window starts on the home page.
  Exit login = runApp(port, "timing-login", {"--account", "xiaoyu", "--pages", "home", "--settle", "0"}, "sample123");
  ASSERT_EQ(login.status, 0) << login.out << login.err;
  const std::map<std::string, std::string> env = {{"NR_HOME", (root_ / "client-home").string()},
                                                  {"DISPLAY", ":nr-test"},
                                                  {"SDL_VIDEODRIVER", "offscreen"}};
  const pid_t pid = spawn(NR_APP_PROGRAM, {"--server", "127.0.0.1:" + std::to_string(port), "--timing"}, env,
                          root_ / "timing.out", root_ / "timing.err");
  const bool marked = app_test::waitForText(root_ / "timing.out", "timing first-home-drawn ", 180);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(waitFor(pid, 60), 0) << readFile(root_ / "timing.err");
  const std::string out = readFile(root_ / "timing.out");
  ASSERT_TRUE(marked) << out << readFile(root_ / "timing.err");
  const std::string drawn = lineAfter(out, "first-home-drawn ");
  std::istringstream fields(drawn);
  double seconds = -1;
  std::string unit, messages;
  fields >> seconds >> unit >> messages;
  EXPECT_GT(seconds, 0) << drawn;
  EXPECT_EQ(unit, "s") << drawn;
  EXPECT_GT(std::stoi(messages.substr(1)), 0) << drawn;
  // The marks in the order reached, each once, after the process's figures.
  std::size_t at = 0;
  for (const char* mark : {"timing main-at ", "timing cpu ", "timing main-cpu ", "timing settings ", "timing launched ",
                           "timing screens-registered ", "timing logged-in ", "timing home-page ",
                           "timing home-rows ", "timing first-home-drawn "}) {
    const auto found = out.find(mark, at);
    ASSERT_NE(found, std::string::npos) << mark << " after " << at << " in\n" << out;
    EXPECT_EQ(out.find(mark, found + 1), std::string::npos) << mark << " twice in\n" << out;
    at = found;
  }
}

}  // namespace
