/*
 * Takes over the accounts, drafts and recent contacts that earlier versions left in user defaults,
 * the secret store and database files under Documents. Accounts and per-account data migrate
 * separately in the background: a begin method claims the work under mutex_, start() runs it, and
 * a done flag in the settings keeps later calls from repeating it. Accounts pass through
 * oldUserDict_, the copy in memory of the old list. Drafts and contacts are read from the old
 * databases and written through a Target, whose store must already be that of the account being
 * migrated.
 */
#include "storage/NRDataMigrateManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <utility>

#include "foundation/AccountRecords.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageAttachments.h"
#include "foundation/NRConfig.h"
#include "files/RegularFile.h"
#include "migration/OldDatabase.h"
#include "pf/core/Bundle.h"
#include "pf/core/Paths.h"
#include "pf/core/SecretStore.h"
#include "pf/core/Thread.h"
#include "pf/core/UserDefaults.h"
#include "storage/NRPersistentStore.h"
#include "storage/NRPersonSimpleInfo.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StoreResult.h"
#include "store/DraftPictureFiles.h"

using pf::core::Bytes;
using pf::core::Dictionary;
using pf::core::Value;

namespace {

constexpr const char* kUserList = "kUserList";
constexpr const char* kUinList = "kUinList";
constexpr const char* kDefaultUin = "kDefaultUin";
// Where the previous version kept each account's password digest.
constexpr const char* kOldKeychainService = "com.Jolo.iOS.Pelto";
// What went wrong in each account's data migration: account id ->
// { "attempts": failed writes so far, "problems": texts of the last run }.
constexpr const char* kDataMigrateRecords = "kDataMigrateRecords";

// Old drafts are stored in batches: one transaction and one write of the
// serial number for each.
constexpr std::size_t kDraftBatchSize = 256;
// A batch also ends when its pictures reach 64 MiB, which bounds the memory held by waiting
// drafts. The picture that crosses the mark still goes with that batch.
constexpr std::size_t kDraftBatchPictureBytes = 64u << 20;
// All pictures one migration takes over, together.
constexpr std::size_t kMigratedPictureBytes = 256u << 20;
// Distinct problems kept on record for one run.
constexpr std::size_t kRecordedProblems = 20;

// Passes the migration's reads and writes on to the cache facade. The account comes from the
// facade's persistent store, so storeIsFor() tests the store that the writes will reach.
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
  // Any 18 digits fit a signed 64-bit integer (the limit is about 9.22e18), so stoll cannot
  // overflow here. Signs and spaces are refused too: "-5" and " 5" give none.
  if (!text || text->empty() || text->size() > 18) return std::nullopt;
  if (!std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
  return std::stoll(*text);
}

// "<id>.db" of the Documents folder while the id is one plain file name.
std::optional<std::string> accountDatabaseName(const std::string& accountId) {
  // None means that no old database can have this account's name: the draft migration then skips
  // that layout and the contact migration counts as done.
  if (!storage::isPlainFileName(accountId) || accountId.find('\\') != std::string::npos) return std::nullopt;
  return accountId + ".db";
}

// A number read from the old list: a number, or the decimal text of one.
std::uint32_t oldNumber(const Value& v) {
  // Text that is not a plain number, such as "12a", gives 0, which getAccountDataFromOldVer()
  // skips as no account.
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
  // Just under 2^63 (about 9.223e18). Casting a double beyond the range of the integer is
  // undefined, so larger values, infinities and NaN are turned away before the casts below.
  constexpr double kLimit = 9.2e18;
  for (double v : {latitude, longitude}) {
    if (!std::isfinite(v) || std::fabs(v) >= kLimit) return nullptr;
  }
  auto gps = std::make_shared<NRDataGpsInfo>();
  gps->setLatitude(static_cast<std::int64_t>(latitude));
  gps->setLongitude(static_cast<std::int64_t>(longitude));
  return gps;
}

using Problems = NRDataMigrateManager::Problems;

// An old picture, read when it is a regular file reached without a link and
// no larger than a draft picture may be; none when it is missing (silently)
// or refused (with a problem noted).
std::optional<NRBytes> readOldPicture(const std::string& folder, const std::vector<std::string>& components,
                                      Problems& problems, bool* found = nullptr) {
  int error = 0;
  auto bytes = storage::readRegularFile(folder, components, storage::kMaxDraftPictureBytes, &error);
  // A file that is there but refused counts as found as well; only ENOENT means that the caller
  // may look elsewhere.
  if (found) *found = error != ENOENT;
  if (bytes) return NRBytes(bytes->begin(), bytes->end());
  if (error == ENOENT) return std::nullopt;
  const char* why = error == ELOOP    ? "a link"
                    : error == ENODEV ? "not a regular file"
                    : error == EFBIG  ? "too large"
                    : error == EINVAL ? "a bad name"
                                      : "unreadable";
  // The text names only the file, not its folder. `components` must not be empty, as its last
  // element is read here.
  problems.push_back("picture " + components.back() + ": " + why);
  return std::nullopt;
}

// The old picture named by a stored picture path: its file name, looked up in
// the draft picture folders of the old layouts.
std::optional<NRBytes> oldDraftPicture(const std::optional<std::string>& storedPath, Problems& problems) {
  const auto name = storage::draftPictureName(storedPath);
  if (!name) return std::nullopt;
  // The caches folder goes first. Documents is tried only when the file is missing there: a
  // picture refused in the first folder ends the search without one.
  for (const std::string& folder : {pf::core::Paths::caches(), pf::core::Paths::documents()}) {
    bool found = false;
    auto bytes = readOldPicture(folder, {"draftImage", *name}, problems, &found);
    if (found) return bytes;
  }
  return std::nullopt;
}

std::string broadcastTitle() { return pf::core::Bundle::mainBundle()->localizedStringForKey("str_broadcast"); }

// What recognises a draft already migrated: its text and its save time.
using DraftKey = std::pair<std::string, double>;

DraftKey keyOf(const std::optional<std::string>& content, double saveDate) {
  // A draft without content and one with empty text get the same key. The time is compared
  // exactly, so it must reach the store and come back unchanged for a draft to be recognised.
  return {content.value_or(std::string()), saveDate};
}

// Collects migrated drafts and stores them a batch at a time, numbering each
// batch with one reservation of serial numbers.
class DraftBatcher {
 public:
  explicit DraftBatcher(NRDataMigrateManager::Target& target) : target_(target) {}

