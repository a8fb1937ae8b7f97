/*
 * Sends a request as an HTTP POST, gathers the answer and hands a response to the delegate.
 * postRequstAsyn starts an attempt, connection events reset a tick count, and a repeating timer
 * fails the attempt when the count reaches its limit. Attempts end in requestFinished or
 * requestFailed, which report an error and then either resend the request or deliver a response.
 * The timer, connection and delegate pointers are shared under mutex_, which is released before a
 * connection is cancelled, a timer invalidated or the delegate called. After cancelRequst the
 * engine accepts no more requests.
 */
#include "protocol/NRNetworEngine.h"

#include "foundation/NRConfig.h"
#include "pf/core/Clock.h"
#include "pf/core/Lock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Reachability.h"
#include "pf/core/Timer.h"
#include "pf/net/URLRequest.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRErrorCenter.h"
#include "protocol/NRHelper.h"
#include "protocol/NRNertworkDelegate.h"
#include "protocol/NRProtocolManager.h"

namespace {

constexpr const char* kMethod = "POST";
constexpr const char* kHostField = "Host";
constexpr const char* kOnlineHostField = "x_online_host";

// Limits of the phases, from the base time-out.
std::int32_t startLimit(std::int32_t base) { return base * 3 / 2; }
// Limits count timer ticks. A base of 20 gives 30 for the start, 20 between pieces of the answer
// and 100 once the body is sent.
std::int32_t progressLimit(std::int32_t base) { return base; }
std::int32_t bodySentLimit(std::int32_t base) { return base * 5; }

// Both codes make requestFinished treat the answer as a success; any other is reported as a server
// failure.
bool isAnswer(std::int32_t iRet) { return iRet == 0 || iRet == 101; }

}  // namespace

// The base time-out is chosen once, so a later change of network does not alter it for this
// engine.
NRNetworEngine::NRNetworEngine()
    : nTimeOut_(pf::core::Reachability::isWiFi() ? kWiFiTimeOut : kOtherTimeOut) {}

NRNetworEngine::~NRNetworEngine() {
  clearState();
  // A clock left running (an engine dropped without being stopped) would
  // otherwise tick on for nothing.
  clearTimer();
}

std::shared_ptr<NRNertworkDelegate> NRNetworEngine::networkDelegate() const {
  std::lock_guard<std::mutex> g(mutex_);
  return delegate_.lock();
}

void NRNetworEngine::setNetworkDelegate(std::weak_ptr<NRNertworkDelegate> delegate) {
  std::lock_guard<std::mutex> g(mutex_);
  delegate_ = std::move(delegate);
}

bool NRNetworEngine::isClockRunning() const {
  std::lock_guard<std::mutex> g(mutex_);
  return timer_ != nullptr;
}

void NRNetworEngine::resetCount(std::int32_t limit) {
  // The count goes first: a tick reading both values between the two stores sees zero, not an old
  // count of 25 against a new limit of 20.
  nTimeOutCount_.store(0);
  nDoTimeOut_.store(limit);
}

void NRNetworEngine::dropConnection(bool keepReference) {
  std::shared_ptr<pf::net::URLConnection> connection;
  {
    std::lock_guard<std::mutex> g(mutex_);
    connection = keepReference ? connection_ : std::move(connection_);
    if (!keepReference) connection_.reset();
  }
  // Cancelled outside the lock, because mutex_ is not recursive and code reached from here may
  // need it.
  if (connection) connection->cancel();
}

void NRNetworEngine::clearState() {
  dropConnection(false);
  // Callers must pass postRequstAsyn their own copy of the pointer. Given request_ itself by
  // reference, it would be left with a null request after this line.
  request_.reset();
  resetCount(startLimit(nTimeOut_));
  data_.reset();
  answerStart_.reset();
  // The timer, delegate and stopped_ are left alone, so a resend keeps its clock and receiver and
  // a stopped engine stays stopped.
  cancelled_.store(false);
}

