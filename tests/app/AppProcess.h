#pragma once
// Running the program and the sample service as separate processes from the
// app tests: start with a chosen environment and output files, wait with a
// bound, read what they wrote.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/hang_guard.h"

namespace app_test {

namespace fs = std::filesystem;

// How a process ended.
struct Ended {
  bool exited = false;  // returned from main or called exit
  int status = -1;      // its exit status when it exited
  int signal = 0;       // the signal that ended it otherwise (0: still running when given up)
};

inline pid_t spawn(const std::string& program, const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env, const fs::path& out, const fs::path& err) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // No window unless asked for, whatever the machine running the tests has.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    FILE* o = std::freopen(out.c_str(), "w", stdout);
    FILE* e = std::freopen(err.c_str(), "w", stderr);
    if (!o || !e) ::_exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits for the process, at most `seconds` of real time (it is another
// process: a bound, not a wait for an effect); kills it when over.
inline Ended waitForEnd(pid_t pid, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      Ended e;
      e.exited = WIFEXITED(status);
      if (e.exited) e.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
      return e;
    }
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The exit status, -1 when killed or timed out.
inline int waitFor(pid_t pid, int seconds) {
  const Ended e = waitForEnd(pid, seconds);
  return e.exited ? e.status : -1;
}

// Waits (real time, bounded) until `file` contains `text`.
inline bool waitForText(const fs::path& file, const std::string& text, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (readFile(file).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The line of `text` that starts with `prefix`, without it; empty when none.
inline std::string lineAfter(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return {};
}

// Whether `program` is found on the PATH.
inline bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  return false;
}

// An X server of the test's own (Xvfb), on a display number it picks itself;
// `display` (":<n>") is empty when it did not start. Ended by stop() or at
// the end of the scope.
struct XServer {
  explicit XServer(const fs::path& log) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      FILE* l = std::freopen(log.c_str(), "w", stderr);
      if (!l) ::_exit(126);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the number and a new line once it accepts clients (the
    // read ends early when it fails to start).
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(fds[0]);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) display = ":" + number;
  }
  ~XServer() { stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    waitFor(pid, 30);
    pid = -1;
  }

  pid_t pid = -1;
  std::string display;
};

// A fixture with a folder of its own and the sample service on demand.
class AppProcessTest : public ::testing::Test {
 protected:
  explicit AppProcessTest(std::string folder) : folder_(std::move(folder)) {}
  void SetUp() override {
    root_ = fs::current_path() / folder_;
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { stopService(); }

  // Starts the sample service on its data folder; its port. A test's first
  // start begins from a copy of the data the service seeded once for this run
  // of the binary: the seed is the same every time, and seeding it again cost
  // each test about a second of CPU and as much again waiting on the disk.
  int startService() {
    const fs::path data = root_ / "service-data";
    if (!fs::exists(data)) {
      const fs::path& seeded = seededServiceData();
      std::error_code ec;
      if (!seeded.empty()) fs::copy(seeded, data, fs::copy_options::recursive, ec);
      if (ec) fs::remove_all(data, ec);  // seeded afresh by the service then
    }
    const fs::path portFile = root_ / "service.port";
    service_ = startServiceOn(data, portFile, root_ / "service");
    return readPort(portFile);
  }
  void stopService() {
    if (service_ <= 0) return;
    ::kill(service_, SIGTERM);
    EXPECT_EQ(waitFor(service_, 60), 0);
    service_ = -1;
  }

  std::string folder_;
  fs::path root_;
  pid_t service_ = -1;

 private:
  static pid_t startServiceOn(const fs::path& data, const fs::path& portFile, const fs::path& logs) {
    fs::remove(portFile);
    return spawn(NR_SAMPLE_SERVICE, {"--data", data.string(), "--port-file", portFile.string()}, {},
                 logs.string() + ".out", logs.string() + ".err");
  }
  // The port the service wrote (a bound on another process's start); 0 when none.
  static int readPort(const fs::path& portFile) {
    const auto until = std::chrono::steady_clock::now() + nrtest::kHangGuard;
    while (!fs::exists(portFile) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int port = 0;
    std::ifstream(portFile) >> port;
    return port;
  }
  // The data folder of a service that seeded it and ended in order, made at
  // the first call and removed as the binary ends; empty when that failed
  // (each test then seeds its own).
  static const fs::path& seededServiceData() {
    struct Made {
      fs::path data;
      ~Made() {
        std::error_code ec;
        if (!data.empty()) fs::remove_all(data.parent_path(), ec);
      }
    };
    static const Made seeded{[] {
      const fs::path folder = fs::current_path() / "seeded-service";
      std::error_code ec;
      fs::remove_all(folder, ec);
      fs::create_directories(folder, ec);
      const pid_t pid = startServiceOn(folder / "data", folder / "port", folder / "service");
      if (pid <= 0) return fs::path();
      const bool served = readPort(folder / "port") > 0;
      ::kill(pid, SIGTERM);
      return served && waitFor(pid, 60) == 0 ? folder / "data" : fs::path();
    }()};
    return seeded.data;
  }
};

}  // namespace app_test
