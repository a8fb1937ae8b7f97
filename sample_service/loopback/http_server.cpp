#include "loopback/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "loopback/parked_turns.h"
#include "pf/core/Clock.h"

namespace nrloop {

namespace {
// True on the server's handler threads.
thread_local bool onHandlerThread = false;

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kDefaultMaxBody = 64 * 1024 * 1024;
// How often the server looks at the clock while a connection waits on time.
constexpr int kTimedPollMs = 2;
// How often it looks at a clock handed to it (a test's virtual clock, which
// moves without waking anyone).
constexpr int kHandedClockPollMs = 5;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// One thing a connection does while answering.
struct Step {
  enum class Kind { Send, HoldReleased, HoldSeconds, Close } kind;
  std::string bytes;
  double seconds = 0;
  bool entered = false;
  double deadline = 0;          // HoldSeconds, once entered
  std::uint64_t generation = 0;  // HoldReleased, once entered
};

void addHold(std::deque<Step>& steps, const HttpHold& hold) {
  if (hold.kind == HttpHold::Kind::UntilReleased) steps.push_back({Step::Kind::HoldReleased, {}, 0});
  if (hold.kind == HttpHold::Kind::ForSeconds) steps.push_back({Step::Kind::HoldSeconds, {}, hold.seconds});
}

std::deque<Step> stepsFor(const HttpReply& reply, bool closeAfter) {
  std::deque<Step> steps;
  addHold(steps, reply.holdBeforeHead);
  if (reply.drop) {
    steps.push_back({Step::Kind::Close, {}, 0});
    return steps;
  }
  const bool close = closeAfter || reply.close || !reply.withContentLength;
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                     (reply.reason.empty() ? reasonPhrase(reply.status) : reply.reason) + "\r\n";
  bool hasLength = false;
  for (auto& [name, value] : reply.headers) {
    head += name + ": " + value + "\r\n";
    if (sameName(name, "Content-Length")) hasLength = true;
  }
  if (reply.withContentLength && !hasLength)
    head += "Content-Length: " + std::to_string(reply.announcedLength.value_or(static_cast<std::int64_t>(reply.body.size()))) + "\r\n";
  if (close) head += "Connection: close\r\n";
  head += "\r\n";
  steps.push_back({Step::Kind::Send, std::move(head), 0});
  addHold(steps, reply.holdAfterHead);
  if (reply.chunkSize == 0 || reply.body.size() <= reply.chunkSize) {
    if (!reply.body.empty()) steps.push_back({Step::Kind::Send, reply.body, 0});
  } else {
    for (std::size_t at = 0; at < reply.body.size(); at += reply.chunkSize) {
      if (at > 0 && reply.chunkInterval > 0) steps.push_back({Step::Kind::HoldSeconds, {}, reply.chunkInterval});
      steps.push_back({Step::Kind::Send, reply.body.substr(at, reply.chunkSize), 0});
    }
  }
  if (close) steps.push_back({Step::Kind::Close, {}, 0});
  return steps;
}

enum class Phase {
  Idle,     // waiting for a request, none of it received
  Head,     // part of a head received
  Body,     // a whole head, part of its body received
  Waiting,  // a whole request waits for the output budget
  Working,  // a handler works on the request, or the reply holds on purpose
  Sending,  // reply bytes wait for the client to take them
};

struct Connection {
  std::uint64_t id = 0;
  std::uint64_t acceptedInTurn = 0;
  int fd = -1;
  std::string peer;
  std::string in;
  std::string out;
  std::size_t outSent = 0;  // bytes of `out` already sent
  std::deque<Step> steps;
  bool peerClosed = false;
  bool closing = false;   // close once `out` is written
  bool awaiting = false;  // a handler thread works on its request
  // A request read and recorded whose handler waits for a free handler
  // thread (no more requests are handed over than there are threads, so
  // that the output budget is checked again before each; and a thread that
  // comes free takes the request of the owner it served the longest ago,
  // see dispatchParked).
  std::optional<HttpRequestRecord> parked;
  std::size_t parkedLane = 0;  // the lane whose thread it waits for
  std::string owner;           // whose the parked request is
  std::uint64_t parkedSeq = 0;  // its number among the parked (ParkedTurns::park)
  bool closeAfter = false;  // the request asked to close after the reply
  // Timed holds of one reply follow each other from the moment the request
  // was read, not from the moment the server got round to them: a client that
  // moves the clock on as soon as it sees a piece must not push the next one
  // further away.
  double holdBase = 0;
  Phase phase = Phase::Idle;
  double phaseSince = 0;       // seconds on the server's clock
  // When the connection last made progress: a byte received or taken by the
  // client, or a change of phase (the slowest makes room at the cap).
  double lastProgress = 0;
  std::size_t reserved = 0;    // body bytes held in the server-wide budget
  std::size_t bodyStart = 0;   // where the body begins in `in` (once reserved)
  // A refused request's connection is closed gracefully: after the reply
  // the server stops sending and drops what the client still sends for a
  // while, so that the client reads the refusal instead of a reset.
  bool linger = false;
  bool lingering = false;
  double lingerUntil = 0;
  std::size_t lingerBytes = 0;
};

// The processor time the calling thread has used, in seconds.
double threadProcessorTime() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double steadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bytes a refused request's lingering connection drops in one pass.
constexpr std::size_t kReadPerTurn = 256 * 1024;
// Bytes of request bodies read in one pass, all connections together, and
// the most one body takes of them: however many uploads stream in, a pass
// stays short, so a small request on another connection is read and answered
// within a few passes. The bodies take their turns in order.
constexpr std::size_t kBodyBytesPerPass = 1024 * 1024;
constexpr std::size_t kBodySlice = 64 * 1024;
// Bytes a connection not yet in a body reads in one pass (a head of the
// largest size comes in a few).
constexpr std::size_t kHeadSlice = 16 * 1024;
// What a connection keeps of the room of its input between requests.
constexpr std::size_t kKeptInputRoom = 64 * 1024;
// Bytes of an answer sent from which the room they took is given back while
// the rest waits for the client.
constexpr std::size_t kSentRoomGivenBack = 1024 * 1024;
// How long, and for how many bytes, a refused request's connection drops
// what the client still sends before it closes.
constexpr double kLingerSeconds = 1.0;
constexpr std::size_t kLingerBytes = 16u << 20;
// Owners that owe turns remembered in a lane beyond those of open
// connections; past them the half that owes least is forgotten (they come
// back as newcomers, behind the owners waiting).
constexpr std::size_t kRememberedOwners = 4096;

}  // namespace

HttpParse parseHttpRequest(std::string& in, HttpRequestRecord& record, std::size_t maxBody, std::size_t* announcedBody) {
  const auto headEnd = in.find("\r\n\r\n");
  // A line ended by a bare LF is refused as soon as it comes: the end of a
  // head written so would never be seen, and the client would wait for ever.
  const std::size_t headBytes = std::min(headEnd == std::string::npos ? in.size() : headEnd + 4, kMaxHead + 4);
  for (auto lf = in.find('\n'); lf != std::string::npos && lf < headBytes; lf = in.find('\n', lf + 1))
    if (lf == 0 || in[lf - 1] != '\r') return HttpParse::Bad;
  if (headEnd == std::string::npos) return in.size() > kMaxHead ? HttpParse::Bad : HttpParse::Incomplete;
  if (headEnd > kMaxHead) return HttpParse::Bad;
  std::string_view head(in.data(), headEnd);
  auto lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  auto sp1 = requestLine.find(' ');
  auto sp2 = requestLine.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return HttpParse::Bad;
  HttpRequestRecord parsed;
  parsed.method = std::string(requestLine.substr(0, sp1));
  parsed.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
  parsed.version = std::string(requestLine.substr(sp2 + 1));
  std::optional<std::size_t> contentLength;
  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return HttpParse::Bad;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    if (sameName(name, "Content-Length")) {
      std::size_t length = 0;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
      if (ec != std::errc() || p != value.data() + value.size() || value.empty()) return HttpParse::Bad;
      // Two lengths that differ leave the body's end in doubt.
      if (contentLength && *contentLength != length) return HttpParse::Bad;
      if (length > maxBody) return HttpParse::TooLarge;
      contentLength = length;
    }
    if (sameName(name, "Transfer-Encoding")) return HttpParse::Bad;  // not needed by the tests
    parsed.headers.emplace_back(std::string(name), std::string(value));
  }
  const std::size_t bodyLength = contentLength.value_or(0);
  const std::size_t total = headEnd + 4 + bodyLength;
  if (in.size() < total) {
    if (announcedBody) *announcedBody = bodyLength;
    return HttpParse::Incomplete;
  }
  if (in.size() == total) {
    // The request ends the buffer (an upload, as a rule): its body keeps the
    // buffer's memory instead of a copy in a new one.
    parsed.body = std::move(in);
    parsed.body.erase(0, headEnd + 4);
    in = std::string();
  } else {
    parsed.body = in.substr(headEnd + 4, bodyLength);
    in.erase(0, total);
  }
  record = std::move(parsed);
  return HttpParse::Complete;
}

