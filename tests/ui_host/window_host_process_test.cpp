// The window host's process: no session bus started by forking the program,
// and a run whose display goes ends without waiting on it.
#include "WindowHostFixture.h"

namespace {

// Restores one environment variable as it was.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~SavedVariable() {
    if (value_)
      ::setenv(name_, value_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

// With no session bus anywhere, the bus library would fork the program to
// start one: the start names the standard place instead, where nothing
// listens. A bus that is named, or that listens at that place, is left alone.
TEST(WindowHostProcess, NoSessionBusIsStartedByForkingTheProgram) {
  SavedVariable address("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR");
  const auto folder = std::filesystem::temp_directory_path() / ("nr-bus-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string bus = (folder / "bus").string();
  ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

  struct Case {
    const char* what;
    const char* named;  // DBUS_SESSION_BUS_ADDRESS before, or nothing
    bool listening;     // a socket at <runtime>/bus
    bool set;
    std::string after;
  };
  const Case cases[] = {
      {"nothing anywhere", nullptr, false, true, "unix:path=" + bus},
      {"an empty address", "", false, true, "unix:path=" + bus},
      {"a named bus", "unix:path=/elsewhere/bus", false, false, "unix:path=/elsewhere/bus"},
      {"a bus at the standard place", nullptr, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.named)
      ::setenv("DBUS_SESSION_BUS_ADDRESS", c.named, 1);
    else
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    int fd = -1;
    if (c.listening) {
      fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un where{};
      where.sun_family = AF_UNIX;
      std::strncpy(where.sun_path, bus.c_str(), sizeof where.sun_path - 1);
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    }
    EXPECT_EQ(WindowHost::prepareProcess(), c.set);
    const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(now ? std::string(now) : std::string(), c.after);
    if (fd >= 0) {
      ::close(fd);
      std::filesystem::remove(bus);
    }
  }
  std::filesystem::remove_all(folder);
}

// The end of a run whose display goes, in a process of its own (the host
// stays on X until the process ends): the child opens a window on an X server
// of the test's own, says "open", waits for a line, then takes the host down
// and SDL with it as the program's end does, and says "ended".
TEST(WindowHostDisplayEnd, Child) {
  const char* role = std::getenv("NR_HOST_END_CHILD");
  if (!role || std::string(role) != "1") GTEST_SKIP() << "run by TheEndDoesNotWaitOnADisplayThatWent";
  WindowHost::prepareProcess();  // as the program does
  auto window = std::make_shared<Window>(Application::screenBounds(1));
  window->setRootView(std::make_shared<View>(Rect(0, 0, 768, 1004)));
  window->makeKeyAndVisible();
  std::string error;
  auto host = WindowHost::open(window, "end", &error);
  ASSERT_TRUE(host) << error;
  host->drawIfChanged();
  std::printf("open\n");
  std::fflush(stdout);
  char line[8];
  ASSERT_TRUE(std::fgets(line, sizeof line, stdin));
  host.reset();
  window.reset();
  pf::core::SharedInstances::shutDown();
  std::printf("ended\n");
  std::fflush(stdout);
}

// A started Xvfb on a display of its own, ended with the object.
struct TestXServer {
  TestXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      if (!std::freopen("/dev/null", "w", stderr)) ::_exit(126);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) display = ":" + number;
  }
  ~TestXServer() { kill(SIGKILL); }
  void kill(int signal) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    if (signal == SIGKILL) {
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
  }
  pid_t pid = -1;
  std::string display;
};

// Whether `pid` ended within `seconds`; its wait status then.
std::optional<int> waitAtMost(pid_t pid, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A program ended while its display goes: the host's end (its window and
// SDL's video taken down) meets the lost connection inside SDL, which would
// wait there for an answer that never comes. It ends within seconds, both
// when the X server is gone before the end begins and when it goes while
// the end waits on it (stopped first, killed a moment into the end).
TEST(WindowHostDisplayEnd, TheEndDoesNotWaitOnADisplayThatWent) {
  if (::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  struct Case {
    const char* what;
    bool goesDuringTheEnd;
  };
  for (const Case c : {Case{"gone before the end", false}, Case{"going while the end waits", true}}) {
    SCOPED_TRACE(c.what);
    TestXServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const std::string display = x.display;
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::setenv("NR_HOST_END_CHILD", "1", 1);
      ::setenv("DISPLAY", display.c_str(), 1);
      ::setenv("SDL_VIDEODRIVER", "x11", 1);
      ::execl("/proc/self/exe", "window_host_child", "--gtest_filter=WindowHostDisplayEnd.Child",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    std::string said;
    char ch = 0;
    while (said.find("open\n") == std::string::npos && ::read(out[0], &ch, 1) == 1) said.push_back(ch);
    ASSERT_NE(said.find("open\n"), std::string::npos) << said;
    if (c.goesDuringTheEnd) {
      x.kill(SIGSTOP);
      ASSERT_EQ(::write(in[1], "end\n", 4), 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      x.kill(SIGKILL);
    } else {
      x.kill(SIGKILL);
      ASSERT_EQ(::write(in[1], "end\n", 4), 4);
    }
    const auto status = waitAtMost(child, static_cast<double>(nrtest::kHangGuard.count()));
    if (!status) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    ::close(in[1]);
    while (::read(out[0], &ch, 1) == 1) said.push_back(ch);
    ::close(out[0]);
    ASSERT_TRUE(status) << "the end still waited on the lost display";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << said;
    EXPECT_NE(said.find("ended\n"), std::string::npos) << said;
  }
}

}  // namespace
