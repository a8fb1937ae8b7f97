#pragma once
// The state of one exchange. Fields below "owning thread" are touched only
// on the thread whose run loop drives the exchange.

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "pf/net/URLConnection.h"
#include "src/ReplyHead.h"

namespace pf::core {
class RunLoop;
class Timer;
}  // namespace pf::core

namespace pf::net {

struct URLConnection::Impl {
  struct Event {
    enum class Kind { Response, Data, Sent, Finish, Fail } kind;
    URLResponse response;
    pf::core::Bytes data;
    std::int64_t written = 0, totalWritten = 0, totalExpected = 0;
    URLError error;
  };

  Impl(URLConnection& owner, URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate);
  ~Impl();

  std::shared_ptr<URLConnection> self();

  void start();
  void cancelOnOwner();
  // Fails on a later turn of the owning loop (nothing was sent).
  void failSoon(URLError error);
  bool setUpEasy();
  void startIdleTimer(double delay);
  void idleTimerFired();
  void touch();

  void queue(Event event);
  void queueResponse();
  void headEnded();
  // The transfer ended in curl with `rc`.
  void completed(CURLcode rc);
  // The thread's driver went away with the transfer still in it.
  void detached();
  // Hands the queued events to the delegate, in order.
  void deliver();

  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* userp);
  static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* userp);
  static int onProgress(void* userp, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
  // Before each request goes out on its connection (the first and every
  // followed redirect): refuses to go on over http once https was used.
  static int onBeforeRequest(void* userp, char* primaryIP, char* localIP, int primaryPort, int localPort);

  URLConnection& owner;
  const URLRequest request;
  const std::weak_ptr<URLConnectionDelegate> delegate;

  mutable std::mutex mutex;  // guards loop and started
  std::shared_ptr<pf::core::RunLoop> loop;
  bool started = false;
  std::atomic<bool> cancelled{false};

  // Owning thread.
  bool ended = false;
  bool dirty = false;
  bool delivering = false;
  bool inTransfer = false;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  detail::ReplyHead head;  // the reply's head as its lines came
  bool responseQueued = false;
  std::int64_t expectedLength = -1;
  int redirects = 0;
  bool sawSecureHop = false;
  bool refusedDowngrade = false;
  std::int64_t uploaded = 0;
  std::shared_ptr<pf::core::Timer> idleTimer;
  double lastActivity = 0;
  std::deque<Event> events;
};

}  // namespace pf::net