// ---- records and replies ---------------------------------------------------

std::optional<std::string> HttpRequestRecord::header(std::string_view name) const {
  for (auto& [n, v] : headers)
    if (sameName(n, name)) return v;
  return std::nullopt;
}

std::string HttpRequestRecord::path() const { return target.substr(0, target.find('?')); }

HttpReply HttpReply::ok(std::string body) { return withStatus(200, std::move(body)); }

HttpReply HttpReply::withStatus(int status, std::string body) {
  HttpReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

HttpReply HttpReply::shortBody(std::string body, std::int64_t announced) {
  HttpReply r = ok(std::move(body));
  r.announcedLength = announced;
  r.close = true;
  return r;
}

HttpReply HttpReply::oversizedBody(std::string body, std::int64_t announced) { return shortBody(std::move(body), announced); }

HttpReply HttpReply::dropped() {
  HttpReply r;
  r.drop = true;
  return r;
}

HttpReply HttpReply::stalled(HttpHold hold) {
  HttpReply r;
  r.holdBeforeHead = hold;
  return r;
}

HttpReply HttpReply::slowChunks(std::string body, std::size_t chunkSize, double interval) {
  HttpReply r = ok(std::move(body));
  r.chunkSize = chunkSize;
  r.chunkInterval = interval;
  return r;
}

HttpReply HttpReply::redirect(int status, std::string location) {
  HttpReply r = withStatus(status);
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

HttpReply& HttpReply::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

// ---- server ------------------------------------------------------------------

struct HttpServer::Impl {
  explicit Impl(HttpServerLimits l) : limits(l) {
    if (limits.handlerThreads == 0) limits.handlerThreads = 1;
    // Lane 0 is the handler threads; a lane of none would never be served.
    laneThreads.push_back(limits.handlerThreads);
    for (unsigned n : limits.laneThreads) laneThreads.push_back(n ? n : 1);
    spareThreads.assign(laneThreads.size(), 0);
    for (std::size_t i = 0; i < limits.laneSpareThreads.size() && i + 1 < laneThreads.size(); ++i)
      spareThreads[i + 1] = limits.laneSpareThreads[i];
    jobs.resize(laneThreads.size());
    inFlight.assign(laneThreads.size(), 0);
    turns = std::make_unique<ParkedTurns>(laneThreads.size());
    cap = limits.maxConnections;
    if (limits.reservedHandles > 0) {
      rlimit files{};
      if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
        std::error_code ec;
        std::size_t inUse = 0;
        for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
          ++inUse;
        const std::size_t spare = inUse + limits.reservedHandles + 4;  // and this server's own
        const std::size_t fromHandles = files.rlim_cur > spare ? files.rlim_cur - spare : 1;
        cap = cap ? std::min(cap, fromHandles) : fromHandles;
      }
    }
    counters.connectionCap = cap;
  }

  std::size_t cap = 0;  // connections at most (0: no cap)

  HttpServerLimits limits;
  int listenFd = -1;
  int wakeFd = -1;
  std::uint16_t port = 0;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<std::uint64_t> releaseGeneration{0};
  std::atomic<std::size_t> held{0};
  std::atomic<std::size_t> accepted{0};
  std::atomic<std::size_t> closed{0};

  mutable std::mutex mutex;  // guards the script and the records
  mutable std::condition_variable recorded;
  std::deque<HttpReply> queued;
  Handler handler;
  std::vector<HttpRequestRecord> records;
  std::size_t recordedCount = 0;
  bool recording = true;
  std::atomic<std::size_t> maxBody{kDefaultMaxBody};

  // Handler threads: requests in, replies out (by connection id).
  struct Job {
    std::uint64_t connection;
    HttpRequestRecord record;
    std::string owner;  // whose turn it took
  };
  struct Done {
    std::uint64_t connection;
    std::size_t lane;
    HttpReply reply;
    std::string owner;
    double work = 0;  // the handler's processor time, seconds
  };
  std::vector<unsigned> laneThreads;  // threads of each lane (0: the handler threads)
  std::vector<unsigned> spareThreads;  // more of each lane's, for owners that owe no work
  std::mutex jobMutex;
  std::condition_variable jobReady;
  std::vector<std::deque<Job>> jobs;  // by lane
  std::deque<Done> done;
  bool workersStopping = false;
  std::vector<std::thread> workers;
  std::size_t handlerCalls = 0;  // handler calls under way (under jobMutex)
  std::condition_variable handlersIdle;

  // Counters (written by the connection thread).
  mutable std::mutex statsMutex;
  HttpServerStats counters;

  // Connection thread only.
  std::list<Connection> connections;
  std::unordered_map<std::uint64_t, Connection*> byId;  // the open and closing ones
  std::uint64_t nextId = 1;
  std::size_t bufferedBodies = 0;
  std::size_t pendingOutput = 0;
  // Requests handed to each lane's threads, not answered yet.
  std::vector<std::size_t> inFlight;
  std::uint64_t turn = 0;    // passes of the loop
  double acceptPausedUntil = 0;
  std::size_t received = 0;  // request bytes read, all connections together
  std::uint64_t lastBodyTurn = 0;  // the connection whose body was read last
  // The parked requests and the owners' turns (see dispatchParked).
  std::unique_ptr<ParkedTurns> turns;
  std::unique_ptr<char[]> sink;    // where discarded bytes are said to go

  // The clock the time-outs are read on.
  double timeNow() const { return limits.clock ? limits.clock->monotonic() : steadyNow(); }

  void wake() {
    std::uint64_t one = 1;
    ssize_t n = ::write(wakeFd, &one, sizeof one);
    (void)n;
  }

  template <class F>
  void count(F f) {
    std::lock_guard<std::mutex> g(statsMutex);
    f(counters);
  }

  // The lane of a request: where the handler thread that runs it comes from.
  std::size_t laneOf(const HttpRequestRecord& record) const {
    if (!limits.lane) return 0;
    const std::size_t lane = limits.lane(record);
    return lane < laneThreads.size() ? lane : 0;
  }

  void work(std::size_t lane) {
    onHandlerThread = true;
    std::deque<Job>& mine = jobs[lane];
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lk(jobMutex);
        jobReady.wait(lk, [&] { return workersStopping || !mine.empty(); });
        if (workersStopping) return;
        job = std::move(mine.front());
        mine.pop_front();
        ++handlerCalls;
      }
      // The handler in place now: one replaced since the request came in is
      // not called any more (see waitForHandlerCalls).
      Handler h;
      {
        std::lock_guard<std::mutex> g(mutex);
        h = handler;
      }
      HttpReply reply;
      const double startedAt = threadProcessorTime();
      try {
        reply = h ? h(job.record) : HttpReply::withStatus(404, "no reply scripted");
      } catch (const std::exception&) {
        reply = HttpReply::withStatus(500, "handler failed");
      }
      h = nullptr;  // what it holds goes before the call counts as ended
      const double work = threadProcessorTime() - startedAt;
      {
        std::lock_guard<std::mutex> g(jobMutex);
        done.push_back(Done{job.connection, lane, std::move(reply), std::move(job.owner), work});
        --handlerCalls;
      }
      handlersIdle.notify_all();
      wake();
    }
  }

  // Records the request and finds its reply: a queued one or a 404 at once,
  // or nothing when the handler must answer.
  // `generation` receives the release count as it stood when the request was
  // recorded: a release() that follows a test seeing the request always
  // ends a hold before the head, however late the reply comes.
  std::optional<HttpReply> dispatch(const HttpRequestRecord& record, std::uint64_t& generation) {
    std::lock_guard<std::mutex> g(mutex);
    generation = releaseGeneration.load();
    ++recordedCount;
    if (recording) records.push_back(record);
    recorded.notify_all();
    if (!queued.empty()) {
      HttpReply r = std::move(queued.front());
      queued.pop_front();
      return r;
    }
    if (!handler) return HttpReply::withStatus(404, "no reply scripted");
    return std::nullopt;
  }

  void closeConnection(Connection& c) {
    if (c.fd >= 0) {
      ::close(c.fd);
      c.fd = -1;
      ++closed;
      if (c.parked) {
        turns->drop(c.parkedLane, c.owner, c.parkedSeq);
        c.parked.reset();
      }
      turns->forget(connectionOwner(c));
      // A handle is free again: accepting need not wait out its pause.
      acceptPausedUntil = 0;
    }
    releaseBody(c);
  }

  void releaseBody(Connection& c) {
    bufferedBodies -= c.reserved;
    c.reserved = 0;
  }

  void beginReply(Connection& c, const HttpReply& reply, bool closeAfter, double readAt) {
    c.steps = stepsFor(reply, closeAfter);
    c.holdBase = readAt;
    for (const auto& step : c.steps)
      if (step.kind == Step::Kind::Send) pendingOutput += step.bytes.size();
  }

  void refuse(Connection& c, int status, const char* text) {
    c.in.clear();
    c.linger = true;
    releaseBody(c);
    beginReply(c, HttpReply::withStatus(status, text), true, pf::core::monotonicNow());
  }

  // Moves the connection forward as far as it can go without waiting.
  void advance(Connection& c) {
    for (;;) {
      if (c.fd < 0) return;
      if (c.peerClosed) {  // the client is gone: nothing more to answer
        closeConnection(c);
        return;
      }
      if (c.awaiting || c.parked) return;  // a parked one goes on in dispatchParked
      // Bytes that follow each other without a pause go out together.
      while (!c.steps.empty() && c.steps.front().kind == Step::Kind::Send) {
        if (c.out.empty()) c.out = std::move(c.steps.front().bytes);
        else c.out += c.steps.front().bytes;
        c.steps.pop_front();
      }
      if (!c.out.empty()) {
        ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
        if (n > 0) {
          c.outSent += static_cast<std::size_t>(n);
          pendingOutput -= std::min(pendingOutput, static_cast<std::size_t>(n));
          c.phaseSince = c.lastProgress = timeNow();  // the client takes the reply
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
          closeConnection(c);
          return;
        }
        if (c.outSent < c.out.size()) {
          // What the system took of a large answer is not held twice: the
          // rest moves to a buffer of its own size.
          if (c.outSent >= kSentRoomGivenBack) {
            c.out.erase(0, c.outSent);
            c.out.shrink_to_fit();
            c.outSent = 0;
          }
          return;  // wait until writable
        }
        c.outSent = 0;
        if (c.out.capacity() > 64 * 1024) std::string().swap(c.out);
        else c.out.clear();
      }
      if (c.closing) {
        if (c.linger && !c.lingering) {
          ::shutdown(c.fd, SHUT_WR);
          c.lingering = true;
          c.lingerUntil = steadyNow() + kLingerSeconds;
          return;
        }
        if (!c.lingering) closeConnection(c);
        return;
      }
      if (!c.steps.empty()) {
        Step& step = c.steps.front();
        switch (step.kind) {
          case Step::Kind::Send:
            c.out += step.bytes;
            c.steps.pop_front();
            continue;
          case Step::Kind::Close:
            c.steps.clear();
            c.closing = true;
            continue;
          case Step::Kind::HoldReleased:
            if (!step.entered) {
              step.entered = true;
              step.generation = releaseGeneration.load();
            }
            if (releaseGeneration.load() > step.generation) {
              c.steps.pop_front();
              c.holdBase = pf::core::monotonicNow();  // later holds count from the release
              continue;
            }
            return;
          case Step::Kind::HoldSeconds:
            if (!step.entered) {
              step.entered = true;
              step.deadline = c.holdBase + step.seconds;
              c.holdBase = step.deadline;
            }
            if (pf::core::monotonicNow() >= step.deadline) {
              c.steps.pop_front();
              continue;
            }
            return;
        }
      }
      // The reply is out: the next request.
      if (limits.maxPendingOutput && pendingOutput >= limits.maxPendingOutput) return;
      HttpRequestRecord record;
      std::size_t announced = 0;
      switch (parseHttpRequest(c.in, record, maxBody.load(), &announced)) {
        case HttpParse::Incomplete:
          if (announced > 0 && c.reserved == 0) {
            if (limits.maxBufferedBodies && bufferedBodies + announced > limits.maxBufferedBodies) {
              count([](HttpServerStats& s) { ++s.refusedBusy; });
              refuse(c, 503, "busy: too many request bodies at once");
              continue;
            }
            c.reserved = announced;
            c.bodyStart = c.in.find("\r\n\r\n") + 4;
            // Read in place: the body is received into its room once.
            c.in.reserve(c.bodyStart + announced);
            // The body's time counts from now, not from the next pass.
            c.phase = Phase::Body;
            c.phaseSince = c.lastProgress = timeNow();
            bufferedBodies += announced;
            count([&](HttpServerStats& s) { s.peakBufferedBodies = std::max(s.peakBufferedBodies, bufferedBodies); });
          }
          return;
        case HttpParse::TooLarge:
          refuse(c, 413, "request body too large");
          continue;
        case HttpParse::Bad:
          refuse(c, 400, "bad request");
          continue;
        case HttpParse::Complete: {
          releaseBody(c);
          // The room of a large body read ahead of the next request is not
          // kept for the connection's later requests.
          if (c.in.capacity() > kKeptInputRoom && c.in.size() <= kKeptInputRoom) c.in.shrink_to_fit();
          record.peer = c.peer;
          auto connectionHeader = record.header("Connection");
          c.closeAfter = record.version == "HTTP/1.0" || (connectionHeader && sameName(*connectionHeader, "close"));
          const double readAt = pf::core::monotonicNow();
          std::uint64_t generation = 0;
          if (auto reply = dispatch(record, generation)) {
            startReply(c, *reply, generation, readAt);
            continue;
          }
          c.holdBase = readAt;
          c.steps.clear();
          // The generation goes with the reply once it comes back.
          pendingGeneration[c.id] = generation;
          // Every request waits its turn, even for a thread free now: the
          // threads go to the owners in turn, not to whoever is read first.
          c.parkedLane = laneOf(record);
          c.owner = ownerOf(c, record);
          c.parkedSeq = turns->park(c.parkedLane, c.owner, c.id);
          c.parked = std::move(record);
          return;
        }
      }
    }
  }

  std::map<std::uint64_t, std::uint64_t> pendingGeneration;

  static std::string connectionOwner(const Connection& c) { return "c" + std::to_string(c.id); }

  std::string ownerOf(const Connection& c, const HttpRequestRecord& record) const {
    if (limits.owner) {
      std::string owner = limits.owner(record);
      if (!owner.empty()) return "o" + owner;
    }
    return connectionOwner(c);
  }

  // Hands the parked requests to the threads that are free: in each lane,
  // the request of the owner whose turn is the earliest, of an owner's the
  // one parked first; an owner with nothing waiting in the lane (a new
  // connection, one back after a pause, the next of many accounts a client
  // names) takes its place behind the owners waiting when it comes, and the
  // work a request used beyond a turn's moves its owner's next turn later
  // (takeReplies). A client that keeps several connections busy, opens a new
  // one for every request or names owner after owner gets one turn among the
  // others each time round. A handover costs the same however many requests
  // are parked.
  void dispatchParked() {
    const auto withinBudget = [&] { return !(limits.maxPendingOutput && pendingOutput >= limits.maxPendingOutput); };
    for (std::size_t lane = 0; lane < laneThreads.size(); ++lane) {
      // The lane's threads, then its spare ones while the owner next in turn
      // owes no work: with every thread busy with costly requests, a cheap
      // one of an owner that did not use the lane does not wait for them.
      for (bool spare : {false, true}) {
        const unsigned limit = laneThreads[lane] + (spare ? spareThreads[lane] : 0);
        while (inFlight[lane] < limit && withinBudget() && (!spare || turns->nextOwesNothing(lane))) {
          const auto id = turns->next(lane);
          if (!id) break;
          Connection& next = *byId.at(*id);
          HttpRequestRecord record = std::move(*next.parked);
          next.parked.reset();
          handOff(next, std::move(record), lane);
        }
      }
    }
    turns->forgetOldest(kRememberedOwners + connections.size());
    const std::size_t waiting = turns->parked();
    count([&](HttpServerStats& s) {
      s.parked = waiting;
      s.peakParked = std::max(s.peakParked, waiting);
    });
  }

  void handOff(Connection& c, HttpRequestRecord record, std::size_t lane) {
    c.awaiting = true;
    ++inFlight[lane];
    {
      std::lock_guard<std::mutex> g(jobMutex);
      jobs[lane].push_back(Job{c.id, std::move(record), c.owner});
    }
    // The threads of every lane wait on the one condition: all look, the
    // lane's take it.
    if (laneThreads.size() == 1) jobReady.notify_one();
    else jobReady.notify_all();
  }

  void startReply(Connection& c, const HttpReply& reply, std::uint64_t generation, double readAt) {
    beginReply(c, reply, c.closeAfter, readAt);
    if (!c.steps.empty() && c.steps.front().kind == Step::Kind::HoldReleased) {
      c.steps.front().entered = true;
      c.steps.front().generation = generation;
    }
    count([&](HttpServerStats& s) { s.peakPendingOutput = std::max(s.peakPendingOutput, pendingOutput); });
  }

  void takeReplies() {
    std::deque<Done> ready;
    {
      std::lock_guard<std::mutex> g(jobMutex);
      ready.swap(done);
    }
    for (auto& [id, lane, reply, owner, work] : ready) {
      if (inFlight[lane] > 0) --inFlight[lane];
      // The turns of work the request used beyond its own.
      const double used = limits.turnWork > 0 ? work / limits.turnWork : 0;
      turns->charge(lane, owner,
                    used >= 1 ? static_cast<std::uint64_t>(std::min(used, double(ParkedTurns::kMostCharged))) - 1 : 0);
      std::uint64_t generation = 0;
      if (auto it = pendingGeneration.find(id); it != pendingGeneration.end()) {
        generation = it->second;
        pendingGeneration.erase(it);
      }
      auto it = byId.find(id);
      if (it == byId.end() || !it->second->awaiting) continue;
      Connection& c = *it->second;
      c.awaiting = false;
      startReply(c, reply, generation, c.holdBase);
    }
  }

  // Drops what a lingering connection's client still sends; closes it at the
  // client's end of sending or past the linger's bytes. At most 256 KiB in a
  // pass, dropped by the system without copying them out (MSG_TRUNC; the
  // buffer is named all the same, never written): many refused uploads still
  // sending do not hold the pass, and with it every other connection.
  void discardFrom(Connection& c) {
    if (!sink) sink.reset(new char[kReadPerTurn]);
    for (std::size_t taken = 0; taken < kReadPerTurn;) {
      ssize_t n = ::recv(c.fd, sink.get(), kReadPerTurn - taken, MSG_TRUNC);
      if (n > 0) {
        c.lingerBytes += static_cast<std::size_t>(n);
        taken += static_cast<std::size_t>(n);
        if (c.lingerBytes < kLingerBytes) continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      closeConnection(c);
      return;
    }
  }

  // Reads at most `limit` bytes straight into the connection's buffer; the
  // bytes read.
  std::size_t readFrom(Connection& c, double now, std::size_t limit) {
    std::size_t taken = 0;
    while (taken < limit) {
      const std::size_t at = c.in.size();
      const std::size_t want = std::min(limit - taken, c.reserved > 0 ? kBodySlice : std::size_t{16384});
      c.in.resize(at + want);
      const ssize_t n = ::recv(c.fd, c.in.data() + at, want, 0);
      c.in.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
      if (n > 0) {
        taken += static_cast<std::size_t>(n);
        received += static_cast<std::size_t>(n);
        c.lastProgress = now;
        continue;
      }
      if (n == 0) c.peerClosed = true;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) c.peerClosed = true;
      break;
    }
    return taken;
  }

  // The connections receiving a body that have bytes to read take turns
  // for the pass's bytes, from where the last pass left off.
  void readBodies(std::vector<Connection*>& ready, double now) {
    if (ready.empty()) return;
    std::sort(ready.begin(), ready.end(), [](const Connection* a, const Connection* b) { return a->id < b->id; });
    auto first = std::find_if(ready.begin(), ready.end(), [&](const Connection* c) { return c->id > lastBodyTurn; });
    std::rotate(ready.begin(), first, ready.end());
    std::size_t left = kBodyBytesPerPass;
    for (Connection* c : ready) {
      if (left == 0) break;
      left -= std::min(left, readFrom(*c, now, std::min(left, kBodySlice)));
      lastBodyTurn = c->id;
    }
  }

  // The connection to close for a new one: one already answered and
  // closing, else the one that has waited on its client the longest without
  // progress, whatever it waits for (a request, the rest of a head or of a
  // body, the taking of a reply). One with bytes unread in its socket is
  // making progress (one just accepted may hold a request not read yet);
  // one whose request is with a handler, or waits for the output budget,
  // waits on the server and is kept. Nothing when no connection may go.
  Connection* slowest() {
    std::vector<Connection*> waiting;
    for (auto& c : connections) {
      // One accepted in this pass may not have sent its request yet.
      if (c.fd < 0 || c.acceptedInTurn == turn) continue;
      if (c.lingering) return &c;
      const Phase phase = phaseOf(c);
      if (phase == Phase::Idle || phase == Phase::Head || phase == Phase::Body || phase == Phase::Sending)
        waiting.push_back(&c);
    }
    std::sort(waiting.begin(), waiting.end(),
              [](const Connection* a, const Connection* b) { return a->lastProgress < b->lastProgress; });
    for (Connection* c : waiting) {
      if (phaseOf(*c) == Phase::Sending) return c;
      char byte;
      const ssize_t n = ::recv(c->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return c;
    }
    return nullptr;
  }

  bool evictSlowest() {
    Connection* c = slowest();
    if (!c) return false;
    count([](HttpServerStats& s) { ++s.evicted; });
    closeConnection(*c);
    return true;
  }

  std::size_t openCount() const {
    std::size_t n = 0;
    for (auto& c : connections)
      if (c.fd >= 0) ++n;
    return n;
  }

  void acceptAll(double now) {
    // A bounded number per pass, so the connections already open get their turn.
    for (int taken = 0; taken < 128; ++taken) {
      // At the cap with no connection to close for a new one (those accepted
      // in this pass may not have sent their requests yet), the rest wait.
      if (cap && openCount() >= cap && !slowest()) return;
      sockaddr_in addr{};
      socklen_t len = sizeof addr;
      int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of handles: the slowest connection makes room, else
          // accepting pauses (the waiting connection stays readable, so
          // trying again at once would only spin).
          count([](HttpServerStats& s) { ++s.acceptFailures; });
          if (evictSlowest()) continue;
          acceptPausedUntil = steadyNow() + limits.acceptPause;  // real time, whatever the clock
        }
        return;
      }
      // At the cap, the slowest connection makes room for this one (only now
      // that one is known to be waiting).
      if (cap && openCount() >= cap) evictSlowest();
      int yes = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      if (limits.socketSendBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &limits.socketSendBuffer, sizeof limits.socketSendBuffer);
      ++accepted;
      Connection c;
      c.id = nextId++;
      c.acceptedInTurn = turn;
      c.fd = fd;
      char text[INET_ADDRSTRLEN] = {};
      if (addr.sin_family == AF_INET && ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) c.peer = text;
      c.phase = Phase::Idle;
      c.phaseSince = c.lastProgress = now;
      connections.push_back(std::move(c));
      byId[connections.back().id] = &connections.back();
    }
  }

  Phase phaseOf(const Connection& c) const {
    if (c.awaiting || c.parked) return Phase::Working;
    if (!c.out.empty()) return Phase::Sending;
    if (!c.steps.empty() || c.closing) return Phase::Working;
    if (c.in.empty()) return Phase::Idle;
    if (c.reserved > 0) return Phase::Body;
    if (c.in.find("\r\n\r\n") != std::string::npos) return Phase::Waiting;
    return Phase::Head;
  }

  double timeoutOf(Phase phase) const {
    switch (phase) {
      case Phase::Idle: return limits.idleTimeout;
      case Phase::Head: return limits.headTimeout;
      case Phase::Body: return limits.bodyTimeout;
      case Phase::Sending: return limits.sendTimeout;
      default: return 0;
    }
  }

  // The seconds a body has left: `bodyTimeout` from its last progress, and
  // (with a rate) `bodyTimeout` from the end of its head plus a second for
  // every `bodyMinRate` bytes that have come.
  double bodyLeft(const Connection& c, double now) const {
    double left = c.lastProgress + limits.bodyTimeout - now;
    if (limits.bodyMinRate > 0) {
      const std::size_t received = c.in.size() > c.bodyStart ? c.in.size() - c.bodyStart : 0;
      left = std::min(left, c.phaseSince + limits.bodyTimeout + static_cast<double>(received) / limits.bodyMinRate - now);
    }
    return left;
  }

  // Brings each connection's phase up to date and closes those past their
  // time-out; the seconds until the next time-out (or -1 for none).
  double enforceTimeouts(double now) {
    double next = -1;
    const double realNow = steadyNow();  // a refused request's linger is real time
    for (auto& c : connections) {
      // One accepted in this pass may not have sent its request yet.
      if (c.fd < 0 || c.acceptedInTurn == turn) continue;
      const Phase phase = phaseOf(c);
      if (phase != c.phase) {
        c.phase = phase;
        c.phaseSince = c.lastProgress = now;
      }
      if (c.lingering && realNow >= c.lingerUntil) {
        closeConnection(c);
        continue;
      }
      if (c.lingering) {
        if (next < 0 || c.lingerUntil - realNow < next) next = c.lingerUntil - realNow;
        continue;
      }
      const double limit = timeoutOf(phase);
      if (limit <= 0) continue;
      const double left = phase == Phase::Body ? bodyLeft(c, now) : c.phaseSince + limit - now;
      if (left <= 0) {
        count([](HttpServerStats& s) { ++s.timedOut; });
        closeConnection(c);
        continue;
      }
      if (next < 0 || left < next) next = left;
    }
    return next;
  }

  // Removes the closed connections; true when there were any.
  bool dropClosed() {
    bool dropped = false;
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->fd < 0) {
        dropped = true;
        // Unsent bytes of a connection gone are no longer pending.
        std::size_t unsent = it->out.size() - it->outSent;
        for (const auto& step : it->steps)
          if (step.kind == Step::Kind::Send) unsent += step.bytes.size();
        pendingOutput -= std::min(pendingOutput, unsent);
        pendingGeneration.erase(it->id);
        byId.erase(it->id);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
    return dropped;
  }

  void loop() {
    std::vector<pollfd> pfds;
    std::vector<Connection*> polled;
    while (!stopping.load()) {
      ++turn;
      double now = timeNow();
      double nextTimeout = enforceTimeouts(now);
      // Connections closed by a time-out may leave room in the output budget
      // that a request waiting for it needs now, not at the next event.
      if (dropClosed()) {
        for (auto& c : connections) advance(c);
        dispatchParked();
      }
      pfds.clear();
      polled.clear();
      pfds.push_back({wakeFd, POLLIN, 0});
      const bool paused = steadyNow() < acceptPausedUntil;
      const bool full = cap && connections.size() >= cap && !slowest();
      const bool listening = !paused && !full;
      pfds.push_back({listening ? listenFd : -1, POLLIN, 0});
      bool timed = false;
      for (auto& c : connections) {
        // While a request is answered its connection is not read (a client
        // cannot pile up bytes behind it); only its closing is watched.
        const bool answering = c.awaiting || c.parked || !c.steps.empty() || !c.out.empty() || c.closing;
        short events = answering && !c.lingering ? POLLRDHUP : (POLLIN | POLLRDHUP);
        if (!c.out.empty()) events |= POLLOUT;
        pfds.push_back({c.fd, events, 0});
        polled.push_back(&c);
        if (c.out.empty() && !c.awaiting && !c.steps.empty() && c.steps.front().kind == Step::Kind::HoldSeconds)
          timed = true;
      }
      int waitMs = -1;
      auto atMost = [&](double seconds) {
        const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000));
        if (waitMs < 0 || ms < waitMs) waitMs = ms;
      };
      if (timed) atMost(kTimedPollMs / 1000.0);
      if (limits.clock) atMost(kHandedClockPollMs / 1000.0);
      if (nextTimeout >= 0) atMost(nextTimeout);
      if (paused) atMost(acceptPausedUntil - steadyNow());
      ::poll(pfds.data(), pfds.size(), waitMs);
      count([](HttpServerStats& s) { ++s.turns; });
      if (pfds[0].revents) {
        std::uint64_t v;
        while (::read(wakeFd, &v, sizeof v) > 0) {
        }
      }
      now = timeNow();
      takeReplies();
      // Heads and small requests are read as they come; bodies share a
      // bounded number of bytes a pass (readBodies).
      std::vector<Connection*> bodies;
      const std::size_t receivedBefore = received;
      for (std::size_t i = 0; i < polled.size(); ++i) {
        Connection& c = *polled[i];
        const short revents = pfds[i + 2].revents;
        if (!revents || c.fd < 0) continue;
        if (c.lingering) {
          discardFrom(c);
          continue;
        }
        const bool answering = c.awaiting || c.parked || !c.steps.empty() || !c.out.empty() || c.closing;
        if (!answering && (revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) {
          if (c.reserved > 0) bodies.push_back(&c);
          else readFrom(c, now, kHeadSlice);
        } else if (revents & (POLLRDHUP | POLLHUP | POLLERR)) c.peerClosed = true;
      }
      readBodies(bodies, now);
      const std::size_t readInPass = received - receivedBefore;
      if (listening && pfds[1].revents) acceptAll(now);
      for (auto& c : connections) advance(c);
      dispatchParked();
      dropClosed();
      std::size_t holding = 0;
      for (auto& c : connections)
        if (c.out.empty() && !c.steps.empty() &&
            (c.steps.front().kind == Step::Kind::HoldSeconds || c.steps.front().kind == Step::Kind::HoldReleased))
          ++holding;
      held.store(holding);
      const std::size_t open = connections.size();
      count([&](HttpServerStats& s) {
        s.open = open;
        s.bytesReceived = received;  // counted once the pass has acted on them
        s.peakReadInPass = std::max(s.peakReadInPass, readInPass);
        s.peakOpen = std::max(s.peakOpen, open);
        s.peakPendingOutput = std::max(s.peakPendingOutput, pendingOutput);
      });
    }
    for (auto& c : connections) closeConnection(c);
    connections.clear();
    byId.clear();
  }
};

