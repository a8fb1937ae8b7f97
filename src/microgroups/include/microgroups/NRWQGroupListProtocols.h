/*
 * Declares the calls and the answer callbacks of three micro-group managers, with no logic of its
 * own. Each manager's operations are written once as rows of a macro; an interface class expands
 * the rows here, and the manager classes expand the same rows again with another OP to declare
 * their overrides. A caller registers a delegate, starts a request and gets back a handler token,
 * then is told through the delegate. Apart from the single-group record, the callbacks bring only
 * paging values or an error code, so the delegate reads the data back through the manager's
 * getters.
 */
#pragma once
// The group list, group information and member list managers as the logic
// facade offers them, and the delegates that hear their answers. Every
// delegate operation has an empty default; failure codes are never 0.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"

// Forward declarations are enough because these types are used here only through shared_ptr; code
// that looks inside a record needs its full header.
class NRDataSimpleAccount;
class NRDataWQDtl;
class NRDataWQSmpInf;
class NRHandlerBase;

using NRWQGroupList = std::vector<std::shared_ptr<NRDataWQSmpInf>>;
using NRWQGroupInfoList = std::vector<std::shared_ptr<NRDataWQDtl>>;
using NRWQMemberList = NRList<std::shared_ptr<NRDataSimpleAccount>>;

// The manager keeps its delegate as a weak_ptr, so the screen must stay owned elsewhere;
// registering does not keep it alive.
class NRWQGroupListManagerDelegate {
 public:
  virtual ~NRWQGroupListManagerDelegate() = default;
  // Answers a refresh, while the next callback answers a get-more; the list itself is read with
  // wqGroupListManagerGetGroupList.
  virtual void wqGroupListManagerDidRefreshGroupList(std::int8_t hasNext) {}
  virtual void wqGroupListManagerDidGetMoreGroupList(std::int8_t hasNext) {}
  virtual void wqGroupListManagerRequestFailedWithErrCode(std::int32_t errCode) {}
};

class NRWQGroupInfoManagerDelegate {
 public:
  virtual ~NRWQGroupInfoManagerDelegate() = default;
  // An answer with exactly one group goes here, and only here, when the
  // delegate takes it (respondsToDidGetGroupInfoRecord answers true).
  virtual void wqGroupInfoManagerDidGetGroupInfo(const std::shared_ptr<NRDataWQDtl>& info) {}
  // A delegate that overrides the record form must override this too: with the default false, an
  // answer with one group arrives through the form without arguments.
  virtual bool respondsToDidGetGroupInfoRecord() const { return false; }
  // The held list and table were filled.
  virtual void wqGroupInfoManagerDidGetGroupInfo() {}
  virtual void wqGroupInfoManagerRequestFailedWithErrCode(std::int32_t errCode) {}
};

// The callbacks carry no group id, so one object registered for two groups cannot tell which of
// them answered.
class NRWQGroupMemberManagerDelegate {
 public:
  virtual ~NRWQGroupMemberManagerDelegate() = default;
  virtual void wqGroupMemberManagerDidRefresh(std::int8_t hasNext, std::int32_t total) {}
  virtual void wqGroupMemberManagerDidGetMore(std::int8_t hasNext, std::int32_t total) {}
  virtual void wqGroupMemberManagerRequestFailedWithErrCode(std::int32_t errCode) {}
};

using NRWQGroupListDelegateRef = std::shared_ptr<NRWQGroupListManagerDelegate>;
using NRWQGroupInfoDelegateRef = std::shared_ptr<NRWQGroupInfoManagerDelegate>;
using NRWQGroupMemberDelegateRef = std::shared_ptr<NRWQGroupMemberManagerDelegate>;

// Each row is OP(return type, name, parenthesized parameters, forwarding call), where X is the
// object the call goes to. The parentheses keep commas between parameters from splitting the
// macro's arguments; a return type with a bare comma would need an alias. Every row but the last
// ends in a backslash, and a // comment inside would swallow the rows after it.
#define NR_WQ_GROUP_LIST_MANAGER_PROTOCOL(OP, X)                                                                  \
  OP(void, wqGroupListManagerSetDelegate, (const NRWQGroupListDelegateRef& delegate),                             \
     X->wqGroupListManagerSetDelegate(delegate))                                                                  \
  OP(void, wqGroupListManagerRemoveDelegate, (const NRWQGroupListDelegateRef& delegate),                          \
     X->wqGroupListManagerRemoveDelegate(delegate))                                                               \
  OP(std::shared_ptr<NRHandlerBase>, wqGroupListManagerRefreshGroupList, (), X->wqGroupListManagerRefreshGroupList()) \
  OP(std::shared_ptr<NRHandlerBase>, wqGroupListManagerGetMoreGroupList, (), X->wqGroupListManagerGetMoreGroupList()) \
  OP(NRWQGroupList, wqGroupListManagerGetGroupList, (), X->wqGroupListManagerGetGroupList())                      \
  OP(void, wqGroupListManagerSaveGroupListToCache, (const NRList<std::shared_ptr<NRDataWQSmpInf>>& groups),       \
     X->wqGroupListManagerSaveGroupListToCache(groups))                                                           \
  OP(NRList<std::shared_ptr<NRDataWQSmpInf>>, wqGroupListManagerLoadGroupListFromCache, (),                       \
     X->wqGroupListManagerLoadGroupListFromCache())

