// The small lists of the object store: search history, channel lists,
// micro-groups, banners, kept words, typed topics and kept topics, on real
// store files.

#include <gtest/gtest.h>

#include "foundation/GroupRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Clock.h"
#include "store_fixture.h"

namespace {

// Runs the store's small lists through save, replace, update and delete calls and checks what a
// load gives back. Static builders make records with recognisable values, and most tests save
// through store_, then read through the second store from reopened(), so the result must come from
// the files and not from memory. Since reopened() shuts store_ down, a test that goes on
// afterwards must first assign store_ a fresh makeStore("alice"). Other checks count table rows
// directly or compare the update times kept in config_.
class ListStoreTest : public StoreTest {
 protected:
  // A second store object on the same account: what a restart would read.
  std::shared_ptr<NRPersistentStore> reopened() {
    // The old store is shut down before the new one opens. From here on store_ has no account: a
    // save through it returns kNRStoreErrorNoStore, as the kept-topics test shows.
    store_->cleanup();
    return makeStore("alice");
  }

  // The text and parent id derive from the id, so one number predicts the whole record: id 10
  // gives summary "about 10" and parent -10. ownType goes into the record's content type so that a
  // test can make it differ from the type of the list it is saved under.
  static std::shared_ptr<NRDataChannel> channel(std::int32_t id, std::vector<std::string> icons,
                                                std::uint8_t ownType = 0) {
    auto c = std::make_shared<NRDataChannel>();
    c->setChannelId(id);
    c->setChannelName("频道" + std::to_string(id));
    c->setSummary("about " + std::to_string(id));
    c->setChannelType(200);
    c->setParentChannelId(-id);
    c->setContentType(ownType);
    c->setIconUrl(NRMakeList(std::move(icons)));
    return c;
  }

  // Keeps the list's order, so comparisons check order as well as membership. The list must not be
  // null, because it is dereferenced without a check.
  static std::vector<std::int32_t> channelIds(const NRList<std::shared_ptr<NRDataChannel>>& list) {
    std::vector<std::int32_t> out;
    for (const auto& c : *list) out.push_back(c->channelId());
    return out;
  }

  static std::shared_ptr<NRDataWQSmpInf> group(std::int64_t id, const std::string& name) {
    auto g = std::make_shared<NRDataWQSmpInf>();
    g->setWqId(id);
    g->setWqName(name);
    g->setWqType(250);
    g->setWqIconUrl("http://wq/" + name);
    // Non-zero on purpose: the load is expected to give 0, which would prove nothing if the saved
    // count were 0 too.
    g->setWqNewMsgNo(9);
    return g;
  }

  static std::shared_ptr<NRDataBannerInfo> banner(std::int64_t id, const std::string& name) {
    auto b = std::make_shared<NRDataBannerInfo>();
    b->setBannerId(id);
    b->setLinkType(3);
    b->setPicUrl("http://pic/" + name);
    b->setLinkUrl("http://link/" + name);
    b->setStartTime(1'600'000'000'000LL);
    b->setEndTime(1'700'000'000'000LL);
    b->setPlayTime(5);
    // The negative value here, 255 for the click mode and the two 64-bit limits below would come
    // back changed if a column or conversion were too narrow or dropped the sign.
    b->setSecPlayInterTime(-6);
    b->setShowNum(7);
    b->setClickMode(255);
    b->setBannerCodeId(INT64_MAX);
    b->setBannerGroupId(INT64_MIN);
    b->setLbsAcceId(42);
    b->setBannerName(name);
    return b;
  }

  static std::shared_ptr<NRDataKeptRecordInf> kept(const std::string& word, std::int32_t time) {
    auto r = std::make_shared<NRDataKeptRecordInf>();
    r->setKeyword(word);
    r->setUpdtime(time);
    return r;
  }

