// The one-off migration of the previous version's drafts, from old files made
// with plain SQLite statements into a real store behind a real cache facade:
// 100,000 old drafts, and one draft whose picture is a 1 GiB file (sparse, so
// it costs no disk). Each run goes in a child process of its own, so that its
// memory peak (getrusage) is its own; the time is the migration alone, the
// counters give the child's memory peak and what the migration added to it.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "pf/core/Paths.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"
#include "storage/NRDataMigrateManager.h"
#include "storage/NRUnityCacheManager.h"

namespace fs = std::filesystem;

namespace {

struct RunFigures {
  double seconds = 0;
  long peakKiB = 0;      // the child's peak, lay-out of the old files included
  long addedKiB = 0;     // what the migration added to the peak
  long drafts = 0;       // drafts in the store afterwards
};

long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), error ? error : "?");
    std::exit(3);
  }
}

// Lays out the old files in a scratch home, then migrates alice's data.
RunFigures migrate(long oldDrafts, bool gigabytePicture) {
  const fs::path home = fs::temp_directory_path() / ("migration-bench-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  pf::core::Paths::setHome(home.string());
  NRConfig::Options options;
  options.defaults = std::make_shared<pf::core::UserDefaults>((home / "defaults.plist").string());
  options.secrets = std::make_shared<pf::core::SecretStore>((home / "secrets.plist").string());
  NRConfig::setSharedInstance(NRConfig::create(std::move(options)));
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId("alice");
  NRConfig::addNewLoginUser(account);
  NRConfig::loadConfigByUn("alice");

  const fs::path documents = pf::core::Paths::documents();
  fs::create_directories(documents);
  sqlite3* db = nullptr;
  sqlite3_open((documents / "alice.db").c_str(), &db);
  exec(db, "create table Drafts (content text, imagePath text, saveDateDouble real, latitude real, longitude real,"
           " realType integer)");
  exec(db, "insert into Drafts with recursive r(n) as (select 1 union all select n + 1 from r where n < " +
               std::to_string(oldDrafts) + ") select 'old draft ' || n, " +
               (gigabytePicture ? "'/old/draftImage/big.png'" : "null") + ", n, 0, 0, 0 from r");
  sqlite3_close(db);
  if (gigabytePicture) {
    const fs::path big = fs::path(pf::core::Paths::caches()) / "draftImage" / "big.png";
    fs::create_directories(big.parent_path());
    std::ofstream(big).put('x');
    fs::resize_file(big, std::uintmax_t{1} << 30);
  }

  auto facade = std::make_shared<NRUnityCacheManager>();
  facade->initCacheSystemForCurAccount(std::string("alice"));
  NRDataMigrateManager manager;
  manager.setTarget(NRDataMigrateManager::facadeTarget(facade));

  RunFigures figures;
  const long before = peakKiB();
  const auto start = std::chrono::steady_clock::now();
  manager.migrateDataForAccount("alice", std::string("10001"));
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peakKiB = peakKiB();
  figures.addedKiB = figures.peakKiB - before;
  if (auto stored = facade->persistentStore()->loadAllDrafts()) figures.drafts = static_cast<long>(stored->size());
  facade->cleanupLastUserFromCache();
  fs::remove_all(home);
  return figures;
}

RunFigures inChild(long oldDrafts, bool gigabytePicture) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(4);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const RunFigures figures = migrate(oldDrafts, gigabytePicture);
    const bool written = write(fds[1], &figures, sizeof figures) == sizeof figures;
    _exit(written ? 0 : 5);
  }
  close(fds[1]);
  RunFigures figures;
  if (read(fds[0], &figures, sizeof figures) != sizeof figures) std::exit(6);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return figures;
}

void report(benchmark::State& state, long oldDrafts, bool gigabytePicture) {
  for (auto _ : state) {
    const RunFigures figures = inChild(oldDrafts, gigabytePicture);
    state.SetIterationTime(figures.seconds);
    state.counters["peak_MiB"] = static_cast<double>(figures.peakKiB) / 1024;
    state.counters["added_MiB"] = static_cast<double>(figures.addedKiB) / 1024;
    state.counters["drafts"] = static_cast<double>(figures.drafts);
  }
}

void BM_MigrateOldDrafts(benchmark::State& state) { report(state, state.range(0), false); }
BENCHMARK(BM_MigrateOldDrafts)->Arg(10'000)->Arg(100'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MigrateGigabytePicture(benchmark::State& state) { report(state, 1, true); }
BENCHMARK(BM_MigrateGigabytePicture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
