#include "app_shell/UIDeviceCustomUDID.h"

#include "pf/core/Identifiers.h"
#include "pf/core/SecretStore.h"

std::string UIDeviceCustomUDID::udidWithinKeychain() { return udidWithinKeychain(*pf::core::SecretStore::shared()); }

std::string UIDeviceCustomUDID::udidWithinKeychain(pf::core::SecretStore& store) {
  if (auto stored = store.stringFor(kService, kAccount); stored && !stored->empty()) return *stored;
  std::string udid = pf::core::makeUuidString();
  store.setString(kService, kAccount, udid);  // a failure leaves the id unstored, as the caller expects
  return udid;
}
