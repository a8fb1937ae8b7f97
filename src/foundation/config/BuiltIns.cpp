// The client's built-in values. Each is a setting: a value stored under the
// same key in the user defaults takes its place (a loopback or staging
// service is reached that way), the table below gives the shipped default.

#include <string_view>

#include "config/ConfigKeys.h"
#include "pf/core/UserDefaults.h"

namespace nr_config {
namespace {

struct TextDefault {
  std::string_view key;
  std::string_view value;
};

constexpr TextDefault kCommandHost{"NRCommandServerHost", "api.microblog.example"};
constexpr TextDefault kUploadHost{"NRUploadServerHost", "upload.microblog.example"};
constexpr TextDefault kCommandPath{"NRCommandServerPath", "brisel_microblog/api"};
constexpr TextDefault kUploadPath{"NRUploadServerPath", "fileupload_brisel/api"};
constexpr TextDefault kQuaFormat{"NRClientIdentityFormat",
                                 "ZRVA_280/010098&NA/010098&IPH&NA&%s_OS%@&%@&NA&V3"};

constexpr std::string_view kFallbackKey = "NRFallbackCommandAddresses";
constexpr std::string_view kFallbackDefaults[4] = {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4"};

std::string text(const pf::core::UserDefaults& defaults, const TextDefault& d) {
  auto stored = defaults.stringForKey(d.key);
  if (stored && !stored->empty()) return *stored;
  return std::string(d.value);
}

// Four dotted addresses from the setting when it holds exactly four valid
// ones; else the defaults, which are the shipped service's: a service chosen
// through the host setting (a loopback or staging one) has none, so that its
// fail-over steps 1 to 4 stay on its own host (the domain name's URL) rather
// than park every command on addresses where nothing of it answers and a
// connect may hang until the time-out.
std::vector<std::uint32_t> fallbackAddresses(const pf::core::UserDefaults& defaults, std::string_view commandHost) {
  std::vector<std::uint32_t> out;
  if (auto stored = defaults.arrayForKey(kFallbackKey); stored && stored->size() == 4) {
    for (const auto& v : *stored) {
      const std::string* s = v.string();
      auto a = s ? NRAddressFromDotted(*s) : std::nullopt;
      if (!a) break;
      out.push_back(*a);
    }
    if (out.size() == 4) return out;
    out.clear();
  }
  if (commandHost != kCommandHost.value) return out;
  for (auto d : kFallbackDefaults) out.push_back(*NRAddressFromDotted(std::string(d)));
  return out;
}

}  // namespace

BuiltIns loadBuiltIns(const pf::core::UserDefaults& defaults) {
  BuiltIns b;
  b.commandHost = text(defaults, kCommandHost);
  b.uploadHost = text(defaults, kUploadHost);
  b.commandPath = text(defaults, kCommandPath);
  b.uploadPath = text(defaults, kUploadPath);
  b.fallbackAddresses = fallbackAddresses(defaults, b.commandHost);
  b.quaFormat = text(defaults, kQuaFormat);
  return b;
}

}  // namespace nr_config
