#pragma once
// The operation base of every command handler. The handler queue runs one
// handler per request on a worker thread of its own:
//
//   start()  cancelled already: finish, nothing else.
//            otherwise: executing; prepare(request); then turn the thread's
//            run loop in 0.05-second slices until the handler is finished
//            or cancelled. Timers and connections that prepare() scheduled
//            on this run loop call back between the slices.
//   finishWithResponse(r)  (handler thread) ends the handler and, unless it
//            was cancelled, delivers r on the main thread while the handler
//            thread waits. A null response ends it silently.
//   postWithResponse(r)    delivers without ending (intermediate pages).
//   cancel() (any thread) marks the handler cancelled, ends the current
//            slice at once and, under the process-wide lock "isExecuting",
//            calls doCancel() when the handler is executing. The handler
//            thread changes its executing flag under the same lock, so a
//            handler cancelled after it began always gets its doCancel(). A
//            cancelled handler delivers nothing, not even an answer that
//            arrives after the cancel.
//
// Delivery (postResponse, main thread): the notification named by the
// request's notificationName first (object and user info: the response),
// then every target/action pair of the request in order; pairs whose
// target has gone are skipped.
//
// Subclasses start their work in prepare() and stop it in doCancel().

#include <memory>
#include <mutex>

#include "pf/core/OperationQueue.h"
#include "protocol/NRNertworkDelegate.h"

class NRBaseRequest;
class NRBaseResponse;

class NRHandlerBase : public pf::core::Operation, public NRNertworkDelegate {
 public:
  // Length of one turn of the handler thread's run loop, in seconds.
  static constexpr double kRunLoopSlice = 0.05;
  // The process-wide lock that serialises doCancel() of every handler.
  static constexpr const char* kCancelLockName = "isExecuting";

  NRHandlerBase();
  ~NRHandlerBase() override;

  std::shared_ptr<NRBaseRequest> request() const;
  void setRequest(std::shared_ptr<NRBaseRequest> request);

  bool isConcurrent() const override { return true; }
  void start() override;
  void cancel() override;

  // Starts the handler's work; the base does nothing. Must lead, sooner or
  // later, to finishWithResponse().
  virtual void prepare(const std::shared_ptr<NRBaseRequest>& request);
  // Stops work the handler owns (a transfer); the base does nothing. Runs on
  // the cancelling thread, under the lock "isExecuting".
  virtual void doCancel();

  // Handler thread only.
  void finishWithResponse(const std::shared_ptr<NRBaseResponse>& response);
  void postWithResponse(const std::shared_ptr<NRBaseResponse>& response);

  // The delivery itself; main thread only.
  virtual void postResponse(const std::shared_ptr<NRBaseResponse>& response);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<NRBaseRequest> request_;
};
