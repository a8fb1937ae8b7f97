// Splicing refresh and get-more answers into a timeline page cache: where new
// records go, which record carries a gap mark, how many records are shown,
// the cut to 500 records, and the small updates of the shown list.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "msg_cache_fixture.h"
#include "pf/core/RunLoop.h"
#include "run_loop_wait.h"

using namespace msgcache;

namespace {

// The ids of `before` with `fresh` placed right after `ref` (appended when
// `ref` is last); unchanged when `ref` is not there.
Ids insertedAfter(const Ids& before, std::int64_t ref, const Ids& fresh) {
  auto it = std::find(before.begin(), before.end(), ref);
  if (it == before.end()) return before;
  Ids out(before.begin(), it + 1);
  out.insert(out.end(), fresh.begin(), fresh.end());
  out.insert(out.end(), it + 1, before.end());
  return out;
}

Ids without(const Ids& ids, const Ids& drop) {
  Ids out;
  for (auto id : ids) {
    if (std::find(drop.begin(), drop.end(), id) == drop.end()) out.push_back(id);
  }
  return out;
}

}  // namespace

// ---- Refresh -------------------------------------------------------------------

struct RefreshCase {
  const char* name;
  int cached;  // records 1000, 990, ... cached before (all shown)
  Ids answer;
  bool hasGap;
  std::int64_t endId;
  std::int32_t pageSize;
  std::size_t expectCount;
  std::int32_t expectShown;
  std::int32_t expectOut;
  Ids expectMarks;
};

void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }

class RefreshSplice : public MsgCacheTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshSplice, PlacesNewRecordsOnTopAndMarksTheGap) {
  const auto& c = GetParam();
  auto cache = makeCache();
  if (c.cached > 0) refresh(*cache, down(1000, c.cached), false, c.cached);
  const Ids before = cachedIds(*cache);

  const std::int32_t out = refresh(*cache, c.answer, c.hasGap, c.pageSize, c.endId);

  const Ids fresh = without(c.answer, before);
  EXPECT_EQ(cachedIds(*cache), concat({fresh, before}));
  EXPECT_EQ(cache->allCachedMsgRecords()->size(), c.expectCount);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), c.expectShown);
  EXPECT_EQ(out, c.expectOut);
  EXPECT_EQ(cache->gapMarkedMsgIds(), c.expectMarks);
  // The local list takes the new messages on top as well and keeps 100.
  Ids local = concat({fresh, before});
  local.resize(std::min<std::size_t>(local.size(), 100));
  EXPECT_EQ(localIds(*cache), local);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshSplice,
    ::testing::Values(
        RefreshCase{"NoOverlapWithGap", 100, down(2300, 30), true, kOpen, 30, 130, 30, 30, {2010}},
        RefreshCase{"TenAlreadyCachedNoGap", 100, concat({down(1200, 20), down(1000, 10)}), false, kOpen, 30, 120,
                    30, 20, {}},
        RefreshCase{"OpenEndOldestNotCachedIsAGap", 100, down(2300, 30), false, kOpen, 50, 130, 30, 30, {2010}},
        RefreshCase{"RequestWithAnEndHasNoGap", 100, down(2300, 30), false, 1000, 50, 130, 50, 30, {}},
        RefreshCase{"GapFlagButSplicedHasNoGap", 100, concat({down(1200, 20), Ids{1000}}), true, kOpen, 50, 120, 50,
                    20, {}},
        RefreshCase{"EmptyCacheOpenEndNoGap", 0, down(2300, 30), false, kOpen, 20, 30, 20, 30, {}},
        RefreshCase{"EmptyCacheGapFlag", 0, down(2300, 30), true, kOpen, 20, 30, 30, 30, {2010}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgCacheTest, EmptyRefreshChangesNothingAndLeavesTheCountUnwritten) {
  auto cache = makeCache();
  refresh(*cache, down(1000, 40), false, 30);
  std::int32_t out = -7;
  cache->saveRawMsgDataToCacheForRefresh(NRMakeList<std::shared_ptr<NRDataMessage>>(), nullptr, nullptr, true, 30,
                                         &out, kOpen);
  cache->saveRawMsgDataToCacheForRefresh(nullptr, nullptr, nullptr, true, 30, &out, kOpen);
  EXPECT_EQ(out, -7);
  EXPECT_EQ(cachedIds(*cache), down(1000, 40));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 30);
  EXPECT_TRUE(cache->gapMarkedMsgIds().empty());
}

