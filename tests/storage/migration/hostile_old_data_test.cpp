// Old data that is not what the previous version wrote: views and FIFOs
// where its files and tables were, links and huge files where its pictures
// were, far more drafts than anyone keeps, and a store that keeps refusing.
// Every case ends (a watchdog fails the run when one does not), reads a
// bounded amount, is recorded, and is not run again at the next start.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "../temp_home_fixture.h"
#include "OldLayoutFixture.h"
#include "foundation/DraftRecord.h"
#include "foundation/NSPathEx.h"
#include "migration/OldDatabase.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Clock.h"
#include "storage/NRDataMigrateManager.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StoreResult.h"
#include "store/DraftPictureFiles.h"

namespace fs = std::filesystem;

namespace {

// Ends the test program with a message when a step has not ended within its
// ceiling: a hang fails the run instead of holding it up.
class HangWatchdog {
 public:
  HangWatchdog(std::string what, std::chrono::seconds ceiling)
      : what_(std::move(what)), thread_([this, ceiling] {
          std::unique_lock lock(mutex_);
          if (!ended_.wait_for(lock, ceiling, [this] { return done_; })) {
            std::fprintf(stderr, "FAILED: %s did not end within %lld s\n", what_.c_str(),
                         static_cast<long long>(ceiling.count()));
            std::fflush(stderr);
            std::_Exit(1);
          }
        }) {}
  ~HangWatchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

// Ceiling for one migration run: far above what a bounded run takes under the
// sanitizers, far below what the hostile inputs took unbounded.
constexpr std::chrono::seconds kRunCeiling{60};

// Writes of the settings file, counted through the atomic-write hook.
std::atomic<int> settingsWritesSeen{0};
void countSettingsWrite(const char* temporaryPath) {
  if (std::string_view(temporaryPath).find("defaults.plist") != std::string_view::npos) ++settingsWritesSeen;
}

// The facade, with draft saves that can be made to fail.
class RefusingTarget : public NRDataMigrateManager::Target {
 public:
  explicit RefusingTarget(std::shared_ptr<NRDataMigrateManager::Target> inner) : inner_(std::move(inner)) {}
  NROptString storeAccount() override { return inner_->storeAccount(); }
  NRList<std::shared_ptr<NRDraftType>> loadAllDrafts() override { return inner_->loadAllDrafts(); }
  int saveDrafts(const NRDataMigrateManager::Drafts& d) override {
    ++draftSaves;
    return refuseDrafts ? kNRStoreErrorSql : inner_->saveDrafts(d);
  }
  int saveRecentFans(const NRDataMigrateManager::Persons& p) override { return inner_->saveRecentFans(p); }
  int saveRecentFollowers(const NRDataMigrateManager::Persons& p) override { return inner_->saveRecentFollowers(p); }

  std::atomic<bool> refuseDrafts{false};
  std::atomic<int> draftSaves{0};

 private:
  std::shared_ptr<NRDataMigrateManager::Target> inner_;
};

const char* const kLaterDraftsTable =
    "create table Drafts (content text, imagePath text, saveDateDouble real, latitude real, longitude real,"
    " realType integer)";

class HostileOldDataTest : public storagetest::TempHomeTest {
 public:
  fs::path documentsFolder() const { return pf::core::Paths::documents(); }
  fs::path cachesFolder() const { return pf::core::Paths::caches(); }
  fs::path dirFolder() const { return dir_; }

 protected:
  void SetUp() override {
    setUpTempHome("hostile-migration-tests");
    login("alice");
    NRConfig::setUin(std::string("10001"), "alice");
    facade_ = std::make_shared<NRUnityCacheManager>();
    facade_->initCacheSystemForCurAccount(std::string("alice"));
    target_ = std::make_shared<RefusingTarget>(NRDataMigrateManager::facadeTarget(facade_));
  }

  void TearDown() override {
    pf::core::setAtomicWriteHookForTesting(nullptr);
    facade_->cleanupLastUserFromCache();
    facade_.reset();
    tearDownTempHome();
  }

