#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (ephemeral port), used by the tests and
// by the sample service. It runs on a thread of its own from construction to
// destruction, records every request it reads (method, target, headers, body;
// a long-running server turns recording off) and answers each from a script:
// queued replies first, in order, then the handler, else 404. A request whose
// head or announced body is larger than the limits is answered 400 (head) or
// 413 (body) and its connection closed.
//
// A reply can also misbehave on purpose: hold the connection (until
// release() or for a number of seconds on the installed clock, so a test on
// a virtual clock moves it by advancing time), announce more or fewer body
// bytes than it sends, close without answering, or send its body in paced
// pieces.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nrloop {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestRecord {
  std::string method;
  std::string target;  // path and query as sent
  std::string version;
  HttpHeaders headers;  // in the order received, names as sent
  std::string body;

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

class HttpServer {
 public:
  // Runs on the server's thread; it must not block.
  using Handler = std::function<HttpReply(const HttpRequestRecord&)>;

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "/") const;

  void enqueue(HttpReply reply);
  void setHandler(Handler handler);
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
  // Waits (real time, as a safety bound) until `n` requests were recorded.
  bool waitForRequests(std::size_t n, std::chrono::milliseconds bound = std::chrono::seconds(20)) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nrloop
