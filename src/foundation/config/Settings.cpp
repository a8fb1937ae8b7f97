// Stored settings, flags and feature state: each a getter with its default
// and a setter. Setters that force the store to disk say so with sync().

#include <mutex>

#include "config/ConfigKeys.h"
#include "foundation/NRConfig.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/Paths.h"
#include "pf/core/UserDefaults.h"

using pf::core::UserDefaults;
using pf::core::Value;

namespace {

// 11 is binary 1011, so until something is stored, masks 1, 2 and 8 read as on and mask 4 reads as
// off.
constexpr std::int32_t kDefaultSettingData = 11;

// Looks for the object before reading it as a bool, so a stored false is told apart from a key
// that was never written. Only the second case takes the fallback.
bool boolOr(const UserDefaults& d, std::string_view key, bool fallback) {
  return d.objectForKey(key).isNull() ? fallback : d.boolForKey(key);
}

// Works like boolOr for integers: a stored 0 comes back as 0 and is not replaced by the fallback.
std::int64_t integerOr(const UserDefaults& d, std::string_view key, std::int64_t fallback) {
  return d.objectForKey(key).isNull() ? fallback : d.integerForKey(key);
}

// For the key "X", the unbound form is "Setting_X", one value shared by all accounts. The bound
// form passes that same prefixed name through accountKey with the current id. Reader and setter
// both build their key here, so a change to the format loses track of the values already stored.
std::string settingKey(const std::optional<std::string>& un, std::string_view key, bool bound) {
  if (!bound) return "Setting_" + std::string(key);
  return nr_config::accountKey(un.value_or(std::string()), "Setting_" + std::string(key));
}

// The shared variant puts the literal word "nil" where an account id would stand, so its key does
// not change when the current account does.
std::string settingDataKey(const std::optional<std::string>& un, bool isGlobe) {
  return isGlobe ? nr_config::accountKey("nil", "stDataglobe") : nr_config::currentKey(un, "stData");
}

// Nests two keys: the result of currentKey for "relationsTime" takes the account position of
// accountKey, and which is the key word. setLastUpdateRelationsForCurrentUn writes under the inner
// key alone.
std::string relationTimeKey(const std::optional<std::string>& un, std::string_view which) {
  return nr_config::accountKey(nr_config::currentKey(un, "relationsTime"), which);
}

// The per-account key word of a list type's last-update date; null for a
// list type without one. Type 8 has its own key for reading and writing.
const char* lastUpdateKeyWord(std::int32_t listType) {
  // Types 0 and 7 share one key, so a date saved for either is read back for both. A number not
  // listed, such as 5, gives null, which callers must test before they build a key from it.
  switch (listType) {
    case 0: case 7: return "KeyForHomepageLastUpdate";
    case 1: return "KeyForSendtootherLastUpdate";
    case 2: return "KeyForRefermeLastUpdate";
    case 3: return "KeyForRecvprivatemsgLastUpdate";
    case 4: return "KeyForSendprivatemsgLastUpdate";
    case 6: return "KeyForOriginalmsgLastUpdate";
    case 8: return "KeyForRelaymsgLastUpdate";
    case 12: return "KeyForOriginMsgOfTimelineLastUpdate";
    case 101: return "KeyForKeptTopicLastUpdate";
    default: return nullptr;
  }
}

// The provider is read and replaced only while the mutex is held; see setProfileValueProvider and
// profileValueForKey.
struct ProfileHook {
  std::mutex mutex;
  NRConfig::ProfileValueProvider provider;
};

// The local static is built on the first call, and the language makes that first call thread-safe,
// so a provider can be set at any point of startup without depending on the order of global
// constructors.
ProfileHook& profileHook() {
  static ProfileHook hook;
  return hook;
}

}  // namespace

// ---- Settings by key ---------------------------------------------------------

Value NRConfig::valueForSettingKey(std::string_view key, bool isBindWithAccount) {
  auto c = sharedInstance();
  Value v = c->defaults_->objectForKey(settingKey(c->currentUn(), key, isBindWithAccount));
  // A stored value wins. A missing one is replaced by the default, so a key that was never set
  // still gives a usable number.
  return v.isNull() ? c->defaultValueForSettingKey(key) : v;
}

bool NRConfig::setValueForSettingKey(std::string_view key, bool isBindWithAccount, const Value& newValue) {
  auto c = sharedInstance();
  // The key depends on isBindWithAccount, so reader and setter must pass the same flag: a value
  // saved as bound is not found by an unbound read.
  c->defaults_->setObject(newValue, settingKey(c->currentUn(), key, isBindWithAccount));
  return c->sync();
}