  // A new start of the application runs the migration; the call returns
  // when it has ended.
  std::shared_ptr<NRDataMigrateManager> startOnce(const std::string& what) {
    auto m = std::make_shared<NRDataMigrateManager>();
    m->setTarget(target_);
    m->setBackgroundStarter([](std::function<void()> body) { std::thread(std::move(body)).join(); });
    HangWatchdog watchdog(what, kRunCeiling);
    m->beginMigrateDataForCurUser();
    return m;
  }

  std::vector<std::shared_ptr<NRDraftType>> storedDrafts() {
    auto drafts = facade_->loadAllDrafts();
    EXPECT_TRUE(drafts);
    return drafts ? *drafts : std::vector<std::shared_ptr<NRDraftType>>{};
  }

  // The names in the draft picture folder (the previous version kept its
  // pictures in the same folder).
  static std::set<std::string> draftFolderNames() {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(NSPathEx::draftImagePath())) out.insert(e.path().filename().string());
    return out;
  }
  // The largest file the migration added to the draft picture folder.
  static std::uintmax_t largestNewDraftFile(const std::set<std::string>& before) {
    std::uintmax_t largest = 0;
    for (const auto& e : fs::directory_iterator(NSPathEx::draftImagePath())) {
      if (!before.count(e.path().filename().string())) largest = std::max(largest, fs::file_size(e.path()));
    }
    return largest;
  }

  std::shared_ptr<NRUnityCacheManager> facade_;
  std::shared_ptr<RefusingTarget> target_;
};

// ---- The hostile old data table ----------------------------------------------------

struct HostileCase {
  const char* name;
  std::function<void(HostileOldDataTest&)> make;  // lays out the old data
  std::size_t drafts;                             // drafts taken over
  std::size_t withPicture;                        // of them, with a picture
  const char* problem;                            // a part of the recorded problem
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileOldDataCaseTest : public HostileOldDataTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileOldDataCaseTest, EndsBoundedIsRecordedAndIsNotRunAgain) {
  const HostileCase& c = GetParam();
  c.make(*this);
  const auto before = draftFolderNames();
  settingsWritesSeen = 0;
  pf::core::setAtomicWriteHookForTesting(&countSettingsWrite);
  startOnce(c.name);
  pf::core::setAtomicWriteHookForTesting(nullptr);

  const auto drafts = storedDrafts();
  EXPECT_EQ(drafts.size(), c.drafts);
  std::size_t withPicture = 0;
  for (const auto& d : drafts) withPicture += d->image() ? 1 : 0;
  EXPECT_EQ(withPicture, c.withPicture);
  for (const auto& d : drafts) EXPECT_LE(d->image() ? d->image()->size() : 0, storage::kMaxDraftPictureBytes);
  EXPECT_LE(largestNewDraftFile(before), storage::kMaxDraftPictureBytes);
  // One write of the serial number per batch, one of the record, one of the flag.
  EXPECT_LE(settingsWritesSeen.load(), static_cast<int>(c.drafts / 256) + 4);

  EXPECT_TRUE(NRConfig::isHaveMigratedDataForCurUser());
  auto record = NRDataMigrateManager().recordedRun("alice");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->failedAttempts, 0);
  std::string problems;
  for (const auto& p : record->problems) problems += p + "\n";
  EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
  EXPECT_LE(record->problems.size(), 21u);  // a few distinct texts, however many rows repeat one

  // The next start does not read the old data again.
  const int saves = target_->draftSaves;
  startOnce(std::string(c.name) + ", again");
  EXPECT_EQ(target_->draftSaves, saves);
}

