/*
 * Times formatString on two short templates: five strings joined by bars, and a mix of a 64-bit
 * integer, a string, a double and a zero-padded integer. The argument arrays are built before the
 * timed loops.
 */
#include <benchmark/benchmark.h>

#include "pf/core/Format.h"

using namespace pf::core;

namespace {
void BM_FormatClientDescription(benchmark::State& state) {
  const Value args[] = {Value("2.1.0"), Value("iPad2,1"), Value("iPhone OS"), Value("5.1"), Value("0123456789ABCDEF")};
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatString("%@|%@|%@_%@|%@|NA|NA|N|NA", std::span<const Value>(args)));
  }
}
BENCHMARK(BM_FormatClientDescription);

void BM_FormatNumbers(benchmark::State& state) {
  const Value args[] = {Value(std::int64_t{-9223372036854775807LL}), Value("a"), Value(3.25), Value(42)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatString("%lld|%@|%.2f|%05d", std::span<const Value>(args)));
  }
}
BENCHMARK(BM_FormatNumbers);
}  // namespace
