#pragma once
// One HTTP request of the SDK's HTTP manager: the platform connection that
// carries it and the request's bookkeeping.

#include <cstdint>
#include <memory>
#include <string>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/net/URLConnection.h"
#include "pf/net/URLRequest.h"

namespace pf::core {
class Timer;
}

class NetManager;
class NetManagerHttpDelegate;

class NetURLConnection : public pf::core::Object, public pf::net::URLConnectionDelegate {
 public:
  NetURLConnection(pf::net::URLRequest request, std::string requestType, std::int32_t requestIdentity,
                   std::weak_ptr<NetManagerHttpDelegate> delegate, std::weak_ptr<NetManager> manager);
  // Stops the time-out timer.
  ~NetURLConnection() override;

  // Starts loading on the calling thread's run loop.
  void start();
  // Stops loading; nothing is reported afterwards.
  void cancel();
  // Stops the time-out timer (idempotent).
  void stopTimer();

  // The request as started.
  pf::net::URLRequest oriRequest;
  // The answer body received so far.
  pf::core::Bytes recvData;
  std::string requestType;
  std::int32_t requestIdentity = 0;
  // Not retained.
  std::weak_ptr<NetManagerHttpDelegate> netdelegate;
  std::shared_ptr<pf::core::Timer> timeoutTimer;
  // The status of the reply head, 0 before it arrived.
  int statusCode = 0;
  // The body length the reply head announced, -1 when it announced none.
  std::int64_t expectedLength = -1;

  // Platform connection events, forwarded to the manager.
  void didReceiveResponse(pf::net::URLConnection& connection, const pf::net::URLResponse& response) override;
  void didReceiveData(pf::net::URLConnection& connection, const pf::core::Bytes& chunk) override;
  void didFinishLoading(pf::net::URLConnection& connection) override;
  void didFailWithError(pf::net::URLConnection& connection, const pf::net::URLError& error) override;

 private:
  std::weak_ptr<NetManager> manager_;
  std::shared_ptr<pf::net::URLConnection> connection_;
};
