// The search area's two list passes: the kept-record area laying out 200
// kept keywords as chips (two lines shown, the rest behind the more button),
// and the search history filtering 5,000 stored words by a typed word (the
// store read, sorted newest first and matched ignoring case).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "discovery_ui/NRKeptRecordView.h"
#include "discovery_ui/NRSearchHistoryDetailView.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/MainThread.h"
#include "pf/core/Paths.h"
#include "pf/ui/Application.h"
#include "pf/ui/Window.h"
#include "storage/NRUnityCacheManager.h"

namespace {

// Prepares the process for both benchmarks: main thread, resource folder, a private home, a
// logged-in account and 5,000 history words. The static flag is needed because each benchmark
// function calls this and may itself be entered several times; without it the whole store would be
// rebuilt.
void seed() {
  static bool done = false;
  if (done) return;
  done = true;
  pf::core::markMainThread();
  setenv("NR_BUNDLE_DIR", NR_BUNDLE, 1);
  // The process id keeps two simultaneous runs in separate folders, and the removal clears what an
  // earlier process with the same id left behind.
  const auto home = std::filesystem::temp_directory_path() / ("search-area-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  // The home has to be set before documents() is asked for, or the folder would be created under
  // another home.
  pf::core::Paths::setHome(home.string());
  std::filesystem::create_directories(pf::core::Paths::documents());
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("bench"));
  NRConfig::addNewLoginUser(account);
  NRConfig::loadConfigByUn("bench");
  auto caches = NRUnityCacheManager::shareInstance();
  // Runs background work at once on the calling thread, so work handed to this starter is finished
  // when the starter returns.
  caches->setBackgroundStarter([](const std::string&, std::function<void()> body) { body(); });
  caches->initCacheSystemForCurAccount(std::string("bench"));
  caches->deleteAllSearchHistory();
  for (int i = 0; i < 5000; ++i) {
    auto info = std::make_shared<NRSearchHistoryInfo>();
    // Two words in three start with "Weather ", the rest with Chinese text. Index 4 gives "Weather
    // 4", index 6 the Chinese word with 6.
    info->setWord((i % 3 ? std::string("Weather ") : std::string("天气预报 ")) + std::to_string(i));
    // Times rise by one second per word, so no two are equal and the last word stored is the
    // newest.
    info->setAccessTime(1'700'000'000.0 + i);
    caches->updateSearchHistory(*info);
  }
}

void BM_KeptRecordsLaidOutAsChips(benchmark::State& state) {
  seed();
  auto window = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(1));
  auto area = NRKeptRecordView::initWithRecordType(0, {0, 0, 480, 40});
  window->addSubview(area);
  std::vector<pf::core::ObjectRef> records;
  for (int i = 0; i < 200; ++i) {
    auto r = std::make_shared<NRDataKeptRecordInf>();
    r->setKeyword("关键词" + std::to_string(i));
    records.push_back(r);
  }
  for (auto _ : state) {
    // The same 200 records are set in every round, so each iteration repeats the layout from an
    // unchanged list built outside the timing.
    area->setRecordList(records);
    benchmark::DoNotOptimize(area->moreRecordList().size());
  }
}
BENCHMARK(BM_KeptRecordsLaidOutAsChips)->Unit(benchmark::kMicrosecond);

void BM_HistoryOf5000WordsFiltered(benchmark::State& state) {
  seed();
  auto view = NRSearchHistoryDetailView::initWithFrame({0, 0, 480, 600});
  for (auto _ : state) {
    // Lower case against the stored "Weather ". Of the seeded words 72 contain this text when case
    // is ignored: 6 from 120 to 129 and 66 from 1200 to 1299, as multiples of three carry the
    // Chinese word and 12 is one of them.
    view->updateWithWord(std::string("weather 12"));
    benchmark::DoNotOptimize(NRLogicService::shareService()->searchHistoryManagerGetDataSource().size());
  }
}
BENCHMARK(BM_HistoryOf5000WordsFiltered)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
