/*
 * Serves callers that want the raw bytes: processResponse is handed the body, and data() gives
 * read-only access to it.
 */
#pragma once
// Keeps the finished body.

#include "music/Mini_TTURLResponse.h"

class Mini_TTURLDataResponse : public Mini_TTURLResponse {
 public:
  std::optional<pf::net::URLError> processResponse(Mini_TTURLRequest& request, const pf::net::URLResponse& response,
                                                  const pf::core::Bytes& data) override;
  // Absent until a body arrived.
  const std::optional<pf::core::Bytes>& data() const { return data_; }

 private:
  // Optional, so an empty body can be told from no body.
  std::optional<pf::core::Bytes> data_;
};
