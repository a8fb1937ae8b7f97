#pragma once
// NRNetworEngine: carries one request record to the command servers and back.
//
// An attempt: URL and host for the request type from NRConfig, the packet
// bytes from the command coder, an HTTP POST with the header fields "Host"
// and "x_online_host" (both the host), watched by a repeating one-second
// clock on the calling thread's run loop. The answer must be as long as its
// reply head announced; the coder turns it into a response record. Every
// failed attempt is classified (NRHelper) and posted as a failure report
// under kNotificationOfErrorCenter on the engine's thread; the request is
// then sent again when the class allows it, else the final response goes
// to the delegate. A success confirms the server to the address lists.
//
// Time-out limits, in ticks of the clock since the last sign of progress
// (base: 5 on Wi-Fi at the engine's creation, else 10); a limit L fires on
// tick L + 1:
//   nothing received yet               base * 1.5 (7 / 15)
//   a reply head or data arrived       base       (5 / 10)
//   some body bytes were sent          base * 1.5 (7 / 15)
//   the whole body has been sent       base * 5   (25 / 50)
//
// Hostile answers: redirects are not followed (a redirect reply is judged
// as the answer it is); an answer whose body is announced or grows above
// maxAnswerLength() ends the attempt with the network code
// kURLErrorDataLengthExceedsMaximum and is never sent again; an answer
// still coming kAnswerDeadline seconds after its reply head (on the
// installed clock, checked on each tick) ends the attempt as the engine's
// own time-out, however steadily its bytes trickle in.
//
// Resends by classified code: -10005 and -10001 raise the request's
// maxRetryCount to 2, then resend; -10003 and -10002 resend; anything else
// is final. A resend happens while retryCount < maxRetryCount (retryCount
// counts up), with the same request id and a freshly coded body.
//
// Threads: everything of an attempt runs on the thread that called
// postRequstAsyn (its run loop must be turned). cancelRequst() may be called
// from any thread; after it nothing is delivered and nothing is sent again.
// An engine is made with std::make_shared (its clock and connection reach
// it through weak references).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/net/URLConnection.h"

namespace pf::core {
class Timer;
}
class NRBaseRequest;
class NRBaseResponse;
class NRNertworkDelegate;

class NRNetworEngine : public pf::core::Object, public pf::net::URLConnectionDelegate {
 public:
  // The clock's period, in seconds.
  static constexpr double kTickInterval = 1.0;
  // Base time-outs in ticks.
  static constexpr std::int32_t kWiFiTimeOut = 5;
  static constexpr std::int32_t kOtherTimeOut = 10;
  // The connection's own idle limit, in seconds. It lies above the engine's
  // longest limit (base 10 * 5 + 1 ticks), so the engine's clock decides
  // every phase as its table says; the connection's limit only guards an
  // engine whose clock is not turned.
  static constexpr double kConnectionTimeoutInterval = 60.0;

  // The largest answer body taken unless set otherwise.
  static constexpr std::int64_t kDefaultMaxAnswerLength = 16LL * 1024 * 1024;
  // Seconds from a reply head by which its whole answer must have arrived.
  static constexpr double kAnswerDeadline = 60.0;

  // Transport's own network codes (failure reports of type 2).
  static constexpr std::int32_t kCodeCancelled = 4;
  static constexpr std::int32_t kCodeTimeOut = -10002;
  static constexpr std::int32_t kCodeShortAnswer = -10086;
  // Server code of an answer that is too short or has no response.
  static constexpr std::int32_t kCodeBadAnswer = -3;
  // iRet and ret of the response delivered after a final network failure.
  static constexpr std::int32_t kFinalNetworkFailure = -10086;
  // The named lock around the success feedback to the address lists.
  static constexpr const char* kAddressLockName = "DEALWITHERROR";

  // Samples the network kind: Wi-Fi gives the base 5, anything else 10.
  NRNetworEngine();
  ~NRNetworEngine() override;
  NRNetworEngine(const NRNetworEngine&) = delete;
  NRNetworEngine& operator=(const NRNetworEngine&) = delete;

  // The delegate is not retained.
  std::shared_ptr<NRNertworkDelegate> networkDelegate() const;
  void setNetworkDelegate(std::weak_ptr<NRNertworkDelegate> delegate);

  // Starts an attempt for the request; returns at once.
  void postRequstAsyn(const std::shared_ptr<NRBaseRequest>& request);
  // Stops the engine for good: nothing is delivered afterwards. Any thread.
  void cancelRequst();

  // Drops the connection, the answer and the attempt's request; resets the
  // count, sets the starting limit and clears the cancelled mark.
  void clearState();
  // Stops the clock and resets the count.
  void clearTimer();
  // One tick of the clock.
  void handleTimer();

  // Resend decision by classified code; true when a resend was started.
  bool handleCommonError(std::int32_t commonErrorType, const std::shared_ptr<NRBaseRequest>& request);
  bool retryRequest(const std::shared_ptr<NRBaseRequest>& request);

  // Bodies longer than this (announced or received) end the attempt.
  std::int64_t maxAnswerLength() const { return maxAnswerLength_; }
  void setMaxAnswerLength(std::int64_t length) { maxAnswerLength_ = length; }

  // State, for diagnostics and tests.
  std::int32_t timeOut() const { return nTimeOut_; }
  std::int32_t doTimeOut() const { return nDoTimeOut_.load(); }
  std::int32_t timeOutCount() const { return nTimeOutCount_.load(); }
  bool isCancelled() const { return cancelled_.load(); }
  bool isClockRunning() const;

  // The connection's delegate operations.
  void didReceiveResponse(pf::net::URLConnection& connection, const pf::net::URLResponse& response) override;
  void didReceiveData(pf::net::URLConnection& connection, const pf::core::Bytes& chunk) override;
  void didSendBodyData(pf::net::URLConnection& connection, std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                       std::int64_t totalBytesExpectedToWrite) override;
  void didFinishLoading(pf::net::URLConnection& connection) override;
  void didFailWithError(pf::net::URLConnection& connection, const pf::net::URLError& error) override;

 private:
  // The two ends of an attempt.
  void requestFinished();
  void requestFailed(std::int32_t code);
  // Hands the final response (or null) to the delegate, when there is one.
  void deliver(const std::shared_ptr<NRBaseResponse>& response);
  // Posts a failure report and returns its classified code.
  std::int32_t report(std::int32_t type, std::int32_t code, const std::shared_ptr<NRBaseRequest>& request);
  // Ends the attempt on an answer above the limit, for good.
  void answerTooLarge();
  // Cancels and releases the connection.
  void dropConnection(bool keepReference);
  void resetCount(std::int32_t limit);

  std::atomic<bool> cancelled_{false};
  // Set for good by cancelRequst(): no attempt starts afterwards.
  std::atomic<bool> stopped_{false};
  // The current attempt's request.
  std::shared_ptr<NRBaseRequest> request_;
  std::int64_t contentLength_ = -1;
  std::shared_ptr<pf::core::Bytes> data_;
  std::int64_t maxAnswerLength_ = kDefaultMaxAnswerLength;
  // When the current attempt's reply head arrived (installed clock).
  std::optional<double> answerStart_;
  const std::int32_t nTimeOut_;
  std::atomic<std::int32_t> nDoTimeOut_{0};
  std::atomic<std::int32_t> nTimeOutCount_{0};

  // Guards the members that cancelRequst() reaches from another thread.
  mutable std::mutex mutex_;
  std::weak_ptr<NRNertworkDelegate> delegate_;
  std::shared_ptr<pf::net::URLConnection> connection_;
  std::shared_ptr<pf::core::Timer> timer_;
};
