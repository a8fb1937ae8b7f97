// Addresses of pages and links come from outside: any text splits into its
// parts; an address resolved against an absolute base, and resolved again,
// resolves to itself from then on; a file address's path holds no NUL; only http and https
// count as web addresses.
//
// Input: one byte for the split, then the base of that many bytes and the
// reference.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "src/WebUrl.h"

using nrfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t split = std::min<std::size_t>(data[0], size - 1);
  const std::string base(reinterpret_cast<const char*>(data + 1), split);
  const std::string reference(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);

  for (const std::string& text : {base, reference}) {
    const pf::web::WebUrl url = pf::web::WebUrl::parse(text);
    check(nrfuzz::noUpperCase(url.scheme), "a scheme not in lower case");
    check(pf::web::urlScheme(text) == url.scheme || url.scheme.empty() || pf::web::urlScheme(text).empty(),
          "two readings of the scheme");
    (void)url.toString();
    if (const auto path = pf::web::fileUrlPath(text)) check(path->find('\0') == std::string::npos, "NUL in a path");
    const bool web = pf::web::isWebScheme(text);
    const std::string scheme = pf::web::urlScheme(text);
    check(web == (scheme == "http" || scheme == "https"), "a web address of another scheme");
  }

  // A reference without a path keeps the base's path as it is (dot segments
  // included); resolved once more, as an address of its own, its dot segments
  // go, and from then on it stays.
  const std::string resolved = pf::web::resolveUrl(base, pf::web::resolveUrl(base, reference));
  if (pf::web::WebUrl::parse(base).isAbsolute() && pf::web::WebUrl::parse(resolved).isAbsolute()) {
    check(pf::web::resolveUrl(base, resolved) == resolved, "resolving a resolved address changes it");
  }
  return 0;
}
