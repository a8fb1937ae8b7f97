#pragma once
// What the abuse probe's cases share: the service program started on a fresh
// data folder, raw connections and command packets, signing in, pictures
// and the watchers that time other clients while a case runs.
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
#include "GrownStore.h"
#include "loopback/command_server.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "protocol/CCrypt.h"
#include "wire/BundlePacket.h"
#include "wire/MessageStructs.h"
#include "wire/ReportStructs.h"

namespace abuse_probe {

using Clock = std::chrono::steady_clock;
using nrloop::CommandAttrs;

inline double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// "<n> <what>, median <ms> ms, longest <s> s" of a watcher's waits (seconds).
inline std::string waitFigures(std::vector<double> waits, const std::string& what) {
  std::sort(waits.begin(), waits.end());
  return std::to_string(waits.size()) + " " + what + ", median " +
         std::to_string(waits.empty() ? 0 : waits[waits.size() / 2] * 1000) + " ms, longest " +
         std::to_string(waits.empty() ? 0 : waits.back()) + " s";
}

inline std::string gProgram;
// Options the next program started gets besides its folder and port file.
inline std::vector<std::string> gOptions;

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
inline int connectTo(int port, int receiveBuffer = 0, const char* from = nullptr) {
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

inline void sendAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// Whether the server closed the connection (reading and dropping what came).
inline bool closedNow(int fd) {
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
inline std::string readUntilClosed(int fd) {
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

inline std::string head(std::size_t length) {
  return "POST /brisel_microblog/api HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

inline std::string packet(const std::string& function, const CommandAttrs& body, const std::string& sid = {}) {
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
inline std::optional<CommandAttrs> command(int port, const std::string& function, const CommandAttrs& body,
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

inline std::int32_t retOf(const std::optional<CommandAttrs>& a) { return a ? a->int32("ret").value_or(-99999) : -99999; }

inline std::string signIn(int port) {
  CommandAttrs body;
  body.set("un", "xiaoyu").set("pwd", "4E91B1CBE42B5C884DE47D4C7FDA0555");
  auto a = command(port, "login", body);
  return a ? a->string("sid").value_or("") : "";
}

// A login of `account` with a password that is not its own.
inline CommandAttrs wrongPassword(const std::string& account) {
  CommandAttrs body;
  body.set("un", account).set("pwd", "0123456789ABCDEF0123456789ABCDEF");
  return body;
}

inline void report(const std::string& line) { std::cout << "  " << line << std::endl; }

// Helpers that cases of more than one file use.
std::string signInAs(int port, const std::string& account);
std::string inMiB(double bytes);
double storeBytes(const Service& s);
qor::Bytes noisePicture(std::uint32_t n, int side = 1150);
std::string retCounts(const std::map<std::int32_t, int>& rets);
std::vector<qor::Bytes> noisePictures(int count);
bool fetched(int port, const std::string& path);

// What the store keeps of a session id (as the service writes it): cases
// that write accounts into the data file give them sessions a client holds.
inline std::string storedProbeSession(const std::string& sid) {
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

// `count` accounts "<prefix><i>" without a password written into the data
// file, numbered from `firstUin`, each with the session
// "<prefix>-session-<i>", and `posts` posts of theirs (`postText`).
inline void writeProbeAccounts(const std::filesystem::path& data, const std::string& prefix, int count,
                               std::int64_t firstUin, int posts = 0,
                               std::function<std::string(int)> postText = nullptr) {
  sample_grown::GrownStore shape;
  shape.prefix = prefix;
  shape.accounts = count;
  shape.firstUin = firstUin;
  shape.storedSession = [&prefix](int i) { return storedProbeSession(prefix + "-session-" + std::to_string(i)); };
  shape.posts = posts;
  shape.postText = std::move(postText);
  if (!sample_grown::writeGrownStore(data / "sample.sqlite", shape))
    std::cerr << "the probe could not write " << prefix << " accounts into " << data << "\n";
}

// A signed-in user's uploads timed while an attack runs: each an upload of
// a picture and, when `withCopy`, the upload's first copy at 460; the waits
// of each and the answers' "ret" counts. Safe to call from several threads.
class TimedUploads {
 public:
  explicit TimedUploads(int port, bool withCopy = true) : port_(port), withCopy_(withCopy) {}
  // One upload of `picture` by `sid` (and its copy); true unless refused or
  // failed (an upload refused -413 for its size counts as answered when
  // `tooLargeAnswers`).
  bool once(const std::string& sid, const qor::Bytes& picture, bool tooLargeAnswers = false) {
    auto t = Clock::now();
    const auto up = command(port_, "uploadPic", CommandAttrs().set("picData", picture), sid, 300);
    const double uploadWait = since(t);
    const std::int32_t ret = retOf(up);
    const std::string url = ret == 0 && up ? up->string("picURL").value_or("") : "";
    bool ok = ret == 0 || (tooLargeAnswers && ret == -413);
    double copyWait = -1;
    if (withCopy_) {
      if (url.empty()) {
        ok = false;
      } else {
        t = Clock::now();
        ok = fetched(port_, url.substr(url.find("/pic/")) + "/460") && ok;
        copyWait = since(t);
      }
    }
    std::lock_guard<std::mutex> g(mutex_);
    uploads_.push_back(uploadWait);
    if (copyWait >= 0) copies_.push_back(copyWait);
    ++rets_[ret];
    if (!ok) ++refused_;
    return ok;
  }
  std::string uploadFigures() const {
    std::lock_guard<std::mutex> g(mutex_);
    return waitFigures(uploads_, "uploads");
  }
  std::string copyFigures() const {
    std::lock_guard<std::mutex> g(mutex_);
    return waitFigures(copies_, "fresh copies at 460");
  }
  std::map<std::int32_t, int> rets() const {
    std::lock_guard<std::mutex> g(mutex_);
    return rets_;
  }
  int refused() const {
    std::lock_guard<std::mutex> g(mutex_);
    return refused_;
  }

 private:
  int port_;
  bool withCopy_;
  mutable std::mutex mutex_;
  std::vector<double> uploads_, copies_;
  std::map<std::int32_t, int> rets_;
  int refused_ = 0;
};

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

// The cases.
void heads();
void grownStore();
void commandCosts();
void bodies();
void handles();
void pages();
void passwords();
void upload();
void stalledBodies();
void spread();
void madeUp();
void bareLf();
void timeline();
void reports();
void clips();
void newCodes();
void deletions();
void topics();
void topicPictures();
void idLists();
void topicSearch();
void places();
void longLinks();
void refusedLinks();
void undeclared();
void pictures();
void bigUploads();
void bigReads();
void bigBodies();
void settle();
void floods();
void parkedFlood();
void uploadFlood();
void freshConnections();
void accountsInTurn();
void resize();
void bulkCopies(int clients);
void room();
// 16 clients holding uploads of 4 MiB from one address or eight, a user timed.
void heldUploads();
// 80 clients of five addresses trickling bodies that name no command, a user timed.
void unnamedBodies();
void costlyCopies();
// 16 accounts from 16 addresses uploading four costly pictures each at once.
void costlyUploads();
void bystanders();

}  // namespace abuse_probe
