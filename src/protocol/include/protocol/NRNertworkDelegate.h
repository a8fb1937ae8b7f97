#pragma once
// What the HTTP transport tells the handler that owns it. Every operation is
// optional: the defaults do nothing.

#include <cstdint>
#include <memory>

class NRBaseResponse;

class NRNertworkDelegate {
 public:
  virtual ~NRNertworkDelegate() = default;

  // The final response of the request, or null when the answer could not be
  // turned into one.
  virtual void notifyResponse(const std::shared_ptr<NRBaseResponse>& response) {}
  // Bytes of the request body sent so far, and in all.
  virtual void notifyUploadProgress(std::int64_t sent, std::int64_t total) {}
  // Bytes of the answer received so far, and in all (never sent by the
  // command transport).
  virtual void notifyProgress(std::int64_t received, std::int64_t total) {}
};
