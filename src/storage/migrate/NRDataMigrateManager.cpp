/*
 * Reads the account list and password digests that an earlier version left in user defaults and
 * the secret store, and gives a digest out as hex text. The list is read on the first digest
 * lookup and then served from oldUserDict_, which mutex_ guards. The shared instance has a mutex
 * of its own and is made on first use.
 */
#include "storage/NRDataMigrateManager.h"

#include <cstdint>
#include <cstdio>

#include "foundation/NRConfig.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"

namespace {

constexpr const char* kOldUserList = "kUserList";
constexpr const char* kOldUinList = "kUinList";
constexpr const char* kOldDefaultUin = "kDefaultUin";
constexpr const char* kOldKeychainService = "com.Jolo.iOS.Pelto";

std::mutex sharedMutex;
std::shared_ptr<NRDataMigrateManager>& sharedSlot() {
  static std::shared_ptr<NRDataMigrateManager> slot;
  return slot;
}

}  // namespace

std::shared_ptr<NRDataMigrateManager> NRDataMigrateManager::shareInstance() {
  std::lock_guard<std::mutex> g(sharedMutex);
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<NRDataMigrateManager>();
  return slot;
}

std::shared_ptr<NRDataMigrateManager> NRDataMigrateManager::setSharedInstance(
    std::shared_ptr<NRDataMigrateManager> manager) {
  std::lock_guard<std::mutex> g(sharedMutex);
  auto previous = std::move(sharedSlot());
  // With a null manager, the next shareInstance() makes a new one.
  sharedSlot() = std::move(manager);
  return previous;
}

NRDataMigrateManager::NRDataMigrateManager() = default;
NRDataMigrateManager::~NRDataMigrateManager() = default;

std::string NRDataMigrateManager::getUinFromOldVersion() {
  const auto defaults = NRConfig::sharedInstance()->defaults();
  return std::to_string(static_cast<std::uint32_t>(defaults->integerForKey(kOldDefaultUin)));
}

// The caller holds mutex_, since this fills oldUserDict_ without locking. A stored dictionary
// wins; the number list is read only when there is none, and numbers without a digest are left
// out.
const pf::core::Dictionary& NRDataMigrateManager::oldUserDict() {
  if (oldUserDict_) return *oldUserDict_;
  const auto config = NRConfig::sharedInstance();
  const auto& defaults = config->defaults();
  if (auto stored = defaults->dictionaryForKey(kOldUserList)) {
    oldUserDict_ = std::move(*stored);
    return *oldUserDict_;
  }
  oldUserDict_.emplace();
  if (auto uins = defaults->arrayForKey(kOldUinList); uins && !uins->empty()) {
    for (const auto& entry : *uins) {
      const auto number = static_cast<std::uint32_t>(entry.toInt64());
      if (number == 0) continue;
      const std::string key = std::to_string(number);
      if (auto digest = config->secrets()->dataFor(kOldKeychainService, key)) {
        (*oldUserDict_)[key] = pf::core::Value(std::move(*digest));
      }
    }
    defaults->removeObjectForKey(kOldUinList);
  }
  return *oldUserDict_;
}

NROptString NRDataMigrateManager::getMd5PasswordForUin(const NROptString& uin) {
  if (!uin) return std::nullopt;
  std::lock_guard<std::mutex> g(mutex_);
  const auto& dict = oldUserDict();
  auto it = dict.find(*uin);
  if (it == dict.end()) return std::nullopt;
  const pf::core::Bytes* data = it->second.data();
  std::string hex;
  hex.reserve(32);
  // The result has 32 digits whatever the digest's length: missing bytes count as 00 and bytes
  // past the sixteenth are ignored. A digest of the two bytes 0A FF gives "0AFF" and 28 zeros.
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint8_t byte = data && i < data->size() ? (*data)[i] : 0;
    char two[3];
    std::snprintf(two, sizeof two, "%02X", byte);
    hex += two;
  }
  return hex;
}
