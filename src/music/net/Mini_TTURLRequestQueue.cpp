/*
 * Runs requests through loaders, with a limit on how many load at once. sendRequest joins a
 * request to the loader with its cache key or creates one, which starts at once or waits in
 * loaderQueue_. When a load ends, the queue first frees its slot and its key, then tells the
 * delegates, then starts waiting loaders. loaders_ holds both running and waiting loaders, and
 * totalLoading_ counts the running ones, so each load counted must be given back through
 * loaderEnded.
 */
#include "music/Mini_TTURLRequestQueue.h"

#include <algorithm>

#include "music/Mini_TTURLRequest.h"
#include "music/Mini_TTURLRequestDelegate.h"
#include "music/Mini_TTUserInfo.h"
#include "music/VoreVaveDivezGlobal.h"
#include "net/Mini_TTRequestLoader.h"
#include "pf/core/Clock.h"
#include "pf/core/Timer.h"

namespace {
// Never destroyed: actions and the session manager may still cancel
// through it while the process exits.
std::shared_ptr<Mini_TTURLRequestQueue>& sharedQueue() {
  static auto* queue = new std::shared_ptr<Mini_TTURLRequestQueue>();
  return *queue;
}
}  // namespace

Mini_TTURLRequestQueue::Mini_TTURLRequestQueue()
    : userAgent(
          "Mozilla/5.0 (iPhone; U; CPU iPhone OS 3_0 like Mac OS X; en-us) AppleWebKit/525.181 (KHTML, like Gecko) "
          "Version/3.1.1 Mobile/5H11 Safari/525.20") {}

Mini_TTURLRequestQueue::~Mini_TTURLRequestQueue() {
  if (loaderQueueTimer_) loaderQueueTimer_->invalidate();
}

// The queue is built on first use and only then given its indicator delegate; one installed
// through setMainQueue keeps whatever it came with. After setMainQueue(nullptr) the next call
// builds a fresh queue.
std::shared_ptr<Mini_TTURLRequestQueue> Mini_TTURLRequestQueue::mainQueue() {
  auto& queue = sharedQueue();
  if (!queue) {
    queue = std::make_shared<Mini_TTURLRequestQueue>();
    queue->miniNetWorkIndicatorDelegate = VoreVaveDivezGlobal::shareVoreVaveDivezGlobal();
  }
  return queue;
}

void Mini_TTURLRequestQueue::setMainQueue(std::shared_ptr<Mini_TTURLRequestQueue> queue) {
  sharedQueue() = std::move(queue);
}

// The result is false on every path, so it does not tell whether a load began; the outcome arrives
// through the delegates.
bool Mini_TTURLRequestQueue::sendRequest(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (!request) return false;
  auto self = std::static_pointer_cast<Mini_TTURLRequestQueue>(shared_from_this());
  // The start is announced before the url is checked, so a request without one gets a start
  // callback followed by a failure.
  for (auto& d : request->liveDelegates()) d->requestDidStartLoad(request);
  if (!request->url) {
    pf::net::URLError error{pf::net::kURLErrorDomain, pf::net::kURLErrorBadURL, "the request has no address"};
    for (auto& d : request->liveDelegates()) d->requestDidFailLoadWithError(request, error);
    return false;
  }
  request->isLoading = true;
  const std::string key = request->cacheKey();
  // A POST does not join an existing loader, since each one has to be sent on its own.
  if (!(request->httpMethod && *request->httpMethod == "POST")) {
    auto it = loaders_.find(key);
    if (it != loaders_.end()) {
      it->second->addRequest(request);
      return false;
    }
  }
  auto loader = std::make_shared<Mini_TTRequestLoader>(request, self);
  loaders_[key] = loader;
  if (suspended_ || totalLoading_ >= kMaxConcurrentLoads) {
    loaderQueue_.push_back(loader);
  } else {
    // The load is counted before it starts. If it ended inside load(), loaderEnded would then find
    // it in the total.
    ++totalLoading_;
    loader->load();
  }
  return false;
}

void Mini_TTURLRequestQueue::cancelRequest(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (!request) return;
  auto it = loaders_.find(request->cacheKey());
  if (it == loaders_.end()) return;
  // The copy keeps the loader alive even if cancelling removes it from loaders_.
  auto loader = it->second;
  // False means that no other request keeps the loader going, so it must not stay in the waiting
  // list either.
  if (!loader->cancel(request)) {
    loaderQueue_.erase(std::remove(loaderQueue_.begin(), loaderQueue_.end(), loader), loaderQueue_.end());
  }
}

// The object is used only as an address to compare and is never dereferenced. A request matches if
// one of its live delegates has that address, or if the weak object in its user info does.
void Mini_TTURLRequestQueue::cancelRequestsWithDelegate(const void* object) {
  // Cancelling can change loaders_, so the loop runs over a copy whose pointers also keep the
  // loaders alive.
  std::vector<std::shared_ptr<Mini_TTRequestLoader>> loaders;
  for (auto& [key, loader] : loaders_) loaders.push_back(loader);
  for (auto& loader : loaders) {
    auto requests = loader->requests();
    for (auto& r : requests) {
      bool match = false;
      for (auto& d : r->liveDelegates())
        if (static_cast<const void*>(d.get()) == object) match = true;
      if (auto info = std::dynamic_pointer_cast<Mini_TTUserInfo>(r->userInfo)) {
        if (auto weak = info->weak.lock(); weak && weak.get() == object) match = true;
      }
      if (match && !loader->cancel(r)) {
        loaderQueue_.erase(std::remove(loaderQueue_.begin(), loaderQueue_.end(), loader), loaderQueue_.end());
      }
    }
  }
}