// Scans the table in order and gives 0 for a key that is not in it, so only a setting whose
// default is not 0 needs a row. The picture cache row comes to 67108864 bytes.
Value NRConfig::defaultValueForSettingKey(std::string_view key) const {
  struct Entry {
    std::string_view key;
    std::int64_t value;
  };
  static constexpr Entry kDefaults[] = {
      {"KeyForPictureQualityOfSetting", 0},
      // Decoded pictures kept in memory (face icons and thumbnails): 64 MiB.
      {"KeyForPictureMemoryCacheBytes", 64LL * 1024 * 1024},
  };
  for (const auto& e : kDefaults) {
    if (e.key == key) return Value(e.value);
  }
  return Value(std::int64_t{0});
}

// True when at least one bit of the mask is on. With 11 stored (1011), mask 4 gives false, while
// mask 6 gives true because bit 2 is on.
bool NRConfig::getSettingDataParameter(std::int32_t mask, bool isGlobe) {
  auto c = sharedInstance();
  const std::int64_t stored = integerOr(*c->defaults_, settingDataKey(c->currentUn(), isGlobe), kDefaultSettingData);
  return (stored & mask) != 0;
}

// Changes only the bits of the mask and keeps the rest. The first write starts from the default
// 11, not from 0, so the other switches keep their defaults: turning 2 off stores 9, turning 4 on
// stores 15.
bool NRConfig::setSettingDataParameter(std::int32_t mask, bool dataValue, bool isGlobe) {
  // A mask outside 1 to 9 is refused before anything is read or written. The getter has no such
  // check.
  if (mask < 1 || mask > 9) return false;
  auto c = sharedInstance();
  const std::string key = settingDataKey(c->currentUn(), isGlobe);
  std::int64_t stored = integerOr(*c->defaults_, key, kDefaultSettingData);
  stored = dataValue ? (stored | mask) : (stored & ~std::int64_t{mask});
  c->defaults_->setInteger(stored, key);
  return c->sync();
}

std::int32_t NRConfig::getDefaultSettingDataValue() { return kDefaultSettingData; }

// Reduces the save error to one question, whether room ran out, and leaves the suffix to
// notKeptKeyWithNoRoom so that both entry points give the same key.
std::string NRConfig::notKeptKey(std::string_view key, int saveError) {
  return notKeptKeyWithNoRoom(key, pf::core::isNoRoomError(saveError));
}

// The key "abc" becomes "abc_disk_full" when there was no room and stays "abc" for other failures.
std::string NRConfig::notKeptKeyWithNoRoom(std::string_view key, bool noRoom) {
  std::string out(key);
  if (noRoom) out += "_disk_full";
  return out;
}

// A current account is needed even for isGlobe: without one the result is absent before the shared
// "nil" key is looked at.
std::optional<pf::core::Array> NRConfig::getArrayDataForKey(std::string_view key, bool isGlobe) {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return std::nullopt;
  return c->defaults_->arrayForKey(nr_config::accountKey(isGlobe ? std::string("nil") : *un, key));
}

// Without a current account the array is dropped silently, for isGlobe as well. This setter does
// not call sync(), so the caller must not count on the array being on disk at return.
void NRConfig::saveArrayData(const pf::core::Array& array, std::string_view key, bool isGlobe) {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return;
  c->defaults_->setObject(Value(array), nr_config::accountKey(isGlobe ? std::string("nil") : *un, key));
}

// ---- Guides, tips and reminders ------------------------------------------------

bool NRConfig::isNeedToShownGuide() {
  auto c = sharedInstance();
  auto shown = c->defaults_->stringForKey("IsNeedShowGuide");
  // The key holds the version the guide was last shown for, not a yes/no. The guide is due when
  // nothing is stored or the versions differ, so going from 1.0 to 1.1 brings it back.
  return !(shown && *shown == c->bundle_->shortVersionString());
}

// Has to store the same string isNeedToShownGuide compares with; a string in another form would
// make the guide appear each time.
void NRConfig::saveHadShownGuideCurrentVersion() {
  auto c = sharedInstance();
  c->defaults_->setObject(Value(c->bundle_->shortVersionString()), "IsNeedShowGuide");
}

