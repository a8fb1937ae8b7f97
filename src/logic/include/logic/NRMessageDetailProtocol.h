#pragma once
// The actions on one message that screens reach through the logic facade:
// keep (add to the favourites), un-keep and delete, and the delegate that
// hears their outcome (NRMessageDetailManager).

#include <cstdint>
#include <memory>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"

class NRHandlerBase;

// Told of every outcome, with the message id of the request. The failure
// calls carry the code: a transport or envelope failure the classified
// commomErrorType, else the envelope's non-zero iRet, kNRCommonErrorCancelled
// (4) when every request was cancelled, or -10005 when the reply said
// nothing; a refused keep or delete the command's ret. Keep and un-keep
// report through the same calls.
class NRMessageDetailDelegate {
 public:
  virtual ~NRMessageDetailDelegate() = default;
  virtual void messageDetailManagerNetWorkError(std::int64_t msgId, std::int32_t errCode) = 0;
  virtual void messageDetailManagerKeepMsgFail(std::int64_t msgId, std::int32_t ret) = 0;
  virtual void messageDetailManagerKeepMsgSuccess(std::int64_t msgId) = 0;
  virtual void messageDetailManagerDeleteFail(std::int64_t msgId, std::int32_t ret) = 0;
  virtual void messageDetailManagerDeleteSuccess(std::int64_t msgId) = 0;
};

using NRMessageDetailDelegateRef = std::shared_ptr<NRMessageDetailDelegate>;

// (result, operation, parameters, call on the manager X)
#define NR_MESSAGE_DETAIL_PROTOCOL(OP, X)                                                               \
  OP(void, messageDetailManagerSetDelegate, (const NRMessageDetailDelegateRef& delegate),              \
     X->messageDetailManagerSetDelegate(delegate))                                                      \
  OP(std::shared_ptr<NRHandlerBase>, messageDetailManagerKeepMsg, (std::int64_t msgId),                 \
     X->messageDetailManagerKeepMsg(msgId))                                                             \
  OP(std::shared_ptr<NRHandlerBase>, messageDetailManagerUnKeepMsg, (std::int64_t msgId),               \
     X->messageDetailManagerUnKeepMsg(msgId))                                                           \
  OP(std::shared_ptr<NRHandlerBase>, messageDetailManagerDelete,                                        \
     (std::int64_t msgId, std::uint8_t msgType, const NROptString& hostId),                             \
     X->messageDetailManagerDelete(msgId, msgType, hostId))

class NRMessageDetailProtocol {
 public:
  virtual ~NRMessageDetailProtocol() = default;
  NR_MESSAGE_DETAIL_PROTOCOL(NR_LOGIC_PURE, ~)
};
