// The list of logged-in accounts, the current account, each account's stored
// summary, and the accounts taken over from the previous version.

#include <algorithm>

#include "config/ConfigKeys.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"

using pf::core::Array;
using pf::core::Dictionary;
using pf::core::Value;

namespace {

// These names are the storage keys, so changing one makes data already stored under it
// unreachable. kAcctMigratePwdField is used only to form the secret store key and is not a field
// of the stored dictionary.
constexpr std::string_view kAcctMigrateFlag = "KeyForAccountMigrateFlag";
constexpr std::string_view kAcctMigrateUinList = "KeyForAcctMigrateUinList";
constexpr std::string_view kAcctInfoForUin = "KeyForAcctInfoForUin";
constexpr std::string_view kAcctMigrateUinField = "KeyForAcctMigrateUinField";
constexpr std::string_view kAcctMigratePwdField = "KeyForAcctMigratePwdField";
constexpr std::string_view kAcctMigrateNickField = "KeyForAcctMigrateNickField";

// The ids of "allLoginUsers"; entries that are no text are skipped.
std::vector<std::string> loginUsers(const pf::core::UserDefaults& d) {
  // A missing list gives an empty vector, so callers need no separate case for the first login.
  std::vector<std::string> ids;
  if (auto list = d.arrayForKey(nr_config::kAllLoginUsers)) {
    for (const auto& v : *list) {
      if (const std::string* s = v.string()) ids.push_back(*s);
    }
  }
  return ids;
}

// Replaces the whole stored list, so callers read it with loginUsers, change it and write it back.
// Syncing is left to the caller.
void storeLoginUsers(pf::core::UserDefaults& d, const std::vector<std::string>& ids) {
  Array list;
  list.reserve(ids.size());
  for (const auto& id : ids) list.emplace_back(id);
  d.setObject(Value(std::move(list)), nr_config::kAllLoginUsers);
}

// An absent text removes the entry, so a later read finds nothing rather than an old value.
void setOptionalText(pf::core::UserDefaults& d, const std::optional<std::string>& text, const std::string& key) {
  if (text) {
    d.setObject(Value(*text), key);
  } else {
    d.removeObjectForKey(key);
  }
}

// A value of another type counts as absent, just like a missing key.
std::optional<std::string> textOf(const Dictionary& dict, std::string_view key) {
  auto it = dict.find(key);
  if (it == dict.end()) return std::nullopt;
  if (const std::string* s = it->second.string()) return *s;
  return std::nullopt;
}

// A missing key reads as 0, so the result cannot show whether 0 was stored.
std::int64_t numberOf(const Dictionary& dict, std::string_view key) {
  auto it = dict.find(key);
  return it == dict.end() ? 0 : it->second.toInt64();
}

std::string oldVersionKey(std::string_view uin) { return nr_config::accountKey(kAcctInfoForUin, uin); }
// Where the secret store keeps the password digest of an old-version account.
std::string digestKey(std::string_view uin) { return nr_config::accountKey(oldVersionKey(uin), kAcctMigratePwdField); }

}  // namespace

std::optional<std::string> NRConfig::unOfCurrentUser() { return sharedInstance()->currentUn(); }

// Stores the account's summary and puts its id in the login list. It does not make the account
// current; loadConfigByUn does that and requires the id to be in the list already.
int NRConfig::addNewLoginUser(const std::shared_ptr<NRDataSimpleAccount>& a) {
  if (!a || !a->accountId() || a->accountId()->empty()) return kNRConfigErrorBadAccount;
  auto config = sharedInstance();
  auto& d = *config->defaults_;
  const std::string& id = *a->accountId();

  // The dictionary is built from scratch and replaces any earlier one, so a nickname or face
  // address the account now lacks does not linger from a former login.
  Dictionary info;
  if (a->accountId()) info["accountId"] = Value(*a->accountId());
  if (a->nickName()) info["nickname"] = Value(*a->nickName());
  info["isVIP"] = Value(a->isVIP());
  info["isForbbiden"] = Value(a->isForbbiden());
  info["gender"] = Value(a->gender());
  if (a->faceUrl()) info["faceurl"] = Value(*a->faceUrl());
  info["isFollower"] = Value(a->isFollower());
  info["isFollowing"] = Value(a->isFollowing());
  info["fAmount"] = Value(a->followerAmount());
  info["fingAmount"] = Value(a->followingAmount());
  // Theme and toolbar start at 0 again with each call, also for an account that was already in the
  // list.
  info["themeIndex"] = Value(std::int64_t{0});
  info["toolBarIndex"] = Value(std::int64_t{0});
  d.setObject(Value(std::move(info)), nr_config::accountKey(id, nr_config::kUserInfo));

  auto ids = loginUsers(d);
  // Erasing before appending keeps an id from appearing twice and moves it to the end: adding "a"
  // to a, b gives b, a.
  std::erase(ids, id);
  ids.push_back(id);
  storeLoginUsers(d, ids);
  config->sync();
  return kNRConfigOk;
}

