/*
 * Declares the interface for asking after new micro-group messages and mentions, again from one
 * macro list. The two request calls start work whose outcome reaches an NRWQNewMsgManagerDelegate
 * later, while the per-group getter returns a number directly.
 */
#pragma once
// The micro-group new-message counts as the logic facade offers them.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"
#include "logic/NRWQNewMsgManagerDelegate.h"

class NRHandlerBase;

using NRWQNewMsgDelegateRef = std::shared_ptr<NRWQNewMsgManagerDelegate>;

// NRWQNewMsgManager expands this same list with NR_LOGIC_OVERRIDE, so a new entry changes the
// interface and that class's declarations together; its definition still has to be written by
// hand.
#define NR_WQ_NEW_MSG_MANAGER_PROTOCOL(OP, X)                                                                      \
  OP(void, wqNewMsgManagerSetDelegate, (const NRWQNewMsgDelegateRef& delegate), X->wqNewMsgManagerSetDelegate(delegate)) \
  OP(void, wqNewMsgManagerRemoveDelegate, (const NRWQNewMsgDelegateRef& delegate),                                 \
     X->wqNewMsgManagerRemoveDelegate(delegate))                                                                   \
  OP(std::shared_ptr<NRHandlerBase>, wqNewMsgManagerRequestNewMsgAmount, (const std::vector<std::int64_t>& wqIds), \
     X->wqNewMsgManagerRequestNewMsgAmount(wqIds))                                                                 \
  OP(std::shared_ptr<NRHandlerBase>, wqNewMsgManagerRequestNewMentioned, (const NROptString& accountId),           \
     X->wqNewMsgManagerRequestNewMentioned(accountId))                                                             \
  OP(std::int32_t, wqNewMsgManagerGetNewMsgOfGroup, (std::int64_t wqId), X->wqNewMsgManagerGetNewMsgOfGroup(wqId))

class NRWQNewMsgManagerProtocol {
 public:
  virtual ~NRWQNewMsgManagerProtocol() = default;
  NR_WQ_NEW_MSG_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
