// A primary-timeline cell laid out cold against a bare Pango layout of the
// same text at the same width, both sides in one run over the same 1,000
// messages (the cell benchmark's Chinese texts with topics, mentions,
// emoticons, pictures, videos and reposts).
//
// Each iteration lays out every cell anew (styled text, layouter, frames,
// header, time and origin) and then every text once more as a bare Pango
// layout (one layout per text, one font description made beforehand, word
// wrapping at the text's width, its size read), alternating which side goes
// first. Times are the thread's CPU time. Before timing, the run checks that
// both sides laid out the same text: the cell's frames hold the whole text,
// the Pango layout holds the same characters, and where the cell has no
// thumbnail or emoticon picture in its text both break it into the same
// number of lines.
// Counters: cell_us and pango_us per cell, and their ratio.

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>
#include <time.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchMessages.h"
#include "TextEngine.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/TextLayouter.h"
#include "richtext/NRElement.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgTextStyle.h"
#include "richtext/NRRichTextConfig.h"

namespace {

constexpr int kCells = 1000;
constexpr double kWidth = 480;

std::shared_ptr<NRMsgDetailedCellLayout> laidOut(const std::shared_ptr<NRDataMsgRecord>& r) {
  auto layout = NRMsgDetailedCellLayout::initWithMsgRecord(r, kWidth, NRMsgTextTypeTimeline);
  layout->layoutPrimaryPageCellWithWidth(kWidth);
  return layout;
}

// One text as the bare Pango side lays it out.
struct PangoText {
  std::string utf8;
  PangoFontDescription* font = nullptr;  // owned by the Fixture's descriptions
  int width = 0;                         // Pango units
  int expectedLines = -1;                // the cell's line count, where comparable
};

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int bareLayout(const PangoText& t) {
  PangoLayout* pl = pango_layout_new(pf::gfx::text::context());
  pango_layout_set_text(pl, t.utf8.c_str(), static_cast<int>(t.utf8.size()));
  pango_layout_set_font_description(pl, t.font);
  pango_layout_set_width(pl, t.width);
  pango_layout_set_wrap(pl, PANGO_WRAP_WORD_CHAR);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(pl, &w, &h);
  const int lines = pango_layout_get_line_count(pl);
  g_object_unref(pl);
  benchmark::DoNotOptimize(w + h);
  return lines;
}

std::size_t lineCount(const NRMsgDetailedCellLayout::FrameRef& f) { return f ? f->lines().size() : 0; }

std::size_t visibleLength(const NRMsgDetailedCellLayout& cell) {
  std::size_t n = 0;
  for (const auto* f : {&cell.msgContentCompactLayoutFrame(), &cell.msgContentWideLayoutFrame()})
    if (*f) n += (*f)->visibleStringRange().length;
  return n;
}

// The texts of one cell (its own and its repost's) for the Pango side;
// returns an error text when the cell did not lay out all of a text.
std::string collect(const NRMsgDetailedCellLayout& cell, std::vector<PangoText>& out,
                    std::vector<PangoFontDescription*>& descriptions) {
  const NRMsgDetailedCellLayout* both[] = {&cell, cell.refMsgDetailedCellLayout().get()};
  for (const NRMsgDetailedCellLayout* c : both) {
    if (!c || !c->msgContentLayouter()) continue;
    const auto& string = *c->msgContentLayouter()->attributedString();
    if (visibleLength(*c) != string.length()) return "a cell left part of its text out";
    const auto& font = string.attributesAt(0)->font;
    if (!font) return "a cell text without a font";
    PangoFontDescription* d = pf::gfx::text::newDescription(*font);
    descriptions.push_back(d);
    PangoText t;
    t.utf8 = string.text();
    t.font = d;
    t.width = static_cast<int>(c->msgContentRect().width() * PANGO_SCALE);
    // Without a thumbnail beside it the whole text is one wide frame at the
    // same width, so both sides must break it alike.
    // (Texts with an emoticon picture are left out of that check: the
    // picture is wider than the placeholder character Pango sees here.)
    const bool attachment = t.utf8.find("\xEF\xBF\xBC") != std::string::npos;
    if (!c->msgContentCompactLayoutFrame() && !attachment) t.expectedLines = static_cast<int>(lineCount(c->msgContentWideLayoutFrame()));
    out.push_back(std::move(t));
  }
  return {};
}

void BM_CellColdAgainstBarePango(benchmark::State& state) {
  NRRichTextConfig::setTextFontSizeLevelSource([] { return 2; });
  std::vector<std::shared_ptr<NRDataMsgRecord>> all;
  for (int i = 0; i < kCells; ++i) all.push_back(bench_messages::record(i, true, false));

  std::vector<PangoText> texts;
  std::vector<PangoFontDescription*> descriptions;
  for (const auto& r : all) {
    std::string error = collect(*laidOut(r), texts, descriptions);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  {
    std::lock_guard guard(pf::gfx::text::lock());
    for (const PangoText& t : texts) {
      PangoLayout* pl = pango_layout_new(pf::gfx::text::context());
      pango_layout_set_text(pl, t.utf8.c_str(), static_cast<int>(t.utf8.size()));
      const bool same = pango_layout_get_character_count(pl) ==
                        static_cast<int>(g_utf8_strlen(t.utf8.c_str(), static_cast<gssize>(t.utf8.size())));
      g_object_unref(pl);
      const int lines = bareLayout(t);
      if (!same || (t.expectedLines >= 0 && lines != t.expectedLines)) {
        state.SkipWithError("the bare Pango layout broke a text differently from its cell");
        return;
      }
    }
  }

  double cellTime = 0, pangoTime = 0;
  bool cellFirst = true;
  auto cells = [&] {
    const double t0 = threadSeconds();
    double total = 0;
    for (const auto& r : all) total += laidOut(r)->cellRect().height();
    benchmark::DoNotOptimize(total);
    cellTime += threadSeconds() - t0;
  };
  auto bare = [&] {
    const double t0 = threadSeconds();
    std::lock_guard guard(pf::gfx::text::lock());
    int lines = 0;
    for (const PangoText& t : texts) lines += bareLayout(t);
    benchmark::DoNotOptimize(lines);
    pangoTime += threadSeconds() - t0;
  };
  for (auto _ : state) {
    if (cellFirst) {
      cells();
      bare();
    } else {
      bare();
      cells();
    }
    cellFirst = !cellFirst;
  }
  for (PangoFontDescription* d : descriptions) pango_font_description_free(d);
  const double n = double(state.iterations()) * kCells;
  state.counters["cell_us"] = cellTime / n * 1e6;
  state.counters["pango_us"] = pangoTime / n * 1e6;
  state.counters["ratio"] = pangoTime > 0 ? cellTime / pangoTime : 0;
  state.counters["texts"] = double(texts.size());
}
BENCHMARK(BM_CellColdAgainstBarePango)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
