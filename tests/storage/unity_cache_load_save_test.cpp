// The cache facade's account cycle on real store files: the two-pass
// start-up load, the periodic save on the virtual clock, saves on leaving and
// the save that precedes every clean-up.

#include <atomic>

#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Clock.h"
#include "pf/core/MainThread.h"
#include "run_loop_wait.h"
#include "storage/NRUnityCacheLogicManager.h"
#include "unity_cache_fixture.h"

using namespace unitycache;
using msgcache::down;
using msgcache::messages;

namespace {

constexpr MsgTypeParam kHomeInUnityCacheLoadSaveTest{0, 0, 0, 0};

void refresh(NRUnityCacheManager& facade, const MsgTypeParam& page, const Ids& ids) {
  std::int32_t count = 0;
  facade.saveRawMsgDataToCacheForRefresh(page, messages(ids), nullptr, nullptr, false, 20, &count,
                                         NRMsgMemoryCacher::kOpenEndMsgId);
}

// What the delegate saw when it was told.
struct Seen {
  bool onMainThread = false;
  std::map<std::string, std::size_t> cached;  // cache key -> records
  std::int32_t conversations = -1;
  bool sessionCachesExisted = true;
  std::size_t heldJobs = 0;
};

class FinishDelegate : public NRLoadLocalDataFinishReportDelegate {
 public:
  std::function<void()> onFinish;
  std::atomic<int> calls{0};
  void unityCacheLoadLocalDataFinish() override {
    ++calls;
    if (onFinish) onFinish();
  }
};

std::shared_ptr<NRDataGroupInfo> group(std::int64_t id) {
  auto g = std::make_shared<NRDataGroupInfo>();
  g->setGroupId(id);
  return g;
}

}  // namespace