  // False once a store failed: the reading stops there.
  bool add(std::shared_ptr<NRDraftType> draft) {
    // A failure is final for this batcher: later drafts are dropped and each further add() or
    // flush() returns false.
    if (failed_) return false;
    if (const auto& image = draft->image()) pictureBytes_ += image->size();
    pending_.push_back(std::move(draft));
    // The draft is queued before the limits are tested, so the 256th draft is stored with its own
    // batch and not held for the next.
    if (pending_.size() >= kDraftBatchSize || pictureBytes_ >= kDraftBatchPictureBytes) return flush();
    return true;
  }

  bool flush() {
    // Nothing waiting is a success, so an account without old drafts ends as migrated.
    if (failed_ || pending_.empty()) return !failed_;
    // One reservation covers the whole batch, and the drafts take consecutive numbers from it:
    // with three waiting and a first number of 40 they become 40, 41 and 42.
    const std::uint32_t first =
        NRConfig::sharedInstance()->reserveSerialNumbers(static_cast<std::uint32_t>(pending_.size()));
    for (std::size_t i = 0; i < pending_.size(); ++i) pending_[i]->setIdx(first + static_cast<std::uint32_t>(i));
    failed_ = target_.saveDrafts(pending_) != kNRStoreOk;
    // The queue is emptied after a failed write as well. Those drafts are not lost: they are still
    // in the old database, and a later run reads them again.
    pending_.clear();
    pictureBytes_ = 0;
    return !failed_;
  }

  bool failed() const { return failed_; }

