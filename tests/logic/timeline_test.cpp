// Timeline engines end to end: the registry, refresh and load-more through
// the message-list handler into the real page caches, the just-posted
// message, failures and accounts.

#include "TimelineTestSupport.h"
#include "logic/NRMessageEngineV2.h"
#include "logic/NRTimeLineMessageEngine.h"

namespace timeline_test {
namespace {

const MsgTypeParam kHome{0, 0, 0, 0};

class TimelineTest : public LogicCacheTest {
 protected:
  void SetUp() override {
    LogicCacheTest::SetUp();
    recorder_ = std::make_shared<EngineRecorder>();
    service()->setEngineDelegateV2(recorder_, kHome, std::nullopt);
  }

  std::shared_ptr<EngineRecorder> recorder_;
};

TEST_F(TimelineTest, RefreshesLoadsMoreFromTheCacheAndPutsTheJustPostedMessageOnTop) {
  auto context = std::make_shared<pf::core::Object>();
  // First refresh: the newest page of an empty list.
  server_.enqueue(CommandReply::answer(pageAnswer({120, 119, 118, 117, 116, 115, 114, 113, 112, 111})));
  ASSERT_TRUE(service()->refreshDataV2(5, kHome, std::nullopt, context));
  ASSERT_TRUE(waitForEvents(recorder_->events, 1));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"refresh 1 0 10"}));
  EXPECT_EQ(recorder_->contexts.at(0), context);
  auto first = sent(0);
  EXPECT_EQ(first.int8("msgType"), 0);
  EXPECT_EQ(first.int8("navigation"), 0);
  EXPECT_EQ(first.int32("pageSize"), 5);
  // 2147483647 and 9223372036854775807 mean "not sent".
  EXPECT_FALSE(first.has("refTime"));
  EXPECT_FALSE(first.has("refMsgId"));
  EXPECT_FALSE(first.has("refEndId"));
  EXPECT_EQ(first.int32("refEndTime"), 0);
  const Ids afterFirst = shownIds(kHome);
  ASSERT_FALSE(afterFirst.empty());
  EXPECT_EQ(afterFirst.front(), 120);
  EXPECT_EQ(service()->getCountV2(kHome, std::nullopt), static_cast<std::int32_t>(afterFirst.size()));

  // Second refresh: five newer messages that do not reach back to 120.
  server_.enqueue(CommandReply::answer(pageAnswer({135, 134, 133, 132, 131}, /*gap=*/true)));
  ASSERT_TRUE(service()->refreshDataV2(5, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(recorder_->events, 2));
  EXPECT_EQ(recorder_->events.at(1), "refresh 1 0 5");
  auto second = sent(1);
  EXPECT_EQ(second.int64("refEndId"), 120);
  EXPECT_EQ(second.int32("refEndTime"), timeOf(120));
  EXPECT_FALSE(second.has("refMsgId"));
  const Ids afterSecond = shownIds(kHome);
  ASSERT_GE(afterSecond.size(), 5u);
  EXPECT_EQ((Ids(afterSecond.begin(), afterSecond.begin() + 5)), (Ids{135, 134, 133, 132, 131}));

  // Load-more below 131: the gap down to 120 is asked of the server, which
  // answers a page that does not reach 120 yet.
  server_.enqueue(CommandReply::answer(pageAnswer({130, 129, 128, 127, 126}, /*gap=*/true)));
  const std::size_t before = server_.commandCount();
  ASSERT_TRUE(service()->getMoreDataV2(5, kHome, std::nullopt, context));
  ASSERT_TRUE(waitForEvents(recorder_->events, 3));
  EXPECT_EQ(recorder_->events.at(2), "more 1 0 5");
  ASSERT_EQ(server_.commandCount(), before + 1);
  auto more = sent(before);
  EXPECT_EQ(more.int8("navigation"), 1);
  EXPECT_EQ(more.int64("refMsgId"), afterSecond.back());
  EXPECT_EQ(more.int64("refEndId"), 120);
  const Ids afterMore = shownIds(kHome);
  EXPECT_EQ(afterMore.back(), 126);

  // Next load-more: 125 .. 121 close the gap.
  server_.enqueue(CommandReply::answer(pageAnswer({125, 124, 123, 122, 121})));
  ASSERT_TRUE(service()->getMoreDataV2(5, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(recorder_->events, 4));
  EXPECT_EQ(recorder_->events.at(3), "more 1 0 5");
  auto closing = sent(before + 1);
  EXPECT_EQ(closing.int64("refMsgId"), 126);
  EXPECT_EQ(closing.int64("refEndId"), 120);
  EXPECT_EQ(shownIds(kHome).back(), 121);

  // A load-more of 12: the page cache still holds 120 .. 111 from the first
  // refresh and serves them; only the two older messages are asked for.
  server_.enqueue(CommandReply::answer(pageAnswer({110, 109})));
  ASSERT_TRUE(service()->getMoreDataV2(12, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(recorder_->events, 5));
  EXPECT_EQ(recorder_->events.at(4), "more 1 0 2");
  ASSERT_EQ(server_.commandCount(), before + 3);
  auto rest = sent(before + 2);
  EXPECT_EQ(rest.int32("pageSize"), 2);
  EXPECT_EQ(rest.int64("refMsgId"), 111);
  EXPECT_EQ(rest.int32("refTime"), timeOf(111));
  const Ids afterRest = shownIds(kHome);
  ASSERT_EQ(afterRest.size(), 27u);
  EXPECT_EQ((Ids(afterRest.end() - 12, afterRest.end())),
            (Ids{120, 119, 118, 117, 116, 115, 114, 113, 112, 111, 110, 109}));

  // A just-posted message goes on top; the delegate hears the row height.
  auto posted = std::make_shared<NRDataMsgRecord>();
  posted->setMsgId(900);
  posted->setTime(timeOf(200));
  posted->setIsForged(1);
  posted->setContent(std::string("just posted"));
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(posted));
  ASSERT_EQ(recorder_->events.size(), 6u);
  EXPECT_EQ(recorder_->events.at(5).rfind("reload ", 0), 0u);
  EXPECT_GT(std::stoi(recorder_->events.at(5).substr(7)), 0);
  EXPECT_EQ(shownIds(kHome).front(), 900);
  EXPECT_EQ(service()->getDataMsgRecordByIndexV2(0, kHome, std::nullopt), posted);

  // The next refresh looks past the placeholder to the newest server message.
  server_.enqueue(CommandReply::answer(pageAnswer({})));
  const std::size_t beforeThird = server_.commandCount();
  ASSERT_TRUE(service()->refreshDataV2(5, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(recorder_->events, 7));
  EXPECT_EQ(recorder_->events.at(6), "refresh 1 0 0");
  EXPECT_EQ(sent(beforeThird).int64("refEndId"), 135);
}

}  // namespace
}  // namespace timeline_test
