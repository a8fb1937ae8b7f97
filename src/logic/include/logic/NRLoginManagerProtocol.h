#pragma once
// The sign-in operations that screens reach through the logic facade, and
// the delegate that hears their outcome.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/DataModel.h"
#include "logic/NRLogicOperations.h"

class NRLoginResponse;

// Told of a sign-in's outcome. Every operation is optional (the default does
// nothing). The screen that started an attempt (the main delegate) hears
// every outcome; listeners hear only of success.
class NRLoginManagerDelegate {
 public:
  virtual ~NRLoginManagerDelegate() = default;
  virtual void loginManagerLoginDidSuccess() {}
  // The server asks for a picture verification code; hand the reply to the
  // verification-code manager.
  virtual void loginManagerLoginNeedVerify(const std::shared_ptr<NRLoginResponse>& response) {}
  virtual void loginManagerLoginDidCommonError(std::int32_t commonErrorType) {}
  virtual void loginManagerLoginDidFailed(std::int32_t ret, std::int32_t regionError) {}
  virtual void loginManagerLoginRetInvalidParameter() {}
};

using NRLoginDelegateRef = std::shared_ptr<NRLoginManagerDelegate>;

// (result, operation, parameters, call on the manager X)
#define NR_LOGIN_MANAGER_PROTOCOL(OP, X)                                                               \
  OP(void, AutoLoginUsingAccountFromOldVer, (), X->AutoLoginUsingAccountFromOldVer())                  \
  OP(void, LoginUsingAccountFromOldVersion, (const std::string& account, const NROptString& md5Pwd),   \
     X->LoginUsingAccountFromOldVersion(account, md5Pwd))                                              \
  OP(void, LoginManagerSetLoginDelegate, (const NRLoginDelegateRef& delegate),                         \
     X->LoginManagerSetLoginDelegate(delegate))                                                        \
  OP(void, LoginManagerRemoveDelegate, (const NRLoginDelegateRef& delegate),                           \
     X->LoginManagerRemoveDelegate(delegate))                                                          \
  OP(void, LoginManagerAddDelegate, (const NRLoginDelegateRef& delegate), X->LoginManagerAddDelegate(delegate)) \
  OP(void, LoginManagerVerifyDidSuccess, (), X->LoginManagerVerifyDidSuccess())                        \
  OP(void, LoginManagerSendRequest, (const std::string& account, const std::string& password),         \
     X->LoginManagerSendRequest(account, password))

class NRLoginManagerProtocol {
 public:
  virtual ~NRLoginManagerProtocol() = default;
  NR_LOGIN_MANAGER_PROTOCOL(NR_LOGIC_PURE, ~)
};
