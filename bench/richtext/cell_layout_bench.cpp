// Laying out 1,000 varied message cells of a primary timeline (480 points
// wide): cold, each cell made and laid out anew, and from the layout cache;
// and the heap a laid-out cell keeps.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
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

// The resident memory 10,000 kept primary-cell layouts add: what the
// process really holds for them, the allocator's free holes between kept
// blocks included (fragmentation counts), not only the bytes in use. The
// records are made and each laid out once (and let go) first, so that the
// records' own time texts, the font and size caches and Pango's caches are
// in place; then the allocator gives its free pages back (malloc_trim) and
// the resident size (/proc/self/statm) is read before and after laying the
// 10,000 layouts out and keeping them. One thread.
long residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

void BM_KeptTenThousandLayoutsResident(benchmark::State& state) {
  constexpr int kKept = 10000;
  NRRichTextConfig::setTextFontSizeLevelSource([] { return 2; });
  std::vector<std::shared_ptr<NRDataMsgRecord>> all;
  all.reserve(kKept);
  for (int i = 0; i < kKept; ++i) all.push_back(bench_messages::record(i));
  for (const auto& r : all) benchmark::DoNotOptimize(laidOut(r)->cellRect());
  double residentPerLayout = 0, heapPerLayout = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<NRMsgDetailedCellLayout>> kept;
    kept.reserve(all.size());
    malloc_trim(0);
    const long residentBefore = residentBytes();
    const auto heapBefore = mallinfo2().uordblks;
    for (const auto& r : all) kept.push_back(laidOut(r));
    const long residentAfter = residentBytes();
    const auto heapAfter = mallinfo2().uordblks;
    residentPerLayout = double(residentAfter - residentBefore) / double(kKept);
    heapPerLayout = (double(heapAfter) - double(heapBefore)) / double(kKept);
  }
  state.counters["resident_bytes_per_layout"] = residentPerLayout;
  state.counters["heap_bytes_per_layout"] = heapPerLayout;
}
BENCHMARK(BM_KeptTenThousandLayoutsResident)->Unit(benchmark::kMillisecond)->Iterations(1);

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
