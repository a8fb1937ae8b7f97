/*
 * Finds a response header by name whatever its case, giving the first match or nullopt.
 */
#include "pf/net/URLResponse.h"

#include "src/Ascii.h"

namespace pf::net {

std::optional<std::string> URLResponse::valueForHTTPHeaderField(std::string_view field) const {
  for (auto& [name, value] : headerFields)
    if (detail::equalsIgnoringCase(name, field)) return value;
  return std::nullopt;
}

}  // namespace pf::net
