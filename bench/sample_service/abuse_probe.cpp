// Measures a sample service program under the abuse cases of its tests, with
// the same inputs for any build of it: memory (resident peak), processor
// time, time and counts. Only loopback traffic; every loop is bounded.
//
//   nr_sample_abuse_probe <path of nr_sample_service> [case...]
//
// Cases: heads, bodies, handles, pages, passwords, upload, stalledbodies,
// spread, madeup, barelf, timeline, reports, clips, newcodes, places,
// longlinks, refusedlinks, deletions, topics, idlists, search, undeclared,
// pictures, resize, biguploads, bulkcopies, bulkcopies12, floods, uploadflood, topicpics, parkedflood,
// bigreads, newconns, settle, bigbodies, accountsinturn, costlycopies (all by default). Each case starts the program
// on a fresh data folder and stops it after.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <algorithm>
#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <openssl/evp.h>
#include <sqlite3.h>

#include "BlockNoisePicture.h"
#include "loopback/command_server.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/CCrypt.h"
#include "wire/BundlePacket.h"
#include "wire/MessageStructs.h"
#include "wire/ReportStructs.h"

namespace {

using Clock = std::chrono::steady_clock;
using nrloop::CommandAttrs;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// "<n> <what>, median <ms> ms, longest <s> s" of a watcher's waits (seconds).
std::string waitFigures(std::vector<double> waits, const std::string& what) {
  std::sort(waits.begin(), waits.end());
  return std::to_string(waits.size()) + " " + what + ", median " +
         std::to_string(waits.empty() ? 0 : waits[waits.size() / 2] * 1000) + " ms, longest " +
         std::to_string(waits.empty() ? 0 : waits.back()) + " s";
}

std::string gProgram;
// Options the next program started gets besides its folder and port file.
std::vector<std::string> gOptions;

struct Service {
  pid_t pid = 0;
  int port = 0;
  std::filesystem::path dir;

  // Starts the program; `files` limits its file handles (0: as inherited);
  // `seed` messages are seeded on its first start (0: its default). With
  // `prepare`, the program is started once to seed its folder, stopped, the
  // folder handed to `prepare` (the data file changed as a long run would
  // have), and then started again.
  Service(rlim_t files = 0, int seed = 0, const std::function<void(const std::filesystem::path&)>& prepare = {}) {
    dir = std::filesystem::temp_directory_path() / ("nr-abuse-probe-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (prepare) {
      launch(files, seed);
      stop();
      prepare(dir / "data");
    }
    launch(files, seed);
  }
  void stop() {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  void launch(rlim_t files, int seed) {
    const std::string data = (dir / "data").string(), portFile = (dir / "port").string();
    std::filesystem::remove(portFile);
    pid = ::fork();
    if (pid == 0) {
      if (files) {
        const rlimit limit{files, files};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      std::vector<std::string> args = {gProgram, "--data", data, "--port-file", portFile};
      if (seed > 0) args.insert(args.end(), {"--seed-messages", std::to_string(seed)});
      args.insert(args.end(), gOptions.begin(), gOptions.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(gProgram.c_str(), argv.data());
      ::_exit(127);
    }
    const auto until = Clock::now() + std::chrono::seconds(seed > 0 ? 900 : 60);
    while (!std::filesystem::exists(portFile) && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream(portFile) >> port;
  }
  ~Service() {
    stop();
    std::filesystem::remove_all(dir);
  }
  // "VmRSS" or "VmHWM" in MiB.
  double memory(const char* field) const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(field, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) / 1024.0;
    return 0;
  }
  double cpu() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i)
      if (i >= 12) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
};

// `from`: the loopback address to come from (nothing: the system's choice).
int connectTo(int port, int receiveBuffer = 0, const char* from = nullptr) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  if (from) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void sendAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// Whether the server closed the connection (reading and dropping what came).
bool closedNow(int fd) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char buf[65536];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return true;
  }
}

// All that comes until the server closes the connection (or the wait runs
// out); the connection is closed after.
std::string readUntilClosed(int fd) {
  std::string in;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return in;
}

// Connections opened at once, each sent `bytes` first; closed when done with.
struct Connections {
  std::vector<int> fds;
  Connections(int port, int count, const std::string& bytes = {}, int receiveBuffer = 0) {
    for (int i = 0; i < count; ++i) {
      const int fd = connectTo(port, receiveBuffer);
      if (fd < 0) continue;
      if (!bytes.empty()) sendAll(fd, bytes);
      fds.push_back(fd);
    }
  }
  ~Connections() {
    for (int fd : fds) ::close(fd);
  }
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;
};

std::string head(std::size_t length) {
  return "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

std::string packet(const std::string& function, const CommandAttrs& body, const std::string& sid = {}) {
  qor::BundlePacket p;
  p.requestId = 7;
  p.servantName = "DivezOderUzadez";
  p.funcName = function;
  CommandAttrs envelope;
  envelope.set("version", std::int32_t{0});
  if (!sid.empty()) envelope.set("sid", sid);
  envelope.set("brisel", CCrypt().encrypt(body.encode()));
  p.attrs().attributes() = envelope.map();
  qor::Bytes out;
  p.encode(out);
  return std::string(out.begin(), out.end());
}

// One command on a connection of its own; the answer's body attributes (nothing when none came).
std::optional<CommandAttrs> command(int port, const std::string& function, const CommandAttrs& body,
                                    const std::string& sid = {}, double bound = 60, const char* from = nullptr) {
  const int fd = connectTo(port, 0, from);
  if (fd < 0) return std::nullopt;
  timeval tv{static_cast<long>(bound), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const std::string p = packet(function, body, sid);
  sendAll(fd, head(p.size()) + p);
  const std::string in = readUntilClosed(fd);
  const auto at = in.find("\r\n\r\n");
  if (at == std::string::npos) return std::nullopt;
  nrloop::HttpRequestRecord http;
  http.body = in.substr(at + 4);
  auto record = nrloop::CommandServer::decode(http);
  return record.body;
}

std::int32_t retOf(const std::optional<CommandAttrs>& a) { return a ? a->int32("ret").value_or(-99999) : -99999; }

std::string signIn(int port) {
  CommandAttrs body;
  body.set("un", "xiaoyu").set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
  auto a = command(port, "login", body);
  return a ? a->string("sid").value_or("") : "";
}

// A login of `account` with a password that is not its own.
CommandAttrs wrongPassword(const std::string& account) {
  CommandAttrs body;
  body.set("un", account).set("pwd", "0123456789ABCDEF0123456789ABCDEF");
  return body;
}

void report(const std::string& line) { std::cout << "  " << line << std::endl; }

// 500 half-sent heads: how many the service still holds after 20 s, and when the last is let go.
void heads() {
  Service s;
  const Connections held(s.port, 500, "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le");
  const std::vector<int>& fds = held.fds;
  const auto loginStart = Clock::now();
  const std::string sid = signIn(s.port);
  const double loginTime = since(loginStart);
  const auto start = Clock::now();
  std::vector<bool> closed(fds.size(), false);
  std::size_t open = fds.size();
  double allClosed = -1;
  std::size_t heldAt20 = 0;
  bool counted20 = false;
  while (since(start) < 45) {
    for (std::size_t i = 0; i < fds.size(); ++i)
      if (!closed[i] && closedNow(fds[i])) closed[i] = true, --open;
    if (!counted20 && since(start) >= 20) heldAt20 = open, counted20 = true;
    if (open == 0) {
      allClosed = since(start);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!counted20) heldAt20 = 0;
  report("half-sent heads held after 20 s: " + std::to_string(heldAt20) + " of " + std::to_string(fds.size()));
  report(allClosed < 0 ? std::string("all let go: not within 45 s") : "all let go after " + std::to_string(allClosed) + " s");
  report(std::string("a login during the flood: ") + (sid.empty() ? "failed" : "answered") + " in " +
         std::to_string(loginTime) + " s");
}

// 48 bodies announcing 8 MiB, each sent but its last KiB.
void bodies() {
  Service s;
  const double base = s.memory("VmRSS");
  const std::string chunk(8 * 1024 * 1024 - 1024, 'b');
  const auto start = Clock::now();
  const Connections held(s.port, 48, head(8 * 1024 * 1024) + chunk);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  int refused = 0;
  for (int fd : held.fds) {
    pollfd p{fd, POLLIN, 0};
    char buf[64] = {};
    if (::poll(&p, 1, 0) > 0 && ::recv(fd, buf, sizeof buf - 1, MSG_DONTWAIT) > 0 && std::string(buf).find(" 503 ") != std::string::npos)
      ++refused;
  }
  report("48 partial 8 MiB bodies: resident " + std::to_string(s.memory("VmRSS") - base) + " MiB above the start, peak " +
         std::to_string(s.memory("VmHWM")) + " MiB; " + std::to_string(refused) + " refused as busy; sent in " +
         std::to_string(since(start)) + " s");
}

// Out of file handles (a limit of 64) with 200 idle connections waiting: processor time over 3 s, and a login.
void handles() {
  Service s(64);
  const Connections waiting(s.port, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double cpu0 = s.cpu();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double cpu = s.cpu() - cpu0;
  const auto start = Clock::now();
  const std::string sid = signIn(s.port);
  report("out of handles, 200 connections waiting: " + std::to_string(cpu / 3 * 100) + " % of a processor over 3 s");
  report("a login then: " + (sid.empty() ? std::string("no answer within ") + std::to_string(since(start)) + " s"
                                          : "answered in " + std::to_string(since(start)) + " s"));
}

// Posts of 7 MiB text, then 10 clients asking for a page of 100 and reading nothing.
void pages() {
  Service s;
  const std::string sid = signIn(s.port);
  CommandAttrs post;
  post.set("content", std::string(7 * 1024 * 1024, 'x'));
  int kept = 0;
  for (int i = 0; i < 8; ++i) kept += retOf(command(s.port, "postMsg", post, sid)) == 0 ? 1 : 0;
  const double base = s.memory("VmRSS");
  CommandAttrs page;
  page.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{100});
  const std::string p = packet("getMsgList", page, sid);
  const auto start = Clock::now();
  const Connections unread(s.port, 10, head(p.size()) + p, 4096);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto loginStart = Clock::now();
  const std::string other = signIn(s.port);
  const double login = since(loginStart);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  report("posts of 7 MiB kept: " + std::to_string(kept) + " of 8");
  report("10 unread pages: resident " + std::to_string(s.memory("VmRSS") - base) + " MiB above before them, peak " +
         std::to_string(s.memory("VmHWM")) + " MiB, " + std::to_string(since(start)) + " s in");
  report("a login meanwhile: " + std::string(other.empty() ? "no answer" : "answered") + " in " + std::to_string(login) + " s");
}

// Wrong passwords for one account as fast as one client sends them, for 3 s.
void passwords() {
  Service s;
  const CommandAttrs wrong = wrongPassword("xiaoyu");
  std::map<std::int32_t, int> rets;
  const auto start = Clock::now();
  int sent = 0;
  while (since(start) < 3) {
    ++rets[retOf(command(s.port, "login", wrong))];
    ++sent;
  }
  report(std::to_string(sent) + " wrong passwords in 3 s: " + std::to_string(rets[-101]) + " checked, " +
         std::to_string(rets[-102]) + " refused unchecked (wait)");
  CommandAttrs other;
  other.set("un", "chenmo").set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
  report("another account from the same address then: " + std::string(retOf(command(s.port, "login", other)) == 0 ? "signs in" : "refused"));
}

// An upload that is only a PNG signature.
void upload() {
  Service s;
  const std::string sid = signIn(s.port);
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  CommandAttrs body;
  body.set("picData", qor::Bytes(signature.begin(), signature.end()));
  auto a = command(s.port, "uploadPic", body, sid);
  report("8-byte PNG signature upload: " + (retOf(a) == 0 ? "kept at " + a->string("picURL").value_or("")
                                                          : "refused: " + (a ? a->string("errorstring").value_or("") : std::string())));
}

// 300 connections announcing a body of 100 bytes and sending 10 (past the
// cap of 256): when a login gets through.
void stalledBodies() {
  Service s;
  const Connections stalled(s.port, 300, head(100) + std::string(10, 'b'));
  const std::vector<int>& fds = stalled.fds;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = Clock::now();
  const std::string sid = signIn(s.port);
  report("300 bodies stalled at 10 of 100 bytes: a login " +
         (sid.empty() ? "not answered within " + std::to_string(since(start)) + " s"
                      : "answered in " + std::to_string(since(start)) + " s"));
  std::size_t open = 0;
  for (int fd : fds) open += closedNow(fd) ? 0 : 1;
  report("stalled bodies still open then: " + std::to_string(open) + " of " + std::to_string(fds.size()));
}

// 3,000 wrong passwords for one account spread over 1,000 loopback addresses.
void spread() {
  Service s;
  const CommandAttrs wrong = wrongPassword("xiaoyu");
  std::map<std::int32_t, int> rets;
  const auto start = Clock::now();
  for (int i = 0; i < 3000; ++i) {
    const int n = i % 1000;
    const std::string from = "127.0." + std::to_string(1 + n / 250) + "." + std::to_string(1 + n % 250);
    ++rets[retOf(command(s.port, "login", wrong, {}, 60, from.c_str()))];
  }
  const double took = since(start);
  report("3000 wrong passwords from 1000 addresses: " + std::to_string(rets[-101]) + " checked (" +
         std::to_string(rets[-101] / took) + " a second), " + std::to_string(rets[-102]) + " refused unchecked, in " +
         std::to_string(took) + " s");
}

// Rounds of 3 wrong passwords for a real account then 10,000 failed logins
// of made-up names: the account's guesses checked in each round, and the
// processor time of the 30,000 made-up logins.
void madeUp() {
  Service s;
  const CommandAttrs wrong = wrongPassword("xiaoyu");
  std::string checkedPerRound;
  double junkCpu = 0;
  int junkChecked = 0, junkRefused = 0;
  for (int round = 0; round < 4; ++round) {
    int checked = 0;
    for (int i = 0; i < 3; ++i) checked += retOf(command(s.port, "login", wrong)) == -101 ? 1 : 0;
    checkedPerRound += (checkedPerRound.empty() ? "" : ", ") + std::to_string(checked);
    if (round == 3) break;
    const double cpu0 = s.cpu();
    std::atomic<int> next{0}, checkedJunk{0}, refusedJunk{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, round] {
        for (int i = next++; i < 10000; i = next++) {
          const auto ret =
              retOf(command(s.port, "login", wrongPassword("madeup-" + std::to_string(round) + "-" + std::to_string(i))));
          if (ret == -101) ++checkedJunk;
          if (ret == -102) ++refusedJunk;
        }
      });
    for (auto& t : threads) t.join();
    junkCpu += s.cpu() - cpu0;
    junkChecked += checkedJunk;
    junkRefused += refusedJunk;
  }
  report("3 wrong passwords for a real account before and after each of 3 rounds of 10000 made-up names: checked " +
         checkedPerRound);
  report("30000 made-up-name logins: " + std::to_string(junkCpu) + " s of processor time in the service; " +
         std::to_string(junkChecked) + " checked, " + std::to_string(junkRefused) + " refused unchecked");
}

// A request whose lines end in a bare LF.
void bareLf() {
  Service s;
  const int fd = connectTo(s.port);
  sendAll(fd, "GET /pic/head/xiaoyu HTTP/1.1\nHost: 127.0.0.1\nConnection: close\n\n");
  const auto start = Clock::now();
  std::string in;
  bool closed = false;
  while (since(start) < 30 && !closed) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) closed = true;
    else in.append(buf, static_cast<std::size_t>(n));
  }
  const std::string status = in.size() >= 12 ? in.substr(9, 3) : std::string("none");
  report("a request with bare LF line ends: " +
         (closed ? "status " + status + ", closed after " + std::to_string(since(start)) + " s"
                 : "no answer within 30 s (status " + status + ")"));
  ::close(fd);
}

// Pages of the timelines from 4 clients at once, each as soon as the last
// came back, with 1,000 and then 250,000 messages seeded: requests a second
// and the median time of one.
void timeline() {
  struct Kind {
    const char* label;
    CommandAttrs body;
  };
  std::vector<Kind> kinds = {
      {"home timeline", CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20})},
      {"an author's messages", CommandAttrs().set("msgType", std::int8_t{1}).set("hostId", "chenmo").set("pageSize", std::int32_t{20})},
      {"mentions", CommandAttrs().set("msgType", std::int8_t{2}).set("pageSize", std::int32_t{20})},
  };
  std::map<std::string, double> rateAt1000;
  for (int messages : {1000, 250000}) {
    const auto seedStart = Clock::now();
    Service s(0, messages);
    const double seeded = since(seedStart);
    const std::string sid = signIn(s.port);
    report(std::to_string(messages) + " messages (seeded and started in " + std::to_string(seeded) + " s):");
    for (const Kind& kind : kinds) {
      const std::string p = packet("getMsgList", kind.body, sid);
      std::vector<std::vector<double>> times(4);
      std::atomic<bool> stop{false};
      std::atomic<int> failed{0};
      std::vector<std::thread> threads;
      const auto start = Clock::now();
      for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
          while (!stop) {
            const auto one = Clock::now();
            const int fd = connectTo(s.port);
            sendAll(fd, head(p.size()) + p);
            const std::string in = readUntilClosed(fd);
            if (in.rfind("HTTP/1.1 200", 0) != 0) ++failed;
            times[t].push_back(since(one));
          }
        });
      std::this_thread::sleep_for(std::chrono::seconds(5));
      stop = true;
      for (auto& t : threads) t.join();
      const double took = since(start);
      std::vector<double> all;
      for (auto& v : times) all.insert(all.end(), v.begin(), v.end());
      std::sort(all.begin(), all.end());
      const double rate = all.size() / took;
      if (messages == 1000) rateAt1000[kind.label] = rate;
      std::string line = std::string("  ") + kind.label + ": " + std::to_string(rate) + " requests a second, median " +
                         std::to_string(all.empty() ? 0 : all[all.size() / 2] * 1000) + " ms";
      if (messages != 1000 && rateAt1000[kind.label] > 0)
        line += ", " + std::to_string(rateAt1000[kind.label] / rate) + " times slower than at 1000";
      if (failed) line += ", " + std::to_string(failed.load()) + " failed";
      report(line);
    }
  }
}

