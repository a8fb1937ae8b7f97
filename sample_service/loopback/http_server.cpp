#include "loopback/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "pf/core/Clock.h"

namespace nrloop {

namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr std::size_t kDefaultMaxBody = 64 * 1024 * 1024;
// How often the server looks at the clock while a connection waits on time.
constexpr int kTimedPollMs = 2;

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

struct Connection {
  int fd = -1;
  std::string in;
  std::string out;
  std::deque<Step> steps;
  bool peerClosed = false;
  bool closing = false;  // close once `out` is written
  // Timed holds of one reply follow each other from the moment the request
  // was read, not from the moment the server got round to them: a client that
  // moves the clock on as soon as it sees a piece must not push the next one
  // further away.
  double holdBase = 0;
};

enum class Parse { Incomplete, Complete, Bad, TooLarge };

Parse parseRequest(std::string& in, HttpRequestRecord& record, std::size_t maxBody) {
  const auto headEnd = in.find("\r\n\r\n");
  if (headEnd == std::string::npos) return in.size() > kMaxHead ? Parse::Bad : Parse::Incomplete;
  std::string_view head(in.data(), headEnd);
  auto lineEnd = head.find("\r\n");
  std::string_view requestLine = head.substr(0, lineEnd);
  auto sp1 = requestLine.find(' ');
  auto sp2 = requestLine.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return Parse::Bad;
  record = {};
  record.method = std::string(requestLine.substr(0, sp1));
  record.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
  record.version = std::string(requestLine.substr(sp2 + 1));
  std::size_t contentLength = 0;
  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view{} : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return Parse::Bad;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    if (sameName(name, "Content-Length")) {
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), contentLength);
      if (ec != std::errc() || p != value.data() + value.size()) return Parse::Bad;
      if (contentLength > maxBody) return Parse::TooLarge;
    }
    if (sameName(name, "Transfer-Encoding")) return Parse::Bad;  // not needed by the tests
    record.headers.emplace_back(std::string(name), std::string(value));
  }
  const std::size_t total = headEnd + 4 + contentLength;
  if (in.size() < total) return Parse::Incomplete;
  record.body = in.substr(headEnd + 4, contentLength);
  in.erase(0, total);
  return Parse::Complete;
}

}  // namespace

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

  std::list<Connection> connections;  // server thread only

  void wake() {
    std::uint64_t one = 1;
    ssize_t n = ::write(wakeFd, &one, sizeof one);
    (void)n;
  }

  // `generation` receives the release count as it stood when the request was
  // recorded: a release() that follows a test seeing the request always
  // ends a hold before the head, however late this thread reaches it.
  HttpReply replyFor(const HttpRequestRecord& record, std::uint64_t& generation) {
    Handler h;
    {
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
      h = handler;
    }
    if (h) return h(record);
    return HttpReply::withStatus(404, "no reply scripted");
  }

  void closeConnection(Connection& c) {
    if (c.fd >= 0) {
      ::close(c.fd);
      c.fd = -1;
      ++closed;
    }
  }

  // Moves the connection forward as far as it can go without waiting.
  void advance(Connection& c) {
    for (;;) {
      if (c.fd < 0) return;
      if (c.peerClosed) {  // the client is gone: nothing more to answer
        closeConnection(c);
        return;
      }
      // Bytes that follow each other without a pause go out together.
      while (!c.steps.empty() && c.steps.front().kind == Step::Kind::Send) {
        c.out += c.steps.front().bytes;
        c.steps.pop_front();
      }
      if (!c.out.empty()) {
        ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) c.out.erase(0, static_cast<std::size_t>(n));
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
          closeConnection(c);
          return;
        }
        if (!c.out.empty()) return;  // wait until writable
      }
      if (c.closing) {
        closeConnection(c);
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
      HttpRequestRecord record;
      switch (parseRequest(c.in, record, maxBody.load())) {
        case Parse::Incomplete:
          return;
        case Parse::TooLarge:
          c.in.clear();
          c.steps = stepsFor(HttpReply::withStatus(413, "request body too large"), true);
          c.holdBase = pf::core::monotonicNow();
          continue;
        case Parse::Bad:
          c.in.clear();
          c.steps = stepsFor(HttpReply::withStatus(400, "bad request"), true);
          c.holdBase = pf::core::monotonicNow();
          continue;
        case Parse::Complete: {
          auto connectionHeader = record.header("Connection");
          const bool closeAfter = record.version == "HTTP/1.0" || (connectionHeader && sameName(*connectionHeader, "close"));
          std::uint64_t generation = 0;
          c.steps = stepsFor(replyFor(record, generation), closeAfter);
          if (!c.steps.empty() && c.steps.front().kind == Step::Kind::HoldReleased) {
            c.steps.front().entered = true;
            c.steps.front().generation = generation;
          }
          c.holdBase = pf::core::monotonicNow();
          continue;
        }
      }
    }
  }

  void readFrom(Connection& c) {
    char buf[16384];
    for (;;) {
      ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      if (n > 0) {
        c.in.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) c.peerClosed = true;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) c.peerClosed = true;
      return;
    }
  }

  void acceptAll() {
    for (;;) {
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      int yes = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      ++accepted;
      connections.push_back(Connection{fd, {}, {}, {}, false, false});
    }
  }

  void loop() {
    std::vector<pollfd> pfds;
    while (!stopping.load()) {
      pfds.clear();
      pfds.push_back({listenFd, POLLIN, 0});
      pfds.push_back({wakeFd, POLLIN, 0});
      bool timed = false;
      for (auto& c : connections) {
        short events = POLLIN;
        if (!c.out.empty()) events |= POLLOUT;
        pfds.push_back({c.fd, events, 0});
        if (c.out.empty() && !c.steps.empty() && c.steps.front().kind == Step::Kind::HoldSeconds) timed = true;
      }
      ::poll(pfds.data(), pfds.size(), timed ? kTimedPollMs : -1);
      if (pfds[1].revents) {
        std::uint64_t v;
        while (::read(wakeFd, &v, sizeof v) > 0) {
        }
      }
      if (pfds[0].revents) acceptAll();
      std::size_t i = 2;
      for (auto& c : connections) {
        if (i >= pfds.size()) break;  // accepted during this pass
        if (pfds[i].revents & (POLLIN | POLLHUP | POLLERR)) readFrom(c);
        ++i;
      }
      for (auto it = connections.begin(); it != connections.end();) {
        advance(*it);
        if (it->fd < 0)
          it = connections.erase(it);
        else
          ++it;
      }
      std::size_t holding = 0;
      for (auto& c : connections)
        if (c.out.empty() && !c.steps.empty() &&
            (c.steps.front().kind == Step::Kind::HoldSeconds || c.steps.front().kind == Step::Kind::HoldReleased))
          ++holding;
      held.store(holding);
    }
    for (auto& c : connections) closeConnection(c);
    connections.clear();
  }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>()) {
  impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(impl_->listenFd, 1024) != 0)
    throw std::runtime_error("test HTTP server: cannot listen on 127.0.0.1");
  socklen_t len = sizeof addr;
  ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
}

HttpServer::~HttpServer() {
  impl_->stopping.store(true);
  impl_->wake();
  impl_->thread.join();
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
  std::lock_guard<std::mutex> g(impl_->mutex);
  impl_->handler = std::move(handler);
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

bool HttpServer::waitForRequests(std::size_t n, std::chrono::milliseconds bound) const {
  std::unique_lock<std::mutex> lk(impl_->mutex);
  return impl_->recorded.wait_for(lk, bound, [&] { return impl_->recordedCount >= n; });
}

}  // namespace nrloop
