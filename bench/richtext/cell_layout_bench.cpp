// Laying out 1,000 varied message cells of a primary timeline (480 points
// wide): cold, each cell made and laid out anew, and from the layout cache;
// and the heap a laid-out cell keeps.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "richtext/NRElement.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgTextStyle.h"
#include "richtext/NRRichTextConfig.h"

namespace {

constexpr int kCells = 1000;
constexpr double kWidth = 480;

const char* const kTexts[] = {
    "今天天气真好，和朋友一起去公园散步，拍了好多照片。",
    "转发：这篇文章写得很有道理，大家都来看看吧，你怎么看？",
    "下班路上堵车堵了一个小时，有没有人一起吐槽的",
    "刚看完电影，结局太感人了，强烈推荐给大家！周末一起去看吧，电影院就在家门口，票也不贵，"
    "爆米花和可乐套餐只要二十块钱，比网上买还便宜。",
    "早上好",
    "分享音乐：这首歌单曲循环一整天了",
    "生日快乐！祝你天天开心，学业进步，万事如意，心想事成，年年有今日，岁岁有今朝。",
    "Hello world! 第一次用这个客户端，界面很漂亮",
};

std::shared_ptr<NRElement> element(std::int32_t type, std::string text) {
  auto e = std::make_shared<NRElement>();
  e->setType(type);
  e->setText(std::move(text));
  return e;
}

std::shared_ptr<NRDataMsgRecord> record(int i, bool allowRepost = true) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(i + 1);
  r->setTime(1'700'000'000 - 37 * i);
  auto elements = NRMakeList<std::shared_ptr<NRElement>>();
  elements->push_back(element(NRElementTypeText, kTexts[i % std::size(kTexts)]));
  if (i % 3 == 0) elements->push_back(element(NRElementTypeTopic, "#周末生活#"));
  if (i % 4 == 1) elements->push_back(element(NRElementTypeMention, "@xiaoming"));
  if (i % 5 == 2) elements->push_back(element(NRElementTypeEmoticon, "/微笑"));
  r->setElementArray(elements);
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setNickName("用户" + std::to_string(i % 50));
  r->setAccount(account);
  r->setShowSource(std::string("平板客户端"));
  r->setForwardTimes(i % 7);
  if (i % 3 == 1) r->setImageUrl("http://p.example/" + std::to_string(i) + ".jpg");
  if (i % 11 == 4) {
    auto v = std::make_shared<NRDataVideo>();
    v->setRealUrl(std::string("http://v.example/1"));
    r->setVideo(v);
  }
  if (i % 13 == 5) {
    auto a = std::make_shared<NRDataAudio>();
    a->setUrl(std::string("http://m.example/1.mp3"));
    r->setAudio(a);
  }
  if (i % 10 == 6) {
    auto g = std::make_shared<NRDataGpsInfo>();
    g->setLatitude(39'900'000);
    g->setLongitude(116'400'000);
    g->setMchtName(std::string("人民公园"));
    r->setGpsInfo(g);
  }
  if (allowRepost && i % 4 == 3) r->setRefMsgRecord(record(i + 1000, false));
  return r;
}

std::vector<std::shared_ptr<NRDataMsgRecord>> records() {
  NRRichTextConfig::setTextFontSizeLevelSource([] { return 2; });
  std::vector<std::shared_ptr<NRDataMsgRecord>> out;
  for (int i = 0; i < kCells; ++i) out.push_back(record(i));
  return out;
}

std::shared_ptr<NRMsgDetailedCellLayout> laidOut(const std::shared_ptr<NRDataMsgRecord>& r) {
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWidth, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(kWidth);
  return layout;
}

void BM_LayoutThousandCellsCold(benchmark::State& state) {
  const auto all = records();
  for (auto _ : state) {
    double total = 0;
    for (const auto& r : all) total += laidOut(r)->cellRect().height();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_LayoutThousandCellsCold)->Unit(benchmark::kMillisecond);

// The heap a cell layout keeps once laid out (the layout, its styled text,
// layouter, frames and their lines, header texts, the repost's layout; Pango
// objects included: everything goes through malloc), beyond the record it
// shows: all 1,000 cells laid out and held, the allocator's in-use bytes
// before and after (one thread; caches warmed by a first pass).
void BM_KeptCellLayoutMemory(benchmark::State& state) {
  const auto all = records();
  for (const auto& r : all) benchmark::DoNotOptimize(laidOut(r)->cellRect());
  double perCell = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<NRMsgDetailedCellLayout>> kept;
    kept.reserve(all.size());
    const auto before = mallinfo2().uordblks;
    for (const auto& r : all) kept.push_back(laidOut(r));
    const auto after = mallinfo2().uordblks;
    perCell = (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(all.size());
  }
  state.counters["bytes_per_cell"] = perCell;
}
BENCHMARK(BM_KeptCellLayoutMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every layout cached: what a list finds when it scrolls back.
void BM_LayoutThousandCellsFromCache(benchmark::State& state) {
  const auto all = records();
  NRMsgCellLayoutCache cache(kCells);
  for (const auto& r : all) cache.setCellLayout(laidOut(r), r->msgId());
  for (auto _ : state) {
    double total = 0;
    for (const auto& r : all) total += cache.cellLayoutForMsgId(r->msgId())->cellRect().height();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_LayoutThousandCellsFromCache)->Unit(benchmark::kMicrosecond);

// A list adapter's cache (90 layouts) asked for the heights of all 1,000 rows
// after they were laid out once: the heights stay for evicted layouts.
void BM_ThousandRowHeightsFromListCache(benchmark::State& state) {
  const auto all = records();
  NRMsgCellLayoutCache cache(NRMsgCellLayoutCache::kListCapacity);
  for (const auto& r : all) cache.setCellLayout(laidOut(r), r->msgId());
  for (auto _ : state) {
    double total = 0;
    for (const auto& r : all) total += cache.cellHeightForMsgId(r->msgId(), [&] { return laidOut(r); });
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ThousandRowHeightsFromListCache)->Unit(benchmark::kMicrosecond);

}  // namespace