// Makes an account current only if it is in the login list; otherwise the current user stays as it
// was and an error code is returned. The id must match exactly, letter case included.
int NRConfig::loadConfigByUn(std::string_view accountId) {
  auto config = sharedInstance();
  for (const auto& account : createAllLoginUsers()) {
    if (account->accountId() && *account->accountId() == accountId) {
      config->defaults_->setObject(Value(accountId), nr_config::kCurrLoginUser);
      return kNRConfigOk;
    }
  }
  return kNRConfigErrorUserNotLogin;
}

// Removes the account from the list along with its summary and several per-account entries. An id
// that is not in the list does no harm, since the list is then written back with the same ids.
void NRConfig::removeUserByUn(std::string_view accountId) {
  auto config = sharedInstance();
  auto& d = *config->defaults_;
  auto ids = loginUsers(d);
  std::erase(ids, std::string(accountId));
  storeLoginUsers(d, ids);
  d.removeObjectForKey(nr_config::accountKey(accountId, nr_config::kUserInfo));
  // The current user is cleared only when it is the account being removed; removing another
  // account leaves the session's user in place. No other account is chosen instead.
  if (auto current = d.stringForKey(nr_config::kCurrLoginUser); current && *current == accountId) {
    d.removeObjectForKey(nr_config::kCurrLoginUser);
  }
  // These entries are keyed by account id, so a later login under the same id would otherwise pick
  // them up again.
  for (std::string_view word : {"luTimeline", "luMention", "PushParameter", "KeyForLastUpdateTimeChannelList"}) {
    d.removeObjectForKey(nr_config::accountKey(accountId, word));
  }
  config->sync();
}

// Rebuilds the accounts in list order, the latest login last. The field names must stay the same
// as those addNewLoginUser writes, including the spelling "isForbbiden".
std::vector<std::shared_ptr<NRDataSimpleAccount>> NRConfig::createAllLoginUsers() {
  auto config = sharedInstance();
  const auto& d = *config->defaults_;
  std::vector<std::shared_ptr<NRDataSimpleAccount>> accounts;
  for (const auto& id : loginUsers(d)) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId(id);
    // A listed id without a stored summary still yields an account, with its id, no nickname or
    // face address, and zeros for the numbers.
    const Dictionary info = d.dictionaryForKey(nr_config::accountKey(id, nr_config::kUserInfo)).value_or(Dictionary());
    a->setNickName(textOf(info, "nickname"));
    a->setFaceUrl(textOf(info, "faceurl"));
    a->setFollowerAmount(static_cast<std::int32_t>(numberOf(info, "fAmount")));
    a->setFollowingAmount(static_cast<std::int32_t>(numberOf(info, "fingAmount")));
    a->setGender(static_cast<std::int8_t>(numberOf(info, "gender")));
    a->setIsFollower(static_cast<std::int8_t>(numberOf(info, "isFollower")));
    a->setIsFollowing(static_cast<std::int8_t>(numberOf(info, "isFollowing")));
    a->setIsForbbiden(static_cast<std::int8_t>(numberOf(info, "isForbbiden")));
    a->setIsVIP(static_cast<std::int8_t>(numberOf(info, "isVIP")));
    accounts.push_back(std::move(a));
  }
  return accounts;
}

// Accounts without a stored uin are skipped, so the result can be shorter than the login list and
// must not be paired with it by position.
std::vector<std::string> NRConfig::uinListForAllLoginedUsers() {
  auto config = sharedInstance();
  const auto& d = *config->defaults_;
  std::vector<std::string> uins;
  for (const auto& id : loginUsers(d)) {
    if (auto uin = d.stringForKey(nr_config::accountKey(id, "uin"))) uins.push_back(*uin);
  }
  return uins;
}

