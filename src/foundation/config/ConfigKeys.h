#pragma once
// Keys of the settings store and the private parts shared by NRConfig's files.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/NRConfig.h"

namespace pf::core {
class RecursiveLock;
}

namespace nr_config {

// "%@_%@": a per-account key from an account id and a key word. While no
// account is current the id is empty; no account id is empty, so such a key
// never meets an account's own.
std::string accountKey(std::string_view accountId, std::string_view keyWord);
// Same with an optional account id (empty id when none).
std::string currentKey(const std::optional<std::string>& accountId, std::string_view keyWord);

// The service under which tickets and digests are kept in the secret store.
inline constexpr std::string_view kSecretService = "NRConfig";

inline constexpr std::string_view kAllLoginUsers = "allLoginUsers";
inline constexpr std::string_view kCurrLoginUser = "currLoginUser";
inline constexpr std::string_view kUserInfo = "userInfo";

// Built-in client values; a setting of the same key in the store overrides
// each (see BuiltIns.cpp).
struct BuiltIns {
  std::string commandHost;
  std::string uploadHost;
  std::string commandPath;
  std::string uploadPath;
  std::vector<std::uint32_t> fallbackAddresses;  // four, for fallback steps 1 to 4; none for a chosen host
  std::string quaFormat;
};
BuiltIns loadBuiltIns(const pf::core::UserDefaults& defaults);

}  // namespace nr_config

// Routing state of one NRConfig.
struct NRConfig::Routing {
  static constexpr int kPairs = 8;

  // Each pair is replaced whole under its lock token, so a reader sees
  // both lists of one delivery or of one shortening.
  std::array<std::shared_ptr<pf::core::RecursiveLock>, kPairs> pairLocks;
  std::array<std::shared_ptr<const NRServerAddressList>, kPairs> pairs;

  std::mutex failMutex;  // counters and the fail-over walk
  std::array<std::int16_t, 8> counters{};
  std::atomic<std::int32_t> urlState{0};
  std::atomic<std::int16_t> areacode{0};

  std::optional<std::string> quaString;  // under "quastring"
  std::once_flag channelOnce;
  std::string channelId;

  // Login tickets the secret store could not keep (a full disk), by their
  // key: they hold for this run in its place. And the last login's failure.
  std::mutex ticketMutex;
  std::map<std::string, std::optional<std::string>> heldTickets;  // nullopt: a removal not written
  int loginTicketsError = 0;
  // The user was told that a login was not kept (NRConfig::noteLoginToldNotKept).
  bool loginToldNotKept = false;

  // The tip keys of settings-file changes told as not kept that still wait
  // for a write (NRConfig::noteToldNotKept).
  std::mutex toldMutex;
  std::vector<std::string> toldNotKept;

  // Serial numbers (under "serialNumberLock"): the next one to hand out, and
  // the ceiling the settings file is known to hold. The file holds a ceiling
  // a block ahead of what was handed out, written before a serial past the
  // last one written is handed out: a run killed after the file refused a
  // write (a full disk) starts above every serial it handed out.
  std::optional<std::uint32_t> nextSerial;
  std::uint32_t writtenSerialCeiling = 0;
};

namespace nr_config {

// The tip key of a login told as not kept.
inline constexpr const char* kLoginNotKeptKey = "str_login_not_kept";

// When the user was told that a login was not kept: writes the tickets held
// for this run in place of the secret store (room may have come back), and
// once none is held and the settings file holds every change, posts
// kNRConfigSettingsKeptNotification with kLoginNotKeptKey, once.
void keepHeldLogin(pf::core::SecretStore& secrets, NRConfig::Routing& routing, const pf::core::UserDefaults& defaults);

}  // namespace nr_config
