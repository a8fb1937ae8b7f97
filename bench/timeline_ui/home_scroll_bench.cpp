// Scrolling a home list of 1,000 messages through the list page view: the
// page asks its adapter for every row height (each row laid out once into
// the adapter's layout cache of 90), makes rows as they come into view and
// reuses the ones that leave, and builds each row's content from its layout.
// One iteration scrolls from the top to the bottom in steps of 300 points
// (about a third of a screen), then back to the top.
// Counters: rows_made (rows created in all, the rest reused), us_per_step.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/ui/Application.h"
#include "pf/ui/TableView.h"
#include "pf/ui/Window.h"
#include "richtext/NRElement.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRBasePageViewAdapter.h"

namespace {

constexpr int kMessages = 1000;

const char* const kTexts[] = {
    "今天天气真好，和朋友一起去公园散步，拍了好多照片。",
    "转发：这篇文章写得很有道理，大家都来看看吧，你怎么看？",
    "下班路上堵车堵了一个小时，有没有人一起吐槽的",
    "刚看完电影，结局太感人了，强烈推荐给大家！周末一起去看吧，电影院就在家门口，票也不贵。",
    "早上好",
    "生日快乐！祝你天天开心，学业进步，万事如意，心想事成，年年有今日，岁岁有今朝。",
};

std::shared_ptr<NRDataMsgRecord> record(int i) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(kMessages - i);
  r->setTime(1'700'000'000 - 37 * i);
  auto elements = NRMakeList<std::shared_ptr<NRElement>>();
  auto text = std::make_shared<NRElement>();
  text->setType(NRElementTypeText);
  text->setText(std::string(kTexts[i % std::size(kTexts)]));
  elements->push_back(text);
  r->setElementArray(elements);
  r->setContent(std::string(kTexts[i % std::size(kTexts)]));
  auto author = std::make_shared<NRDataSimpleAccount>();
  author->setAccountId("user" + std::to_string(i % 17));
  author->setNickName("用户" + std::to_string(i % 17));
  r->setAccount(author);
  r->setShowTime(std::string("5分钟前"));
  r->setShowSource(std::string("来自网页"));
  if (i % 5 == 2) r->setImageUrl(std::string("http://127.0.0.1:9/pic/") + std::to_string(i));
  return r;
}

// The home adapter over records in memory (the list's count and records are
// the only operations replaced; rows, heights and cells are the adapter's).
class MemoryAdapter : public NRBasePageViewAdapter {
 public:
  MemoryAdapter() : NRBasePageViewAdapter(0, nullptr) {
    for (int i = 0; i < kMessages; ++i) records_.push_back(record(i));
  }
  int getDataCountFromCore() override { return static_cast<int>(records_.size()); }
  std::shared_ptr<NRDataMsgRecord> getDataMsgRecordByIndex(unsigned index) override {
    return index < records_.size() ? records_[index] : nullptr;
  }
  bool isNeedShowPushbunner() override { return false; }
  // No picture downloads in the benchmark.
  void loadImageByDisplayCell(pf::ui::TableViewCell&, unsigned) override {}

 private:
  std::vector<std::shared_ptr<NRDataMsgRecord>> records_;
};

void BM_ScrollThousandMessageHomeList(benchmark::State& state) {
  pf::ui::Application::resetShared();
  auto window = std::make_shared<pf::ui::Window>(pf::gfx::Rect(0, 0, 768, 1024));
  window->makeKeyAndVisible();
  double rowsMade = 0, steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto adapter = std::make_shared<MemoryAdapter>();
    auto page = NRBasePageView::initWithFrame(pf::gfx::Rect(0, 72, 480, 952), 2, 0, 8);
    page->setNrDelegate(adapter);
    page->setTableViewDataSource(adapter);
    window->addSubview(page);
    state.ResumeTiming();
    page->reloadData();
    auto table = page->timelineView();
    table->layoutIfNeeded();
    const double end = table->contentSize().height - table->frame().size.height;
    for (double y = 0; y < end; y += 300) {
      table->setContentOffset({0, y}, false);
      table->layoutIfNeeded();
      ++steps;
    }
    for (double y = end; y > 0; y -= 300) {
      table->setContentOffset({0, y}, false);
      table->layoutIfNeeded();
      ++steps;
    }
    state.PauseTiming();
    rowsMade += static_cast<double>(table->reuseQueueSize(NRBasePageViewAdapter::kMessageCellIdentifier) +
                                    table->visibleCells().size());
    page->removeFromSuperview();
    state.ResumeTiming();
  }
  state.counters["rows_made"] = benchmark::Counter(rowsMade, benchmark::Counter::kAvgIterations);
  state.counters["us_per_step"] = benchmark::Counter(steps / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScrollThousandMessageHomeList)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
