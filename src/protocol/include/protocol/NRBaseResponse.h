#pragma once
// The base of every response record. The command coder writes the envelope
// and command results here and the command's answer parameters into the
// properties of the subclass (ProtocolRecords.h); the transport sets `request`.
//
// A usable answer has `commomErrorType`, `iRet` and `ret` all 0.

#include <cstdint>
#include <memory>

#include "foundation/DataModel.h"

namespace pf::core {
class PropertyTable;
}
class NRBaseRequest;

// The command result of a removal that found nothing to remove: a favourite,
// a followed account or a subscribed topic that is not there (another client
// of the account took it back already, or never made it). What was asked for
// is then the state already.
inline constexpr std::int32_t kNRRetNothingToRemove = -404;

// The two results of a post (comment, repost, reply) refused as gone: 11 when
// the message it names is gone; 6 when that message stands and what the post's
// words quote of its thread is gone (the comment answered, the repost passed
// on, deleted since). Both are told as the original message deleted.
inline constexpr std::int32_t kNRRetRelatedMessageGone = 11;
inline constexpr std::int32_t kNRRetQuotedMessageGone = 6;

class NRBaseResponse : public pf::core::Object {
 public:
  NRBaseResponse();
  ~NRBaseResponse() override;

  static pf::core::PropertyTable makePropertyTable();

  // True when the answer can be used: no classified failure, iRet and ret 0.
  bool isUsable() const { return commomErrorType_ == 0 && iRet_ == 0 && ret_ == 0; }
  // Whether a command result says the message the request names no longer
  // exists (deleted by its author, perhaps from another client).
  static bool isMessageGoneRet(std::int32_t ret) { return ret == 6 || ret == 11; }
  // True when the command was reached and answered that its message is gone.
  bool answersMessageGone() const { return commomErrorType_ == 0 && iRet_ == 0 && isMessageGoneRet(ret_); }
  // True when the command was reached and answered kNRRetNothingToRemove.
  bool answersNothingToRemove() const {
    return commomErrorType_ == 0 && iRet_ == 0 && ret_ == kNRRetNothingToRemove;
  }

  NR_PROPERTY(NROptString, serverName, ServerName)
  NR_PROPERTY(NROptString, functionName, FunctionName)
  NR_PROPERTY(std::int32_t, iRet, IRet)
  NR_PROPERTY(std::int32_t, ret, Ret)
  NR_PROPERTY(NROptString, errorstring, Errorstring)
  NR_PROPERTY(std::int32_t, requestId, RequestId)
  NR_PROPERTY(bool, gzip, Gzip)
  NR_PROPERTY(std::int32_t, oLength, OLength)
  NR_PROPERTY(std::int32_t, commomErrorType, CommomErrorType)
  NR_PROPERTY(std::shared_ptr<NRBaseRequest>, request, Request)

 protected:
  // Stores the servant name (when `withServant`) and the command name.
  void initNames(bool withServant, const char* functionName);
};
