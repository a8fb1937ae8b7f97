// Reading pages of a private-message page from the cache, and the readers.

#include <thread>

#include "private_msg_cache_fixture.h"

using namespace pmcache;

namespace {

// Checks how a conversation cache hands out its next older page: each test loads known pages,
// calls getNextPageMsgFromCache and compares both its outputs and the number of visible rows.
// Records form one list, newest first, of which the screen sees only a leading part. A read counts
// the hidden records below a reference id and stops at a gap mark. Filling the page extends the
// visible part; a short read leaves it alone and reports the range still to be asked from the
// server. The last test reads the cache while another thread merges pages into it.
constexpr std::int32_t kOpenTime = NRPrivateMsgCacher::kOpenEndMsgTime;
constexpr std::int64_t kUnset = -7;

// Records 40 38 | 36 34 20 18* 10 8 (two visible, a gap mark on 18).
std::shared_ptr<NRPrivateMsgCacher> pagedConversation() {
  // Pages go in oldest first. The false given with {20, 18} leaves the mark on 18, and the page
  // size 2 of the last call leaves only 40 and 38 visible, so hidden records lie on both sides of
  // the mark.
  auto cache = sessionCache();
  refresh(*cache, conversation({10, 8}), true, 20);
  refresh(*cache, conversation({20, 18}), false, 20);
  refresh(*cache, conversation({40, 38, 36, 34}), true, 2);
  return cache;
}

// kUnset in expectBegin means the read must not write that output. A begin id doubles as the
// expected begin time, because the fixture's conversations carry their ids as times.
struct ReadCase {
  const char* name;
  std::int32_t pageSize;
  std::int64_t refId;
  bool expectResult;
  std::int32_t expectCnt;
  bool expectGap;
  std::int64_t expectBegin;
  std::int64_t expectEnd;
  std::int32_t expectEndTime;
  Ids expectVisible;
};

class CachePageRead : public PrivateMsgCacheTest, public ::testing::WithParamInterface<ReadCase> {};

// Setup is asserted first, so a failure in merging is not mistaken for a failure in reading. From
// 38 the countable records are 36, 34, 20 and 18: page size 2 ends at 34, while sizes 4 and 10
// both end at the mark with a count of 4, and only size 4 is full and shows them.
TEST_P(CachePageRead, CountsHiddenRecordsUpToGap) {
  const auto& c = GetParam();
  auto cache = pagedConversation();
  ASSERT_EQ(recordIds(*cache), (Ids{40, 38, 36, 34, 20, 18, 10, 8}));
  ASSERT_EQ(cache->gapMarkedMsgIds(), (Ids{18}));

  std::int32_t cnt = -1, beginTime = -1, endTime = -1;
  bool gap = false;
  std::int64_t begin = kUnset, end = kUnset;
  EXPECT_EQ(cache->getNextPageMsgFromCache(c.pageSize, c.refId, &cnt, &gap, &begin, &beginTime, &end, &endTime),
            c.expectResult);
  EXPECT_EQ(cnt, c.expectCnt);
  EXPECT_EQ(gap, c.expectGap);
  EXPECT_EQ(begin, c.expectBegin);
  if (c.expectBegin != kUnset) {
    EXPECT_EQ(beginTime, static_cast<std::int32_t>(c.expectBegin));
  }
  EXPECT_EQ(end, c.expectEnd);
  EXPECT_EQ(endTime, c.expectEndTime);
  EXPECT_EQ(visibleIds(*cache), c.expectVisible);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CachePageRead,
    ::testing::Values(
        // A full page without a mark is served from the cache.
        ReadCase{"FullPageNoMark", 2, 38, true, 2, false, 34, kOpen, kOpenTime, {40, 38, 36, 34}},
        // Exactly the page size, ending on the gap-marked record: shown, and the gap reported.
        ReadCase{"FullPageEndingOnMark", 4, 38, true, 4, true, 18, 10, 10, {40, 38, 36, 34, 20, 18}},
        // Stops at the mark before the page is full: the server fills the gap.
        ReadCase{"ShortPageStopsAtMark", 10, 38, true, 4, true, 18, 10, 10, {40, 38}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first read makes 18 the last visible row. Reading on from it counts nothing and returns the
// gap's edges, 18 above and 10 below, although 10 and 8 are cached.
TEST_F(PrivateMsgCacheTest, ReadFromGapMarkedRecordAsksForTheGap) {
  auto cache = pagedConversation();
  std::int32_t cnt = -1, beginTime = -1, endTime = -1;
  bool gap = false;
  std::int64_t begin = 0, end = 0;
  ASSERT_TRUE(cache->getNextPageMsgFromCache(4, 38, &cnt, &gap, &begin, &beginTime, &end, &endTime));
  ASSERT_EQ(cache->numbersOfMsgRecordForDataSource(), 6);

  ASSERT_TRUE(cache->getNextPageMsgFromCache(4, 18, &cnt, &gap, &begin, &beginTime, &end, &endTime));
  EXPECT_EQ(cnt, 0);
  EXPECT_TRUE(gap);
  EXPECT_EQ(begin, 18);
  EXPECT_EQ(beginTime, 18);
  EXPECT_EQ(end, 10);
  EXPECT_EQ(endTime, 10);
}

// Page size 5 from 30 finds only 20 and 10, so the count is 2 and the range is open below 10. The
// visible count stays 1 until the server's page is merged.
TEST_F(PrivateMsgCacheTest, ShortReadWithoutMarkAsksForTheRest) {
  auto cache = sessionCache();
  refresh(*cache, conversation({30, 20, 10}), true, 1);
  std::int32_t cnt = -1, beginTime = -1, endTime = -1;
  // Starts as true so that the later check proves the call wrote false.
  bool gap = true;
  std::int64_t begin = 0, end = 0;
  ASSERT_TRUE(cache->getNextPageMsgFromCache(5, 30, &cnt, &gap, &begin, &beginTime, &end, &endTime));
  EXPECT_EQ(cnt, 2);
  EXPECT_FALSE(gap);
  EXPECT_EQ(begin, 10);
  EXPECT_EQ(end, kOpen);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 1);

  // The server's answer below 10 shows everything.
  getMore(*cache, conversation({5, 4, 3}), true, 5, 10, kOpen);
  EXPECT_EQ(visibleIds(*cache), (Ids{30, 20, 10, 5, 4, 3}));
}

// With no record to start from, begin keeps its old value while end is still set to open. The call
// succeeds, since asking the server is a valid answer.
TEST_F(PrivateMsgCacheTest, EmptyCacheReadAsksServerForWholePage) {
  auto cache = sessionCache();
  std::int32_t cnt = -1, beginTime = -1, endTime = -1;
  bool gap = true;
  std::int64_t begin = kUnset, end = kUnset;
  ASSERT_TRUE(cache->getNextPageMsgFromCache(5, 0, &cnt, &gap, &begin, &beginTime, &end, &endTime));
  EXPECT_EQ(cnt, 0);
  EXPECT_FALSE(gap);
  EXPECT_EQ(begin, kUnset);
  EXPECT_EQ(end, kOpen);
}

TEST_F(PrivateMsgCacheTest, ReadRefusesMissingOutputsAndStaleVisibleCount) {
  auto cache = pagedConversation();
  std::int32_t cnt = -1, t = -1;
  bool gap = false;
  std::int64_t id = kUnset;
  // One id and one time variable can stand for both ends here, because a refused call writes no
  // output: cnt is still -1 afterwards.
  EXPECT_FALSE(cache->getNextPageMsgFromCache(2, 38, nullptr, &gap, &id, &t, &id, &t));
  EXPECT_FALSE(cache->getNextPageMsgFromCache(2, 38, &cnt, &gap, &id, &t, &id, nullptr));
  EXPECT_EQ(cnt, -1);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 2);

  // A refresh shows more than the trim keeps: the visible count is left
  // above the number of records and nothing can be read.
  auto big = sessionCache();
  // 210 ids run from 1000 down to 791; the trim keeps 200, so index 199 holds 801. The last
  // visible row would be index 209, which does not exist, hence the null below.
  refresh(*big, conversation(down(1000, 210)), true, 300);
  ASSERT_EQ(big->totalMsgRecordCnt(), 200);
  ASSERT_EQ(big->numbersOfMsgRecordForDataSource(), 210);
  EXPECT_FALSE(big->getNextPageMsgFromCache(2, 801, &cnt, &gap, &id, &t, &id, &t));
  EXPECT_EQ(big->lastMsgRecordForDataSource(), nullptr);
  EXPECT_EQ(big->msgRecordForCurIndex(199)->messageRecord()->msgId(), 801);
  EXPECT_EQ(big->msgRecordForCurIndex(200), nullptr);
}

TEST_F(PrivateMsgCacheTest, ReadersStayInsideTheLists) {
  auto cache = pagedConversation();
  EXPECT_EQ(cache->totalMsgRecordCnt(), 8);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 2);
  EXPECT_EQ(cache->msgRecordForCurIndex(1)->messageRecord()->msgId(), 38);
  EXPECT_EQ(cache->msgRecordForCurIndex(2), nullptr);  // hidden
  EXPECT_EQ(cache->msgRecordForCurIndex(-1), nullptr);
  EXPECT_EQ(cache->lastMsgRecordForDataSource()->messageRecord()->msgId(), 38);
  // Raw messages are bounded by their own list and not by the visible count: index 7 is readable
  // while only two rows show.
  EXPECT_EQ(cache->msgDataForCurIndex(7)->message()->messageId(), 8);
  EXPECT_EQ(cache->msgDataForCurIndex(8), nullptr);
  EXPECT_EQ(cache->msgDataForMsgId(20)->message()->messageId(), 20);
  EXPECT_EQ(cache->msgDataForMsgId(21), nullptr);

  // The requested count is cut to the 8 records present; zero hides every row, so there is no last
  // one.
  cache->loadFirstPageMsgFromCache(100);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 8);
  cache->loadFirstPageMsgFromCache(0);
  EXPECT_EQ(cache->lastMsgRecordForDataSource(), nullptr);
}

}  // namespace