TEST_F(MsgCacheTest, RefreshDropsForgedRecordsFirst) {
  auto cache = makeCache();
  refresh(*cache, down(1000, 10), false, 30);
  auto forged = std::make_shared<NRDataMsgRecord>();
  forged->setMsgId(5000);
  forged->setIsForged(1);
  cache->insertForgedMsgRecord(forged, 0);
  ASSERT_EQ(cache->numbersOfMsgRecordForDataSource(), 11);
  EXPECT_EQ(cache->firstMsgRecordForCurDataSource()->msgId(), 1000);  // forged records are skipped

  refresh(*cache, {1100, 1000}, false, 30);
  EXPECT_EQ(cachedIds(*cache), concat({Ids{1100}, down(1000, 10)}));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 11);
}

// The user's own post shown on top (forged) before the service lists it is no
// news when a refresh brings it: only the others' posts count.
TEST_F(MsgCacheTest, ARefreshCountsNoPostThatWasAlreadyShownOnTop) {
  struct Case {
    const char* what;
    Ids forged;
    Ids answer;
    std::int32_t expectNew;
  };
  const Case cases[] = {
      {"the own post alone", {1100}, {1100, 1000}, 0},
      {"the own post under a newer one of another", {1100}, {1200, 1100, 1000}, 1},
      {"two own posts and one of another between", {1300, 1100}, {1300, 1200, 1100, 1000}, 1},
      {"nothing forged", {}, {1200, 1100, 1000}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto cache = makeCache();
    refresh(*cache, down(1000, 10), false, 30);
    for (auto id : c.forged) {
      auto own = std::make_shared<NRDataMsgRecord>();
      own->setMsgId(id);
      own->setTime(id);
      own->setIsForged(1);
      cache->insertForgedMsgRecord(own, 0);
    }
    EXPECT_EQ(refresh(*cache, c.answer, false, 30), c.expectNew);
    EXPECT_EQ(cachedIds(*cache), concat({c.answer, down(990, 9)}));
  }
}

// A refresh answer lists everything newer than its oldest message: a cached
// message in that range which it leaves out was deleted at the service (by
// another client too) and leaves the page, the shown part and the stored list.
struct RefreshDropCase {
  const char* name;
  Ids cached;  // refreshed in before, all shown
  Ids answer;
  bool hasGap;
  std::int64_t endId;
  Ids expectCached;
  std::int32_t expectShown;
  Ids expectMarks;
};

void PrintTo(const RefreshDropCase& c, std::ostream* os) { *os << c.name; }

class RefreshDrop : public MsgCacheTest, public ::testing::WithParamInterface<RefreshDropCase> {};

TEST_P(RefreshDrop, CachedMessagesTheAnswerLeavesOutGo) {
  const auto& c = GetParam();
  auto cache = makeCache(2);
  refresh(*cache, c.cached, false, 30);
  refresh(*cache, c.answer, c.hasGap, 30, c.endId);
  EXPECT_EQ(cachedIds(*cache), c.expectCached);
  EXPECT_EQ(shownIds(*cache), Ids(c.expectCached.begin(), c.expectCached.begin() + c.expectShown));
  EXPECT_EQ(localIds(*cache), c.expectCached);
  EXPECT_EQ(cache->gapMarkedMsgIds(), c.expectMarks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshDrop,
    ::testing::Values(
        // The newest message deleted, nothing new: the answer is the older page.
        RefreshDropCase{"NewestDeleted", down(1000, 5), down(990, 4), false, 1000, down(990, 4), 4, {}},
        // One in the middle deleted while a new one came.
        RefreshDropCase{"MiddleDeletedNewOnTop", down(1000, 5), {1010, 1000, 990, 970, 960}, false, 1000,
                        {1010, 1000, 990, 970, 960}, 5, {}},
        // The answer ends above the cache (a gap below it): cached messages
        // newer than its oldest that it does not list go, older ones stay.
        RefreshDropCase{"GapAnswerOverlapsByTime", down(1000, 5), {1020, 995}, true, kOpen, {1020, 995, 990, 980, 970, 960},
                        2, {995}},
        // Messages older than the answer's oldest are not for it to judge.
        RefreshDropCase{"OlderThanTheAnswerStay", down(1000, 5), {1010, 1000, 990}, false, 1000,
                        concat({Ids{1010}, down(1000, 5)}), 6, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A refresh answer may list messages older than the newest cached one that
// the page never held (an account followed since: its earlier posts are in
// the newest page now). They take the place the answer gives them, among the
// cached records, not the top: the page stays in time order, in the shown
// part, in the stored list and after a second refresh of the same page, and
// they are not counted as new posts (only those above the newest held are).
struct RefreshOrderCase {
  const char* name;
  Ids cached;  // refreshed in before (a page of 30)
  Ids answer;
  bool hasGap;
  std::int64_t endId;
  Ids expectCached;
  std::int32_t expectShown;
  std::int32_t expectOut;
  Ids expectMarks;
};

void PrintTo(const RefreshOrderCase& c, std::ostream* os) { *os << c.name; }

class RefreshOrder : public MsgCacheTest, public ::testing::WithParamInterface<RefreshOrderCase> {};

TEST_P(RefreshOrder, OlderNewcomersTakeTheirPlaceInTheList) {
  const auto& c = GetParam();
  auto cache = makeCache();
  refresh(*cache, c.cached, false, 30);
  EXPECT_EQ(refresh(*cache, c.answer, c.hasGap, 30, c.endId), c.expectOut);
  EXPECT_EQ(cachedIds(*cache), c.expectCached);
  EXPECT_EQ(shownIds(*cache), Ids(c.expectCached.begin(), c.expectCached.begin() + c.expectShown));
  EXPECT_EQ(localIds(*cache), c.expectCached);
  EXPECT_EQ(cache->gapMarkedMsgIds(), c.expectMarks);
  // The same page again brings nothing and moves nothing.
  if (!c.hasGap) {
    EXPECT_EQ(refresh(*cache, c.answer, false, 30, c.expectCached.front()), 0);
    EXPECT_EQ(cachedIds(*cache), c.expectCached);
    EXPECT_EQ(localIds(*cache), c.expectCached);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshOrder,
    ::testing::Values(
        // Two older posts of a followed account between cached ones.
        RefreshOrderCase{"OlderBetweenCached", down(1000, 5), {1000, 995, 990, 985, 980}, false, 1000,
                         {1000, 995, 990, 985, 980, 970, 960}, 7, 0, {}},
        // A new one on top and an older one below the newest cached.
        RefreshOrderCase{"NewOnTopAndOlderBelow", down(1000, 5), {1010, 1000, 995, 990}, false, 1000,
                         {1010, 1000, 995, 990, 980, 970, 960}, 7, 1, {}},
        // The answer reaches below the cached page: the older ones after it.
        RefreshOrderCase{"OlderThanEveryCached", down(1000, 3), {1000, 990, 985, 980, 975}, false, 1000,
                         {1000, 990, 985, 980, 975}, 5, 0, {}},
        // An answer that does not reach the cache (a gap) with a cached
        // message in it: the mark on its oldest, the page shown down to it.
        RefreshOrderCase{"GapAnswerHoldingACachedOne", down(1000, 5), {1020, 1000, 995}, true, kOpen,
                         {1020, 1000, 995, 990, 980, 970, 960}, 3, 1, {995}}),
    [](const auto& info) { return std::string(info.param.name); });

// A cached message that a refresh lists with another comment count gets a new
// record with that count (the lists lay out rows by record) and its stored
// message the count; one listed with the same count keeps its record.
TEST_F(MsgCacheTest, ARefreshGivesCachedMessagesTheAnswersCommentCount) {
  auto cache = makeCache();
  refresh(*cache, down(1000, 5), false, 30);
  const auto before = cache->allCachedMsgRecords();
  auto answer = messages(down(1000, 5));
  (*answer)[1]->setForwardTimes(4);
  std::int32_t out = -1;
  cache->saveRawMsgDataToCacheForRefresh(answer, nullptr, nullptr, false, 30, &out, 1000);
  EXPECT_EQ(out, 0);
  const auto after = cache->allCachedMsgRecords();
  ASSERT_EQ(after->size(), 5u);
  EXPECT_EQ(cachedIds(*cache), down(1000, 5));
  EXPECT_NE(after->at(1), before->at(1));
  EXPECT_EQ(after->at(1)->forwardTimes(), 4);
  EXPECT_EQ(after->at(0), before->at(0));
  EXPECT_EQ(cache->localMsgList()->at(1)->forwardTimes(), 4);
  EXPECT_TRUE(cache->isLocalDataDirty());
}

TEST_F(MsgCacheTest, HiddenMessagesAreCountedAndStoredButNotShown) {
  auto cache = makeCache();
  refresh(*cache, down(1000, 20), false, 20);
  auto answer = NRMakeList<std::shared_ptr<NRDataMessage>>({message(2100), message(2090, 1)});
  std::int32_t out = -1;
  cache->saveRawMsgDataToCacheForRefresh(answer, nullptr, nullptr, true, 30, &out, kOpen);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(cachedIds(*cache), concat({Ids{2100}, down(1000, 20)}));
  EXPECT_EQ(cache->gapMarkedMsgIds(), Ids{2100});  // the last new record carries the mark
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 1);
  EXPECT_EQ(localIds(*cache), concat({Ids{2100, 2090}, down(1000, 20)}));
}

TEST_F(MsgCacheTest, GapRefreshOfOnlyHiddenMessagesKeepsThePageShown) {
  auto cache = makeCache();
  refresh(*cache, down(1000, 40), false, 30);
  auto answer = NRMakeList<std::shared_ptr<NRDataMessage>>({message(2100, 1), message(2090, 3)});
  cache->saveRawMsgDataToCacheForRefresh(answer, nullptr, nullptr, true, 30, nullptr, kOpen);
  EXPECT_EQ(cachedIds(*cache), down(1000, 40));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 30);
  EXPECT_TRUE(cache->gapMarkedMsgIds().empty());
}

// ---- Compression to 500 ------------------------------------------------------------

class CompressionTest : public MsgCacheTest, public ::testing::WithParamInterface<int> {};

TEST_P(CompressionTest, RefreshPastTheLimitDropsTheOldestAndTellsTheLayoutOwner) {
  const int added = GetParam();
  auto cache = makeCache(2);
  // 10 records, then a gap refresh of 489 (mark on 1001), then a get-more
  // through that gap that moves the mark to 1000: 500 records, 1000 at 489.
  refresh(*cache, down(10, 10, 1), false, 10);
  refresh(*cache, down(1489, 489, 1), true, 30);
  getMore(*cache, {1000}, 1001, 10, true, 30);
  ASSERT_EQ(cache->allCachedMsgRecords()->size(), 500u);
  ASSERT_EQ(cache->gapMarkedMsgIds(), Ids{1000});

  std::vector<std::int64_t> told;
  std::optional<std::string> host;
  int calls = 0;
  std::uint8_t pageType = 0;
  NRMsgMemoryCacher::setCleanupMsgDataHook(
      [&](std::uint8_t type, const std::optional<std::string>& hostId, const std::vector<std::int64_t>& ids) {
        ++calls;
        pageType = type;
        host = hostId;
        told = ids;
      });
  const Ids before = cachedIds(*cache);
  refresh(*cache, down(5000 + added, added, 1), true, 30);

  const auto all = cachedIds(*cache);
  ASSERT_EQ(all.size(), 500u);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pageType, 2);
  EXPECT_EQ(host, std::optional<std::string>("alice"));
  EXPECT_EQ(told, Ids(before.end() - added, before.end()));
  // 1000 lands at 489 + added: at 499 it becomes the last record, beyond it
  // is dropped; either way no mark is left on it. The new top's mark stays.
  EXPECT_FALSE(cache->hasGapMark(1000));
  EXPECT_EQ(cache->gapMarkedMsgIds(), Ids{5001});
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), added);

  // Get-more answers do not trim.
  getMore(*cache, {3, 2}, all.back(), kOpen, false, 30);
  EXPECT_EQ(cache->allCachedMsgRecords()->size(), 502u);
  EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CompressionTest, ::testing::Values(10, 20));

// ---- Get-more -------------------------------------------------------------------

struct GetMoreCase {
  const char* name;
  bool withMark;  // 105 cached between 110 and 100 with a gap mark
  Ids answer;
  std::int64_t refId;
  std::int64_t endId;
  bool hasGap;
  std::int32_t pageSize;
  std::int32_t expectShown;
  Ids expectMarks;
};

void PrintTo(const GetMoreCase& c, std::ostream* os) { *os << c.name; }

class GetMoreSplice : public MsgCacheTest, public ::testing::WithParamInterface<GetMoreCase> {};

TEST_P(GetMoreSplice, InsertsBelowTheReference) {
  const auto& c = GetParam();
  auto cache = makeCache();
  refresh(*cache, down(600, 60), false, 30);  // 600 .. 10, shown 30
  if (c.withMark) {
    getMore(*cache, {105}, 110, 100, true, 30);
    refreshNoNews(*cache, 30);
    ASSERT_EQ(cache->gapMarkedMsgIds(), Ids{105});
    ASSERT_EQ(cache->numbersOfMsgRecordForDataSource(), 30);
  }
  const Ids before = cachedIds(*cache);
  const Ids localBefore = localIds(*cache);

  getMore(*cache, c.answer, c.refId, c.endId, c.hasGap, c.pageSize);

  const Ids fresh = without(c.answer, before);
  EXPECT_EQ(cachedIds(*cache), insertedAfter(before, c.refId, fresh));
  EXPECT_EQ(localIds(*cache), insertedAfter(localBefore, c.refId, fresh));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), c.expectShown);
  EXPECT_EQ(cache->gapMarkedMsgIds(), c.expectMarks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetMoreSplice,
    ::testing::Values(
        GetMoreCase{"ReferenceIsLastAppends", false, down(9, 5, 1), 10, kOpen, false, 30, 65, {}},
        GetMoreCase{"GapWithAnEndMarksTheLastNew", false, {205, 204, 203}, 210, 200, true, 30, 43, {203}},
        GetMoreCase{"GapWithoutAnEndShowsOn", false, {205, 204, 203}, 210, kOpen, true, 30, 63, {}},
        GetMoreCase{"AnswerFillsThePage", false, {205, 204, 203}, 210, 200, false, 3, 43, {}},
        GetMoreCase{"ShowingStopsBeforeAMarkedRecord", true, {205, 204, 203}, 210, 200, false, 30, 53, {105}},
        GetMoreCase{"SplicedBelowTheShownPartIsNoGap", false, {205, 200}, 210, 190, true, 30, 61, {}},
        GetMoreCase{"ReferenceNotCachedAddsNothing", false, {205}, 12345, kOpen, false, 30, 30, {}},
        GetMoreCase{"FillingAGapClearsTheReferenceMark", true, {104, 103}, 105, 100, false, 30, 63, {}},
        GetMoreCase{"EmptyAnswerWithAGapKeepsTheMark", true, {}, 105, 100, true, 30, 51, {105}},
        GetMoreCase{"EmptyAnswerWithoutAGapClearsTheMark", true, {}, 105, 100, false, 30, 61, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Forged records, deletion, repost counts, readers ---------------------------------

TEST_F(MsgCacheTest, ForgedRecordIsInsertedOnceAndShown) {
  auto cache = makeCache();
  refresh(*cache, down(1000, 10), false, 30);
  auto posted = std::make_shared<NRDataMsgRecord>();
  posted->setMsgId(990);  // already cached: nothing happens
  posted->setIsForged(1);
  cache->insertForgedMsgRecord(posted, 0);
  EXPECT_EQ(cachedIds(*cache), down(1000, 10));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 10);

  posted->setMsgId(5000);
  cache->insertForgedMsgRecord(posted, 99);  // kept within the cache
  EXPECT_EQ(cachedIds(*cache), concat({down(1000, 10), Ids{5000}}));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 11);
  EXPECT_EQ(cache->lastMsgRecordForCurDataSource()->msgId(), 5000);
}

TEST_F(MsgCacheTest, DeletingAMarkedRecordMovesTheMarkUp) {
  auto cache = makeCache();
  refresh(*cache, down(1000, 6), true, 30);  // mark on index 5 (950)
  getMore(*cache, down(940, 10), 950, kOpen, false, 30);
  ASSERT_EQ(cache->gapMarkedMsgIds(), Ids{950});
  ASSERT_EQ(cache->numbersOfMsgRecordForDataSource(), 16);

  cache->deleteMsg(950);
  EXPECT_EQ(cache->gapMarkedMsgIds(), Ids{960});
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 15);
  EXPECT_EQ(localIds(*cache), without(concat({down(1000, 6), down(940, 10)}), {950}));
}