// Uses the same version comparison as isNeedToShownGuide under its own key, so seeing one guide
// does not mark the other as seen.
bool NRConfig::isNeedShowRawImageGuide() {
  auto c = sharedInstance();
  auto shown = c->defaults_->stringForKey("IsNeedShowRawImageGuide");
  return !(shown && *shown == c->bundle_->shortVersionString());
}

void NRConfig::saveHadShownRawImageGuide() {
  auto c = sharedInstance();
  c->defaults_->setObject(Value(c->bundle_->shortVersionString()), "IsNeedShowRawImageGuide");
}

// This guide has a plain flag instead of a version: once haveShownMapGuide has stored false, an
// update of the app does not bring it back.
bool NRConfig::isNeedShowMapGuide() { return boolOr(*sharedInstance()->defaults_, "ShowMapUserGuide", true); }

void NRConfig::haveShownMapGuide() {
  auto c = sharedInstance();
  c->defaults_->setBool(false, "ShowMapUserGuide");
  c->sync();
}

// The spelling of the key word is part of the stored data. Reader and setter must keep it letter
// for letter, or the choice already saved is no longer found.
bool NRConfig::isCancelShareBackgroundImage() {
  auto c = sharedInstance();
  return c->defaults_->boolForKey(c->currentKey("KeyForCacelShareBackgroundImaage"));
}

bool NRConfig::setCancelShareBackgroundImage(bool cancel) {
  auto c = sharedInstance();
  c->defaults_->setBool(cancel, c->currentKey("KeyForCacelShareBackgroundImaage"));
  return c->sync();
}

// Without a current account the answer is false, which a caller cannot tell apart from an account
// that has not been reminded yet.
bool NRConfig::hasRemindedForKey(std::string_view keyWord) const {
  auto un = currentUn();
  if (!un) return false;
  return defaults_->boolForKey(nr_config::accountKey(*un, keyWord));
}

// Without a current account nothing is stored, so hasRemindedForKey keeps answering false.
void NRConfig::setHasReminded(bool reminded, std::string_view keyWord) {
  auto un = currentUn();
  if (!un) return;
  defaults_->setBool(reminded, nr_config::accountKey(*un, keyWord));
  sync();
}

// These four only fix the key word. The getter and setter of a pair must use the same word, and
// since both go through the account key, each account is reminded separately.
bool NRConfig::hasShownForSettingNewTip() const { return hasRemindedForKey("SettingNewVersionRemind"); }
void NRConfig::setHasShownForSettingNewTip(bool shown) { setHasReminded(shown, "SettingNewVersionRemind"); }
bool NRConfig::hasRemindedForVersionUpdate() const { return hasRemindedForKey("VersionUpdateRemind"); }
void NRConfig::setHasRemindedForVersionUpdate(bool reminded) { setHasReminded(reminded, "VersionUpdateRemind"); }

// ---- Feature state ---------------------------------------------------------------

std::int64_t NRConfig::getSplashScreenId() { return sharedInstance()->defaults_->integerForKey("KeyForSplashScreenMaxId"); }

// Kept once for the whole app and not per account. A smaller id than the stored one is not
// refused; the new value simply replaces it.
void NRConfig::setSplashScreenId(std::int64_t splashId) {
  auto c = sharedInstance();
  c->defaults_->setObject(Value(splashId), "KeyForSplashScreenMaxId");
  c->sync();
}

bool NRConfig::isNeedToLoadSplashScreenImage() {
  return sharedInstance()->defaults_->boolForKey("KeyForIsNeedReloadSplashScreen");
}

void NRConfig::setNeedToLoadSplashScreenImage(bool need) {
  auto c = sharedInstance();
  c->defaults_->setBool(need, "KeyForIsNeedReloadSplashScreen");
  c->sync();
}

// A missing version counts as 1, while a stored 0 is returned as 0.
std::int32_t NRConfig::curSourceVersion() {
  return static_cast<std::int32_t>(integerOr(*sharedInstance()->defaults_, "sourceVersion", 1));
}

void NRConfig::setCurSourceVersion(std::int32_t version) {
  auto c = sharedInstance();
  c->defaults_->setObject(Value(version), "sourceVersion");
  c->sync();
}

std::optional<std::string> NRConfig::getGuid() { return sharedInstance()->defaults_->stringForKey("KeyForGuid"); }

// Hands out the stored Value unconverted, so the caller has to deal with a null when nothing was
// saved.
Value NRConfig::pushDelUin() { return sharedInstance()->defaults_->objectForKey("PushDelUinForGlobal"); }

void NRConfig::setPushDelUin(const Value& uin) {
  auto c = sharedInstance();
  c->defaults_->setObject(uin, "PushDelUinForGlobal");
  c->sync();
}

