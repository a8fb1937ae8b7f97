// The migration of the previous version's accounts, drafts and recent
// contacts, from old files made by the tests, into the settings store, the
// secret store and a real object store behind a real cache facade.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../temp_home_fixture.h"
#include "OldLayoutFixture.h"
#include "foundation/DraftRecord.h"
#include "pf/core/Bundle.h"
#include "foundation/MessageAttachments.h"
#include "foundation/NSPathEx.h"
#include "storage/NRDataMigrateManager.h"
#include "storage/NRPersonSimpleInfo.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StoreResult.h"

using oldlayout::counting;
using pf::core::Bytes;
using pf::core::Dictionary;
using pf::core::Value;
namespace fs = std::filesystem;

namespace {

// The defaults key under which the migration leaves its list of account numbers. migratedUins()
// reads it back, so the tests see both which accounts arrived and in what order.
constexpr const char* kUinListKey = "KeyForAcctMigrateUinList";

// The facade, with writes that can be made to fail a given number of times.
class FlakyTarget : public NRDataMigrateManager::Target {
 public:
  explicit FlakyTarget(std::shared_ptr<NRDataMigrateManager::Target> inner) : inner_(std::move(inner)) {}
  // A set storeAccount_ hides the account of the real store, which lets a test pretend that the
  // store belongs to somebody else. An unset one passes the question on to the facade.
  NROptString storeAccount() override { return storeAccount_ ? storeAccount_ : inner_->storeAccount(); }
  NRList<std::shared_ptr<NRDraftType>> loadAllDrafts() override { return inner_->loadAllDrafts(); }
  int saveDrafts(const NRDataMigrateManager::Drafts& d) override {
    // Counted before the outcome is decided, so refused saves count as well.
    ++draftSaves;
    // The counter is tested first and lowered afterwards. With failDrafts = 1 the first call sees
    // 1 and fails, the second sees 0 and reaches the store; later calls push the counter below
    // zero, which still lets them through. A refused save never touches the inner target, so
    // nothing of it can be stored.
    return failDrafts-- > 0 ? kNRStoreErrorSql : inner_->saveDrafts(d);
  }
  int saveRecentFans(const NRDataMigrateManager::Persons& p) override { return inner_->saveRecentFans(p); }
  int saveRecentFollowers(const NRDataMigrateManager::Persons& p) override {
    // Counts down like failDrafts, but on its own, so that a run can get its drafts stored and
    // still fail later on.
    return failFollowers-- > 0 ? kNRStoreErrorSql : inner_->saveRecentFollowers(p);
  }

  std::atomic<int> failDrafts{0};
  std::atomic<int> failFollowers{0};
  std::atomic<int> draftSaves{0};
  // Not atomic, unlike the counters: set it only while no migration is running.
  NROptString storeAccount_;

 private:
  std::shared_ptr<NRDataMigrateManager::Target> inner_;
};

// Each test gets a temporary home with alice logged in, a real facade opened for her, a
// FlakyTarget around it and one manager. Tests lay out old files, run the manager, and then look
// at NRConfig, the defaults and the facade. A restart is played by calling newManager() again over
// the same home and target.
class DataMigrateTest : public storagetest::TempHomeTest {
 protected:
  // The order matters: the login and the facade need the temporary home, the target wraps the
  // facade, and newManager() hands out target_, which must therefore exist by then.
  void SetUp() override {
    setUpTempHome("migration-tests");
    login("alice");
    // Ties the number 10001 to alice. The old data depends on it: her oldest database lies in a
    // folder of that name, its rows carry it as authorID, and the account migration leaves that
    // number out.
    NRConfig::setUin(std::string("10001"), "alice");
    facade_ = std::make_shared<NRUnityCacheManager>();
    facade_->initCacheSystemForCurAccount(std::string("alice"));
    target_ = std::make_shared<FlakyTarget>(NRDataMigrateManager::facadeTarget(facade_));
    manager_ = newManager();
  }

  // The manager goes first and the facade lets go of its user while the temporary home still
  // exists; the home is taken down last.
  void TearDown() override {
    manager_.reset();
    facade_->cleanupLastUserFromCache();
    facade_.reset();
    tearDownTempHome();
  }

