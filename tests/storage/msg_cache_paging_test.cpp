// The next page from a timeline page cache, as the paged-list handler asks
// for it before asking the server, and the handler's whole round: serve from
// the cache, or ask the server for the rest and splice its answer.

#include <gtest/gtest.h>

#include "msg_cache_fixture.h"

using namespace msgcache;

namespace {

constexpr std::int64_t kUnwritten = -99;
constexpr int kNotWritten = -2;
constexpr int kOpenEnd = -1;

// 60 records 600 .. 10, 30 shown.
void sixty(NRMsgMemoryCacher& c) { refresh(c, down(600, 60), false, 30); }
// 40 records 600 .. 210, 30 shown.
void forty(NRMsgMemoryCacher& c) { refresh(c, down(600, 40), false, 30); }
// 60 records, 30 shown, record 34 (2550) carries a mark.
void markAt34(NRMsgMemoryCacher& c) {
  refresh(c, down(5900, 59, 100), false, 30);
  getMore(c, {2550}, 2600, 2500, true, 30);
  refreshNoNews(c, 30);
}
// 35 records, 30 shown, the last one (index 34) marked.
void lastOfThirtyFiveMarked(NRMsgMemoryCacher& c) {
  refresh(c, down(350, 35), true, 30);
  refreshNoNews(c, 30);
}
// 30 records, all shown, the last one marked; the local list holds one more
// (hidden) message below it.
void lastShownMarkedAndLast(NRMsgMemoryCacher& c) {
  auto answer = messages(down(310, 31));
  answer->back()->setStatus(1);
  c.saveRawMsgDataToCacheForRefresh(answer, nullptr, nullptr, true, 30, nullptr, kOpen);
}
// 60 records, 30 shown, the last shown record (305, index 29) marked.
void lastShownMarked(NRMsgMemoryCacher& c) {
  refresh(c, down(590, 59), false, 30);
  getMore(c, {305}, 310, 300, true, 30);
}
// 61 records, 30 shown, record 59 (15) marked.
void markEndsAPage(NRMsgMemoryCacher& c) {
  refresh(c, down(600, 60), false, 30);
  getMore(c, {15}, 20, 10, true, 30);
  refreshNoNews(c, 30);
}
void empty(NRMsgMemoryCacher&) {}

struct PagingCase {
  const char* name;
  void (*setup)(NRMsgMemoryCacher&);
  std::int32_t pageSize;
  bool expectAnswer;
  std::int32_t expectCount;
  bool expectGap;
  int beginIndex;  // index of the begin record before the call, or kNotWritten
  int endIndex;    // index of the end record before the call, kOpenEnd or kNotWritten
  std::int32_t expectShown;
  std::size_t expectCached;
  Ids expectMarks;
  int expectLocal;  // local list size afterwards; -1 not checked
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class NextPage : public MsgCacheTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(NextPage, AnswersFromTheShownEnd) {
  const auto& c = GetParam();
  auto cache = makeCache();
  c.setup(*cache);
  const auto before = cache->allCachedMsgRecords();
  const auto last = cache->lastMsgRecordForCurDataSource();
  const std::int64_t ref = last ? last->msgId() : 0;

  std::int32_t count = -1;
  bool gap = false;
  std::int64_t beginId = kUnwritten, endId = kUnwritten;
  std::int32_t beginTime = -99, endTime = -99;
  const bool answer = cache->getNextPageMsgFromCache(c.pageSize, ref, &count, &gap, &beginId, &beginTime, &endId,
                                                     &endTime);

  EXPECT_EQ(answer, c.expectAnswer);
  EXPECT_EQ(count, c.expectCount);
  EXPECT_EQ(gap, c.expectGap);
  if (c.beginIndex == kNotWritten) {
    EXPECT_EQ(beginId, kUnwritten);
    EXPECT_EQ(beginTime, -99);
  } else {
    EXPECT_EQ(beginId, before->at(c.beginIndex)->msgId());
    EXPECT_EQ(beginTime, before->at(c.beginIndex)->time());
  }
  if (c.endIndex == kNotWritten) {
    EXPECT_EQ(endId, kUnwritten);
  } else if (c.endIndex == kOpenEnd) {
    EXPECT_EQ(endId, kOpen);
    EXPECT_EQ(endTime, 0);
  } else {
    EXPECT_EQ(endId, before->at(c.endIndex)->msgId());
    EXPECT_EQ(endTime, before->at(c.endIndex)->time());
  }
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), c.expectShown);
  EXPECT_EQ(cache->allCachedMsgRecords()->size(), c.expectCached);
  EXPECT_EQ(cache->gapMarkedMsgIds(), c.expectMarks);
  if (c.expectLocal >= 0) {
    EXPECT_EQ(cache->localMsgList()->size(), static_cast<std::size_t>(c.expectLocal));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextPage,
    ::testing::Values(
        PagingCase{"WholePageFromTheCache", sixty, 30, true, 30, false, 59, kOpenEnd, 60, 60, {}, -1},
        PagingCase{"PartOfThePageFromTheCache", forty, 30, true, 10, false, 39, kOpenEnd, 30, 40, {}, -1},
        PagingCase{"UpToAMarkedRecord", markAt34, 30, true, 5, true, 34, 35, 30, 60, {2550}, -1},
        PagingCase{"MarkedRecordIsTheLastCached", lastOfThirtyFiveMarked, 30, false, 5, true, kNotWritten,
                   kNotWritten, 35, 35, {}, -1},
        PagingCase{"ReferenceMarkedAndLastCached", lastShownMarkedAndLast, 30, false, 0, true, kNotWritten,
                   kNotWritten, 30, 30, {}, 30},
        PagingCase{"ReferenceMarkedWithRecordsBelow", lastShownMarked, 30, true, 0, true, 29, 30, 30, 60, {305}, -1},
        PagingCase{"MarkEndsAFullPage", markEndsAPage, 30, true, 30, true, 59, 60, 60, 61, {15}, -1},
        PagingCase{"EmptyCache", empty, 30, true, 0, false, kNotWritten, kOpenEnd, 0, 0, {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgCacheTest, NextPageWithoutAnOutParameterAnswersNo) {
  auto cache = makeCache();
  sixty(*cache);
  std::int32_t count = -1;
  bool gap = false;
  std::int64_t beginId = 0, endId = 0;
  std::int32_t beginTime = 0;
  EXPECT_FALSE(cache->getNextPageMsgFromCache(30, 310, &count, &gap, &beginId, &beginTime, &endId, nullptr));
  EXPECT_EQ(count, -1);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 30);
}

// ---- The handler's round ----------------------------------------------------------

namespace {

struct NextPageAnswer {
  bool ok = false;
  std::int32_t count = 0;
  bool gap = false;
  std::int64_t beginId = 0;
  std::int32_t beginTime = 0;
  std::int64_t endId = 0;
  std::int32_t endTime = 0;
};

NextPageAnswer nextPage(NRMsgMemoryCacher& cache, std::int32_t pageSize) {
  NextPageAnswer a;
  a.ok = cache.getNextPageMsgFromCache(pageSize, cache.lastMsgRecordForCurDataSource()->msgId(), &a.count, &a.gap,
                                       &a.beginId, &a.beginTime, &a.endId, &a.endTime);
  return a;
}

}  // namespace

TEST_F(MsgCacheTest, GetMoreThroughAGapFillsItAndShowsAFullPage) {
  auto cache = makeCache();
  markAt34(*cache);
  const auto a = nextPage(*cache, 30);
  ASSERT_TRUE(a.ok);
  ASSERT_EQ(a.count, 5);
  ASSERT_EQ(a.beginId, 2550);
  ASSERT_EQ(a.endId, 2500);

  // The server sends the 25 messages between begin and end and has no more.
  const Ids filled = down(2549, 25, 1);
  getMore(*cache, filled, a.beginId, a.endId, false, 30 - a.count);

  EXPECT_TRUE(cache->gapMarkedMsgIds().empty());
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 60);
  const Ids shown = shownIds(*cache);
  EXPECT_EQ(Ids(shown.begin() + 35, shown.end()), filled);
  EXPECT_EQ(cachedIds(*cache).at(60), 2500);  // the old record 35 follows the filled gap
}

TEST_F(MsgCacheTest, PartlyFilledGapMovesTheMarkDown) {
  auto cache = makeCache();
  markAt34(*cache);
  const auto a = nextPage(*cache, 30);
  // The server sends 10 and says more are missing.
  getMore(*cache, down(2549, 10, 1), a.beginId, a.endId, true, 30 - a.count);
  EXPECT_EQ(cache->gapMarkedMsgIds(), Ids{2540});
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 45);

  // The next page asks for the rest of the gap at once.
  const auto b = nextPage(*cache, 30);
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(b.count, 0);
  EXPECT_TRUE(b.gap);
  EXPECT_EQ(b.beginId, 2540);
  EXPECT_EQ(b.endId, 2500);
}

TEST_F(MsgCacheTest, ServerFillsThePageBelowTheCache) {
  auto cache = makeCache();
  forty(*cache);
  const auto a = nextPage(*cache, 30);
  ASSERT_TRUE(a.ok);
  ASSERT_EQ(a.count, 10);
  ASSERT_EQ(a.endId, kOpen);
  getMore(*cache, down(200, 20), a.beginId, kOpen, false, 30 - a.count);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 60);
  EXPECT_EQ(shownIds(*cache), concat({down(600, 40), down(200, 20)}));
}
