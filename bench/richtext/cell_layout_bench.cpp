// Laying out 1,000 varied message cells of a primary timeline (480 points
// wide): cold, each cell made and laid out anew, and from the layout cache;
// and the heap a laid-out cell keeps.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchMessages.h"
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

std::vector<std::shared_ptr<NRDataMsgRecord>> records() {
  NRRichTextConfig::setTextFontSizeLevelSource([] { return 2; });
  std::vector<std::shared_ptr<NRDataMsgRecord>> out;
  for (int i = 0; i < kCells; ++i) out.push_back(bench_messages::record(i));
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