TEST_F(UnityCacheTest, StartUpLoadReadsTenNewestFirstAndTheRestInTheBackground) {
  // With an account current and no profile switch, reposts without text are
  // hidden: the mention pages load with sub type 1.
  ASSERT_TRUE(NRConfig::getReceiveEmptyMsg());
  const MsgTypeParam mentions{2, 0, 1, 0}, followed{9, 0, 1, 0}, verified{10, 0, 1, 0}, group7{11, 0, 0, 7};
  {
    const auto store = openStore("alice");
    seedPage(*store, kHomeInUnityCacheLoadSaveTest, down(10'000, 30));
    seedPage(*store, mentions, down(20'000, 25));
    seedPage(*store, followed, down(30'000, 12));
    seedPage(*store, verified, down(40'000, 4));
    seedPage(*store, group7, down(50'000, 20));
    ASSERT_EQ(0, store->saveTimelineMsgGroupInfo({group(7)}));
    auto list = std::vector<std::shared_ptr<NRDataPrivateMessage>>{pmsg(900, "bob"), pmsg(800, "carol", 2)};
    ASSERT_EQ(0, store->savePrivateMsgForMainPage(list, {user("bob"), user("carol")}));
    ASSERT_EQ(0,
              store->savePrivateMsgForSessionPage("BOB", {pmsg(900, "bob"), pmsg(850, "bob", 2)}, {user("bob")}, {}));
    ASSERT_EQ(0, store->savePrivateMsgForSessionPage("CAROL", {pmsg(800, "carol", 2, 2)}, {user("carol")}, {}));
  }

  Starter starter(false);
  facade_->setBackgroundStarter(starter.function());
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  auto logic = std::make_shared<NRUnityCacheLogicManager>(facade_);
  auto delegate = std::make_shared<FinishDelegate>();
  Seen seen;
  delegate->onFinish = [&] {
    seen.onMainThread = pf::core::isMainThread();
    for (const auto& page : {kHomeInUnityCacheLoadSaveTest, mentions, followed, verified, group7}) {
      seen.cached[NRUnityCacheManager::msgCacherKeyForPage(page)] =
          cachedIds(facade_->existingMsgCacherForPage(page)).size();
    }
    seen.conversations = facade_->existingPrivateMsgCacherForMainPage()->totalMsgRecordCnt();
    seen.sessionCachesExisted = facade_->existingPrivateMsgCacherForSessionPage("BOB") != nullptr;
    seen.heldJobs = starter.heldCount();
  };
  logic->setLoadLocalDataFinishDelegate(delegate);
  logic->loadLocalMsgData();
  ASSERT_TRUE(nrtest::spinUntil([&] { return delegate->calls.load() == 1; }));

  // First pass: ten newest of each main page and the conversation list; the
  // second pass was handed to the background and had not run.
  EXPECT_TRUE(seen.onMainThread);
  EXPECT_EQ(
      (std::map<std::string, std::size_t>{{"0_0_0", 10}, {"2_1_0", 10}, {"9_1_0", 10}, {"10_1_0", 4}, {"7_0_0", 0}}),
      seen.cached);
  EXPECT_EQ(2, seen.conversations);
  EXPECT_FALSE(seen.sessionCachesExisted);
  EXPECT_EQ(1u, seen.heldJobs);
  EXPECT_EQ(down(10'000, 10), cachedIds(facade_->existingMsgCacherForPage(kHomeInUnityCacheLoadSaveTest)));
  EXPECT_TRUE(facade_->isLoadingLocalData());

  // A second pass asked for while one is pending returns at once.
  facade_->loadLeftLocalMsgToCache();
  EXPECT_EQ(1u, starter.heldCount());

  // Second pass, in the background: every page up to its local limit, the
  // listed conversations and the stored timeline groups.
  starter.runHeld();
  EXPECT_FALSE(facade_->isLoadingLocalData());
  EXPECT_EQ(down(10'000, 30), msgcache::localIds(*facade_->existingMsgCacherForPage(kHomeInUnityCacheLoadSaveTest)));
  EXPECT_EQ(down(20'000, 25), msgcache::localIds(*facade_->existingMsgCacherForPage(mentions)));
  EXPECT_EQ(down(30'000, 12), msgcache::localIds(*facade_->existingMsgCacherForPage(followed)));
  EXPECT_EQ(down(50'000, 20), cachedIds(facade_->existingMsgCacherForPage(group7)));
  const auto bob = facade_->existingPrivateMsgCacherForSessionPage("bob");
  const auto carol = facade_->existingPrivateMsgCacherForSessionPage("carol");
  ASSERT_NE(nullptr, bob);
  ASSERT_NE(nullptr, carol);
  EXPECT_EQ(2, bob->totalMsgRecordCnt());
  EXPECT_EQ(1, carol->totalMsgRecordCnt());
  EXPECT_EQ((std::vector<std::string>{"cache-left-load"}), starter.names());
  EXPECT_EQ(1, delegate->calls.load());
}

TEST_F(UnityCacheTest, AClearedDelegateIsNotTold) {
  Starter starter(true);
  facade_->setBackgroundStarter(starter.function());
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  auto logic = std::make_shared<NRUnityCacheLogicManager>(facade_);
  auto first = std::make_shared<FinishDelegate>();
  auto second = std::make_shared<FinishDelegate>();
  logic->setLoadLocalDataFinishDelegate(first);
  logic->setLoadLocalDataFinishDelegate(second);  // replaces the first
  logic->loadLocalMsgData();
  ASSERT_TRUE(nrtest::spinUntil([&] { return second->calls.load() == 1; }));
  EXPECT_EQ(0, first->calls.load());

  logic->setLoadLocalDataFinishDelegate({});
  logic->loadLocalMsgData();
  // The second pass of the second load is the last thing it starts.
  ASSERT_TRUE(nrtest::spinUntil([&] { return starter.names().size() == 2; }));
  nrtest::spinFor(std::chrono::milliseconds(50));
  EXPECT_EQ(1, second->calls.load());
}

TEST_F(UnityCacheTest, PeriodicSaveRunsEveryThreeHundredSecondsOfTheClock) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  Starter starter(true);
  facade_->setBackgroundStarter(starter.function());
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  EXPECT_TRUE(facade_->hasSaveTimer());
  const auto store = openStore("alice");

  refresh(*facade_, kHomeInUnityCacheLoadSaveTest, {300, 200, 100});
  const auto bob = user("bob");
  facade_->insertMsgRecordForSendingOfSessionPage(pmRecord(-1, 1, bob), pmsg(-1, "bob", 2, 1), bob, "bob");
  facade_->updateMsgRecordAndDataForMainPage(pmRecord(-1, 1, bob), pmsg(-1, "bob", 2, 1), "bob");
  refresh(*facade_, {11, 0, 0, 3}, {77});

  clock->advance(299.0);
  EXPECT_TRUE(starter.names().empty());
  EXPECT_EQ((Ids{}), storedIds(*store, kHomeInUnityCacheLoadSaveTest));

  clock->advance(1.0);
  EXPECT_EQ((std::vector<std::string>{"cache-save"}), starter.names());
  EXPECT_EQ((Ids{300, 200, 100}), storedIds(*store, kHomeInUnityCacheLoadSaveTest));
  EXPECT_EQ((Ids{77}), storedIds(*store, {11, 0, 0, 3}));
  EXPECT_EQ((std::vector<std::pair<std::int64_t, int>>{{-1, 1}}), storedConversation(*store, "BOB"));

  refresh(*facade_, kHomeInUnityCacheLoadSaveTest, {400, 300});
  clock->advance(300.0);
  EXPECT_EQ(2u, starter.names().size());
  EXPECT_EQ((Ids{400, 300, 200, 100}), storedIds(*store, kHomeInUnityCacheLoadSaveTest));

  // After a clean-up (log-out) no timer is left.
  facade_->cleanupLastUserFromCache();
  EXPECT_FALSE(facade_->hasSaveTimer());
  clock->advance(900.0);
  EXPECT_EQ(2u, starter.names().size());
}

TEST_F(UnityCacheTest, SavesOnLeavingReachTheStore) {
  struct Case {
    const char* name;
    std::function<void(NRUnityCacheLogicManager&)> save;
  };
  const Case cases[] = {
      {"background", [](NRUnityCacheLogicManager& logic) { logic.saveMsgDataToLocalInBackground(); }},
      {"sync", [](NRUnityCacheLogicManager& logic) { logic.saveMsgDataToLocalSync(); }},
  };
  auto logic = std::make_shared<NRUnityCacheLogicManager>(facade_);
  logic->initUnityCacheSystemForCurAccount(std::string("alice"));
  std::int64_t top = 1000;
  for (const auto& c : cases) {
    refresh(*facade_, kHomeInUnityCacheLoadSaveTest, {top});
    c.save(*logic);
    facade_->waitUntilBackgroundWorkFinished();
    EXPECT_FALSE(facade_->isSavingMsgData()) << c.name;
    EXPECT_EQ(top, storedIds(*openStore("alice"), kHomeInUnityCacheLoadSaveTest).front()) << c.name;
    top += 1000;
  }
}

TEST_F(UnityCacheTest, SwitchingAccountsSavesWhatTheLeftAccountHeldFirst) {
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  refresh(*facade_, kHomeInUnityCacheLoadSaveTest, {500, 400});
  refresh(*facade_, {11, 0, 0, 9}, {450});
  const auto bob = user("bob");
  // One message still being sent, one that failed: they exist only here.
  facade_->insertMsgRecordForSendingOfSessionPage(pmRecord(-2, 2, bob), pmsg(-2, "bob", 2, 2), bob, "bob");
  facade_->insertMsgRecordForSendingOfSessionPage(pmRecord(-3, 1, bob), pmsg(-3, "bob", 2, 1), bob, "bob");
  // A conversation that is not on the list (opened from a profile).
  const auto dave = user("dave");
  facade_->insertMsgRecordForSendingOfSessionPage(pmRecord(-4, 2, dave), pmsg(-4, "dave", 2, 2), dave, "dave");
  facade_->updateMsgRecordAndDataForMainPage(pmRecord(-3, 1, bob), pmsg(-3, "bob", 2, 1), "bob");

  login("bob");
  facade_->initCacheSystemForCurAccount(std::string("bob"));

  // Bob starts empty.
  EXPECT_TRUE(facade_->msgCacherKeys().empty());
  EXPECT_TRUE(facade_->msgGroupCacherKeys().empty());
  EXPECT_EQ(nullptr, facade_->existingPrivateMsgCacherForMainPage());
  EXPECT_EQ(std::optional<std::string>("bob"), facade_->persistentStore()->curAccount());
  EXPECT_EQ(0, facade_->numbersOfMsgRecordForDataSource(kHomeInUnityCacheLoadSaveTest));

  // Alice's file holds everything she had in memory.
  const auto alice = openStore("alice");
  EXPECT_EQ((Ids{500, 400}), storedIds(*alice, kHomeInUnityCacheLoadSaveTest));
  EXPECT_EQ((Ids{450}), storedIds(*alice, {11, 0, 0, 9}));
  auto conversation = storedConversation(*alice, "BOB");
  std::sort(conversation.begin(), conversation.end());
  EXPECT_EQ((std::vector<std::pair<std::int64_t, int>>{{-3, 1}, {-2, 2}}), conversation);
  EXPECT_EQ((std::vector<std::pair<std::int64_t, int>>{{-4, 2}}), storedConversation(*alice, "DAVE"));
  // Bob's file got none of it.
  EXPECT_EQ((Ids{}), storedIds(*openStore("bob"), kHomeInUnityCacheLoadSaveTest));

  // Logging in again as alice brings them back.
  login("alice");
  Starter starter(true);
  facade_->setBackgroundStarter(starter.function());
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  facade_->loadLocalMsgToCache();
  EXPECT_EQ((Ids{500, 400}), cachedIds(facade_->existingMsgCacherForPage(kHomeInUnityCacheLoadSaveTest)));
  ASSERT_NE(nullptr, facade_->existingPrivateMsgCacherForSessionPage("BOB"));
  EXPECT_EQ(2, facade_->existingPrivateMsgCacherForSessionPage("BOB")->totalMsgRecordCnt());
}

TEST_F(UnityCacheTest, CleanUpWaitsForABackgroundSave) {
  Starter starter(false);
  facade_->setBackgroundStarter(starter.function());
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  refresh(*facade_, kHomeInUnityCacheLoadSaveTest, {10});
  facade_->saveMsgToLocalAsync();
  EXPECT_TRUE(facade_->isSavingMsgData());

  std::atomic<bool> returned{false};
  std::thread leaving([&] {
    facade_->cleanupLastUserFromCache();
    returned = true;
  });
  // The clean-up cannot pass a save that has not run yet.
  nrtest::spinFor(std::chrono::milliseconds(30));
  EXPECT_FALSE(returned.load());
  starter.runHeld();
  leaving.join();
  EXPECT_TRUE(returned.load());
  EXPECT_FALSE(facade_->isSavingMsgData());
  EXPECT_EQ((Ids{10}), storedIds(*openStore("alice"), kHomeInUnityCacheLoadSaveTest));
}

namespace {

// The stored conversation list: partner's message id and send state, newest first.
std::vector<std::pair<std::int64_t, int>> storedList(NRPersistentStore& store) {
  NRPrivateMessageList msgs;
  NRPrivateUserList users;
  store.loadPrivateMsgForMainPage(&msgs, &users);
  std::vector<std::pair<std::int64_t, int>> out;
  if (msgs) {
    for (const auto& pm : *msgs) out.emplace_back(pm->message()->messageId(), pm->msgState());
  }
  return out;
}

}  // namespace

// No periodic save, no save on leaving (the program killed): each step of a
// message of this device is in the store as soon as the cache has it.
TEST_F(UnityCacheTest, MessagesOfThisDeviceReachTheStoreAtOnceWithTheirSendState) {
  using Pairs = std::vector<std::pair<std::int64_t, int>>;
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  const auto bob = user("bob");
  auto first = pmsg(-7, "bob", 2, 2);
  auto firstRecord = pmRecord(-7, 1, bob);
  facade_->insertMsgRecordForSendingOfSessionPage(firstRecord, first, bob, "bob");
  facade_->updateMsgRecordAndDataForMainPage(firstRecord, first, "bob");
  EXPECT_EQ((Pairs{{-7, 2}}), storedConversation(*openStore("alice"), "BOB")) << "being sent";
  EXPECT_EQ((Pairs{{-7, 2}}), storedList(*openStore("alice"))) << "being sent";

  // Failed, then a second one fails after it.
  facade_->updateMsgStateForSendMsgOfSessionPage(-7, 2, "bob", 0);
  auto second = pmsg(-8, "bob", 2, 2);
  auto secondRecord = pmRecord(-8, 2, bob);
  facade_->insertMsgRecordForSendingOfSessionPage(secondRecord, second, bob, "bob");
  facade_->updateMsgRecordAndDataForMainPage(secondRecord, second, "bob");
  EXPECT_EQ((Pairs{{-7, 2}, {-8, 2}}), storedConversation(*openStore("alice"), "BOB")) << "two failed";
  EXPECT_EQ((Pairs{{-8, 2}}), storedList(*openStore("alice"))) << "two failed";

  // The second is confirmed with the server's id: stored as sent, so it is
  // never offered for sending again.
  facade_->updateMsgStateForSendMsgOfSessionPage(-8, 3, "bob", 900);
  secondRecord->setMsgState(3);
  facade_->updateMsgRecordAndDataForMainPage(secondRecord, facade_->msgDataForMsgIdOfSessionPage(900, "bob"), "bob");
  EXPECT_EQ((Pairs{{-7, 2}, {900, 3}}), storedConversation(*openStore("alice"), "BOB")) << "confirmed";
  EXPECT_EQ((Pairs{{900, 3}}), storedList(*openStore("alice"))) << "confirmed";

  // The failed one deleted: gone from the store too.
  auto conversation = facade_->existingPrivateMsgCacherForSessionPage("bob");
  ASSERT_NE(nullptr, conversation);
  std::int32_t position = -1;
  for (std::int32_t i = 0; i < conversation->totalMsgRecordCnt(); ++i) {
    if (conversation->msgRecordForCurIndex(i) == firstRecord) position = i;
  }
  ASSERT_GE(position, 0);
  facade_->removeMsgRecordAndDataForSessionPage({position}, "bob", {-7});
  EXPECT_EQ((Pairs{{900, 3}}), storedConversation(*openStore("alice"), "BOB")) << "deleted";
  EXPECT_TRUE(failures().empty());
}

// A start after the program was killed: the failed message comes back failed
// in its conversation and on the list.
TEST_F(UnityCacheTest, AFailedMessageComesBackFailedAfterAKill) {
  facade_->initCacheSystemForCurAccount(std::string("alice"));
  const auto bob = user("bob");
  auto failed = pmsg(-9, "bob", 2, 2);
  auto record = pmRecord(-9, 2, bob);
  facade_->insertMsgRecordForSendingOfSessionPage(record, failed, bob, "bob");
  facade_->updateMsgRecordAndDataForMainPage(record, failed, "bob");

  // Killed: nothing more is saved; a new facade opens the file.
  auto later = std::make_shared<NRUnityCacheManager>();
  Starter starter(true);
  later->setBackgroundStarter(starter.function());
  later->initCacheSystemForCurAccount(std::string("alice"));
  later->loadLocalMsgToCache();
  later->waitUntilBackgroundWorkFinished();
  later->loadFirstPageMsgForMainPage(20);
  ASSERT_EQ(1, later->numbersOfMsgRecordOfDataSourceForMainPage());
  const auto row = later->msgRecordForCurIndexMainPage(0);
  ASSERT_NE(nullptr, row);
  EXPECT_EQ(2, row->msgState());
  later->loadFirstPageMsgForSessionPage(20, "bob");
  ASSERT_EQ(1, later->numbersOfMsgRecordOfDataSourceForSessionPage("bob"));
  const auto message = later->msgRecordForCurIndexSessionPage(0, "bob");
  ASSERT_NE(nullptr, message);
  EXPECT_EQ(2, message->msgState());
  EXPECT_EQ(-9, message->serialId());
  later->cleanupLastUserFromCache();
}
