/*
 * Carries one HTTP request from start to outcome and reports that outcome to the manager. start
 * opens the transfer, a reply head resets the buffer and records status and length, data chunks
 * are appended, and the finish or error callback tells the manager. The manager is held weakly and
 * the transfer gets only a weak delegate, so once the manager is gone the callbacks report to
 * nobody.
 */
#include "location_sdk/NetURLConnection.h"

#include "location_sdk/NetManager.h"
#include "pf/core/Timer.h"

NetURLConnection::NetURLConnection(pf::net::URLRequest request, std::string type, std::int32_t identity,
                                   std::weak_ptr<NetManagerHttpDelegate> delegate, std::weak_ptr<NetManager> manager)
    : oriRequest(std::move(request)),
      requestType(std::move(type)),
      requestIdentity(identity),
      netdelegate(std::move(delegate)),
      manager_(std::move(manager)) {}

NetURLConnection::~NetURLConnection() {
  stopTimer();
  if (connection_) connection_->cancel();
}

void NetURLConnection::start() {
  // cancel leaves connection_ set, so a cancelled connection cannot be started again.
  if (connection_) return;
  // shared_from_this needs a shared owner, so the transfer is opened here and not in the
  // constructor.
  auto self = std::static_pointer_cast<NetURLConnection>(shared_from_this());
  connection_ = pf::net::URLConnection::open(oriRequest, std::weak_ptr<pf::net::URLConnectionDelegate>(self));
}

void NetURLConnection::cancel() {
  if (connection_) connection_->cancel();
}

void NetURLConnection::stopTimer() {
  if (timeoutTimer) {
    timeoutTimer->invalidate();
    timeoutTimer.reset();
  }
}

void NetURLConnection::didReceiveResponse(pf::net::URLConnection&, const pf::net::URLResponse& response) {
  // A later reply head replaces whatever an earlier one delivered.
  recvData.clear();
  statusCode = response.statusCode;
  expectedLength = response.expectedContentLength;
  if (statusCode < 200 || statusCode > 299) {
    if (auto manager = manager_.lock()) manager->connectionDidReceiveBadStatus(*this);
  }
}

void NetURLConnection::didReceiveData(pf::net::URLConnection&, const pf::core::Bytes& chunk) {
  recvData.insert(recvData.end(), chunk.begin(), chunk.end());
}

void NetURLConnection::didFinishLoading(pf::net::URLConnection&) {
  auto manager = manager_.lock();
  if (!manager) return;
  // A body cut short of its announced length is a lost connection, not an answer.
  if (expectedLength >= 0 && static_cast<std::int64_t>(recvData.size()) != expectedLength) {
    // A negative expectedLength skips this check. With 100 bytes announced, 60 received end here,
    // and so would 120.
    manager->connectionDidFail(*this, pf::net::kURLErrorNetworkConnectionLost);
    return;
  }
  manager->connectionDidFinish(*this);
}

void NetURLConnection::didFailWithError(pf::net::URLConnection&, const pf::net::URLError& error) {
  if (auto manager = manager_.lock()) manager->connectionDidFail(*this, error.code);
}
