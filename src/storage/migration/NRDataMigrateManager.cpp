#include "storage/NRDataMigrateManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>

#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageAttachments.h"
#include "foundation/NRConfig.h"
#include "foundation/NSPathEx.h"
#include "migration/OldDatabase.h"
#include "pf/core/Bundle.h"
#include "pf/core/Paths.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"
#include "storage/NRPersistentStore.h"
#include "storage/NRPersonSimpleInfo.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StoreResult.h"

using pf::core::Bytes;
using pf::core::Dictionary;
using pf::core::Value;

namespace fs = std::filesystem;

namespace {

constexpr const char* kUserList = "kUserList";
constexpr const char* kUinList = "kUinList";
constexpr const char* kDefaultUin = "kDefaultUin";
// Where the previous version kept each account's password digest.
constexpr const char* kOldKeychainService = "com.Jolo.iOS.Pelto";

class FacadeTarget : public NRDataMigrateManager::Target {
 public:
  explicit FacadeTarget(std::shared_ptr<NRUnityCacheManager> facade) : facade_(std::move(facade)) {}
  NROptString storeAccount() override { return facade_->persistentStore()->curAccount(); }
  NRList<std::shared_ptr<NRDraftType>> loadAllDrafts() override { return facade_->loadAllDrafts(); }
  int saveDrafts(const NRDataMigrateManager::Drafts& drafts) override { return facade_->saveDrafts(drafts); }
  int saveRecentFans(const NRDataMigrateManager::Persons& persons) override { return facade_->saveRecentFans(persons); }
  int saveRecentFollowers(const NRDataMigrateManager::Persons& persons) override {
    return facade_->saveRecentFollowers(persons);
  }

 private:
  std::shared_ptr<NRUnityCacheManager> facade_;
};

std::mutex& sharedDataMigrateManagerMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<NRDataMigrateManager>& sharedDataMigrateManagerSlot() {
  static std::shared_ptr<NRDataMigrateManager> slot;
  return slot;
}

std::shared_ptr<pf::core::UserDefaults> defaults() { return NRConfig::sharedInstance()->defaults(); }

std::string unsignedText(std::uint64_t n) { return std::to_string(n); }

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// An account number as the old folders name it: decimal digits only.
std::optional<std::int64_t> accountNumber(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 18) return std::nullopt;
  if (!std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
  return std::stoll(*text);
}

// "<Documents>/<id>.db" while the id is one plain file name.
std::optional<std::string> accountDatabasePath(const std::string& accountId) {
  if (accountId.empty() || accountId == "." || accountId == "..") return std::nullopt;
  if (accountId.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return std::nullopt;
  return pf::core::Paths::documents() + "/" + accountId + ".db";
}

// A number read from the old list: a number, or the decimal text of one.
std::uint32_t oldNumber(const Value& v) {
  if (const std::string* s = v.string()) {
    auto n = accountNumber(*s);
    return n ? static_cast<std::uint32_t>(*n) : 0;
  }
  return static_cast<std::uint32_t>(v.toUInt64());
}

// A position from old coordinates: both must be non-zero, and finite numbers
// that an integer can hold.
std::shared_ptr<NRDataGpsInfo> positionFrom(double latitude, double longitude) {
  if (latitude == 0 || longitude == 0) return nullptr;
  constexpr double kLimit = 9.2e18;
  for (double v : {latitude, longitude}) {
    if (!std::isfinite(v) || std::fabs(v) >= kLimit) return nullptr;
  }
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLatitude(static_cast<std::int64_t>(latitude));
  gps->setLongitude(static_cast<std::int64_t>(longitude));
  return gps;
}

// Copies an old picture to the file the draft loader reads for the draft's
// index, and loads it into the draft. A failed copy leaves the draft without.
void attachPicture(NRDraftType& draft, const fs::path& source) {
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return;
  const std::string target = NSPathEx::draftImagePath() + std::to_string(draft.idx()) + ".png";
  if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec)) return;
  draft.setImagePath(target);
}

