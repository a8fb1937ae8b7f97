/*
 * Reports machine, system name and release from uname, queried on each call; if uname fails, the
 * strings are empty.
 */
#include "pf/core/Device.h"

#include <sys/utsname.h>

namespace pf::core {

namespace {
utsname query() {
  utsname u{};
  if (::uname(&u) != 0) u = utsname{};
  return u;
}
}  // namespace

std::string Device::model() { return query().machine; }
std::string Device::systemName() { return query().sysname; }
std::string Device::systemVersion() { return query().release; }

}  // namespace pf::core