 private:
  NRDataMigrateManager::Target& target_;
  NRDataMigrateManager::Drafts pending_;
  std::size_t pictureBytes_ = 0;
  bool failed_ = false;
};

// Notes why a select did not read everything (a missing table is no problem).
void noteRead(const migration::OldDatabase& db, Problems& problems) {
  if (!db.problem().empty()) problems.push_back(db.problem());
}

void noteOpen(const migration::OldDatabase& db, migration::OldDatabase::Open open, Problems& problems) {
  // Only a refused file is a problem worth noting. Any other outcome short of kOpened passes
  // silently, and the callers then skip that layout.
  if (open == migration::OldDatabase::Open::kRefused) problems.push_back(db.problem());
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
  // The earlier instance is handed to the caller instead of being destroyed here. Its destructor
  // may wait for running work, and doing that under this mutex would block everyone who calls
  // shareInstance().
  std::swap(sharedDataMigrateManagerSlot(), instance);
  return instance;
}

NRDataMigrateManager::NRDataMigrateManager() = default;

// The background bodies hold a plain `this`, so the object must outlive them.
NRDataMigrateManager::~NRDataMigrateManager() { waitUntilFinished(); }

void NRDataMigrateManager::setTarget(std::shared_ptr<Target> target) {
  std::lock_guard guard(mutex_);
  // A null target makes the next target() fall back to the shared cache facade.
  target_ = std::move(target);
}

void NRDataMigrateManager::setBackgroundStarter(BackgroundStarter starter) {
  std::lock_guard guard(mutex_);
  starter_ = std::move(starter);
}

std::shared_ptr<NRDataMigrateManager::Target> NRDataMigrateManager::target() {
  // Locks mutex_, so it must not be called with that lock held. The caller gets shared ownership:
  // a setTarget() during a run does not take away the target in use.
  std::lock_guard guard(mutex_);
  if (!target_) target_ = facadeTarget(NRUnityCacheManager::shareInstance());
  return target_;
}

void NRDataMigrateManager::start(std::function<void()> body) {
  BackgroundStarter starter;
  {
    std::lock_guard guard(mutex_);
    // Counted before the work is handed over, so a waitUntilFinished() right after start() cannot
    // find zero and return too early.
    ++running_;
    // The starter is copied and then called without the lock, because it may run the body at once
    // on this thread, and the bodies lock mutex_ themselves.
    starter = starter_;
  }
  auto wrapped = [this, body = std::move(body)] {
    body();
    // The count falls and the waiters are told under one lock. The waiter may be the destructor,
    // which cannot go on to destroy finished_ until this lock is released.
    std::lock_guard guard(mutex_);
    --running_;
    finished_.notify_all();
  };
  if (starter) {
    starter(std::move(wrapped));
  } else {
    pf::core::Thread::spawn("migration", std::move(wrapped));
  }
}

void NRDataMigrateManager::waitUntilFinished() {
  // Must not be called from a background body: that body is itself counted in running_, so the
  // wait would never end.
  std::unique_lock guard(mutex_);
  finished_.wait(guard, [this] { return running_ == 0; });
}

// ---- The old account list ------------------------------------------------------------

std::optional<Bytes> NRDataMigrateManager::loadPasswordFromKeychainWithUin(std::uint32_t uin) {
  return NRConfig::sharedInstance()->secrets()->dataFor(kOldKeychainService, unsignedText(uin));
}

// Fills oldUserDict_ once: from the stored dictionary if there is one, else from the number list
// with each digest fetched from the secret store. Numbers without a digest, or with an empty one,
// are left out. An empty result is kept too, so nothing is read again until
// cleanupAccountInOldVersion() resets it. It locks mutex_ itself, so callers must call it before
// they take the lock.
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
  // The old default account must also be in the list. A list without a default number, or a
  // default number that the list lacks, counts as no old account.
  return oldUserDict_ && !oldUserDict_->empty() && uin != 0 && oldUserDict_->count(unsignedText(uin)) != 0;
}

