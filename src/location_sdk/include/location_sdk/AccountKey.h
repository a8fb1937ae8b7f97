#pragma once
// The cipher key of a location-service account: the MD5 digest of the
// account name's UTF-8 bytes followed by the 32 upper-case hexadecimal digits
// of the MD5 digest of the password's UTF-8 bytes. The key exists only at run
// time and is never stored or logged.

#include <string_view>

#include "location_sdk/EntryptManager.h"

namespace zlbs {

TeaKey deriveTeaKey(std::string_view usrName, std::string_view password);

}  // namespace zlbs
