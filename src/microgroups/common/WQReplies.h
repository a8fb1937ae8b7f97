#pragma once
// How the micro-group managers judge a reply and name its failure.

#include <cstdint>
#include <memory>

#include "pf/core/NotificationCenter.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRHelper.h"

namespace nr_wq {

// The code of a failed reply: the classified error, else the envelope's
// "iRet", else the command's "ret"; -10005 when none says what failed.
// Never 0.
inline std::int32_t failureCode(const NRBaseResponse& response) {
  if (response.commomErrorType() != 0) return response.commomErrorType();
  if (response.iRet() != 0) return response.iRet();
  if (response.ret() != 0) return response.ret();
  return kNRCommonErrorServer;
}

// The response a reply notification carries (user info, else object).
inline std::shared_ptr<NRBaseResponse> responseOf(const pf::core::Notification& n) {
  auto response = n.userInfo.objectAs<NRBaseResponse>();
  if (!response) response = n.object.objectAs<NRBaseResponse>();
  return response;
}

}  // namespace nr_wq
