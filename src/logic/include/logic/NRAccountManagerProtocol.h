#pragma once
// The account record of a profile page, as screens reach it through the
// logic facade, and the delegate that hears it.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"
#include "pf/core/Object.h"

class NRDataAccount;

// Both operations are called on every delegate registered for the account
// (upper-cased id in `accountId`), whoever asked.
class NRAccountManagerReportDeleage {
 public:
  virtual ~NRAccountManagerReportDeleage() = default;
  virtual void accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account,
                                           const std::string& accountId) {}
  // `errCode` says what failed and is never 0 (-10005 when nothing says).
  virtual void accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>& account,
                                                 const std::string& accountId, std::int32_t errCode) {}
};

// (result, operation, parameters, call on the manager X)
#define NR_ACCOUNT_MANAGER_PROTOCOL(OP, X)                                                                    \
  OP(void, accountManagerRemoveDelegate, (const pf::core::ObjectRef& delegate, const NROptString& accountId), \
     X->accountManagerRemoveDelegate(delegate, accountId))                                                    \
  OP(void, accountManagerAddDelegate, (const pf::core::ObjectRef& delegate, const NROptString& accountId),    \
     X->accountManagerAddDelegate(delegate, accountId))                                                       \
  OP(void, accountManagerRefreshAccount, (const NROptString& accountId), X->accountManagerRefreshAccount(accountId))

class NRAccountManagerProtocol {
 public:
  virtual ~NRAccountManagerProtocol() = default;
  NR_ACCOUNT_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
