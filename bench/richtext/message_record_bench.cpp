// Building the display records of one list answer of 70 typical messages:
// Chinese text with mentions, topics, links and emoticons, half of them
// reposts or replies that quote one of 30 referenced messages, with the 40
// accounts and the walls that appear. Indexing, status filter, quoted links,
// lexing of every text and quoted text, author lines and source texts.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecordTool.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "richtext/NRLexer.h"
#include "richtext/RichTextServices.h"

// Counts the heap bytes (as the allocator hands them out, rounding included)
// and blocks that are live while counting is on.
namespace heap {
std::atomic<bool> counting{false};
std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> liveBlocks{0};
}  // namespace heap

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (heap::counting.load(std::memory_order_relaxed)) {
    heap::liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    heap::liveBlocks.fetch_add(1, std::memory_order_relaxed);
  }
  return p;
}

void operator delete(void* p) noexcept {
  if (!p) return;
  if (heap::counting.load(std::memory_order_relaxed)) {
    heap::liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    heap::liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  }
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

const char* const kTexts[] = {
    "今天天气真好，和@user_3 一起去公园散步/微笑 #周末生活# 拍了好多照片 http://pl.example/Ab12Cd",
    "转发：这篇文章写得很有道理，大家都来看看吧/强 http://pl.example/x9Y8z7 @user_7 你怎么看？",
    "#北京墙# 下班路上堵车堵了一个小时/流汗/流汗 有没有人一起吐槽的 @user_11 @user_12",
    "联系我请发邮件到 service.team@example.com 或者留言，谢谢大家的支持/爱心/爱心/爱心",
    "刚看完电影，结局太感人了/大哭 强烈推荐给大家！#电影推荐# #周末生活# 回复@user_20:好的",
    "早上好，新的一周开始了，加油！/奋斗 记得吃早饭哦 /咖啡/蛋糕",
    "分享音乐：这首歌单曲循环一整天了 http://pl.example/Mu5ic http://pl.example/Mu6ic /跳跳",
    "@user_25 生日快乐！祝你天天开心/蛋糕/礼物/玫瑰 #生日快乐#",
    "这个问题我也不太清楚/疑问 有谁知道的可以告诉我吗 @user_30 @user_31 @someone_unknown",
    "Hello world! 第一次用这个客户端，界面很漂亮 /OK #新手报到#",
};

constexpr int kMessages = 70;
constexpr int kReferenced = 30;
constexpr int kAccounts = 40;

std::string accountId(int i) { return "user_" + std::to_string(i); }

struct Page {
  MessageRecordTool::MessageList messages = NRMakeList<std::shared_ptr<NRDataMessage>>();
  MessageRecordTool::MessageList referenced = NRMakeList<std::shared_ptr<NRDataMessage>>();
  NRList<std::shared_ptr<NRDataSimpleAccount>> accounts = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>();
  NRList<std::shared_ptr<NRDataWall>> walls = NRMakeList<std::shared_ptr<NRDataWall>>();
};

std::shared_ptr<NRDataMessage> makeMessage(std::int64_t id, int i) {
  auto m = std::make_shared<NRDataMessage>();
  m->setMessageId(id);
  m->setTime(1300000000 + i * 60);
  m->setAuthor(accountId(i % kAccounts));
  m->setContent(kTexts[i % std::size(kTexts)]);
  m->setExtSource(i % 9);
  m->setType(1);
  if (i % 3 == 0) {
    m->setImageUrls(NRMakeList<std::string>({"http://img.example/" + std::to_string(id) + ".jpg"}));
    auto pic = std::make_shared<NRDataPicInf>();
    pic->setPicUrl(m->imageUrls()->front());
    m->setPicInfList(NRMakeList<std::shared_ptr<NRDataPicInf>>({pic}));
  }
  return m;
}

Page makePage() {
  Page p;
  for (int i = 0; i < kAccounts; ++i) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId(accountId(i));
    a->setNickName("昵称" + std::to_string(i));
    a->setIsVIP(i % 5 == 0 ? 1 : 0);
    p.accounts->push_back(a);
  }
  for (const char* topic : {"北京墙", "周末生活"}) {
    auto w = std::make_shared<NRDataWall>();
    w->setTopicText(topic);
    w->setWallName(topic);
    p.walls->push_back(w);
  }
  for (int i = 0; i < kReferenced; ++i) p.referenced->push_back(makeMessage(9000 + i, i + 3));
  for (int i = 0; i < kMessages; ++i) {
    auto m = makeMessage(1000 + i, i);
    if (i % 2 == 1) {  // every other message quotes a referenced one
      const std::int64_t quoted = 9000 + (i / 2) % kReferenced;
      m->setType(i % 4 == 1 ? 2 : 3);
      m->setRootId(quoted);
      m->setParentId(quoted);
    }
    if (i % 23 == 0) m->setStatus(1);  // a few removed messages
    p.messages->push_back(m);
  }
  return p;
}

