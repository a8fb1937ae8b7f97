#pragma once
// The request of one of the schema's commands, picked by a byte of the input.

#include <cstdint>
#include <memory>

#include "pf/core/ClassRegistry.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRCommandSchema.h"

namespace nrfuzz {

// Nothing for a command without a request class of its own.
inline std::shared_ptr<NRBaseRequest> requestFor(std::uint8_t pick, std::int32_t requestId) {
  const auto entries = NRCommandSchema::shared().entries();
  const char* className = NRCommandSchema::requestClassOf(entries[pick % entries.size()].functionName);
  if (!className) return nullptr;
  auto request = std::dynamic_pointer_cast<NRBaseRequest>(pf::core::ClassRegistry::shared().create(className));
  if (request) request->setRequestId(requestId);
  return request;
}

}  // namespace nrfuzz
