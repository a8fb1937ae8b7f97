#pragma once
// The process-wide queue of the music library's HTTP requests: at most 20
// loads at once, the rest wait first-in, first-out. Main thread only.
//
// A body is refused (its requests are cancelled) when its announced length
// or the bytes actually received pass `maxContentLength`.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/net/URLError.h"
#include "pf/net/URLResponse.h"

class Mini_TTURLRequest;
class Mini_TTRequestLoader;
class MiniNetworkIndicatorDelegate;
namespace pf::core {
class Timer;
}

class Mini_TTURLRequestQueue : public pf::core::Object {
 public:
  static constexpr int kMaxConcurrentLoads = 20;
  static constexpr std::uint64_t kDefaultMaxContentLength = 104'857'600;  // 100 MiB
  static constexpr double kLoaderQueueRetryDelay = 0.3;
  static constexpr double kLoadTimeout = 100.0;

  Mini_TTURLRequestQueue();
  ~Mini_TTURLRequestQueue() override;

  // The shared queue, created on first use with the network-activity
  // registry as its indicator delegate.
  static std::shared_ptr<Mini_TTURLRequestQueue> mainQueue();
  static void setMainQueue(std::shared_ptr<Mini_TTURLRequestQueue> queue);

  bool sendRequest(const std::shared_ptr<Mini_TTURLRequest>& request);
  void cancelRequest(const std::shared_ptr<Mini_TTURLRequest>& request);
  // Cancels every request that has `object` among its delegates or whose
  // user info is a Mini_TTUserInfo whose `weak` is `object`.
  void cancelRequestsWithDelegate(const void* object);
  void cancelAllRequests();
  void setSuspended(bool suspended);
  bool suspended() const { return suspended_; }

  std::uint64_t maxContentLength = kDefaultMaxContentLength;  // 0: no limit
  std::string userAgent;
  float imageCompressionQuality = 0.6f;
  std::weak_ptr<MiniNetworkIndicatorDelegate> miniNetWorkIndicatorDelegate;

  int totalLoading() const { return totalLoading_; }
  std::size_t waitingCount() const { return loaderQueue_.size(); }
  std::size_t loaderCount() const { return loaders_.size(); }
  // Connections running in the whole process (every queue).
  static int runningConnectionCount();

  // The loaders' reports.
  void loaderDidCancel(Mini_TTRequestLoader& loader, bool wasLoading);
  void loaderDidFailLoadWithError(Mini_TTRequestLoader& loader, const pf::net::URLError& error);
  void didLoadResponse(Mini_TTRequestLoader& loader, const pf::net::URLResponse& response, const pf::core::Bytes& data);
  void didLoadRecvData(Mini_TTRequestLoader& loader, const pf::net::URLResponse& response,
                       const pf::core::Bytes& chunk);

 private:
  friend class Mini_TTRequestLoader;
  // A loader's load ended (finished, failed or cancelled while running):
  // it leaves the count and the table before its outcome is dispatched.
  void loaderEnded(Mini_TTRequestLoader& loader);
  void loadNextInQueue();
  void loadNextInQueueDelayed();
  void executeLoader(const std::shared_ptr<Mini_TTRequestLoader>& loader);
  void removeLoader(Mini_TTRequestLoader& loader);

  std::map<std::string, std::shared_ptr<Mini_TTRequestLoader>> loaders_;
  std::deque<std::shared_ptr<Mini_TTRequestLoader>> loaderQueue_;
  std::shared_ptr<pf::core::Timer> loaderQueueTimer_;
  int totalLoading_ = 0;
  bool suspended_ = false;
};
