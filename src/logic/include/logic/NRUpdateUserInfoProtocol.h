#pragma once
// Changing the signed-in user's own profile (self-introduction and head
// picture), as screens reach it through the logic facade, and the delegate
// that hears every outcome.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"

class NRDataAccount;

// Every operation is optional (the default does nothing). Codes are never 0
// (-10005 when nothing says what failed).
class NRUpdateUserInfoDelegate {
 public:
  virtual ~NRUpdateUserInfoDelegate() = default;
  // Transport and classified failures, and requests a cancel-all ended.
  virtual void updateUserInfoSystemError(std::int32_t commonErrorType) {}
  // Server refusals, and replies without the expected content.
  virtual void updateUserInfoFailed(std::int32_t ret) {}
  virtual void updateUserInfoSucceed(const std::shared_ptr<NRDataAccount>& account) {}
};

using NRUpdateUserInfoDelegateRef = std::shared_ptr<NRUpdateUserInfoDelegate>;

// (result, operation, parameters, call on the manager X)
#define NR_UPDATE_USER_INFO_PROTOCOL(OP, X)                                                                   \
  OP(void, modifyUserSummary, (const NROptString& summary), X->modifyUserSummary(summary))                    \
  OP(void, modifyUserAvatar, (const NRBytes& picture), X->modifyUserAvatar(picture))                          \
  OP(void, updateUserInfoSetAccount, (const std::shared_ptr<NRDataAccount>& account), X->setAccount(account)) \
  OP(void, updateUserInfoSetDelegate, (const NRUpdateUserInfoDelegateRef& delegate), X->setDelegate(delegate))

class NRUpdateUserInfoProtocol {
 public:
  virtual ~NRUpdateUserInfoProtocol() = default;
  NR_UPDATE_USER_INFO_PROTOCOL(NR_LOGIC_PURE, ~)
};
