// The cache facade's start-up load of 1,000 stored messages from a real store
// file: the home page and three mention pages of 100 and twelve timeline
// groups of 50 (each page's local limit).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Paths.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StoreResult.h"

namespace {

// Builds at least 400 bytes, not characters, of mixed words. The step of 3 shares no factor with
// the 17 words, so 17 steps visit each once: seed 0 takes words 0, 3, 6 and so on. Seeds 17 apart
// give the same text.
std::string text(int seed) {
  static const char* kWords[] = {"今天", "天气", "很好", "我们", "一起", "去",    "公园",   "散步",           "看到",
                                 "很多", "花",   "和",   "朋友", "聊天", "@张三", "#话题#", "http://t.cn/abc"};
  std::string s;
  for (int i = 0; s.size() < 400; ++i) s += kWords[(seed * 7 + i * 3) % 17];
  return s;
}

// The one list that both seed() and cachedMessages() go through, so what is stored and what is
// counted can't drift apart.
std::vector<MsgTypeParam> pages() {
  std::vector<MsgTypeParam> all = {{0, 0, 0, 0}, {2, 0, 0, 0}, {9, 0, 0, 0}, {10, 0, 0, 0}};
  for (std::int64_t g = 1; g <= 12; ++g) all.push_back({11, 0, 0, g});
  return all;
}

// Stores the pages once in a scratch home folder.
void seed() {
  // Both benchmarks call seed(), and the library may run each several times; the store is filled
  // by the first call alone.
  static bool done = false;
  if (done) return;
  done = true;
  const auto home = std::filesystem::temp_directory_path() / ("facade-bench-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  pf::core::Paths::setHome(home.string());
  NRPersistentStore store;
  store.setCurAccount("bench");
  std::vector<std::shared_ptr<NRDataGroupInfo>> groups;
  std::int64_t base = 1'000'000;
  for (const auto& page : pages()) {
    const int count = page.timeLineType == 11 ? 50 : 100;
    std::vector<std::shared_ptr<NRDataMessage>> msgs;
    for (int i = 0; i < count; ++i) {
      auto m = std::make_shared<NRDataMessage>();
      // Ids and times fall together, a minute for each message, so message 0 is the newest of its
      // page.
      m->setMessageId(base - i);
      m->setTime(static_cast<std::int32_t>(1'700'000'000 - i * 60));
      m->setAuthor("user" + std::to_string(i % 50));
      m->setContent(text(i));
      m->setGroupId(i % 5);
      msgs.push_back(std::move(m));
    }
    store.saveMessages(msgs, {}, {}, page);
    if (page.timeLineType == 11) {
      auto g = std::make_shared<NRDataGroupInfo>();
      g->setGroupId(page.msgGroupId);
      groups.push_back(std::move(g));
    }
    // Keeps the ids of the pages apart: the first page holds 1,000,000 down to 999,901, the second
    // 1,010,000 down to 1,009,901.
    base += 10'000;
  }
  store.saveTimelineMsgGroupInfo(groups);
}

// A page without a cacher adds nothing, so this can also be asked when only a part has been
// loaded.
std::size_t cachedMessages(const NRUnityCacheManager& facade) {
  std::size_t total = 0;
  for (const auto& page : pages()) {
    if (const auto cache = facade.existingMsgCacherForPage(page)) total += cache->allCachedMsgRecords()->size();
  }
  return total;
}

// Both passes: from a newly made facade to every page in memory.
void BM_FacadeStartUpLoadOf1000(benchmark::State& state) {
  seed();
  for (auto _ : state) {
    auto facade = std::make_shared<NRUnityCacheManager>();
    facade->initCacheSystemForCurAccount(std::string("bench"));
    facade->loadLocalMsgToCache();
    // The second pass runs in the background; counting before it ends could find fewer than 1,000
    // messages.
    facade->waitUntilBackgroundWorkFinished();
    if (cachedMessages(*facade) != 1000) {
      state.SkipWithError("missing messages");
      break;
    }
    state.PauseTiming();
    facade.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
// Wall-clock time is used because the processor time of the calling thread would leave out the
// background work.
BENCHMARK(BM_FacadeStartUpLoadOf1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first pass alone: what runs before the login gate hears of it.
void BM_FacadeFirstPass(benchmark::State& state) {
  seed();
  for (auto _ : state) {
    state.PauseTiming();
    auto facade = std::make_shared<NRUnityCacheManager>();
    std::vector<std::function<void()>> held;
    // Jobs are put aside instead of started, so only the first pass is timed and the count below
    // can't be changed by the second.
    facade->setBackgroundStarter(
        [&held](const std::string&, std::function<void()> body) { held.push_back(std::move(body)); });
    facade->initCacheSystemForCurAccount(std::string("bench"));
    state.ResumeTiming();
    facade->loadLocalMsgToCache();
    state.PauseTiming();
    if (cachedMessages(*facade) != 40) state.SkipWithError("first pass read the wrong count");
    // The jobs are run untimed and before the facade is let go, so none is dropped unfinished.
    for (auto& job : held) job();
    facade.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FacadeFirstPass)->Unit(benchmark::kMillisecond);

}  // namespace
