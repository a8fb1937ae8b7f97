// The cache facade: which cache serves a page, the operations over every
// timeline cache, the group list, the private-message composites and store
// failures.

#include <fstream>

#include "foundation/PlaceTopicListRecords.h"
#include "storage/StoreResult.h"
#include "unity_cache_fixture.h"

using namespace unitycache;
using msgcache::messages;

namespace {

// The name follows from the id, so group 2 is "group 2"; the tests tell groups apart by id alone.
std::shared_ptr<NRDataGroupInfo> groupInUnityCacheManagerTest(std::int64_t id) {
  auto g = std::make_shared<NRDataGroupInfo>();
  g->setGroupId(id);
  g->setGroupName("group " + std::to_string(id));
  return g;
}

// Fills a page's cache in memory only; rows reach the file through a later save. Each call here
// lists its ids newest first, the order in which the caches and the store are expected to hand
// them back. The count the facade writes back is dropped, so the tests look at the cache itself.
void refreshInUnityCacheManagerTest(NRUnityCacheManager& facade, const MsgTypeParam& page, const Ids& ids) {
  std::int32_t count = 0;
  facade.saveRawMsgDataToCacheForRefresh(page, messages(ids), nullptr, nullptr, false, 20, &count,
                                         NRMsgMemoryCacher::kOpenEndMsgId);
}

}  // namespace