TEST_F(MsgCacheTest, DeletingBelowTheShownPartKeepsTheShownCount) {
  auto cache = makeCache();
  refresh(*cache, down(1000, 60), false, 30);
  cache->deleteMsg(idAt(*cache, 40));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 30);
  cache->deleteMsg(idAt(*cache, 10));
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 29);
  EXPECT_EQ(cache->allCachedMsgRecords()->size(), 58u);
  cache->deleteMsg(123456);  // not cached
  EXPECT_EQ(cache->allCachedMsgRecords()->size(), 58u);
}

TEST_F(MsgCacheTest, RepostCountReachesRecordsLocalMessagesAndQuotedMessages) {
  auto cache = makeCache();
  auto answer = messages({2000, 1990});
  answer->at(0)->setType(2);
  answer->at(0)->setRootId(700);
  auto quoted = messages({700});
  cache->saveRawMsgDataToCacheForRefresh(answer, quoted, nullptr, false, 30, nullptr, kOpen);
  ASSERT_TRUE(cache->allCachedMsgRecords()->at(0)->refMsgRecord());

  EXPECT_TRUE(cache->updateForwardTimes(1990, 7));
  EXPECT_EQ(cache->allCachedMsgRecords()->at(1)->forwardTimes(), 7);
  EXPECT_EQ(cache->localMsgList()->at(1)->forwardTimes(), 7);

  EXPECT_TRUE(cache->updateForwardTimes(700, 3));
  EXPECT_EQ(quoted->at(0)->forwardTimes(), 3);
  EXPECT_FALSE(cache->updateForwardTimes(4242, 1));
}

