#pragma once
// Page text in the character set its reply or its own <meta> names, turned
// into UTF-8 for the engine.

#include <string>
#include <string_view>

#include "pf/core/Value.h"

namespace pf::web {

// The charset parameter of a Content-Type value, lower case (empty when none).
std::string charsetOfContentType(std::string_view contentType);
// The charset a page names in a <meta> near its start (empty when none).
std::string charsetOfMeta(const pf::core::Bytes& body);
// The body as UTF-8: converted from `charset` (UTF-8 when empty or unknown);
// bytes that do not decode become U+FFFD.
std::string decodeText(const pf::core::Bytes& body, const std::string& charset);

}  // namespace pf::web
