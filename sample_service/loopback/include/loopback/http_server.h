#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (ephemeral port), used by the tests and
// by the sample service. Its connections are served by a thread of its own
// from construction to destruction, which records every request it reads
// (method, target, headers, body; a long-running server turns recording off)
// and answers each from a script: queued replies first, in order, then the
// handler, else 404. The handler runs on handler threads of the server (one
// by default, so handlers are called one at a time, in the order the requests
// were read), never on the connection thread: a slow answer holds only its own
// connection. A request whose head or announced body is larger than the
// limits is answered 400 (head) or 413 (body) and its connection closed.
//
// HttpServerLimits keep slow and hostile clients from holding the server:
// time-outs for idle connections, heads, bodies (by their progress) and
// replies the client does not take; a cap on connections (the one that has
// waited on its client the longest makes room for a new one); budgets for
// request bodies being received and for unsent replies; and a pause in
// accepting when the process is out of file handles. A request whose lines
// end in a bare LF is answered 400 at once.
//
// A reply can also misbehave on purpose: hold the connection (until
// release() or for a number of seconds on the installed clock, so a test on
// a virtual clock moves it by advancing time), announce more or fewer body
// bytes than it sends, close without answering, or send its body in paced
// pieces.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pf::core {
class Clock;
}

namespace nrloop {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestRecord {
  std::string method;
  std::string target;  // path and query as sent
  std::string version;
  HttpHeaders headers;  // in the order received, names as sent
  std::string body;
  std::string peer;  // the client's address ("127.0.0.1")

  // The first field of that name (any case), or nothing.
  std::optional<std::string> header(std::string_view name) const;
  std::string path() const;  // the target without its query
};

struct HttpHold {
  enum class Kind { None, UntilReleased, ForSeconds };
  Kind kind = Kind::None;
  double seconds = 0;

  static HttpHold none() { return {}; }
  static HttpHold untilReleased() { return {Kind::UntilReleased, 0}; }
  // Seconds on the installed clock (pf::core), counted from when the hold begins.
  static HttpHold forSeconds(double s) { return {Kind::ForSeconds, s}; }
};

struct HttpReply {
  int status = 200;
  std::string reason;  // empty: the usual phrase for the status
  HttpHeaders headers;
  std::string body;
  // The Content-Length announced; nothing: the body's size.
  std::optional<std::int64_t> announcedLength;
  // False: no Content-Length, the body ends when the connection closes.
  bool withContentLength = true;
  // Close the connection once the reply is out.
  bool close = false;
  // Close as soon as the request has been read, answering nothing.
  bool drop = false;
  HttpHold holdBeforeHead;
  HttpHold holdAfterHead;
  // Send the body in pieces of this size with a pause between them
  // (seconds on the installed clock); 0: all at once.
  std::size_t chunkSize = 0;
  double chunkInterval = 0;

  static HttpReply ok(std::string body = {});
  static HttpReply withStatus(int status, std::string body = {});
  // Announces `announced` bytes (more than it has), sends the body, closes.
  static HttpReply shortBody(std::string body, std::int64_t announced);
  // Announces `announced` bytes (fewer than it has), sends all, closes.
  static HttpReply oversizedBody(std::string body, std::int64_t announced);
  static HttpReply dropped();
  static HttpReply stalled(HttpHold hold = HttpHold::untilReleased());
  static HttpReply slowChunks(std::string body, std::size_t chunkSize, double interval);
  static HttpReply redirect(int status, std::string location);

