#pragma once
// Unique identifiers.

#include <string>

namespace pf::core {

// A random (version 4) UUID in upper-case text form:
// "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX" (36 characters, Y one of 8 9 A B).
std::string makeUuidString();

}  // namespace pf::core
