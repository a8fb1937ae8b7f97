#pragma once
// The SDK's HTTP manager: posts a body to a URL with exactly the given
// header fields, watches each request with a time-out timer of its own, and
// reports the answer, a time-out or a connection failure to a delegate
// together with the request's type text and numeric id. Each request ends
// in exactly one report, or in silence when cancelled.
//
// A reply whose HTTP status is not 2xx, or whose body is not as long as its
// head announced, is a connection failure. Everything
// runs on the thread that started the request, whose run loop delivers the
// connection events and the timers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/net/URLRequest.h"

class NetURLConnection;

class NetManagerHttpDelegate {
 public:
  virtual ~NetManagerHttpDelegate();
  // The answer body of a request that completed with a 2xx status.
  virtual void netManagerHttpReceiveData(const std::string& url, const pf::core::Bytes& data,
                                         const std::string& requestType, std::int32_t requestID) {}
  virtual void netManagerHttpReceiveTimeOut(const std::string& url, const std::string& requestType,
                                            std::int32_t requestID) {}
  virtual void netManagerHttpConnectFailed(const std::string& url, const std::string& requestType,
                                           std::int32_t requestID) {}
};

class NetManager : public pf::core::Object {
 public:
  static constexpr double kDefaultNetworkTimeOut = 10.0;

  // The process-wide manager, created on first call; never released.
  static std::shared_ptr<NetManager> sharedManager();
  // A manager of its own (tools and tests).
  static std::shared_ptr<NetManager> create();

  // Starts a POST of `data` (present and not empty) to `url` with exactly
  // `header` as header fields. True when the request was started; false
  // (and no report) for a missing delegate, a missing or empty body or a
  // URL that is not http or https.
  bool httpPost(const std::string& url, const pf::core::Bytes& data, const pf::net::HeaderFields& header,
                const std::string& requestType, std::int32_t requestID,
                const std::weak_ptr<NetManagerHttpDelegate>& delegate);
  // Cancels every request in flight with an equal type text, the same id
  // and the same delegate.
  void cancelHttpRequest(const std::string& requestType, std::int32_t requestID,
                         const NetManagerHttpDelegate* delegate);

  // Seconds; used as the request's time-out interval and as its own timer.
  // Applies to requests started afterwards.
  void setDefaultNetworkTimeOut(double seconds) { defaultNetworkTimeOut_ = seconds; }
  double defaultNetworkTimeOut() const { return defaultNetworkTimeOut_; }

  // The requests in flight, in the order started.
  const std::vector<std::shared_ptr<NetURLConnection>>& httpRequestArray() const { return httpRequestArray_; }

  NetManager();
  ~NetManager() override;

  // Events of a request's connection and timer (called by NetURLConnection).
  void connectionDidFinish(NetURLConnection& connection);
  void connectionDidFail(NetURLConnection& connection, int errorCode);
  // A reply head whose status is not 2xx: the request fails at once.
  void connectionDidReceiveBadStatus(NetURLConnection& connection);
  void connectionDidTimeOut(NetURLConnection& connection);

 private:
  // Takes the request out of the list and stops its timer; the returned
  // reference keeps it alive while it is reported. Null when not in flight.
  std::shared_ptr<NetURLConnection> finish(NetURLConnection& connection);

  std::vector<std::shared_ptr<NetURLConnection>> httpRequestArray_;
  double defaultNetworkTimeOut_ = kDefaultNetworkTimeOut;
};