void NRNetworEngine::clearTimer() {
  nTimeOutCount_.store(0);
  std::shared_ptr<pf::core::Timer> timer;
  {
    std::lock_guard<std::mutex> g(mutex_);
    timer = std::move(timer_);
    timer_.reset();
  }
  if (timer) timer->invalidate();
}

// The engine must be owned by a shared_ptr, since shared_from_this throws otherwise. A null
// request or a stopped engine is ignored without telling the delegate.
void NRNetworEngine::postRequstAsyn(const std::shared_ptr<NRBaseRequest>& request) {
  if (!request || stopped_.load()) return;
  clearState();

  {
    std::lock_guard<std::mutex> g(mutex_);
    // A resend finds the timer still running and reuses it.
    if (!timer_) {
      // A strong reference in the repeating timer would keep the engine alive; with a weak one,
      // the first tick after its destruction ends the timer.
      std::weak_ptr<NRNetworEngine> weak = std::static_pointer_cast<NRNetworEngine>(shared_from_this());
      timer_ = pf::core::Timer::scheduled(kTickInterval, true, [weak](pf::core::Timer& timer) {
        auto engine = weak.lock();
        if (!engine) {
          timer.invalidate();
          return;
        }
        engine->handleTimer();
      });
    }
  }

  auto config = NRConfig::sharedInstance();
  const std::string url = config->serverUrlForRequestType(request->requestType(), std::nullopt);
  const std::string host = config->hostForRequestType(request->requestType(), std::nullopt);

  pf::net::URLRequest http(url, kConnectionTimeoutInterval);
  http.setHTTPMethod(kMethod);
  http.setValue(host, kHostField);
  http.setValue(host, kOnlineHostField);
  // A redirect would turn the POST into a body-less GET or send the command
  // elsewhere: the reply is taken as it is.
  http.setFollowsRedirects(false);

  auto body = NRProtocolManager::sharedInstance()->codingDataFromRequest(request);
  request_ = request;

  // Without a body no connection is opened: the clock ends the attempt.
  if (!body) return;
  http.setHTTPBody(std::move(*body));
  std::weak_ptr<pf::net::URLConnectionDelegate> self =
      std::static_pointer_cast<NRNetworEngine>(shared_from_this());
  auto connection = pf::net::URLConnection::create(std::move(http), self);
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Stored before start(), so that an event or a cancel arriving during the start finds the
    // connection to drop.
    connection_ = connection;
  }
  connection->start();
}

void NRNetworEngine::cancelRequst() {
  // The flags come before the teardown. An event that still arrives then ends in requestFailed,
  // where stopped_ prevents a resend and the missing delegate prevents delivery, though the
  // failure is still reported.
  stopped_.store(true);
  cancelled_.store(true);
  {
    std::lock_guard<std::mutex> g(mutex_);
    delegate_.reset();
  }
  // The connection stays referenced until the next reset or destruction.
  dropConnection(true);
  clearTimer();
}

void NRNetworEngine::handleTimer() {
  // The delegate may let go of the engine while being notified; this reference keeps it alive
  // until the method returns.
  auto keep = shared_from_this();
  // Each chunk resets the tick count, so a slow trickle could go on for ever. This deadline runs
  // from the start of the answer and is not reset by data.
  const bool answerOverdue = answerStart_ && pf::core::monotonicNow() - *answerStart_ >= kAnswerDeadline;
  if (answerOverdue || nTimeOutCount_.load() >= nDoTimeOut_.load()) {
    dropConnection(false);
    // Must precede requestFailed: a resend started there clears the flag, and setting it
    // afterwards would cancel the new attempt.
    cancelled_.store(true);
    requestFailed(kCodeTimeOut);
  }
  // The count is compared before it is raised: with a limit of 20, the 21st tick after a reset
  // ends the attempt.
  nTimeOutCount_.fetch_add(1);
}

// ---- Connection events -------------------------------------------------------

