/*
 * Keeps the timeline operations as one macro table, from which both the abstract interface below
 * and the overrides in NRMessageManager are generated, so the two sets of signatures can't drift
 * apart. Each entry also carries a ready-made call on X, whose arguments are the parameter names
 * of the same entry; renaming a parameter means changing both places. Parameter lists stand in
 * parentheses so that their commas don't split the macro arguments, and a result type containing a
 * bare comma would need an alias first. The engine holds its delegate weakly, so setting one
 * doesn't keep the screen alive.
 */
#pragma once
// The timeline operations that screens reach through the logic facade. A
// list is named by a MsgTypeParam and a host account id (null: the current
// account); the manager finds the list's engine or makes it. Replies reach
// the delegate set with setEngineDelegateV2 (NRMessageEngineDelegate.h).

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/DataModel.h"
#include "foundation/MsgTypeParam.h"
#include "logic/NRLogicOperations.h"
#include "logic/NRMessageEngineDelegate.h"

// Forward declarations are enough here, because the table names these types only inside
// shared_ptr. A caller that looks into a record or handler must include its full definition.
class NRDataMsgRecord;
class NRHandlerBase;

// (result, operation, parameters, call on the manager X)
#define NR_MESSAGE_MANAGER_PROTOCOL(OP, X)                                                                    \
  OP(std::shared_ptr<NRHandlerBase>, refreshDataV2,                                                           \
     (std::int32_t pageSize, MsgTypeParam msgTypeParam, const NROptString& hostId,                            \
      const pf::core::ObjectRef& context),                                                                    \
     X->refreshDataV2(pageSize, msgTypeParam, hostId, context))                                               \
  OP(std::shared_ptr<NRHandlerBase>, getMoreDataV2,                                                           \
     (std::int32_t pageSize, MsgTypeParam msgTypeParam, const NROptString& hostId,                            \
      const pf::core::ObjectRef& context),                                                                    \
     X->getMoreDataV2(pageSize, msgTypeParam, hostId, context))                                               \
  OP(std::int32_t, loadCacheData,                                                                             \
     (std::int32_t pageSize, MsgTypeParam msgTypeParam, const NROptString& hostId,                            \
      const pf::core::ObjectRef& context),                                                                    \
     X->loadCacheData(pageSize, msgTypeParam, hostId, context))                                               \
  OP(std::int32_t, getCountV2, (MsgTypeParam msgTypeParam, const NROptString& hostId),                        \
     X->getCountV2(msgTypeParam, hostId))                                                                     \
  OP(std::shared_ptr<NRDataMsgRecord>, getDataMsgRecordByIndexV2,                                             \
     (std::int32_t index, MsgTypeParam msgTypeParam, const NROptString& hostId),                              \
     X->getDataMsgRecordByIndexV2(index, msgTypeParam, hostId))                                               \
  OP(std::vector<std::shared_ptr<NRDataMsgRecord>>, listOfMsgRecordForDataSource,                             \
     (MsgTypeParam msgTypeParam, const NROptString& hostId), X->listOfMsgRecordForDataSource(msgTypeParam, hostId)) \
  OP(void, setEngineDelegateV2,                                                                               \
     (const NRMessageEngineDelegateRef& delegate, MsgTypeParam msgTypeParam, const NROptString& hostId),      \
     X->setEngineDelegateV2(delegate, msgTypeParam, hostId))                                                  \
  OP(void, clearEngineByMsgTypeV2,                                                                            \
     (MsgTypeParam msgTypeParam, const NROptString& hostId, const NRMessageEngineDelegateRef& delegate),      \
     X->clearEngineByMsgTypeV2(msgTypeParam, hostId, delegate))                                               \
  OP(void, cleanupMemCacheForEngine, (MsgTypeParam msgTypeParam, const NROptString& hostId),                  \
     X->cleanupMemCacheForEngine(msgTypeParam, hostId))                                                       \
  OP(void, cleanupMsgData,                                                                                    \
     (std::uint8_t msgType, const NROptString& hostId, const std::vector<std::int64_t>& msgIdList),           \
     X->cleanupMsgData(msgType, hostId, msgIdList))

// Adding an entry to the table adds a pure virtual here, so a concrete implementer that doesn't
// define it can no longer be instantiated. NRMessageManager gets its declaration from the same
// table but still needs a matching definition.
class NRMessageManagerProtocol {
 public:
  // Virtual, so that deleting an implementer through a pointer to this interface runs the
  // implementer's own destructor.
  virtual ~NRMessageManagerProtocol() = default;
  // The ~ only fills the place of X: a declaration needs no target, and a call such as
  // ~->getCountV2(msgTypeParam, hostId) would not compile, so the OP passed here must discard its
  // fourth argument. The getCountV2 entry, for example, becomes a pure virtual returning
  // std::int32_t and taking a MsgTypeParam and a host id.
  NR_MESSAGE_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
