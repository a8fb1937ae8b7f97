/*
 * Gives the request records their common state: an id drawn at construction, names set through
 * initNames from a subclass constructor, and a property table that ties each field to its string
 * key. Record tables build on this one by inheriting its entries.
 */
#include "protocol/NRBaseRequest.h"

#include "pf/core/PropertyTableBuilder.h"
#include "pf/core/Random.h"
#include "protocol/NRTargetAction.h"

NRBaseRequest::NRBaseRequest() : requestId_(drawRequestId()) { delegates_.reserve(1); }

NRBaseRequest::~NRBaseRequest() = default;

// The remainder lies between 0 and 2147483646, so the id is 1 to 2147483647: never zero, and still
// positive when cast to a signed 32-bit integer for the response.
std::uint32_t NRBaseRequest::drawRequestId() { return pf::core::Random::next32() % 2147483647u + 1u; }

void NRBaseRequest::initNames(bool withServant, const char* functionName) {
  // Without a servant, serverName_ keeps the value it already had.
  if (withServant) serverName_ = kNRServantName;
  functionName_ = functionName;
}

pf::core::PropertyTable NRBaseRequest::makePropertyTable() {
  using T = NRBaseRequest;
  return pf::core::PropertyTable::Builder<T>()
      .add("serverName", &T::serverName_)
      .add("functionName", &T::functionName_)
      .add("requestId", &T::requestId_)
      .add("status", &T::status_)
      .add("priority", &T::priority_)
      .add("delegates", &T::delegates_)
      .add("notificationName", &T::notificationName_)
      .add("isAllowDuplication", &T::isAllowDuplication_)
      .add("retryCount", &T::retryCount_)
      .add("maxRetryCount", &T::maxRetryCount_)
      .add("errorCode", &T::errorCode_)
      .add("errorDescription", &T::errorDescription_)
      .add("context", &T::context_)
      .add("sid", &T::sid_)
      .add("version", &T::version_)
      .add("licence", &T::licence_)
      .add("gzip", &T::gzip_)
      .add("requestType", &T::requestType_)
      .add("needErrorDeal", &T::needErrorDeal_)
      .build();
}