// The banner counts as new until false is stored for the account, and also whenever there is no
// current account.
bool NRConfig::isLbsBannerNew() {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return true;
  return boolOr(*c->defaults_, nr_config::accountKey(*un, "KeyForLbsBannerNew"), true);
}

void NRConfig::setLbsBannerStatus(bool isNew) {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return;
  c->defaults_->setBool(isNew, nr_config::accountKey(*un, "KeyForLbsBannerNew"));
  c->sync();
}

// Gives 0 without a current account, and savePushBannerVersionId stores nothing in that case.
std::int64_t NRConfig::getPushBannerVersionId() {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return 0;
  return c->defaults_->integerForKey(nr_config::accountKey(*un, "KeyForPushBannerVersionId"));
}

void NRConfig::savePushBannerVersionId(std::int64_t versionId) {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return;
  c->defaults_->setObject(Value(versionId), nr_config::accountKey(*un, "KeyForPushBannerVersionId"));
  c->sync();
}

// Without a current account the filter reads as 0. The value is saved as it is given, with no
// range check on either side.
std::int32_t NRConfig::getGenderFilter() {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return 0;
  return static_cast<std::int32_t>(c->defaults_->integerForKey(nr_config::accountKey(*un, "KeyForAroundUserGender")));
}

void NRConfig::saveGenderFilter(std::int32_t gender) {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return;
  c->defaults_->setObject(Value(gender), nr_config::accountKey(*un, "KeyForAroundUserGender"));
  c->sync();
}

bool NRConfig::isLBSOpenedWhenBroadcast() {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return false;
  return c->defaults_->boolForKey(nr_config::accountKey(*un, "KeyForLBSOpenningStateWhenBroadcastFor3_3_0"));
}

// Unlike the banner and filter setters above, this one does not call sync(), so the new state may
// reach the disk only later.
void NRConfig::setLBSOpenningStateWhenBroadcast(bool opened) {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return;
  c->defaults_->setBool(opened, nr_config::accountKey(*un, "KeyForLBSOpenningStateWhenBroadcastFor3_3_0"));
}

// The hash code and the update time of the channel list live under separate keys, and the setters
// and removers handle one at a time.
std::int32_t NRConfig::getLastHashCodeForChannelList() {
  auto c = sharedInstance();
  return static_cast<std::int32_t>(c->defaults_->integerForKey(c->currentKey("KeyForLastHashCodeChannelList")));
}

void NRConfig::setLastHashCodeForChannelList(std::int32_t hashCode) {
  auto c = sharedInstance();
  c->defaults_->setObject(Value(hashCode), c->currentKey("KeyForLastHashCodeChannelList"));
  c->sync();
}

// Leaves the update time in place; a full reset of the channel list also needs
// removeLastUpdateTimeForChannelList.
void NRConfig::removeLastHashCodeForChannelList() {
  auto c = sharedInstance();
  c->defaults_->removeObjectForKey(c->currentKey("KeyForLastHashCodeChannelList"));
  c->sync();
}

std::int64_t NRConfig::getLastUpdateTimeForChannelList() {
  auto c = sharedInstance();
  return c->defaults_->integerForKey(c->currentKey("KeyForLastUpdateTimeChannelList"));
}

void NRConfig::setLastUpdateTimeForChannelList(std::int64_t time) {
  auto c = sharedInstance();
  c->defaults_->setObject(Value(time), c->currentKey("KeyForLastUpdateTimeChannelList"));
  c->sync();
}

void NRConfig::removeLastUpdateTimeForChannelList() {
  auto c = sharedInstance();
  c->defaults_->removeObjectForKey(c->currentKey("KeyForLastUpdateTimeChannelList"));
  c->sync();
}

namespace {
// Content type 3 turns the base into "KeyForLastHashCodeChannelList_3". Callers still pass the
// result through currentKey, which ties it to the account.
std::string channelListKey(const char* base, std::uint8_t contentType) {
  return std::string(base) + "_" + std::to_string(contentType);
}
}  // namespace

// The overloads with a content type use suffixed keys, so they do not see or change the value of
// the overloads without one, and content types do not disturb each other.
std::int32_t NRConfig::getLastHashCodeForChannelList(std::uint8_t contentType) {
  auto c = sharedInstance();
  return static_cast<std::int32_t>(
      c->defaults_->integerForKey(c->currentKey(channelListKey("KeyForLastHashCodeChannelList", contentType))));
}