  HttpReply& header(std::string name, std::string value);
};

// Time-outs are seconds of real time (a steady clock, not the installed
// one: the server is another party than the client whose clock a test
// moves; see `clock`); 0 turns one off. The defaults suit the tests'
// servers; a long-running server sets tighter ones.
struct HttpServerLimits {
  // A connection waiting for a request of which no byte has come.
  double idleTimeout = 120;
  // From a request's first byte to the end of its head.
  double headTimeout = 60;
  // A body that receives no byte for this long (counted from the end of its
  // head, then from each piece that comes).
  double bodyTimeout = 120;
  // Bytes a second a body must average: once `bodyTimeout` has passed since
  // the end of its head, a body is closed when fewer than this many bytes a
  // second (beyond the first `bodyTimeout` seconds) have come, however it
  // trickles. 0: only the time-out without progress.
  double bodyMinRate = 0;
  // A reply the client takes no byte of for this long.
  double sendTimeout = 120;
  // Open connections at most. At the cap, a new one is taken in place of the
  // connection that has waited on its client the longest without progress
  // (no byte received or taken since, whatever it waits for: a request, the
  // rest of a head or of a body, or the taking of a reply); those whose
  // request is with a handler are kept. With none to close, none is
  // accepted until one closes. 0: no cap.
  std::size_t maxConnections = 1024;
  // File handles kept free for the work of the handlers (store, files):
  // the cap is lowered, when the server starts, to the process's handle
  // limit less the handles then in use less these. 0: connections may take
  // every handle (accepting then pauses when none is left).
  std::size_t reservedHandles = 16;
  // Bytes of request bodies announced by the requests being received, all
  // connections together; a request that would pass it is answered 503 and
  // its connection closed. 0: no budget.
  std::size_t maxBufferedBodies = std::size_t{256} << 20;
  // Bytes of those bodies the requests of one peer address may hold at once
  // (whose a body is cannot be known before it is read, where it comes from
  // can): a request that would pass its address's share is answered 503 and
  // its connection closed gracefully, as at the budget, while other
  // addresses still find room. 0: no share.
  std::size_t peerBufferedBodies = 0;
  // Bytes of `maxBufferedBodies` that only bodies of at most `smallBody`
  // bytes may take, and the same part of each address's share: no number of
  // large bodies, from any addresses or the same one, refuses a small
  // request. 0: none kept.
  std::size_t smallBodyRoom = 0;
  std::size_t smallBody = std::size_t{1} << 20;
  // Asked once the head of a request announcing a body is whole, before
  // any of the body is waited for or takes room: a reply refuses the body
  // from the head alone (a method or path that takes no body, or none of
  // that length), and its connection drops the body unread and closes, as
  // a refused request's does. Called on the connection thread (keep it
  // cheap). Nothing: every body goes on to `beforeBody` and its room.
  std::function<std::optional<HttpReply>(const HttpRequestRecord& head, std::size_t announced)> bodyFromHead;
  // A request announcing a body longer than `bodyLookAhead` bytes is shown
  // to `beforeBody` once its head and the first `bodyLookAhead` bytes of its
  // body have come (the record's body holds those), with the length it
  // announces, before the body takes room of `maxBufferedBodies`: a reply
  // answers the request from them, and its connection drops the rest of the
  // body unread and closes, as a refused request's does; so a body refused
  // from its length takes no room. Called on the connection thread (keep it
  // cheap). 0 or nothing: every body takes its room first.
  std::size_t bodyLookAhead = 0;
  std::function<std::optional<HttpReply>(const HttpRequestRecord& head, std::size_t announced)> beforeBody;
  // Bytes of replies not yet sent, all connections together; while they
  // pass it, no further request is handed to the handler. Requests go to
  // the handler threads no faster than the threads take them, so at most one
  // reply per handler thread passes the budget. 0: no budget.
  std::size_t maxPendingOutput = std::size_t{256} << 20;
  // How long accepting pauses when the process is out of file handles and
  // no idle connection can be closed for the new one (a closing connection
  // ends the pause early).
  double acceptPause = 0.25;
  // The send buffer of each connection's socket (bytes the system keeps
  // for a client that does not read); 0: the system's default.
  int socketSendBuffer = 0;
  // Threads that run the handler (at least one).
  unsigned handlerThreads = 1;
  // Further lanes of handler threads, and the lane each request goes to
  // (0: the `handlerThreads` above; n: the n-th of `laneThreads`; a lane
  // past them: 0), chosen on the connection thread once the request is read
  // whole. A lane's requests wait only for its own threads: work that is
  // slow by its kind (pictures made, uploads checked) holds its lane, never
  // the others. Nothing: one lane.
  std::vector<unsigned> laneThreads;
  std::function<std::size_t(const HttpRequestRecord&)> lane;
  // Threads of each further lane (as `laneThreads`) beyond its own, taken
  // only by a request whose owner owes the lane no work (one new to it, or
  // whose requests there cost no more than their turns): however costly
  // the requests holding the lane's own threads, such a request starts at
  // once while one of these is free. Nothing: none.
  std::vector<unsigned> laneSpareThreads;
  // Whose a request is, for sharing each lane's threads: a thread that
  // comes free takes a request of the owner it served the longest ago, an
  // owner's requests in the order they came; an owner with nothing waiting
  // in the lane (new, or back after a pause) takes its place behind the
  // owners waiting when its first request comes: time not used earns no
  // turns. So no client holds another's request for longer than a turn of
  // each other owner waiting, however many connections it keeps busy or
  // opens, or owners it names in turn. Called on the connection thread once
  // a request is read whole (keep it cheap); empty (or nothing): the
  // request's connection is its owner.
  std::function<std::string(const HttpRequestRecord&)> owner;
  // The processor time of one turn (seconds; 0: each request is one turn
  // whatever it costs): a handler call that used more moves its owner's
  // next turn in that lane later by as many turns as it used, so the
  // threads are shared by the work each owner's requests cost, not by
  // their number.
  double turnWork = 0;
  // What kind of work a request is (its command, say), for charging its
  // work before it runs: a request is parked with the turns the last
  // requests of its kind in its lane cost (a running average), placed that
  // much later than its owner's turn and charged them when a thread takes
  // it; once done, what it really used corrects the charge. So the costly
  // first requests of many owners new to a lane (a client naming the next
  // of many accounts with each) do not all wait ahead of a cheap request
  // that comes after them. Called on the connection thread once a request is
  // read whole (keep it cheap; return few distinct kinds, not what a client
  // makes up); nothing or empty: charged only once done (work that is
  // costly by what it is asked of, not by its kind). Only with `turnWork`.
  std::function<std::string(const HttpRequestRecord&)> kind;
  // The clock the time-outs are read on (its monotonic reading); nothing:
  // the real steady clock. A test hands the server a VirtualClock of its
  // own and moves the time-outs on without waiting (the server then looks at
  // that clock every few milliseconds of real time).
  std::shared_ptr<pf::core::Clock> clock;
  // The 127.0.0.1 port to listen on; 0: a free one. A server whose clients
  // keep its addresses (a client's stored messages hold its picture URLs)
  // keeps its port from run to run.
  std::uint16_t port = 0;
};

// What the server has done, for tests and measurements.
struct HttpServerStats {
  std::size_t open = 0;             // connections open now
  std::size_t peakOpen = 0;
  std::size_t timedOut = 0;         // connections closed by a time-out
  std::size_t evicted = 0;          // connections closed to make room for a new one
  std::size_t refusedBusy = 0;      // requests answered 503 for the body budget (or their address's share)
  std::size_t refusedForPeer = 0;   // of those, refused for their address's share
  std::size_t answeredAhead = 0;    // requests answered from their head (bodyFromHead) or their body's first bytes (beforeBody)
  std::size_t acceptFailures = 0;   // accepts that failed for lack of handles
  std::size_t turns = 0;            // passes of the connection thread's loop
  std::size_t connectionCap = 0;    // the cap in force (0: none)
  std::size_t peakPendingOutput = 0;
  std::size_t peakBufferedBodies = 0;
  std::size_t bytesReceived = 0;    // request bytes read and acted on, all connections
  std::size_t peakReadInPass = 0;   // the most request bytes read in one pass, all connections
  std::size_t parked = 0;           // requests waiting for a thread of their lane now
  std::size_t peakParked = 0;
};

// How a request at the front of a buffer reads, as the server reads it.
enum class HttpParse { Incomplete, Complete, Bad, TooLarge };

// Reads one request from the front of `in` into `record` and removes it from
// `in` (Complete). Incomplete: more bytes are needed; when the head is whole,
// `announcedBody` receives the body length it announces and `record` the
// head (without a body). Bad: the head is
// malformed (a line ending in a bare LF included, as soon as one comes) or
// larger than 64 KiB; TooLarge: the announced body passes `maxBody`.
HttpParse parseHttpRequest(std::string& in, HttpRequestRecord& record, std::size_t maxBody,
                           std::size_t* announcedBody = nullptr);

class HttpServer {
 public:
  // Runs on a handler thread of the server. With one handler thread (the
  // default) calls never overlap.
  using Handler = std::function<HttpReply(const HttpRequestRecord&)>;

  explicit HttpServer(HttpServerLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "/") const;

  void enqueue(HttpReply reply);
  // Replaces the handler; requests not yet answered get the new one. Returns
  // once no call of the old one is running (see waitForHandlerCalls), so that
  // what the old one used can go.
  void setHandler(Handler handler);
  // Returns once no handler call is running; at once when called from a
  // handler. A handler call that starts later uses the handler then in place.
  void waitForHandlerCalls();
  // Lets every connection that is held until released at this moment go on.
  void release();

  // Keeps (default) or forgets the requests it answers.
  void setRecording(bool recording);
  // The largest request body taken (default 64 MiB).
  void setMaxBodySize(std::size_t bytes);

  std::vector<HttpRequestRecord> requests() const;
  std::size_t requestCount() const;
  // Connections currently held (either kind of hold).
  std::size_t heldCount() const;
  // Connections accepted so far, and those closed (by either side).
  std::size_t acceptedCount() const;
  std::size_t closedCount() const;
  HttpServerStats stats() const;
  const HttpServerLimits& limits() const;
  // Waits (real time, as a safety bound) until `n` requests were recorded.
  bool waitForRequests(std::size_t n, std::chrono::milliseconds bound = std::chrono::seconds(20)) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nrloop
