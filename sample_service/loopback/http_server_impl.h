#pragma once
// The loopback HTTP server's parts that its files share: the limits it keeps
// to, a connection and the steps of its reply, and the server's own state
// (HttpServer::Impl). Parsing is in http_parse.cpp, connections are read,
// timed and closed in http_connections.cpp, and requests are handed to the
// handler threads and their replies sent in http_sending.cpp.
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
#include "loopback/http_server.h"
#include "loopback/parked_turns.h"
#include "pf/core/Clock.h"

namespace nrloop {
namespace http_internal {

// True on the server's handler threads.
inline thread_local bool onHandlerThread = false;

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kDefaultMaxBody = 64 * 1024 * 1024;
// How often the server looks at the clock while a connection waits on time.
constexpr int kTimedPollMs = 2;
// How often it looks at a clock handed to it (a test's virtual clock, which
// moves without waking anyone).
constexpr int kHandedClockPollMs = 5;

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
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
  std::string kind;             // its kind of work (HttpServerLimits::kind)
  std::uint64_t expected = 0;   // the turns beyond one it was charged when taken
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
  bool reservedLarge = false;  // those of a body longer than `smallBody`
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
inline double threadProcessorTime() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double steadyNow() {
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
// Kinds of work whose cost a lane learns; past them a new kind is not
// charged ahead.
constexpr std::size_t kKnownKinds = 1024;
// The weight of a request's work in its kind's running average.
constexpr double kKindWeight = 0.25;

}  // namespace http_internal

struct HttpServer::Impl {
  using Connection = http_internal::Connection;
  using Phase = http_internal::Phase;

  explicit Impl(HttpServerLimits l);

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
  std::atomic<std::size_t> maxBody{http_internal::kDefaultMaxBody};

  // Handler threads: requests in, replies out (by connection id).
  struct Job {
    std::uint64_t connection;
    HttpRequestRecord record;
    std::string owner;  // whose turn it took
    std::string kind;   // its kind of work, and the turns it was charged
    std::uint64_t expected = 0;
  };
  struct Done {
    std::uint64_t connection;
    std::size_t lane;
    HttpReply reply;
    std::string owner;
    double work = 0;  // the handler's processor time, seconds
    std::string kind;
    std::uint64_t expected = 0;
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
  std::size_t bufferedLarge = 0;  // of those, bodies longer than `smallBody`
  // The bodies being read of each peer address (those holding any).
  struct PeerBodies {
    std::size_t all = 0;
    std::size_t large = 0;
  };
  std::unordered_map<std::string, PeerBodies> peerBodies;
  std::size_t pendingOutput = 0;
  // Requests handed to each lane's threads, not answered yet.
  std::vector<std::size_t> inFlight;
  std::uint64_t turn = 0;    // passes of the loop
  double acceptPausedUntil = 0;
  std::size_t received = 0;  // request bytes read, all connections together
  std::uint64_t lastBodyTurn = 0;  // the connection whose body was read last
  // The parked requests and the owners' turns (see dispatchParked).
  std::unique_ptr<ParkedTurns> turns;
  // What each kind of request cost lately in each lane, in turns beyond one
  // (a running average; see HttpServerLimits::kind).
  std::vector<std::unordered_map<std::string, double>> kindCosts;
  std::unique_ptr<char[]> sink;    // where discarded bytes are said to go

  // The clock the time-outs are read on.
  double timeNow() const { return limits.clock ? limits.clock->monotonic() : http_internal::steadyNow(); }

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

  void work(std::size_t lane);

  std::optional<HttpReply> dispatch(const HttpRequestRecord& record, std::uint64_t& generation);

  void closeConnection(Connection& c);

  // Whether a body of `announced` bytes from the connection's address finds
  // room now, or which bound it would pass.
  enum class BodyRoom { Free, Busy, AddressBusy };
  BodyRoom bodyRoomFor(const Connection& c, std::size_t announced) const;

  void holdBody(Connection& c, std::size_t announced);

  void releaseBody(Connection& c);

  void beginReply(Connection& c, const HttpReply& reply, bool closeAfter, double readAt);

  void refuse(Connection& c, int status, const char* text);

  void answerAhead(Connection& c, const HttpReply& reply);

  void advance(Connection& c);

  std::map<std::uint64_t, std::uint64_t> pendingGeneration;

  static std::string connectionOwner(const Connection& c) { return "c" + std::to_string(c.id); }

  std::string ownerOf(const Connection& c, const HttpRequestRecord& record) const;

  // What a request of `kind` in `lane` that is done used, in turns beyond
  // one: its kind's next are expected to cost about as much.
  void learnCost(std::size_t lane, const std::string& kind, double turnsBeyondOne);

  void dispatchParked();

  void handOff(Connection& c, HttpRequestRecord record, std::size_t lane);

  void startReply(Connection& c, const HttpReply& reply, std::uint64_t generation, double readAt);

  void takeReplies();

  void discardFrom(Connection& c);

  std::size_t readFrom(Connection& c, double now, std::size_t limit);

  void readBodies(std::vector<Connection*>& ready, double now);

  Connection* slowest();

  bool evictSlowest();

  std::size_t openCount() const;

  void acceptAll(double now);

  Phase phaseOf(const Connection& c) const;

  double timeoutOf(Phase phase) const;

  double bodyLeft(const Connection& c, double now) const;

  double enforceTimeouts(double now);

  bool dropClosed();

  void loop();
};

}  // namespace nrloop
