// Lexing one page of 70 typical messages: Chinese text with mentions, topics,
// short links, e-mail addresses and emoticons, with a record-builder delegate
// that knows the page's authors and one wall.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "richtext/MessageRecordLexerDelegate.h"
#include "richtext/NRLexer.h"

namespace {

// Ten templates, so the 70 messages of page() hold each one seven times. @someone_unknown is the
// one mention without an account in delegateForPage().
const char* const kTemplates[] = {
    "今天天气真好，和@xiaoming 一起去公园散步/微笑 #周末生活# 拍了好多照片 http://pl.example/Ab12Cd",
    "转发：这篇文章写得很有道理，大家都来看看吧/强 http://pl.example/x9Y8z7 @lily_2012 你怎么看？",
    "#北京墙# 下班路上堵车堵了一个小时/流汗/流汗 有没有人一起吐槽的 @tony_1 @abc",
    "联系我请发邮件到 service.team@example.com 或者留言，谢谢大家的支持/爱心/爱心/爱心",
    "刚看完电影，结局太感人了/大哭 强烈推荐给大家！#电影推荐# #周末生活# 回复@xiaoming:好的",
    "早上好，新的一周开始了，加油！/奋斗 记得吃早饭哦 /咖啡/蛋糕",
    "分享音乐：这首歌单曲循环一整天了 http://pl.example/Mu5ic http://pl.example/Mu6ic /跳跳",
    "@lily_2012 生日快乐！祝你天天开心/蛋糕/礼物/玫瑰 #生日快乐#",
    "这个问题我也不太清楚/疑问 有谁知道的可以告诉我吗 @abc @tony_1 @someone_unknown",
    "Hello world! 第一次用这个客户端，界面很漂亮 /OK #新手报到#",
};

std::vector<std::string> page() {
  std::vector<std::string> messages;
  for (int i = 0; i < 70; ++i) messages.emplace_back(kTemplates[i % std::size(kTemplates)]);
  return messages;
}

// Accounts are keyed by id without the @ sign, the wall by its name without the # signs. Of the
// templates' topics only 北京墙 has a wall.
std::shared_ptr<MessageRecordLexerDelegate> delegateForPage() {
  auto accounts = std::make_shared<NRSimpleAccountDic::element_type>();
  for (const char* id : {"xiaoming", "lily_2012", "tony_1", "abc"}) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId(id);
    a->setNickName(std::string("昵称") + id);
    (*accounts)[id] = a;
  }
  auto walls = std::make_shared<NRWallDic::element_type>();
  (*walls)["北京墙"] = std::make_shared<NRDataWall>();
  return MessageRecordLexerDelegate::initWithSimpleAccountDic(accounts, walls);
}

void BM_LexPageOf70Messages(benchmark::State& state) {
  // Set before the first parse, since the short links in the templates begin with this prefix.
  NRLexer::setShortLinkPrefix("http://pl.example/");
  const auto messages = page();
  // Built once ahead of the timed loop and shared by all messages, so the timing leaves out
  // filling the dictionaries.
  const auto delegate = delegateForPage();
  std::size_t bytes = 0;
  for (const auto& m : messages) bytes += m.size();
  std::size_t elements = 0;
  for (auto _ : state) {
    // Restarted on each pass, so the counter reports the elements of one page and does not grow
    // with the number of iterations.
    elements = 0;
    for (const auto& m : messages) {
      auto result = NRLexer::DoParseMsgText(m, delegate);
      elements += result->size();
      benchmark::DoNotOptimize(result);
    }
  }
  state.counters["elements"] = static_cast<double>(elements);
  // Both totals span all iterations; the library divides them by the elapsed time, giving bytes
  // and messages per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages.size()));
}
BENCHMARK(BM_LexPageOf70Messages)->Unit(benchmark::kMicrosecond);

}  // namespace
