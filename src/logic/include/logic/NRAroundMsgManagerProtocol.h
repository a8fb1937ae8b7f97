/*
 * Keeps two operation tables as macros, one for the list and one for the map, so that each
 * operation's name, parameters and forwarding call stand in one row. The two protocol classes
 * below expand these tables into their members, and code that has a list instance can expand the
 * same rows with it as X to reach the call in the last column. Both tables end in largely the same
 * instance methods, and the AtMap names exist only on the caller's side. Results come back through
 * the delegate, which is set and removed by rows of the same tables.
 */
#pragma once
// The nearby-message operations that screens reach through the logic facade
// (the hall's list and, under names with AtMap, the map's layer), and the
// delegate that hears how they went.

#include <cstdint>
#include <memory>
#include <vector>

#include "logic/NRLogicOperations.h"
#include "pf/core/Value.h"
#include "pf/geo/Location.h"

class NRDataGpsInfo;
class NRDataMsgRecord;

// All four callbacks are pure, so an implementer has to define each one, even those it has no use
// for.
class NRAroundMsgManagerDelegate {
 public:
  virtual ~NRAroundMsgManagerDelegate() = default;
  // The height in points of a just-posted message put on top.
  virtual void dataSourceNeedReload(std::int32_t height) = 0;
  virtual void aroundMsgGetMoreSucceed(std::int32_t count, bool hasMore) = 0;
  // The lower-case "msg" is part of the name: an override spelled like its neighbours would be a
  // different method and leave the class abstract.
  virtual void aroundmsgGetFailed(std::int32_t code) = 0;
  // Takes the same parameters as aroundMsgGetMoreSucceed, so the compiler can't notice if the two
  // are swapped.
  virtual void aroundMsgRefreshSucceed(std::int32_t count, bool hasMore) = 0;
};

using NRAroundMsgDelegateRef = std::shared_ptr<NRAroundMsgManagerDelegate>;
using NRAroundMsgList = std::vector<std::shared_ptr<NRDataMsgRecord>>;

// (result, operation, parameters, call on the list instance X)
#define NR_AROUND_MSG_MANAGER_PROTOCOL(OP, X)                                                                 \
  OP(void, aroundMsgCancel, (), X->aroundMsgCancel())                                                         \
  OP(void, aroundMsgGetMore, (), X->aroundMsgGetMore())                                                       \
  OP(void, aroundMsgGetMsgWithLBSData, (const pf::core::Bytes& lbsData), X->aroundMsgGetMsgWithLBSData(lbsData)) \
  OP(NRAroundMsgList, aroundMsgGetMsgList, (), X->aroundMsgGetMsgList())                                      \
  OP(std::shared_ptr<NRDataGpsInfo>, aroundMsgGetGpsInfo, (), X->aroundMsgGetGpsInfo())                       \
  OP(void, aroundMsgClearCache, (), X->aroundMsgClearCache())                                                 \
  OP(void, aroundMsgRemoveDelegate, (), X->aroundMsgRemoveDelegate())                                         \
  OP(void, aroundMsgSetDelegate, (const NRAroundMsgDelegateRef& delegate), X->aroundMsgSetDelegate(delegate))

// (result, operation, parameters, call on the map instance X)
#define NR_AROUND_MSG_AT_MAP_MANAGER_PROTOCOL(OP, X)                                                          \
  OP(std::shared_ptr<NRDataGpsInfo>, aroundMsgAtMapGetGpsInfo, (), X->aroundMsgGetGpsInfo())                  \
  OP(NRAroundMsgList, aroundMsgAtMapGetMsgList, (), X->aroundMsgGetMsgList())                                 \
  OP(void, aroundMsgAtMapCancelRefresh, (), X->aroundMsgCancel())                                             \
  OP(void, aroundMsgAtMapRefreshWithLBSData, (const pf::core::Bytes& lbsData),                                \
     X->aroundMsgGetMsgWithLBSData(lbsData))                                                                  \
  OP(void, aroundMsgAtMapRefreshPicsWithMarsCoordinate, (const pf::geo::Coordinate& coordinate),              \
     X->aroundMsgGetPicsWithMarsCoordinate(coordinate))                                                       \
  OP(void, aroundMsgAtMapRefreshWithMarsCoordinate, (const pf::geo::Coordinate& coordinate),                  \
     X->aroundMsgGetMsgWithMarsCoordinate(coordinate))                                                        \
  OP(void, aroundMsgAtMapClearCache, (), X->aroundMsgClearCache())                                            \
  OP(void, aroundMsgAtMapRemoveDelegate, (), X->aroundMsgRemoveDelegate())                                    \
  OP(void, aroundMsgAtMapSetDelegate, (const NRAroundMsgDelegateRef& delegate), X->aroundMsgSetDelegate(delegate))

class NRAroundMsgManagerProtocol {
 public:
  virtual ~NRAroundMsgManagerProtocol() = default;
  // The ~ only fills the place of X. It is no object, so an expansion here can use the result,
  // name and parameters of a row but must drop its call.
  NR_AROUND_MSG_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};

class NRAroundMsgAtMapManagerProtocol {
 public:
  virtual ~NRAroundMsgAtMapManagerProtocol() = default;
  // Names differ from the calls they lead to: aroundMsgAtMapCancelRefresh is the member here,
  // while its row calls aroundMsgCancel on the instance.
  NR_AROUND_MSG_AT_MAP_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
