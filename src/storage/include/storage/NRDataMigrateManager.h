#pragma once
// NRDataMigrateManager: takes over, once, what the previous version of the
// application left behind.
//
// Accounts (once per device): the old account list in the user defaults
// ("kUserList": number -> password digest data; or "kUinList" with the
// digests in the secret store under "com.Jolo.iOS.Pelto" / "<number>"), named
// from the old "MyAccount.db", become the settings store's list of
// old-version accounts (the digest goes to the secret store, never to the
// defaults); then the old keys are removed from the user defaults.
//
// Drafts and recent contacts (once per account): the account's old drafts
// ("<Documents>/<number>/pelto.sqlite" and "<Documents>/<account id>.db") and
// recent fans and followers go into the account's object store through the
// cache facade. A draft's old picture is copied to the draft picture folder
// under the draft's new index, where the draft loader reads it.
//
// Old files are read as data that anything may have left in their place:
// only regular files reached without links, databases read into memory and
// queried there read-only, tables only (never views), every statement
// bounded in rows, steps and time, pictures bounded in size
// (migration/OldDatabase.h). Old drafts are stored in batches, each with one
// transaction and one reservation of serial numbers.
//
// Each migration runs on a background thread. The data migration is marked
// done when it has finished without a failed write, even when some old data
// was refused or cut short: that is recorded (recordedRun) and not tried
// again, since it would read no better. One whose write failed, or that was
// cut short by the process ending, runs again at the next start, at most
// kMaxDataMigrationAttempts times for failed writes; running again adds
// nothing twice (accounts and contacts are replaced by id, drafts already
// stored are recognised by text and save time). A missing file or table is
// no problem.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DataModel.h"
#include "pf/core/Object.h"
#include "pf/core/Value.h"

class NRDraftType;
class NRPersonSimpleInfo;
class NRUnityCacheManager;

class NRDataMigrateManager : public pf::core::Object {
 public:
  using Persons = std::vector<std::shared_ptr<NRPersonSimpleInfo>>;
  using Drafts = std::vector<std::shared_ptr<NRDraftType>>;
  // Texts, in this program's own words, of what could not be taken over.
  using Problems = std::vector<std::string>;

  static constexpr int kMaxDataMigrationAttempts = 3;

  // What the last data migration of an account left on record.
  struct MigrationRecord {
    int failedAttempts = 0;  // runs whose writes failed, so far
    Problems problems;       // of the last run
  };

  // Where drafts and contacts go: by default the shared cache facade.
  class Target {
   public:
    virtual ~Target() = default;
    // The account whose store the writes reach now; none without one.
    virtual NROptString storeAccount() = 0;
    // Null when the store cannot be read.
    virtual NRList<std::shared_ptr<NRDraftType>> loadAllDrafts() = 0;
    virtual int saveDrafts(const Drafts& drafts) = 0;
    virtual int saveRecentFans(const Persons& persons) = 0;
    virtual int saveRecentFollowers(const Persons& persons) = 0;
  };
  // A target over a cache facade.
  static std::shared_ptr<Target> facadeTarget(std::shared_ptr<NRUnityCacheManager> facade);

  // Starts `body` off the calling thread; the default starts a detached thread.
  using BackgroundStarter = std::function<void(std::function<void()> body)>;

  static std::shared_ptr<NRDataMigrateManager> shareInstance();
  static std::shared_ptr<NRDataMigrateManager> setSharedInstance(std::shared_ptr<NRDataMigrateManager> instance);

  NRDataMigrateManager();
  ~NRDataMigrateManager() override;

  void setTarget(std::shared_ptr<Target> target);
  void setBackgroundStarter(BackgroundStarter starter);
  // Blocks until every migration started in the background has ended.
  void waitUntilFinished();

  // ---- The login screen's questions ----------------------------------------------

  // YES when the old list is not empty, "kDefaultUin" is not 0 and the list holds it.
  bool isExistAccountFromOldVersion();
  // "%u" of "kDefaultUin".
  std::string getUinFromOldVersion();
  // 32 upper-case hex digits of the first 16 bytes of the number's digest
  // (missing bytes count as 0); none when the number is not in the list.
  std::optional<std::string> getMd5PasswordForUin(std::string_view uin);

  // ---- Migrations ----------------------------------------------------------------

  // Start the account migration, or the current account's data migration, in
  // the background unless it is done or already running.
  void beginMigrateAccount();
  void beginMigrateDataForCurUser();

  // The steps, run on the calling thread; each answers whether it finished
  // without a failed write.
  bool migrateAccountToNewCache();
  // The current account's drafts and contacts.
  bool migrateDataForCurUser();
  bool migrateDataForAccount(const std::string& accountId, const std::optional<std::string>& uin);
  bool migrateDraftDataToNewCache(const std::string& accountId, const std::optional<std::string>& uin);
  bool migrateRecentFansAndFollowersToCache(const std::string& accountId);
  // The same, noting what could not be taken over.
  bool migrateDataForAccount(const std::string& accountId, const std::optional<std::string>& uin, Problems& problems);
  bool migrateDraftDataToNewCache(const std::string& accountId, const std::optional<std::string>& uin,
                                  Problems& problems);
  bool migrateRecentFansAndFollowersToCache(const std::string& accountId, Problems& problems);

  // The account's record; none when its migrations have had nothing to record.
  std::optional<MigrationRecord> recordedRun(const std::string& accountId);

  // Removes "kUserList", "kUinList" and "kDefaultUin" and forgets the loaded list.
  void cleanupAccountInOldVersion();
  // Loads the old list when it is not loaded yet.
  void getAccountDataFromOldVer();
  std::optional<pf::core::Bytes> loadPasswordFromKeychainWithUin(std::uint32_t uin);

 private:
  std::shared_ptr<Target> target();
  void start(std::function<void()> body);
  bool storeIsFor(const std::string& accountId);
  // Records a data migration run with problems or a failed write; answers
  // the failed attempts so far.
  int recordRun(const std::string& accountId, bool written, const Problems& problems);

  std::mutex mutex_;  // guards everything below
  std::optional<pf::core::Dictionary> oldUserDict_;
  std::shared_ptr<Target> target_;
  BackgroundStarter starter_;
  bool accountRunning_ = false;
  std::set<std::string> dataRunning_;
  int running_ = 0;
  std::condition_variable finished_;
};
