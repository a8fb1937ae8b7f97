/*
 * Holds the preferences of the current account in memory, mirrors them to a property list file per
 * account and exchanges them with the service. Switching accounts saves or sets aside the old
 * values, then loads from held values, the file or older settings, in that order. Setters change
 * memory first and write the file at once, and unsaved_ remembers a write that failed. With the
 * service, the timestamp decides which side wins: a newer profile is taken, otherwise a waiting
 * upload goes out. Fields are guarded by lock_, which methods take again when they call each
 * other.
 */
#include "settings_diagnostics/YLUserProfileManager.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "foundation/NRConfig.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Paths.h"
#include "pf/core/PropertyList.h"
#include "pf/core/UserDefaults.h"
#include "prefs/PreferenceRequests.h"
#include "prefs/ProfileValues.h"
#include "protocol/ProtocolRecords.h"
#include "settings_diagnostics/PreferenceNames.h"
#include "storage/StoreFileName.h"

using pf::core::Dictionary;
using pf::core::Value;

namespace {

constexpr std::string_view kProfileFileSuffix = "PelToUserProfile";
constexpr std::string_view kOlderReceiveEmptyMsg = "KeyForReceiveEmptyMsg";
// The changes no send carried yet, in the profile file.
constexpr const char* kUnsentChanges = "kYLKD_PAD_KEY_Unsent";

std::mutex& sharedUserProfileManagerMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<YLUserProfileManager>& sharedUserProfileManagerSlot() {
  static std::shared_ptr<YLUserProfileManager> slot;
  return slot;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  // Goes through unsigned char because tolower is undefined for negative values.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// "Abc" and "abc" are one account, in line with getUserProfilePath, which lowers the name as well.
bool sameAccount(std::string_view a, std::string_view b) { return lowerAscii(a) == lowerAscii(b); }

// Narrows by saturation: 5000000000 becomes 2147483647 instead of wrapping to an unrelated number.
std::int32_t clampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::shared_ptr<YLUserProfileManager> YLUserProfileManager::sharedInstance() {
  // The settings store reads the profile switches through the shared instance.
  static std::once_flag providerOnce;
  std::call_once(providerOnce, [] {
    NRConfig::setProfileValueProvider(
        [](const std::string& key) { return YLUserProfileManager::sharedInstance()->getUserProfileValueForKey(key); });
  });
  std::lock_guard guard(sharedUserProfileManagerMutex());
  // Created under the mutex, so two threads asking first at the same time get the same instance.
  if (!sharedUserProfileManagerSlot()) sharedUserProfileManagerSlot() = create();
  return sharedUserProfileManagerSlot();
}

// Hands back the instance that was in place. Passing null makes the next sharedInstance call
// create a new one.
std::shared_ptr<YLUserProfileManager> YLUserProfileManager::setSharedInstance(
    std::shared_ptr<YLUserProfileManager> instance) {
  std::lock_guard guard(sharedUserProfileManagerMutex());
  std::swap(sharedUserProfileManagerSlot(), instance);
  return instance;
}

std::shared_ptr<YLUserProfileManager> YLUserProfileManager::create() {
  auto manager = std::make_shared<YLUserProfileManager>();
  std::weak_ptr<YLUserProfileManager> weak = manager;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      manager, kNotificationForUpdateUserSetting, [weak](const pf::core::Notification& n) {
        if (auto self = weak.lock()) self->processUpdateUserSettingNotification(n);
      });
  return manager;
}

YLUserProfileManager::YLUserProfileManager() { resetProfile(); }

YLUserProfileManager::~YLUserProfileManager() = default;

// The keys let through from callers and from the service's map. Being listed does not mean a value
// is applied: setUserProfileValue and analyzeValue change a field for
// kYLKD_PAD_KEY_ShieldBlankRelay alone.
const std::set<std::string, std::less<>>& YLUserProfileManager::keySet() {
  static const std::set<std::string, std::less<>> keys{kYLKD_PAD_KEY_Timestamp, kYLKD_PAD_KEY_ShieldBlankRelay,
                                                       kYLKD_PAD_KEY_WaterMark, kYLKD_PAD_KEY_UserFlagSwitch};
  return keys;
}

// ---- Accounts and files ----------------------------------------------------------

void YLUserProfileManager::switchProfileWithAccount(std::string_view accountId) {
  if (accountId.empty()) return;
  // The methods called below lock lock_ again on the same thread, so it has to be a recursive
  // mutex.
  std::lock_guard guard(lock_);
  if (curAccountId_ && sameAccount(*curAccountId_, accountId)) return;
  // A change the file of the account left has not taken yet gets its write;
  // refused again, it stays held for the run with that account.
  if (unsaved_ && !saveUserProfile() && curAccountId_)
    heldOverAccounts_[lowerAscii(*curAccountId_)] = {timestamp_, isShieldingBlankRelay_, userFlag_, unsent_};
  // Set before any save below, because saveUserProfile takes its path from the current account.
  curAccountId_ = std::string(accountId);
  unsaved_ = false;
  resetProfile();
  // Values held over are newer than the file that refused them, so they are restored and the file
  // is not read.
  if (auto held = heldOverAccounts_.find(lowerAscii(accountId)); held != heldOverAccounts_.end()) {
    timestamp_ = held->second.timestamp;
    isShieldingBlankRelay_ = held->second.shieldingBlankRelay;
    userFlag_ = held->second.userFlag;
    unsent_ = held->second.unsent;
    heldOverAccounts_.erase(held);
    saveUserProfile();  // unsaved again when there is still no room
    return;
  }
  readProfileFromFileWithAccountId(accountId);
}

void YLUserProfileManager::resetProfile() {
  std::lock_guard guard(lock_);
  // -1 lies below a service timestamp of 0, so the first answer for a fresh profile counts as
  // newer.
  timestamp_ = -1;
  isShieldingBlankRelay_ = 0;
  userFlag_ = 0;
  unsent_.clear();
}

// No path comes back for an empty account or for a name that cannot be encoded; callers then
// neither read nor write.
std::optional<std::string> YLUserProfileManager::getUserProfilePath(std::string_view accountId) {
  if (accountId.empty()) return std::nullopt;
  auto name = storage::encodeFileNameComponent(lowerAscii(accountId));
  if (!name) return std::nullopt;
  return pf::core::Paths::documents() + "/" + *name + "_" + std::string(kProfileFileSuffix);
}

bool YLUserProfileManager::readProfileFromFileWithAccountId(std::string_view accountId) {
  std::lock_guard guard(lock_);
  // The file has precedence. Older settings are used only when it cannot be read, and are saved at
  // once so that the next read finds a file.
  if (readProfileFromLocalWithAccountId(accountId)) return true;
  if (!readProfileFromNRConfigWithAccountId(accountId)) return false;
  saveUserProfile();
  return true;
}

bool YLUserProfileManager::readProfileFromLocalWithAccountId(std::string_view accountId) {
  auto path = getUserProfilePath(accountId);
  if (!path) return false;
  auto plist = pf::core::readPropertyListFile(*path);
  // A missing file, or one whose root is not a dictionary, leaves the fields untouched.
  if (!plist || !plist->dictionary()) return false;
  const Value& dict = *plist;
  std::lock_guard guard(lock_);
  timestamp_ = prefs_detail::int64FromValue(dict[kYLKD_PAD_KEY_Timestamp]);
  isShieldingBlankRelay_ = clampToInt32(prefs_detail::int64FromValue(dict[kYLKD_PAD_KEY_ShieldBlankRelay]));
  userFlag_ = prefs_detail::int64FromValue(dict[kYLKD_PAD_KEY_UserFlagSwitch]);
  const Value& unsent = dict[kUnsentChanges];
  // A file without the entry, or with another type there, means that no change is waiting.
  unsent_ = unsent.dictionary() ? *unsent.dictionary() : Dictionary();
  return true;
}

bool YLUserProfileManager::readProfileFromNRConfigWithAccountId(std::string_view accountId) {
  if (accountId.empty()) return false;
  auto defaults = NRConfig::sharedInstance()->defaults();
  // Built from the account as given, not lowered as the file name is, so the older value is found
  // only under the same spelling.
  const std::string key = std::string(accountId) + "_" + std::string(kOlderReceiveEmptyMsg);
  std::lock_guard guard(lock_);
  isShieldingBlankRelay_ = clampToInt32(prefs_detail::int64FromValue(defaults->objectForKey(key)));
  return true;
}

bool YLUserProfileManager::saveUserProfile(int* writeError) {
  std::lock_guard guard(lock_);
  if (writeError) *writeError = 0;
  // With no account there is no file to write. The result is false while writeError stays 0, so
  // the error code alone does not show failure.
  if (!curAccountId_) return false;
  // Raised before the path and the write are tried, so each failure below leaves it set and
  // switchProfileWithAccount knows to try again.
  unsaved_ = true;
  auto path = getUserProfilePath(*curAccountId_);
  if (!path) return false;
  int error = 0;
  Dictionary written = dictionaryWithUserProfile();
  // Added here and not in dictionaryWithUserProfile, because uploadOver sends that dictionary to
  // the service and the waiting changes are local bookkeeping.
  if (!unsent_.empty()) written[kUnsentChanges] = Value(unsent_);
  if (pf::core::writePropertyListFile(*path, Value(std::move(written)), true, 0644, &error) !=
      pf::core::PlistError::None) {
    if (writeError) *writeError = error;
    return false;
  }
  unsaved_ = false;
  return true;
}

bool YLUserProfileManager::hasUnsavedChanges() {
  std::lock_guard guard(lock_);
  return unsaved_;
}

Dictionary YLUserProfileManager::dictionaryWithUserProfile() {
  std::lock_guard guard(lock_);
  Dictionary dict;
  // Numbers are stored as decimal text, so a timestamp of -1 is written as "-1"; int64FromValue
  // reads it back.
  dict[kYLKD_PAD_KEY_Timestamp] = Value(std::to_string(timestamp_));
  dict[kYLKD_PAD_KEY_ShieldBlankRelay] = Value(std::to_string(isShieldingBlankRelay_));
  dict[kYLKD_PAD_KEY_UserFlagSwitch] = Value(std::to_string(userFlag_));
  return dict;
}

// ---- Values ---------------------------------------------------------------------

std::int32_t YLUserProfileManager::getUserProfileValueForKey(std::string_view key) {
  std::lock_guard guard(lock_);
  if (key == kYLKD_PAD_KEY_ShieldBlankRelay) return isShieldingBlankRelay_;
  // Other keys, listed in keySet or not, give -1, which is also what the settings store then
  // receives.
  return -1;
}

bool YLUserProfileManager::setUserProfileValue(std::int32_t value, std::string_view key, int* writeError) {
  std::lock_guard guard(lock_);
  if (writeError) *writeError = 0;
  // An unknown key changes nothing and returns true, since false is kept for a failed save.
  if (key.empty() || !keySet().contains(key)) return true;
  if (key == kYLKD_PAD_KEY_ShieldBlankRelay) isShieldingBlankRelay_ = value;
  // False speaks of the file alone: the new value already holds in memory.
  return saveUserProfile(writeError);
}

std::int64_t YLUserProfileManager::userProfileSwitchValue() {
  std::lock_guard guard(lock_);
  return userFlag_;
}

bool YLUserProfileManager::setUserProfileSwitchValue(std::int64_t value, int* writeError) {
  std::lock_guard guard(lock_);
  userFlag_ = value;
  return saveUserProfile(writeError);
}

std::optional<Value> YLUserProfileManager::unsentChange(std::string_view name) {
  std::lock_guard guard(lock_);
  const auto it = unsent_.find(std::string(name));
  if (it == unsent_.end()) return std::nullopt;
  return it->second;
}

bool YLUserProfileManager::keepUnsentChange(std::string_view name, std::optional<Value> change, int* writeError) {
  std::lock_guard guard(lock_);
  // A value replaces the entry of that name and nullopt removes it. Either way the file is written
  // at once, so a waiting change outlives the run.
  if (change) unsent_[std::string(name)] = std::move(*change);
  else unsent_.erase(std::string(name));
  return saveUserProfile(writeError);
}

// Changes memory only; the caller saves afterwards, so one write covers the values and the new
// timestamp.
void YLUserProfileManager::updateWithDictionary(const Dictionary& map) {
  std::lock_guard guard(lock_);
  for (const auto& [key, value] : map) {
    if (!keySet().contains(key)) continue;
    if (const std::string* text = value.string()) analyzeValue(*text, key);
  }
}

void YLUserProfileManager::analyzeValue(const std::string& value, const std::string& key) {
  // Empty text is skipped, as int64FromText would read it as 0 and overwrite the field.
  if (value.empty() || key.empty()) return;
  std::lock_guard guard(lock_);
  // A choice made here that no send carried yet stays over the service's.
  if (key == kYLKD_PAD_KEY_ShieldBlankRelay && !unsent_.count(kUnsentShieldNullRefer))
    isShieldingBlankRelay_ = clampToInt32(prefs_detail::int64FromText(value));
}

std::optional<std::string> YLUserProfileManager::curAccountId() {
  std::lock_guard guard(lock_);
  return curAccountId_;
}

std::int64_t YLUserProfileManager::timestamp() {
  std::lock_guard guard(lock_);
  return timestamp_;
}

std::int32_t YLUserProfileManager::isShieldingBlankRelay() {
  std::lock_guard guard(lock_);
  return isShieldingBlankRelay_;
}

bool YLUserProfileManager::hasRunningRequest() const { return netWorkRequest_ != nullptr; }

// ---- Server ---------------------------------------------------------------------

// An upload reads the service's profile first: one that moved on since this
// program read it (another program of the account changed a preference) is
// taken and nothing is written over it; otherwise the local values go up over
// the service's dictionary, whose other keys stay as they are.
void YLUserProfileManager::synchUserProfileWithServer(std::uint8_t type) {
  auto request = std::make_shared<NRUpdateUserSettingRequest>();
  request->setType(0);
  // Remembers the very request whose answer may start the upload. A plain read sets this to null,
  // so it also gives up an upload still waiting.
  uploadAfterRead_ = type == 1 ? request : nullptr;
  prefs_detail::sendReplacing(netWorkRequest_, request, kNotificationForUpdateUserSetting);
}

void YLUserProfileManager::uploadOver(const Dictionary& current) {
  Dictionary map = current;
  // The local keys replace the service's entries of the same name, the timestamp among them.
  for (auto& [key, value] : dictionaryWithUserProfile()) map[key] = std::move(value);
  auto request = std::make_shared<NRUpdateUserSettingRequest>();
  request->setType(1);
  request->setMapData(std::move(map));
  prefs_detail::sendReplacing(netWorkRequest_, request, kNotificationForUpdateUserSetting);
}

void YLUserProfileManager::processUpdateUserSettingNotification(const pf::core::Notification& n) {
  netWorkRequest_.reset();
  auto response = n.object.objectAs<NRUpdateUserSettingResponse>();
  // Matched by the request object, so the answer to a different request does not set off the
  // upload.
  const bool uploadWaits = response && uploadAfterRead_ && response->request() == uploadAfterRead_;
  if (uploadWaits) uploadAfterRead_.reset();
  // The waiting upload was cleared just above, so a failed read drops it; another
  // synchUserProfileWithServer call is needed to upload.
  if (!prefs_detail::isGoodAnswer(response)) return;
  std::unique_lock guard(lock_);
  // With a local timestamp of 40, a service timestamp of 40 lets the upload go out. At 41 the
  // service's profile is taken below and nothing is uploaded.
  if (uploadWaits && response->timeStamp() <= timestamp_) {
    const Dictionary current = response->mapData() ? *response->mapData() : Dictionary();
    // Released first, so that the request is not sent while lock_ is held; uploadOver takes the
    // lock itself to read the values.
    guard.unlock();
    uploadOver(current);
    return;
  }
  // An answer that is not newer is ignored, so a late one cannot put older values back.
  if (response->timeStamp() <= timestamp_) return;
  timestamp_ = response->timeStamp();
  auto request = std::dynamic_pointer_cast<NRUpdateUserSettingRequest>(response->request());
  // The answer to an upload brings just the new timestamp: the values in it went up from here.
  const bool upload = request && request->type() != 0;
  if (!upload) {
    if (const Dictionary* map = response->mapData()) updateWithDictionary(*map);
  }
  saveUserProfile();
  // The notification goes out after the release, so its observers do not run under this lock.
  guard.unlock();
  if (!upload) pf::core::NotificationCenter::defaultCenter().post(kNotificationUserProfileRead);
}
