#pragma once
// Turns a finished body into a result; answers an error to fail the request.

#include <memory>
#include <optional>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/net/URLError.h"
#include "pf/net/URLResponse.h"

class Mini_TTURLRequest;

class Mini_TTURLResponse : public pf::core::Object {
 public:
  virtual std::optional<pf::net::URLError> processResponse(Mini_TTURLRequest& request,
                                                          const pf::net::URLResponse& response,
                                                          const pf::core::Bytes& data) = 0;
};