std::string NRDataMigrateManager::getUinFromOldVersion() {
  // A default number of 0, which isExistAccountFromOldVersion() takes as none, comes out as "0"
  // and not as empty text.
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
  // Gives 32 upper-case digits for a listed account: a short digest is filled up with zeros and a
  // long one is cut after 16 bytes. An entry that holds no bytes at all gives 32 zeros, while an
  // account not in the list gives none.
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
  // The copy in memory must go with the keys; otherwise migrateAccountToNewCache() would still
  // find accounts to take over.
  oldUserDict_.reset();
}

// ---- Accounts --------------------------------------------------------------------------

void NRDataMigrateManager::beginMigrateAccount() {
  {
    // Testing and claiming happen under one lock, so of two calls at the same time only one starts
    // the migration.
    std::lock_guard guard(mutex_);
    if (accountRunning_) return;
    if (NRConfig::isHaveMigrateAccount()) return;
    accountRunning_ = true;
  }
  start([this] {
    // Done only once everything is stored: cut short, it runs again.
    if (migrateAccountToNewCache()) NRConfig::setHaveMigrateAccountFlag();
    // accountRunning_ falls only after the done flag is set. A beginMigrateAccount() in between
    // meets one or the other and does not start a second run.
    std::lock_guard guard(mutex_);
    accountRunning_ = false;
  });
}

// Stores every old account that has not yet logged in here, with its digest and a display name,
// then removes the old keys. Finding nothing to take over is a success as well.
bool NRDataMigrateManager::migrateAccountToNewCache() {
  // Names by account number from the old account database.
  std::map<std::string, std::string> names;
  migration::OldDatabase db;
  // The database supplies only names. Without it the migration goes on, and each account is named
  // by its number.
  if (db.open(pf::core::Paths::documents(), {"MyAccount.db"}) == migration::OldDatabase::Open::kOpened) {
    db.select("Accountsv1", "select uin,account,email from Accountsv1", [&](const migration::OldRow& row) {
      // Cut to 32 unsigned bits like the numbers of the old list, so that both give the same key:
      // a column value of -1 becomes "4294967295".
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
      return true;
    });
  }

  // Without any old list there is nothing to take over; in particular a run
  // that was cut short after removing the old keys must not empty the list
  // it stored before.
  auto d = defaults();
  if (d->objectForKey(kUserList).isNull() && d->objectForKey(kUinList).isNull()) {
    std::lock_guard guard(mutex_);
    // A list read into memory earlier still counts, even when its keys have since left the
    // settings.
    if (!oldUserDict_ || oldUserDict_->empty()) return true;
  }

  getAccountDataFromOldVer();
  std::vector<std::string> numbers;
  {
    std::lock_guard guard(mutex_);
    if (oldUserDict_) {
      // Only the numbers are copied out under the lock, because getMd5PasswordForUin() locks
      // mutex_ again for each account below.
      for (const auto& [uin, digest] : *oldUserDict_) numbers.push_back(uin);
    }
  }
  const auto loggedIn = NRConfig::uinListForAllLoginedUsers();
  std::vector<std::string> list;
  for (const auto& uin : numbers) {
    // An account that has already logged in keeps its present record; the old one would overwrite
    // it.
    if (std::find(loggedIn.begin(), loggedIn.end(), uin) != loggedIn.end()) continue;
    auto info = std::make_shared<NRDataAccountFromOldVer>();
    info->setUin(uin);
    info->setMd5Password(getMd5PasswordForUin(uin));
    auto name = names.find(uin);
    info->setNickName(name != names.end() ? name->second : uin);
    NRConfig::saveAcctInfoForUinFromOldVer(info);
    list.push_back(uin);
  }
  // The order matters: first each account's record, then the list that names them, and the old
  // keys last. A run cut short before the clean-up still finds the keys and does the whole work
  // again.
  NRConfig::saveUinListFromOldVer(list);
  cleanupAccountInOldVersion();
  return true;
}

// ---- Drafts and recent contacts ------------------------------------------------------------

