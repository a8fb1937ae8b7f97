// The @-account chooser's local filter over 2,000 followed accounts, run on
// every change of the search text: one keystroke at a time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "compose/NRAtListViewController.h"
#include "foundation/AccountRecords.h"

namespace {

std::vector<NRAtListViewController::Section> followed() {
  static const char* kNicks[] = {"张", "李", "王", "赵", "Bob", "bella", "anna", "陈", "周", "7up"};
  std::vector<NRAtListViewController::Section> sections;
  for (char key = 'a'; key <= 'z'; ++key) sections.push_back({std::string(1, key), {}});
  for (int i = 0; i < 2000; ++i) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId("user" + std::to_string(i * 7919 % 100000));
    a->setNickName(std::string(kNicks[i % 10]) + std::to_string(i));
    sections[std::size_t(i % 26)].rows.push_back(a);
  }
  return sections;
}

// Each iteration types "user12" one character at a time, filtering after each.
void BM_FilterPerKeystroke(benchmark::State& state) {
  const auto sections = followed();
  const std::string word = "user12";
  std::size_t found = 0;
  for (auto _ : state)
    for (std::size_t n = 1; n <= word.size(); ++n) {
      auto result = NRAtListViewController::filterAccounts(sections, word.substr(0, n));
      found += result.size();
      benchmark::DoNotOptimize(result);
    }
  state.counters["keystrokes"] = benchmark::Counter(double(state.iterations() * word.size()), benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_FilterPerKeystroke)->Unit(benchmark::kMicrosecond);

// A nickname search (Chinese text), the case where most records fall through to the nickname.
void BM_FilterChineseNickname(benchmark::State& state) {
  const auto sections = followed();
  for (auto _ : state) benchmark::DoNotOptimize(NRAtListViewController::filterAccounts(sections, "王1"));
}
BENCHMARK(BM_FilterChineseNickname)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
