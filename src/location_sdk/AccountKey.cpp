/*
 * Derives a key from an account: the password's MD5, in the form dataString gives it, follows the
 * user name, and the joined bytes are hashed with MD5 again.
 */
#include "location_sdk/AccountKey.h"

#include <string>

namespace zlbs {

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

TeaKey deriveTeaKey(std::string_view usrName, std::string_view password) {
  std::string material(usrName);
  material += EntryptManager::dataString(EntryptManager::md5Data(bytesOf(password)));
  return EntryptManager::md5Data(bytesOf(material));
}

}  // namespace zlbs
