/*
 * Supplies the fields shared by the response records, their names through initNames, and the base
 * property table that each response record's table inherits.
 */
#include "protocol/NRBaseResponse.h"

#include "pf/core/PropertyTableBuilder.h"
#include "protocol/NRBaseRequest.h"

NRBaseResponse::NRBaseResponse() = default;

NRBaseResponse::~NRBaseResponse() = default;

void NRBaseResponse::initNames(bool withServant, const char* functionName) {
  if (withServant) serverName_ = kNRServantName;
  // Set with or without a servant, whereas serverName_ is left as it was when withServant is
  // false.
  functionName_ = functionName;
}

pf::core::PropertyTable NRBaseResponse::makePropertyTable() {
  using T = NRBaseResponse;
  return pf::core::PropertyTable::Builder<T>()
      .add("serverName", &T::serverName_)
      .add("functionName", &T::functionName_)
      .add("iRet", &T::iRet_)
      .add("ret", &T::ret_)
      .add("errorstring", &T::errorstring_)
      .add("requestId", &T::requestId_)
      .add("gzip", &T::gzip_)
      .add("oLength", &T::oLength_)
      .add("commomErrorType", &T::commomErrorType_)
      .add("request", &T::request_)
      .build();
}
