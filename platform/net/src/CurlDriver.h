#pragma once
// One libcurl multi handle per thread, serviced by that thread's run loop:
// curl's sockets become descriptor sources of the loop and curl's timer a
// timerfd watched the same way (real time: socket-level waits are not
// virtual). Delegate calls are made after curl returns, never from inside
// one of its callbacks, so a delegate may cancel or start exchanges freely.

#include <curl/curl.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace pf::core {
class RunLoop;
}

namespace pf::net {
class URLConnection;
}

namespace pf::net::detail {

class CurlDriver {
 public:
  // The calling thread's driver, created on first use.
  static CurlDriver& current();

  CurlDriver();
  ~CurlDriver();
  CurlDriver(const CurlDriver&) = delete;
  CurlDriver& operator=(const CurlDriver&) = delete;

  // Adds the connection's easy handle; the driver keeps the connection
  // alive until it completes or is removed. False when curl refused it.
  bool add(const std::shared_ptr<URLConnection>& connection);
  // Takes the connection's handle out of the transfer, delivering nothing.
  void remove(URLConnection& connection);
  // Asks for the connection's queued events to be delivered after the
  // current curl call returns.
  void markDirty(const std::shared_ptr<URLConnection>& connection);

 private:
  static int onSocket(CURL* easy, curl_socket_t s, int what, void* userp, void* socketp);
  static int onTimer(CURLM* multi, long timeoutMs, void* userp);
  void action(curl_socket_t s, int mask);
  void collectDone();
  void dispatch();

  CURLM* multi_ = nullptr;
  std::shared_ptr<pf::core::RunLoop> loop_;
  int timerFd_ = -1;
  int timerSource_ = 0;
  std::unordered_map<curl_socket_t, int> sockets_;  // socket -> run-loop source id
  std::unordered_map<CURL*, std::shared_ptr<URLConnection>> active_;
  std::vector<std::shared_ptr<URLConnection>> dirty_;
};

}  // namespace pf::net::detail
