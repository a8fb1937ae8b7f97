/*
 * Reads the service settings from the user defaults on each call, so a change takes effect with
 * the next request; a missing or empty value gives the built-in default.
 */
#include "music/MiniMusicConfig.h"

#include "pf/core/UserDefaults.h"

namespace {
std::string setting(const char* key, const char* fallback) {
  auto value = pf::core::UserDefaults::standardUserDefaults()->stringForKey(key);
  return value && !value->empty() ? *value : std::string(fallback);
}
}  // namespace

std::string MiniMusicConfig::serviceHost() { return setting(kHostKey, kDefaultHost); }
std::string MiniMusicConfig::clientKey() { return setting(kClientKeyKey, kDefaultClientKey); }
std::string MiniMusicConfig::playerServiceAddress() { return "http://" + serviceHost() + kPlayerPath; }