  // A manager as a new start of the application makes it. Its background
  // work runs on a thread of its own that the starting call waits for.
  std::shared_ptr<NRDataMigrateManager> newManager() {
    auto m = std::make_shared<NRDataMigrateManager>();
    // All managers share one target, so failure counters and draftSaves carry over from one
    // simulated start to the next.
    m->setTarget(target_);
    m->setBackgroundStarter([](std::function<void()> body) { std::thread(std::move(body)).join(); });
    return m;
  }

  fs::path documents() const { return pf::core::Paths::documents(); }
  std::shared_ptr<pf::core::UserDefaults> defaults() const { return config_->defaults(); }

  // "kUserList" with three accounts; 10001 is alice's own number.
  void writeOldAccountList(std::int64_t defaultUin = 20002) {
    // The digests differ in length on purpose: 16 bytes is the full size, 4 bytes (F0 to F3) must
    // be filled up, and 20 bytes (10 to 23) must be cut after 1F.
    Dictionary list{{"10001", Value(counting(16, 0xA0))},
                    {"20002", Value(counting(16, 0x01))},
                    {"30003", Value(counting(4, 0xF0))},
                    {"40004", Value(counting(20, 0x10))}};
    defaults()->setObject(Value(list), "kUserList");
    defaults()->setInteger(defaultUin, "kDefaultUin");
  }

  void writeOldAccountNames() {
    // Covers the ways an account gets its name: 20002 has an account name and an email and takes
    // the first, 30003 has only an email and takes that, and 40004 has no row and falls back to
    // its number.
    oldlayout::makeDatabase(documents() / "MyAccount.db",
                            {"create table Accountsv1 (uin integer, account text, email text)",
                             "insert into Accountsv1 values (20002, 'bobby', 'b@example.org')",
                             "insert into Accountsv1 values (30003, NULL, 'carol@example.org')"});
  }

  // alice's old drafts in both layouts, her old pictures and recent contacts.
  void writeOldData() {
    // The oldest layout, kept in a folder named after the number. Only the first two rows are to
    // arrive: the third has another author and the fourth another msgType. The second has a
    // latitude of 0, which must cost it the whole position.
    oldlayout::makeDatabase(
        documents() / "10001" / "pelto.sqlite",
        {"create table draft (authorID integer, content text, updatedDate integer, localImageName integer,"
         " latitude real, longitude real, msgType integer)",
         "insert into draft values (10001, 'oldest with picture', 1300000000, 7, 39.9, 116.4, 1)",
         "insert into draft values (10001, 'oldest half position', 1300000100, 0, 0, 116.4, 1)",
         "insert into draft values (55555, 'someone else', 1300000200, 0, 1, 1, 1)",
         "insert into draft values (10001, 'not a post', 1300000300, 0, 1, 1, 2)"});
    // The picture belongs to the row whose localImageName is 7; a localImageName of 0 means no
    // picture.
    oldlayout::writeBytes(documents() / "temppic" / "7.png", oldPicture7());
    // The later layout, in a database named after the account id. The folder in the first
    // imagePath does not exist here, so pic1.png can only be found by its last name. The row with
    // realType 1 must stay behind, and the row without content must arrive without a picture.
    oldlayout::makeDatabase(
        documents() / "alice.db",
        {"create table Drafts (content text, imagePath text, saveDateDouble real, latitude real, longitude real,"
         " realType integer)",
         "insert into Drafts values ('later layout', '/var/old/Documents/draftImage/pic1.png', 1600000000.5, 1.5,"
         " 2.5, 0)",
         "insert into Drafts values ('being sent', NULL, 1600000001, 0, 0, 1)",
         "insert into Drafts values (NULL, '../../../etc/passwd', 1600000002, 0, 0, 0)",
         "create table RecentFans (accountId text, nickName text, faceUrl text, isVIP integer,"
         " accessTime real, extra text)",
         "insert into RecentFans values ('fan1', 'Fan One', 'http://f/1', 257, 1500000000.25, 'x')",
         "insert into RecentFans values ('fan2', NULL, NULL, 0, 1500000001, NULL)",
         "create table RecentFollowers (accountId text, nickName text, faceUrl text, isVIP integer,"
         " accessTime real)",
         "insert into RecentFollowers values ('idol1', 'Idol', 'http://f/i', 1, 1500000002)"});
    oldlayout::writeBytes(documents() / "draftImage" / "pic1.png", oldPicture1());
  }