HttpServer::HttpServer(HttpServerLimits limits) : impl_(std::make_unique<Impl>(limits)) {
  impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(impl_->limits.port);
  if (::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(impl_->listenFd, 1024) != 0) {
    const std::string reason = std::strerror(errno);
    ::close(impl_->listenFd);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(impl_->limits.port) + ": " + reason);
  }
  socklen_t len = sizeof addr;
  ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  for (std::size_t lane = 0; lane < impl_->laneThreads.size(); ++lane)
    for (unsigned i = 0; i < impl_->laneThreads[lane] + impl_->spareThreads[lane]; ++i)
      impl_->workers.emplace_back([impl = impl_.get(), lane] { impl->work(lane); });
  impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
}

HttpServer::~HttpServer() {
  impl_->stopping.store(true);
  impl_->wake();
  impl_->thread.join();
  {
    std::lock_guard<std::mutex> g(impl_->jobMutex);
    impl_->workersStopping = true;
  }
  impl_->jobReady.notify_all();
  for (auto& w : impl_->workers) w.join();
  ::close(impl_->listenFd);
  ::close(impl_->wakeFd);
}

std::uint16_t HttpServer::port() const { return impl_->port; }

std::string HttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

void HttpServer::enqueue(HttpReply reply) {
  std::lock_guard<std::mutex> g(impl_->mutex);
  impl_->queued.push_back(std::move(reply));
}

