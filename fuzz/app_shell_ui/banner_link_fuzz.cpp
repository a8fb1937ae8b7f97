// Banner and push links come from the server: any text is split into a
// module and its parameters without a fault. A link of another scheme or
// without a module gives nothing; the module and the parameter names are in
// lower case; a parameter's value is well-formed text with its escapes
// decoded; without a session the address is left as it is.
//
// Input: the link.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"
#include "pf/core/Unicode.h"

using nrfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string link(reinterpret_cast<const char*>(data), size);
  auto router = NRPushBannerInsideJumpViewController::sharedInstance();
  const auto parsed = router->parsePushBannerUrl(link);
  if (parsed) {
    check(!parsed->module.empty() && nrfuzz::noUpperCase(parsed->module), "a module empty or not in lower case");
    check(link.size() > 3 && link.find("://") != std::string::npos, "a module without a scheme");
    if (parsed->params)
      for (const auto& [name, value] : *parsed->params) {
        check(nrfuzz::noUpperCase(name), "a parameter name not in lower case");
        check(value.find('%') == std::string::npos || link.find("%25") != std::string::npos,
              "an escape left in a value");
        check(pf::core::isValidUtf8(value), "a value that is not well-formed UTF-8");
      }
  }
  const auto query = link.substr(link.find('?') == std::string::npos ? 0 : link.find('?') + 1);
  if (const auto web = NRPushBannerInsideJumpViewController::parseWebParameters(query)) {
    for (const auto& [name, value] : *web) check(name == "url" || nrfuzz::noUpperCase(name), "a web parameter not in lower case");
  }
  const bool webAddress = NRPushBannerInsideJumpViewController::isWebAddress(link);
  check(NRPushBannerInsideJumpViewController::withSessionId(link, true) == link, "a session id added without one");
  check(!webAddress || link.size() >= 7, "a web address too short");
  return 0;
}