// Empty both when nobody is current and when the current account has no uin stored.
std::optional<std::string> NRConfig::uinOfCurrentUser() {
  auto config = sharedInstance();
  auto un = config->currentUn();
  if (!un) return std::nullopt;
  return config->defaults_->stringForKey(nr_config::accountKey(*un, "uin"));
}

// An absent uin deletes the entry. An empty account id is ignored, because the key is formed from
// it.
void NRConfig::setUin(const std::optional<std::string>& uin, std::string_view accountId) {
  if (accountId.empty()) return;
  auto config = sharedInstance();
  setOptionalText(*config->defaults_, uin, nr_config::accountKey(accountId, "uin"));
  config->sync();
}

void NRConfig::setIsVip(std::int8_t isVip, std::string_view accountId) {
  if (accountId.empty()) return;
  auto config = sharedInstance();
  // This is an entry of its own, separate from the "isVIP" field inside the user info that
  // createAllLoginUsers reads.
  config->defaults_->setObject(Value(isVip), nr_config::accountKey(accountId, "isVip"));
  config->sync();
}

void NRConfig::setEmail(const std::optional<std::string>& email, std::string_view accountId) {
  if (accountId.empty()) return;
  auto config = sharedInstance();
  setOptionalText(*config->defaults_, email, nr_config::accountKey(accountId, "email"));
  config->sync();
}

// Changes one field of the stored summary by reading, editing and writing back the whole
// dictionary, so the other fields survive. The result is that of the sync, or false for an empty
// account id.
bool NRConfig::setFaceUrl(const std::optional<std::string>& faceUrl, std::string_view accountId) {
  if (accountId.empty()) return false;
  auto config = sharedInstance();
  auto& d = *config->defaults_;
  const std::string key = nr_config::accountKey(accountId, nr_config::kUserInfo);
  // Without a stored summary an empty one is started, which then holds at most the face address.
  Dictionary info = d.dictionaryForKey(key).value_or(Dictionary());
  if (faceUrl) {
    info["faceurl"] = Value(*faceUrl);
  } else {
    info.erase("faceurl");
  }
  d.setObject(Value(std::move(info)), key);
  return config->sync();
}

// Gives 0 when there is no current user, no summary or no stored index, the same value
// addNewLoginUser starts with.
std::int64_t NRConfig::themeIndexOfCurrentUser() {
  auto config = sharedInstance();
  auto un = config->currentUn();
  if (!un) return 0;
  auto info = config->defaults_->dictionaryForKey(nr_config::accountKey(*un, nr_config::kUserInfo));
  return info ? numberOf(*info, "themeIndex") : 0;
}

void NRConfig::setThemeIndexOfCurrentUser(std::int64_t themeIndex) {
  auto config = sharedInstance();
  auto un = config->currentUn();
  // The index lives in the account's own summary, so without a current user there is nowhere to
  // store it and the call does nothing.
  if (!un) return;
  auto& d = *config->defaults_;
  const std::string key = nr_config::accountKey(*un, nr_config::kUserInfo);
  Dictionary info = d.dictionaryForKey(key).value_or(Dictionary());
  info["themeIndex"] = Value(themeIndex);
  d.setObject(Value(std::move(info)), key);
  config->sync();
}

// The parameter replaces the stored one as a whole; nothing is merged. False means an empty
// account id or a failed sync.
bool NRConfig::setPushParameter(const Value& parameter, std::string_view accountId) {
  if (accountId.empty()) return false;
  auto config = sharedInstance();
  config->defaults_->setObject(parameter, nr_config::accountKey(accountId, "PushParameter"));
  return config->sync();
}

Value NRConfig::pushParameterOfCurrent() {
  auto config = sharedInstance();
  auto un = config->currentUn();
  // Without a current user the caller gets a default-constructed Value.
  if (!un) return Value();
  return config->defaults_->objectForKey(nr_config::accountKey(*un, "PushParameter"));
}

bool NRConfig::setBgImageParameter(const Value& parameter, std::string_view accountId) {
  if (accountId.empty()) return false;
  auto config = sharedInstance();
  config->defaults_->setObject(parameter, nr_config::accountKey(accountId, "mainBgImage"));
  return config->sync();
}

