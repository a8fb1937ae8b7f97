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
// Old databases are opened read-only and never created or changed. Each
// migration runs on a background thread and is marked done only when it has
// finished without a failed write; one that failed or was cut short runs again
// at the next start, and running again adds nothing twice (accounts and
// contacts are replaced by id, drafts already stored are recognised by text
// and save time). Reading failures (a missing file, table or row) are silent.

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

  // Removes "kUserList", "kUinList" and "kDefaultUin" and forgets the loaded list.
  void cleanupAccountInOldVersion();
  // Loads the old list when it is not loaded yet.
  void getAccountDataFromOldVer();
  std::optional<pf::core::Bytes> loadPasswordFromKeychainWithUin(std::uint32_t uin);

 private:
  std::shared_ptr<Target> target();
  void start(std::function<void()> body);
  bool storeIsFor(const std::string& accountId);

  std::mutex mutex_;  // guards everything below
  std::optional<pf::core::Dictionary> oldUserDict_;
  std::shared_ptr<Target> target_;
  BackgroundStarter starter_;
  bool accountRunning_ = false;
  std::set<std::string> dataRunning_;
  int running_ = 0;
  std::condition_variable finished_;
};
