// Saving private-message pages to the account's store file and loading them
// back through a newly opened store.

#include "private_msg_cache_fixture.h"

using namespace pmcache;

namespace {

// Collects just the keys of the short-account dictionary, so two caches can be compared by group
// id whatever order or number of accounts each group holds.
std::set<std::uint32_t> groupsOf(const NRPrivateMsgCacher& cache) {
  std::set<std::uint32_t> groups;
  for (const auto& [group, list] : cache.simpleAcctDict()) groups.insert(group);
  return groups;
}

TEST_F(PrivateMsgCacheTest, ConversationSurvivesReopeningTheStore) {
  auto cache = sessionCache();
  // Each refresh gives its page and short accounts one group id of their own, so these two calls
  // leave two groups behind.
  refresh(*cache, conversation({20, 10}), true, 20, users({"bob"}),
          NRMakeList<std::shared_ptr<NRDataSimpleAccount>>({account("carol")}));
  refresh(*cache, conversation({40, 30}), true, 20, nullptr,
          NRMakeList<std::shared_ptr<NRDataSimpleAccount>>({account("dave"), account("erin")}));
  // At time 50 the failed message is newer than 40, so it leads the expected order despite its
  // negative id.
  auto failed = pmsg({.id = -1, .box = 2, .state = 2, .time = 50});
  failed->message()->setLocalImageUrls(NRMakeList<std::string>({"file:///pm/pic-1.jpg"}));
  cache->insertMsgRecordForSending(record(-1, 50, 2), failed, nullptr);
  cache->saveDataToLocalForSessionPage(store_);
  EXPECT_FALSE(cache->isMsgListUpdate());

  store_ = openStore();
  auto loaded = sessionCache();
  loaded->loadLocalDataToCacheForSessionPage(store_);
  EXPECT_EQ(msgIds(*loaded), (Ids{-1, 40, 30, 20, 10}));
  EXPECT_EQ(recordIds(*loaded), (Ids{-1, 40, 30, 20, 10}));
  // Loading fills the records but shows none of them; the visible count stays 0 until a first page
  // is taken from the cache.
  EXPECT_EQ(loaded->numbersOfMsgRecordForDataSource(), 0);
  const auto pm = loaded->msgDataForMsgId(-1);
  EXPECT_EQ(pm->msgState(), 2);
  ASSERT_TRUE(pm->message()->localImageUrls());
  EXPECT_EQ(*pm->message()->localImageUrls(), (std::vector<std::string>{"file:///pm/pic-1.jpg"}));
  // Short accounts of both pages, under their group ids.
  EXPECT_EQ(groupsOf(*loaded), groupsOf(*cache));
  // Counts groups, not accounts: carol is in one, dave and erin share the other.
  EXPECT_EQ(loaded->simpleAcctDict().size(), 2u);
  EXPECT_FALSE(loaded->isMsgListUpdate());
}

TEST_F(PrivateMsgCacheTest, SaveStopsAtGapButKeepsUnsentMessagesBelowIt) {
  auto cache = sessionCache();
  refresh(*cache, conversation({20, 10}), true, 20);
  cache->insertMsgRecordForSending(record(-1, 25, 2), pmsg({.id = -1, .box = 2, .state = 2, .time = 25}), nullptr);
  // Having no gap end, this page leaves a mark on its last message, 40. The unsent message at time
  // 25 then sorts below the mark but above 20.
  refresh(*cache, conversation({50, 40}), false, 20);
  ASSERT_EQ(msgIds(*cache), (Ids{50, 40, -1, 20, 10}));
  ASSERT_EQ(cache->gapMarkedMsgIds(), (Ids{40}));
  cache->saveDataToLocalForSessionPage(store_);

  auto loaded = sessionCache();
  loaded->loadLocalDataToCacheForSessionPage(openStore());
  // The save runs down to and including the marked 40, and below it takes only the unsent message.
  // 20 and 10 are left out, so the reloaded list does not run on past the gap as if nothing were
  // missing there.
  ASSERT_EQ(msgIds(*loaded), (Ids{50, 40, -1}));
  EXPECT_EQ(loaded->msgDataForMsgId(-1)->msgState(), 2);
}

TEST_F(PrivateMsgCacheTest, UnchangedConversationWritesNothing) {
  auto cache = sessionCache();
  refresh(*cache, conversation({20, 10}), true, 20);
  cache->saveDataToLocalForSessionPage(store_);
  // Emptying the store behind the cache's back makes a second write visible: if the next save
  // ignored the cleared update flag, 20 and 10 would come back. Rows are keyed by the upper-case
  // partner id.
  store_->removeAllRecordsForSessionPage("BOB");

  cache->saveDataToLocalForSessionPage(store_);
  auto loaded = sessionCache();
  loaded->loadLocalDataToCacheForSessionPage(store_);
  EXPECT_TRUE(msgIds(*loaded).empty());
}

TEST_F(PrivateMsgCacheTest, FailedSaveIsRetried) {
  auto cache = sessionCache();
  refresh(*cache, conversation({20, 10}), true, 20);
  cache->saveDataToLocalForSessionPage(nullptr);
  EXPECT_TRUE(cache->isMsgListUpdate());
  cache->saveDataToLocalForSessionPage(std::make_shared<NRPersistentStore>());  // no account: no file
  EXPECT_TRUE(cache->isMsgListUpdate());

  // Nothing has changed in the cache since the failed attempts, so this save writes only because
  // they left the update flag set.
  cache->saveDataToLocalForSessionPage(store_);
  EXPECT_FALSE(cache->isMsgListUpdate());
  auto loaded = sessionCache();
  loaded->loadLocalDataToCacheForSessionPage(store_);
  EXPECT_EQ(msgIds(*loaded), (Ids{20, 10}));

  auto list = mainCache();
  refresh(*list, pmsgs({{.id = 5, .partner = "bob"}}), true, 20, users({"bob"}));
  // The partner set is returned even though nothing could be written, so it is no sign of success;
  // the update flag is.
  EXPECT_EQ(list->saveDataToLocalForMainPage(nullptr), (std::set<std::string>{"bob"}));
  EXPECT_TRUE(list->isMsgListUpdate());
  list->saveDataToLocalForMainPage(store_);
  EXPECT_FALSE(list->isMsgListUpdate());
}

TEST_F(PrivateMsgCacheTest, LoadTakes50NewestAndEveryUnsentMessage) {
  std::vector<std::shared_ptr<NRDataPrivateMessage>> rows;
  // Ids 100 down to 41, ten more than a load takes.
  for (const auto id : down(100, 60)) rows.push_back(pmsg({.id = id}));
  rows.push_back(pmsg({.id = -1, .box = 2, .state = 2, .time = 1}));
  rows.push_back(pmsg({.id = -2, .box = 2, .state = 1, .time = 2}));
  // Written straight to the store, so that the load's own limit is tested and not the trims a
  // refresh would apply first.
  ASSERT_EQ(store_->savePrivateMsgForSessionPage("BOB", rows, {}, {}), kNRStoreOk);

  auto cache = sessionCache();
  cache->loadLocalDataToCacheForSessionPage(store_);
  // The limit of 50 ends at 51. Both unsent messages are older than that and come on top of it, -2
  // (time 2) before -1 (time 1), which makes 52 records.
  auto expected = down(100, 50);
  expected.push_back(-2);
  expected.push_back(-1);
  EXPECT_EQ(msgIds(*cache), expected);
  EXPECT_EQ(cache->totalMsgRecordCnt(), 52);
}

TEST_F(PrivateMsgCacheTest, LoadWithoutStoreOrSessionLoadsNothing) {
  auto cache = sessionCache();
  cache->loadLocalDataToCacheForSessionPage(nullptr);
  // Here the store is valid and the page type is set, but no session has been given, so there is
  // no conversation to look up.
  auto noSession = std::make_shared<NRPrivateMsgCacher>();
  noSession->setPageType(NRPrivateMsgCacher::kSessionPageType);
  noSession->loadLocalDataToCacheForSessionPage(store_);
  auto list = mainCache();
  list->loadLocalDataToCacheForMainPage(nullptr);
  EXPECT_EQ(cache->totalMsgRecordCnt(), 0);
  EXPECT_EQ(noSession->totalMsgRecordCnt(), 0);
  EXPECT_EQ(list->totalMsgRecordCnt(), 0);
}

TEST_F(PrivateMsgCacheTest, ConversationListSurvivesReopeningTheStore) {
  auto list = mainCache();
  refresh(*list, pmsgs({{.id = 30, .partner = "Carol"}, {.id = 20, .partner = "bob"}}), true, 20,
          NRMakeList<std::shared_ptr<NRDataPrivateUser>>({user("Carol", 7, 1), user("bob", 2, 0)}));
  // A conversation started here with a known partner, and a list entry
  // whose partner is not cached (never stored).
  list->updateMsgRecordAndDataForMainPage(record(-5, 40, 2, user("Zoe")),
                                          pmsg({.id = -5, .partner = "Zoe", .box = 2, .state = 2, .time = 40}), "Zoe");
  list->updatePrivateMsgDataForMsgList(pmsg({.id = 10, .partner = "ghost"}), "ghost");

  // Partners as stored; the facade saves each of these conversations.
  EXPECT_EQ(list->saveDataToLocalForMainPage(store_), (std::set<std::string>{"Zoe", "Carol", "bob"}));
  // The ghost entry is absent from the saving cache's own messages too, not just from the store.
  EXPECT_EQ(msgIds(*list), (Ids{-5, 30, 20}));

  auto loaded = mainCache();
  loaded->loadLocalDataToCacheForMainPage(openStore());
  EXPECT_EQ(msgIds(*loaded), (Ids{-5, 30, 20}));
  EXPECT_EQ(recordIds(*loaded), (Ids{-5, 30, 20}));
  EXPECT_EQ(loaded->numbersOfMsgRecordForDataSource(), 0);
  // Needed before reading by index, since a load leaves nothing visible. Index 1 is then Carol's
  // row, behind Zoe's at time 40, and its count of 7 shows that partner details are stored as
  // well.
  loaded->loadFirstPageMsgFromCache(20);
  EXPECT_EQ(loaded->msgRecordForCurIndex(1)->privateUser()->targetCount(), 7);
  EXPECT_EQ(loaded->msgDataForMsgId(-5)->msgState(), 2);
  // After a load the ids come back in upper case, while the save returned them as written; the
  // lookup below finds Zoe by a lower-case id.
  EXPECT_EQ(loaded->accoutIdSetForMainPage(), (std::set<std::string>{"ZOE", "CAROL", "BOB"}));
  EXPECT_NE(loaded->privateUserForAccountId("zoe"), nullptr);
}

}  // namespace