void NRDataMigrateManager::beginMigrateDataForCurUser() {
  // The account is read once and captured, since the user may change while the work runs.
  const auto account = NRConfig::unOfCurrentUser();
  if (!account || account->empty()) return;
  const auto uin = NRConfig::uinOfCurrentUser();
  {
    std::lock_guard guard(mutex_);
    // The claim is per account: a second run for the same account is turned away, while another
    // account's run may go on beside it.
    if (dataRunning_.count(*account)) return;
    if (NRConfig::isHaveMigratedDataForCurUser()) return;
    dataRunning_.insert(*account);
  }
  start([this, account = *account, uin] {
    Problems problems;
    const bool written = migrateDataForAccount(account, uin, problems);
    // The flag and the record are the current account's: set them only while that is still this one.
    if (NRConfig::unOfCurrentUser() == account) {
      // Old data that cannot be read as it should will not read better
      // later: that run is done, with its problems recorded. A failed write
      // is tried again at the next starts, a few times at most.
      const int failedAttempts = recordRun(account, written, problems);
      if (written || failedAttempts >= kMaxDataMigrationAttempts) NRConfig::setHaveMigratedDataFlagForCurUser();
    }
    std::lock_guard guard(mutex_);
    dataRunning_.erase(account);
  });
}

// Returns the failed writes counted so far, this run included. The problem texts are those of this
// run alone, while the count carries on: a success after two failures keeps "attempts" at 2.
int NRDataMigrateManager::recordRun(const std::string& accountId, bool written, const Problems& problems) {
  auto d = defaults();
  Dictionary records = d->dictionaryForKey(kDataMigrateRecords).value_or(Dictionary());
  // Points into `records`, so what it holds is read before the entry is replaced below.
  const Value* previous = nullptr;
  if (auto it = records.find(accountId); it != records.end()) previous = &it->second;
  std::int64_t attempts = 0;
  if (previous) {
    if (const Dictionary* dict = previous->dictionary()) {
      if (auto a = dict->find("attempts"); a != dict->end()) attempts = a->second.toInt64();
    }
  }
  if (written && problems.empty() && !previous) return 0;  // nothing to record: no settings write
  if (!written) ++attempts;
  // The first few distinct texts: hostile data can repeat one problem per row.
  pf::core::Array texts;
  std::set<std::string> seen;
  std::size_t left = 0;
  for (const auto& p : problems) {
    if (!seen.insert(p).second) continue;
    if (texts.size() < kRecordedProblems) texts.push_back(Value(p));
    else ++left;
  }
  // With 25 distinct problems the first 20 are kept, followed by "5 more". A failed write adds its
  // own text after that, so it is never crowded out.
  if (left) texts.push_back(Value(std::to_string(left) + " more"));
  if (!written) texts.push_back(Value(std::string("the store did not take the old data")));
  records[accountId] = Value(Dictionary{{"attempts", Value(attempts)}, {"problems", Value(std::move(texts))}});
  d->setObject(Value(std::move(records)), kDataMigrateRecords);
  d->synchronize();
  return static_cast<int>(attempts);
}

// Reads back what recordRun() stored and tolerates other shapes: an entry that is not a dictionary
// gives none, a missing field keeps its default, and problems that are not text are passed over.
std::optional<NRDataMigrateManager::MigrationRecord> NRDataMigrateManager::recordedRun(const std::string& accountId) {
  auto records = defaults()->dictionaryForKey(kDataMigrateRecords);
  if (!records) return std::nullopt;
  auto it = records->find(accountId);
  if (it == records->end()) return std::nullopt;
  const Dictionary* dict = it->second.dictionary();
  if (!dict) return std::nullopt;
  MigrationRecord record;
  if (auto a = dict->find("attempts"); a != dict->end()) record.failedAttempts = static_cast<int>(a->second.toInt64());
  if (auto p = dict->find("problems"); p != dict->end()) {
    if (const pf::core::Array* list = p->second.array()) {
      for (const auto& v : *list) {
        if (const std::string* text = v.string()) record.problems.push_back(*text);
      }
    }
  }
  return record;
}