// Ids wanted together belong in one wqGroupInfoManagerRequestGroupInfos call, since each request
// empties what is held: asking for 7 and then for 9 cannot leave both, asking for {7, 9} can.
#define NR_WQ_GROUP_INFO_MANAGER_PROTOCOL(OP, X)                                                                  \
  OP(void, wqGroupInfoManagerAddDelegate, (const NRWQGroupInfoDelegateRef& delegate),                             \
     X->wqGroupInfoManagerAddDelegate(delegate))                                                                  \
  OP(void, wqGroupInfoManagerRemoveDelegate, (const NRWQGroupInfoDelegateRef& delegate),                          \
     X->wqGroupInfoManagerRemoveDelegate(delegate))                                                               \
  OP(std::shared_ptr<NRHandlerBase>, wqGroupInfoManagerRequestGroupInfos, (const std::vector<std::int64_t>& wqIds), \
     X->wqGroupInfoManagerRequestGroupInfos(wqIds))                                                               \
  OP(std::shared_ptr<NRHandlerBase>, wqGroupInfoManagerRequestGroupInfo, (std::int64_t wqId),                     \
     X->wqGroupInfoManagerRequestGroupInfo(wqId))                                                                 \
  OP(NRWQGroupInfoList, wqGroupInfoManagerGetGroupInfoList, (), X->wqGroupInfoManagerGetGroupInfoList())

// Delegates are kept per group, so removal must name the same wqId as the registration. Register
// before refreshing, because a group has a record only while a screen of it is registered.
#define NR_WQ_GROUP_MEMBER_MANAGER_PROTOCOL(OP, X)                                                                \
  OP(void, wqGroupMemberManagerAddDelegate, (const NRWQGroupMemberDelegateRef& delegate, std::int64_t wqId),      \
     X->wqGroupMemberManagerAddDelegate(delegate, wqId))                                                          \
  OP(void, wqGroupMemberManagerRemoveDelegate, (const NRWQGroupMemberDelegateRef& delegate, std::int64_t wqId),   \
     X->wqGroupMemberManagerRemoveDelegate(delegate, wqId))                                                       \
  OP(NRWQMemberList, wqGroupMemberManagerGetMemberList, (std::int64_t wqId), X->wqGroupMemberManagerGetMemberList(wqId)) \
  OP(std::shared_ptr<NRHandlerBase>, wqGroupMemberManagerRefresh, (std::int64_t wqId, std::int32_t type),         \
     X->wqGroupMemberManagerRefresh(wqId, type))                                                                  \
  OP(std::shared_ptr<NRHandlerBase>, wqGroupMemberManagerGetMore, (std::int64_t wqId, std::int32_t type),         \
     X->wqGroupMemberManagerGetMore(wqId, type))                                                                  \
  OP(void, wqGroupMemberManagerClearData, (), X->wqGroupMemberManagerClearData())

// Callers can depend on this interface without the manager's header. A row added to the macro also
// becomes a declaration in NRWQGroupListManager, which then has to define it.
class NRWQGroupListManagerProtocol {
 public:
  virtual ~NRWQGroupListManagerProtocol() = default;
  // The ~ is a placeholder for X: no object exists to forward to, so the OP given here must ignore
  // the forwarding call.
  NR_WQ_GROUP_LIST_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};

class NRWQGroupInfoManagerProtocol {
 public:
  virtual ~NRWQGroupInfoManagerProtocol() = default;
  NR_WQ_GROUP_INFO_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};

class NRWQGroupMemberManagerProtocol {
 public:
  // Virtual, so that a manager destroyed through a pointer to this interface runs its own
  // destructor.
  virtual ~NRWQGroupMemberManagerProtocol() = default;
  NR_WQ_GROUP_MEMBER_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