// Reports without a session: 40 statistics reports of 1 MiB, one type each,
// then 40 crash logs of 1 MiB: the kinds and the bytes the reports folder holds.
void reports() {
  Service s;
  const std::filesystem::path folder = s.dir / "data" / "reports";
  auto held = [&] {
    std::uintmax_t bytes = 0;
    std::set<std::string> kinds;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      bytes += e.file_size(ec);
      const std::string name = e.path().filename().string();
      kinds.insert(name.substr(0, name.find('-')));
    }
    return std::to_string(kinds.size()) + " kinds, " + std::to_string(bytes / (1024.0 * 1024.0)) + " MiB";
  };
  const std::string mib(1024 * 1024, 'x');
  const auto start = Clock::now();
  int taken = 0;
  for (int type = 0; type < 40; ++type) {
    brisel::VylStatInfo info;
    info.callStack = mib;
    CommandAttrs body;
    body.set("type", static_cast<std::int8_t>(type)).set("vylData", info);
    taken += retOf(command(s.port, "vylStatReport2", body)) == 0 ? 1 : 0;
  }
  report("40 statistics reports of 1 MiB, types 0-39: " + std::to_string(taken) + " taken in " +
         std::to_string(since(start)) + " s; the folder holds " + held());
  taken = 0;
  for (int i = 0; i < 40; ++i) {
    CommandAttrs body;
    body.set("data", std::to_string(i) + mib);
    taken += retOf(command(s.port, "uploadCrashLog", body)) == 0 ? 1 : 0;
  }
  report("then 40 crash logs of 1 MiB: " + std::to_string(taken) + " taken; the folder holds " + held());
}

// One account uploads 40 distinct voice clips of 4 MiB.
void clips() {
  Service s;
  const std::string sid = signIn(s.port);
  const auto start = Clock::now();
  std::map<std::int32_t, int> rets;
  for (int i = 0; i < 40; ++i) {
    CommandAttrs body;
    body.set("audioData", qor::Bytes(4 * 1024 * 1024, static_cast<std::uint8_t>(i))).set("cAudioType", std::int8_t{1});
    ++rets[retOf(command(s.port, "uploadAudio", body, sid))];
  }
  report("40 voice clips of 4 MiB from one account in " + std::to_string(since(start)) + " s: " +
         std::to_string(rets[0]) + " kept, " + std::to_string(rets[-413]) + " refused; resident " +
         std::to_string(s.memory("VmRSS")) + " MiB");
}

// 3,000 code requests for numbers of no account from one client.
void newCodes() {
  Service s;
  const auto start = Clock::now();
  std::map<std::int32_t, int> rets;
  for (int i = 0; i < 3000; ++i) {
    CommandAttrs body;
    body.set("mobileNumber", std::to_string(13100000000LL + i)).set("uuid", "probe");
    ++rets[retOf(command(s.port, "HMTMobileVerify", body))];
  }
  report("3,000 code requests for new numbers from one client in " + std::to_string(since(start)) + " s: " +
         std::to_string(rets[0]) + " sent, " + std::to_string(rets[-102]) + " refused");
}

std::string signInAs(int port, const std::string& account) {
  CommandAttrs body;
  body.set("un", account).set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
  auto a = command(port, "login", body);
  return a ? a->string("sid").value_or("") : "";
}

