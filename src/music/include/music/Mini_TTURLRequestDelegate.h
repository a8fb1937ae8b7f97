#pragma once
// Told about a music request's progress, on the main thread, in the order of
// the request's delegate list. Every operation is optional.

#include <memory>

#include "pf/core/Value.h"
#include "pf/net/URLError.h"

class Mini_TTURLRequest;

class Mini_TTURLRequestDelegate {
 public:
  virtual ~Mini_TTURLRequestDelegate() = default;
  virtual void requestDidStartLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {}
  virtual void requestDidRecvData(const std::shared_ptr<Mini_TTURLRequest>& request, const pf::core::Bytes& chunk) {}
  virtual void requestDidFinishLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {}
  virtual void requestDidFailLoadWithError(const std::shared_ptr<Mini_TTURLRequest>& request,
                                           const pf::net::URLError& error) {}
  virtual void requestDidCancelLoad(const std::shared_ptr<Mini_TTURLRequest>& request) {}
};
