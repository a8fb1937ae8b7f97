/*
 * Picks one failure code from a reply by testing its fields from the outermost inwards: 0, 4, 9
 * gives 4.
 */
#include "common/ReplyCode.h"

#include "protocol/NRBaseResponse.h"
#include "protocol/NRHelper.h"

namespace nr_logic {

std::int32_t failureCode(const NRBaseResponse* response) {
  if (!response) return kNRCommonErrorServer;
  if (response->commomErrorType() != 0) return response->commomErrorType();
  if (response->iRet() != 0) return response->iRet();
  if (response->ret() != 0) return response->ret();
  return kNRCommonErrorServer;
}

}  // namespace nr_logic
