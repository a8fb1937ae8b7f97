/*
 * Reads shell settings from the stored defaults, with built-in values as fallback, and decides
 * from the host list whether a URL may carry the session id. Each call reads the defaults again,
 * so a changed setting takes effect at once.
 */
#include "app_shell/NRShellSettings.h"

#include <algorithm>
#include <cctype>

#include "foundation/NRConfig.h"
#include "pf/core/UserDefaults.h"

namespace {

// An empty stored string counts as unset, so callers fall back to their default.
std::optional<std::string> storedString(const char* key) {
  auto config = NRConfig::sharedInstance();
  if (!config || !config->defaults()) return std::nullopt;
  auto value = config->defaults()->stringForKey(key);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::string NRShellSettings::registerUrl() { return storedString(kRegisterUrlKey).value_or(kDefaultRegisterUrl); }

std::string NRShellSettings::officialAccountName() {
  return storedString(kOfficialAccountKey).value_or(kDefaultOfficialAccount);
}

// The default host applies only when no array is stored. A stored array without usable strings
// gives an empty list, and then no URL passes mayCarrySessionId.
std::vector<std::string> NRShellSettings::sessionIdHosts() {
  auto config = NRConfig::sharedInstance();
  if (config && config->defaults()) {
    if (auto array = config->defaults()->arrayForKey(kSessionIdHostsKey)) {
      std::vector<std::string> hosts;
      for (const auto& v : *array) {
        if (const auto* s = v.string(); s && !s->empty()) hosts.push_back(lower(*s));
      }
      return hosts;
    }
  }
  return {kDefaultSessionIdHost};
}

bool NRShellSettings::mayCarrySessionId(const std::string& url) {
  const std::string scheme = "https://";
  if (url.size() <= scheme.size() || lower(url.substr(0, scheme.size())) != scheme) return false;
  std::string rest = url.substr(scheme.size());
  const auto end = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, end);
  if (authority.find('@') != std::string::npos) return false;  // no user part: it hides the real host
  std::string host = lower(authority.substr(0, authority.find(':')));
  if (host.empty()) return false;
  for (const auto& allowed : sessionIdHosts()) {
    if (host == allowed) return true;
    // Accepts subdomains only at a dot boundary: with "host" allowed, "x.host" passes because
    // index 6 - 4 - 1 = 1 is a dot, while "myhost" has a "y" there and is refused.
    if (host.size() > allowed.size() + 1 && host.compare(host.size() - allowed.size(), allowed.size(), allowed) == 0 &&
        host[host.size() - allowed.size() - 1] == '.')
      return true;
  }
  return false;
}
