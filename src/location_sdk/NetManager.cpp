/*
 * Sends HTTP POST requests and reports each outcome to a delegate that is held weakly. httpPost
 * checks the request, starts a connection, arms a timer and records the connection in
 * httpRequestArray_. The event handlers first take the connection out of that array through finish
 * and do nothing if it is no longer there, so a request leads to at most one callback. Nothing
 * here locks the array, so calls and connection events must not overlap on different threads.
 */
#include "location_sdk/NetManager.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <string_view>

#include "location_sdk/NetURLConnection.h"
#include "location_sdk/SdkLog.h"
#include "pf/core/Timer.h"
#include "pf/net/URLError.h"

namespace {

// Only text is lowered, and only for ASCII letters, so prefix must be given in lower case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// What the platform's URL loading can take: an http or https URL and header
// fields without line breaks.
bool canHandle(const pf::net::URLRequest& request) {
  const std::string& url = request.url();
  bool http = startsWithIgnoringCase(url, "http://") && url.size() > 7;
  bool https = startsWithIgnoringCase(url, "https://") && url.size() > 8;
  if (!http && !https) return false;
  for (const auto& [name, value] : request.allHTTPHeaderFields()) {
    if (!pf::net::URLRequest::isValidHeaderField(name, value)) return false;
  }
  return true;
}

}  // namespace

NetManagerHttpDelegate::~NetManagerHttpDelegate() = default;

NetManager::NetManager() = default;
NetManager::~NetManager() = default;

// The pointer is allocated once and never deleted, so the manager outlives static destruction at
// exit. The lock covers only its creation and the copy returned.
std::shared_ptr<NetManager> NetManager::sharedManager() {
  static std::mutex lock;
  static std::shared_ptr<NetManager>* instance = nullptr;
  std::lock_guard<std::mutex> g(lock);
  if (!instance) instance = new std::shared_ptr<NetManager>(std::make_shared<NetManager>());
  return *instance;
}

std::shared_ptr<NetManager> NetManager::create() { return std::make_shared<NetManager>(); }

// A false result means that nothing was started and no callback will follow.
bool NetManager::httpPost(const std::string& url, const pf::core::Bytes& data, const pf::net::HeaderFields& header,
                          const std::string& requestType, std::int32_t requestID,
                          const std::weak_ptr<NetManagerHttpDelegate>& delegate) {
  // Stops builds with assertions enabled; with NDEBUG the next line refuses the call instead.
  assert(!delegate.expired() && "NetManager Please Set Delegate");
  if (delegate.expired()) return false;
  if (data.empty()) return false;

  pf::net::URLRequest request(url, defaultNetworkTimeOut_);
  request.setHTTPMethod("POST");
  request.setHTTPBody(data);
  for (const auto& [name, value] : header) request.setValue(value, name);
  if (!canHandle(request)) return false;

  // Requires the manager to be owned by a shared_ptr, as create and sharedManager arrange.
  auto self = std::static_pointer_cast<NetManager>(shared_from_this());
  auto connection = std::make_shared<NetURLConnection>(std::move(request), requestType, requestID, delegate, self);
  connection->start();

  std::weak_ptr<NetURLConnection> weakConnection = connection;
  std::weak_ptr<NetManager> weakSelf = self;
  // The connection holds this timer, so a strong capture of the connection would form a cycle and
  // keep it alive. If either object is gone when the timer fires, nothing happens.
  connection->timeoutTimer = pf::core::Timer::scheduled(defaultNetworkTimeOut_, false, [weakConnection, weakSelf](pf::core::Timer&) {
    auto c = weakConnection.lock();
    auto manager = weakSelf.lock();
    if (c && manager) manager->connectionDidTimeOut(*c);
  });
  httpRequestArray_.push_back(std::move(connection));
  return true;
}

// Type, ID and delegate must all match. A request whose delegate has expired is never matched, and
// cancelled requests get no callback from here.
void NetManager::cancelHttpRequest(const std::string& requestType, std::int32_t requestID,
                                   const NetManagerHttpDelegate* delegate) {
  // These references keep the connections alive after they leave the array. Cancelling happens
  // only once the array is settled, so an event raised by cancel finds no entry.
  std::vector<std::shared_ptr<NetURLConnection>> cancelled;
  auto matches = [&](const std::shared_ptr<NetURLConnection>& c) {
    auto d = c->netdelegate.lock();
    return c->requestType == requestType && c->requestIdentity == requestID && d && d.get() == delegate;
  };
  for (const auto& c : httpRequestArray_) {
    if (matches(c)) cancelled.push_back(c);
  }
  std::erase_if(httpRequestArray_, matches);
  for (const auto& c : cancelled) {
    c->cancel();
    c->stopTimer();
  }
}

// Claims a connection for the handler that calls it, comparing by address. A null result means
// another event or a cancellation got there first. The returned reference keeps the connection
// alive while the delegate runs.
std::shared_ptr<NetURLConnection> NetManager::finish(NetURLConnection& connection) {
  auto it = std::find_if(httpRequestArray_.begin(), httpRequestArray_.end(),
                         [&](const std::shared_ptr<NetURLConnection>& c) { return c.get() == &connection; });
  if (it == httpRequestArray_.end()) return nullptr;
  auto kept = *it;
  // Removed before the delegate is called, so the delegate can post or cancel requests from its
  // callback.
  httpRequestArray_.erase(it);
  kept->stopTimer();
  return kept;
}

void NetManager::connectionDidFinish(NetURLConnection& connection) {
  auto kept = finish(connection);
  if (!kept) return;
  if (auto d = kept->netdelegate.lock()) {
    d->netManagerHttpReceiveData(kept->oriRequest.url(), kept->recvData, kept->requestType, kept->requestIdentity);
  }
}

void NetManager::connectionDidFail(NetURLConnection& connection, int errorCode) {
  auto kept = finish(connection);
  if (!kept) return;
  // The error's description is not logged: it can name the server.
  zlbs::sdkLog("Connection error:" + std::to_string(errorCode));
  auto d = kept->netdelegate.lock();
  if (!d) return;
  // A timeout reported by the URL loading reaches the delegate in the same way as one from the
  // local timer.
  if (errorCode == pf::net::kURLErrorTimedOut) {
    d->netManagerHttpReceiveTimeOut(kept->oriRequest.url(), kept->requestType, kept->requestIdentity);
  } else {
    d->netManagerHttpConnectFailed(kept->oriRequest.url(), kept->requestType, kept->requestIdentity);
  }
}

void NetManager::connectionDidReceiveBadStatus(NetURLConnection& connection) {
  auto kept = finish(connection);
  if (!kept) return;
  // The body may still be arriving after the status, so the transfer is stopped; the delegate sees
  // an ordinary connection failure.
  kept->cancel();
  zlbs::sdkLog("Connection error: HTTP status " + std::to_string(kept->statusCode));
  if (auto d = kept->netdelegate.lock()) {
    d->netManagerHttpConnectFailed(kept->oriRequest.url(), kept->requestType, kept->requestIdentity);
  }
}

// Reached from the timer set in httpPost. If the response was handled first, finish returns null
// and the late timeout is ignored.
void NetManager::connectionDidTimeOut(NetURLConnection& connection) {
  auto kept = finish(connection);
  if (!kept) return;
  kept->cancel();
  if (auto d = kept->netdelegate.lock()) {
    d->netManagerHttpReceiveTimeOut(kept->oriRequest.url(), kept->requestType, kept->requestIdentity);
  }
}
