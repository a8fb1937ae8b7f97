// Start of the application program headless to the first home timeline
// drawn, against the sample service program seeded with 1,000 messages.
// Each iteration starts the program as its own process; the time is the
// program's own figure from its start to the first home page drawn with
// messages ("first-home-drawn"). Cold: a fresh home folder (the login form
// is filled in, every cache empty). Warm: the account and its caches from
// an earlier run (the automatic login behind the splash, the home page from
// the caches).
//
// Beside the program's figure each benchmark reports, as averages over its
// iterations: `from_exec_s`, the same moment measured from just before the
// program was started (loading and linking before main included);
// `cpu_s`, the processor time the program had used by then, all threads
// included (the work of the start, apart from its waits); `main_cpu_s`, that
// of the main thread alone (the loading before main is its work too); and
// `main_s`, the time from the start of the process to main.
//
// NR_APP_PROGRAM and NR_SAMPLE_SERVICE in the environment name other builds
// of the two programs (to measure an older build with the same benchmark).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string programPath(const char* variable, const char* builtIn) {
  const char* v = std::getenv(variable);
  return v && *v ? std::string(v) : std::string(builtIn);
}

pid_t spawn(const std::vector<std::string>& argv, const fs::path& out, const std::string& home = {}) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!home.empty()) ::setenv("NR_HOME", home.c_str(), 1);
    ::setenv("NR_PASSWORD", "sample123", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The sample service over 1,000 messages, for the whole run.
class Service {
 public:
  Service() {
    root_ = fs::temp_directory_path() / ("nr-app-bench-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    const fs::path portFile = root_ / "port";
    pid_ = spawn({programPath("NR_SAMPLE_SERVICE", NR_SAMPLE_SERVICE), "--data", (root_ / "data").string(), "--port-file", portFile.string(),
                  "--seed-messages", "1000"},
                 root_ / "service.out");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(portFile) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream(portFile) >> port_;
    if (port_ <= 0) throw std::runtime_error("the sample service did not start");
  }
  ~Service() {
    ::kill(pid_, SIGTERM);
    waitExit(pid_);
    fs::remove_all(root_);
  }
  const fs::path& root() const { return root_; }
  int port() const { return port_; }

 private:
  fs::path root_;
  pid_t pid_ = -1;
  int port_ = 0;
};

Service& service() {
  static Service s;
  return s;
}

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Figures {
  double drawn = 0;     // the program's own figure, from main
  double fromExec = 0;  // from just before the program was started
  double cpu = 0;       // processor time of the program by then
  double mainCpu = 0;   // of its main thread alone
  double toMain = 0;    // from just before the start to main
};

// One headless run; its figures in seconds.
Figures runOnce(const fs::path& home, bool login) {
  Service& s = service();
  std::vector<std::string> argv = {programPath("NR_APP_PROGRAM", NR_APP_PROGRAM), "--server", "127.0.0.1:" + std::to_string(s.port()),
                                   "--headless", "--timing", "--pages", "home", "--settle", "0",
                                   "--out", (s.root() / "pages").string()};
  if (login) {
    argv.push_back("--account");
    argv.push_back("xiaoyu");
  }
  const fs::path out = s.root() / "app.out";
  const double started = steadySeconds();
  if (waitExit(spawn(argv, out, home.string())) != 0) throw std::runtime_error("the program failed");
  std::ifstream in(out);
  std::string line;
  Figures f;
  double mainAt = 0;
  bool drawn = false;
  while (std::getline(in, line)) {
    if (line.rfind("first-home-drawn ", 0) == 0) {
      f.drawn = std::stod(line.substr(17));
      drawn = true;
    } else if (line.rfind("timing main-at ", 0) == 0) {
      mainAt = std::stod(line.substr(15));
    } else if (line.rfind("timing cpu ", 0) == 0) {
      f.cpu = std::stod(line.substr(11));
    } else if (line.rfind("timing main-cpu ", 0) == 0) {
      f.mainCpu = std::stod(line.substr(16));
    }
  }
  if (!drawn) throw std::runtime_error("no first-home-drawn figure");
  if (mainAt > 0) {
    f.toMain = mainAt - started;
    f.fromExec = f.toMain + f.drawn;
  }
  return f;
}

void addFigures(benchmark::State& state, const std::vector<Figures>& runs) {
  double fromExec = 0, cpu = 0, mainCpu = 0, toMain = 0;
  for (const auto& f : runs) {
    fromExec += f.fromExec;
    cpu += f.cpu;
    mainCpu += f.mainCpu;
    toMain += f.toMain;
  }
  const double n = runs.empty() ? 1 : static_cast<double>(runs.size());
  state.counters["from_exec_s"] = fromExec / n;
  state.counters["cpu_s"] = cpu / n;
  state.counters["main_cpu_s"] = mainCpu / n;
  state.counters["main_s"] = toMain / n;
}

void BM_ColdStartToFirstHomeDrawn(benchmark::State& state) {
  const fs::path home = service().root() / "cold-home";
  std::vector<Figures> runs;
  for (auto _ : state) {
    fs::remove_all(home);
    runs.push_back(runOnce(home, true));
    state.SetIterationTime(runs.back().drawn);
  }
  addFigures(state, runs);
}
BENCHMARK(BM_ColdStartToFirstHomeDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WarmStartToFirstHomeDrawn(benchmark::State& state) {
  const fs::path home = service().root() / "warm-home";
  fs::remove_all(home);
  runOnce(home, true);  // the account and its caches
  std::vector<Figures> runs;
  for (auto _ : state) {
    runs.push_back(runOnce(home, false));
    state.SetIterationTime(runs.back().drawn);
  }
  addFigures(state, runs);
}
BENCHMARK(BM_WarmStartToFirstHomeDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
