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
  if (allowRepost && i % 4 == 3) r->setRefMsgRecord(record(i + 1000, false));
  return r;
}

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
  for (int i = 0; i < kCells; ++i) all.push_back(record(i));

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