void NRNetworEngine::didReceiveResponse(pf::net::URLConnection&, const pf::net::URLResponse& response) {
  auto keep = shared_from_this();
  resetCount(progressLimit(nTimeOut_));
  if (cancelled_.load()) {
    dropConnection(false);
    requestFailed(kCodeCancelled);
    return;
  }
  contentLength_ = response.expectedContentLength;
  data_ = std::make_shared<pf::core::Bytes>();
  // A further response event in the same attempt does not extend the deadline.
  if (!answerStart_) answerStart_ = pf::core::monotonicNow();
  // An announced length over the maximum ends the attempt before any of its body is collected.
  if (contentLength_ > maxAnswerLength_) answerTooLarge();
}

void NRNetworEngine::didReceiveData(pf::net::URLConnection&, const pf::core::Bytes& chunk) {
  auto keep = shared_from_this();
  resetCount(progressLimit(nTimeOut_));
  if (cancelled_.load()) {
    dropConnection(false);
    requestFailed(kCodeCancelled);
    return;
  }
  if (!data_) data_ = std::make_shared<pf::core::Bytes>();
  // Checked again on the bytes received, as the announced length may be missing or too small, and
  // before the insert so that data_ stays within the maximum.
  if (static_cast<std::int64_t>(data_->size() + chunk.size()) > maxAnswerLength_) return answerTooLarge();
  data_->insert(data_->end(), chunk.begin(), chunk.end());
}

void NRNetworEngine::answerTooLarge() {
  dropConnection(false);
  cancelled_.store(true);
  data_.reset();
  // The same server would send the same answer again: this attempt is the
  // request's last, for the resend decision and for the error policy alike.
  if (request_) request_->setMaxRetryCount(request_->retryCount());
  requestFailed(pf::net::kURLErrorDataLengthExceedsMaximum);
}

void NRNetworEngine::didSendBodyData(pf::net::URLConnection&, std::int64_t, std::int64_t totalBytesWritten,
                                     std::int64_t totalBytesExpectedToWrite) {
  auto keep = shared_from_this();
  // While the upload goes on each report renews the start limit; when the last byte is written the
  // server gets the longest one to work on its answer.
  resetCount(totalBytesWritten == totalBytesExpectedToWrite ? bodySentLimit(nTimeOut_) : startLimit(nTimeOut_));
  if (auto delegate = networkDelegate()) delegate->notifyUploadProgress(totalBytesWritten, totalBytesExpectedToWrite);
}

void NRNetworEngine::didFinishLoading(pf::net::URLConnection&) {
  auto keep = shared_from_this();
  {
    std::lock_guard<std::mutex> g(mutex_);
    connection_.reset();
  }
  if (cancelled_.load()) {
    requestFailed(kCodeCancelled);
    return;
  }
  const std::int64_t received = data_ ? static_cast<std::int64_t>(data_->size()) : 0;
  // With 500 bytes announced, 499 are a short answer. Extra bytes pass, and so does any received
  // size when the length is negative.
  if (received >= contentLength_) {
    requestFinished();
  } else {
    requestFailed(kCodeShortAnswer);
  }
}

void NRNetworEngine::didFailWithError(pf::net::URLConnection&, const pf::net::URLError& error) {
  auto keep = shared_from_this();
  {
    std::lock_guard<std::mutex> g(mutex_);
    connection_.reset();
  }
  requestFailed(error.code);
}

// ---- Ends of an attempt --------------------------------------------------------

std::int32_t NRNetworEngine::report(std::int32_t type, std::int32_t code,
                                    const std::shared_ptr<NRBaseRequest>& request) {
  pf::core::Value failure = NRHelper::makeFailureReport(type, code, request);
  const std::int32_t classified = NRHelper::getCommomErrorType(failure);
  // Posted before the resend decision, so observers also hear of failures that a resend may mend.
  pf::core::NotificationCenter::defaultCenter().post(kNotificationOfErrorCenter, failure);
  return classified;
}

