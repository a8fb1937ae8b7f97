// The rows of a conversation of 1,000 messages: the height of every row and
// the bubble cell of every row, cold (each row laid out for the first time)
// and cached (the layouts kept by message id, as the conversation's adapter
// keeps them; the cache holds all 1,000 here, so the cached case shows the
// cost of a lookup and of building cells from a ready layout).
// Counters: s_per_row (seconds per row).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "private_messages_ui/NRPrivateMsgConversationCell.h"
#include "richtext/NRElement.h"
#include "richtext/NRMsgCellLayoutCache.h"
#include "richtext/NRMsgDetailedCellLayout.h"

namespace {

constexpr int kMessages = 1000;

const char* const kTexts[] = {
    "周末一起去爬山吗？",
    "好",
    "我把路线图发给你了，看看怎么样，有问题再跟我说，我们周五晚上再确认一下时间。",
    "好的，那就周六早上八点在地铁站见，不见不散！",
    "收到照片了，谢谢！",
};

std::vector<std::shared_ptr<NRDataPrivateMsgRecord>> conversation() {
  std::vector<std::shared_ptr<NRDataPrivateMsgRecord>> list;
  auto partner = std::make_shared<NRDataSimpleAccount>();
  partner->setAccountId(std::string("dave"));
  partner->setNickName(std::string("大卫"));
  auto user = std::make_shared<NRDataPrivateUser>();
  user->setSimpleAccount(partner);
  for (int i = 0; i < kMessages; ++i) {
    auto message = std::make_shared<NRDataMsgRecord>();
    message->setMsgId(10'000 + i);
    message->setTime(1'700'000'000 + 60 * i);
    const std::string text = kTexts[i % std::size(kTexts)];
    auto elements = NRMakeList<std::shared_ptr<NRElement>>();
    auto element = std::make_shared<NRElement>();
    element->setType(NRElementTypeText);
    element->setText(text);
    elements->push_back(element);
    message->setElementArray(elements);
    message->setContent(text);
    message->setShowTime(std::string("5分钟前"));
    auto record = std::make_shared<NRDataPrivateMsgRecord>();
    record->setMessageRecord(message);
    record->setPrivateUser(user);
    record->setMsgBox(i % 2 ? 2 : 1);
    list.push_back(record);
  }
  return list;
}

std::shared_ptr<NRMsgDetailedCellLayout> layOut(const std::shared_ptr<NRDataPrivateMsgRecord>& record) {
  auto layout = NRMsgDetailedCellLayout::initWithDataPrivateMsg(record, 6);
  layout->layoutPrivateMsgConversationCellWithWidth(400);
  return layout;
}

void heightsAndCells(benchmark::State& state, bool cached) {
  const auto records = conversation();
  auto cache = NRMsgCellLayoutCache::initWithCapacity(kMessages);
  if (cached)
    for (const auto& r : records) cache->setCellLayout(layOut(r), r->messageRecord()->msgId());
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      cache = NRMsgCellLayoutCache::initWithCapacity(kMessages);
      state.ResumeTiming();
    }
    double total = 0;
    for (const auto& r : records) {
      const std::int64_t id = r->messageRecord()->msgId();
      auto layout = cache->cellLayoutForMsgId(id);
      if (!layout) {
        layout = layOut(r);
        cache->setCellLayout(layout, id);
      }
      total += layout->cellRect().size.height;
      auto cell = NRPrivateMsgConversationCell::initWithStyle(0, "NRPrivateMsgTableCell", layout, nullptr);
      benchmark::DoNotOptimize(cell);
    }
    benchmark::DoNotOptimize(total);
  }
  // Seconds per row (shown with a unit prefix, e.g. 40u = 40 microseconds).
  state.counters["s_per_row"] = benchmark::Counter(static_cast<double>(state.iterations()) * kMessages,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ConversationRowsCold(benchmark::State& state) { heightsAndCells(state, false); }
void BM_ConversationRowsCached(benchmark::State& state) { heightsAndCells(state, true); }

BENCHMARK(BM_ConversationRowsCold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConversationRowsCached)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
