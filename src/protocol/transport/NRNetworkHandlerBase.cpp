/*
 * Runs a request through an engine of its own and passes the result to finishWithResponse. The
 * engine refers back weakly, so the handler's owner must keep it alive until the answer comes.
 */
#include "protocol/NRNetworkHandlerBase.h"

#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRNetworEngine.h"

NRNetworkHandlerBase::NRNetworkHandlerBase() = default;

NRNetworkHandlerBase::~NRNetworkHandlerBase() {
  std::shared_ptr<NRNetworEngine> engine;
  {
    std::lock_guard<std::mutex> g(engineMutex_);
    engine = std::move(networkEngine_);
  }
  // Cancelling also covers an engine that something else still references.
  if (engine) engine->cancelRequst();
}

std::shared_ptr<NRNetworEngine> NRNetworkHandlerBase::networkEngine() const {
  std::lock_guard<std::mutex> g(engineMutex_);
  return networkEngine_;
}

void NRNetworkHandlerBase::prepare(const std::shared_ptr<NRBaseRequest>& request) {
  if (!request) {
    finishWithResponse(nullptr);
    return;
  }
  setRequest(request);
  // A cancelled engine refuses further posts, so each request gets a new one.
  auto engine = std::make_shared<NRNetworEngine>();
  std::shared_ptr<NRNetworEngine> previous;
  {
    std::lock_guard<std::mutex> g(engineMutex_);
    previous = std::move(networkEngine_);
    networkEngine_ = engine;
  }
  // This removes the old engine's delegate, so that a late answer is not taken for the new
  // request's.
  if (previous) previous->cancelRequst();
  // The engine does not keep its delegate alive.
  std::shared_ptr<NRNertworkDelegate> self =
      std::static_pointer_cast<NRNetworkHandlerBase>(shared_from_this());
  // Set before posting, because a response without a delegate is dropped.
  engine->setNetworkDelegate(self);
  engine->postRequstAsyn(request);
}

void NRNetworkHandlerBase::notifyResponse(const std::shared_ptr<NRBaseResponse>& response) {
  finishWithResponse(response);
}
