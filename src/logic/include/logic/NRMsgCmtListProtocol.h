#pragma once
// The comment-list operations that screens reach through the logic facade,
// and the delegate that hears how a page of comments went. Every operation
// names the message whose comments it is about as its last argument; the
// facade finds that message's comment list by it (one list per message id,
// shared by every screen that shows the message).

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRLogicOperations.h"

class NRDataMsgRecord;
class NRHandlerBase;

// Told how a page of comments went. Every operation is optional (the
// default does nothing).
class NRMessageDetailCommentListDelegate {
 public:
  virtual ~NRMessageDetailCommentListDelegate() = default;
  virtual void messageDetailManagerDidFailedLoadReplyList(std::int32_t code) {}
  virtual void messageDetailManagerDidFailedRefreshReplyList(std::int32_t code) {}
  virtual void messageDetailManagerDidRefreshReplyList(bool hasMore) {}
  virtual void messageDetailManagerDidLoadReplyList(bool hasMore) {}
};

using NRMsgCmtListDelegateRef = std::shared_ptr<NRMessageDetailCommentListDelegate>;
// Entry 0 is the message itself, then its comments in server order.
using NRMsgCmtList = std::vector<std::shared_ptr<NRDataMsgRecord>>;

// (result, operation, parameters, call on the list of `msgRecord`, X)
#define NR_MSG_CMT_LIST_PROTOCOL(OP, X)                                                                          \
  OP(std::int32_t, msgCmtListManagerListCountWithMsgRecord, (const std::shared_ptr<NRDataMsgRecord>& msgRecord), \
     X->msgCmtListManagerListCount())                                                                            \
  OP(NRMsgCmtList, msgCmtListManagerGetListWithMsgRecord, (const std::shared_ptr<NRDataMsgRecord>& msgRecord),   \
     X->msgCmtListManagerGetList())                                                                              \
  OP(std::shared_ptr<NRHandlerBase>, msgCmtListManagerLoadData,                                                  \
     (std::int32_t pageSize, const std::shared_ptr<NRDataMsgRecord>& msgRecord),                                 \
     X->msgCmtListManagerLoadData(pageSize))                                                                     \
  OP(std::shared_ptr<NRHandlerBase>, msgCmtListManagerRefreshData,                                               \
     (std::int32_t pageSize, const std::shared_ptr<NRDataMsgRecord>& msgRecord),                                 \
     X->msgCmtListManagerRefreshData(pageSize))                                                                  \
  OP(void, msgCmtListManagerRemoveDelegate,                                                                      \
     (const NRMsgCmtListDelegateRef& delegate, const std::shared_ptr<NRDataMsgRecord>& msgRecord),               \
     X->removeDelegate(delegate))                                                                                \
  OP(void, msgCmtListManagerAddDelegate,                                                                         \
     (const NRMsgCmtListDelegateRef& delegate, const std::shared_ptr<NRDataMsgRecord>& msgRecord),               \
     X->addDelegate(delegate))

class NRMsgCmtListProtocol {
 public:
  virtual ~NRMsgCmtListProtocol() = default;
  NR_MSG_CMT_LIST_PROTOCOL(NR_LOGIC_PURE, ~)
};
