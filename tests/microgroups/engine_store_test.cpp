// The group message engine's stores on their own: the 200-record cap, the
// gap marks and the shown count through deletions, and the cache look-up's
// answers for held, marked and missing records.

#include "MicroGroupTestSupport.h"

namespace mg_test {
namespace {

NRWQMessageList messages(const Ids& ids) {
  auto list = std::make_shared<std::vector<std::shared_ptr<NRDataMessage>>>();
  for (auto id : ids) {
    auto m = std::make_shared<NRDataMessage>();
    m->setMessageId(id);
    m->setTime(timeOf(id));
    m->setAuthor(std::string("author"));
    m->setContent("text " + std::to_string(id));
    list->push_back(m);
  }
  return list;
}

class EngineStoreTest : public MicroGroupTest {
 protected:
  void SetUp() override {
    MicroGroupTest::SetUp();
    engine_ = engine(key_);
  }
  std::int32_t refresh(const Ids& ids, bool gap = false, std::int64_t endId = kLargestId) {
    std::int32_t count = -1;
    engine_->saveRawMsgDataToCacheForRefresh(messages(ids), nullptr, nullptr, nullptr, gap, 30, &count, endId);
    return count;
  }
  _STWQReqParam key_ = timelineKey(7);
  std::shared_ptr<NRWQGroupMessageEngine> engine_;
};

TEST_F(EngineStoreTest, ARefreshCutsTheListAt200AndTheNewLastRecordLosesItsMark) {
  refresh(range(1220, 1051));  // 170 records
  engine_->saveRawMsgDataToCacheForGetMore(messages(range(1050, 1021)), nullptr, nullptr, nullptr, 1051, kLargestId,
                                           false, 30);
  ASSERT_EQ(engine_->heldIds().size(), 200u);
  // A gap below 1052: the new record 5000 is marked, at position 169.
  engine_->saveRawMsgDataToCacheForGetMore(messages({5000}), nullptr, nullptr, nullptr, 1052, 1051, true, 30);
  ASSERT_EQ(engine_->heldIds().size(), 201u);
  ASSERT_EQ(engine_->heldIds()[169], 5000);
  ASSERT_EQ(engine_->gapIds(), (Ids{5000}));

  // Thirty newer records (newer than 5000 too) above a gap: 231 held, cut to 200; 5000 becomes
  // the last record and loses its mark.
  refresh(range(6030, 6001), true);
  const auto held = engine_->heldIds();
  EXPECT_EQ(held.size(), 200u);
  EXPECT_EQ(held.back(), 5000);
  EXPECT_EQ(engine_->gapIds(), (Ids{6001}));
  EXPECT_EQ(engine_->numbersOfMsgRecordForDataSource(), 30);
}

// The user's own post, shown on top before the service lists it, is no news
// when a refresh brings it; another member's post is.
TEST_F(EngineStoreTest, ARefreshCountsNoOwnPostThatWasAlreadyShownOnTop) {
  refresh(range(100, 91));
  auto own = std::make_shared<NRDataMsgRecord>();
  own->setMsgId(150);
  own->setTime(timeOf(150));
  own->setIsForged(1);
  engine_->insertForgedMsgRecord(own, 0);
  EXPECT_EQ(refresh({160, 150, 100}), 1);
  EXPECT_EQ(engine_->heldIds().front(), 160);
  EXPECT_EQ(engine_->heldIds()[1], 150);
}

// A refresh answer is the service's newest page: a held record it should
// list (above its oldest message) and does not was deleted there, from
// another program; records below that message are not its business.
TEST_F(EngineStoreTest, ARefreshDropsTheHeldRecordsItsAnswerLeavesOut) {
  struct Case {
    const char* what;
    Ids held;       // refreshed first, newest first
    Ids answer;     // the next refresh's answer
    Ids expected;   // held after it, newest first
    std::int32_t shown;  // the shown count, where no gap decides it (-1)
  };
  const Case cases[] = {
      {"spliced: the missing one goes", range(100, 91), {100, 99, 97, 96, 95, 94, 93, 92, 91},
       {100, 99, 97, 96, 95, 94, 93, 92, 91}, 9},
      {"newer ones on top, a held one in the answer's span missing", range(100, 91), {103, 102, 100, 98},
       {103, 102, 100, 98, 97, 96, 95, 94, 93, 92, 91}, 11},
      {"not spliced: held ones newer than the answer's oldest go", {100, 98, 96, 94}, {120, 100, 97},
       {120, 100, 97, 96, 94}, -1},
      {"the answer lists nothing: the list empties", range(100, 91), {}, {}, 0},
      {"only the newest deleted", range(100, 91), range(99, 91), range(99, 91), 9},
  };
  for (const auto& c : cases) {
    NRWQGroupMsgManager::shareInstance()->OnLogicOutFinishCleanUp();
    engine_ = engine(key_);
    refresh(c.held);
    const std::int32_t fresh = refresh(c.answer);
    auto held = engine_->heldIds();
    std::sort(held.begin(), held.end(), std::greater<>());
    EXPECT_EQ(held, c.expected) << c.what;
    if (c.shown >= 0) EXPECT_EQ(engine_->numbersOfMsgRecordForDataSource(), c.shown) << c.what;
    EXPECT_GE(fresh, 0) << c.what;
  }
}

TEST_F(EngineStoreTest, DeletionsMoveGapMarksUpAndLowerTheShownCount) {
  refresh(range(100, 91));
  refresh(range(200, 191), true);  // shown 200..191, 191 marked, 100..91 hidden
  ASSERT_EQ(engine_->gapIds(), (Ids{191}));
  ASSERT_EQ(engine_->numbersOfMsgRecordForDataSource(), 10);

  struct Case {
    std::int64_t id;
    Ids gaps;
    std::int32_t shown;
  };
  const Case cases[] = {
      {191, {192}, 9},   // a marked, shown record: the mark moves to the one before
      {95, {192}, 9},    // a hidden record: the shown part stays
      {200, {192}, 8},   // the first record
      {12345, {192}, 8}, // not held
  };
  for (const auto& c : cases) {
    service()->numbersOfMsgRecordForDataSource(key_);
    NRWQGroupMsgManager::shareInstance()->deleteMsg(c.id);
    EXPECT_EQ(engine_->gapIds(), c.gaps) << c.id;
    EXPECT_EQ(engine_->numbersOfMsgRecordForDataSource(), c.shown) << c.id;
    const auto held = engine_->heldIds();
    EXPECT_EQ(std::count(held.begin(), held.end(), c.id), 0) << c.id;
  }
}

TEST_F(EngineStoreTest, TheCacheLookUpAsksBelowTheLastRecordAndDropsAMarkWithNothingBehindIt) {
  std::int32_t count = -1;
  bool gap = true;
  std::int64_t beginId = 0, endId = 0;
  std::int32_t beginTime = 0, endTime = 0;
  // Missing outputs: no answer.
  EXPECT_FALSE(engine_->getNextPageMsgFromCache(30, 1, nullptr, &gap, &beginId, &beginTime, &endId, &endTime));

  // Nothing hidden: the server is asked for a whole page below the last record.
  refresh(range(10, 1));
  EXPECT_TRUE(engine_->getNextPageMsgFromCache(30, 1, &count, &gap, &beginId, &beginTime, &endId, &endTime));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(gap);
  EXPECT_EQ(beginId, 1);
  EXPECT_EQ(beginTime, timeOf(1));
  EXPECT_EQ(endId, kLargestId);
  EXPECT_EQ(endTime, 0);

  // A marked last shown record with nothing behind it (the hidden records
  // were deleted): no request, the mark goes.
  refresh(range(30, 21), true);
  ASSERT_EQ(engine_->gapIds(), (Ids{21}));
  for (auto id : range(10, 1)) NRWQGroupMsgManager::shareInstance()->deleteMsg(id);
  EXPECT_FALSE(engine_->getNextPageMsgFromCache(30, 21, &count, &gap, &beginId, &beginTime, &endId, &endTime));
  EXPECT_TRUE(gap);
  EXPECT_TRUE(engine_->gapIds().empty());
  EXPECT_EQ(engine_->numbersOfMsgRecordForDataSource(), 10);
}

}  // namespace
}  // namespace mg_test

namespace mg_test {
namespace {

TEST_F(MicroGroupTest, TheSharedManagersInstallTheirMissingHooksWhenFirstMade) {
  unregisterMicroGroupServices();
  NRWQGroupMsgManager::setSharedManager(nullptr);
  NRWQNewMsgManager::setSharedManager(nullptr);
  ASSERT_FALSE(groupMsgServices());
  ASSERT_FALSE(NRUnreadMentionSource::shared());
  NRWQGroupMsgManager::shareInstance();
  EXPECT_TRUE(groupMsgServices());
  EXPECT_FALSE(NRUnreadMentionSource::shared());
  NRWQNewMsgManager::shareInstance();
  EXPECT_TRUE(NRUnreadMentionSource::shared());
}

}  // namespace
}  // namespace mg_test