// Takes an optional id, so a caller can pass the current user's id unchecked; an absent or empty
// one gives nullopt. A stored value is returned only if it reads as a dictionary.
std::optional<Dictionary> NRConfig::getBgImageParameter(const std::optional<std::string>& accountId) {
  if (!accountId || accountId->empty()) return std::nullopt;
  return sharedInstance()->defaults_->dictionaryForKey(nr_config::accountKey(*accountId, "mainBgImage"));
}

// ---- Migration from the previous version -----------------------------------

bool NRConfig::isHaveMigrateAccount() { return sharedInstance()->defaults_->boolForKey(kAcctMigrateFlag); }

// Only ever sets the flag to true, and syncs at once so that isHaveMigrateAccount also holds after
// a restart.
void NRConfig::setHaveMigrateAccountFlag() {
  auto config = sharedInstance();
  config->defaults_->setBool(true, kAcctMigrateFlag);
  config->sync();
}

void NRConfig::saveUinListFromOldVer(const std::optional<std::vector<std::string>>& uins) {
  // An absent list leaves the stored one alone, while an empty list overwrites it with an empty
  // one.
  if (!uins) return;
  auto config = sharedInstance();
  Array list;
  for (const auto& uin : *uins) list.emplace_back(uin);
  config->defaults_->setObject(Value(std::move(list)), kAcctMigrateUinList);
  config->sync();
}

// Undoes both saves for one uin: its place in the list, its stored entry and its digest in the
// secret store. The parts are removed independently, so a uin missing from the list still has its
// entry and digest cleared.
void NRConfig::removeAccountForUinFromOldVer(const std::optional<std::string>& uin) {
  if (!uin) return;
  auto config = sharedInstance();
  auto& d = *config->defaults_;
  Array list = d.arrayForKey(kAcctMigrateUinList).value_or(Array());
  auto it = std::find_if(list.begin(), list.end(), [&](const Value& v) {
    const std::string* s = v.string();
    return s && *s == *uin;
  });
  // The check is needed because erasing end() is undefined. Only the first match is removed.
  if (it != list.end()) list.erase(it);
  d.setObject(Value(std::move(list)), kAcctMigrateUinList);
  d.removeObjectForKey(oldVersionKey(*uin));
  config->secrets_->remove(nr_config::kSecretService, digestKey(*uin));
  config->sync();
}

// Splits the account in two: uin and nickname go to the user defaults, the digest to the secret
// store. It does not touch the uin list, which saveUinListFromOldVer writes.
void NRConfig::saveAcctInfoForUinFromOldVer(const std::shared_ptr<NRDataAccountFromOldVer>& info) {
  if (!info || !info->uin() || info->uin()->empty()) return;
  auto config = sharedInstance();
  const std::string key = oldVersionKey(*info->uin());
  Dictionary entry;
  entry[std::string(kAcctMigrateUinField)] = Value(*info->uin());
  if (info->nickName()) entry[std::string(kAcctMigrateNickField)] = Value(*info->nickName());
  config->defaults_->setObject(Value(std::move(entry)), key);
  // The password digest is a secret: it goes to the secret store only.
  if (info->md5Password()) {
    config->secrets_->setString(nr_config::kSecretService, digestKey(*info->uin()), *info->md5Password());
  } else {
    // Saving without a digest deletes any earlier one, so that acctInfoForUinFromOldVer does not
    // join an outdated digest to the new entry.
    config->secrets_->remove(nr_config::kSecretService, digestKey(*info->uin()));
  }
  config->sync();
}

std::shared_ptr<NRDataAccountFromOldVer> NRConfig::acctInfoForUinFromOldVer(std::string_view uin) {
  if (uin.empty()) return nullptr;
  auto config = sharedInstance();
  const std::string key = oldVersionKey(uin);
  auto entry = config->defaults_->dictionaryForKey(key);
  // The entry in the user defaults decides whether the account exists; a digest without it is not
  // reported.
  if (!entry) return nullptr;
  auto info = std::make_shared<NRDataAccountFromOldVer>();
  info->setUin(textOf(*entry, kAcctMigrateUinField));
  info->setNickName(textOf(*entry, kAcctMigrateNickField));
  // Joins the digest back from the secret store, using the same digestKey as the save.
  info->setMd5Password(config->secrets_->stringFor(nr_config::kSecretService, digestKey(uin)));
  return info;
}
