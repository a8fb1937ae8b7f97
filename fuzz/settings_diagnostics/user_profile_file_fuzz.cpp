// The signed-in account's profile file, whatever it holds (a property list
// of any form, values of any type, bytes that are none), read as the switch
// to the account reads it; and the same bytes as a value text the service
// sends for the profile.
//
// What an account loaded from its file, or took in place of a file that does
// not read, is in its file afterwards: a new manager (a restart) loads the
// same timestamp, blocking value and flag word. A value text reads as its
// decimal number after blanks and a sign, within 64 bits (beyond them the
// largest or smallest), within 32 bits for the blocking value.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "FuzzSetUp.h"
#include "FuzzSupport.h"
#include "pf/core/Paths.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "settings_diagnostics/YLUserProfileManager.h"

namespace {

constexpr const char* kAccount = "Alice";

// The number a value text stands for, read the long way.
std::int64_t expectedNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  __int128 value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > (static_cast<__int128>(1) << 64)) value = static_cast<__int128>(1) << 64;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (value < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::int32_t clamped(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    const auto home = nrfuzz::scratchFolder() / "home";
    setenv("NR_HOME", home.c_str(), 1);
    NRConfig::setSharedInstance(nrfuzz::configIn(nrfuzz::scratchFolder() / "config"));
    std::filesystem::create_directories(pf::core::Paths::documents());
    return true;
  }();
  (void)ready;
  const auto path = YLUserProfileManager::getUserProfilePath(kAccount);
  nrfuzz::check(path.has_value(), "an account has no profile file");
  {
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  YLUserProfileManager first;
  first.switchProfileWithAccount(kAccount);
  YLUserProfileManager again;
  again.switchProfileWithAccount(kAccount);
  nrfuzz::check(again.timestamp() == first.timestamp(), "the timestamp loaded is not the one kept");
  nrfuzz::check(again.isShieldingBlankRelay() == first.isShieldingBlankRelay(),
                "the blocking value loaded is not the one kept");
  nrfuzz::check(again.userProfileSwitchValue() == first.userProfileSwitchValue(),
                "the flag word loaded is not the one kept");

  const std::string text(reinterpret_cast<const char*>(data), size);
  again.analyzeValue(text, kYLKD_PAD_KEY_ShieldBlankRelay);
  if (!text.empty())
    nrfuzz::check(again.isShieldingBlankRelay() == clamped(expectedNumber(text)),
                  "a value text reads as another number");
  return 0;
}
