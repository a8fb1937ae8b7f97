// The picture blog's two hot paths.
//
// BM_LayoutPass300Messages: one layout pass of the picture-blog page over a
// channel's 300 picture messages (every fifth a repost showing the picture of
// the message it quotes, every seventh without a size, some very tall, one in
// ten repeating an earlier picture): the text block of each item laid out and
// cut to three lines, picture and cell sizes, placement in the shortest of
// three columns. The pass runs on the calling thread, as it would on its own.
//
// BM_ScrollThousandItemWaterfall: a waterfall of 1,000 picture cards in three
// columns of 251 (the page's column width), scrolled from the top to the
// bottom in steps of 300 points and back; the list places only the cells that
// meet the visible area and reuses the ones that leave. Cards get their sizes
// and text blocks but no picture download. Counters: cells_made (cells
// created, the rest reused), us_per_step.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/core/RunLoop.h"
#include "pf/ui/Application.h"
#include "pf/ui/Window.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRPictureFlowDataCache.h"
#include "pictures_ui/NRPictureFlowImageCell.h"
#include "pictures_ui/NRPictureMsgLayout.h"
#include "pictures_ui/NRWaterfallTableView.h"
#include "richtext/NRElement.h"
#include "timeline_ui/MsgBodyView.h"

namespace {

const char* const kTexts[] = {
    "周末去了湖边，傍晚的云层很低，远处的山只剩下轮廓，风吹过来带着水汽。",
    "新开的咖啡馆，拿铁拉花很好看。",
    "雨后的老街，石板路亮晶晶的，屋檐还在滴水，路过的猫一点也不怕人，蹲在门口看我拍照，拍了好多张才选出这一张。",
    "今天的晚霞",
    "山顶的日出，等了两个小时值得。",
};

std::shared_ptr<NRDataMsgRecord> message(int i, bool withPicture) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(100000 + i);
  r->setType(1);
  auto text = std::make_shared<NRElement>();
  text->setType(NRElementTypeText);
  text->setText(std::string(kTexts[i % std::size(kTexts)]));
  r->setElementArray(NRMakeList<std::shared_ptr<NRElement>>({text}));
  auto author = std::make_shared<NRDataSimpleAccount>();
  author->setAccountId("user" + std::to_string(i % 23));
  author->setNickName("摄影师" + std::to_string(i % 23));
  author->setIsVIP(i % 4 == 0 ? 1 : 0);
  r->setAccount(author);
  if (withPicture) {
    auto pic = std::make_shared<NRDataPicInf>();
    const int key = i % 10 == 8 ? i - 8 : i;  // one in ten repeats an earlier picture
    pic->setPicUrl(std::string("http://127.0.0.1:9/pics/") + std::to_string(key) + ".jpg");
    if (i % 7 != 3) {
      pic->setPicWidth(400 + (i * 37) % 900);
      pic->setPicHeight(i % 11 == 5 ? 3000 : 300 + (i * 53) % 900);
    }
    r->setPicInf(pic);
  }
  return r;
}

NRPictureFlowDataCache::Records channelMessages(int n) {
  NRPictureFlowDataCache::Records records;
  for (int i = 0; i < n; ++i) {
    if (i % 5 == 4) {
      auto repost = message(i, false);
      repost->setType(2);
      repost->setRefMsgRecord(message(i + 5000, true));
      records.push_back(repost);
    } else {
      records.push_back(message(i, true));
    }
  }
  return records;
}

void BM_LayoutPass300Messages(benchmark::State& state) {
  const auto records = channelMessages(300);
  auto cache = NRPictureFlowDataCache::create();
  double items = 0;
  for (auto _ : state) {
    cache->handleDatasInSubthread(records, 0, cache->beginPass(0));
    state.PauseTiming();
    items = static_cast<double>(cache->flatList().size());
    pf::core::RunLoop::current()->runFor(0);  // the finish reports
    state.ResumeTiming();
  }
  state.counters["items"] = items;
  state.counters["us_per_message"] =
      benchmark::Counter(300.0 * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutPass300Messages)->Unit(benchmark::kMillisecond)->Iterations(10);

// Three columns of laid-out items, dealt into the shortest column.
class Source : public NRWaterfallTableViewDataDelegate, public NRWaterfallTableViewDelegate {
 public:
  explicit Source(const std::shared_ptr<NRPictureFlowDataCache>& cache) : cache_(cache) {}
  int numberOfColumnsInWaterfallTableView(NRWaterfallTableView&) override { return 3; }
  int waterfallTableViewNumberOfRowsIncolumn(NRWaterfallTableView&, int column) override {
    return static_cast<int>(cache_->rowCount(column));
  }
  double waterfallTableViewWidthForRowAtInCol(NRWaterfallTableView&, int) override { return 251; }
  double waterfallTableViewHeightForRowAtIndexPath(NRWaterfallTableView&, const NRIndexPath& path) override {
    auto item = cache_->item(path.column(), path.row());
    if (!item || !item->layout) return 72;
    return NRPictureFlowImageCell::getCellHeight(item->imageSize, item->layout->cellRect().size);
  }
  std::shared_ptr<NRWaterfallViewCell> waterfallTableViewCellForRowAtIndexPath(NRWaterfallTableView& view,
                                                                             const NRIndexPath& path) override {
    auto item = cache_->item(path.column(), path.row());
    if (!item || !item->layout) return nullptr;
    auto cell = std::dynamic_pointer_cast<NRPictureFlowImageCell>(view.dequeueReusableCellWithIdentifier("imageCell"));
    if (!cell) {
      cell = NRPictureFlowImageCell::create("imageCell");
      ++made;
    }
    cell->setIsProductNeed(item->isProductNeed);
    cell->setDataMsgRecord(item->msgRecord);
    cell->setIsClip(item->isClipOfImage);
    auto text = MsgBodyView::initWithFrame(item->layout->cellRect(), item->layout, nullptr);
    text->setSubView();
    cell->setTextView(text);
    cell->layoutSubviewsOfCell(item->imageSize, text->frame().size);
    return cell;
  }
  double made = 0;

 private:
  std::shared_ptr<NRPictureFlowDataCache> cache_;
};

void BM_ScrollThousandItemWaterfall(benchmark::State& state) {
  pf::ui::Application::resetShared();
  auto window = std::make_shared<pf::ui::Window>(pf::gfx::Rect(0, 0, 768, 1024));
  window->makeKeyAndVisible();
  auto cache = NRPictureFlowDataCache::create();
  cache->handleDatasInSubthread(channelMessages(1112), 0, cache->beginPass(0));  // 1,000 distinct pictures
  pf::core::RunLoop::current()->runFor(0);
  double steps = 0, made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto source = std::make_shared<Source>(cache);
    auto list = NRWaterfallTableView::create(pf::gfx::Rect(7.5, 20, 755, 1004));
    list->setDataSource(source);
    list->setViewDelegate(source);
    window->addSubview(list);
    state.ResumeTiming();
    list->reloadData();
    const double end = list->contentSize().height - list->frame().size.height;
    for (double y = 0; y < end; y += 300, ++steps) list->setContentOffset({0, y}, false);
    for (double y = end; y > 0; y -= 300, ++steps) list->setContentOffset({0, y}, false);
    state.PauseTiming();
    made += source->made;
    list->removeFromSuperview();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(cache->flatList().size());
  state.counters["cells_made"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
  state.counters["us_per_step"] = benchmark::Counter(steps / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScrollThousandItemWaterfall)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