void NRConfig::setLastHashCodeForChannelList(std::uint8_t contentType, std::int32_t hashCode) {
  auto c = sharedInstance();
  c->defaults_->setObject(Value(hashCode), c->currentKey(channelListKey("KeyForLastHashCodeChannelList", contentType)));
  c->sync();
}

void NRConfig::removeLastHashCodeForChannelList(std::uint8_t contentType) {
  auto c = sharedInstance();
  c->defaults_->removeObjectForKey(c->currentKey(channelListKey("KeyForLastHashCodeChannelList", contentType)));
  c->sync();
}

std::int64_t NRConfig::getLastUpdateTimeForChannelList(std::uint8_t contentType) {
  auto c = sharedInstance();
  return c->defaults_->integerForKey(c->currentKey(channelListKey("KeyForLastUpdateTimeChannelList", contentType)));
}

void NRConfig::setLastUpdateTimeForChannelList(std::uint8_t contentType, std::int64_t time) {
  auto c = sharedInstance();
  c->defaults_->setObject(Value(time), c->currentKey(channelListKey("KeyForLastUpdateTimeChannelList", contentType)));
  c->sync();
}

void NRConfig::removeLastUpdateTimeForChannelList(std::uint8_t contentType) {
  auto c = sharedInstance();
  c->defaults_->removeObjectForKey(c->currentKey(channelListKey("KeyForLastUpdateTimeChannelList", contentType)));
  c->sync();
}

Value NRConfig::getCurUserNameListID() {
  auto c = sharedInstance();
  return c->defaults_->objectForKey(c->currentKey("namelistid"));
}

void NRConfig::setCurUserNameListID(const Value& nameListId) {
  auto c = sharedInstance();
  c->defaults_->setObject(nameListId, c->currentKey("namelistid"));
  c->sync();
}

// Measured in seconds since 1970, so the 0 given without a current account looks like an update
// long ago.
double NRConfig::lastUpdateTimeForFansOfCurrentUn() {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return 0;
  return c->defaults_->doubleForKey(relationTimeKey(un, "UpdateTimeForFans"));
}

double NRConfig::lastUpdateTimeForIdolsOfCurrentUn() {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return 0;
  return c->defaults_->doubleForKey(relationTimeKey(un, "UpdateTimeForIdols"));
}

// Takes the present time itself, so call it at the moment the fans list counts as updated.
void NRConfig::setLastUpdateTimeForFansOfCurrentUn() {
  auto c = sharedInstance();
  c->defaults_->setDouble(pf::core::now().secondsSince1970, relationTimeKey(c->currentUn(), "UpdateTimeForFans"));
  c->sync();
}

void NRConfig::setLastUpdateTimeForIdolsOfCurrentUn() {
  auto c = sharedInstance();
  c->defaults_->setDouble(pf::core::now().secondsSince1970, relationTimeKey(c->currentUn(), "UpdateTimeForIdols"));
  c->sync();
}

// Uses the plain "relationsTime" key, so the times read by the fans and idols getters are not
// moved by this call.
void NRConfig::setLastUpdateRelationsForCurrentUn() {
  auto c = sharedInstance();
  c->defaults_->setDouble(pf::core::now().secondsSince1970, c->currentKey("relationsTime"));
  c->sync();
}

void NRConfig::saveAmountOfKeptTopic(std::int64_t amount) {
  defaults_->setInteger(amount, currentKey("KeyForKeptTopicAmount"));
}

// Gives -1 when no amount was ever saved, which keeps "not known" apart from a saved 0.
std::int64_t NRConfig::amountOfKeptTopic() const {
  const auto key = currentKey("KeyForKeptTopicAmount");
  return defaults_->objectForKey(key).isNull() ? -1 : defaults_->integerForKey(key);
}

namespace {
// The group id is written as an unsigned number, so -1 ends the key as 18446744073709551615.
// Timeline type 2 with group 5 ends it in "_2_5". Changing either conversion would change the keys
// of stored flags.
std::string subTypeFieldKey(const std::optional<std::string>& un, std::uint8_t timeLineType, std::int64_t msgGroupId) {
  return nr_config::currentKey(un, "KeyForIsValidOfSubTypeField") + "_" + std::to_string(int{timeLineType}) + "_" +
         std::to_string(static_cast<std::uint64_t>(msgGroupId));
}
}  // namespace

