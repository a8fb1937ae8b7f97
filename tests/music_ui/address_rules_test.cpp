// The music controller's address rules: which source-3 addresses count as
// MP3, and how other song addresses are rewritten.

#include <gtest/gtest.h>

#include "music/SongInfo.h"
#include "music_ui/NRMiniMusic.h"

namespace {

TEST(MusicAddressRules, Mp3Test) {
  struct Case {
    std::optional<std::string> url;
    bool mp3;
  } cases[] = {
      {std::nullopt, false},
      {std::string("mp3"), false},  // shorter than 4
      {std::string("http://h/a.mp3&buid=7"), true},
      {std::string("http://h/a.Mp3&buid=7&x=1"), true},
      {std::string("http://h/a.MP3&buid="), true},
      {std::string("http://h/a.wma&buid=7"), false},
      {std::string("http://h/a.mp3?x=1&buid=7"), false},  // the three characters before "&buid" decide
      {std::string("http://h/a.mp3"), true},              // without "&buid": the address's end
      {std::string("http://h/a.wma"), false},
      {std::string("mp&buid=1"), false},                  // "&buid" within the first three characters
      {std::string("mp3&buid=1&buid=2"), true},           // the first occurrence counts
  };
  for (const auto& c : cases) EXPECT_EQ(NRMiniMusic::isMp3(c.url), c.mp3) << c.url.value_or("(none)");
}

TEST(MusicAddressRules, Rewrite) {
  struct Case {
    std::optional<std::string> url;
    std::optional<std::string> out;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {std::string("a.b"), std::nullopt},
      {std::string("http://h/x.MP3"), std::string("http://h/x.MP3")},  // an MP3 address stays
      {std::string("http://a7.b.c/100.wma"), std::string("http://a17.b.c/18000100.mp3")},
      {std::string("http://s1s1.b/7.wma"), std::string("http://s11s11.b/18000007.mp3")},
      {std::string("http://x9/5.wma"), std::string("http://x19./18000005.mp3")},  // one label ends in "."
      {std::string("http://x9y/5.wma"), std::string("http://x9y./18000005.mp3")},  // no trailing digits: kept
      {std::string("http://music.h.cn/12.wma/more/parts"), std::string("http://music.h.cn/18000012.mp3")},
      {std::string("http://7a.h/1.wma"), std::string("http://7a.h/18000001.mp3")},  // no digits after the core
      {std::string("http://ab99.h/abc.wma"), std::string("http://ab109.h/18000000.mp3")},  // a file without a number
      {std::string("http://h"), std::nullopt},                 // no file part
      {std::string("http://10.0.0.1/3.wma"), std::nullopt},    // a first label of digits: played as given
      {std::string("https://a7.b/1.wma"), std::nullopt},       // only http addresses are rewritten
      {std::string("ftp://a7.b/1.wma"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NRMiniMusic::transformURL(c.url), c.out) << c.url.value_or("(none)");
}

TEST(MusicAddressRules, SongHint) {
  auto song = [](std::optional<std::string> name, std::optional<std::string> singer) {
    auto s = std::make_shared<SongInfo>();
    s->songName = std::move(name);
    s->singerName = std::move(singer);
    return s;
  };
  EXPECT_EQ(NRMiniMusic::getPlayInfo(nullptr), "");
  EXPECT_EQ(NRMiniMusic::getPlayInfo(song("夏日晚风", "林小雨")), "夏日晚风-林小雨");
  EXPECT_EQ(NRMiniMusic::getPlayInfo(song(std::string(), "林小雨")), "林小雨");
  EXPECT_EQ(NRMiniMusic::getPlayInfo(song("夏日晚风", std::nullopt)), "夏日晚风");
  EXPECT_EQ(NRMiniMusic::getPlayInfo(song(std::nullopt, std::string())), "未知曲目");
}

}  // namespace