// Runs on the calling thread and neither reads nor sets the done flag, nor records problems;
// beginMigrateDataForCurUser() does that.
bool NRDataMigrateManager::migrateDataForCurUser() {
  const auto account = NRConfig::unOfCurrentUser();
  if (!account || account->empty()) return false;
  return migrateDataForAccount(*account, NRConfig::uinOfCurrentUser());
}

bool NRDataMigrateManager::migrateDataForAccount(const std::string& accountId, const std::optional<std::string>& uin) {
  Problems problems;
  return migrateDataForAccount(accountId, uin, problems);
}

bool NRDataMigrateManager::migrateDataForAccount(const std::string& accountId, const std::optional<std::string>& uin,
                                                 Problems& problems) {
  // Two separate steps, so that the contacts are still tried when the drafts failed.
  const bool drafts = migrateDraftDataToNewCache(accountId, uin, problems);
  const bool contacts = migrateRecentFansAndFollowersToCache(accountId, problems);
  return drafts && contacts;
}

// False also when the store has no account. Case is ignored: a store opened as "Alice" serves the
// account "alice".
bool NRDataMigrateManager::storeIsFor(const std::string& accountId) {
  auto account = target()->storeAccount();
  return account && lowerAscii(*account) == lowerAscii(accountId);
}

bool NRDataMigrateManager::migrateDraftDataToNewCache(const std::string& accountId,
                                                      const std::optional<std::string>& uin) {
  Problems problems;
  return migrateDraftDataToNewCache(accountId, uin, problems);
}

// Collects the keys of the drafts already stored, then reads the two old layouts in turn and
// stores what is new through one batcher. It returns false when the store is another account's,
// cannot be read or refuses a batch; unreadable old data only adds to `problems`.
bool NRDataMigrateManager::migrateDraftDataToNewCache(const std::string& accountId,
                                                      const std::optional<std::string>& uin, Problems& problems) {
  // The drafts must reach this account's store and no other.
  if (!storeIsFor(accountId)) return false;
  auto tgt = target();
  auto stored = tgt->loadAllDrafts();
  // Without the stored drafts, those migrated before could not be told from new ones, and a
  // repeated run would double them.
  if (!stored) return false;
  std::set<DraftKey> known;
  for (const auto& d : *stored) {
    if (d) known.insert(keyOf(d->content(), d->saveDateDouble()));
  }
  // Only the keys are needed from here on, so the loaded drafts are released before the old
  // pictures take up memory.
  stored.reset();

  const std::string title = broadcastTitle();
  const std::string documents = pf::core::Paths::documents();
  DraftBatcher batcher(*tgt);
  std::size_t pictureBytes = 0;
  auto newDraft = [&](const std::optional<std::string>& content, double saveDate) -> std::shared_ptr<NRDraftType> {
    // The insertion is also the test, so a draft that occurs twice in the old data, or in both
    // layouts, is taken once. The row callbacks answer null by going on to the next row.
    if (!known.insert(keyOf(content, saveDate)).second) return nullptr;  // migrated before
    auto draft = std::make_shared<NRDraftType>();
    draft->setPostType(0);
    draft->setContent(content);
    draft->setSaveDateDouble(saveDate);
    draft->setTitle(title);
    return draft;
  };
  // The picture goes with the draft while the migration's picture budget lasts.
  auto attach = [&](NRDraftType& draft, std::optional<NRBytes> picture) {
    if (!picture) return;
    // A draft whose picture does not fit is still stored, without it. The budget counts only
    // accepted pictures: with 255 MiB used, a 2 MiB picture is left out and a later one of 1 MiB
    // still fits.
    if (pictureBytes + picture->size() > kMigratedPictureBytes) {
      problems.push_back("pictures beyond " + std::to_string(kMigratedPictureBytes) + " bytes left out");
      return;
    }
    pictureBytes += picture->size();
    draft.setImage(std::move(picture));
  };

  // The oldest layout: "<Documents>/<number>/pelto.sqlite", the account's own drafts only.
  if (auto number = accountNumber(uin)) {
    migration::OldDatabase db;
    const auto opened = db.open(documents, {*uin, "pelto.sqlite"});
    noteOpen(db, opened, problems);
    if (opened == migration::OldDatabase::Open::kOpened) {
      db.select(
          "draft", "select authorID,content,updatedDate,localImageName,latitude,longitude from draft where msgType = 1;",
          [&](const migration::OldRow& row) {
            // Returning true passes over a row of another author and goes on reading.
            if (row.int64(0) != *number) return true;
            auto draft = newDraft(row.text(1), static_cast<double>(row.int64(2)));
            if (!draft) return true;
            draft->setGpsInfo(positionFrom(row.real(4), row.real(5)));
            // The column holds a number that names the file: 42 stands for "temppic/42.png", and 0
            // means no picture.
            if (const std::int64_t picture = row.int64(3); picture != 0) {
              attach(*draft, readOldPicture(documents,
                                            {"temppic", unsignedText(static_cast<std::uint64_t>(picture)) + ".png"},
                                            problems));
            }
            return batcher.add(std::move(draft));
          });
      noteRead(db, problems);
    }
  }

  // The later layout: "<Documents>/<account id>.db".
  if (auto name = accountDatabaseName(accountId); name && !batcher.failed()) {
    // Not reached once a batch has failed, so the second database is not opened in vain.
    migration::OldDatabase db;
    const auto opened = db.open(documents, {*name});
    noteOpen(db, opened, problems);
    if (opened == migration::OldDatabase::Open::kOpened) {
      db.select("Drafts", "select content,imagePath,saveDateDouble,latitude,longitude from Drafts where realType = 0;",
                    [&](const migration::OldRow& row) {
                      auto draft = newDraft(row.text(0), row.real(2));
                      if (!draft) return true;
                      draft->setGpsInfo(positionFrom(row.real(3), row.real(4)));
                      attach(*draft, oldDraftPicture(row.text(1), problems));
                      draft->setRealType(0);
                      draft->setHasChecked(0);
                      return batcher.add(std::move(draft));
                    });
      noteRead(db, problems);
    }
  }
  // Stores the last, partly filled batch: of 600 drafts with small pictures, 512 went out in two
  // batches while reading and 88 go here. A failure of an earlier batch is reported here too.
  return batcher.flush();
}

