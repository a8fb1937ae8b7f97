#pragma once
// Full messages fetched by id ("getMsgInfo") that screens reach through the
// logic facade (NRMessageDetailListManager): one message for the detail
// pages registered for its id, or a list of ids for one list delegate; and
// the in-memory record of which messages' reminders are shielded.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRLogicOperations.h"

class NRDataMsgRecord;

// Every operation is optional (the default does nothing).
//   messageDetailManagerDidGetMsgInfoList: a list fetch succeeded; read the
//     records with messageDetailManagerGetMsgInfoList.
//   messageDetailManagerFailedToGetMsgRecord: a fetch failed. The code is
//     the server's status of the first message asked for when the server
//     answered with it but it cannot be shown (hidden, deleted), else the
//     command's ret, else the classified commomErrorType, else the envelope's
//     iRet, kNRCommonErrorCancelled (4) when every request was cancelled, or
//     -10005 when nothing says why.
//   messageDetailManagerDidGetMsgRecord: the message of a single fetch.
class NRMessageDetailGetMsgInfoDelegate {
 public:
  virtual ~NRMessageDetailGetMsgInfoDelegate() = default;
  virtual void messageDetailManagerDidGetMsgInfoList() {}
  virtual void messageDetailManagerFailedToGetMsgRecord(std::int32_t code) {}
  virtual void messageDetailManagerDidGetMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record) {}
};

using NRMessageDetailGetMsgInfoDelegateRef = std::shared_ptr<NRMessageDetailGetMsgInfoDelegate>;

// (result, operation, parameters, call on the manager X)
#define NR_MESSAGE_DETAIL_COMMENT_LIST_PROTOCOL(OP, X)                                                             \
  OP(void, messageDetailManagerAddDelegate, (const NRMessageDetailGetMsgInfoDelegateRef& delegate, std::int64_t key), \
     X->messageDetailManagerAddDelegate(delegate, key))                                                            \
  OP(void, messageDetailManagerRemoveDelegate,                                                                     \
     (std::int64_t msgId, const NRMessageDetailGetMsgInfoDelegateRef& delegate),                                   \
     X->messageDetailManagerRemoveDelegate(msgId, delegate))                                                       \
  OP(void, messageDetailManagerGetMsgInfo, (std::int64_t msgId), X->messageDetailManagerGetMsgInfo(msgId))         \
  OP(void, messageDetailManagerSetMsgInfoDelegate, (const NRMessageDetailGetMsgInfoDelegateRef& delegate),         \
     X->messageDetailManagerSetMsgInfoDelegate(delegate))                                                          \
  OP(void, messageDetailManagerRemoveMsgInfoDelegate, (const NRMessageDetailGetMsgInfoDelegateRef& delegate),      \
     X->messageDetailManagerRemoveMsgInfoDelegate(delegate))                                                       \
  OP(void, messageDetailManagerGetMsgInfoList, (const std::vector<std::int64_t>& msgIds),                          \
     X->messageDetailManagerGetMsgInfoList(msgIds))                                                                \
  OP(std::vector<std::shared_ptr<NRDataMsgRecord>>, messageDetailManagerGetMsgInfoList, (),                        \
     X->messageDetailManagerGetMsgInfoList())                                                                      \
  OP(void, messageDetailManagerSetShieldState, (std::int64_t msgId, bool state, std::int32_t msgType),             \
     X->messageDetailManagerSetShieldState(msgId, state, msgType))                                                 \
  OP(bool, messageDetailManagerGetShieldState, (std::int64_t msgId, std::int32_t msgType),                         \
     X->messageDetailManagerGetShieldState(msgId, msgType))

class NRMessageDetailCommentListProtocol {
 public:
  virtual ~NRMessageDetailCommentListProtocol() = default;
  NR_MESSAGE_DETAIL_COMMENT_LIST_PROTOCOL(NR_LOGIC_PURE, ~)
};