bool NRConfig::isValidOfSubTypeField(std::uint8_t timeLineType, std::int64_t msgGroupId) {
  auto c = sharedInstance();
  return c->defaults_->boolForKey(subTypeFieldKey(c->currentUn(), timeLineType, msgGroupId));
}

void NRConfig::setValidOfSubTypeField(bool valid, std::uint8_t timeLineType, std::int64_t msgGroupId) {
  auto c = sharedInstance();
  c->defaults_->setBool(valid, subTypeFieldKey(c->currentUn(), timeLineType, msgGroupId));
  c->sync();
}

// Without a current account the answer is false, the same as for an account that has not been
// migrated.
bool NRConfig::isHaveMigratedDataForCurUser() {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return false;
  return c->defaults_->boolForKey(nr_config::accountKey(*un, "dataMigrateFlag"));
}

// Only ever sets the flag, so call it after the migration has finished: from then on the account
// reads as migrated.
void NRConfig::setHaveMigratedDataFlagForCurUser() {
  auto c = sharedInstance();
  auto un = c->currentUn();
  if (!un) return;
  c->defaults_->setBool(true, nr_config::accountKey(*un, "dataMigrateFlag"));
  c->sync();
}

std::optional<pf::core::Date> NRConfig::getLastUpdate(std::int32_t listType) const {
  const char* word = lastUpdateKeyWord(listType);
  // A list type without a key reads as updated just now, so a caller that compares ages sees it as
  // fresh. This differs from the absent result below, which means a known type with no date saved.
  if (!word) return pf::core::now();
  Value v = defaults_->objectForKey(currentKey(word));
  if (const pf::core::Date* d = v.date()) return *d;
  return std::nullopt;
}

void NRConfig::setLastUpdate(std::int32_t listType, const std::optional<pf::core::Date>& date) {
  const char* word = lastUpdateKeyWord(listType);
  // An absent date leaves the stored one as it was; it does not clear it.
  if (!word || !date) return;
  defaults_->setObject(Value(*date), currentKey(word));
  sync();
}

// ---- Profile switches ---------------------------------------------------------

void NRConfig::setProfileValueProvider(ProfileValueProvider provider) {
  auto& hook = profileHook();
  std::lock_guard lock(hook.mutex);
  // An empty provider is accepted and takes profileValueForKey back to answering -1.
  hook.provider = std::move(provider);
}

// Copies the provider under the lock and calls it after the lock is released. A provider that
// itself calls back into these two methods would otherwise block on the same mutex. A call already
// under way may still finish with the old provider after a new one is set.
std::int32_t NRConfig::profileValueForKey(const std::string& key) {
  ProfileValueProvider provider;
  {
    auto& hook = profileHook();
    std::lock_guard lock(hook.mutex);
    provider = hook.provider;
  }
  return provider ? provider(key) : -1;
}

bool NRConfig::getReceiveEmptyMsg() {
  if (!unOfCurrentUser()) return false;
  // Only 0 turns this off. The -1 given when no provider is set also counts as on.
  return profileValueForKey("kYLKD_PAD_KEY_ShieldBlankRelay") != 0;
}

// The value is the caches directory, asked for once on the first call. The reference stays valid
// for the life of the program.
const std::string& NRConfig::documentsPath() {
  static const std::string path = pf::core::Paths::caches();
  return path;
}

// ---- User-log upload -----------------------------------------------------------

namespace {
constexpr const char* kUploadUserLogKey = "KeyForUploadUserLog";
constexpr const char* kUploadUserLogDateKey = "KeyForUploadUserLogDate";
// In seconds, as it is compared with a difference of secondsSince1970.
constexpr double kUploadUserLogInterval = 60;
}  // namespace

// The flag must be on, and then either no upload date is stored or more than 60 seconds have
// passed: exactly 60 still gives false, 61 gives true.
bool NRConfig::canUploadUserLogNow() {
  auto c = sharedInstance();
  if (!c->defaults_->boolForKey(kUploadUserLogKey)) return false;
  // Held in a named local because last points to the date obtained from it and is used further
  // down.
  const Value stored = c->defaults_->objectForKey(kUploadUserLogDateKey);
  const pf::core::Date* last = stored.date();
  if (!last) return true;
  return pf::core::now().secondsSince1970 - last->secondsSince1970 > kUploadUserLogInterval;
}

// Starts the waiting time that canUploadUserLogNow checks. It leaves the upload flag alone.
void NRConfig::saveUploadUserLogDate() {
  auto c = sharedInstance();
  c->defaults_->setObject(Value(pf::core::now()), kUploadUserLogDateKey);
}