void HttpServer::setHandler(Handler handler) {
  {
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->handler = std::move(handler);
  }
  waitForHandlerCalls();
}

void HttpServer::waitForHandlerCalls() {
  if (onHandlerThread) return;
  std::unique_lock<std::mutex> lk(impl_->jobMutex);
  impl_->handlersIdle.wait(lk, [&] { return impl_->handlerCalls == 0; });
}

void HttpServer::release() {
  ++impl_->releaseGeneration;
  impl_->wake();
}

void HttpServer::setRecording(bool recording) {
  std::lock_guard<std::mutex> g(impl_->mutex);
  impl_->recording = recording;
  if (!recording) impl_->records.clear();
}

void HttpServer::setMaxBodySize(std::size_t bytes) { impl_->maxBody.store(bytes); }

std::vector<HttpRequestRecord> HttpServer::requests() const {
  std::lock_guard<std::mutex> g(impl_->mutex);
  return impl_->records;
}

std::size_t HttpServer::requestCount() const {
  std::lock_guard<std::mutex> g(impl_->mutex);
  return impl_->recordedCount;
}

std::size_t HttpServer::heldCount() const { return impl_->held.load(); }
std::size_t HttpServer::acceptedCount() const { return impl_->accepted.load(); }
std::size_t HttpServer::closedCount() const { return impl_->closed.load(); }

HttpServerStats HttpServer::stats() const {
  std::lock_guard<std::mutex> g(impl_->statsMutex);
  return impl_->counters;
}

const HttpServerLimits& HttpServer::limits() const { return impl_->limits; }

bool HttpServer::waitForRequests(std::size_t n, std::chrono::milliseconds bound) const {
  std::unique_lock<std::mutex> lk(impl_->mutex);
  return impl_->recorded.wait_for(lk, bound, [&] { return impl_->recordedCount >= n; });
}

}  // namespace nrloop
