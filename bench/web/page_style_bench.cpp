// Style rules whose selectors make the engine search the ancestors of every
// element again and again: `em div div div span {}` over 250 nested <div>
// and a <span>, with 1 to 6 `div` parts. Each iteration parses the page
// (where the style sheets are matched) and lays it out at 480 points.
// Set NR_BUNDLE_DIR to app/resources so the bundle's fonts are found.

#include <benchmark/benchmark.h>

#include <string>

#include "HostilePages.h"
#include "src/Page.h"

namespace {

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Each iteration parses `html` (where its style sheets are matched) and lays
// it out at 480 points; the selector steps of the last one are counted.
void layOut(benchmark::State& state, const std::string& html) {
  for (auto _ : state) {
    pf::web::Page page(html, "about:blank");
    page.parse();
    page.layout({480, 0}, false);
    benchmark::DoNotOptimize(page.contentSize());
    state.counters["steps"] = static_cast<double>(page.selectorSteps());
  }
  state.SetLabel(std::to_string(html.size()) + " bytes");
}

// About 1.3 KB: the page leaves its elements open.
std::string descendantSelectorPage(int divParts) {
  return "<style>em " + repeated("div ", divParts) + "span{color:red}</style>" + repeated("<div>", 250) +
         "<span>x</span>";
}

void BM_DescendantSelectors(benchmark::State& state) {
  const std::string html = descendantSelectorPage(static_cast<int>(state.range(0)));
  layOut(state, html);
}
BENCHMARK(BM_DescendantSelectors)->DenseRange(1, 4)->Arg(6)->Unit(benchmark::kMillisecond);

// Many simple rules over many elements: every rule is tried on every
// element.
void BM_ManyRulesManyElements(benchmark::State& state) {
  std::string sheet;
  for (int i = 0; sheet.size() < (250u << 10); ++i) sheet += ".c" + std::to_string(i) + " b{color:red}";
  const std::string html = "<style>" + sheet + "</style>" + repeated("<b>x</b>", static_cast<int>(state.range(0)));
  layOut(state, html);
}
BENCHMARK(BM_ManyRulesManyElements)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Sibling selectors over 10,000 siblings: each part searches the siblings
// before the element again.
void BM_SiblingSelectors(benchmark::State& state) {
  const std::string html = "<style>" + repeated("i ~ ", static_cast<int>(state.range(0))) +
                           "b{color:red} i:nth-last-child(2n+1){color:blue}</style><div>" +
                           repeated("<i>x</i>", 10000) + "<b>y</b></div>";
  layOut(state, html);
}
BENCHMARK(BM_SiblingSelectors)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// One selector of 20,000 `div` parts over 250 nested <div>.
void BM_LongSelector(benchmark::State& state) {
  const std::string html = "<style>" + repeated("div ", static_cast<int>(state.range(0))) + "span{color:red}</style>" +
                           repeated("<div>", 250) + "<span>x</span>";
  layOut(state, html);
}
BENCHMARK(BM_LongSelector)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// 256 KiB of rules whose selectors have many parts: `a a a ... a{}`.
void BM_SelectorParts(benchmark::State& state) {
  const std::string selector = repeated("a ", static_cast<int>(state.range(0))) + "a{}";
  const std::string html = "<style>" + repeated(selector, static_cast<int>((256u << 10) / selector.size())) +
                           "</style>x";
  layOut(state, html);
}
BENCHMARK(BM_SelectorParts)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// One compound of many classes: `.a.a.a...a{}`, over elements of class a.
void BM_SelectorCompound(benchmark::State& state) {
  const std::string html = "<style>" + repeated(".a", static_cast<int>(state.range(0))) + "{color:red}</style>" +
                           repeated("<b class=a>x</b>", 5000);
  layOut(state, html);
}
BENCHMARK(BM_SelectorCompound)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The hostile pages of the page-limit tests, each parsed, laid out at 480
// points and drawn at the top as a web view does (argument: the page's
// place in the list).
void BM_HostilePage(benchmark::State& state) {
  const auto page = webtest::hostilePages().at(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    pf::web::Page laidOut(page.html, "about:blank");
    webtest::layOutAndDrawTop(laidOut);
    benchmark::DoNotOptimize(laidOut.contentSize());
    // How wide the page lays out, in points.
    state.counters["width"] = laidOut.contentSize().width;
  }
  state.SetLabel(page.what);
}
BENCHMARK(BM_HostilePage)
    ->DenseRange(0, static_cast<int>(webtest::hostilePages().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