void laterLayout(HostileOldDataTest& t, const std::vector<std::string>& statements) {
  oldlayout::makeDatabase(t.documentsFolder() / "alice.db", statements);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileOldDataCaseTest,
    ::testing::Values(
        HostileCase{"RecursiveView",
                    [](HostileOldDataTest& t) {
                      laterLayout(t, {"create view Drafts as with recursive r(n) as (select 1 union all select n + 1"
                                      " from r) select 'x' as content, null as imagePath, n as saveDateDouble,"
                                      " 0 as latitude, 0 as longitude, 0 as realType from r"});
                    },
                    0, 0, "Drafts is not a table"},
        HostileCase{"HugeJoinView",
                    [](HostileOldDataTest& t) {
                      laterLayout(t, {"create table t (x integer)",
                                      "insert into t with recursive r(n) as (select 1 union all select n + 1 from r"
                                      " where n < 2000) select n from r",
                                      "create view drafts as select 'x' as content, null as imagePath,"
                                      " a.x as saveDateDouble, 0 as latitude, 0 as longitude, 0 as realType"
                                      " from t a, t b, t c, t d where a.x + b.x + c.x + d.x < 0"});
                    },
                    0, 0, "Drafts is not a table"},
        HostileCase{"FifoForTheDatabase",
                    [](HostileOldDataTest& t) {
                      fs::create_directories(t.documentsFolder());
                      ASSERT_EQ(::mkfifo((t.documentsFolder() / "alice.db").c_str(), 0600), 0);
                    },
                    0, 0, "alice.db: not a regular file"},
        HostileCase{"AHundredThousandDrafts",
                    [](HostileOldDataTest& t) {
                      laterLayout(t, {kLaterDraftsTable,
                                      "insert into Drafts with recursive r(n) as (select 1 union all select n + 1"
                                      " from r where n < 100000) select 'draft ' || n, null, n, 0, 0, 0 from r"});
                    },
                    10'000, 0, "Drafts: reading stopped after 10000 rows"},
        HostileCase{"LinkedPictures",
                    [](HostileOldDataTest& t) {
                      // A linked picture file, and a linked picture folder.
                      const fs::path secret = t.dirFolder() / "secret";
                      oldlayout::writeBytes(secret / "7.png", {1, 2, 3});
                      fs::create_directories(t.cachesFolder() / "draftImage");
                      fs::create_symlink(secret / "7.png", t.cachesFolder() / "draftImage" / "link.png");
                      fs::create_directories(t.documentsFolder());
                      fs::create_symlink(secret, t.documentsFolder() / "temppic");
                      laterLayout(t, {kLaterDraftsTable,
                                      "insert into Drafts values ('linked', '/old/draftImage/link.png', 1, 0, 0, 0)"});
                      oldlayout::makeDatabase(t.documentsFolder() / "10001" / "pelto.sqlite",
                                              {"create table draft (authorID integer, content text, updatedDate"
                                               " integer, localImageName integer, latitude real, longitude real,"
                                               " msgType integer)",
                                               "insert into draft values (10001, 'in a linked folder', 2, 7, 0, 0,"
                                               " 1)"});
                    },
                    2, 0, "picture link.png: a link"},
        HostileCase{"AGigabytePicture",
                    [](HostileOldDataTest& t) {
                      const fs::path big = t.cachesFolder() / "draftImage" / "big.png";
                      fs::create_directories(big.parent_path());
                      std::ofstream(big).put('x');
                      fs::resize_file(big, std::uintmax_t{1} << 30);  // sparse: no gigabyte on the disk
                      oldlayout::writeBytes(t.cachesFolder() / "draftImage" / "small.png", {4, 5, 6});
                      laterLayout(t, {kLaterDraftsTable,
                                      "insert into Drafts values ('big', '/old/draftImage/big.png', 1, 0, 0, 0)",
                                      "insert into Drafts values ('small', '/old/draftImage/small.png', 2, 0, 0, 0)"});
                    },
                    2, 1, "picture big.png: too large"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// ---- A store that keeps refusing ------------------------------------------------------

TEST_F(HostileOldDataTest, AMigrationWhoseWritesKeepFailingStopsAfterItsAttemptsAndIsRecorded) {
  laterLayout(*this, {kLaterDraftsTable, "insert into Drafts values ('kept out', null, 1, 0, 0, 0)"});
  target_->refuseDrafts = true;
  for (int start = 1; start <= NRDataMigrateManager::kMaxDataMigrationAttempts + 2; ++start) {
    startOnce("refused start " + std::to_string(start));
    const bool lastAttempt = start >= NRDataMigrateManager::kMaxDataMigrationAttempts;
    EXPECT_EQ(NRConfig::isHaveMigratedDataForCurUser(), lastAttempt) << start;
    EXPECT_EQ(target_->draftSaves, std::min(start, NRDataMigrateManager::kMaxDataMigrationAttempts)) << start;
  }
  auto record = NRDataMigrateManager().recordedRun("alice");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->failedAttempts, NRDataMigrateManager::kMaxDataMigrationAttempts);
  EXPECT_TRUE(storedDrafts().empty());
}

TEST_F(HostileOldDataTest, AMigrationThatWentWellRecordsNothing) {
  laterLayout(*this, {kLaterDraftsTable, "insert into Drafts values ('fine', null, 1, 0, 0, 0)"});
  startOnce("a plain migration");
  EXPECT_TRUE(NRConfig::isHaveMigratedDataForCurUser());
  EXPECT_EQ(storedDrafts().size(), 1u);
  EXPECT_FALSE(NRDataMigrateManager().recordedRun("alice"));
}

// ---- The reader's own bounds ------------------------------------------------------------

// Each reading of the installed clock moves it on by half a second.
class TickingClock : public pf::core::Clock {
 public:
  pf::core::Date now() const override { return pf::core::Date{1'700'000'000.0 + monotonic()}; }
  double monotonic() const override { return ticks_.fetch_add(1) * 0.5; }
  bool isVirtual() const override { return true; }

 private:
  mutable std::atomic<long> ticks_{0};
};

TEST_F(HostileOldDataTest, AStatementStopsAtItsStepTimeAndRowLimits) {
  // A table that a filtered scan walks whole without handing out a row.
  laterLayout(*this, {kLaterDraftsTable,
                      "insert into Drafts with recursive r(n) as (select 1 union all select n + 1 from r"
                      " where n < 50000) select 'd', null, n, 0, 0, 1 from r"});
  const std::string scan = "select content from Drafts where realType = 0";
  struct Case {
    const char* name;
    migration::ReadLimits limits;
    bool ticking;
    std::string sql;
    migration::OldDatabase::Read result;
    const char* problem;
    std::int64_t rows;
  };
  migration::ReadLimits fewSteps;
  fewSteps.maxSteps = 20'000;
  migration::ReadLimits fewRows;
  fewRows.maxRows = 5;
  const std::vector<Case> cases = {
      {"steps", fewSteps, false, scan, migration::OldDatabase::Read::kStopped, "after 20000 steps", 0},
      {"time", {}, true, scan, migration::OldDatabase::Read::kStopped, "after 20 seconds", 0},
      {"rows", fewRows, false, "select content from Drafts", migration::OldDatabase::Read::kStopped,
       "after 5 rows", 5},
      {"none", {}, false, scan, migration::OldDatabase::Read::kAll, "", 0},
  };
  for (const auto& c : cases) {
    std::optional<pf::core::ScopedClock> clock;
    if (c.ticking) clock.emplace(std::make_shared<TickingClock>());
    migration::OldDatabase db(c.limits);
    ASSERT_EQ(db.open(documentsFolder().string(), {"alice.db"}), migration::OldDatabase::Open::kOpened);
    std::int64_t rows = 0;
    EXPECT_EQ(db.select("Drafts", c.sql, [&rows](const migration::OldRow&) { return ++rows > 0; }), c.result)
        << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_NE(db.problem().find(c.problem), std::string::npos) << c.name << ": " << db.problem();
  }
}

}  // namespace
