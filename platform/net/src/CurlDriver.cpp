/*
 * Joins curl's multi interface to the thread's run loop. Curl says through onSocket and onTimer
 * which sockets and which timeout it wants watched; when one fires, action() lets curl work,
 * collects the ended transfers and then hands out queued events. Connections only queue events and
 * mark themselves dirty while curl is running, which keeps delegates out of its call stack. The
 * state belongs to one thread, so nothing here is locked.
 */
#include "src/CurlDriver.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

#include "pf/core/RunLoop.h"
#include "pf/net/URLConnection.h"
#include "src/ConnectionImpl.h"
#include "src/CurlApi.h"

namespace pf::net::detail {

namespace {

thread_local std::unique_ptr<CurlDriver> tlsDriver;

}  // namespace

CurlDriver& CurlDriver::current() {
  if (!tlsDriver) tlsDriver = std::make_unique<CurlDriver>();
  return *tlsDriver;
}

// Made by a connection that has loaded the library (CurlApi::load, which
// also did libcurl's global set-up).
CurlDriver::CurlDriver() {
  loop_ = pf::core::RunLoop::current();
  multi_ = curlApi().multi_init();
  curlApi().multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlDriver::onSocket);
  curlApi().multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curlApi().multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlDriver::onTimer);
  curlApi().multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  timerSource_ = loop_->addFdSource(timerFd_, POLLIN, [this](short) {
    std::uint64_t expirations;
    // Drains the nonblocking descriptor; left readable, it would wake the loop again at once.
    while (::read(timerFd_, &expirations, sizeof expirations) > 0) {
    }
    action(CURL_SOCKET_TIMEOUT, 0);
  });
}

CurlDriver::~CurlDriver() {
  // Handles leave curl before their connections are released, because a connection's end cleans up
  // its easy handle. The socket map, the loop and the timer descriptor must still be usable here,
  // as curl may call onSocket and onTimer during removal.
  for (auto& [easy, connection] : active_) {
    curlApi().multi_remove_handle(multi_, easy);
    connection->impl().detached();
  }
  active_.clear();
  dirty_.clear();
  for (auto& [sock, id] : sockets_) loop_->removeFdSource(id);
  sockets_.clear();
  loop_->removeFdSource(timerSource_);
  curlApi().multi_cleanup(multi_);
  ::close(timerFd_);
}

bool CurlDriver::add(const std::shared_ptr<URLConnection>& connection) {
  CURL* easy = connection->impl().easy;
  // Adding makes curl ask for a timeout, and the transfer begins when the loop fires that timer,
  // so no delegate is called from here.
  if (curlApi().multi_add_handle(multi_, easy) != CURLM_OK) return false;
  active_[easy] = connection;
  return true;
}

void CurlDriver::remove(URLConnection& connection) {
  CURL* easy = connection.impl().easy;
  auto it = active_.find(easy);
  if (it == active_.end()) return;
  auto keep = it->second;  // the erase must not end the connection under us
  active_.erase(it);
  curlApi().multi_remove_handle(multi_, easy);
}

void CurlDriver::markDirty(const std::shared_ptr<URLConnection>& connection) { dirty_.push_back(connection); }

int CurlDriver::onSocket(CURL*, curl_socket_t s, int what, void* userp, void*) {
  auto* self = static_cast<CurlDriver*>(userp);
  // A change of interest also drops the old source first, so a socket has at most one.
  auto it = self->sockets_.find(s);
  if (it != self->sockets_.end()) {
    self->loop_->removeFdSource(it->second);
    self->sockets_.erase(it);
  }
  if (what == CURL_POLL_REMOVE) return 0;
  short events = 0;
  if (what & CURL_POLL_IN) events |= POLLIN;
  if (what & CURL_POLL_OUT) events |= POLLOUT;
  self->sockets_[s] = self->loop_->addFdSource(s, events, [self, s](short revents) {
    int mask = 0;
    if (revents & (POLLIN | POLLHUP)) mask |= CURL_CSELECT_IN;
    if (revents & POLLOUT) mask |= CURL_CSELECT_OUT;
    if (revents & (POLLERR | POLLNVAL)) mask |= CURL_CSELECT_ERR;
    self->action(s, mask);
  });
  return 0;
}

int CurlDriver::onTimer(CURLM*, long timeoutMs, void* userp) {
  auto* self = static_cast<CurlDriver*>(userp);
  itimerspec spec{};
  if (timeoutMs == 0) {
    spec.it_value.tv_nsec = 1;  // zero would disarm the timer
  } else if (timeoutMs > 0) {
    // 1500 ms becomes 1 s and 500000000 ns. A negative timeout leaves spec all zero, which disarms
    // the timer.
    spec.it_value.tv_sec = timeoutMs / 1000;
    spec.it_value.tv_nsec = (timeoutMs % 1000) * 1000000L;
  }
  ::timerfd_settime(self->timerFd_, 0, &spec, nullptr);
  return 0;
}

void CurlDriver::action(curl_socket_t s, int mask) {
  int running = 0;
  curlApi().multi_socket_action(multi_, s, mask, &running);
  collectDone();
  dispatch();
}

void CurlDriver::collectDone() {
  int left = 0;
  while (CURLMsg* msg = curlApi().multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    // Handle and result are copied out first, because msg is no longer valid once the handle is
    // removed.
    CURL* easy = msg->easy_handle;
    const CURLcode rc = msg->data.result;
    auto it = active_.find(easy);
    if (it == active_.end()) continue;
    auto connection = it->second;
    active_.erase(it);
    curlApi().multi_remove_handle(multi_, easy);
    connection->impl().completed(rc);
  }
}

void CurlDriver::dispatch() {
  while (!dirty_.empty()) {
    auto batch = std::move(dirty_);
    dirty_.clear();
    for (auto& connection : batch) {
      // Cleared before delivery, so that events queued while a delegate runs mark the connection
      // again and get another round of the outer loop.
      connection->impl().dirty = false;
      connection->impl().deliver();
    }
  }
}

}  // namespace pf::net::detail