// Another client that reads its home list every 50 ms while an attack runs:
// the longest it waited for an answer.
class Bystander {
 public:
  Bystander(int port, const std::string& sid) {
    CommandAttrs home;
    home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20});
    const std::string p = packet("getMsgList", home, sid);
    thread_ = std::thread([this, port, p] {
      while (!stop_) {
        const auto one = Clock::now();
        const int fd = connectTo(port);
        if (fd >= 0) {
          sendAll(fd, head(p.size()) + p);
          if (readUntilClosed(fd).rfind("HTTP/1.1 200", 0) != 0) ++failed_;
        } else {
          ++failed_;
        }
        const double waited = since(one);
        if (waited > longest_) longestAt_ = std::chrono::duration<double>(one - begun_).count();
        longest_ = std::max(longest_, waited);
        waits_.push_back(waited);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~Bystander() { finish(); }
  std::string finish() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return "a home list read every 50 ms: " + waitFigures(waits_, "reads") + " (from " + std::to_string(longestAt_) +
           " s in)" + (failed_ ? ", " + std::to_string(failed_) + " failed" : std::string());
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
  double longest_ = 0;
  double longestAt_ = 0;
  Clock::time_point begun_ = Clock::now();
  int failed_ = 0;
  std::vector<double> waits_;
};

// A picture fetched by address: how long it took (negative: no picture came).
double pictureTime(int port) {
  const auto start = Clock::now();
  const int fd = connectTo(port);
  if (fd < 0) return -1;
  timeval tv{120, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sendAll(fd, "GET /pic/head/xiaoyu HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const bool ok = readUntilClosed(fd).rfind("HTTP/1.1 200", 0) == 0;
  return ok ? since(start) : -since(start);
}

// Four clients each ask at once to delete 900,000 private messages by id
// while a bystander reads its home list every 50 ms and a picture is fetched
// a second in; then the four send deletions of 1,000 ids back to back for 5 s.
void deletions() {
  Service s;
  const std::string sid = signIn(s.port);
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::int64_t> ids(900000);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int64_t>(1000000 + i);
  CommandAttrs body;
  body.set("hostId", "chenmo").set("msgIdList", ids);
  const auto start = Clock::now();
  std::vector<std::string> answers(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const auto one = Clock::now();
      const auto a = command(s.port, "deletePriMsg", body, sid, 120);
      answers[t] = a ? "ret " + std::to_string(retOf(a)) + " after " + std::to_string(since(one)) + " s"
                     : "no answer within " + std::to_string(since(one)) + " s";
    });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double picture = pictureTime(s.port);
  for (auto& t : threads) t.join();
  const double attack = since(start);
  report("four deletions of 900,000 ids at once, all answered (or given up) after " + std::to_string(attack) + " s:");
  for (const auto& a : answers) report("  " + a);
  report("a picture asked for a second in: " + (picture >= 0 ? "came after " + std::to_string(picture) + " s"
                                                              : "none after " + std::to_string(-picture) + " s"));
  report(bystander.finish());

  Bystander second(s.port, signInAs(s.port, "linxi"));
  std::vector<std::int64_t> some(1000);
  for (std::size_t i = 0; i < some.size(); ++i) some[i] = static_cast<std::int64_t>(2000000 + i);
  CommandAttrs bounded;
  bounded.set("hostId", "chenmo").set("msgIdList", some);
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::map<std::int32_t, int> rets;
  std::mutex retsMutex;
  threads.clear();
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      while (!stop) {
        const auto ret = retOf(command(s.port, "deletePriMsg", bounded, sid, 120));
        ++sent;
        std::lock_guard<std::mutex> g(retsMutex);
        ++rets[ret];
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(5));
  stop = true;
  for (auto& t : threads) t.join();
  std::string counts;
  for (const auto& [ret, n] : rets) counts += " " + std::to_string(n) + " × ret " + std::to_string(ret);
  report("then 5 s of deletions of 1,000 ids from four clients back to back: " + std::to_string(sent.load()) +
         " answered (" + counts + " )");
  report(second.finish());
}

// Writes `count` topics named "made0", "made1", ... into the data file of a
// service not yet started.
void addTopics(const std::filesystem::path& data, int count) {
  if (count == 0) return;
  sqlite3* db = nullptr;
  if (sqlite3_open((data / "sample.sqlite").c_str(), &db) != SQLITE_OK) return;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO topics(name, summary, picture) VALUES (?, '', '')", -1, &put, nullptr);
  for (int i = 0; i < count; ++i) {
    const std::string name = "made" + std::to_string(i);
    sqlite3_bind_text(put, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(put);
    sqlite3_reset(put);
  }
  sqlite3_finalize(put);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Topics: how many one account makes from four posts of 1,549 names each
// (8 KiB, "#k1#k2#...#") and a first subscription to each; then the hot
// list (the client's first page, 30) and a subscription by name at the 8
// seeded topics and at 6,200 more written into the data file: one call,
// eight at once, and a bystander's reads meanwhile.
void topics() {
  {
    Service s;
    const std::string sid = signIn(s.port);
    const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> names;
    for (int post = 0; post < 4; ++post) {
      std::string text = "#";
      for (int i = 0; i < 1549; ++i) {
        std::string name(1, static_cast<char>('a' + post));
        name += digits[i / 1296];
        name += digits[i / 36 % 36];
        name += digits[i % 36];
        names.push_back(name);
        text += name + "#";
      }
      CommandAttrs body;
      body.set("content", text);
      retOf(command(s.port, "postMsg", body, sid));
    }
    const auto start = Clock::now();
    std::map<std::int32_t, int> rets;
    for (const auto& name : names) {
      CommandAttrs body;
      body.set("topicName", name).set("keepType", std::int8_t{0});
      ++rets[retOf(command(s.port, "keepTopic", body, sid))];
    }
    CommandAttrs first;
    first.set("pageNo", std::int32_t{1}).set("pageSize", std::int32_t{30}).set("classId", std::int32_t{2147483647});
    const auto list = command(s.port, "getHotTopic", first, sid);
    report("one account, 6,196 first subscriptions to names of its 4 posts in " + std::to_string(since(start)) + " s: " +
           std::to_string(rets[0]) + " made, " + std::to_string(rets[-413]) + " refused; topics in all: " +
           std::to_string(list ? list->int32("total").value_or(-1) : -1));
  }
  for (int extra : {0, 6200}) {
    Service s(0, 0, [extra](const std::filesystem::path& data) { addTopics(data, extra); });
    const std::string sid = signIn(s.port);
    CommandAttrs first;
    first.set("pageNo", std::int32_t{1}).set("pageSize", std::int32_t{30}).set("classId", std::int32_t{2147483647});
    auto median = [&](const std::string& function, const CommandAttrs& body) {
      std::vector<double> times;
      for (int i = 0; i < 5; ++i) {
        const auto one = Clock::now();
        command(s.port, function, body, sid, 120);
        times.push_back(since(one));
      }
      std::sort(times.begin(), times.end());
      return times[2];
    };
    CommandAttrs keep;
    keep.set("topicName", "读书笔记").set("keepType", std::int8_t{0});
    const auto list = command(s.port, "getHotTopic", first, sid);
    report(std::to_string(list ? list->int32("total").value_or(-1) : -1) + " topics: the hot list's first page " +
           std::to_string(median("getHotTopic", first) * 1000) + " ms, a subscription by name " +
           std::to_string(median("keepTopic", keep) * 1000) + " ms (medians of 5)");
    Bystander bystander(s.port, signInAs(s.port, "linxi"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) threads.emplace_back([&] { command(s.port, "getHotTopic", first, sid, 120); });
    for (auto& t : threads) t.join();
    report("  eight hot lists at once: all answered after " + std::to_string(since(start)) + " s");
    report("  " + bystander.finish());
  }
}

// Writes 600 accounts "m0000" ... "m0599" and 200 picture posts of xiaoyu
// under the first seeded topic, each mentioning 60 of them (a page of 100
// names all 600), into the data file of a service not yet started.
void addMentionedPictures(const std::filesystem::path& data) {
  sqlite3* db = nullptr;
  if (sqlite3_open((data / "sample.sqlite").c_str(), &db) != SQLITE_OK) return;
  std::string topic;
  sqlite3_stmt* name = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM topics ORDER BY id LIMIT 1", -1, &name, nullptr);
  if (sqlite3_step(name) == SQLITE_ROW) topic = reinterpret_cast<const char*>(sqlite3_column_text(name, 0));
  sqlite3_finalize(name);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* account = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO accounts(id, nick, pwd, gender, vip, summary, city, uin, lat, lon) "
                     "VALUES (?1, ?1, '', 1, 0, '', '北京', 900000 + ?2, 0, 0)",
                     -1, &account, nullptr);
  char id[8];
  for (int i = 0; i < 600; ++i) {
    std::snprintf(id, sizeof id, "m%04d", i);
    sqlite3_bind_text(account, 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(account, 2, i);
    sqlite3_step(account);
    sqlite3_reset(account);
  }
  sqlite3_finalize(account);
  sqlite3_stmt* post = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO messages(time, author, type, content, root_id, root_author, parent_id, parent_author, "
                     "pictures, lat, lon, address, channel, grp, forwards) "
                     "VALUES (?, 'xiaoyu', 1, ?, 0, '', 0, '', 'msg/3', 0, 0, '', 0, 0, 0)",
                     -1, &post, nullptr);
  for (int m = 0; m < 200; ++m) {
    std::string text = "#" + topic + "#";
    for (int k = 0; k < 60; ++k) {
      std::snprintf(id, sizeof id, "m%04d", (m * 60 + k) % 600);
      text += std::string(" @") + id;
    }
    sqlite3_bind_int(post, 1, 1300000000 + m);
    sqlite3_bind_text(post, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(post);
    sqlite3_reset(post);
  }
  sqlite3_finalize(post);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// An account's pictures under a topic: 200 picture posts each mentioning 60
// of 600 accounts, with 10,000 topics besides the seeded: the median time of
// a page of 100 ("getTopicPicList") and of the account's topics
// ("getTopicPics"), 15 each, and the service's processor time for them.
void topicPictures() {
  Service s(0, 0, [](const std::filesystem::path& data) {
    addMentionedPictures(data);
    addTopics(data, 10000);
  });
  const std::string sid = signIn(s.port);
  // The answer's bytes with the port written as "PORT" (FNV-1a): the same
  // for builds that answer alike.
  std::uint64_t digest = 0;
  auto median = [&](const std::string& function, const CommandAttrs& body, std::size_t* bytes) {
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
      const auto one = Clock::now();
      const auto a = command(s.port, function, body, sid, 120);
      times.push_back(since(one));
      if (!bytes || !a) continue;
      const auto encoded = a->encode();
      std::string text(encoded.begin(), encoded.end());
      const std::string port = "127.0.0.1:" + std::to_string(s.port);
      for (auto at = text.find(port); at != std::string::npos; at = text.find(port, at))
        text.replace(at, port.size(), "127.0.0.1:PORT");
      *bytes = encoded.size();
      digest = 14695981039346656037ull;
      for (unsigned char c : text) digest = (digest ^ c) * 1099511628211ull;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  };
  CommandAttrs page;
  page.set("topicId", std::int64_t{1}).set("hostId", "xiaoyu").set("pNo", std::int32_t{1}).set("pSize", std::int32_t{100});
  std::size_t bytes = 0;
  const double cpu0 = s.cpu();
  const double list = median("getTopicPicList", page, &bytes);
  const double cpu1 = s.cpu();
  CommandAttrs topicsOf;
  topicsOf.set("hostId", "xiaoyu").set("pNo", std::int32_t{1}).set("pSize", std::int32_t{20});
  const double albums = median("getTopicPics", topicsOf, nullptr);
  const double cpu2 = s.cpu();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
  report("a page of 100 pictures naming 600 accounts (\"getTopicPicList\", " + std::to_string(bytes) +
         " bytes, digest " + hex + "): median " + std::to_string(list * 1000) + " ms, processor " +
         std::to_string((cpu1 - cpu0) / 15 * 1000) + " ms a request");
  report("the account's topics among 10,008 (\"getTopicPics\"): median " + std::to_string(albums * 1000) +
         " ms, processor " + std::to_string((cpu2 - cpu1) / 15 * 1000) + " ms a request");
}

// Lists of ids past their bounds: four clients each ask at once for the
// messages of 900,000 ids and to mute the reminders of 900,000, while a
// bystander reads its home list every 50 ms.
void idLists() {
  Service s;
  const std::string sid = signIn(s.port);
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::int64_t> ids(900000);
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int64_t>(1 + i % 40);
  CommandAttrs fetch;
  fetch.set("msgIdList", ids);
  CommandAttrs mute;
  mute.set("type", std::int8_t{1}).set("msgIdList", ids);
  const auto start = Clock::now();
  std::vector<std::string> answers(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const auto one = Clock::now();
      const char* function = t % 2 == 0 ? "getMsgInfo" : "shieldRemind";
      const auto a = command(s.port, function, t % 2 == 0 ? fetch : mute, sid, 120);
      answers[t] = std::string(function) + (a ? ": ret " + std::to_string(retOf(a)) + " after " +
                                                    std::to_string(since(one)) + " s"
                                              : ": no answer within " + std::to_string(since(one)) + " s");
    });
  for (auto& t : threads) t.join();
  report("two fetches and two mutings of 900,000 ids at once, all answered (or given up) after " +
         std::to_string(since(start)) + " s:");
  for (const auto& a : answers) report("  " + a);
  report(bystander.finish());
}

// A topic search at the 8 seeded topics and at 100,000 more written into the
// data file: a word of a seeded topic and a word of every topic made.
void topicSearch() {
  for (int extra : {0, 100000}) {
    Service s(0, 0, [extra](const std::filesystem::path& data) { addTopics(data, extra); });
    const std::string sid = signIn(s.port);
    std::string line = std::to_string(8 + extra) + " topics:";
    for (const char* word : {"读书", "made"}) {
      CommandAttrs body;
      body.set("keyword", word).set("pNo", std::int32_t{1}).set("pSize", std::int32_t{20});
      std::vector<double> times;
      std::int32_t found = -1;
      for (int i = 0; i < 5; ++i) {
        const auto one = Clock::now();
        const auto a = command(s.port, "searchTopic", body, sid, 120);
        times.push_back(since(one));
        if (a) found = a->int32("tNum").value_or(-1);
      }
      std::sort(times.begin(), times.end());
      line += std::string(" \"") + word + "\" " + std::to_string(times[2] * 1000) + " ms (" + std::to_string(found) +
              " found)";
    }
    report(line + " (medians of 5)");
  }
}

// The message `id` as the service keeps it (its text and place).
std::optional<brisel::Msg> storedMessage(int port, const std::string& sid, std::int64_t id) {
  CommandAttrs body;
  body.set("msgIdList", std::vector<std::int64_t>{id});
  auto a = command(port, "getMsgInfo", body, sid);
  if (!a) return std::nullopt;
  auto list = a->structList<brisel::Msg>("msgList");
  if (!list || list->empty()) return std::nullopt;
  return list->front();
}

std::optional<std::int64_t> postAt(int port, const std::string& sid, const std::string& text, std::int64_t lat,
                                   std::int64_t lon, const std::string& address, std::int32_t* ret = nullptr) {
  brisel::GpsInf gps;
  gps.latitude = lat;
  gps.longitude = lon;
  gps.address = address;
  CommandAttrs body;
  body.set("postType", std::int8_t{0}).set("content", text).set("gpsinf", gps);
  // With a picture: the banners' hot spots are located picture posts.
  body.set("picURL", "http://127.0.0.1:" + std::to_string(port) + "/pic/msg/1");
  auto a = command(port, "postMsg", body, sid);
  if (ret) *ret = retOf(a);
  if (retOf(a) != 0) return std::nullopt;
  return a->int64("msgId");
}

// Two posts at the first wall with places of 7 MiB, then ten clients without
// a session fetching the banners five times each (the hot spots carry the
// places); and a post at a latitude of 1,000,000 degrees.
void places() {
  Service s;
  const std::string sid = signIn(s.port);
  int kept = 0;
  for (int i = 0; i < 2; ++i)
    kept += postAt(s.port, sid, "这里", 39915000 + i, 116404000, std::string(7 * 1024 * 1024, 'a' + i)) ? 1 : 0;
  const double before = s.memory("VmRSS");
  std::atomic<std::size_t> bytes{0};
  const std::string p = packet("getBannerSetInfoById", CommandAttrs{});
  const auto start = Clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < 10; ++c)
    clients.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        const int fd = connectTo(s.port);
        sendAll(fd, head(p.size()) + p);
        bytes += readUntilClosed(fd).size();
      }
    });
  for (auto& c : clients) c.join();
  report("2 posts with places of 7 MiB: " + std::to_string(kept) + " kept; 10 clients x 5 banner answers without a session: " +
         std::to_string(bytes / (1024.0 * 1024.0)) + " MiB sent in " + std::to_string(since(start)) +
         " s; resident " + std::to_string(before) + " -> peak " + std::to_string(s.memory("VmHWM")) + " MiB, after " +
         std::to_string(s.memory("VmRSS")) + " MiB");
  std::int32_t ret = 0;
  postAt(s.port, sid, "很远", 1000000LL * 1000000LL, 116404000, "远方", &ret);
  report("a post at a latitude of 1,000,000 degrees: ret " + std::to_string(ret));
}

// A post of 8,182 bytes that is mostly short addresses: what is kept of it.
void longLinks() {
  Service s;
  const std::string sid = signIn(s.port);
  std::string text;
  for (int i = 0; text.size() + 14 <= 8182; ++i) text += "http://a.cn/" + std::to_string(i % 10) + " ";
  text.resize(8182, 'x');
  std::int32_t ret = 0;
  const auto id = postAt(s.port, sid, text, 39915000, 116404000, "北京市东城区", &ret);
  const auto m = id ? storedMessage(s.port, sid, *id) : std::nullopt;
  report("a post of " + std::to_string(text.size()) + " bytes of short addresses: ret " + std::to_string(ret) +
         (m ? ", kept and served as " + std::to_string(m->content.size()) + " bytes" : ", nothing kept"));
}

// Four clients send posts the service refuses (a private post to a missing
// account, a comment on a missing message, a post with a bad picture), each
// with a new address, for 5 s; the short links kept are counted by the code
// a post with a new address gets after.
void refusedLinks() {
  Service s;
  const std::string sid = signIn(s.port);
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c)
    clients.emplace_back([&, c] {
      for (int i = 0; !stop; ++i) {
        const std::string text = "看 http://refused.example/" + std::to_string(c) + "/" + std::to_string(i);
        CommandAttrs body;
        std::string function = "postMsg";
        if (i % 3 == 0) body.set("postType", std::int8_t{3}).set("content", text).set("relAccountId", "nobody-here");
        if (i % 3 == 1) function = "comment", body.set("messageId", std::int64_t{99999999}).set("content", text);
        if (i % 3 == 2) body.set("content", text).set("picData", qor::Bytes{'n', 'o', 'p', 'e'});
        command(s.port, function, body, sid);
        ++sent;
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(5));
  stop = true;
  for (auto& c : clients) c.join();
  const auto id = postAt(s.port, sid, "好的 http://kept.example/after", 39915000, 116404000, "北京市东城区");
  const auto m = id ? storedMessage(s.port, sid, *id) : std::nullopt;
  const std::string code = m && m->content.find("/u") != std::string::npos ? m->content.substr(m->content.rfind("/u") + 2) : "?";
  report(std::to_string(sent.load()) + " refused posts in 5 s from 4 clients; the next post's address got code u" + code +
         " (" + (code == "?" ? std::string("?") : std::to_string(std::stoll(code) - 1)) + " links kept before it)");
}

// The whole reply to one command (head and body), as a client that reads it receives it.
std::string commandReply(int port, const std::string& function, const CommandAttrs& body, const std::string& sid,
                         double bound = 120) {
  const int fd = connectTo(port);
  if (fd < 0) return {};
  timeval tv{static_cast<long>(bound), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  const std::string p = packet(function, body, sid);
  sendAll(fd, head(p.size()) + p);
  return readUntilClosed(fd);
}

std::string inMiB(double bytes) { return std::to_string(bytes / (1024.0 * 1024.0)) + " MiB"; }

// Bytes of the data folder's store and its log.
double storeBytes(const Service& s) {
  double total = 0;
  for (const char* file : {"sample.sqlite", "sample.sqlite-wal"}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(s.dir / "data" / file, ec);
    if (!ec) total += static_cast<double>(size);
  }
  return total;
}

// One account posts 8 messages through postMsg2 with a picture address of
// 7 MiB beside its parameters, while a follower reads its home list every
// 50 ms; then another follower's home list of 50, and six clients that ask
// for theirs and read nothing while a sign-in is timed.
void undeclared() {
  Service s;
  const std::string sid = signIn(s.port);
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  CommandAttrs body;
  body.set("postType", std::int8_t{0}).set("content", "看图");
  body.set("picURL", "http://127.0.0.1:" + std::to_string(s.port) + "/pic/up/" + std::string(7 * 1024 * 1024, 'a'));
  std::map<std::int32_t, int> rets;
  std::size_t firstAnswer = 0;
  const auto start = Clock::now();
  for (int i = 0; i < 8; ++i) {
    const std::string reply = commandReply(s.port, "postMsg2", body, sid);
    if (i == 0) firstAnswer = reply.size();
    const auto at = reply.find("\r\n\r\n");
    nrloop::HttpRequestRecord http;
    if (at != std::string::npos) http.body = reply.substr(at + 4);
    ++rets[retOf(nrloop::CommandServer::decode(http).body)];
  }
  std::string counts;
  for (const auto& [ret, n] : rets) counts += " " + std::to_string(n) + " × ret " + std::to_string(ret);
  report("8 postMsg2 posts with a picture address of 7 MiB in " + std::to_string(since(start)) + " s:" + counts +
         "; the first answer " + inMiB(static_cast<double>(firstAnswer)));
  report(bystander.finish());
  const std::string follower = signInAs(s.port, "chenmo");
  CommandAttrs home;
  home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{50});
  report("a follower's home list of 50: " + inMiB(static_cast<double>(commandReply(s.port, "getMsgList", home, follower).size())));
  const std::string p = packet("getMsgList", home, follower);
  const Connections unread(s.port, 6, head(p.size()) + p, 4096);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Bystander during(s.port, signInAs(s.port, "linxi"));
  const auto login = Clock::now();
  const std::string other = signInAs(s.port, "aqiang");
  report(std::string("six clients asking for that list and reading nothing, a sign-in: ") +
         (other.empty() ? "no answer within " : "answered in ") + std::to_string(since(login)) + " s");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  report(during.finish());
  report("resident peak " + std::to_string(s.memory("VmHWM")) + " MiB");
}

// A picture of about 3.8 MiB (noise, which no encoding makes smaller); `n`
// makes each distinct.
qor::Bytes noisePicture(std::uint32_t n, int side = 1150) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(side) * side);
  std::uint32_t state = 2166136261u ^ n;
  for (auto& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = 0xFF000000u | (state >> 8);
  }
  auto image = pf::gfx::Image::create(side, side, std::move(pixels), false);
  auto png = image ? pf::gfx::encodePNG(*image) : std::nullopt;
  return png ? qor::Bytes(png->begin(), png->end()) : qor::Bytes();
}

// One account uploads 40 distinct pictures of about 3.8 MiB in a row while
// another reads its home list every 50 ms; then another account uploads
// 1,000 small pictures.
void pictures() {
  Service s;
  const std::string sid = signIn(s.port);
  std::vector<qor::Bytes> pictures;
  for (std::uint32_t i = 0; i < 40; ++i) pictures.push_back(noisePicture(i));
  const double held = storeBytes(s);
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::map<std::int32_t, int> rets;
  std::string refusal;
  const auto start = Clock::now();
  for (const auto& picture : pictures) {
    const auto a = command(s.port, "uploadPic", CommandAttrs().set("picData", picture), sid);
    ++rets[retOf(a)];
    if (retOf(a) != 0 && a && refusal.empty()) refusal = a->string("errorstring").value_or("");
  }
  std::string counts;
  for (const auto& [ret, n] : rets) counts += " " + std::to_string(n) + " × ret " + std::to_string(ret);
  report("40 distinct pictures of " + inMiB(static_cast<double>(pictures.front().size())) + " from one account in " +
         std::to_string(since(start)) + " s:" + counts + (refusal.empty() ? "" : " (\"" + refusal + "\")"));
  report("the store and its log grew " + inMiB(storeBytes(s) - held));
  report(bystander.finish());
  const std::string other = signInAs(s.port, "chenmo");
  const qor::Bytes small = noisePicture(7, 8);
  rets.clear();
  for (int i = 0; i < 1000; ++i) ++rets[retOf(command(s.port, "uploadPic", CommandAttrs().set("picData", small), other))];
  counts.clear();
  for (const auto& [ret, n] : rets) counts += " " + std::to_string(n) + " × ret " + std::to_string(ret);
  report("1,000 pictures of " + std::to_string(small.size()) + " bytes from another account:" + counts);
}

// The counts of answers by "ret", as a text.
std::string retCounts(const std::map<std::int32_t, int>& rets) {
  std::string counts;
  for (const auto& [ret, n] : rets) counts += " " + std::to_string(n) + " × ret " + std::to_string(ret);
  return counts;
}

// Distinct pictures of about 3.8 MiB uploaded by one account, `parallel` at
// once (1: in a row), until `count` were sent; the answers by "ret".
std::vector<qor::Bytes> noisePictures(int count) {
  std::vector<qor::Bytes> pictures;
  for (int i = 0; i < count; ++i) pictures.push_back(noisePicture(static_cast<std::uint32_t>(i)));
  return pictures;
}
std::map<std::int32_t, int> uploadNoise(int port, const std::string& sid, const std::vector<qor::Bytes>& pictures,
                                        int parallel) {
  const int count = static_cast<int>(pictures.size());
  std::mutex m;
  std::map<std::int32_t, int> rets;
  std::atomic<int> next{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < parallel; ++t)
    senders.emplace_back([&] {
      for (int i = next++; i < count; i = next++) {
        const auto ret = retOf(command(port, "uploadPic", CommandAttrs().set("picData", pictures[static_cast<std::size_t>(i)]), sid, 300));
        std::lock_guard<std::mutex> g(m);
        ++rets[ret];
      }
    });
  for (auto& t : senders) t.join();
  return rets;
}

// Big uploads and the bystander: a race of 70 distinct pictures of 3.8 MiB
// from one account at once; then, with the bounds of time lifted (600 s:
// 100,000 pictures, 4 GiB), one account's uploads in a row up to its 256 MiB.
void bigUploads() {
  {
    Service s;
    const std::string sid = signIn(s.port);
    const auto pictures = noisePictures(70);
    Bystander bystander(s.port, signInAs(s.port, "linxi"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    const auto rets = uploadNoise(s.port, sid, pictures, 70);
    report("a race of 70 distinct pictures of 3.8 MiB from one account, in " + std::to_string(since(start)) + " s:" +
           retCounts(rets));
    report(bystander.finish());
  }
  gOptions = {"--picture-window-count", "100000", "--picture-window-bytes", "1073741824"};
  Service s;
  gOptions.clear();
  const std::string sid = signIn(s.port);
  const auto pictures = noisePictures(72);
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto start = Clock::now();
  const auto rets = uploadNoise(s.port, sid, pictures, 1);
  report("72 distinct pictures of 3.8 MiB in a row from one account (bound 256 MiB kept), in " +
         std::to_string(since(start)) + " s:" + retCounts(rets) + "; store and log " + inMiB(storeBytes(s)));
  report(bystander.finish());
}

// A request made every 50 ms until stopped, each on a fresh connection:
// how long each took, as a line.
class Every50ms {
 public:
  explicit Every50ms(std::function<bool()> one) : one_(std::move(one)) {
    thread_ = std::thread([this] {
      while (!stop_) {
        const auto start = Clock::now();
        if (!one_()) ++failed_;
        const double waited = since(start);
        if (waits_.empty() || waited > *std::max_element(waits_.begin(), waits_.end()))
          longestAt_ = std::chrono::duration<double>(start - begun_).count();
        waits_.push_back(waited);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~Every50ms() { finish(""); }
  std::string finish(const std::string& what) {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return what + ": " + waitFigures(waits_, "requests") + " (from " + std::to_string(longestAt_) + " s in)" +
           (failed_ ? ", " + std::to_string(failed_) + " failed" : std::string());
  }

 private:
  std::function<bool()> one_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  int failed_ = 0;
  std::vector<double> waits_;
  Clock::time_point begun_ = Clock::now();
  double longestAt_ = 0;
};

// A GET on a fresh connection answered 200.
bool fetched(int port, const std::string& path) {
  const int fd = connectTo(port);
  if (fd < 0) return false;
  timeval tv{120, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  return readUntilClosed(fd).rfind("HTTP/1.1 200", 0) == 0;
}

// Eight clients fetch one upload of about 3.9 MiB at its full size back to
// back (each on a fresh connection) for 6 s, while another account reads
// its home list every 50 ms.
void bigReads() {
  Service s;
  const std::string sid = signIn(s.port);
  const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(3, 1170)), sid);
  const std::string url = up ? up->string("picURL").value_or("") : "";
  if (url.empty()) {
    report("the upload was refused");
    return;
  }
  const std::string path = url.substr(url.find("/pic/"));
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, failed{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i)
    readers.emplace_back([&] {
      while (!stop) (fetched(s.port, path) ? reads : failed)++;
    });
  std::this_thread::sleep_for(std::chrono::seconds(6));
  stop = true;
  for (auto& t : readers) t.join();
  report("8 clients reading an upload of " + inMiB(static_cast<double>(noisePicture(3, 1170).size())) + " for 6 s: " +
         std::to_string(reads.load()) + " reads" + (failed ? ", " + std::to_string(failed.load()) + " failed" : ""));
  report(bystander.finish());
}

// Bodies of megabytes that their commands refuse: a version text of 7.9 MiB
// (no session), a post's 7 MiB picture without its text and 7.5 MiB after a
// signed-in command's attribute map, eight of each in a row (after two
// more); the service's processor time a request and the answer (a ret, or
// the envelope's iRet).
void bigBodies() {
  Service s;
  const std::string sid = signIn(s.port);
  qor::Bytes trailed = CommandAttrs().set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20}).encode();
  trailed.insert(trailed.end(), 7500 * 1024, 't');
  struct Case {
    const char* label;
    const char* function;
    qor::Bytes plain;
    std::string sid;
  };
  const Case cases[] = {
      {"checkForUpDate with a 7.9 MiB version text", "checkForUpDate",
       CommandAttrs().set("ver", std::string(7900 * 1024, '9')).encode(), ""},
      {"postMsg2 without its text, a 7 MiB picture", "postMsg2",
       CommandAttrs().set("picData", qor::Bytes(7 * 1024 * 1024, 0x5a)).set("postType", std::int8_t{0}).encode(), sid},
      {"getMsgList with 7.5 MiB after its attribute map", "getMsgList", trailed, sid},
  };
  for (const Case& c : cases) {
    qor::BundlePacket p;
    p.requestId = 7;
    p.servantName = "DivezOderUzadez";
    p.funcName = c.function;
    CommandAttrs envelope;
    envelope.set("version", std::int32_t{0});
    if (!c.sid.empty()) envelope.set("sid", c.sid);
    envelope.set("brisel", CCrypt().encrypt(c.plain));
    p.attrs().attributes() = envelope.map();
    qor::Bytes out;
    p.encode(out);
    const std::string request = head(out.size()) + std::string(out.begin(), out.end());
    std::string answer;
    double before = s.cpu();
    // Two first, unmeasured: the first large requests of a process cost it
    // the growth of its memory.
    for (int i = -2; i < 8; ++i) {
      if (i == 0) before = s.cpu();
      const int fd = connectTo(s.port);
      if (fd < 0) continue;
      sendAll(fd, request);
      const std::string in = readUntilClosed(fd);
      const auto at = in.find("\r\n\r\n");
      if (at == std::string::npos) continue;
      nrloop::HttpRequestRecord http;
      http.body = in.substr(at + 4);
      const auto record = nrloop::CommandServer::decode(http);
      answer = record.body ? "ret " + std::to_string(record.body->int32("ret").value_or(-99999))
                           : "iRet " + std::to_string(record.envelope.int32("iRet").value_or(-99999));
    }
    report(std::string(c.label) + ": " + answer + ", service processor time " +
           std::to_string((s.cpu() - before) / 8 * 1000) + " ms a request");
  }
}

// What the service's memory comes back to after floods: 16 clients of 4
// accounts upload distinct 3.8 MiB pictures and 8 read a 3.9 MiB upload back
// to back for 15 s (each on fresh connections), and the resident size is
// read 1, 4 and 8 s after; then 48 connections ask for the 3.9 MiB upload and
// read nothing for 6 s (the peak over them), are closed, and the resident
// size is read 4 s after.
void settle() {
  Service s;
  const std::string owner = signIn(s.port);
  const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(3, 1170)), owner);
  const std::string url = up ? up->string("picURL").value_or("") : "";
  if (url.empty()) {
    report("the upload was refused");
    return;
  }
  const std::string path = url.substr(url.find("/pic/"));
  const char* accounts[] = {"xiaoyu", "chenmo", "aqiang", "meimei"};
  std::vector<std::string> sids;
  for (const char* a : accounts) sids.push_back(signInAs(s.port, a));
  const auto pictures = noisePictures(16);
  const double base = s.memory("VmRSS");
  std::atomic<bool> stop{false};
  std::atomic<int> uploads{0}, reads{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c)
    clients.emplace_back([&, c] {
      while (!stop) {
        command(s.port, "uploadPic", CommandAttrs().set("picData", pictures[static_cast<std::size_t>(c)]),
                sids[static_cast<std::size_t>(c % 4)], 300);
        ++uploads;
      }
    });
  for (int c = 0; c < 8; ++c)
    clients.emplace_back([&] {
      while (!stop)
        if (fetched(s.port, path)) ++reads;
    });
  std::this_thread::sleep_for(std::chrono::seconds(15));
  stop = true;
  for (auto& t : clients) t.join();
  const double peak = s.memory("VmHWM");
  std::string after;
  for (int wait : {1, 3, 4}) {
    std::this_thread::sleep_for(std::chrono::seconds(wait));
    after += " " + std::to_string(s.memory("VmRSS"));
  }
  report("16 uploading and 8 reading clients for 15 s (" + std::to_string(uploads.load()) + " uploads, " +
         std::to_string(reads.load()) + " reads): resident at start " + std::to_string(base) + " MiB, peak " +
         std::to_string(peak) + " MiB, 1, 4 and 8 s after:" + after + " MiB");
  {
    std::ofstream clear("/proc/" + std::to_string(s.pid) + "/clear_refs");
    clear << "5";
  }
  const double before = s.memory("VmRSS");
  std::vector<int> held;
  for (int i = 0; i < 48; ++i) {
    const int fd = connectTo(s.port, 4096);
    if (fd < 0) continue;
    sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    held.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::seconds(6));
  const double heldPeak = s.memory("VmHWM");
  for (int fd : held) ::close(fd);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  report("48 connections not reading the 3.9 MiB upload for 6 s: resident before " + std::to_string(before) +
         " MiB, peak " + std::to_string(heldPeak) + " MiB, 4 s after they closed " + std::to_string(s.memory("VmRSS")) +
         " MiB");
}

// Keep-alive connections asking for cheap drawn pictures back to back (16
// requests sent at once, their answers read, again), `connections` of them
// for 5 s, while another account's 16x16 upload is fetched at /150 every
// 50 ms on a fresh connection and a third reads its home list every 50 ms.
void floods() {
  for (int connections : {3, 4, 8, 32, 200}) {
    Service s;
    const std::string owner = signInAs(s.port, "linxi");
    auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(7, 16)), owner);
    const std::string url = up ? up->string("picURL").value_or("") : "";
    const std::string path = url.substr(url.find("/pic/")) + "/150";
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0};
    std::vector<std::thread> flood;
    for (int c = 0; c < connections; ++c)
      flood.emplace_back([&, c] {
        const int fd = connectTo(s.port);
        if (fd < 0) return;
        timeval tv{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string batch;
        for (int i = 0; i < 16; ++i)
          batch += "GET /pic/icon/" + std::to_string(c % 4) + "/16 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        std::string in;
        char buf[65536];
        while (!stop) {
          sendAll(fd, batch);
          for (int got = 0; got < 16;) {
            const auto headEnd = in.find("\r\n\r\n");
            const auto at = in.find("Content-Length: ");
            if (headEnd != std::string::npos && at != std::string::npos && at < headEnd) {
              const std::size_t total = headEnd + 4 + std::stoul(in.substr(at + 16));
              if (in.size() >= total) {
                in.erase(0, total);
                ++got;
                ++answered;
                continue;
              }
            }
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
              ::close(fd);
              return;
            }
            in.append(buf, static_cast<std::size_t>(n));
          }
        }
        ::close(fd);
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpu0 = s.cpu();
    const long answered0 = answered.load();
    Every50ms picture([&] { return fetched(s.port, path); });
    Bystander home(s.port, signIn(s.port));
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double cpu = s.cpu() - cpu0;
    const long inFive = answered.load() - answered0;
    const std::string pictures = picture.finish("another account's upload at /150 on a fresh connection");
    const std::string homes = home.finish();
    stop = true;
    for (auto& t : flood) t.join();
    report(std::to_string(connections) + " keep-alive connections asking for drawn pictures back to back, 5 s: " +
           std::to_string(answered.load()) + " answered; service processor " + std::to_string(cpu) + " s, " +
           std::to_string(inFive ? cpu * 1e6 / static_cast<double>(inFive) : 0) + " us a picture");
    report("  " + pictures);
    report("  " + homes);
  }
}

// Many keep-alive connections each asking a drawn picture as soon as its
// last came (one request waiting on each, all from one thread of the probe),
// the cap raised to let them in: pictures answered in 5 s and the service's
// processor time a picture, at 200, 1,000 and 2,500 connections.
void parkedFlood() {
  for (int connections : {200, 1000, 2500}) {
    gOptions = {"--max-connections", "3000"};
    Service s;
    gOptions.clear();
    const std::string request = "GET /pic/icon/1/16 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<int> fds;
    std::vector<std::string> in(static_cast<std::size_t>(connections));
    for (int c = 0; c < connections; ++c) {
      const int fd = connectTo(s.port);
      if (fd < 0) break;
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      sendAll(fd, request);
      fds.push_back(fd);
    }
    std::vector<pollfd> polled(fds.size());
    long answered = 0, counted = 0;
    double cpu0 = 0;
    const auto start = Clock::now();
    bool measuring = false;
    char buf[65536];
    while (since(start) < 6) {
      if (!measuring && since(start) >= 1) {
        measuring = true;
        cpu0 = s.cpu();
        counted = answered;
      }
      for (std::size_t i = 0; i < fds.size(); ++i) polled[i] = {fds[i], POLLIN, 0};
      if (::poll(polled.data(), polled.size(), 100) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(polled[i].revents & POLLIN)) continue;
        const ssize_t n = ::recv(fds[i], buf, sizeof buf, 0);
        if (n <= 0) continue;
        in[i].append(buf, static_cast<std::size_t>(n));
        for (;;) {
          const auto headEnd = in[i].find("\r\n\r\n");
          const auto at = in[i].find("Content-Length: ");
          if (headEnd == std::string::npos || at == std::string::npos || at > headEnd) break;
          const std::size_t total = headEnd + 4 + std::stoul(in[i].substr(at + 16));
          if (in[i].size() < total) break;
          in[i].erase(0, total);
          ++answered;
          sendAll(fds[i], request);
        }
      }
    }
    const double cpu = s.cpu() - cpu0;
    const long inFive = answered - counted;
    for (int fd : fds) ::close(fd);
    report(std::to_string(fds.size()) + " keep-alive connections, one picture request waiting on each, 5 s: " +
           std::to_string(inFive) + " answered; service processor " + std::to_string(cpu) + " s, " +
           std::to_string(inFive ? cpu * 1e6 / static_cast<double>(inFive) : 0) + " us a picture");
  }
}

// 16 clients of 4 accounts (4 each) send distinct pictures of 3.8 MiB
// without pause for 25 s, while a fifth account uploads a picture of about
// 120 KB every 50 ms (each on a fresh connection, as the client sends it)
// and a sixth reads its home list every 50 ms; the answers by "ret", the
// resident peak and what stays after.
void uploadFlood() {
  Service s;
  const char* accounts[] = {"xiaoyu", "chenmo", "aqiang", "meimei"};
  std::vector<std::string> sids;
  for (const char* a : accounts) sids.push_back(signInAs(s.port, a));
  const auto pictures = noisePictures(16);
  std::vector<qor::Bytes> small;
  for (std::uint32_t i = 0; i < 8; ++i) small.push_back(noisePicture(1000 + i, 200));
  const std::string bystander = signInAs(s.port, "laozhang");
  const double base = s.memory("VmRSS");
  const double cpuBefore = s.cpu();
  std::atomic<bool> stop{false};
  std::mutex m;
  std::map<std::int32_t, int> rets;
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c)
    clients.emplace_back([&, c] {
      while (!stop) {
        const auto ret = retOf(command(s.port, "uploadPic", CommandAttrs().set("picData", pictures[static_cast<std::size_t>(c)]),
                                       sids[static_cast<std::size_t>(c % 4)], 300));
        std::lock_guard<std::mutex> g(m);
        ++rets[ret];
      }
    });
  std::atomic<int> next{0};
  std::map<std::int32_t, int> own;
  Every50ms upload([&] {
    const auto ret = retOf(command(s.port, "uploadPic", CommandAttrs().set("picData", small[static_cast<std::size_t>(next++ % 8)]), bystander, 300));
    std::lock_guard<std::mutex> g(m);
    ++own[ret];
    return ret == 0 || ret == -413;
  });
  Bystander home(s.port, signInAs(s.port, "tiantian"));
  std::this_thread::sleep_for(std::chrono::seconds(25));
  const std::string uploads = upload.finish("another account's upload of " + std::to_string(small.front().size()) + " bytes");
  const std::string homes = home.finish();
  stop = true;
  for (auto& t : clients) t.join();
  const double peak = s.memory("VmHWM");
  const double cpu = s.cpu() - cpuBefore;
  int flood = 0;
  for (const auto& [ret, n] : rets) flood += n;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The service's processor time over the flood, and per 3.8 MiB upload it
  // answered (the 32 kept among them; the rest refused by their bounds).
  report("service processor time " + std::to_string(cpu) + " s, " + std::to_string(flood ? 1000 * cpu / flood : 0) +
         " ms per 3.8 MiB upload answered");
  report("16 clients of 4 accounts uploading 3.8 MiB pictures for 25 s:" + retCounts(rets) + "; resident at start " +
         std::to_string(base) + " MiB, peak " + std::to_string(peak) + " MiB, after " + std::to_string(s.memory("VmRSS")) +
         " MiB");
  report("  " + uploads + ";" + retCounts(own));
  report("  " + homes);
}

