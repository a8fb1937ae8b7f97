#pragma once
// The head of an HTTP reply, as delivered before its body.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pf/net/URLRequest.h"

namespace pf::net {

struct URLResponse {
  // The URL that answered (the last one when redirects were followed).
  std::string url;
  int statusCode = 0;
  HeaderFields headerFields;
  // The announced body length; -1 when the reply does not announce one.
  std::int64_t expectedContentLength = -1;

  std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
};

}  // namespace pf::net
