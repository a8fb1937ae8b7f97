// Framing a query result: the map page tries its squares from 3 km down to
// 100 m, counting the annotations inside each, with 1,000 on the map, then
// sets the region (the views move to their places).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "foundation/AccountRecords.h"
#include "map/NRMapUserAnnotation.h"
#include "map_ui/NRiPadMapViewController.h"
#include "pf/map/MapView.h"

static void BM_FrameThousandAnnotations(benchmark::State& state) {
  const double spread = state.range(0) / 1e6;  // degrees around the centre
  auto page = NRiPadMapViewController::initWithDataType(0, 39.915, 116.404);
  page->view();
  auto map = page->mapView();
  for (int i = 0; i < 1000; ++i) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId("u" + std::to_string(i));
    a->setLastLocatedLatitude(static_cast<std::int64_t>((39.915 + spread * std::sin(i * 0.7)) * 1e6));
    a->setLastLocatedLongitude(static_cast<std::int64_t>((116.404 + spread * std::cos(i * 1.3)) * 1e6));
    map->addAnnotation(NRMapUserAnnotation::initWithAccount(a));
  }
  for (auto _ : state) page->adjustMapRegion();
  page->cleanBeforePopViewController();
}
// Spread over about 3 km (every square too full) and about 300 m.
BENCHMARK(BM_FrameThousandAnnotations)->Arg(15000)->Arg(1500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
