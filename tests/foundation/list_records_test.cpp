/*
 * Checks the small records behind search history, groups, places, topics and banners. Search
 * history entries are tested for equality by word and for their order by access time; the other
 * records for their empty starting state and the text that description() builds from their
 * properties. Each test makes its own records, so nothing is shared between them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/AppRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/PlaceTopicListRecords.h"

namespace {

std::shared_ptr<NRSearchHistoryInfo> entry(NROptString word, double accessTime) {
  auto e = std::make_shared<NRSearchHistoryInfo>();
  e->setWord(std::move(word));
  e->setAccessTime(accessTime);
  return e;
}

// Words are compared exactly, letter case included, and the access time plays no part. Two absent
// words do not make entries equal, while two empty ones do. Asking both ways round checks that the
// answer is symmetric.
TEST(SearchHistoryTest, EqualityByWord) {
  struct Case {
    const char* label;
    NROptString a, b;
    bool equal;
  } const cases[] = {
      {"same word", "天气", "天气", true},
      {"letter case differs", "Weather", "weather", false},
      {"different words", "a", "b", false},
      {"both empty", "", "", true},
      {"one absent", std::nullopt, "a", false},
      {"both absent", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto a = entry(c.a, 1), b = entry(c.b, 2);  // access times differ on purpose
    EXPECT_EQ(a->isEqual(*b), c.equal) << c.label;
    EXPECT_EQ(b->isEqual(*a), c.equal) << c.label;
  }
  // An entry equals itself even without a word, so identity counts besides the word.
  auto alone = entry(std::nullopt, 0);
  EXPECT_TRUE(alone->isEqual(*alone));
}

TEST(SearchHistoryTest, CompareMostRecentFirst) {
  EXPECT_EQ(entry("a", 2)->compare(*entry("b", 1)), -1);
  EXPECT_EQ(entry("a", 1)->compare(*entry("b", 2)), 1);
  EXPECT_EQ(entry("a", 1.5)->compare(*entry("b", 1.5)), 0);

  using E = std::shared_ptr<NRSearchHistoryInfo>;
  std::vector<E> list = {entry("old", 1), entry("new", 3), entry("tieA", 2), entry("tieB", 2)};
  // compare() gives 0 for equal times, so only a stable sort keeps tieA before tieB. Times 1, 3,
  // 2, 2 come out as 3, 2, 2, 1.
  std::stable_sort(list.begin(), list.end(), [](const E& a, const E& b) { return a->compare(*b) < 0; });
  std::vector<std::string> words;
  for (const auto& e : list) words.push_back(*e->word());
  EXPECT_EQ(words, (std::vector<std::string>{"new", "tieA", "tieB", "old"}));
}

TEST(ListRecordsTest, NewRecordsAreEmpty) {
  NRDataWall w;
  EXPECT_EQ(w.wallId(), 0);
  EXPECT_FALSE(w.wallName());
  NRDataTopic t;
  EXPECT_FALSE(t.description());
  EXPECT_EQ(t.lbsSwitch(), 0);
  NRDataChannel c;
  EXPECT_FALSE(c.iconUrl());
  NRDataBannerInfo b;
  EXPECT_FALSE(b.bannerName());
  EXPECT_EQ(b.lbsAcceId(), 0);
  NRDataWQDtl g;
  EXPECT_FALSE(g.wqLabelList());
  EXPECT_FALSE(g.wqManagerList());
  NRDataSmpMsg m;
  EXPECT_FALSE(m.gpsinfs());
  EXPECT_FALSE(m.picUrls());
  NRDataSplashScreenInfo s;
  EXPECT_EQ(s.id(), 0);
  EXPECT_FALSE(s.picUrl());
  NRDataVylCfgInfo cfg;
  EXPECT_EQ(cfg.reportSwitch(), 0);
  NRDataVylStatInfo stat;
  EXPECT_FALSE(stat.eventList());
  EXPECT_FALSE(stat.osVer());
  stat.setEventList(NRBytes{});
  EXPECT_TRUE(stat.eventList());  // empty data is present
}

// Here description() is a property of its own that returns what was set, not a listing of the
// record's fields as in the next test.
TEST(ListRecordsTest, TopicDescriptionIsAStoredText) {
  NRDataTopic t;
  t.setDescription("话题介绍");
  EXPECT_EQ(t.description(), "话题介绍");
}

TEST(ListRecordsTest, Descriptions) {
  NRDataGroupInfo g;
  // 2 to the power 33 is 8589934592, which a 32-bit id could not hold.
  g.setGroupId(1LL << 33);
  g.setGroupType(-2);
  g.setGroupName("friends");
  EXPECT_EQ(g.description(), "groupId:8589934592, groupType:-2, groupName:friends");

  NRDataKeptRecordInf k;
  k.setKeyword("rain");
  k.setUpdtime(1700000000);
  EXPECT_EQ(k.description(), "keyword:rain, updtime:1700000000");

  NRDataPoiInfo p;
  p.setPoiId(5);
  p.setName("park");
  p.setType(-1);
  // Fields never set are still listed, absent texts as (null) and numbers as 0, and no newline
  // follows the last line.
  EXPECT_EQ(p.description(),
            "poiId:5\nname:park\ntype:-1\ntypeName:(null)\naddress:(null)\ndistrictCode:0\nlat:0\nlon:0\n"
            "distance:0\nhotValue:0");

  NRDataWall w;
  w.setWallId(9);
  w.setWallDesc("desc");
  w.setImageUrl("not listed");
  const std::string wd = w.description();
  EXPECT_EQ(wd.substr(0, 9), "wallId:9\n");
  // The leading newline ties the match to the start of a line, so a longer name ending in wallDesc
  // would not pass.
  EXPECT_NE(wd.find("\nwallDesc:desc"), std::string::npos);
  EXPECT_EQ(wd.find("imageUrl"), std::string::npos);
  EXPECT_EQ(std::count(wd.begin(), wd.end(), '\n'), 12);  // thirteen lines

  NRDataBannerInfo b;
  b.setBannerId(4);
  b.setLinkType(200);
  b.setBannerName("sale");
  const std::string bd = b.description();
  EXPECT_EQ(bd.substr(0, 11), "bannerId:4\n");
  EXPECT_NE(bd.find("\nlinkType:200\n"), std::string::npos);
  EXPECT_NE(bd.find("\nbannerName:sale"), std::string::npos);
  EXPECT_EQ(std::count(bd.begin(), bd.end(), '\n'), 13);  // fourteen lines
}

}  // namespace
