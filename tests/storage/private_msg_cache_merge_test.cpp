// Merging refresh and further-page answers into a private-message page:
// conversation merges with gap marks, confirmed sends replaced by the
// server's copies, the conversation-list merge and the trims.

#include <algorithm>

#include "private_msg_cache_fixture.h"

using namespace pmcache;

namespace {

struct RefreshCase {
  const char* name;
  Ids cached;  // refreshed first, with gap end, page size 20
  Ids answer;
  bool hasGapEnd;
  std::int32_t pageSize;
  Ids expectRecords;
  Ids expectVisible;
  Ids expectMarks;
  std::int32_t expectNewCnt;
};

class ConversationRefresh : public PrivateMsgCacheTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(ConversationRefresh, MergesPageAndMarksGap) {
  const auto& c = GetParam();
  auto cache = sessionCache();
  if (!c.cached.empty()) refresh(*cache, conversation(c.cached), true, 20);

  EXPECT_EQ(refresh(*cache, conversation(c.answer), c.hasGapEnd, c.pageSize), c.expectNewCnt);
  EXPECT_EQ(recordIds(*cache), c.expectRecords);
  EXPECT_EQ(visibleIds(*cache), c.expectVisible);
  EXPECT_EQ(cache->gapMarkedMsgIds(), c.expectMarks);
  EXPECT_TRUE(cache->isMsgListUpdate());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversationRefresh,
    ::testing::Values(
        RefreshCase{"EmptyCacheWithGapEnd", {}, {50, 40, 30}, true, 20, {50, 40, 30}, {50, 40, 30}, {}, 3},
        RefreshCase{"EmptyCacheLimitedByPageSize", {}, {50, 40, 30}, true, 2, {50, 40, 30}, {50, 40}, {}, 3},
        // Without gap end only the new page shows; the older cache hides below a mark.
        RefreshCase{"NoGapEndOverOlderCache", {20, 10}, {50, 40, 30}, false, 20, {50, 40, 30, 20, 10},
                    {50, 40, 30}, {30}, 3},
        // Messages already cached are not taken again.
        RefreshCase{"OverlapWithCache", {30, 20, 10}, {40, 30}, true, 20, {40, 30, 20, 10}, {40, 30, 20, 10}, {}, 1},
        // A page that lists a held message has reached what is held: no gap
        // is left, whatever the service says of its end.
        RefreshCase{"OverlapNoGapEnd", {30, 20, 10}, {40, 30}, false, 20, {40, 30, 20, 10}, {40, 30, 20, 10}, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Earlier messages the reader loaded stay in view through the refreshes
// that follow (the server answers a refresh with its newest page again).
TEST_F(PrivateMsgCacheTest, RefreshKeepsEarlierMessagesInView) {
  auto cache = sessionCache();
  refresh(*cache, conversation(down(130, 20)), true, 20);
  ASSERT_EQ(cache->numbersOfMsgRecordForDataSource(), 20);
  getMore(*cache, conversation(down(110, 10)), true, 20, 111, kOpen);
  ASSERT_EQ(cache->numbersOfMsgRecordForDataSource(), 30);

  EXPECT_EQ(refresh(*cache, conversation(down(130, 20)), true, 20), 0);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 30);
  EXPECT_EQ(refresh(*cache, conversation(down(131, 20)), true, 20), 1);
  EXPECT_EQ(visibleIds(*cache), down(131, 31));
}

TEST_F(PrivateMsgCacheTest, RefreshWithNothingChangesNothing) {
  auto cache = sessionCache();
  for (const auto& list : {NRPrivateMessageList{}, conversation({})}) {
    EXPECT_EQ(refresh(*cache, list, true, 20), -1);  // out count unwritten
    EXPECT_TRUE(recordIds(*cache).empty());
    EXPECT_FALSE(cache->isMsgListUpdate());
    EXPECT_EQ(cache->newestRefreshMsgRecord(), nullptr);
  }
}

TEST_F(PrivateMsgCacheTest, ConversationDropsTypesAbove30AndKeepsNewest) {
  auto cache = sessionCache();
  auto answer = pmsgs({{.id = 30, .type = 31}, {.id = 20, .type = 30}, {.id = 10}});
  EXPECT_EQ(refresh(*cache, answer, true, 20), 2);
  EXPECT_EQ(recordIds(*cache), (Ids{20, 10}));
  EXPECT_EQ(msgIds(*cache), (Ids{20, 10}));
  EXPECT_EQ(cache->newestRefreshMsgData()->message()->messageId(), 20);
  EXPECT_EQ(cache->newestRefreshMsgRecord()->messageRecord()->msgId(), 20);
}

TEST_F(PrivateMsgCacheTest, RefreshGivesOneGroupIdToPageAndShortAccounts) {
  auto cache = sessionCache();
  auto accounts = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>({account("carol"), account("dave")});
  refresh(*cache, conversation({30, 20}), true, 20, users({"bob"}), accounts);
  refresh(*cache, conversation({50, 40}), true, 20);

  const auto msgs = cache->allMsgData();
  const auto firstGroup = msgs->at(2)->groupId();
  EXPECT_EQ(msgs->at(3)->groupId(), firstGroup);
  EXPECT_NE(msgs->at(0)->groupId(), firstGroup);
  EXPECT_EQ(msgs->at(0)->groupId(), msgs->at(1)->groupId());
  EXPECT_EQ(accounts->at(0)->groupId(), static_cast<std::int32_t>(firstGroup));
  const auto dict = cache->simpleAcctDict();
  ASSERT_EQ(dict.size(), 1u);
  EXPECT_EQ(dict.at(firstGroup)->size(), 2u);
  ASSERT_NE(cache->privateUserForAccountId("bob"), nullptr);
  EXPECT_EQ(cache->privateUserKeys(), (std::vector<std::string>{"BOB"}));
}

// A refresh without gap end over older messages, the read that reaches the
// gap, and the answer with gap end that closes it.
TEST_F(PrivateMsgCacheTest, GapIsFilledByFurtherPageAndCachedMessagesFollow) {
  auto cache = sessionCache();
  refresh(*cache, conversation({20, 18}), false, 20);
  refresh(*cache, conversation({40, 38, 36}), false, 20);
  ASSERT_EQ(recordIds(*cache), (Ids{40, 38, 36, 20, 18}));
  ASSERT_EQ(visibleIds(*cache), (Ids{40, 38, 36}));
  ASSERT_EQ(cache->gapMarkedMsgIds(), (Ids{18, 36}));

  std::int32_t cnt = -1, beginTime = -1, endTime = -1;
  bool gap = false;
  std::int64_t beginId = -1, endId = -1;
  ASSERT_TRUE(cache->getNextPageMsgFromCache(5, 36, &cnt, &gap, &beginId, &beginTime, &endId, &endTime));
  EXPECT_EQ(cnt, 0);
  EXPECT_TRUE(gap);
  EXPECT_EQ(beginId, 36);
  EXPECT_EQ(beginTime, 36);
  EXPECT_EQ(endId, 20);
  EXPECT_EQ(endTime, 20);

  // The server fills the range: the cached 20 follows, 18 stays hidden at its mark.
  EXPECT_EQ(getMore(*cache, conversation({30}), true, 5, 36, 20), 1);
  EXPECT_EQ(recordIds(*cache), (Ids{40, 38, 36, 30, 20, 18}));
  EXPECT_EQ(visibleIds(*cache), (Ids{40, 38, 36, 30, 20}));
  EXPECT_EQ(cache->gapMarkedMsgIds(), (Ids{18}));
  EXPECT_EQ(msgIds(*cache), (Ids{40, 38, 36, 30, 20, 18}));
  Ids added;
  const auto newlyShown = cache->msgRecordListOfNewAddForGetMore();
  for (const auto& r : *newlyShown) added.push_back(r->messageRecord()->msgId());
  EXPECT_EQ(added, (Ids{30, 20}));

  // The next read reaches 18's gap with nothing cached after it.
  EXPECT_FALSE(cache->getNextPageMsgFromCache(5, 20, &cnt, &gap, &beginId, &beginTime, &endId, &endTime));
  EXPECT_EQ(cnt, 1);
  EXPECT_TRUE(gap);
}

struct GetMoreCase {
  const char* name;
  Ids answer;
  std::int64_t refId;
  std::int64_t refEndId;
  bool hasGapEnd;
  std::int32_t pageSize;
  Ids expectRecords;
  Ids expectVisible;
  Ids expectMarks;
  Ids expectMsgs;
  std::int32_t expectNewCnt = -1;  // -1: the answer's size
};

class ConversationGetMore : public PrivateMsgCacheTest, public ::testing::WithParamInterface<GetMoreCase> {};

// The cache before each case: records 50 40 | 30 (hidden), 50 and 40 visible,
// a gap mark on 40.
TEST_P(ConversationGetMore, InsertsBelowReference) {
  const auto& c = GetParam();
  auto cache = sessionCache();
  refresh(*cache, conversation({30}), true, 20);
  refresh(*cache, conversation({50, 40}), false, 20);
  ASSERT_EQ(cache->gapMarkedMsgIds(), (Ids{40}));

  EXPECT_EQ(getMore(*cache, conversation(c.answer), c.hasGapEnd, c.pageSize, c.refId, c.refEndId),
            c.expectNewCnt >= 0 ? c.expectNewCnt : static_cast<std::int32_t>(c.answer.size()));
  EXPECT_EQ(recordIds(*cache), c.expectRecords);
  EXPECT_EQ(visibleIds(*cache), c.expectVisible);
  EXPECT_EQ(cache->gapMarkedMsgIds(), c.expectMarks);
  EXPECT_EQ(msgIds(*cache), c.expectMsgs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversationGetMore,
    ::testing::Values(
        // A bounded answer without gap end: still missing below its last message.
        GetMoreCase{"BoundedNoGapEnd", {38, 36}, 40, 30, false, 5, {50, 40, 38, 36, 30}, {50, 40, 38, 36}, {36},
                    {50, 40, 38, 36, 30}},
        GetMoreCase{"BoundedWithGapEnd", {38, 36}, 40, 30, true, 5, {50, 40, 38, 36, 30}, {50, 40, 38, 36, 30}, {},
                    {50, 40, 38, 36, 30}},
        // The page size bounds how many cached records follow the new ones.
        GetMoreCase{"PageSizeBoundsFollowers", {38, 36}, 40, 30, true, 2, {50, 40, 38, 36, 30}, {50, 40, 38, 36}, {},
                    {50, 40, 38, 36, 30}},
        GetMoreCase{"AfterLastRecord", {20, 10}, 30, kOpen, false, 5, {50, 40, 30, 20, 10},
                    {50, 40, 30, 20, 10}, {40}, {50, 40, 30, 20, 10}},
        GetMoreCase{"ReferenceNotCached", {20, 10}, 99, kOpen, true, 5, {50, 40, 30}, {50, 40}, {40}, {50, 40, 30}},
        // An answer that lists a held message reached what is held: the held
        // one is not taken twice and no gap is left, whatever the service
        // says of its end.
        GetMoreCase{"ReachesHeldMessages", {38, 30}, 40, 30, false, 5, {50, 40, 38, 30}, {50, 40, 38, 30}, {},
                    {50, 40, 38, 30}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The service is asked by its own ids: a gap, or the rest of a page read
// from the cache, ends at the first message of the service below it, never
// at a message of this device (its id is a serial of its own, here the same
// number as one of the service's).
TEST_F(PrivateMsgCacheTest, ReadsAskTheServiceByItsOwnIds) {
  auto cache = sessionCache();
  refresh(*cache, conversation({30, 20}), true, 20);
  cache->insertMsgRecordForSending(record(45, 35, 2), pmsg({.id = 45, .box = 2, .state = 2, .time = 35}), nullptr);
  refresh(*cache, conversation({50, 45, 40}), false, 20);
  ASSERT_EQ(recordIds(*cache), (Ids{50, 45, 40, 45, 30, 20}));
  ASSERT_EQ(cache->gapMarkedMsgIds(), (Ids{40}));
  ASSERT_EQ(cache->numbersOfMsgRecordForDataSource(), 3);

  std::int32_t cnt = -1, beginTime = -1, endTime = -1;
  bool gap = false;
  std::int64_t beginId = -1, endId = -1;
  ASSERT_TRUE(cache->getNextPageMsgFromCache(5, 40, &cnt, &gap, &beginId, &beginTime, &endId, &endTime));
  EXPECT_EQ(beginId, 40);
  EXPECT_EQ(endId, 30);
  EXPECT_EQ(endTime, 30);

  // The service fills the gap (38) and reaches 30: the failed message
  // takes its place by time, and the rest of the page follows.
  EXPECT_EQ(getMore(*cache, conversation({38, 30}), true, 5, 40, 30), 1);
  EXPECT_EQ(recordIds(*cache), (Ids{50, 45, 40, 38, 45, 30, 20}));
  EXPECT_EQ(visibleIds(*cache), (Ids{50, 45, 40, 38, 45, 30, 20}));
  EXPECT_TRUE(cache->gapMarkedMsgIds().empty());

  // Everything held is shown; the rest is asked below 20, the oldest
  // message of the service, and not below the failed one.
  cache->insertMsgRecordForSending(record(7, 10, 2), pmsg({.id = 7, .box = 2, .state = 2, .time = 10}), nullptr);
  cache->sortMsgRecordsList();
  cache->loadFirstPageMsgFromCache(8);
  ASSERT_TRUE(cache->getNextPageMsgFromCache(5, 7, &cnt, &gap, &beginId, &beginTime, &endId, &endTime));
  EXPECT_EQ(cnt, 0);
  EXPECT_EQ(beginId, 20);
  EXPECT_EQ(endId, kOpen);
}

TEST_F(PrivateMsgCacheTest, EmptyFurtherPageShowsCountedRecordsAndClearsMark) {
  auto cache = sessionCache();
  refresh(*cache, conversation({10, 9}), true, 20);
  refresh(*cache, conversation({30, 20}), false, 20);  // mark on 20
  refresh(*cache, conversation({50, 40}), true, 2);     // 50 40 | 30 20 10 9
  ASSERT_EQ(cache->gapMarkedMsgIds(), (Ids{20}));

  std::int32_t cnt = 0, t1 = 0, t2 = 0;
  bool gap = false;
  std::int64_t b = 0, e = 0;
  ASSERT_TRUE(cache->getNextPageMsgFromCache(5, 40, &cnt, &gap, &b, &t1, &e, &t2));
  EXPECT_EQ(cnt, 2);
  EXPECT_TRUE(gap);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(e, 10);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 2);  // not a full page: the server is asked

  getMore(*cache, conversation({}), true, 3, 20, 10);
  EXPECT_EQ(visibleIds(*cache), (Ids{50, 40, 30, 20}));
  EXPECT_TRUE(cache->gapMarkedMsgIds().empty());
}

TEST_F(PrivateMsgCacheTest, ConfirmedSendIsReplacedByServerCopyWithLocalPicture) {
  DeleteRecorder deletes;
  auto cache = sessionCache();
  refresh(*cache, conversation({10}), true, 20);
  deletes.posts.clear();

  // Sent and confirmed: the raw message carries the server's id 100; the
  // record still has the local id -1.
  auto sent = pmsg({.id = -1, .box = 2, .state = 2, .time = 50});
  sent->message()->setLocalImageUrls(NRMakeList<std::string>({"file:///tmp/pic.jpg"}));
  cache->insertMsgRecordForSending(record(-1, 50, 1), sent, user("bob"));
  cache->updateMsgStateForSendMsg(-1, NRPrivateMsgCacher::kMsgStateSent, 100);
  cache->allMsgRecords()->front()->setMsgState(NRPrivateMsgCacher::kMsgStateSent);
  // Failed: stays through the refresh.
  cache->insertMsgRecordForSending(record(-2, 60, 2), pmsg({.id = -2, .box = 2, .state = 2, .time = 60}), nullptr);
  ASSERT_EQ(msgIds(*cache), (Ids{-2, 100, 10}));

  refresh(*cache, pmsgs({{.id = 100, .box = 2, .time = 51}}), true, 20);

  ASSERT_EQ(deletes.posts.size(), 1u);
  EXPECT_EQ(deletes.ids(0), (Ids{-1}));
  EXPECT_EQ(*deletes.posts[0][NRPrivateMsgCacher::kKeyForSessionIdOfSessionPage].string(), "BOB");
  EXPECT_EQ(recordIds(*cache), (Ids{-2, 100, 10}));
  EXPECT_EQ(msgIds(*cache), (Ids{100, -2, 10}));
  const auto copy = cache->msgDataForMsgId(100);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->msgState(), 0);
  ASSERT_TRUE(copy->message()->localImageUrls());
  EXPECT_EQ(*copy->message()->localImageUrls(), (std::vector<std::string>{"file:///tmp/pic.jpg"}));
  EXPECT_EQ(cache->msgDataForMsgId(-2)->msgState(), 2);
}

// A failed text whose post reached the server on a try whose answer never
// came back (the program killed, the line broken) comes in a refresh as the
// user's own message: the server's copy stands in for it.
TEST_F(PrivateMsgCacheTest, AFailedTextTheServerListsAsSentIsReplacedByItsCopy) {
  DeleteRecorder deletes;
  auto cache = sessionCache();
  refresh(*cache, conversation({10}), true, 20);
  auto text = [](Msg desc, const std::string& words) {
    auto pm = pmsg(desc);
    pm->message()->setContent(words);
    return pm;
  };
  const auto bob = user("bob");
  // Oldest first: a failed 好的, a 再见 being sent again, a second failed 好的
  // and a 好的 confirmed here (server id 530).
  cache->insertMsgRecordForSending(record(-1, 1000, 2), text({.id = -1, .box = 2, .state = 2, .time = 1000}, "好的"), bob);
  cache->insertMsgRecordForSending(record(-2, 1010, 1), text({.id = -2, .box = 2, .state = 2, .time = 1010}, "再见"), bob);
  cache->insertMsgRecordForSending(record(-3, 1020, 2), text({.id = -3, .box = 2, .state = 2, .time = 1020}, "好的"), bob);
  cache->insertMsgRecordForSending(record(-4, 1030, 1), text({.id = -4, .box = 2, .state = 2, .time = 1030}, "好的"), bob);
  cache->updateMsgStateForSendMsg(-4, NRPrivateMsgCacher::kMsgStateSent, 530);
  cache->allMsgRecords()->front()->setMsgState(NRPrivateMsgCacher::kMsgStateSent);
  deletes.posts.clear();

  auto page = NRMakeList<std::shared_ptr<NRDataPrivateMessage>>();
  page->push_back(text({.id = 530, .box = 2, .time = 1031}, "好的"));  // the confirmed one's copy
  page->push_back(text({.id = 520, .box = 2, .time = 600}, "再见"));   // written long before this 再见
  page->push_back(text({.id = 510, .partner = "bob", .box = 1, .time = 1006}, "好的"));  // the partner's
  page->push_back(text({.id = 500, .box = 2, .time = 1005}, "好的"));  // the lost answer's copy
  std::stable_sort(page->begin(), page->end(), [](const auto& a, const auto& b) {
    return a->message()->time() > b->message()->time();
  });
  refresh(*cache, page, true, 20);

  // One copy stands in for the oldest failed 好的 only; 再见 and the second
  // 好的 stay as they were.
  ASSERT_EQ(deletes.posts.size(), 2u);
  EXPECT_EQ(deletes.ids(0), (Ids{-4}));
  EXPECT_EQ(deletes.ids(1), (Ids{-1}));
  EXPECT_EQ(cache->msgDataForMsgId(-1), nullptr);
  ASSERT_NE(cache->msgDataForMsgId(-2), nullptr);
  ASSERT_NE(cache->msgDataForMsgId(-3), nullptr);
  EXPECT_EQ(cache->msgDataForMsgId(-3)->msgState(), 2);
  EXPECT_EQ(recordIds(*cache), (Ids{530, -3, -2, 510, 500, 520, 10}));
  EXPECT_EQ(visibleIds(*cache), recordIds(*cache));
}

TEST_F(PrivateMsgCacheTest, NewPageShowsDownToItsGapAroundLocalMessages) {
  auto cache = sessionCache();
  refresh(*cache, conversation({10}), true, 20);
  cache->insertMsgRecordForSending(record(-1, 35, 2), pmsg({.id = -1, .box = 2, .state = 2, .time = 35}), nullptr);
  // A newer page without gap end: the failed message (time 35) sorts in
  // among the new ones and every new record stays visible.
  refresh(*cache, conversation({50, 40, 30}), false, 20);
  EXPECT_EQ(recordIds(*cache), (Ids{50, 40, -1, 30, 10}));
  EXPECT_EQ(visibleIds(*cache), (Ids{50, 40, -1, 30}));
  EXPECT_EQ(cache->gapMarkedMsgIds(), (Ids{30}));
}

TEST_F(PrivateMsgCacheTest, RecordTrimKeeps200AndClearsMarkOfLastKept) {
  DeleteRecorder deletes;
  auto cache = sessionCache();
  refresh(*cache, conversation({1}), true, 20);
  refresh(*cache, conversation(down(400, 199)), false, 20);  // 400..202, mark on 202
  ASSERT_EQ(cache->totalMsgRecordCnt(), 200);
  deletes.posts.clear();

  refresh(*cache, conversation({500}), true, 20);
  EXPECT_EQ(cache->totalMsgRecordCnt(), 200);
  EXPECT_EQ(recordIds(*cache).at(199), 202);
  EXPECT_FALSE(cache->hasGapMark(202));
  ASSERT_EQ(deletes.posts.size(), 2u);  // the conversation merge, then the trim
  EXPECT_TRUE(deletes.ids(0).empty());
  EXPECT_EQ(deletes.ids(1), (Ids{1}));
}

TEST_F(PrivateMsgCacheTest, TrimsNeverDropMessagesBeingSentOrFailed) {
  for (const std::int32_t state : {1, 2, 4}) {
    SCOPED_TRACE(state);
    DeleteRecorder deletes;
    auto cache = sessionCache();
    cache->insertMsgRecordForSending(record(-1, 1, state), pmsg({.id = -1, .box = 2, .state = static_cast<std::uint8_t>(state), .time = 1}),
                                     nullptr);
    refresh(*cache, conversation(down(1000, 210)), true, 20);

    EXPECT_EQ(cache->totalMsgRecordCnt(), 201);
    EXPECT_EQ(recordIds(*cache).back(), -1);
    const auto msgs = msgIds(*cache);
    EXPECT_EQ(msgs.size(), 51u);
    EXPECT_EQ(msgs.back(), -1);
    for (const auto& post : deletes.posts) {
      const auto* ids = post[NRPrivateMsgCacher::kKeyForDelMsgIdSetOfSessionPage].array();
      for (const auto& id : *ids) EXPECT_NE(id.toInt64(), -1);
    }
  }
}

TEST_F(PrivateMsgCacheTest, RawTrimDropsShortAccountsOfCutPagesOnly) {
  auto cache = sessionCache();
  auto older = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>({account("carol")});
  auto newer = NRMakeList<std::shared_ptr<NRDataSimpleAccount>>({account("dave")});
  refresh(*cache, conversation(down(100, 10)), true, 20, nullptr, older);  // 100..91
  const auto olderGroup = cache->allMsgData()->front()->groupId();
  refresh(*cache, conversation(down(200, 45)), true, 20, nullptr, newer);  // 200..156
  // 55 raw messages: 91..95 are cut, 96..100 of the same page are kept.
  EXPECT_EQ(cache->allMsgData()->size(), 50u);
  EXPECT_EQ(cache->simpleAcctDict().count(olderGroup), 1u);

  refresh(*cache, conversation(down(300, 45)), true, 20);  // the older page is cut whole
  EXPECT_EQ(cache->simpleAcctDict().count(olderGroup), 0u);
  EXPECT_EQ(cache->simpleAcctDict().size(), 1u);
}

// ---- The conversation list ------------------------------------------------------

class ConversationListTest : public PrivateMsgCacheTest {
 protected:
  // Entries for carol (30), bob (20) and dave (10), all received.
  std::shared_ptr<NRPrivateMsgCacher> listWithThree() {
    auto cache = mainCache();
    refresh(*cache,
            pmsgs({{.id = 30, .partner = "carol"}, {.id = 20, .partner = "bob"}, {.id = 10, .partner = "dave"}}),
            true, 20, users({"carol", "bob", "dave"}));
    return cache;
  }
};

// A refreshed list is the server's: each conversation shows the newest
// message the server holds, and a conversation the server no longer names
// (emptied or deleted elsewhere) goes, whether the answer is short or full.
TEST_F(ConversationListTest, RefreshedListIsTheServers) {
  auto cache = listWithThree();
  EXPECT_EQ(refresh(*cache, pmsgs({{.id = 40, .partner = "Bob"}, {.id = 35, .partner = "erin"}}), true, 20,
                    users({"Bob", "erin"})),
            2);
  EXPECT_EQ(msgIds(*cache), (Ids{40, 35}));
  EXPECT_EQ(recordIds(*cache), (Ids{40, 35}));
  const auto bob = cache->allMsgRecords()->front()->messageRecord();
  EXPECT_EQ(bob->time(), 40);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 2);
  EXPECT_EQ(cache->accoutIdSetForMainPage(), (std::set<std::string>{"Bob", "erin"}));

  refresh(*cache, pmsgs({{.id = 50, .partner = "erin"}, {.id = 45, .partner = "frank"}}), true, 2,
          users({"erin", "frank"}));
  EXPECT_EQ(msgIds(*cache), (Ids{50, 45}));
  EXPECT_EQ(recordIds(*cache), (Ids{50, 45}));
}

// A message of this device that failed (its post, or its picture's upload)
// or is being sent stays on its conversation's row until the server holds
// something newer there.
TEST_F(ConversationListTest, FailedEntryStaysUntilSomethingNewerArrives) {
  const struct {
    const char* name;
    std::int32_t state;
    std::int32_t failedTime;
    Ids expect;
  } cases[] = {{"failed after the server's newest", 2, 50, {-5}},
               {"failed before it", 2, 7, {40}},
               {"a picture whose upload failed, after it", 4, 50, {-5}},
               {"a picture whose upload failed, before it", 4, 7, {40}},
               {"being sent (or its answer never came), after it", 1, 50, {-5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cache = mainCache();
    auto failed = pmsg({.id = -5, .partner = "bob", .box = 2, .state = static_cast<std::uint8_t>(c.state), .time = c.failedTime});
    cache->updateMsgRecordAndDataForMainPage(record(-5, c.failedTime, c.state, user("bob")), failed, "bob");
    refresh(*cache, pmsgs({{.id = 40, .partner = "bob"}}), true, 20, users({"bob"}));
    EXPECT_EQ(msgIds(*cache), c.expect);
    EXPECT_EQ(recordIds(*cache), c.expect);
  }
}

TEST_F(ConversationListTest, ConversationStartedHereSurvivesFullAnswer) {
  auto cache = listWithThree();
  auto started = pmsg({.id = -9, .partner = "zoe", .box = 2, .state = 1, .time = 5});
  cache->updateMsgRecordAndDataForMainPage(record(-9, 5, 1, user("zoe")), started, "zoe");

  refresh(*cache, pmsgs({{.id = 50, .partner = "erin"}, {.id = 45, .partner = "frank"}}), true, 2,
          users({"erin", "frank"}));
  EXPECT_EQ(msgIds(*cache), (Ids{50, 45, -9}));
  EXPECT_EQ(recordIds(*cache), (Ids{50, 45, -9}));
}

TEST_F(ConversationListTest, DuplicatePartnersKeepTheFirstEntry) {
  auto cache = mainCache();
  refresh(*cache,
          pmsgs({{.id = 30, .partner = "bob"}, {.id = 20, .partner = "BOB"}, {.id = 10, .partner = "carol", .box = 5}}),
          true, 20, users({"bob"}));
  EXPECT_EQ(msgIds(*cache), (Ids{30}));
  EXPECT_EQ(recordIds(*cache), (Ids{30}));
}

TEST_F(ConversationListTest, TrimKeepsNewest20AndDropsCutPartners) {
  auto cache = mainCache();
  std::vector<Msg> specs;
  std::vector<std::string> partners;
  for (int i = 0; i < 23; ++i) {
    partners.push_back("p" + std::to_string(i));
    specs.push_back({.id = 100 - i, .partner = partners.back()});
  }
  refresh(*cache, pmsgs(specs), true, 50, users(partners));
  EXPECT_EQ(msgIds(*cache), down(100, 20));
  EXPECT_EQ(cache->privateUserKeys().size(), 20u);
  EXPECT_EQ(cache->privateUserForAccountId("p22"), nullptr);
  EXPECT_NE(cache->privateUserForAccountId("p19"), nullptr);
}

TEST_F(ConversationListTest, FurtherPageSkipsKnownPartners) {
  auto cache = listWithThree();
  EXPECT_EQ(getMore(*cache, pmsgs({{.id = 8, .partner = "BOB"}, {.id = 5, .partner = "erin"}}), true, 20, 10, kOpen,
                    users({"BOB", "erin"})),
            1);
  EXPECT_EQ(msgIds(*cache), (Ids{30, 20, 10, 5}));
  EXPECT_EQ(recordIds(*cache), (Ids{30, 20, 10, 5}));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 4);
}

}  // namespace
