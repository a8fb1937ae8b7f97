// The server's replies as tests script them, and the server itself: its
// threads started and stopped, its script and records.
#include "http_server_impl.h"

namespace nrloop {

using namespace http_internal;

// ---- replies ------------------------------------------------------------------

HttpReply HttpReply::ok(std::string body) { return withStatus(200, std::move(body)); }

HttpReply HttpReply::withStatus(int status, std::string body) {
  HttpReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// The announced length replaces the body's size in Content-Length: a body of 3 bytes announced as
// 10 sends "Content-Length: 10", 3 bytes, then a close. Without the close the client would go on
// waiting for the other 7.
HttpReply HttpReply::shortBody(std::string body, std::int64_t announced) {
  HttpReply r = ok(std::move(body));
  r.announcedLength = announced;
  r.close = true;
  return r;
}

HttpReply HttpReply::oversizedBody(std::string body, std::int64_t announced) { return shortBody(std::move(body), announced); }

// stepsFor turns this into a lone Close step, after a hold before the head if one is set; status,
// headers and body are not looked at.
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

// Ten bytes with a chunkSize of 4 go out as 4, 4 and 2, with a pause before the second and the
// third. A chunkSize of 0 sends the body whole.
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

// Repeated names are kept and sent in order. A Content-Length given here suppresses the computed
// one, announcedLength included.
HttpReply& HttpReply::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

// ---- server ------------------------------------------------------------------

HttpServer::Impl::Impl(HttpServerLimits l) : limits(l) {
  if (limits.handlerThreads == 0) limits.handlerThreads = 1;
  // Lane 0 is the handler threads; a lane of none would never be served.
  laneThreads.push_back(limits.handlerThreads);
  for (unsigned n : limits.laneThreads) laneThreads.push_back(n ? n : 1);
  spareThreads.assign(laneThreads.size(), 0);
  // Spare counts start at lane 1, as lane 0 has none: laneThreads {2, 1} with laneSpareThreads {1}
  // gives lanes 1 and 2 spares of 1 and 0. Entries beyond the last lane are ignored.
  for (std::size_t i = 0; i < limits.laneSpareThreads.size() && i + 1 < laneThreads.size(); ++i)
    spareThreads[i + 1] = limits.laneSpareThreads[i];
  jobs.resize(laneThreads.size());
  inFlight.assign(laneThreads.size(), 0);
  turns = std::make_unique<ParkedTurns>(laneThreads.size());
  kindCosts.resize(laneThreads.size());
  cap = limits.maxConnections;
  if (limits.reservedHandles > 0) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
      std::error_code ec;
      std::size_t inUse = 0;
      for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
           !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++inUse;
      // With a soft limit of 1024, 20 handles open and 100 reserved, spare is 124 and the cap at
      // most 900. A maxConnections of 0 sets no bound of its own, and the handles' bound never
      // falls below 1.
      const std::size_t spare = inUse + limits.reservedHandles + 4;  // and this server's own
      const std::size_t fromHandles = files.rlim_cur > spare ? files.rlim_cur - spare : 1;
      cap = cap ? std::min(cap, fromHandles) : fromHandles;
    }
  }
  counters.connectionCap = cap;
}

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
    // Read before close(), which may overwrite errno.
    const std::string reason = std::strerror(errno);
    ::close(impl_->listenFd);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(impl_->limits.port) + ": " + reason);
  }
  // With port 0 the system picks a free one, so the real number is asked for here.
  socklen_t len = sizeof addr;
  ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  impl_->port = ntohs(addr.sin_port);
  impl_->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  for (std::size_t lane = 0; lane < impl_->laneThreads.size(); ++lane)
    for (unsigned i = 0; i < impl_->laneThreads[lane] + impl_->spareThreads[lane]; ++i)
      impl_->workers.emplace_back([impl = impl_.get(), lane] { impl->work(lane); });
  impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
}

// The loop is joined first, so nothing hands out jobs any more when the workers are told to stop.
// A running handler is waited for, while jobs not yet taken are dropped. The workers still call
// wake() after a handler, so wakeFd must outlive them.
HttpServer::~HttpServer() {
  impl_->stopping.store(true);
  impl_->wake();
  impl_->thread.join();
  {
    // Set under the mutex, or a worker that has just found nothing to do could miss the notify and
    // sleep on, blocking the join.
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

// Queued replies are used up one per request, oldest first, and go before the handler.
void HttpServer::enqueue(HttpReply reply) {
  std::lock_guard<std::mutex> g(impl_->mutex);
  impl_->queued.push_back(std::move(reply));
}

// The wait comes after the mutex is let go: a worker already counted in handlerCalls needs that
// mutex to fetch the handler, and would never finish otherwise.
void HttpServer::setHandler(Handler handler) {
  {
    std::lock_guard<std::mutex> g(impl_->mutex);
    impl_->handler = std::move(handler);
  }
  waitForHandlerCalls();
}

void HttpServer::waitForHandlerCalls() {
  // A handler's own call is counted, so waiting here from inside one would never end.
  if (onHandlerThread) return;
  std::unique_lock<std::mutex> lk(impl_->jobMutex);
  impl_->handlersIdle.wait(lk, [&] { return impl_->handlerCalls == 0; });
}

// Ends the holds entered at an earlier count: one entered at 3 ends at 4, while one entered at 4
// needs another release. The count goes up before the wake so that the loop finds it changed.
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

// Goes on counting while recording is off, so it can exceed the size of requests().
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

// n is a total since the server started, not a number of new requests. True means they were read,
// not that they were answered; false means the bound ran out first.
bool HttpServer::waitForRequests(std::size_t n, std::chrono::milliseconds bound) const {
  std::unique_lock<std::mutex> lk(impl_->mutex);
  return impl_->recorded.wait_for(lk, bound, [&] { return impl_->recordedCount >= n; });
}

}  // namespace nrloop