void BM_BuildRecordsForPageOf70Messages(benchmark::State& state) {
  registerRichTextServices();
  NRLexer::setShortLinkPrefix("http://pl.example/");
  const Page page = makePage();
  std::size_t records = 0;
  for (auto _ : state) {
    auto built = MessageRecordTool::buildMessageRecordArrayWith(page.messages, page.referenced, page.accounts,
                                                                page.walls);
    records = built->size();
    benchmark::DoNotOptimize(built);
  }
  state.counters["records"] = static_cast<double>(records);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kMessages));
}
BENCHMARK(BM_BuildRecordsForPageOf70Messages)->Unit(benchmark::kMicrosecond);

// The heap that one answer's display records keep (records, quoted records,
// lexed texts, texts), beyond the answer itself: counted while the records
// are built and held, per display record and per message of the answer.
// Then the same once every record has been asked for its elements and their
// texts have been read, as the cell layouts read them (`..._texts_read`).
void BM_DisplayRecordMemory(benchmark::State& state) {
  registerRichTextServices();
  NRLexer::setShortLinkPrefix("http://pl.example/");
  const Page page = makePage();
  // Texts are read as the cell layouts read them.
  auto readTexts = [](const MessageRecordTool::RecordList& built) {
    for (const auto& r : *built) {
      for (const auto* list : {&r->elementArray(), r->refMsgRecord() ? &r->refMsgRecord()->elementArray() : nullptr}) {
        if (!list || !*list) continue;
        for (const auto& e : **list) benchmark::DoNotOptimize(e->text());
      }
    }
  };
  // Warm up what is made once (emoticon table, localized texts, scratch areas).
  readTexts(MessageRecordTool::buildMessageRecordArrayWith(page.messages, page.referenced, page.accounts, page.walls));
  std::int64_t bytes = 0;
  std::int64_t blocks = 0;
  std::int64_t readBytes = 0;
  std::int64_t readBlocks = 0;
  std::size_t records = 0;
  for (auto _ : state) {
    heap::liveBytes = 0;
    heap::liveBlocks = 0;
    heap::counting = true;
    auto built = MessageRecordTool::buildMessageRecordArrayWith(page.messages, page.referenced, page.accounts,
                                                                page.walls);
    bytes = heap::liveBytes;
    blocks = heap::liveBlocks;
    readTexts(built);
    readBytes = heap::liveBytes;
    readBlocks = heap::liveBlocks;
    records = built->size();
    built.reset();
    heap::counting = false;
    if (heap::liveBytes != 0) state.SkipWithError("records did not give back what they held");
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["bytes_per_record"] = static_cast<double>(bytes) / static_cast<double>(records);
  state.counters["bytes_per_message"] = static_cast<double>(bytes) / kMessages;
  state.counters["blocks_per_record"] = static_cast<double>(blocks) / static_cast<double>(records);
  state.counters["bytes_per_message_texts_read"] = static_cast<double>(readBytes) / kMessages;
  state.counters["blocks_per_record_texts_read"] = static_cast<double>(readBlocks) / static_cast<double>(records);
}
BENCHMARK(BM_DisplayRecordMemory)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace
