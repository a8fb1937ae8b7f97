#pragma once
// How the message detail managers read a reply.

#include <cstdint>
#include <memory>

#include "protocol/NRBaseResponse.h"
#include "protocol/NRHelper.h"

namespace nr_detail {

// The code of a reply that did not reach the command: the classified
// commomErrorType, else the envelope's non-zero iRet; -10005 when there is
// no reply or neither says what failed.
inline std::int32_t systemFailureCode(const std::shared_ptr<NRBaseResponse>& response) {
  if (!response) return kNRCommonErrorServer;
  if (response->commomErrorType() != 0) return response->commomErrorType();
  if (response->iRet() != 0) return response->iRet();
  return kNRCommonErrorServer;
}

inline bool reachedCommand(const std::shared_ptr<NRBaseResponse>& response) {
  return response && response->commomErrorType() == 0 && response->iRet() == 0;
}

}  // namespace nr_detail
