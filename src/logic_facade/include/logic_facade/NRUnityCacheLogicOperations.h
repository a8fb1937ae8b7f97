/*
 * Lists the cache operations once, so that the facade's declarations and forwarding bodies can
 * both be generated from the same lines. No protocol class is generated here, because the storage
 * library already declares it by hand.
 */
#pragma once
// The facade's operation list of the cache companion's protocol, which the
// storage library declares (NRUnityCacheLogicManagerProtocol, storage/NRUnityCacheLogicManagerProtocol.h).

#include <memory>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"
#include "storage/NRUnityCacheLogicManagerProtocol.h"

// Each entry gives result, name, parenthesised parameters and the call on X. Signatures have to
// match the storage protocol's, or the generated overrides will not compile.
#define NR_UNITY_CACHE_LOGIC_MANAGER_PROTOCOL(OP, X)                                                   \
  OP(void, saveMsgDataToLocalInBackground, (), X->saveMsgDataToLocalInBackground())                    \
  OP(void, saveMsgDataToLocalSync, (), X->saveMsgDataToLocalSync())                                    \
  OP(void, setLoadLocalDataFinishDelegate, (std::weak_ptr<NRLoadLocalDataFinishReportDelegate> delegate), \
     X->setLoadLocalDataFinishDelegate(delegate))                                                      \
  OP(void, loadLocalMsgData, (), X->loadLocalMsgData())                                                \
  OP(void, loadLocalMsgDataNow, (), X->loadLocalMsgDataNow())                                          \
  OP(void, initUnityCacheSystemForCurAccount, (const NROptString& accountId),                          \
     X->initUnityCacheSystemForCurAccount(accountId))
