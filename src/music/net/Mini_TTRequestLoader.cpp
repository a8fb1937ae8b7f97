/*
 * Loads one URL on behalf of one or more requests, from the application bundle or over a
 * connection, and reports the outcome to the queue. load() picks the source; the connection
 * callbacks then gather the body, enforce the queue's size limit and end in success, failure or a
 * retry. The process and dispatch methods pass data and results on to the attached requests and
 * their delegates. Callbacks from a connection other than the current one are ignored, and a
 * running-connection count shared by all loaders drives the network indicator.
 */
#include "net/Mini_TTRequestLoader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "music/MiniErrors.h"
#include "music/MiniNetworkIndicator.h"
#include "music/Mini_TTURLRangeDataResponse.h"
#include "music/Mini_TTURLRequest.h"
#include "music/Mini_TTURLRequestDelegate.h"
#include "music/Mini_TTURLRequestQueue.h"
#include "net/MiniText.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"

namespace {

// Counts over all loaders and queues, so the indicator hears only of the first start and the last
// stop.
int gRunningConnections = 0;

std::string lowerScheme(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  for (auto& c : scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return scheme;
}

}  // namespace

int Mini_TTURLRequestQueue::runningConnectionCount() { return gRunningConnections; }

// The URL, cache key and cache policy are copied from the first request; requests added later do
// not change them.
Mini_TTRequestLoader::Mini_TTRequestLoader(const std::shared_ptr<Mini_TTURLRequest>& request,
                                           const std::shared_ptr<Mini_TTURLRequestQueue>& queue)
    : url_(request->url),
      queue_(queue),
      cacheKey_(request->cacheKey()),
      cachePolicy_(request->cachePolicy),
      cacheExpirationAge_(request->cacheExpirationAge),
      requests_{request} {}

std::shared_ptr<Mini_TTRequestLoader> Mini_TTRequestLoader::self() {
  return std::static_pointer_cast<Mini_TTRequestLoader>(shared_from_this());
}

void Mini_TTRequestLoader::addRequest(const std::shared_ptr<Mini_TTURLRequest>& request) {
  requests_.push_back(request);
}

void Mini_TTRequestLoader::removeRequest(const std::shared_ptr<Mini_TTURLRequest>& request) {
  requests_.erase(std::remove(requests_.begin(), requests_.end(), request), requests_.end());
}

void Mini_TTRequestLoader::load() {
  // A repeated call while a connection is open does nothing, so requests that join later share the
  // running load.
  if (connection_ || !url_) return;
  if (lowerScheme(*url_) == "bundle")
    loadFromBundle(*url_);
  else
    connectToURL(*url_);
}

void Mini_TTRequestLoader::networkRequestStarted() {
  if (gRunningConnections == 0) {
    if (auto q = queue_.lock())
      if (auto indicator = q->miniNetWorkIndicatorDelegate.lock()) indicator->connectionStarted();
  }
  ++gRunningConnections;
}

void Mini_TTRequestLoader::networkRequestStopped() {
  // The indicator is told before the count falls, so a count read from that callback is still 1.
  if (gRunningConnections == 1) {
    if (auto q = queue_.lock())
      if (auto indicator = q->miniNetWorkIndicatorDelegate.lock()) indicator->connectionStopped();
  }
  --gRunningConnections;
  if (gRunningConnections < 0) gRunningConnections = 0;
}

void Mini_TTRequestLoader::connectToURL(const std::string& url) {
  // Must be balanced by one networkRequestStopped(), which comes from finishing, failing or
  // cancelling.
  networkRequestStarted();
  auto queue = queue_.lock();
  pf::net::URLRequest request(url, Mini_TTURLRequestQueue::kLoadTimeout);
  request.setValue(queue ? queue->userAgent : std::string(), "User-Agent");
  // A lone request may set the method, body and headers. With several attached, none of their
  // settings are used and a plain request goes out.
  if (requests_.size() == 1) {
    const auto& only = requests_.front();
    if (only->httpMethod) request.setHTTPMethod(*only->httpMethod);
    if (auto type = only->contentType()) request.setValue(*type, "Content-Type");
    if (auto body = only->httpBody()) request.setHTTPBody(std::move(*body));
    if (auto range = std::dynamic_pointer_cast<Mini_TTURLRangeDataResponse>(only->response)) {
      request.setValue(range->rangeHeaderValue(), "Range");
      if (range->nHostHeader) request.setValue(*range->nHostHeader, "referer");
      if (range->nCookieHeader) request.setValue(*range->nCookieHeader, "cookie");
    }
  }
  // A retry comes through here again, so whatever an earlier attempt left behind is cleared before
  // the new connection opens.
  dropConnection();
  response_.reset();
  responseData_.clear();
  receivedBytes_ = 0;
  connection_ = pf::net::URLConnection::open(std::move(request), std::weak_ptr<pf::net::URLConnectionDelegate>(self()));
}

void Mini_TTRequestLoader::loadFromBundle(const std::string& url) {
  auto queue = queue_.lock();
  if (!queue) return;
  // bundle://folder/name, or bundle://name
  std::string rest = url.substr(url.find(':') + 1);
  if (rest.rfind("//", 0) == 0) rest = rest.substr(2);
  auto slash = rest.find('/');
  std::string host = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
  std::optional<std::string> file;
  auto bundle = pf::core::Bundle::mainBundle();
  if (!path.empty()) {
    file = bundle->pathForResource(path.substr(1), "", host);
  } else if (!host.empty()) {
    file = bundle->pathForResource(host, "");
  }
  // Keeps the loader alive if the queue lets go of it during the callbacks below.
  auto hold = self();
  if (!file) {
    queue->loaderDidFailLoadWithError(*this, pf::net::URLError{kMiniFileErrorDomain, kMiniFileReadNoSuchFileError,
                                                               "no such resource in the bundle"});
    return;
  }
  std::ifstream in(*file, std::ios::binary);
  pf::core::Bytes body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened sets the fail bit without the end bit and is reported as an
  // error; an empty file passes with an empty body.
  if (!in.good() && !in.eof()) {
    queue->loaderDidFailLoadWithError(*this, pf::net::URLError{kMiniFileErrorDomain, kMiniFileReadNoSuchFileError,
                                                               "the resource could not be read"});
    return;
  }
  pf::net::URLResponse response;
  response.url = url;
  // Made up so that the queue can treat a bundle file like a successful HTTP load.
  response.statusCode = 200;
  response.expectedContentLength = static_cast<std::int64_t>(body.size());
  queue->didLoadResponse(*this, response, body);
}

void Mini_TTRequestLoader::dropConnection() {
  if (connection_) {
    connection_->cancel();
    connection_.reset();
  }
}

// Returns false only when this call removed the last request and so ended the loader. It returns
// true if the loader had already ended, the request is not attached, or others still wait.
bool Mini_TTRequestLoader::cancel(const std::shared_ptr<Mini_TTURLRequest>& request) {
  if (ended_) return true;
  auto hold = self();
  bool attached = std::find(requests_.begin(), requests_.end(), request) != requests_.end();
  if (!attached) return true;
  for (auto& d : request->liveDelegates()) d->requestDidCancelLoad(request);
  request->isLoading = false;
  removeRequest(request);
  if (!requests_.empty()) return true;
  // Set before the queue is told, so a cancel made from that callback returns at once. The queue
  // also learns whether a connection was open, which is why it is dropped only afterwards.
  ended_ = true;
  if (auto queue = queue_.lock()) queue->loaderDidCancel(*this, connection_ != nullptr);
  // Finishing and failing clear connection_ themselves, so the running count is not lowered twice
  // for one connection.
  if (connection_) {
    networkRequestStopped();
    dropConnection();
  }
  return false;
}

void Mini_TTRequestLoader::cancel() {
  auto hold = self();
  // Cancelling a request erases it from requests_, so the loop walks a copy.
  auto snapshot = requests_;
  for (auto& r : snapshot) cancel(r);
}

std::optional<pf::net::URLError> Mini_TTRequestLoader::processResponse(const pf::net::URLResponse& response,
                                                                      const pf::core::Bytes& data) {
  auto snapshot = requests_;
  for (auto& r : snapshot) {
    if (!r->response) continue;
    // The first response object to report an error ends the loop, and later requests do not
    // process the data.
    if (auto error = r->response->processResponse(*r, response, data)) return error;
  }
  return std::nullopt;
}

void Mini_TTRequestLoader::dispatchLoaded(pf::core::Date date) {
  // Delegates may add or remove requests while being called, so a copy is walked. A request
  // removed meanwhile is still told, and one added is not.
  auto snapshot = requests_;
  for (auto& r : snapshot) {
    r->timestamp = date;
    // Cleared before the delegates run, so they already see the request as no longer loading.
    r->isLoading = false;
    for (auto& d : r->liveDelegates()) d->requestDidFinishLoad(r);
  }
}

void Mini_TTRequestLoader::dispatchError(const pf::net::URLError& error) {
  auto snapshot = requests_;
  for (auto& r : snapshot) {
    r->isLoading = false;
    for (auto& d : r->liveDelegates()) d->requestDidFailLoadWithError(r, error);
  }
}

void Mini_TTRequestLoader::dispatchRecvData(const pf::core::Bytes& chunk) {
  auto snapshot = requests_;
  for (auto& r : snapshot)
    for (auto& d : r->liveDelegates()) d->requestDidRecvData(r, chunk);
}

void Mini_TTRequestLoader::didReceiveResponse(pf::net::URLConnection& connection,
                                              const pf::net::URLResponse& response) {
  if (&connection != connection_.get()) return;
  auto hold = self();
  response_ = response;
  auto lengthField = response.valueForHTTPHeaderField("Content-Length");
  // Remembered separately, because a missing header and an announced length of 0 both leave
  // expectedLength_ at 0.
  announcedLength_ = lengthField.has_value();
  expectedLength_ = lengthField ? miniIntegerValue(*lengthField) : 0;
  auto queue = queue_.lock();
  // A limit of 0 means none. A negative length turns into a huge unsigned value here, so -1 counts
  // as too long.
  if (queue && queue->maxContentLength != 0 &&
      static_cast<std::uint64_t>(expectedLength_) > queue->maxContentLength) {
    cancel();
    return;
  }
  if (!requests_.empty()) {
    // Only the first request's range response learns the length and the Content-Range.
    if (auto range = std::dynamic_pointer_cast<Mini_TTURLRangeDataResponse>(requests_.front()->response)) {
      range->nContentLen = expectedLength_;
      if (auto value = response.valueForHTTPHeaderField("Content-Range")) range->parseContentRange(*value);
    }
  }
  leftDataLen_ = expectedLength_;
  // The buffer grows with what arrives; an announced length sizes nothing.
  responseData_.clear();
  receivedBytes_ = 0;
}

void Mini_TTRequestLoader::didReceiveData(pf::net::URLConnection& connection, const pf::core::Bytes& chunk) {
  if (&connection != connection_.get()) return;
  auto hold = self();
  receivedBytes_ += chunk.size();
  leftDataLen_ -= static_cast<std::int64_t>(chunk.size());
  auto queue = queue_.lock();
  // Checked before storing, so the chunk that crosses the limit is neither kept nor passed on:
  // with a limit of 1000 and 900 received, a chunk of 200 cancels the load.
  if (queue && queue->maxContentLength != 0 && receivedBytes_ > queue->maxContentLength) {
    cancel();
    return;
  }
  responseData_.insert(responseData_.end(), chunk.begin(), chunk.end());
  if (queue) queue->didLoadRecvData(*this, response_.value_or(pf::net::URLResponse{}), chunk);
}

void Mini_TTRequestLoader::didFinishLoading(pf::net::URLConnection& connection) {
  if (&connection != connection_.get()) return;
  auto hold = self();
  networkRequestStopped();
  pf::net::URLResponse response = response_.value_or(pf::net::URLResponse{});
  pf::core::Bytes body = std::move(responseData_);
  responseData_.clear();
  // Released before the queue is told, so a cancel from its callback finds no connection to stop
  // or count again.
  connection_.reset();
  auto queue = queue_.lock();
  if (!queue) return;
  // With 500 bytes announced and 480 received, the load fails as a lost connection. This is tested
  // before the status, so a shortened 404 is also reported that way. Without a Content-Length the
  // body is taken as complete.
  const bool cutShort = announcedLength_ && expectedLength_ >= 0 &&
                        receivedBytes_ < static_cast<std::uint64_t>(expectedLength_);
  if (cutShort) {
    queue->loaderDidFailLoadWithError(
        *this, pf::net::URLError{pf::net::kURLErrorDomain, pf::net::kURLErrorNetworkConnectionLost,
                                 "the body ended before its announced length"});
  } else if (response.statusCode > 399) {
    // The HTTP status itself becomes the error code, within the URL error domain.
    queue->loaderDidFailLoadWithError(*this, pf::net::URLError{pf::net::kURLErrorDomain, response.statusCode,
                                                               "HTTP status " + std::to_string(response.statusCode)});
  } else {
    queue->didLoadResponse(*this, response, body);
  }
}

void Mini_TTRequestLoader::didFailWithError(pf::net::URLConnection& connection, const pf::net::URLError& error) {
  if (&connection != connection_.get()) return;
  auto hold = self();
  networkRequestStopped();
  responseData_.clear();
  connection_.reset();
  // Only a host that cannot be found is tried again, at most retriesLeft_ times. The connection
  // must already be reset, since load() does nothing while one is set, and the requests hear
  // nothing of the failed attempt.
  if (error.domain == pf::net::kURLErrorDomain && error.code == pf::net::kURLErrorCannotFindHost && retriesLeft_ > 0) {
    --retriesLeft_;
    load();
    return;
  }
  if (auto queue = queue_.lock()) queue->loaderDidFailLoadWithError(*this, error);
}
