#pragma once
// The operations of the followed and listened user lists of a profile page
// (the accounts that follow an account, the accounts it follows, and the
// follow and unfollow command), as screens reach them through the logic
// facade, and the delegates that hear their outcomes.
//
// Delegates are screens (pf::core::Object) that also implement the report
// interface of the list; they are never kept alive by the managers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"
#include "pf/core/Object.h"

class NRDataSimpleAccount;
class NRHandlerBase;

// Follow types of "followUser".
inline constexpr std::int32_t kNRFollowTypeFollow = 0;
inline constexpr std::int32_t kNRFollowTypeUnfollow = 1;

// Every operation is optional (the default does nothing). Account ids are
// upper-cased. A failed page is told with its code, never 0.
class NRFollowUserListManagerReportDelegate {
 public:
  virtual ~NRFollowUserListManagerReportDelegate() = default;
  // `errCode` says what failed and is never 0 (-10005 when nothing says).
  virtual void followManagerFailedFollowUser(const std::string& key, std::int32_t errCode) {}
  virtual void followManagerDidFollowUser(const std::string& accountId, std::int8_t followType, bool isSuccess) {}
  virtual void followManagerDidFollowUser(const std::string& accountId, bool isSuccess) {}
  virtual void followManagerDidFailedGetList(const std::string& accountId, std::int32_t errCode) {}
  virtual void followManagerDidLoadFollowList(bool hasNext, const std::string& accountId) {}
  virtual void followManagerDidRefreshFollowList(bool hasNext, const std::string& accountId) {}
};

class NRListenUserListManagerReportDelegate {
 public:
  virtual ~NRListenUserListManagerReportDelegate() = default;
  virtual void listenManagerDidFailedLoadListenList(const std::string& accountId, std::int32_t errCode) = 0;
  virtual void listenManagerDidLoadListenList(bool hasNext, const std::string& accountId) = 0;
  virtual void listenManagerDidRefreshListenList(bool hasNext, const std::string& accountId) = 0;
};

using NRUserListAccounts = std::vector<std::shared_ptr<NRDataSimpleAccount>>;
using NRRequestHandle = std::shared_ptr<NRHandlerBase>;

// (result, operation, parameters, call on the manager X)
#define NR_FOLLOW_USER_LIST_MANAGER_PROTOCOL(OP, X)                                                          \
  OP(void, followManagerRemoveDelegate, (const pf::core::ObjectRef& delegate, const NROptString& accountId), \
     X->followManagerRemoveDelegate(delegate, accountId))                                                    \
  OP(void, followManagerAddDelegate, (const pf::core::ObjectRef& delegate, const NROptString& accountId),    \
     X->followManagerAddDelegate(delegate, accountId))                                                       \
  OP(std::optional<NRUserListAccounts>, followManagerGetFollowList, (const NROptString& accountId),          \
     X->followManagerGetFollowList(accountId))                                                               \
  OP(NRRequestHandle, followManagerLoadFollowList, (const NROptString& accountId),                           \
     X->followManagerLoadFollowList(accountId))                                                              \
  OP(NRRequestHandle, followManagerRefreshFollowList, (const NROptString& accountId),                        \
     X->followManagerRefreshFollowList(accountId))                                                           \
  OP(void, followManagerSetCurrentAccountId, (const NROptString& accountId),                                 \
     X->followManagerSetCurrentAccountId(accountId))                                                         \
  OP(NRRequestHandle, followManagerRequestFollowUser,                                                        \
     (std::int32_t followType, const std::shared_ptr<NRDataSimpleAccount>& account),                         \
     X->followManagerRequestFollowUser(followType, account))

#define NR_LISTEN_USER_LIST_MANAGER_PROTOCOL(OP, X)                                                          \
  OP(void, listenManagerRemoveDelegate, (const pf::core::ObjectRef& delegate, const NROptString& accountId), \
     X->listenManagerRemoveDelegate(delegate, accountId))                                                    \
  OP(void, listenManagerAddDelegate, (const pf::core::ObjectRef& delegate, const NROptString& accountId),    \
     X->listenManagerAddDelegate(delegate, accountId))                                                       \
  OP(std::optional<NRUserListAccounts>, listenManagerGetListenList, (const NROptString& accountId),          \
     X->listenManagerGetListenList(accountId))                                                               \
  OP(NRRequestHandle, listenManagerLoadListenList, (const NROptString& accountId),                           \
     X->listenManagerLoadListenList(accountId))                                                              \
  OP(NRRequestHandle, listenManagerRefreshListenList, (const NROptString& accountId),                        \
     X->listenManagerRefreshListenList(accountId))

class NRFollowUserListManagerProtocol {
 public:
  virtual ~NRFollowUserListManagerProtocol() = default;
  NR_FOLLOW_USER_LIST_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};

class NRListenUserListManagerProtocol {
 public:
  virtual ~NRListenUserListManagerProtocol() = default;
  NR_LISTEN_USER_LIST_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
