#pragma once
// NRNetworkHandlerBase: the handler base of the commands that travel through
// the HTTP transport. prepare() starts a fresh NRNetworEngine for the request
// (stopping one it owned before); the engine's final response, or null when
// the answer could not be turned into one, comes back through
// notifyResponse() on the handler thread, which by default finishes the
// handler with it (delivery on the main thread, NRHandlerBase).
//
// Cancelling the handler ends its run loop turns, so nothing is delivered;
// the engine itself is stopped when the handler is destroyed.
//
// Handlers whose only behaviour is this base are registered by name with
// registerNetworkHandlers() (NetworkHandlerRegistration.h).

#include <memory>

#include "protocol/NRHandlerBase.h"

class NRNetworEngine;

class NRNetworkHandlerBase : public NRHandlerBase {
 public:
  NRNetworkHandlerBase();
  ~NRNetworkHandlerBase() override;

  void prepare(const std::shared_ptr<NRBaseRequest>& request) override;
  void notifyResponse(const std::shared_ptr<NRBaseResponse>& response) override;

  // The engine of the current run (null before prepare()).
  std::shared_ptr<NRNetworEngine> networkEngine() const;

 private:
  mutable std::mutex engineMutex_;
  std::shared_ptr<NRNetworEngine> networkEngine_;
};
