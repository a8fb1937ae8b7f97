/*
 * Declares each nearby-user operation once, in two macro lists whose entries hold the result,
 * name, parameters and forwarding call, and expands both lists here into abstract interfaces. The
 * map list only renames: its calls go to the same manager methods as the hall's, made on another
 * instance. A screen registers a delegate, starts a load or a removal, then reads the rows through
 * the get-list operation, because the delegate calls carry counts and flags but no rows.
 */
#pragma once
// The nearby-user operations that screens reach through the logic facade
// (the hall's list and, under names with AtMap, the map's layer), and the
// delegate that hears how they went.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/NRLogicOperations.h"
#include "pf/core/Value.h"
#include "pf/geo/Location.h"

// Declaring the names is enough for the shared_ptr types below; code that reads a record's fields
// has to include its full definition.
class NRDataGpsInfo;
class NRDataSimpleAccount;

// Every operation is optional (the default does nothing).
class NRGetSurroundingUserListManagerReportDelegate {
 public:
  // NRGetSurroundingUserListManager keeps its delegates as weak_ptr, so adding one does not keep
  // it alive: the screen must hold its own shared_ptr for as long as it wants calls.
  virtual ~NRGetSurroundingUserListManagerReportDelegate() = default;
  // Unlike the success call, this one names no account, so a screen that needs to know whose
  // removal failed must remember what it asked. A missing text is nullopt, which is distinct from
  // an empty string.
  virtual void SurroundingUserManagerRemoveLocationFailed(const std::optional<std::string>& errorString) {}
  virtual void SurroundingUserManagerDidRemoveLocation(const std::string& accountId) {}
  // Carries no page, so a failed first page and a failed next page look alike here; a screen that
  // shows them differently must remember which load it started.
  virtual void SurroundingUserManagerLoadFailed(std::int32_t code, const std::optional<std::string>& errorString) {}
  virtual void SurroundingUserManagerDidLoadNextPage(std::int32_t count, bool hasMore) {}
  // Separate from the next-page call so that a screen can replace its rows here and extend them
  // there. The map's loads are first-page loads too, as its interface offers no next page.
  virtual void SurroundingUserManagerDidLoadFirstPage(std::int32_t count, bool hasMore) {}
};

using NRSurroundingUserDelegateRef = std::shared_ptr<NRGetSurroundingUserListManagerReportDelegate>;
using NRSurroundingUserList = std::vector<std::shared_ptr<NRDataSimpleAccount>>;

// (result, operation, parameters, call on the list instance X)
#define NR_GET_SURROUNDING_USER_LIST_MANAGER_PROTOCOL(OP, X)                                                   \
  OP(void, SurroundingUserRemoveDelegate, (const NRSurroundingUserDelegateRef& delegate),                     \
     X->SurroundingUserRemoveDelegate(delegate))                                                               \
  OP(void, SurroundingUserAddDelegate, (const NRSurroundingUserDelegateRef& delegate),                        \
     X->SurroundingUserAddDelegate(delegate))                                                                  \
  OP(void, SurroundingUserCancelGetListRequest, (), X->SurroundingUserCancelGetListRequest())                  \
  OP(void, SurroundingUserCleanup, (), X->SurroundingUserCleanup())                                            \
  OP(NRSurroundingUserList, SurroundingUserGetList, (), X->SurroundingUserGetList())                           \
  OP(std::shared_ptr<NRDataGpsInfo>, SurroundingUserGetGpsInfo, (), X->SurroundingUserGetGpsInfo())            \
  OP(void, SurroundingUserRemoveLocation, (const std::string& accountId), X->SurroundingUserRemoveLocation(accountId)) \
  OP(void, SurroundingUserLoadNextPage, (), X->SurroundingUserLoadNextPage())                                  \
  OP(void, SurroundingUserLoadFirstPageWithLbsDataGender, (const pf::core::Bytes& lbsData, std::int32_t gender), \
     X->SurroundingUserLoadFirstPageWithLbsDataGender(lbsData, gender))

// (result, operation, parameters, call on the map instance X)
#define NR_GET_SURROUNDING_USER_AT_MAP_MANAGER_PROTOCOL(OP, X)                                                 \
  OP(void, SurroundingUserAtMapRemoveDelegate, (const NRSurroundingUserDelegateRef& delegate),                \
     X->SurroundingUserRemoveDelegate(delegate))                                                               \
  OP(void, SurroundingUserAtMapAddDelegate, (const NRSurroundingUserDelegateRef& delegate),                   \
     X->SurroundingUserAddDelegate(delegate))                                                                  \
  OP(void, SurroundingUserAtMapCancelRemoveLocationRequest, (), X->SurroundingUserCancelRemoveLocationRequest()) \
  OP(void, SurroundingUserAtMapCancelRefreshRequest, (), X->SurroundingUserCancelGetListRequest())             \
  OP(void, SurroundingUserAtMapCleanup, (), X->SurroundingUserCleanup())                                       \
  OP(NRSurroundingUserList, SurroundingUserAtMapGetList, (), X->SurroundingUserGetList())                      \
  OP(std::shared_ptr<NRDataGpsInfo>, SurroundingUserAtMapGetGpsInfo, (), X->SurroundingUserGetGpsInfo())       \
  OP(void, SurroundingUserAtMapRemoveLocation, (const std::string& accountId),                                \
     X->SurroundingUserRemoveLocation(accountId))                                                              \
  OP(void, SurroundingUserAtMapRefreshWithLbsDataGender, (const pf::core::Bytes& lbsData, std::int32_t gender), \
     X->SurroundingUserLoadFirstPageWithLbsDataGender(lbsData, gender))                                        \
  OP(void, SurroundingUserAtMapRefreshWithMarsCoordinateGender,                                               \
     (const pf::geo::Coordinate& coordinate, std::int32_t gender),                                             \
     X->SurroundingUserLoadFirstPageWithMarsCoordinateGender(coordinate, gender))

// Implementers expand the same list with NR_LOGIC_OVERRIDE, so an operation added to the macro
// reaches both sides together. The "~" fills the place of X, since a declaration has no instance
// to call. SurroundingUserGetList returns its vector by value: a list taken earlier does not grow
// with later pages, though its records are shared.
class NRGetSurroundingUserListManagerProtocol {
 public:
  virtual ~NRGetSurroundingUserListManagerProtocol() = default;
  NR_GET_SURROUNDING_USER_LIST_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};

// Two entries, the cancelling of a removal and the load by coordinate, call methods that the
// hall's interface lacks. X must therefore be an NRGetSurroundingUserListManager itself, not a
// pointer to NRGetSurroundingUserListManagerProtocol.
class NRGetSurroundingUserAtMapManagerProtocol {
 public:
  virtual ~NRGetSurroundingUserAtMapManagerProtocol() = default;
  NR_GET_SURROUNDING_USER_AT_MAP_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
