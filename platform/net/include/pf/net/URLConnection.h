#pragma once
// An asynchronous HTTP exchange driven by the run loop of the thread that
// started it. Every delegate call arrives on that thread, from inside a turn
// of its run loop; the loop must be turned for the exchange to progress.
//
// Order of delegate calls: didSendBodyData (zero or more, while the body
// goes out), didReceiveResponse (once per final reply head; intermediate
// heads of followed redirects and 1xx replies are not delivered),
// didReceiveData (zero or more), then exactly one of didFinishLoading and
// didFailWithError. After cancel() nothing more is delivered.
//
// Only http and https URLs are loaded, redirects included, and a redirect
// from https to http is never followed: that load fails with
// kURLErrorAppTransportSecurityRequiresSecureConnection before anything is
// sent over plain http. A request that does not follow redirects
// (URLRequest::setFollowsRedirects) gets the redirect reply itself. A reply body
// that ends early while its announced length is known ends with
// didFinishLoading: the caller compares the bytes it received with
// URLResponse::expectedContentLength. Without an announced length an early
// end fails with kURLErrorNetworkConnectionLost.

#include <cstdint>
#include <memory>
#include <optional>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/net/URLError.h"
#include "pf/net/URLRequest.h"
#include "pf/net/URLResponse.h"

namespace pf::net {

class URLConnection;

class URLConnectionDelegate {
 public:
  virtual ~URLConnectionDelegate();
  virtual void didReceiveResponse(URLConnection& connection, const URLResponse& response) {}
  virtual void didReceiveData(URLConnection& connection, const pf::core::Bytes& chunk) {}
  // `bytesWritten` since the previous call, the total so far and the body's
  // whole length.
  virtual void didSendBodyData(URLConnection& connection, std::int64_t bytesWritten,
                               std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {}
  virtual void didFinishLoading(URLConnection& connection) {}
  virtual void didFailWithError(URLConnection& connection, const URLError& error) {}
};

class URLConnection : public pf::core::Object {
 public:
  // A connection that has not started. The delegate is not retained: when
  // it is gone, the exchange is cancelled.
  static std::shared_ptr<URLConnection> create(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate);
  // A connection started at once on the calling thread's run loop.
  static std::shared_ptr<URLConnection> open(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate);

  ~URLConnection() override;

  // Starts on the calling thread's run loop; later calls do nothing. A
  // request that cannot be sent (bad URL, other scheme than http/https,
  // a line break in a header field, no network) fails on a later turn
  // without anything being sent. A running exchange keeps its connection
  // alive until it ends.
  void start();
  // Stops the exchange; nothing is delivered afterwards. Safe from any
  // thread (from another thread, the transfer itself is torn down on the
  // owning thread's next turn).
  void cancel();
  bool isCancelled() const;

  const URLRequest& originalRequest() const;

  // Sends `request` and turns the calling thread's run loop until it ends
  // (tools and tests).
  struct Result {
    std::optional<URLResponse> response;
    pf::core::Bytes data;
    std::optional<URLError> error;
  };
  static Result sendSynchronousRequest(const URLRequest& request);

  struct Impl;
  Impl& impl() { return *impl_; }

  URLConnection(URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace pf::net