TEST(UnityCacheKeys, KeysFollowThePageTypeRules) {
  struct Case {
    MsgTypeParam page;
    const char* key;
  };
  // The initialisers run page type, content type, sub type, group id. {200, 3, 4, 0} gives
  // 200_4_3, while page type 11 leads with the group id and keeps content before sub type: {11, 3,
  // 4, 7} gives 7_3_4. Group id -1 is printed as an unsigned 64-bit number, hence 2^64 - 1 in the
  // last row.
  const Case cases[] = {
      {{0, 0, 0, 0}, "0_0_0"},
      {{0, 1, 2, 99}, "0_2_1"},  // sub type before content type; the group id takes no part
      {{0, 2, 1, 0}, "0_1_2"},
      {{2, 0, 1, 0}, "2_1_0"},
      {{200, 3, 4, 0}, "200_4_3"},
      {{11, 3, 4, 7}, "7_3_4"},  // group: group id, content type, sub type
      {{11, 0, 0, -1}, "18446744073709551615_0_0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.key, NRUnityCacheManager::msgCacherKeyForPage(c.page)) << c.key;
  }
}

TEST_F(UnityCacheTest, PageParametersReachTheirCaches) {
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  // Page type 0 with two group ids: one cache; page type 11 with two: two.
  refreshInUnityCacheManagerTest(*facade_, {0, 1, 2, 5}, {30, 20, 10});
  // Nothing was saved under group id 6. The three records are found because both parameters give
  // the key 0_2_1.
  EXPECT_EQ(3, facade_->numbersOfMsgRecordForDataSource({0, 1, 2, 6}));
  EXPECT_EQ(facade_->existingMsgCacherForPage({0, 1, 2, 5}), facade_->existingMsgCacherForPage({0, 1, 2, 6}));
  refreshInUnityCacheManagerTest(*facade_, {11, 0, 0, 1}, {40});
  EXPECT_EQ(0, facade_->numbersOfMsgRecordForDataSource({11, 0, 0, 2}));
  EXPECT_NE(facade_->existingMsgCacherForPage({11, 0, 0, 1}), facade_->existingMsgCacherForPage({11, 0, 0, 2}));
  // Content 2 sub 1 and content 1 sub 2 stay apart.
  EXPECT_EQ(0, facade_->numbersOfMsgRecordForDataSource({0, 2, 1, 0}));
  // Asking for a page's record count makes its cache, which is why 0_1_2 here and 2_0_0 below are
  // listed although nothing was saved to them. The expected order is by key, not by creation:
  // 0_1_2 was made after 0_2_1.
  EXPECT_EQ((std::vector<std::string>{"0_1_2", "0_2_1"}), facade_->msgCacherKeys());
  EXPECT_EQ((std::vector<std::string>{"1_0_0", "2_0_0"}), facade_->msgGroupCacherKeys());

  // A new cache carries the page parameter and the facade's store.
  const auto cache = facade_->existingMsgCacherForPage({11, 0, 0, 1});
  EXPECT_EQ((MsgTypeParam{11, 0, 0, 1}), cache->pageTypeParam());
  EXPECT_EQ(facade_->persistentStore(), cache->persistentStore());

  // Dropping a page's cache: the next use makes a fresh, empty one.
  facade_->cleanupMsgCacherForPage({0, 1, 2, 0});
  // This lookup must come before the count below: it only finds caches, whereas the count makes a
  // new one.
  EXPECT_EQ(nullptr, facade_->existingMsgCacherForPage({0, 1, 2, 0}));
  EXPECT_EQ(0, facade_->numbersOfMsgRecordForDataSource({0, 1, 2, 0}));
  EXPECT_EQ(nullptr, facade_->firstMsgRecordForCurDataSource({0, 1, 2, 0}));
}

TEST_F(UnityCacheTest, SessionIdsOfAnyCaseReachOneConversation) {
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  facade_->insertMsgRecordForSendingOfSessionPage(pmRecord(-1, 1, user("bob")), pmsg(-1, "bob", 2, 1), user("bob"),
                                                  "bob");
  // The message went in under "bob", so each other spelling must lead to the same cache and not to
  // a new, empty one.
  EXPECT_EQ(1, facade_->totalMsgRecordCntForSessionPage("BOB"));
  EXPECT_EQ(1, facade_->totalMsgRecordCntForSessionPage("Bob"));
  const auto cache = facade_->existingPrivateMsgCacherForSessionPage("bOb");
  ASSERT_NE(nullptr, cache);
  // The cache holds the upper-case form even though it was made from "bob". Tests that read the
  // store directly therefore ask for "BOB".
  EXPECT_EQ(std::optional<std::string>("BOB"), cache->sessionId());
  EXPECT_EQ(NRPrivateMsgCacher::kSessionPageType, cache->pageType());
  EXPECT_NE(nullptr, facade_->msgDataForMsgIdOfSessionPage(-1, "BOB"));
}

TEST_F(UnityCacheTest, DeleteReachesEveryTimelineCacheGroupsIncluded) {
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  const MsgTypeParam pages[] = {{0, 0, 0, 0}, {2, 0, 1, 0}, {11, 0, 0, 7}, {30, 0, 0, 0}};
  for (const auto& page : pages) refreshInUnityCacheManagerTest(*facade_, page, {600, 500, 400});
  // The call names no page, so it has to visit each cache itself. Message 500 sits in the middle
  // of every list, so the check also shows that both neighbours stay.
  facade_->deleteMsg(500);
  for (const auto& page : pages) {
    EXPECT_EQ((Ids{600, 400}), cachedIds(facade_->existingMsgCacherForPage(page)))
        << NRUnityCacheManager::msgCacherKeyForPage(page);
  }
}

TEST_F(UnityCacheTest, RepostCountChangesEveryCacheOfThePageTypeAndWritesIt) {
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  // The first two share page type 0 but have caches of their own, 0_0_0 and 0_0_1; the third
  // differs in page type.
  const MsgTypeParam home{0, 0, 0, 0}, homeFiltered{0, 1, 0, 0}, mentions{2, 0, 1, 0};
  for (const auto& page : {home, homeFiltered, mentions}) refreshInUnityCacheManagerTest(*facade_, page, {300, 200});
  // Puts {300, 200} of all three pages in the file and leaves the caches clean, so that whatever
  // is dirty or newly stored later comes from the steps below.
  facade_->saveMsgToLocalSync();
  // The mention page's cache becomes dirty again; it must not be written by
  // a repost count of another page type.
  refreshInUnityCacheManagerTest(*facade_, mentions, {350});

  EXPECT_TRUE(facade_->updateForwardTimes(300, 0, 42, std::nullopt));

  // Gives -1 when message 300 is not in the cache, so a lost message cannot pass for the unchanged
  // count of 0 expected of the mention page.
  auto forwardTimesOf = [](const std::shared_ptr<NRMsgMemoryCacher>& cache) {
    const auto list = cache->localMsgList();
    for (const auto& m : *list) {
      if (m->messageId() == 300) return m->forwardTimes();
    }
    return -1;
  };
  EXPECT_EQ(42, forwardTimesOf(facade_->existingMsgCacherForPage(home)));
  EXPECT_EQ(42, forwardTimesOf(facade_->existingMsgCacherForPage(homeFiltered)));
  EXPECT_EQ(0, forwardTimesOf(facade_->existingMsgCacherForPage(mentions)));

  // Written at once: a store of its own reads the new count from the file.
  const auto store = openStore("alice");
  NRMessageList msgs;
  store->getMessage(homeFiltered, 0, 0, 2147483647, nullptr, nullptr, &msgs, nullptr, nullptr);
  ASSERT_TRUE(msgs && !msgs->empty());
  EXPECT_EQ(42, msgs->front()->forwardTimes());
  EXPECT_FALSE(facade_->existingMsgCacherForPage(home)->isLocalDataDirty());
  // Message 350 is still missing from the file and its cache is still dirty: the write made for
  // page type 0 left the mention page's pending data alone.
  EXPECT_EQ((Ids{300, 200}), storedIds(*store, mentions));
  EXPECT_TRUE(facade_->existingMsgCacherForPage(mentions)->isLocalDataDirty());
}

TEST_F(UnityCacheTest, ReplacingTheGroupListDropsTheGroupsThatLeftIt) {
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  const auto store = facade_->persistentStore();
  // Written straight to the store, so that the facade finds groups 1 and 2 as the old list when it
  // is later given group 2 alone.
  ASSERT_EQ(0, store->saveTimelineMsgGroupInfo({groupInUnityCacheManagerTest(1), groupInUnityCacheManagerTest(2)}));
  // Three pages of group 1, with keys 1_1_0, 1_1_1 and 1_2_0, and one of group 2. The third gets
  // stored rows but no cache.
  const MsgTypeParam g1a{11, 1, 0, 1}, g1b{11, 1, 1, 1}, g1NoCache{11, 2, 0, 1}, g2{11, 0, 0, 2};
  for (const auto& page : {g1a, g1b, g2}) refreshInUnityCacheManagerTest(*facade_, page, {90, 80});
  facade_->saveMsgToLocalSync();
  // Seeding through the store keeps the facade from making a cache for this page.
  seedPage(*store, g1NoCache, {70});

  facade_->saveTimelineMsgGroupInfo({groupInUnityCacheManagerTest(2)});

  EXPECT_EQ((std::vector<std::string>{"2_0_0"}), facade_->msgGroupCacherKeys());
  EXPECT_EQ((Ids{}), storedIds(*store, g1a));
  EXPECT_EQ((Ids{}), storedIds(*store, g1b));
  // These rows stay although group 1 has left: stored rows are dropped for the group's pages that
  // have a cache, and this one has none.
  EXPECT_EQ((Ids{70}), storedIds(*store, g1NoCache));
  EXPECT_EQ((Ids{90, 80}), storedIds(*store, g2));
  const auto groups = facade_->loadAllTimelineMsgGroupInfo();
  ASSERT_TRUE(groups);
  ASSERT_EQ(1u, groups->size());
  EXPECT_EQ(2, groups->front()->groupId());
  // A dropped group's page comes back empty.
  EXPECT_EQ(0, facade_->numbersOfMsgRecordForDataSource(g1a));
}

TEST_F(UnityCacheTest, RemovingMessagesOfAConversationUpdatesTheList) {
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  const auto bob = user("bob");
  auto msgs = NRMakeList<std::shared_ptr<NRDataPrivateMessage>>({pmsg(20, "bob"), pmsg(10, "bob")});
  auto users = NRMakeList<std::shared_ptr<NRDataPrivateUser>>({bob});
  std::int32_t count = 0;
  facade_->saveDataToCacheWhenRefreshForSessionPage(msgs, users, nullptr, true, 20, "bob", &count);
  // The removals below name rows by index, so the page is loaded and its two rows are checked
  // first.
  facade_->loadFirstPageMsgForSessionPage(20, "bob");
  ASSERT_EQ(2, facade_->numbersOfMsgRecordOfDataSourceForSessionPage("bob"));
  facade_->updateMsgRecordAndDataForMainPage(pmRecord(20, 0, bob), pmsg(20, "bob"), "bob");
  ASSERT_EQ(1, facade_->numbersOfMsgRecordOfDataSourceForMainPage());

  // The newest message goes: the list shows the conversation's new first one.
  facade_->removeMsgRecordAndDataForSessionPage({0}, "bob", {20});
  ASSERT_EQ(1, facade_->numbersOfMsgRecordOfDataSourceForMainPage());
  // Message 10 takes over the conversation's row. It has also moved up to index 0 of the session
  // page, so the second removal names index 0 again.
  EXPECT_EQ(10, facade_->msgRecordForCurIndexMainPage(0)->messageRecord()->msgId());

  // The last one goes: the conversation leaves the list.
  facade_->removeMsgRecordAndDataForSessionPage({0}, "BOB", {10});
  EXPECT_EQ(0, facade_->numbersOfMsgRecordOfDataSourceForMainPage());
}

TEST_F(UnityCacheTest, RemovingAConversationDropsItsCacheAndStoredRows) {
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  const auto bob = user("Bob");
  facade_->insertMsgRecordForSendingOfSessionPage(pmRecord(-5, 2, bob), pmsg(-5, "Bob", 2, 2), bob, "Bob");
  facade_->updateMsgRecordAndDataForMainPage(pmRecord(-5, 2, bob), pmsg(-5, "Bob", 2, 2), "Bob");
  facade_->saveMsgToLocalSync();
  const auto store = openStore("alice");
  // Shows that the row was in the file beforehand; without this, the empty result after the
  // removal would prove nothing.
  ASSERT_EQ(1u, storedConversation(*store, "BOB").size());

  facade_->removeRecordForMainPage("Bob");

  EXPECT_EQ(nullptr, facade_->existingPrivateMsgCacherForSessionPage("BOB"));
  EXPECT_EQ(0, facade_->numbersOfMsgRecordOfDataSourceForMainPage());
  // No save is called after the removal, so the removal itself must have deleted the rows from the
  // file.
  EXPECT_TRUE(storedConversation(*store, "BOB").empty());
  NRPrivateMessageList list;
  NRPrivateUserList users;
  store->loadPrivateMsgForMainPage(&list, &users);
  EXPECT_TRUE(!list || list->empty());
}

TEST_F(UnityCacheTest, StoreListsAreForwardedToTheAccountsStore) {
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  EXPECT_EQ(0, facade_->updateUserInputTopics({"话题一", "topic two"}));
  auto follower = std::make_shared<NRDataSimpleAccount>();
  follower->setAccountId("carol");
  EXPECT_EQ(0, facade_->saveAllFollowers({follower}));

  const auto store = openStore("alice");
  // Topics are read through a second store on alice's file, which shows that they were written
  // there and that the non-ASCII text survives.
  const auto topics = store->loadUserInputTopics();
  ASSERT_TRUE(topics);
  EXPECT_EQ((std::vector<std::string>{"话题一", "topic two"}), *topics);
  const auto followers = facade_->loadAllFollowers();
  ASSERT_TRUE(followers);
  ASSERT_EQ(1u, followers->size());
  EXPECT_EQ(std::optional<std::string>("carol"), followers->front()->accountId());
}

TEST_F(UnityCacheTest, AStoreThatCannotBeOpenedIsReported) {
  // A damaged file: moved aside, a new one made, and the failure reported.
  std::filesystem::create_directories(pf::core::Paths::documents());
  // The name comes from the store's own naming function, so the damaged file lies exactly where
  // alice's store will be opened.
  const auto path = pf::core::Paths::documents() + "/" + *NRPersistentStore::storeFileNameForAccount("alice");
  // The stream is a temporary and closes at the end of this statement, so the bytes are in the
  // file before the account is opened.
  std::ofstream(path) << "this is not a database, just some bytes that fill the header page";
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  EXPECT_EQ(0, facade_->numbersOfMsgRecordForDataSource({0, 0, 0, 0}));
  facade_->loadLocalMsgToCache();
  // The failures are read only after background work has ended; otherwise the check could run
  // before the report arrives.
  facade_->waitUntilBackgroundWorkFinished();
  ASSERT_FALSE(failures().empty());
  EXPECT_EQ(kNRStoreErrorCorrupt, failures().front().code);
  ASSERT_TRUE(facade_->lastStoreError());
  EXPECT_EQ(std::string(kNRStoreErrorDomain), facade_->lastStoreError()->domain);

  // An account id that cannot name a file.
  facade_->initCacheSystemForCurAccount(std::string(""));
  // With no store open the call returns the no-store code, while the last error keeps the cause,
  // the bad account id.
  EXPECT_EQ(kNRStoreErrorNoStore, facade_->saveAllFans({}));
  EXPECT_EQ(kNRStoreErrorBadAccount, facade_->lastStoreError()->code);
}
