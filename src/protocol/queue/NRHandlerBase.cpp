#include "protocol/NRHandlerBase.h"

#include "pf/core/Lock.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/RunLoop.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRTargetAction.h"

NRHandlerBase::NRHandlerBase() = default;
NRHandlerBase::~NRHandlerBase() = default;

std::shared_ptr<NRBaseRequest> NRHandlerBase::request() const {
  std::lock_guard<std::mutex> g(mutex_);
  return request_;
}

void NRHandlerBase::setRequest(std::shared_ptr<NRBaseRequest> request) {
  std::lock_guard<std::mutex> g(mutex_);
  request_ = std::move(request);
}

void NRHandlerBase::start() {
  // The executing flag changes under the cancel lock, so that a cancel sees
  // either a handler that has not begun (it finishes without preparing) or
  // one whose work doCancel() must stop.
  {
    pf::core::Synchronized guard(kCancelLockName);
    if (!isCancelled()) setExecuting(true);
  }
  if (!isExecuting()) {
    setFinished(true);
    return;
  }
  if (!isCancelled()) prepare(request());

  auto loop = pf::core::RunLoop::current();
  while (!isCancelled() && !isFinished()) loop->runFor(kRunLoopSlice);

  if (isCancelled() && !isFinished()) {
    {
      pf::core::Synchronized guard(kCancelLockName);
      setExecuting(false);
    }
    setFinished(true);
  }
}

void NRHandlerBase::cancel() {
  pf::core::Synchronized guard(kCancelLockName);
  // Marks the handler cancelled and ends the current slice of its run loop.
  pf::core::Operation::cancel();
  if (isExecuting()) doCancel();
}

void NRHandlerBase::prepare(const std::shared_ptr<NRBaseRequest>&) {}

void NRHandlerBase::doCancel() {}

void NRHandlerBase::finishWithResponse(const std::shared_ptr<NRBaseResponse>& response) {
  // Ends the current slice of the handler thread's run loop.
  auto loop = runLoop();
  (loop ? loop : pf::core::RunLoop::current())->stop();
  setExecuting(false);
  setFinished(true);
  postWithResponse(response);
}

void NRHandlerBase::postWithResponse(const std::shared_ptr<NRBaseResponse>& response) {
  if (isCancelled() || !response) return;
  // The handler thread waits until the delivery has run, so `this` outlives it.
  pf::core::performOnMainThreadAndWait([this, response] {
    // A cancel on the main thread between the check above and this turn of
    // the main loop still suppresses the delivery.
    if (!isCancelled()) postResponse(response);
  });
}

void NRHandlerBase::postResponse(const std::shared_ptr<NRBaseResponse>& response) {
  if (!response) return;
  auto request = response->request();
  if (!request) return;
  if (const auto& name = request->notificationName()) {
    pf::core::NotificationCenter::defaultCenter().post(*name, pf::core::Value(response),
                                                       pf::core::Value(response));
  }
  // A copy: an action may add to or clear the request's pairs.
  const auto pairs = request->delegates();
  for (const auto& pair : pairs)
    if (pair) pair->perform(response);
}
