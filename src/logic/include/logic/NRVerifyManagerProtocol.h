#pragma once
// The picture verification-code operations that screens reach through the
// logic facade, and the delegate that hears their outcome.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"

class NRLoginResponse;

// Told of a verification's outcome. Every operation is optional (the default
// does nothing). The delegate hears every outcome; listeners hear only of
// success.
class NRVerifyManagerDelegate {
 public:
  virtual ~NRVerifyManagerDelegate() = default;
  // The code was wrong (or a new picture was asked for): the new picture.
  virtual void verifyCodeError(const NROptBytes& picture) {}
  virtual void verifyManagerVerifyDidSuccess() {}
  virtual void verifyManagerVerifyDidFinish() {}
  virtual void verifyManagerVerifyDidCommonError(std::int32_t commonErrorType) {}
  virtual void verifyManagerVerifyDidFailed(std::int32_t ret) {}
  virtual void verifyManagerVerifyRetInvalidParameter() {}
};

using NRVerifyDelegateRef = std::shared_ptr<NRVerifyManagerDelegate>;

// The code that asks the server for another picture instead of checking one.
inline constexpr const char* kNRVerifyCodeRefresh = "refresh";

// (result, operation, parameters, call on the manager X)
#define NR_VERIFY_MANAGER_PROTOCOL(OP, X)                                                              \
  OP(void, verifyManagerRemoveDelegate, (const NRVerifyDelegateRef& delegate),                         \
     X->verifyManagerRemoveDelegate(delegate))                                                         \
  OP(void, verifyManagerAddDelegate, (const NRVerifyDelegateRef& delegate), X->verifyManagerAddDelegate(delegate)) \
  OP(void, verifyManagerSetDelegate, (const NRVerifyDelegateRef& delegate), X->verifyManagerSetDelegate(delegate)) \
  OP(void, verifyManagerSendVerifyCode, (const std::string& code), X->verifyManagerSendVerifyCode(code)) \
  OP(void, verifyManagerInitData, (const std::shared_ptr<NRLoginResponse>& response),                  \
     X->verifyManagerInitData(response))

class NRVerifyManagerProtocol {
 public:
  virtual ~NRVerifyManagerProtocol() = default;
  NR_VERIFY_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
