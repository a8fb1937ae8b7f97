/*
 * Couples a group of requests to a single URL connection and receives that connection's delegate
 * callbacks. The queue creates the loader with its first request, may add others, and calls load()
 * at once or after a wait. When the load ends, the queue marks the loader ended, drops it from its
 * map and calls back into the dispatch methods. The queue owns its loaders, so the pointer back to
 * it is weak and forms no ownership cycle.
 */
#pragma once
// One network load serving one or more requests with the same key.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/net/URLConnection.h"

class Mini_TTURLRequest;
class Mini_TTURLRequestQueue;

class Mini_TTRequestLoader : public pf::core::Object, public pf::net::URLConnectionDelegate {
 public:
  Mini_TTRequestLoader(const std::shared_ptr<Mini_TTURLRequest>& request,
                       const std::shared_ptr<Mini_TTURLRequestQueue>& queue);

  const std::optional<std::string>& url() const { return url_; }
  const std::string& cacheKey() const { return cacheKey_; }
  // This is the live list, not a copy. Code that cancels requests while walking it must copy it
  // first, as the queue does in cancelRequestsWithDelegate.
  const std::vector<std::shared_ptr<Mini_TTURLRequest>>& requests() const { return requests_; }
  bool isLoading() const { return connection_ != nullptr; }
  int retriesLeft() const { return retriesLeft_; }
  std::int64_t leftDataLen() const { return leftDataLen_; }

  void addRequest(const std::shared_ptr<Mini_TTURLRequest>& request);
  void removeRequest(const std::shared_ptr<Mini_TTURLRequest>& request);
  void load();
  // True when other requests are still attached and the load goes on.
  bool cancel(const std::shared_ptr<Mini_TTURLRequest>& request);
  void cancel();

  // An empty result means success: the queue then calls dispatchLoaded, and otherwise passes the
  // error to dispatchError.
  std::optional<pf::net::URLError> processResponse(const pf::net::URLResponse& response, const pf::core::Bytes& data);
  void dispatchLoaded(pf::core::Date date);
  void dispatchError(const pf::net::URLError& error);
  void dispatchRecvData(const pf::core::Bytes& chunk);

  // URLConnectionDelegate
  void didReceiveResponse(pf::net::URLConnection& connection, const pf::net::URLResponse& response) override;
  void didReceiveData(pf::net::URLConnection& connection, const pf::core::Bytes& chunk) override;
  void didFinishLoading(pf::net::URLConnection& connection) override;
  void didFailWithError(pf::net::URLConnection& connection, const pf::net::URLError& error) override;

  // Set once the outcome is being dispatched: later cancels do nothing.
  bool ended() const { return ended_; }
  // The queue calls this before it dispatches, so the flag is already set when a delegate cancels
  // from inside its callback.
  void markEnded() { ended_ = true; }

 private:
  void connectToURL(const std::string& url);
  void loadFromBundle(const std::string& url);
  void networkRequestStarted();
  void networkRequestStopped();
  void dropConnection();
  std::shared_ptr<Mini_TTRequestLoader> self();

  std::optional<std::string> url_;
  std::weak_ptr<Mini_TTURLRequestQueue> queue_;
  std::string cacheKey_;
  std::int32_t cachePolicy_ = 0;
  double cacheExpirationAge_ = 0;
  std::vector<std::shared_ptr<Mini_TTURLRequest>> requests_;
  std::shared_ptr<pf::net::URLConnection> connection_;
  std::optional<pf::net::URLResponse> response_;
  pf::core::Bytes responseData_;
  std::uint64_t receivedBytes_ = 0;
  bool announcedLength_ = false;
  std::int64_t expectedLength_ = 0;
  int retriesLeft_ = 3;
  std::int64_t leftDataLen_ = 0;
  bool ended_ = false;
};
