// One layout pass: 1,000 annotations, many sharing a spot (a building, a
// coarse location), docked on the grid after a reset.
#include <benchmark/benchmark.h>

#include <vector>

#include "map/NRMapGridUtil.h"

static void BM_DockThousandAnnotations(benchmark::State& state) {
  const int spots = int(state.range(0));
  std::vector<pf::map::Coordinate> coordinates;
  for (int i = 0; i < 1000; ++i)
    coordinates.push_back({39.90 + 0.002 * (i % spots), 116.40 + 0.003 * ((i / 7) % spots)});
  for (auto _ : state) {
    NRMapGridUtil::reset();
    for (const auto& c : coordinates) benchmark::DoNotOptimize(NRMapGridUtil::adjustedCoordinate(c));
  }
  NRMapGridUtil::clean();
}
BENCHMARK(BM_DockThousandAnnotations)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