  static NRSearchHistoryInfo search(const std::string& word, double time) {
    NRSearchHistoryInfo info;
    info.setWord(word);
    info.setAccessTime(time);
    return info;
  }
};

TEST_F(ListStoreTest, SearchHistoryKeepsOneRowPerExactWord) {
  ASSERT_EQ(store_->updateSearchHistory(search("abc", 100.5)), kNRStoreOk);
  ASSERT_EQ(store_->updateSearchHistory(search("ABC", 150.0)), kNRStoreOk);
  // Same word as the first save, so its time must move from 100.5 to 200.25, while "ABC" keeps its
  // own row because the match is case-sensitive.
  ASSERT_EQ(store_->updateSearchHistory(search("abc", 200.25)), kNRStoreOk);
  ASSERT_EQ(store_->updateSearchHistory(search("it's 100% ../a/b", 300.0)), kNRStoreOk);

  auto history = reopened()->loadSearchHistory();
  ASSERT_TRUE(history);
  // Keying by word leaves the load order out of the comparison; only words and their times matter
  // here.
  std::map<std::string, double> byWord;
  for (const auto& h : *history) byWord[*h->word()] = h->accessTime();
  EXPECT_EQ(byWord, (std::map<std::string, double>{{"abc", 200.25}, {"ABC", 150.0}, {"it's 100% ../a/b", 300.0}}));

  store_ = makeStore("alice");
  ASSERT_EQ(store_->deleteSearchHistoryWithWord(std::string("abc")), kNRStoreOk);
  // Deleting a word that isn't stored still succeeds. The entry containing a percent sign must
  // survive, so three rows less "abc" leaves two.
  ASSERT_EQ(store_->deleteSearchHistoryWithWord(std::string("%")), kNRStoreOk);  // no pattern matching
  EXPECT_EQ(store_->loadSearchHistory()->size(), 2u);
  ASSERT_EQ(store_->deleteAllSearchHistory(), kNRStoreOk);
  // The pointer and the emptiness are checked apart, because a null list means there is no
  // account, while an empty one means nothing is stored.
  auto empty = store_->loadSearchHistory();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(ListStoreTest, ChannelListsAreKeptPerContentTypeWithTheirIcons) {
  // Channel 10 carries its own type 5 but is saved under list type 1, and channel 11 has no icons,
  // which must load as an empty list and not as null.
  ASSERT_EQ(store_->saveOrUpdateChannelList({channel(10, {"A", "B"}, 5), channel(11, {})}, 1), kNRStoreOk);
  ASSERT_EQ(store_->saveOrUpdateChannelList({channel(20, {"C"})}, 2), kNRStoreOk);

  auto typeOne = reopened()->loadChannelListWithType(1);
  ASSERT_TRUE(typeOne);
  ASSERT_EQ(channelIds(typeOne), (std::vector<std::int32_t>{10, 11}));
  const auto& ten = *(*typeOne)[0];
  EXPECT_EQ(*ten.iconUrl(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ten.contentType(), 1);  // the list's type, not the record's own 5
  EXPECT_EQ(ten.channelName(), "频道10");
  EXPECT_EQ(ten.summary(), "about 10");
  EXPECT_EQ(ten.channelType(), 200);
  EXPECT_EQ(ten.parentChannelId(), -10);
  ASSERT_TRUE((*typeOne)[1]->iconUrl());
  EXPECT_TRUE((*typeOne)[1]->iconUrl()->empty());

  // Saving type 1 again replaces its channels and icons only.
  store_ = makeStore("alice");
  ASSERT_EQ(store_->saveOrUpdateChannelList({channel(12, {"D"})}, 1), kNRStoreOk);
  EXPECT_EQ(channelIds(store_->loadChannelListWithType(1)), std::vector<std::int32_t>{12});
  auto typeTwo = store_->loadChannelListWithType(2);
  ASSERT_EQ(channelIds(typeTwo), std::vector<std::int32_t>{20});
  EXPECT_EQ(*(*typeTwo)[0]->iconUrl(), std::vector<std::string>{"C"});
  // The two rows left are D for type 1 and C for type 2. A and B must go with the channel they
  // belonged to, or replaced lists would leave orphan icons behind.
  EXPECT_EQ(rows("ChannelIconEntity"), 2);
  EXPECT_TRUE(store_->loadChannelListWithType(3)->empty());
}

TEST_F(ListStoreTest, AFailedReplaceKeepsThePreviousList) {
  ASSERT_EQ(store_->saveOrUpdateChannelList({channel(10, {"A"})}, 1), kNRStoreOk);
  auto db = store_->persistentStoreCoordinator();
  // The trigger makes SQLite refuse one particular icon, which forces an error in the middle of a
  // save. ABORT undoes just the failing statement, so earlier changes of the same save stay unless
  // the store rolls back its transaction.
  ASSERT_EQ(db->execute("CREATE TRIGGER no_icon_x BEFORE INSERT ON ChannelIconEntity WHEN NEW.iconUrl = 'X' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            kNRStoreOk);
  // Icon B is acceptable and X is not, so the save can fail after part of the new list has been
  // written. The old channel 10 and its icon A must then still be there, with no trace of channel
  // 11.
  EXPECT_EQ(store_->saveOrUpdateChannelList({channel(11, {"B", "X"})}, 1), kNRStoreErrorSql);
  ASSERT_FALSE(failures_.empty());
  EXPECT_NE(failures_.back().description.find("saveOrUpdateChannelList"), std::string::npos);
  auto list = store_->loadChannelListWithType(1);
  ASSERT_EQ(channelIds(list), std::vector<std::int32_t>{10});
  EXPECT_EQ(*(*list)[0]->iconUrl(), std::vector<std::string>{"A"});
}

TEST_F(ListStoreTest, MicroGroupsComeBackInSavedOrderWithoutNewMessageCounts) {
  ASSERT_EQ(store_->saveWQSmpInfArrayToLocal({group(1, "X"), group(2, "Y"), group(3, "Z")}), kNRStoreOk);
  // The second save replaces the first: Y disappears, and Z now comes before X, so the rows are
  // not sorted by name. The id 5,000,000,001 doesn't fit in 32 bits and would come back altered if
  // it were narrowed.
  ASSERT_EQ(store_->saveWQSmpInfArrayToLocal({group(3, "Z"), group(5'000'000'001LL, "X")}), kNRStoreOk);
  auto groups = reopened()->loadWQSmpInfArrayFromLocal();
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0]->wqName(), "Z");
  EXPECT_EQ((*groups)[1]->wqId(), 5'000'000'001LL);
  for (const auto& g : *groups) {
    EXPECT_EQ(g->wqNewMsgNo(), 0);
    EXPECT_EQ(g->wqType(), 250);
    EXPECT_EQ(g->wqIconUrl(), "http://wq/" + *g->wqName());
  }
}

TEST_F(ListStoreTest, BannersLoadByIdAndUpdateByKey) {
  // Saved as 30, 10 and then 20, the banners must load as 10, 20, 30. The later update of 30
  // changes its name from "c" to "c2" without adding a fourth row.
  ASSERT_EQ(store_->savePushBannerDataToLocal({banner(30, "c"), banner(10, "a")}), kNRStoreOk);
  ASSERT_EQ(store_->updatePushBannerWithBannerInfo(*banner(20, "b")), kNRStoreOk);  // not stored: added
  ASSERT_EQ(store_->updatePushBannerWithBannerInfo(*banner(30, "c2")), kNRStoreOk);

  auto banners = reopened()->loadPushBannerDataFromLocal();
  ASSERT_TRUE(banners);
  std::vector<std::string> names;
  for (const auto& b : *banners) names.push_back(*b->bannerName());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c2"}));
  const auto& a = *(*banners)[0];
  // Building the same banner again gives the expected text, so one comparison of descriptions
  // covers the fields set by the builder.
  const auto expected = banner(10, "a");
  EXPECT_EQ(a.description(), expected->description());  // every field kept

  store_ = makeStore("alice");
  ASSERT_EQ(store_->deleteAllPushBannerFromLocal(), kNRStoreOk);
  EXPECT_TRUE(store_->loadPushBannerDataFromLocal()->empty());
}

TEST_F(ListStoreTest, KeptWordsLoadNewestFirstAndReplaceByWord) {
  ASSERT_EQ(store_->saveKeptRecordInfo({kept("a", 100), kept("b", 300), kept("c", 200)}), kNRStoreOk);
  // Replaces the time 100 of "a" with 400, which moves it from last place to first. With "c"
  // deleted, the remaining times run 400, 300, 50.
  ASSERT_EQ(store_->saveOneKeptRecordInfo(*kept("a", 400)), kNRStoreOk);
  // The quote and the SQL after it must be stored as plain text. If they were run as a statement,
  // the table would be gone and the load below would fail.
  ASSERT_EQ(store_->saveOneKeptRecordInfo(*kept("d'; DROP TABLE KeptRecordInfo;--", 50)), kNRStoreOk);
  ASSERT_EQ(store_->deleteKeptRecordInfo(std::string("c")), kNRStoreOk);

  auto words = reopened()->loadAllKeptRecordInfo();
  ASSERT_TRUE(words);
  std::vector<std::pair<std::string, std::int32_t>> got;
  for (const auto& r : *words) got.emplace_back(*r->keyword(), r->updtime());
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::int32_t>>{
                     {"a", 400}, {"b", 300}, {"d'; DROP TABLE KeptRecordInfo;--", 50}}));

  store_ = makeStore("alice");
  // Saving an empty list is a replacement as well, so it clears the three stored words and does
  // not leave them alone.
  ASSERT_EQ(store_->saveKeptRecordInfo({}), kNRStoreOk);
  EXPECT_TRUE(store_->loadAllKeptRecordInfo()->empty());
}

TEST_F(ListStoreTest, TypedTopicsKeepTheirOrderAndAnEmptySaveEmptiesThem) {
  EXPECT_TRUE(store_->loadUserInputTopics()->empty());  // never saved: empty, not null
  // The order is deliberately not alphabetical, so sorting on save or load would show up.
  ASSERT_EQ(store_->updateUserInputTopics({"#b#", "#a#", "#话题#"}), kNRStoreOk);
  auto topics = reopened()->loadUserInputTopics();
  ASSERT_TRUE(topics);
  EXPECT_EQ(*topics, (std::vector<std::string>{"#b#", "#a#", "#话题#"}));

  store_ = makeStore("alice");
  ASSERT_EQ(store_->updateUserInputTopics({}), kNRStoreOk);
  ASSERT_TRUE(store_->loadUserInputTopics());
  EXPECT_TRUE(store_->loadUserInputTopics()->empty());
}

TEST_F(ListStoreTest, KeptTopicsReplaceTheRowsAndStampTheUpdateTimeEvenWithoutAStore) {
  // A virtual clock makes the stamped times exact: it starts at 1,500,000,000 and moves only by
  // advance(), so two steps of 60 seconds give ...060 and ...120. ScopedClock installs it for the
  // length of this test.
  auto clock = std::make_shared<pf::core::VirtualClock>(pf::core::Date{1'500'000'000.0});
  pf::core::ScopedClock scoped(clock);
  EXPECT_FALSE(config_->getLastUpdate(NRPersistentStore::kKeptTopicListType));
  auto topic = std::make_shared<NRDataTopic>();
  topic->setTopicId(INT64_MAX);
  topic->setText("话题");
  topic->setTime(1);
  topic->setTotalUser(2);
  topic->setTotalMessage(3);
  // The same topic is passed twice and must give two rows, so the topic id is not a unique key in
  // this table.
  ASSERT_EQ(store_->saveKeptTopic({topic, topic}), kNRStoreOk);
  EXPECT_EQ(rows("KeptTopic"), 2);
  EXPECT_EQ(rows("KeptTopic", storage::Predicate().equals("topicId", INT64_MAX).equals("text", "话题")), 2);
  EXPECT_EQ(config_->getLastUpdate(NRPersistentStore::kKeptTopicListType)->secondsSince1970, 1'500'000'000.0);

  clock->advance(60);
  ASSERT_EQ(store_->saveKeptTopic({}), kNRStoreOk);
  EXPECT_EQ(rows("KeptTopic"), 0);
  EXPECT_EQ(config_->getLastUpdate(NRPersistentStore::kKeptTopicListType)->secondsSince1970, 1'500'000'060.0);

  // Without an account nothing is stored, but the time is still stamped.
  clock->advance(60);
  store_->cleanup();
  EXPECT_EQ(store_->saveKeptTopic({topic}), kNRStoreErrorNoStore);
  EXPECT_EQ(config_->getLastUpdate(NRPersistentStore::kKeptTopicListType)->secondsSince1970, 1'500'000'120.0);
}

TEST_F(ListStoreTest, ListsBelongToTheirAccountAndNeedOne) {
  ASSERT_EQ(store_->updateUserInputTopics({"alice's"}), kNRStoreOk);
  ASSERT_EQ(store_->saveWQSmpInfArrayToLocal({group(1, "A")}), kNRStoreOk);

  // Both accounts' stores are open at once. Bob must see none of Alice's rows, and his save must
  // leave her topics as they were.
  auto bob = makeStore("bob");
  EXPECT_TRUE(bob->loadUserInputTopics()->empty());
  EXPECT_TRUE(bob->loadWQSmpInfArrayFromLocal()->empty());
  ASSERT_EQ(bob->updateUserInputTopics({"bob's"}), kNRStoreOk);
  EXPECT_EQ(*store_->loadUserInputTopics(), std::vector<std::string>{"alice's"});

  // A store that was never given an account answers loads with null and writes with
  // kNRStoreErrorNoStore, so callers must check the pointer before using a loaded list.
  auto none = std::make_shared<NRPersistentStore>();
  EXPECT_EQ(none->loadUserInputTopics(), nullptr);
  EXPECT_EQ(none->loadSearchHistory(), nullptr);
  EXPECT_EQ(none->loadChannelListWithType(1), nullptr);
  EXPECT_EQ(none->loadPushBannerDataFromLocal(), nullptr);
  EXPECT_EQ(none->loadAllKeptRecordInfo(), nullptr);
  EXPECT_EQ(none->loadWQSmpInfArrayFromLocal(), nullptr);
  EXPECT_EQ(none->updateUserInputTopics({"x"}), kNRStoreErrorNoStore);
  EXPECT_EQ(none->deleteAllSearchHistory(), kNRStoreErrorNoStore);
}

}  // namespace
