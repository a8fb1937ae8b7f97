// The counter recounts the whole text on every keystroke and the edit view
// cuts a text at the hard maximum: count and cut a mixed 640-word text
// (Chinese, ASCII, an emoji every so often), and the counter's whole update
// (count, label, colour) as a keystroke does it.
#include <benchmark/benchmark.h>

#include <string>

#include "compose/NREditControlView.h"
#include "compose/NREditUtilities.h"

namespace {

// 640 words: 560 Chinese characters, 150 ASCII letters (75 words) and 5 emoji.
std::string text640() {
  std::string s;
  int han = 0, ascii = 0, emoji = 0;
  for (int i = 0; han < 560 || ascii < 150 || emoji < 5; ++i) {
    if (han < 560) {
      s += "\xE5\xAD\x97";  // 字
      ++han;
    }
    if (i % 4 == 0 && ascii < 150) {
      s += "ab";
      ascii += 2;
    }
    if (i % 100 == 50 && emoji < 5) {
      s += "\xF0\x9F\x98\x80";
      ++emoji;
    }
  }
  return s;
}

void BM_Count640Words(benchmark::State& state) {
  const std::string text = text640();
  for (auto _ : state) benchmark::DoNotOptimize(NREditUtilities::stringLengthWithUTF8(text));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_Count640Words);

void BM_Cut640WordsTo140(benchmark::State& state) {
  const std::string text = text640();
  for (auto _ : state) benchmark::DoNotOptimize(NREditUtilities::substringToIndexWithUTF8(text, 140));
}
BENCHMARK(BM_Cut640WordsTo140);

void BM_CutAtTheHardMaximum(benchmark::State& state) {
  const std::string text = text640() + "\xE5\xAD\x97";  // one word over
  for (auto _ : state) benchmark::DoNotOptimize(NREditUtilities::substringToIndexWithUTF8(text, 640));
}
BENCHMARK(BM_CutAtTheHardMaximum);

void BM_CounterUpdatePerKeystroke(benchmark::State& state) {
  auto counter = NREditControlView::initWithFrame({0, 0, 0, 52});
  std::string text = text640();
  text.resize(text.size() / 2);
  for (auto _ : state) counter->updateRemainingInputWords(text);
}
BENCHMARK(BM_CounterUpdatePerKeystroke);

}  // namespace
