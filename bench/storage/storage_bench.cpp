// The object store on a real file: saving and loading one 100-message page,
// and the start-up load of 1,000 stored messages.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/core/Paths.h"
#include "storage/NRPersistentStore.h"
#include "storage/StoreResult.h"

namespace {

// Measures a persistent message store on files in a temporary home folder: saving a page, reading
// it back, and reopening a store that holds ten pages. Synthetic pages are built from a base id,
// written with saveMessages() and read with getMessage(), and a short count marks a load run as
// failed. The home path set in freshStore() outlives the store it returns; the start-up benchmark
// depends on that to find its pages again through a second store.
constexpr MsgTypeParam kHome{0, 0, 0, 0};

std::string chineseText(int seed) {
  static const char* kWords[] = {"今天", "天气", "很好", "我们", "一起", "去", "公园", "散步", "看到", "很多",
                                 "花", "和", "朋友", "聊天", "@张三", "#话题#", "http://t.cn/abc"};
  std::string text;
  // The limit counts bytes, not characters. Since 3 and 17 share no factor, all 17 words come up
  // before one repeats, and the seed only shifts the start: seed 1 takes indexes 7, 10, 13, 16, 2.
  // The seed must not be negative.
  for (int i = 0; text.size() < 400; ++i) text += kWords[(seed * 7 + i * 3) % 17];
  return text;
}

struct PageData {
  std::vector<std::shared_ptr<NRDataMessage>> messages, quoted;
  std::vector<std::shared_ptr<NRDataSimpleAccount>> accounts;
};

// 100 messages (every third with one to three pictures, every tenth with a
// position, every fifth with share information), the 30 they quote and the
// 50 accounts that wrote them, in 5 batches.
PageData makePage(std::int64_t base) {
  PageData page;
  auto makeMessage = [&](std::int64_t id, int i) {
    auto m = std::make_shared<NRDataMessage>();
    m->setMessageId(id);
    m->setTime(1'700'000'000 - i * 60);
    m->setAuthor("user" + std::to_string(i % 50));
    m->setContent(chineseText(i));
    // Author and message fall in the same batch, because 50 is a multiple of 5: message 73 is by
    // user23, and both get group 3.
    m->setGroupId(i % 5);
    m->setForwardTimes(i);
    if (i % 3 == 0) {
      auto urls = NRMakeList<std::string>();
      // i % 3 is 0 in this branch, so the bound comes down to i % 2: one address for i = 6, two
      // for i = 9.
      for (int k = 0; k <= i % 3 + (i % 2); ++k) urls->push_back("http://img.example/" + std::to_string(id) + "/" + std::to_string(k));
      m->setImageUrls(urls);
    }
    if (i % 10 == 0) {
      auto gps = std::make_shared<NRDataGpsInfo>();
      gps->setLongitude(116'000'000 + i);
      gps->setLatitude(39'000'000 + i);
      gps->setAddress("北京市海淀区");
      m->setGpsInfo(gps);
    }
    if (i % 5 == 0) {
      auto share = std::make_shared<NRDataShareInfo>();
      share->setTagNo(1);
      share->setShareAccId("user1");
      m->setShareInfo(share);
    }
    return m;
  };
  for (int i = 0; i < 100; ++i) page.messages.push_back(makeMessage(base + i, i));
  for (int i = 0; i < 30; ++i) page.quoted.push_back(makeMessage(base + 10'000 + i, i));
  for (int i = 0; i < 50; ++i) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId("user" + std::to_string(i));
    a->setNickName("用户" + std::to_string(i));
    a->setFaceUrl("http://face.example/" + std::to_string(i));
    a->setGroupId(i % 5);
    page.accounts.push_back(std::move(a));
  }
  return page;
}

// A fresh home folder for each benchmark.
std::shared_ptr<NRPersistentStore> freshStore(const char* name) {
  const auto home = std::filesystem::temp_directory_path() / ("storage-bench-" + std::to_string(getpid())) / name;
  // Google Benchmark may call a benchmark function several times, so the folder can hold data of
  // an earlier call.
  std::filesystem::remove_all(home);
  pf::core::Paths::setHome(home.string());
  auto store = std::make_shared<NRPersistentStore>();
  store->setCurAccount("bench");
  return store;
}

std::size_t readPage(NRPersistentStore& store, const MsgTypeParam& page, std::int32_t count) {
  NRMessageList messages, quoted;
  NRSimpleAccountList accounts;
  NRRefMsgDict quotedByBatch;
  NRRefAcctDict accountsByBatch;
  store.getMessage(page, count, INT64_MAX, INT32_MAX, &quotedByBatch, &accountsByBatch, &messages, &quoted, &accounts);
  // A list left null counts as 0, so the callers see a failed read as a short page.
  return messages ? messages->size() : 0;
}

void BM_SavePageOf100(benchmark::State& state) {
  auto store = freshStore("save");
  const auto page = makePage(1);
  for (auto _ : state) {
    // Each iteration saves the same ids, so from the second one on the messages are already in the
    // store.
    if (store->saveMessages(page.messages, page.quoted, page.accounts, kHome) != kNRStoreOk) {
      state.SkipWithError("save failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SavePageOf100)->Unit(benchmark::kMicrosecond);

void BM_LoadPageOf100(benchmark::State& state) {
  auto store = freshStore("load");
  const auto page = makePage(1);
  store->saveMessages(page.messages, page.quoted, page.accounts, kHome);
  for (auto _ : state) {
    if (readPage(*store, kHome, 100) != 100) {
      state.SkipWithError("short page");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_LoadPageOf100)->Unit(benchmark::kMicrosecond);

// Ten stored pages of 100 (home, three mention pages, six timeline groups),
// read from a newly opened store as at start-up.
void BM_StartUpLoadOf1000(benchmark::State& state) {
  std::vector<MsgTypeParam> pages = {{0, 0, 0, 0}, {2, 0, 0, 0}, {9, 0, 0, 0}, {10, 0, 0, 0}};
  for (std::int64_t g = 1; g <= 6; ++g) pages.push_back({11, 0, 0, g});
  {
    // The writing store is released at the end of this block, so the loop below starts from a
    // store opened anew.
    auto store = freshStore("startup");
    std::int64_t base = 1;
    for (const auto& p : pages) {
      const auto data = makePage(base);
      store->saveMessages(data.messages, data.quoted, data.accounts, p);
      // A page uses ids up to base + 10,029 (its quoted messages), so steps of 100,000 keep the
      // ids of all pages distinct.
      base += 100'000;
    }
  }
  for (auto _ : state) {
    // Creating the store, choosing the account and releasing the store are all inside the timed
    // loop.
    NRPersistentStore store;
    store.setCurAccount("bench");
    std::size_t total = 0;
    for (const auto& p : pages) total += readPage(store, p, 100);
    if (total != 1000) {
      state.SkipWithError("missing messages");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StartUpLoadOf1000)->Unit(benchmark::kMillisecond);

}  // namespace
