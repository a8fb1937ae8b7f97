/*
 * Builds synthetic messages from an index alone, so the same index gives equal content in each
 * benchmark and run. record() picks a text, appends further elements through element(), then adds
 * attachments by remainders of the index, and may call itself once for a quoted message. The
 * records it returns share no objects with each other.
 */
#pragma once
// The varied timeline messages the cell benchmarks lay out.

#include <iterator>
#include <memory>
#include <string>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "richtext/NRElement.h"

namespace bench_messages {

// The two adjacent literals without a comma join into one text, so record() cycles through eight.
inline const char* const kTexts[] = {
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

inline std::shared_ptr<NRElement> element(std::int32_t type, std::string text) {
  auto e = std::make_shared<NRElement>();
  e->setType(type);
  e->setText(std::move(text));
  return e;
}

// Message `i` of the benchmark list; every few a repost, a picture, a video,
// and with `withAudioAndPlace` a song and a place.
inline std::shared_ptr<NRDataMsgRecord> record(int i, bool allowRepost = true, bool withAudioAndPlace = true) {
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
  // Index 4 passes this test and the next, so one message can carry both a picture and a video.
  if (i % 3 == 1) r->setImageUrl("http://p.example/" + std::to_string(i) + ".jpg");
  if (i % 11 == 4) {
    auto v = std::make_shared<NRDataVideo>();
    v->setRealUrl(std::string("http://v.example/1"));
    r->setVideo(v);
  }
  if (withAudioAndPlace && i % 13 == 5) {
    auto a = std::make_shared<NRDataAudio>();
    a->setUrl(std::string("http://m.example/1.mp3"));
    r->setAudio(a);
  }
  if (withAudioAndPlace && i % 10 == 6) {
    auto g = std::make_shared<NRDataGpsInfo>();
    g->setLatitude(39'900'000);
    g->setLongitude(116'400'000);
    g->setMchtName(std::string("人民公园"));
    r->setGpsInfo(g);
  }
  // Passing false for allowRepost ends the recursion: 1000 is a multiple of 4, so i + 1000 would
  // meet this test again. Message 7 quotes index 1007, which has id 1008 and, as 1000 is also a
  // multiple of 8, the same text.
  if (allowRepost && i % 4 == 3) r->setRefMsgRecord(record(i + 1000, false, withAudioAndPlace));
  return r;
}

}  // namespace bench_messages