namespace {

// A command-handler thread merges pages while the screen reads rows: every
// read sees a whole page state.
TEST_F(PrivateMsgCacheTest, ReadsWaitForMergesOnAnotherThread) {
  auto cache = sessionCache();
  refresh(*cache, conversation({1}), true, 20);
  // 200 pages of five ids each, such as 10 to 6 and then 20 to 16, never overlap, so the record
  // limit is reached while the reader runs.
  std::thread merger([&cache] {
    for (std::int64_t top = 10; top <= 2000; top += 10) refresh(*cache, conversation(down(top, 5)), false, 20);
  });
  for (int i = 0; i < 2000; ++i) {
    // A merge may fall between these two calls. The check still holds because the list starts with
    // a visible row and merges leave some visible.
    const auto visible = cache->numbersOfMsgRecordForDataSource();
    const auto last = cache->lastMsgRecordForDataSource();
    ASSERT_TRUE(visible == 0 || last != nullptr);
    const auto total = cache->totalMsgRecordCnt();
    ASSERT_LE(total, NRPrivateMsgCacher::kMaxRecordsForSessionPage);
  }
  merger.join();
  EXPECT_EQ(visibleIds(*cache), down(2000, 5));
  EXPECT_EQ(cache->allMsgData()->size(), 50u);
}

}  // namespace
