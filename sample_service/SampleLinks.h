#pragma once
// Web addresses in what users post become the service's short links, as the
// real service does: the client shows only the service's short links as
// links, so an address typed into a post reaches readers as one.

#include <functional>
#include <string>

namespace sample {

// The service's short-link prefix, the one the client is built with.
inline constexpr const char* kShortLinkPrefix = "http://pelto.example/";

// `text` with every "http://" or "https://" address (scheme without regard to
// case) replaced by kShortLinkPrefix and the code `codeFor` gives for it.
// An address runs over the characters a URL may hold and ends before white
// space, any other character and sentence punctuation at its end. Short links
// of the service stay as they are.
std::string shortenAddresses(const std::string& text, const std::function<std::string(const std::string&)>& codeFor);

}  // namespace sample
