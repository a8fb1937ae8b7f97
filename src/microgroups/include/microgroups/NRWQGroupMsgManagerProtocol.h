/*
 * Declares, from one macro list, the abstract interface through which callers reach micro-group
 * message lists. An entry gives a return type, a name, the parameters and a forwarding call, and
 * the class at the end expands the list once to obtain its virtual functions. A list is tied to a
 * delegate or a group record, refreshed or extended page by page, read by row index, and cleaned
 * up at the end.
 */
#pragma once
// The micro-group message lists as the logic facade offers them: every
// operation names its list by key and is forwarded unchanged to the shared
// NRWQGroupMsgManager.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"
#include "microgroups/NRWQGroupMsgManagerReportDelegate.h"
#include "microgroups/STWQReqParam.h"
#include "pf/core/Object.h"

// Forward declarations are enough because the signatures below hold these types only inside
// std::shared_ptr; code that uses the objects needs their full headers.
class NRDataMsgRecord;
class NRDataWQSmpInf;
class NRHandlerBase;

// X is the object expression that an entry's fourth argument calls through. Parameters stay in
// their own parentheses, since their commas would otherwise split them into extra macro arguments.
// The two setWQMessageEngine entries differ only in the shared_ptr type, so a bare nullptr as
// second argument is ambiguous.
#define NR_WQ_GROUP_MSG_MANAGER_PROTOCOL(OP, X)                                                                    \
  OP(void, setWQMessageEngine, (_STWQReqParam param, const NRWQGroupMsgDelegateRef& delegate),                     \
     X->setWQMessageEngine(param, delegate))                                                                        \
  OP(void, removeWQMessageEngine, (_STWQReqParam param, const NRWQGroupMsgDelegateRef& delegate),                  \
     X->removeWQMessageEngine(param, delegate))                                                                     \
  OP(void, setWQMessageEngine, (_STWQReqParam param, const std::shared_ptr<NRDataWQSmpInf>& wqSmpInfo),            \
     X->setWQMessageEngine(param, wqSmpInfo))                                                                       \
  OP(std::shared_ptr<NRHandlerBase>, refreshFirstPage, (_STWQReqParam param, const pf::core::ObjectRef& context),  \
     X->refreshFirstPage(param, context))                                                                           \
  OP(std::shared_ptr<NRHandlerBase>, getMoreWQMsgList, (_STWQReqParam param, const pf::core::ObjectRef& context),  \
     X->getMoreWQMsgList(param, context))                                                                           \
  OP(std::int32_t, numbersOfMsgRecordForDataSource, (_STWQReqParam param), X->numbersOfMsgRecordForDataSource(param)) \
  OP(std::shared_ptr<NRDataMsgRecord>, msgRecordForCurIndex, (_STWQReqParam param, std::int32_t index),            \
     X->msgRecordForCurIndex(param, index))                                                                         \
  OP(std::shared_ptr<NRDataMsgRecord>, firstMsgRecordForCurDataSource, (_STWQReqParam param),                      \
     X->firstMsgRecordForCurDataSource(param))                                                                      \
  OP(std::shared_ptr<NRDataMsgRecord>, lastMsgRecordForCurDataSource, (_STWQReqParam param),                       \
     X->lastMsgRecordForCurDataSource(param))                                                                       \
  OP(void, cleanUpMessageEngine, (_STWQReqParam param), X->cleanUpMessageEngine(param))                            \
  OP(void, OnLogicOutFinishCleanUp, (), X->OnLogicOutFinishCleanUp())                                            \
  OP(bool, takeFaceOfAccount, (const std::string& accountId, const NROptString& faceUrl),                          \
     X->takeFaceOfAccount(accountId, faceUrl))

class NRWQGroupMsgManagerProtocol {
 public:
  virtual ~NRWQGroupMsgManagerProtocol() = default;
  // The ~ merely fills the X slot: `~->name(...)` is not a valid expression, so this expansion
  // needs an OP that drops its fourth argument.
  NR_WQ_GROUP_MSG_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