// The old picture named by a stored picture path: its file name, looked up in
// the draft picture folders of the old layouts.
std::optional<fs::path> oldDraftPicture(const std::optional<std::string>& storedPath) {
  if (!storedPath || storedPath->empty() || storedPath->find('\0') != std::string::npos) return std::nullopt;
  const std::string name = fs::path(*storedPath).filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  for (const std::string& folder : {pf::core::Paths::caches(), pf::core::Paths::documents()}) {
    fs::path candidate = fs::path(folder) / "draftImage" / name;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::string broadcastTitle() { return pf::core::Bundle::mainBundle()->localizedStringForKey("str_broadcast"); }

// What recognises a draft already migrated: its text and its save time.
using DraftKey = std::pair<std::string, double>;

DraftKey keyOf(const std::optional<std::string>& content, double saveDate) {
  return {content.value_or(std::string()), saveDate};
}

}  // namespace

// ---- Set-up ------------------------------------------------------------------------

std::shared_ptr<NRDataMigrateManager::Target> NRDataMigrateManager::facadeTarget(
    std::shared_ptr<NRUnityCacheManager> facade) {
  return std::make_shared<FacadeTarget>(std::move(facade));
}

std::shared_ptr<NRDataMigrateManager> NRDataMigrateManager::shareInstance() {
  std::lock_guard guard(sharedDataMigrateManagerMutex());
  if (!sharedDataMigrateManagerSlot()) sharedDataMigrateManagerSlot() = std::make_shared<NRDataMigrateManager>();
  return sharedDataMigrateManagerSlot();
}

std::shared_ptr<NRDataMigrateManager> NRDataMigrateManager::setSharedInstance(
    std::shared_ptr<NRDataMigrateManager> instance) {
  std::lock_guard guard(sharedDataMigrateManagerMutex());
  std::swap(sharedDataMigrateManagerSlot(), instance);
  return instance;
}

NRDataMigrateManager::NRDataMigrateManager() = default;

NRDataMigrateManager::~NRDataMigrateManager() { waitUntilFinished(); }

void NRDataMigrateManager::setTarget(std::shared_ptr<Target> target) {
  std::lock_guard guard(mutex_);
  target_ = std::move(target);
}

void NRDataMigrateManager::setBackgroundStarter(BackgroundStarter starter) {
  std::lock_guard guard(mutex_);
  starter_ = std::move(starter);
}

std::shared_ptr<NRDataMigrateManager::Target> NRDataMigrateManager::target() {
  std::lock_guard guard(mutex_);
  if (!target_) target_ = facadeTarget(NRUnityCacheManager::shareInstance());
  return target_;
}

void NRDataMigrateManager::start(std::function<void()> body) {
  BackgroundStarter starter;
  {
    std::lock_guard guard(mutex_);
    ++running_;
    starter = starter_;
  }
  auto wrapped = [this, body = std::move(body)] {
    body();
    std::lock_guard guard(mutex_);
    --running_;
    finished_.notify_all();
  };
  if (starter) {
    starter(std::move(wrapped));
  } else {
    std::thread(std::move(wrapped)).detach();
  }
}

void NRDataMigrateManager::waitUntilFinished() {
  std::unique_lock guard(mutex_);
  finished_.wait(guard, [this] { return running_ == 0; });
}

// ---- The old account list ------------------------------------------------------------

std::optional<Bytes> NRDataMigrateManager::loadPasswordFromKeychainWithUin(std::uint32_t uin) {
  return NRConfig::sharedInstance()->secrets()->dataFor(kOldKeychainService, unsignedText(uin));
}

void NRDataMigrateManager::getAccountDataFromOldVer() {
  std::lock_guard guard(mutex_);
  if (oldUserDict_) return;
  auto d = defaults();
  if (auto list = d->dictionaryForKey(kUserList)) {
    oldUserDict_ = std::move(*list);
    return;
  }
  Dictionary dict;
  if (auto numbers = d->arrayForKey(kUinList)) {
    for (const Value& v : *numbers) {
      const std::uint32_t uin = oldNumber(v);
      if (uin == 0) continue;
      if (auto digest = loadPasswordFromKeychainWithUin(uin); digest && !digest->empty()) {
        dict[unsignedText(uin)] = Value(std::move(*digest));
      }
    }
  }
  // "kUinList" stays until the migration has finished with it.
  oldUserDict_ = std::move(dict);
}

bool NRDataMigrateManager::isExistAccountFromOldVersion() {
  getAccountDataFromOldVer();
  const auto uin = static_cast<std::uint32_t>(defaults()->integerForKey(kDefaultUin));
  std::lock_guard guard(mutex_);
  return oldUserDict_ && !oldUserDict_->empty() && uin != 0 && oldUserDict_->count(unsignedText(uin)) != 0;
}

std::string NRDataMigrateManager::getUinFromOldVersion() {
  return unsignedText(static_cast<std::uint32_t>(defaults()->integerForKey(kDefaultUin)));
}

std::optional<std::string> NRDataMigrateManager::getMd5PasswordForUin(std::string_view uin) {
  getAccountDataFromOldVer();
  std::lock_guard guard(mutex_);
  if (!oldUserDict_) return std::nullopt;
  auto it = oldUserDict_->find(uin);
  if (it == oldUserDict_->end()) return std::nullopt;
  const Bytes* data = it->second.data();
  std::string hex;
  for (std::size_t i = 0; i < 16; ++i) {
    const unsigned byte = data && i < data->size() ? (*data)[i] : 0;
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", byte);
    hex += buf;
  }
  return hex;
}

void NRDataMigrateManager::cleanupAccountInOldVersion() {
  auto d = defaults();
  d->removeObjectForKey(kUserList);
  d->removeObjectForKey(kUinList);
  d->removeObjectForKey(kDefaultUin);
  d->synchronize();
  std::lock_guard guard(mutex_);
  oldUserDict_.reset();
}

// ---- Accounts --------------------------------------------------------------------------

void NRDataMigrateManager::beginMigrateAccount() {
  {
    std::lock_guard guard(mutex_);
    if (accountRunning_) return;
    if (NRConfig::isHaveMigrateAccount()) return;
    accountRunning_ = true;
  }
  start([this] {
    // Done only once everything is stored: cut short, it runs again.
    if (migrateAccountToNewCache()) NRConfig::setHaveMigrateAccountFlag();
    std::lock_guard guard(mutex_);
    accountRunning_ = false;
  });
}

bool NRDataMigrateManager::migrateAccountToNewCache() {
  // Names by account number from the old account database.
  std::map<std::string, std::string> names;
  migration::OldDatabase db;
  if (db.open(pf::core::Paths::documents() + "/MyAccount.db")) {
    db.select("select uin,account,email from Accountsv1", [&](const migration::OldRow& row) {
      const std::string uin = unsignedText(static_cast<std::uint32_t>(row.int64(0)));
      auto account = row.text(1);
      auto email = row.text(2);
      if (account && !account->empty()) {
        names[uin] = *account;
      } else if (email && !email->empty()) {
        names[uin] = *email;
      } else {
        names[uin] = uin;
      }
    });
  }

  // Without any old list there is nothing to take over; in particular a run
  // that was cut short after removing the old keys must not empty the list
  // it stored before.
  auto d = defaults();
  if (d->objectForKey(kUserList).isNull() && d->objectForKey(kUinList).isNull()) {
    std::lock_guard guard(mutex_);
    if (!oldUserDict_ || oldUserDict_->empty()) return true;
  }

  getAccountDataFromOldVer();
  std::vector<std::string> numbers;
  {
    std::lock_guard guard(mutex_);
    if (oldUserDict_) {
      for (const auto& [uin, digest] : *oldUserDict_) numbers.push_back(uin);
    }
  }
  const auto loggedIn = NRConfig::uinListForAllLoginedUsers();
  std::vector<std::string> list;
  for (const auto& uin : numbers) {
    if (std::find(loggedIn.begin(), loggedIn.end(), uin) != loggedIn.end()) continue;
    auto info = std::make_shared<NRDataAccountFromOldVer>();
    info->setUin(uin);
    info->setMd5Password(getMd5PasswordForUin(uin));
    auto name = names.find(uin);
    info->setNickName(name != names.end() ? name->second : uin);
    NRConfig::saveAcctInfoForUinFromOldVer(info);
    list.push_back(uin);
  }
  NRConfig::saveUinListFromOldVer(list);
  cleanupAccountInOldVersion();
  return true;
}

// ---- Drafts and recent contacts ------------------------------------------------------------

void NRDataMigrateManager::beginMigrateDataForCurUser() {
  const auto account = NRConfig::unOfCurrentUser();
  if (!account || account->empty()) return;
  const auto uin = NRConfig::uinOfCurrentUser();
  {
    std::lock_guard guard(mutex_);
    if (dataRunning_.count(*account)) return;
    if (NRConfig::isHaveMigratedDataForCurUser()) return;
    dataRunning_.insert(*account);
  }
  start([this, account = *account, uin] {
    const bool done = migrateDataForAccount(account, uin);
    // The flag is the current account's: set it only while that is still this one.
    if (done && NRConfig::unOfCurrentUser() == account) NRConfig::setHaveMigratedDataFlagForCurUser();
    std::lock_guard guard(mutex_);
    dataRunning_.erase(account);
  });
}

bool NRDataMigrateManager::migrateDataForCurUser() {
  const auto account = NRConfig::unOfCurrentUser();
  if (!account || account->empty()) return false;
  return migrateDataForAccount(*account, NRConfig::uinOfCurrentUser());
}

bool NRDataMigrateManager::migrateDataForAccount(const std::string& accountId, const std::optional<std::string>& uin) {
  const bool drafts = migrateDraftDataToNewCache(accountId, uin);
  const bool contacts = migrateRecentFansAndFollowersToCache(accountId);
  return drafts && contacts;
}

bool NRDataMigrateManager::storeIsFor(const std::string& accountId) {
  auto account = target()->storeAccount();
  return account && lowerAscii(*account) == lowerAscii(accountId);
}

bool NRDataMigrateManager::migrateDraftDataToNewCache(const std::string& accountId,
                                                      const std::optional<std::string>& uin) {
  // The drafts must reach this account's store and no other.
  if (!storeIsFor(accountId)) return false;
  auto tgt = target();
  auto stored = tgt->loadAllDrafts();
  if (!stored) return false;
  std::set<DraftKey> known;
  for (const auto& d : *stored) {
    if (d) known.insert(keyOf(d->content(), d->saveDateDouble()));
  }

  auto config = NRConfig::sharedInstance();
  const std::string title = broadcastTitle();
  const std::string documents = pf::core::Paths::documents();
  Drafts drafts;
  auto newDraft = [&](const std::optional<std::string>& content, double saveDate) -> std::shared_ptr<NRDraftType> {
    if (!known.insert(keyOf(content, saveDate)).second) return nullptr;  // migrated before
    auto draft = std::make_shared<NRDraftType>();
    draft->setIdx(config->serialNumber());
    draft->setPostType(0);
    draft->setContent(content);
    draft->setSaveDateDouble(saveDate);
    draft->setTitle(title);
    return draft;
  };

  // The oldest layout: "<Documents>/<number>/pelto.sqlite", the account's own drafts only.
  if (auto number = accountNumber(uin)) {
    migration::OldDatabase db;
    if (db.open(documents + "/" + *uin + "/pelto.sqlite")) {
      db.select(
          "select authorID,content,updatedDate,localImageName,latitude,longitude from draft where msgType = 1;",
          [&](const migration::OldRow& row) {
            if (row.int64(0) != *number) return;
            auto draft = newDraft(row.text(1), static_cast<double>(row.int64(2)));
            if (!draft) return;
            draft->setGpsInfo(positionFrom(row.real(4), row.real(5)));
            if (const std::int64_t picture = row.int64(3); picture != 0) {
              attachPicture(*draft, fs::path(documents) / "temppic" /
                                        (unsignedText(static_cast<std::uint64_t>(picture)) + ".png"));
            }
            drafts.push_back(std::move(draft));
          });
    }
  }

  // The later layout: "<Documents>/<account id>.db".
  if (auto path = accountDatabasePath(accountId)) {
    migration::OldDatabase db;
    if (db.open(*path)) {
      db.select("select content,imagePath,saveDateDouble,latitude,longitude from Drafts where realType = 0;",
                [&](const migration::OldRow& row) {
                  auto draft = newDraft(row.text(0), row.real(2));
                  if (!draft) return;
                  draft->setGpsInfo(positionFrom(row.real(3), row.real(4)));
                  if (auto picture = oldDraftPicture(row.text(1))) attachPicture(*draft, *picture);
                  draft->setRealType(0);
                  draft->setHasChecked(0);
                  drafts.push_back(std::move(draft));
                });
    }
  }
  return tgt->saveDrafts(drafts) == kNRStoreOk;
}

bool NRDataMigrateManager::migrateRecentFansAndFollowersToCache(const std::string& accountId) {
  if (!storeIsFor(accountId)) return false;
  auto path = accountDatabasePath(accountId);
  if (!path) return true;  // no old file can exist for such an id
  migration::OldDatabase db;
  if (!db.open(*path)) return true;
  auto tgt = target();
  bool ok = true;
  for (const char* table : {"RecentFans", "RecentFollowers"}) {
    Persons persons;
    db.select(std::string("select * from \"") + table + "\";", [&](const migration::OldRow& row) {
      if (row.columnCount() < 5) return;
      auto person = std::make_shared<NRPersonSimpleInfo>();
      person->setAccountId(row.text(0));
      person->setNickName(row.text(1));
      person->setFaceUrl(row.text(2));
      person->setIsVIP(static_cast<std::int8_t>(row.int64(3)));
      person->setAccessTime(row.real(4));
      persons.push_back(std::move(person));
    });
    const int result = std::string_view(table) == "RecentFans" ? tgt->saveRecentFans(persons)
                                                               : tgt->saveRecentFollowers(persons);
    ok = ok && result == kNRStoreOk;
  }
  return ok;
}