// Clients that open a new connection for every request, each sending the
// request `request` gives (for its number and the request's) until stopped;
// counts the answers.
class FreshFlood {
 public:
  FreshFlood(int port, int clients, std::function<std::string(int, long)> request) {
    for (int c = 0; c < clients; ++c)
      threads_.emplace_back([this, port, c, request] {
        for (long i = 0; !stop_; ++i) {
          const int fd = connectTo(port);
          if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
          }
          timeval tv{30, 0};
          ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
          sendAll(fd, request(c, i));
          if (readUntilClosed(fd).rfind("HTTP/1.1 ", 0) == 0) ++answered_;
        }
      });
  }
  ~FreshFlood() { stop(); }
  void stop() {
    stop_ = true;
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  long answered() const { return answered_.load(); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> answered_{0};
  std::vector<std::thread> threads_;
};

// Another account's picture asked every 100 ms on one keep-alive connection:
// how long each took, as a line.
class KeepAlivePicture {
 public:
  KeepAlivePicture(int port, std::string path) {
    thread_ = std::thread([this, port, path] {
      int fd = connectTo(port);
      timeval tv{60, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      std::string in;
      char buf[65536];
      while (!stop_ && fd >= 0) {
        const auto start = Clock::now();
        sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        bool whole = false;
        while (!whole) {
          const auto headEnd = in.find("\r\n\r\n");
          const auto at = in.find("Content-Length: ");
          if (headEnd != std::string::npos && at != std::string::npos && at < headEnd) {
            const std::size_t total = headEnd + 4 + std::stoul(in.substr(at + 16));
            if (in.size() >= total) {
              if (in.rfind("HTTP/1.1 200", 0) != 0) ++failed_;
              in.erase(0, total);
              whole = true;
              continue;
            }
          }
          const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
          if (n <= 0) break;
          in.append(buf, static_cast<std::size_t>(n));
        }
        if (!whole) {  // closed: again on a new one
          ++failed_;
          ::close(fd);
          in.clear();
          fd = connectTo(port);
          if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        }
        waits_.push_back(since(start));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (fd >= 0) ::close(fd);
    });
  }
  ~KeepAlivePicture() { finish(); }
  std::string finish() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return "another account's picture every 100 ms on one keep-alive connection: " + waitFigures(waits_, "answers") +
           (failed_ ? ", " + std::to_string(failed_) + " failed" : std::string());
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<double> waits_;
  int failed_ = 0;
};

// Clients that open a new connection for every request, with a made-up
// session or none: home list reads (16, 32 and 128 clients), drawn pictures
// (32 and 128 clients; the same cached one, and each different), uploads of
// 2 to 3.9 MB with a made-up session (16 clients), and all of them at once,
// each for 6 s, while a signed-in account reads its home list every 50 ms,
// another account's picture is asked every 100 ms on one keep-alive
// connection and a third account uploads a small picture every 50 ms: each
// bystander's longest wait, the flood's answers and the service's processor
// time.
void freshConnections() {
  CommandAttrs home;
  home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20});
  // Made-up sessions: a few hundred, each request one of them.
  std::vector<std::string> madeUp, none;
  for (int i = 0; i < 256; ++i) {
    const std::string p = packet("getMsgList", home, "madeup" + std::to_string(i * 7919));
    madeUp.push_back(head(p.size()) + p);
  }
  {
    const std::string p = packet("getMsgList", home);
    none.push_back(head(p.size()) + p);
  }
  std::vector<std::string> uploads;
  for (int i = 0; i < 16; ++i) {
    const std::size_t size = (2u << 20) + static_cast<std::size_t>(i) * ((19u << 20) / 160);  // 2 to 3.9 MB
    const std::string p = packet("uploadPic", CommandAttrs().set("picData", qor::Bytes(size, static_cast<std::uint8_t>(i))),
                                 "madeup-upload-" + std::to_string(i));
    uploads.push_back(head(p.size()) + p);
  }
  std::vector<qor::Bytes> small;
  for (std::uint32_t i = 0; i < 8; ++i) small.push_back(noisePicture(2000 + i, 200));
  auto get = [](const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"; };
  struct Flood {
    int clients;
    std::function<std::string(int, long)> request;
  };
  auto homeMadeUp = [&](int c, long i) { return madeUp[static_cast<std::size_t>((c * 31 + i) % 256)]; };
  auto homeNone = [&](int, long) { return none.front(); };
  auto samePicture = [&](int, long) { return get("/pic/icon/3/16"); };
  auto eachPicture = [&](int c, long i) { return get("/pic/icon/" + std::to_string(100000 + c * 100000 + i) + "/16"); };
  auto bigUploads = [&](int c, long) { return uploads[static_cast<std::size_t>(c % 16)]; };
  const std::vector<std::pair<std::string, std::vector<Flood>>> runs = {
      {"16 clients, home list, a made-up session", {{16, homeMadeUp}}},
      {"32 clients, home list, a made-up session", {{32, homeMadeUp}}},
      {"128 clients, home list, a made-up session", {{128, homeMadeUp}}},
      {"16 clients, home list, no session", {{16, homeNone}}},
      {"32 clients, home list, no session", {{32, homeNone}}},
      {"128 clients, home list, no session", {{128, homeNone}}},
      {"32 clients, the same cached drawn picture", {{32, samePicture}}},
      {"128 clients, the same cached drawn picture", {{128, samePicture}}},
      {"32 clients, drawn pictures each different", {{32, eachPicture}}},
      {"128 clients, drawn pictures each different", {{128, eachPicture}}},
      {"16 clients, uploads of 2 to 3.9 MB, a made-up session", {{16, bigUploads}}},
      {"all at once: 64 home lists made-up, 64 with no session, 64 pictures each different, 16 uploads",
       {{64, homeMadeUp}, {64, homeNone}, {64, eachPicture}, {16, bigUploads}}},
  };
  for (const auto& [what, floods] : runs) {
    Service s;
    const std::string owner = signInAs(s.port, "linxi");
    auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(7, 300)), owner);
    const std::string url = up ? up->string("picURL").value_or("") : "";
    const std::string picturePath = url.substr(url.find("/pic/")) + "/150";
    fetched(s.port, picturePath);  // its copy made once
    fetched(s.port, "/pic/icon/3/16");
    // Two accounts take turns: each stays within its 60 pictures in 10 minutes.
    const std::string uploaders[] = {signInAs(s.port, "laozhang"), signInAs(s.port, "aqiang")};
    Bystander homeList(s.port, signInAs(s.port, "tiantian"));
    KeepAlivePicture picture(s.port, picturePath);
    std::atomic<int> next{0};
    std::mutex m;
    std::map<std::int32_t, int> own;
    Every50ms upload([&] {
      const int n = next++;
      const auto ret = retOf(command(s.port, "uploadPic", CommandAttrs().set("picData", small[static_cast<std::size_t>(n % 8)]),
                                     uploaders[n % 2], 300));
      std::lock_guard<std::mutex> g(m);
      ++own[ret];
      return ret == 0 || ret == -413;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu0 = s.cpu();
    std::vector<std::unique_ptr<FreshFlood>> running;
    for (const Flood& f : floods) running.push_back(std::make_unique<FreshFlood>(s.port, f.clients, f.request));
    std::this_thread::sleep_for(std::chrono::seconds(6));
    // The floods end first: a bystander's request still waiting then counts
    // until it is answered.
    long answered = 0;
    for (auto& f : running) {
      f->stop();
      answered += f->answered();
    }
    const double cpu = s.cpu() - cpu0;
    const std::string homes = homeList.finish();
    const std::string pictures = picture.finish();
    const std::string uploadsLine = upload.finish("a signed-in upload of " + std::to_string(small.front().size()) + " bytes");
    report(what + ": " + std::to_string(answered) + " flood answers in 6 s; service processor " + std::to_string(cpu) + " s");
    report("  " + homes);
    report("  " + pictures);
    report("  " + uploadsLine + ";" + retCounts(own));
  }
}

// What the store keeps of a session ticket (as the service writes it).
std::string storedTicket(const std::string& sid) {
  const std::string text = "nr-sample-session:" + sid;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  std::string out;
  char cell[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(cell, sizeof cell, "%02X", digest[i]);
    out += cell;
  }
  return out;
}

// `count` accounts "turn<i>" written into the data file, each with the
// session "turn-session-<i>" (as a client that made them would hold).
void addAccountsWithSessions(const std::filesystem::path& data, int count) {
  sqlite3* db = nullptr;
  if (sqlite3_open((data / "sample.sqlite").c_str(), &db) != SQLITE_OK) return;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* account = nullptr;
  sqlite3_stmt* session = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO accounts(id, nick, pwd, gender, vip, summary, city, uin, lat, lon) "
                     "VALUES (?1, ?1, '', 1, 0, '', '', ?2, 0, 0)",
                     -1, &account, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO sessions(sid, account) VALUES (?, ?)", -1, &session, nullptr);
  for (int i = 0; i < count; ++i) {
    const std::string id = "turn" + std::to_string(i);
    const std::string ticket = storedTicket("turn-session-" + std::to_string(i));
    sqlite3_bind_text(account, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(account, 2, 700000000 + i);
    sqlite3_step(account);
    sqlite3_reset(account);
    sqlite3_bind_text(session, 1, ticket.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(session, 2, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(session);
    sqlite3_reset(session);
  }
  sqlite3_finalize(account);
  sqlite3_finalize(session);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// 32 clients on new connections, each home list read naming the next of
// `accounts` accounts (each served twice a while before), for 6 s, while a
// signed-in account reads its home list every 50 ms, another account's
// picture is asked every 100 ms on a keep-alive connection and a third
// uploads a small picture every 50 ms. Then the same with each upload of
// the flood naming the next account.
void accountsInTurn() {
  CommandAttrs home;
  home.set("msgType", std::int8_t{0}).set("pageSize", std::int32_t{20});
  for (int accounts : {100, 300, 1000, 3000}) {
    for (const bool uploading : {false, true}) {
      Service s(0, 0, [accounts](const std::filesystem::path& data) { addAccountsWithSessions(data, accounts); });
      std::vector<std::string> requests;
      const qor::Bytes picture = noisePicture(5, 200);
      for (int i = 0; i < accounts; ++i) {
        const std::string sid = "turn-session-" + std::to_string(i);
        const std::string p = uploading ? packet("uploadPic", CommandAttrs().set("picData", picture), sid)
                                        : packet("getMsgList", home, sid);
        requests.push_back(head(p.size()) + p);
      }
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < accounts; ++i) command(s.port, "getMsgList", home, "turn-session-" + std::to_string(i));
      const std::string owner = signInAs(s.port, "linxi");
      auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(7, 300)), owner);
      const std::string url = up ? up->string("picURL").value_or("") : "";
      const std::string picturePath = url.substr(url.find("/pic/")) + "/150";
      fetched(s.port, picturePath);  // its copy made once
      const std::string uploader = signInAs(s.port, "aqiang");
      Bystander homeList(s.port, signInAs(s.port, "tiantian"));
      KeepAlivePicture kept(s.port, picturePath);
      const qor::Bytes small = noisePicture(2001, 200);
      Every50ms upload([&] {
        const auto ret = retOf(command(s.port, "uploadPic", CommandAttrs().set("picData", small), uploader, 300));
        return ret == 0 || ret == -413;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      std::atomic<long> next{0};
      FreshFlood flood(s.port, 32, [&](int, long) {
        return requests[static_cast<std::size_t>(next++ % accounts)];
      });
      std::this_thread::sleep_for(std::chrono::seconds(6));
      flood.stop();
      report(std::to_string(accounts) + " accounts in turn, " + (uploading ? "uploads" : "home list reads") +
             ", 32 clients on new connections: " + std::to_string(flood.answered()) + " flood answers in 6 s");
      report("  " + homeList.finish());
      report("  " + kept.finish());
      report("  " + upload.finish("a signed-in upload of " + std::to_string(small.size()) + " bytes"));
    }
  }
}

// A GET of `path`: its status, the bytes of its body and the time it took.
struct Fetched {
  int status = 0;
  std::size_t bytes = 0;
  double seconds = 0;
};
Fetched fetch(int port, const std::string& path, double bound = 120) {
  Fetched f;
  const auto start = Clock::now();
  const int fd = connectTo(port);
  if (fd < 0) return f;
  timeval tv{static_cast<long>(bound), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const std::string in = readUntilClosed(fd);
  f.seconds = since(start);
  if (in.rfind("HTTP/1.1 ", 0) == 0) f.status = std::atoi(in.c_str() + 9);
  const auto at = in.find("\r\n\r\n");
  if (at != std::string::npos) f.bytes = in.size() - at - 4;
  return f;
}

// A smooth picture (a gradient, which PNG keeps small) of `width` x `height`.
qor::Bytes smoothPicture(int width, int height) {
  pf::gfx::Image::Pixels pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          0xFF000000u | (static_cast<std::uint32_t>(x * 255 / width) << 16) | (static_cast<std::uint32_t>(y * 255 / height) << 8) | 0x60u;
  auto image = pf::gfx::Image::create(width, height, std::move(pixels), false);
  auto png = image ? pf::gfx::encodePNG(*image) : std::nullopt;
  return png ? qor::Bytes(png->begin(), png->end()) : qor::Bytes();
}

// Clients that ask for a picture at sizes `pick` gives, each as soon as its
// last came back, for `seconds`, while a bystander reads its home list:
// answers, the longest one, and the bystander's waits.
std::string askSizes(const Service& s, const std::string& picture, int clients, double seconds,
                     const std::function<int(int client, int i)>& pick) {
  Bystander bystander(s.port, signInAs(s.port, "linxi"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, failed{0};
  std::mutex m;
  double longest = 0;
  std::vector<std::thread> askers;
  const auto start = Clock::now();
  for (int c = 0; c < clients; ++c)
    askers.emplace_back([&, c] {
      for (int i = 0; !stop; ++i) {
        const Fetched f = fetch(s.port, picture + "/" + std::to_string(pick(c, i)));
        (f.status == 200 ? answered : failed)++;
        std::lock_guard<std::mutex> g(m);
        longest = std::max(longest, f.seconds);
      }
    });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& a : askers) a.join();
  return std::to_string(answered.load()) + " answered (" + std::to_string(failed.load()) + " not) in " +
         std::to_string(since(start)) + " s, the longest " + std::to_string(longest) + " s; " + bystander.finish() +
         "; resident " + std::to_string(s.memory("VmRSS")) + " MiB, peak " + std::to_string(s.memory("VmHWM")) + " MiB";
}

// Pictures asked at sizes: one 4096 x 2048 PNG (a gradient) asked once and
// again at 4000, 2000 and 120; then eight clients asking sizes 3000-3999 for
// 15 s, and four asking only 120 for 10 s, each with a bystander.
void resize() {
  Service s;
  const std::string sid = signIn(s.port);
  const qor::Bytes png = smoothPicture(4096, 2048);
  const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", png), sid);
  const std::string url = up ? up->string("picURL").value_or("") : "";
  if (url.empty()) {
    report("upload refused: " + std::to_string(retOf(up)));
    return;
  }
  const std::string path = url.substr(url.find("/pic/"));
  report("a 4096 x 2048 PNG of " + std::to_string(png.size()) + " bytes");
  for (int size : {4000, 2000, 120}) {
    const Fetched first = fetch(s.port, path + "/" + std::to_string(size));
    const Fetched again = fetch(s.port, path + "/" + std::to_string(size));
    report("asked at " + std::to_string(size) + ": " + std::to_string(first.status) + ", " + std::to_string(first.bytes) +
           " bytes in " + std::to_string(first.seconds) + " s; again " + std::to_string(again.seconds) + " s");
  }
  report("8 clients asking sizes 3000-3999 for 15 s: " +
         askSizes(s, path, 8, 15, [](int c, int i) { return 3000 + (c * 131 + i * 17) % 1000; }));
  report("4 clients asking 120 for 10 s: " + askSizes(s, path, 4, 10, [](int, int) { return 120; }));
}

// A picture of `width` x `height` in blocks of 4 x 4 pixels of noise (a
// 4096 x 2048 one is a PNG of about 2 MiB); `n` makes each distinct.
qor::Bytes blockNoisePicture(std::uint32_t n, int width = 4096, int height = 2048) {
  return nrtest::blockNoisePng(width, height, n);
}

// A path fetched every 50 ms on a fresh connection while an attack runs: the
// median and the longest wait.
class PictureWatcher {
 public:
  PictureWatcher(int port, std::string path) {
    thread_ = std::thread([this, port, path] {
      while (!stop_) {
        const Fetched f = fetch(port, path, 60);
        if (f.status != 200) ++failed_;
        waits_.push_back(f.seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~PictureWatcher() { finish(); }
  std::string finish() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return "a picture fetched every 50 ms: " + waitFigures(waits_, "fetches") +
           (failed_ ? ", " + std::to_string(failed_) + " failed" : std::string());
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
  int failed_ = 0;
  std::vector<double> waits_;
};

// Copies asked in bulk: six accounts upload six 4096 x 2048 pictures of 4 x 4
// blocks of noise each (within their bounds); then `clients` clients without
// a session ask a random one of them at a random size for 30 s, each as soon
// as its last came back, while another account fetches its own small picture
// every 50 ms and reads its home list every 50 ms; then that account uploads
// a picture of about 120 KiB. The copies made, the processor time, memory
// and the store.
void bulkCopies(int clients) {
  Service s;
  const char* owners[] = {"xiaoyu", "chenmo", "aqiang", "meimei", "laozhang", "tiantian"};
  std::vector<std::string> paths;
  std::uint32_t n = 0;
  for (const char* owner : owners) {
    const std::string sid = signInAs(s.port, owner);
    for (int i = 0; i < 6; ++i) {
      const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", blockNoisePicture(n++)), sid, 300);
      const std::string url = up ? up->string("picURL").value_or("") : "";
      if (url.empty()) {
        report(std::string("an upload of ") + owner + " refused: " + std::to_string(retOf(up)));
        return;
      }
      paths.push_back(url.substr(url.find("/pic/")));
    }
  }
  const std::string linxi = signInAs(s.port, "linxi");
  const auto own = command(s.port, "uploadPic", CommandAttrs().set("picData", smoothPicture(300, 200)), linxi);
  const std::string ownUrl = own ? own->string("picURL").value_or("") : "";
  const std::string ownPath = ownUrl.substr(ownUrl.find("/pic/")) + "/150";
  const double cpuBefore = s.cpu();
  Bystander home(s.port, linxi);
  PictureWatcher picture(s.port, ownPath);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, failed{0};
  std::vector<std::thread> askers;
  const auto start = Clock::now();
  static const int kSizes[] = {50, 60, 100, 150, 180, 216, 320, 460, 2000, 120, 640, 1024, 3000};
  for (int c = 0; c < clients; ++c)
    askers.emplace_back([&, c] {
      std::uint32_t dice = 12345u + static_cast<std::uint32_t>(c) * 7919u;
      while (!stop) {
        dice = dice * 1664525u + 1013904223u;
        const std::string& path = paths[(dice >> 8) % paths.size()];
        const int size = kSizes[(dice >> 20) % (sizeof kSizes / sizeof kSizes[0])];
        const Fetched f = fetch(s.port, path + "/" + std::to_string(size));
        (f.status == 200 ? answered : failed)++;
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(30));
  const auto upStart = Clock::now();
  const auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(99, 200)), linxi, 120);
  const double upload = since(upStart);
  stop = true;
  for (auto& a : askers) a.join();
  report(std::to_string(clients) + " clients asking copies for " + std::to_string(since(start)) + " s: " +
         std::to_string(answered.load()) + " answered, " + std::to_string(failed.load()) + " not; processor " +
         std::to_string(s.cpu() - cpuBefore) + " s");
  report(picture.finish());
  report(home.finish());
  report("an upload of " + std::to_string(noisePicture(99, 200).size()) + " bytes near the end: ret " +
         std::to_string(retOf(up)) + " after " + std::to_string(upload) + " s");
  report("resident peak " + std::to_string(s.memory("VmHWM")) + " MiB; store and log " + inMiB(storeBytes(s)));
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((s.dir / "data" / "sample.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*), COALESCE(SUM(length), 0) FROM upload_sizes", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      report("copies kept: " + std::to_string(sqlite3_column_int(st, 0)) + ", " +
             inMiB(static_cast<double>(sqlite3_column_int64(st, 1))));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
}

// A 2048 x 1024 JPEG of 4 x 4 blocks of noise at quality 0.3 (costly to
// copy for its size), distinct for each `n`.
qor::Bytes costlyJpeg(std::uint32_t n) {
  auto image = pf::gfx::Image::create(2048, 1024, nrtest::blockNoisePixels(2048, 1024, n), false);
  auto jpeg = image ? pf::gfx::encodeJPEG(*image, 0.3) : std::nullopt;
  return jpeg ? qor::Bytes(jpeg->begin(), jpeg->end()) : qor::Bytes();
}

// Costly copies asked in bulk: 8 accounts upload 8 costly JPEGs each, then
// `clients` clients ask their /2000 and /460 copies on new connections
// (each copy once, in a shuffled order) for 20 s, while another account's
// fresh 300 x 300 upload is asked at /150 every 250 ms (a new picture each
// time, its copy still to be made), a home list is read every 50 ms and an
// upload's copy already kept is asked on a keep-alive connection.
void costlyCopies() {
  for (int clients : {4, 8, 16}) {
    Service s;
    std::vector<std::string> paths;
    for (const char* account : {"xiaoyu", "chenmo", "aqiang", "meimei", "laozhang", "haifeng", "xiaoman", "dabai"}) {
      const std::string sid = signInAs(s.port, account);
      for (int i = 0; i < 8; ++i) {
        auto up = command(s.port, "uploadPic",
                          CommandAttrs().set("picData", costlyJpeg(static_cast<std::uint32_t>(paths.size() + 1))), sid, 120);
        const std::string url = up ? up->string("picURL").value_or("") : "";
        if (!url.empty()) paths.push_back(url.substr(url.find("/pic/")));
      }
    }
    std::vector<std::string> asked;
    for (const std::string& p : paths)
      for (const char* size : {"/2000", "/460"}) asked.push_back(p + size);
    std::uint32_t dice = 4242u;
    for (std::size_t i = asked.size(); i > 1; --i) {
      dice = dice * 1664525u + 1013904223u;
      std::swap(asked[i - 1], asked[(dice >> 8) % i]);
    }
    const std::string owner = signInAs(s.port, "linxi");
    std::vector<std::string> fresh;
    for (std::uint32_t i = 0; i < 40; ++i) {
      auto up = command(s.port, "uploadPic", CommandAttrs().set("picData", noisePicture(3000 + i, 300)), owner, 120);
      const std::string url = up ? up->string("picURL").value_or("") : "";
      if (!url.empty()) fresh.push_back(url.substr(url.find("/pic/")) + "/150");
    }
    const std::string keptPath = fresh.empty() ? std::string() : fresh.back();
    if (!keptPath.empty()) fetched(s.port, keptPath);  // its copy made once
    if (!fresh.empty()) fresh.pop_back();
    Bystander home(s.port, signInAs(s.port, "tiantian"));
    KeepAlivePicture kept(s.port, keptPath);
    std::atomic<std::size_t> nextFresh{0};
    std::vector<double> freshWaits;
    std::atomic<bool> stop{false};
    std::thread freshAsker([&] {
      while (!stop && nextFresh < fresh.size()) {
        const Fetched f = fetch(s.port, fresh[nextFresh++]);
        if (f.status == 200) freshWaits.push_back(f.seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    });
    std::atomic<std::size_t> next{0};
    std::atomic<int> answered{0};
    const double cpu0 = s.cpu();
    std::vector<std::thread> askers;
    for (int c = 0; c < clients; ++c)
      askers.emplace_back([&] {
        for (std::size_t i = next++; i < asked.size() && !stop; i = next++)
          if (fetch(s.port, asked[i]).status == 200) ++answered;
      });
    std::this_thread::sleep_for(std::chrono::seconds(20));
    stop = true;
    for (auto& a : askers) a.join();
    freshAsker.join();
    report(std::to_string(clients) + " clients asking " + std::to_string(asked.size()) +
           " costly copies on new connections, 20 s: " + std::to_string(answered.load()) + " answered; processor " +
           std::to_string(s.cpu() - cpu0) + " s");
    report("  another account's fresh picture at /150 every 250 ms: " + waitFigures(freshWaits, "copies"));
    report("  " + home.finish());
    report("  " + kept.finish());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: nr_sample_abuse_probe <nr_sample_service> [heads|bodies|handles|pages|passwords|upload|"
                 "stalledbodies|spread|madeup|barelf|timeline|reports|clips|newcodes|places|longlinks|refusedlinks|deletions|topics|idlists|search|undeclared|pictures|resize|biguploads|bulkcopies|bulkcopies12|floods|uploadflood|topicpics|parkedflood|newconns|settle|bigbodies|accountsinturn|costlycopies...]\n";
    return 2;
  }
  gProgram = argv[1];
  const std::map<std::string, std::function<void()>> cases = {
      {"heads", heads},         {"bodies", bodies},  {"handles", handles},   {"pages", pages},
      {"passwords", passwords}, {"upload", upload},  {"stalledbodies", stalledBodies}, {"spread", spread},
      {"madeup", madeUp},       {"barelf", bareLf},  {"timeline", timeline},         {"reports", reports},
      {"clips", clips},         {"newcodes", newCodes}, {"places", places},           {"longlinks", longLinks},
      {"refusedlinks", refusedLinks}, {"deletions", deletions},     {"topics", topics},
      {"idlists", idLists},     {"search", topicSearch},   {"undeclared", undeclared}, {"pictures", pictures},
      {"resize", resize},       {"biguploads", bigUploads},
      {"bulkcopies", [] { bulkCopies(4); }}, {"bulkcopies12", [] { bulkCopies(12); }},
      {"floods", floods},       {"uploadflood", uploadFlood}, {"topicpics", topicPictures}, {"parkedflood", parkedFlood},
      {"bigreads", bigReads}, {"newconns", freshConnections}, {"settle", settle}, {"bigbodies", bigBodies},
      {"accountsinturn", accountsInTurn}, {"costlycopies", costlyCopies}};
  std::vector<std::string> chosen(argv + 2, argv + argc);
  if (chosen.empty())
    chosen = {"heads",  "bodies", "handles", "pages",   "passwords", "upload", "stalledbodies",
              "spread", "madeup", "barelf",  "timeline", "reports",  "clips",  "newcodes", "places", "longlinks",
              "refusedlinks", "deletions", "topics", "idlists", "search", "undeclared", "pictures", "resize", "biguploads",
              "bulkcopies", "bulkcopies12", "floods", "uploadflood", "topicpics", "parkedflood", "bigreads",
              "newconns", "settle", "bigbodies", "accountsinturn", "costlycopies"};
  for (const auto& name : chosen) {
    auto it = cases.find(name);
    if (it == cases.end()) return 2;
    std::cout << name << std::endl;
    it->second();
  }
  return 0;
}