// The records are shared with the screens, which read them on the main
// thread without the cache's lock: a repost count from a handler thread is
// written on the main thread's turn, the handler waiting for it.
TEST_F(MsgCacheTest, ARepostCountFromAnotherThreadIsWrittenOnTheMainThread) {
  auto cache = makeCache();
  cache->saveRawMsgDataToCacheForRefresh(messages({2000, 1990}), nullptr, nullptr, false, 30, nullptr, kOpen);
  const auto shown = cache->msgRecordForCurIndex(1);
  ASSERT_TRUE(shown);
  std::atomic<bool> returned{false};
  std::atomic<bool> changed{false};
  std::thread handler([&] {
    changed = cache->updateForwardTimes(1990, 9);
    returned = true;
  });
  // Without a turn of the main loop nothing is written and the handler waits
  // (a plain pause, so that nothing orders the reading below after a write
  // made on the handler thread: the sanitizer of threads sees such a race).
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(shown->forwardTimes(), 0);
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(nrtest::runLoopUntil(pf::core::RunLoop::main(), [&] { return returned.load(); }));
  handler.join();
  EXPECT_TRUE(changed.load());
  EXPECT_EQ(shown->forwardTimes(), 9);
}

TEST_F(MsgCacheTest, ReadersStayInsideTheShownList) {
  auto cache = makeCache();
  EXPECT_EQ(cache->lastMsgRecordForCurDataSource(), nullptr);
  EXPECT_EQ(cache->firstMsgRecordForCurDataSource(), nullptr);
  EXPECT_TRUE(cache->listOfMsgRecordForDataSource()->empty());

  refresh(*cache, down(1000, 40), false, 30);
  EXPECT_EQ(cache->msgRecordForCurIndex(0)->msgId(), 1000);
  EXPECT_EQ(cache->msgRecordForCurIndex(29)->msgId(), 710);
  EXPECT_EQ(cache->msgRecordForCurIndex(30), nullptr);
  EXPECT_EQ(cache->msgRecordForCurIndex(-1), nullptr);
  EXPECT_EQ(shownIds(*cache), down(1000, 30));
  EXPECT_EQ(cache->lastMsgRecordForCurDataSource()->msgId(), 710);
}

TEST_F(MsgCacheTest, SplicesAndReadersOnSeveralThreads) {
  auto cache = makeCache();
  refresh(*cache, down(100000, 50), false, 30);
  std::thread writer([&] {
    for (int i = 1; i <= 200; ++i) {
      refresh(*cache, {100000 + i * 10}, i % 2 == 0, 30);
      getMore(*cache, {static_cast<std::int64_t>(i)}, cachedIds(*cache).back(), kOpen, false, 30);
    }
  });
  for (int i = 0; i < 400; ++i) {
    const auto shown = shownIds(*cache);
    EXPECT_LE(shown.size(), cache->allCachedMsgRecords()->size() + 0u);
    cache->msgRecordForCurIndex(i % 40);
    cache->lastMsgRecordForCurDataSource();
  }
  writer.join();
  EXPECT_EQ(cache->allCachedMsgRecords()->size(), 450u);
}