bool NRDataMigrateManager::migrateRecentFansAndFollowersToCache(const std::string& accountId) {
  Problems problems;
  return migrateRecentFansAndFollowersToCache(accountId, problems);
}

bool NRDataMigrateManager::migrateRecentFansAndFollowersToCache(const std::string& accountId, Problems& problems) {
  if (!storeIsFor(accountId)) return false;
  auto name = accountDatabaseName(accountId);
  if (!name) return true;  // no old file can exist for such an id
  migration::OldDatabase db;
  const auto opened = db.open(pf::core::Paths::documents(), {*name});
  if (opened != migration::OldDatabase::Open::kOpened) return true;  // a refusal is noted with the drafts
  auto tgt = target();
  bool ok = true;
  for (const char* table : {"RecentFans", "RecentFollowers"}) {
    Persons persons;
    db.select(table, std::string("select * from \"") + table + "\";", [&](const migration::OldRow& row) {
      // Columns are read by position, 0 to 4, since the select names none; a table with fewer has
      // nothing to offer here.
      if (row.columnCount() < 5) return true;
      auto person = std::make_shared<NRPersonSimpleInfo>();
      person->setAccountId(row.text(0));
      person->setNickName(row.text(1));
      person->setFaceUrl(row.text(2));
      person->setIsVIP(static_cast<std::int8_t>(row.int64(3)));
      person->setAccessTime(row.real(4));
      persons.push_back(std::move(person));
      return true;
    });
    noteRead(db, problems);
    // The list is handed over even when it is empty, as it is when the old table is missing.
    const int result = std::string_view(table) == "RecentFans" ? tgt->saveRecentFans(persons)
                                                               : tgt->saveRecentFollowers(persons);
    // A failed save does not stop the loop: the other list is still tried, and the result stays
    // false.
    ok = ok && result == kNRStoreOk;
  }
  return ok;
}