void NRNetworEngine::requestFinished() {
  const std::shared_ptr<NRBaseRequest> request = request_;
  const pf::core::Bytes empty;
  // The reference is valid only until handleCommonError, since a resend resets data_.
  const pf::core::Bytes& bytes = data_ ? *data_ : empty;
  std::shared_ptr<NRBaseResponse> response;
  if (request) response = NRProtocolManager::sharedInstance()->responseFromRequest(request, bytes);
  if (response) response->setRequest(request);

  bool failed = true;
  std::int32_t code = kCodeBadAnswer;
  // Under four bytes the answer counts as bad even if decoding produced a response, whose own code
  // is then overwritten.
  if (!data_ || data_->size() < 4) {
    if (response) {
      response->setIRet(kCodeBadAnswer);
      code = response->iRet();
    }
  } else if (!response) {
    code = kCodeBadAnswer;
  } else if (!isAnswer(response->iRet())) {
    code = response->iRet();
  } else {
    failed = false;
    // One hold of the named lock covers both the address list update and the error centre's
    // notice.
    pf::core::Synchronized guard(kAddressLockName);
    NRConfig::sharedInstance()->updateIpList(request ? request->requestType() : 0, true);
    NRErrorCenter::serverReached();
  }

  bool deliverIt = true;
  if (failed) {
    const std::int32_t classified = report(kNRFailureTypeServer, code, request);
    const bool handled = handleCommonError(classified, request);
    if (response) response->setCommomErrorType(classified);
    // Handled means that a resend has begun, so the delegate waits for its outcome instead.
    deliverIt = !handled;
  }
  if (request && response) {
    response->setRequestId(static_cast<std::int32_t>(request->requestId()));
    response->setRequest(request);
  }
  // The response is null when decoding gave none, and the delegate must accept that.
  if (deliverIt) deliver(response);
}

void NRNetworEngine::requestFailed(std::int32_t code) {
  const std::shared_ptr<NRBaseRequest> request = request_;
  const std::int32_t classified = report(kNRFailureTypeNetwork, code, request);
  if (handleCommonError(classified, request)) return;

  // The receiver gets a plain base response here, not the response class of the command.
  auto response = std::make_shared<NRBaseResponse>();
  response->setRet(kFinalNetworkFailure);
  response->setIRet(kFinalNetworkFailure);
  response->setCommomErrorType(classified);
  if (request) {
    response->setRequestId(static_cast<std::int32_t>(request->requestId()));
    response->setRequest(request);
  }
  deliver(response);
}

void NRNetworEngine::deliver(const std::shared_ptr<NRBaseResponse>& response) {
  auto delegate = networkDelegate();
  if (!delegate) return;
  // Stopped before the notification: if the delegate posts again on this engine, clearing
  // afterwards would kill the new clock.
  clearTimer();
  delegate->notifyResponse(response);
}

// ---- Resends -----------------------------------------------------------------

bool NRNetworEngine::handleCommonError(std::int32_t commonErrorType, const std::shared_ptr<NRBaseRequest>& request) {
  if (!request) return false;
  switch (commonErrorType) {
    case kNRCommonErrorServer:
    case kNRCommonErrorNoNetwork:
      // Replaces the request's own limit. From a retry count of 0, two resends follow and the
      // third failure is final.
      request->setMaxRetryCount(2);
      return retryRequest(request);
    case kNRCommonErrorNetwork:
    case kNRCommonErrorTimeout:
      return retryRequest(request);
    default:
      return false;
  }
}

bool NRNetworEngine::retryRequest(const std::shared_ptr<NRBaseRequest>& request) {
  if (!request || stopped_.load()) return false;
  if (request->retryCount() >= request->maxRetryCount()) return false;
  // Raised before posting, so a failure during the start already sees the new count.
  request->setRetryCount(request->retryCount() + 1);
  data_.reset();
  postRequstAsyn(request);
  return true;
}