  static Bytes oldPicture7() { return counting(40, 7); }
  static Bytes oldPicture1() { return counting(33, 100); }

  std::vector<std::string> migratedUins() const {
    std::vector<std::string> out;
    // A missing key gives an empty list, the same as when nothing was migrated. The elements are
    // expected to be strings.
    if (auto list = defaults()->arrayForKey(kUinListKey)) {
      for (const auto& v : *list) out.push_back(*v.string());
    }
    return out;
  }

  std::map<std::string, std::shared_ptr<NRDraftType>> storedDrafts() {
    std::map<std::string, std::shared_ptr<NRDraftType>> out;
    auto drafts = facade_->loadAllDrafts();
    EXPECT_TRUE(drafts);
    // The EXPECT above does not end the function, and an ASSERT cannot be used where a value is
    // returned, so a failed load has to leave here before it is dereferenced.
    if (!drafts) return out;
    // Drafts are keyed by content, so two with equal content fall onto one key and the size check
    // below notices. For the same reason the old data may hold only one wanted draft without
    // content.
    for (const auto& d : *drafts) out[d->content().value_or("<none>")] = d;
    EXPECT_EQ(out.size(), drafts->size()) << "a draft is stored twice";
    return out;
  }

  static std::vector<std::string> ids(const NRPersonSimpleInfoList& list) {
    std::vector<std::string> out;
    if (list) {
      for (const auto& p : *list) out.push_back(p->accountId().value_or(""));
    }
    // Sorted so that comparisons do not depend on the order in which the store returns people. A
    // null list comes out like an empty one.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::shared_ptr<NRUnityCacheManager> facade_;
  std::shared_ptr<FlakyTarget> target_;
  std::shared_ptr<NRDataMigrateManager> manager_;
};

// ---- Accounts ----------------------------------------------------------------------

TEST_F(DataMigrateTest, OldAccountsArriveOnceWithTheirDigestsInTheSecretStore) {
  writeOldAccountList();
  writeOldAccountNames();
  manager_->beginMigrateAccount();

  EXPECT_TRUE(NRConfig::isHaveMigrateAccount());
  // alice's own number is logged in already and is left out.
  EXPECT_EQ(migratedUins(), (std::vector<std::string>{"20002", "30003", "40004"}));
  struct Expected {
    const char* uin;
    const char* nick;
    const char* digest;
  };
  const Expected expected[] = {
      {"20002", "bobby", "0102030405060708090A0B0C0D0E0F10"},
      {"30003", "carol@example.org", "F0F1F2F3000000000000000000000000"},  // short: zeros follow
      {"40004", "40004", "101112131415161718191A1B1C1D1E1F"},              // no name; long: cut
  };
  for (const auto& e : expected) {
    auto info = NRConfig::acctInfoForUinFromOldVer(e.uin);
    // Ends the test here when the account is missing, because the next lines dereference info.
    ASSERT_TRUE(info) << e.uin;
    EXPECT_EQ(info->nickName(), e.nick);
    EXPECT_EQ(info->md5Password(), e.digest);
  }
  EXPECT_FALSE(NRConfig::acctInfoForUinFromOldVer("10001"));

  // The old keys are gone, and no digest is left in the defaults file.
  defaults()->synchronize();
  for (const char* key : {"kUserList", "kUinList", "kDefaultUin"}) EXPECT_TRUE(defaults()->objectForKey(key).isNull());
  // The file is read raw, after synchronize(), so the search below sees what is really on disk and
  // not just what the defaults object answers.
  const Bytes written = oldlayout::readBytes(dir_ / "defaults.plist");
  const std::string file(written.begin(), written.end());
  EXPECT_EQ(file.find("0102030405060708090A0B0C0D0E0F10"), std::string::npos);
  EXPECT_EQ(file.find("AQIDBAUGBwgJCgsMDQ4PEA"), std::string::npos);  // nor the old data itself

  // A second start finds the flag: a list left in the old place stays untouched.
  writeOldAccountList();
  newManager()->beginMigrateAccount();
  // A second run of the steps would have removed this key, so its presence shows that the flag
  // alone stopped the new manager.
  EXPECT_FALSE(defaults()->objectForKey("kUserList").isNull());
  EXPECT_EQ(migratedUins().size(), 3u);
}

TEST_F(DataMigrateTest, WithoutTheOldNameDatabaseAccountsAreNamedByNumberAndNoFileIsMade) {
  writeOldAccountList();
  manager_->beginMigrateAccount();
  EXPECT_EQ(NRConfig::acctInfoForUinFromOldVer("20002")->nickName(), "20002");
  // A plain sqlite3_open can create a file that is missing, so merely looking for names could
  // leave an empty database behind.
  EXPECT_FALSE(fs::exists(documents() / "MyAccount.db"));
}

TEST_F(DataMigrateTest, TheNumberListTakesDigestsFromTheKeychainStandIn) {
  // Mixes numbers stored as integers and as a string with a zero. Only 40004 and 60006 get a
  // digest below, and only those two arrive.
  defaults()->setObject(Value(pf::core::Array{Value(std::int64_t{40004}), Value(std::int64_t{50005}),
                                              Value("60006"), Value(std::int64_t{0})}),
                        "kUinList");
  defaults()->setInteger(40004, "kDefaultUin");
  auto secrets = config_->secrets();
  ASSERT_EQ(secrets->set("com.Jolo.iOS.Pelto", "40004", counting(16, 0x40)), pf::core::SecretStore::kOk);
  ASSERT_EQ(secrets->set("com.Jolo.iOS.Pelto", "60006", counting(16, 0x60)), pf::core::SecretStore::kOk);

  EXPECT_TRUE(manager_->isExistAccountFromOldVersion());
  EXPECT_EQ(manager_->getUinFromOldVersion(), "40004");
  // The 16 bytes from 0x40 to 0x4F, written as 32 uppercase hex digits.
  EXPECT_EQ(manager_->getMd5PasswordForUin("40004"), "407269C2C00616003BC165B759A6D2B7");
  EXPECT_FALSE(manager_->getMd5PasswordForUin("50005"));  // no keychain item
  // The list stays until the migration has taken it over.
  EXPECT_FALSE(defaults()->objectForKey("kUinList").isNull());

  manager_->beginMigrateAccount();
  EXPECT_EQ(migratedUins(), (std::vector<std::string>{"40004", "60006"}));
  EXPECT_TRUE(defaults()->objectForKey("kUinList").isNull());
  EXPECT_FALSE(manager_->isExistAccountFromOldVersion());
}

TEST_F(DataMigrateTest, TheLoginScreenAsksOnlyForTheDefaultAccount) {
  struct Case {
    std::int64_t defaultUin;
    bool exists;
  };
  // A default number that is in the list, none at all, and one the list does not know. Each case
  // asks a new manager, so no state of an earlier one can colour the answer.
  for (const Case c : {Case{20002, true}, Case{0, false}, Case{77777, false}}) {
    writeOldAccountList(c.defaultUin);
    EXPECT_EQ(newManager()->isExistAccountFromOldVersion(), c.exists) << c.defaultUin;
  }
  defaults()->setObject(Value(Dictionary()), "kUserList");
  EXPECT_FALSE(newManager()->isExistAccountFromOldVersion());
}

TEST_F(DataMigrateTest, ARunCutShortAfterTheOldKeysWentRunsAgainWithoutLosingTheList) {
  writeOldAccountList();
  // The steps ran, but the process ended before the flag was written.
  ASSERT_TRUE(manager_->migrateAccountToNewCache());
  ASSERT_FALSE(NRConfig::isHaveMigrateAccount());
  // This run finds no old list any more. It must keep the numbers already taken over instead of
  // writing an empty list over them, and then set the flag.
  newManager()->beginMigrateAccount();
  EXPECT_TRUE(NRConfig::isHaveMigrateAccount());
  EXPECT_EQ(migratedUins(), (std::vector<std::string>{"20002", "30003", "40004"}));
  EXPECT_TRUE(NRConfig::acctInfoForUinFromOldVer("20002"));
}

// ---- Drafts and recent contacts ----------------------------------------------------

TEST_F(DataMigrateTest, DraftsAndContactsArriveOnce) {
  writeOldData();
  // Taken before the run and compared byte for byte at the end, which would show even a change
  // that leaves the rows alike.
  const Bytes oldDb = oldlayout::readBytes(documents() / "alice.db");
  manager_->beginMigrateDataForCurUser();
  EXPECT_TRUE(NRConfig::isHaveMigratedDataForCurUser());

  auto drafts = storedDrafts();
  // Two of the four rows of the oldest layout and two of the three of the later one.
  ASSERT_EQ(drafts.size(), 4u);
  const std::string title = pf::core::Bundle::mainBundle()->localizedStringForKey("str_broadcast");

  const auto& withPicture = drafts.at("oldest with picture");
  EXPECT_EQ(withPicture->saveDateDouble(), 1300000000.0);
  ASSERT_TRUE(withPicture->gpsInfo());
  // Positions are cut to whole degrees, not rounded: 39.9 becomes 39, where rounding would give
  // 40.
  EXPECT_EQ(withPicture->gpsInfo()->latitude(), 39);
  EXPECT_EQ(withPicture->gpsInfo()->longitude(), 116);
  EXPECT_EQ(withPicture->image(), oldPicture7());
  EXPECT_EQ(withPicture->title(), title);
  EXPECT_EQ(withPicture->postType(), 0);

  EXPECT_FALSE(drafts.at("oldest half position")->gpsInfo());
  EXPECT_FALSE(drafts.at("oldest half position")->image());

  const auto& later = drafts.at("later layout");
  EXPECT_EQ(later->saveDateDouble(), 1600000000.5);
  ASSERT_TRUE(later->gpsInfo());
  EXPECT_EQ(later->gpsInfo()->latitude(), 1);
  EXPECT_EQ(later->gpsInfo()->longitude(), 2);
  EXPECT_EQ(later->image(), oldPicture1());
  EXPECT_EQ(later->realType(), 0);

  // A stored picture path only names a file in the old draft picture folders.
  EXPECT_FALSE(drafts.at("<none>")->image());
  EXPECT_EQ(drafts.count("someone else"), 0u);
  EXPECT_EQ(drafts.count("not a post"), 0u);
  EXPECT_EQ(drafts.count("being sent"), 0u);
  // A set drops repeated values, so four entries mean that every draft has an idx of its own,
  // across both old layouts.
  std::set<std::uint32_t> indexes;
  for (const auto& [content, d] : drafts) indexes.insert(d->idx());
  EXPECT_EQ(indexes.size(), 4u);

  auto fans = facade_->loadRecentFans();
  ASSERT_TRUE(fans);
  EXPECT_EQ(ids(fans), (std::vector<std::string>{"fan1", "fan2"}));
  for (const auto& p : *fans) {
    if (p->accountId() != "fan1") continue;
    EXPECT_EQ(p->nickName(), "Fan One");
    EXPECT_EQ(p->faceUrl(), "http://f/1");
    // The old value 257 is 0x101, whose low byte is 1.
    EXPECT_EQ(p->isVIP(), 1);  // narrowed to 8 bits
    EXPECT_EQ(p->accessTime(), 1500000000.25);
  }
  EXPECT_EQ(ids(facade_->loadRecentFollowers()), (std::vector<std::string>{"idol1"}));

  // The old files are read, never written.
  EXPECT_EQ(oldlayout::readBytes(documents() / "alice.db"), oldDb);
  EXPECT_TRUE(fs::exists(documents() / "draftImage" / "pic1.png"));

  // A second login of the same account migrates nothing again.
  newManager()->beginMigrateDataForCurUser();
  // Both layouts went into the store through a single saveDrafts call, and the second login added
  // none.
  EXPECT_EQ(target_->draftSaves, 1);
  EXPECT_EQ(storedDrafts().size(), 4u);
}

TEST_F(DataMigrateTest, NoOldFilesMeansNothingToDoAndNothingCreated) {
  manager_->beginMigrateDataForCurUser();
  // Finding nothing counts as a finished migration, so the flag is set here too.
  EXPECT_TRUE(NRConfig::isHaveMigratedDataForCurUser());
  EXPECT_EQ(storedDrafts().size(), 0u);
  for (const char* name : {"alice.db", "10001", "MyAccount.db"}) EXPECT_FALSE(fs::exists(documents() / name)) << name;
}

TEST_F(DataMigrateTest, AFailureHalfwayRunsAgainAtTheNextStartAndDuplicatesNothing) {
  writeOldData();
  target_->failFollowers = 1;  // drafts and fans are stored, the followers fail
  manager_->beginMigrateDataForCurUser();
  // One failed part is enough to withhold the flag, although drafts and fans are already stored.
  EXPECT_FALSE(NRConfig::isHaveMigratedDataForCurUser());
  EXPECT_EQ(storedDrafts().size(), 4u);
  EXPECT_EQ(ids(facade_->loadRecentFollowers()), std::vector<std::string>{});

  // failFollowers has run out by now, so this start can finish. The drafts and fans stored the
  // first time must still be there exactly once.
  newManager()->beginMigrateDataForCurUser();
  EXPECT_TRUE(NRConfig::isHaveMigratedDataForCurUser());
  EXPECT_EQ(storedDrafts().size(), 4u);
  EXPECT_EQ(ids(facade_->loadRecentFans()), (std::vector<std::string>{"fan1", "fan2"}));
  EXPECT_EQ(ids(facade_->loadRecentFollowers()), (std::vector<std::string>{"idol1"}));
}

TEST_F(DataMigrateTest, AFailedDraftSaveKeepsNothingAndRunsAgain) {
  writeOldData();
  target_->failDrafts = 1;
  manager_->beginMigrateDataForCurUser();
  EXPECT_FALSE(NRConfig::isHaveMigratedDataForCurUser());
  EXPECT_EQ(storedDrafts().size(), 0u);
  newManager()->beginMigrateDataForCurUser();
  EXPECT_TRUE(NRConfig::isHaveMigratedDataForCurUser());
  auto drafts = storedDrafts();
  ASSERT_EQ(drafts.size(), 4u);
  // The picture must still be readable for the second run, so the failed one may not have used it
  // up.
  EXPECT_EQ(drafts.at("oldest with picture")->image(), oldPicture7());
}

TEST_F(DataMigrateTest, NothingGoesIntoAnotherAccountsStore) {
  writeOldData();
  // The login is still alice while the store claims to be bob's, as if the account had changed
  // under the migration.
  target_->storeAccount_ = std::string("bob");
  manager_->beginMigrateDataForCurUser();
  EXPECT_FALSE(NRConfig::isHaveMigratedDataForCurUser());
  // Not even an attempt to save is allowed; the accounts have to be compared before the first
  // write.
  EXPECT_EQ(target_->draftSaves, 0);
  // With the override gone the target answers with the facade's own account again, and since no
  // flag was set the next start migrates everything.
  target_->storeAccount_ = std::nullopt;
  newManager()->beginMigrateDataForCurUser();
  EXPECT_TRUE(NRConfig::isHaveMigratedDataForCurUser());
  EXPECT_EQ(storedDrafts().size(), 4u);
}

TEST_F(DataMigrateTest, AnAccountIdThatIsNoPlainFileNameReadsNoOldFile) {
  // Old databases are named after the account id plus ".db", so this id would lead out of the
  // documents folder. The database holds a draft that would otherwise qualify, so taking it over
  // would show up below.
  oldlayout::makeDatabase(dir_ / "home" / "outside.db",
                          {"create table Drafts (content text, imagePath text, saveDateDouble real, latitude real,"
                           " longitude real, realType integer)",
                           "insert into Drafts values ('outside', NULL, 1, 0, 0, 0)"});
  login("../outside");
  // The store has to belong to the same account as the login. Otherwise the mismatch alone would
  // stop the run, and the empty result would say nothing about the file name.
  facade_->initCacheSystemForCurAccount(std::string("../outside"));
  manager_->beginMigrateDataForCurUser();
  auto drafts = facade_->loadAllDrafts();
  ASSERT_TRUE(drafts);
  EXPECT_TRUE(drafts->empty());
}

}  // namespace
