#pragma once
// The device id: an upper-case UUID (36 characters with hyphens) made once
// and kept in the secret store as the item of the account "udid3" under the
// application's own service name; it is sent in the client description
// after login.

#include <string>

namespace pf::core {
class SecretStore;
}

class UIDeviceCustomUDID {
 public:
  static constexpr const char* kService = "local.microblog.pad.device";
  static constexpr const char* kAccount = "udid3";

  // The stored id, or a new one stored now (in the shared secret store). A
  // failure to store is ignored: the new id is still returned.
  static std::string udidWithinKeychain();
  static std::string udidWithinKeychain(pf::core::SecretStore& store);
};
