/*
 * Fetches one URL over a pf::net connection and collects the body in memory, then hands the
 * derived class either the whole body or a failure code. startFetch opens the connection; the
 * delegate callbacks check the cancel flag, gather the chunks and end in onBody or failWith.
 * ended_ lets just the first ending through, and connectionMutex_ guards connection_, which both
 * cancelFetch and the callbacks can take away.
 */
#include "storage/NRDirectDownloader.h"

#include <utility>

#include "foundation/NRConfig.h"
#include "pf/net/URLRequest.h"
#include "pf/net/URLResponse.h"

NRDirectDownloader::NRDirectDownloader() = default;

NRDirectDownloader::~NRDirectDownloader() { dropConnection(); }

bool NRDirectDownloader::startFetch(const std::optional<std::string>& url, bool usingServerList) {
  if (!url) return false;
  auto self = std::dynamic_pointer_cast<NRDirectDownloader>(weak_from_this().lock());
  if (!self) return false;

  pf::net::URLRequest request;
  if (usingServerList) {
    auto config = NRConfig::sharedInstance();
    request.setURL(config->serverUrlForRequestType(requestType_, url));
    const std::string host = config->hostForRequestType(requestType_, url);
    request.setValue(host, "Host");
    request.setValue(host, "x_online_host");
  } else {
    request.setURL(*url);
  }
  request.setHTTPMethod("GET");
  request.setTimeoutInterval(kTimeoutInterval);

  auto connection = pf::net::URLConnection::create(std::move(request),
                                                   std::weak_ptr<pf::net::URLConnectionDelegate>(self));
  {
    std::lock_guard<std::mutex> g(connectionMutex_);
    connection_ = connection;
  }
  // The connection is stored before the flag is read, and cancelFetch sets the flag before it
  // drops the connection. Whichever runs first, the cancel either finds the connection or is
  // noticed here, before the start.
  if (cancelled_.load()) {
    dropConnection();
    return false;
  }
  connection->start();
  return true;
}

void NRDirectDownloader::cancelFetch() {
  cancelled_.store(true);
  dropConnection();
}

void NRDirectDownloader::dropConnection() {
  std::shared_ptr<pf::net::URLConnection> connection;
  {
    // Moved out under the lock but cancelled after it is released, so a cancel that calls back
    // into this object cannot deadlock on connectionMutex_.
    std::lock_guard<std::mutex> g(connectionMutex_);
    connection = std::move(connection_);
    connection_.reset();
  }
  if (connection) connection->cancel();
}

void NRDirectDownloader::failWith(int code) {
  if (ended_) return;
  ended_ = true;
  dropConnection();
  data_.clear();
  onFailure(code);
}

void NRDirectDownloader::didReceiveResponse(pf::net::URLConnection&, const pf::net::URLResponse& response) {
  if (ended_) return;
  if (cancelled_.load()) return failWith(kNRDownloadCancelled);
  // An error page is not the file that was asked for.
  if (response.statusCode < 200 || response.statusCode > 299) return failWith(kNRDownloadFailedConnection);
  // Every negative length is folded to -1, the one value didFinishLoading takes as unknown.
  contentLength_ = response.expectedContentLength < 0 ? -1 : response.expectedContentLength;
  if (contentLength_ > maxBodyLength_) return failWith(kNRDownloadFailedLength);
  // A second head discards what came before.
  data_.clear();
  onResponseHead(response);
}

void NRDirectDownloader::didReceiveData(pf::net::URLConnection&, const pf::core::Bytes& chunk) {
  if (ended_) return;
  if (cancelled_.load()) return failWith(kNRDownloadCancelled);
  if (static_cast<std::int64_t>(data_.size() + chunk.size()) > maxBodyLength_) return failWith(kNRDownloadFailedLength);
  data_.insert(data_.end(), chunk.begin(), chunk.end());
  onChunk(contentLength_, chunk.size(), data_.size());
}

void NRDirectDownloader::didFinishLoading(pf::net::URLConnection&) {
  if (ended_) return;
  dropConnection();
  if (cancelled_.load()) return failWith(kNRDownloadCancelled);
  // With 1000 bytes announced and 900 collected the body is refused; with -1 any size up to
  // maxBodyLength_ passes.
  if (contentLength_ != -1 && contentLength_ != static_cast<std::int64_t>(data_.size()))
    return failWith(kNRDownloadFailedLength);
  ended_ = true;
  onBody(std::exchange(data_, {}));
}

void NRDirectDownloader::didFailWithError(pf::net::URLConnection&, const pf::net::URLError&) {
  if (ended_) return;
  failWith(kNRDownloadFailedConnection);
}
