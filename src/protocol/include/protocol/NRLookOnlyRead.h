#pragma once
// NRLookOnlyRead: the context of a list read that only looks at what the
// service holds (the checks whether a send whose answer never came arrived).
// No page cache serves it or takes its answer: the lists on screen show
// nothing of it. The private-message and micro-group list handlers honour it.

#include <memory>

#include "pf/core/Object.h"
#include "protocol/NRBaseRequest.h"

class NRLookOnlyRead : public pf::core::Object {};

inline bool isLookOnlyRead(const NRBaseRequest& request) {
  return std::dynamic_pointer_cast<NRLookOnlyRead>(request.context()) != nullptr;
}
