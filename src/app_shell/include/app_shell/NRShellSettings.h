#pragma once
// Settings of the app shell that have built-in values: the register page's
// address, the official account's user name, and the hosts of the service
// to which the session id may be sent. Each is read from the settings
// store's user defaults on every call, so a deployment can change it; the
// built-in value stands when nothing is stored.

#include <optional>
#include <string>
#include <vector>

class NRShellSettings {
 public:
  static constexpr const char* kRegisterUrlKey = "KeyForRegisterPageUrl";
  static constexpr const char* kOfficialAccountKey = "KeyForOfficialAccountName";
  static constexpr const char* kSessionIdHostsKey = "KeyForSessionIdHosts";
  static constexpr const char* kDefaultRegisterUrl = "https://reg.pelto.example/pad/register";
  static constexpr const char* kDefaultOfficialAccount = "pelto_ipad";
  static constexpr const char* kDefaultSessionIdHost = "pelto.example";

  static std::string registerUrl();
  static std::string officialAccountName();
  // Host names; a URL's host matches one when equal to it or below it
  // ("m.pelto.example" matches "pelto.example"), compared without case.
  static std::vector<std::string> sessionIdHosts();
  // True for an https address whose host is on the allow-list.
  static bool mayCarrySessionId(const std::string& url);
};