void Mini_TTURLRequestQueue::cancelAllRequests() {
  std::vector<std::shared_ptr<Mini_TTRequestLoader>> loaders;
  for (auto& [key, loader] : loaders_) loaders.push_back(loader);
  for (auto& loader : loaders) loader->cancel();
}

// Suspending drops the retry timer but leaves running loads alone. Resuming fills the free slots
// right away.
void Mini_TTURLRequestQueue::setSuspended(bool suspended) {
  suspended_ = suspended;
  if (suspended) {
    if (loaderQueueTimer_) loaderQueueTimer_->invalidate();
    loaderQueueTimer_.reset();
  } else {
    loadNextInQueue();
  }
}

void Mini_TTURLRequestQueue::removeLoader(Mini_TTRequestLoader& loader) {
  auto it = loaders_.find(loader.cacheKey());
  // A later loader may have taken the key; only this one leaves.
  if (it != loaders_.end() && it->second.get() == &loader) loaders_.erase(it);
}

// Marking comes first so that cancels made during the callbacks that follow have no effect.
void Mini_TTURLRequestQueue::loaderEnded(Mini_TTRequestLoader& loader) {
  loader.markEnded();
  if (totalLoading_ > 0) --totalLoading_;
  removeLoader(loader);
}

// Only a running loader gives back a slot and lets another one start. A waiting loader was never
// counted, so totalLoading_ stays as it is.
void Mini_TTURLRequestQueue::loaderDidCancel(Mini_TTRequestLoader& loader, bool wasLoading) {
  auto hold = std::static_pointer_cast<Mini_TTRequestLoader>(loader.shared_from_this());
  if (wasLoading) {
    loaderEnded(loader);
    loadNextInQueue();
  } else {
    removeLoader(loader);
    // A waiting loader that lost its last request never loads.
    loaderQueue_.erase(std::remove(loaderQueue_.begin(), loaderQueue_.end(), hold), loaderQueue_.end());
  }
}

void Mini_TTURLRequestQueue::loaderDidFailLoadWithError(Mini_TTRequestLoader& loader, const pf::net::URLError& error) {
  // Removing the loader from loaders_ may drop its last other owner, so this reference keeps it
  // valid until the dispatch is over. The one to the queue does the same in case a callback
  // releases the queue.
  auto hold = std::static_pointer_cast<Mini_TTRequestLoader>(loader.shared_from_this());
  auto self = shared_from_this();
  loaderEnded(loader);
  loader.dispatchError(error);
  loadNextInQueue();
}

void Mini_TTURLRequestQueue::didLoadResponse(Mini_TTRequestLoader& loader, const pf::net::URLResponse& response,
                                             const pf::core::Bytes& data) {
  auto hold = std::static_pointer_cast<Mini_TTRequestLoader>(loader.shared_from_this());
  auto self = shared_from_this();
  // The key is free before any delegate runs, so a request sent from a callback cannot join this
  // finished load.
  loaderEnded(loader);
  if (auto error = loader.processResponse(response, data))
    loader.dispatchError(*error);
  else
    loader.dispatchLoaded(pf::core::now());
  loadNextInQueue();
}

void Mini_TTURLRequestQueue::didLoadRecvData(Mini_TTRequestLoader& loader, const pf::net::URLResponse&,
                                             const pf::core::Bytes& chunk) {
  loader.dispatchRecvData(chunk);
}

void Mini_TTURLRequestQueue::executeLoader(const std::shared_ptr<Mini_TTRequestLoader>& loader) {
  ++totalLoading_;
  loader->load();
}

void Mini_TTURLRequestQueue::loadNextInQueue() {
  // The timer is forgotten first, because loadNextInQueueDelayed returns early while it still
  // holds a valid one.
  loaderQueueTimer_.reset();
  // Loaders start in the order they were queued. With one slot free and three waiting, one starts
  // and, while it runs, the other two are left to the timer.
  for (int i = 0; i < kMaxConcurrentLoads; ++i) {
    if (totalLoading_ > kMaxConcurrentLoads - 1 || loaderQueue_.empty()) break;
    auto loader = loaderQueue_.front();
    loaderQueue_.pop_front();
    executeLoader(loader);
  }
  if (!loaderQueue_.empty()) loadNextInQueueDelayed();
}

void Mini_TTURLRequestQueue::loadNextInQueueDelayed() {
  if (loaderQueueTimer_ && loaderQueueTimer_->isValid()) return;
  // The weak pointer keeps a pending timer from prolonging the life of the queue.
  std::weak_ptr<Mini_TTURLRequestQueue> weak = std::static_pointer_cast<Mini_TTURLRequestQueue>(shared_from_this());
  loaderQueueTimer_ = pf::core::Timer::scheduled(kLoaderQueueRetryDelay, false, [weak](pf::core::Timer&) {
    if (auto queue = weak.lock()) queue->loadNextInQueue();
  });
}
