// Kept topics against the loopback command server with the real store: a
// first page and at most two further ones by the last topic's time and id,
// repeats and topics without text dropped, list and total stored; failures
// told with their codes, the page position unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRSubscribeManager.h"
#include "wire/PlaceStructs.h"

namespace lists_test {
namespace {

using Events = std::vector<std::string>;

// Writes each callback down as a short text in arrival order, so a test can compare the whole
// sequence, including that the total is reported before the page.
class SubscribeEvents : public NRSubscribeManagerReportDelegate {
 public:
  void subscribeManagerDidFailedLoadTopicList(std::int32_t code) override {
    events.push_back("failed " + std::to_string(code));
  }
  void subscribeManagerDidLoadNextPageWithCount(std::int32_t count) override {
    events.push_back("next " + std::to_string(count));
  }
  void subscribeManagerDidLoadHomePageWithCount(std::int32_t count) override {
    events.push_back("home " + std::to_string(count));
  }
  void subscribeManagerDidUpdateTotalTopicCount(std::int32_t total) override {
    events.push_back("total " + std::to_string(total));
  }
  Events events;
};

// Topics with the given ids; an id in `blank` has no text. Each topic's
// time is its id plus 1000.
AnswerPacket keptTopics(const std::vector<std::int64_t>& ids, std::int32_t total,
                        const std::vector<std::int64_t>& blank = {}) {
  AnswerPacket answer;
  std::vector<brisel::Topic> topics;
  for (auto id : ids) {
    brisel::Topic t;
    t.topicId = id;
    t.text = std::find(blank.begin(), blank.end(), id) != blank.end() ? "" : "topic " + std::to_string(id);
    // Id 3 gets time 1003, which lets a test tell from refTime and refTopicId which topic a page
    // request started from.
    t.time = static_cast<std::int32_t>(id + 1000);
    topics.push_back(t);
  }
  handler_test::putList(answer, "topicList", topics);
  // The total is set apart from the number of topics in the answer, so a short page can still
  // claim that more exist.
  answer.body().set("total", total);
  return answer;
}

// Keeps the list's order, so comparing the result checks sorting and repeats as well as
// membership.
std::vector<std::int64_t> topicIdsInSubscribeTest(const NRKeptTopicList& list) {
  std::vector<std::int64_t> ids;
  for (const auto& t : list) ids.push_back(t->topicId());
  return ids;
}

class SubscribeTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    // The reset has to come before the delegate is added: the screen registers with the current
    // shared manager and would be lost with a replaced one.
    NRSubscribeManager::setSharedManager(nullptr);
    screen_ = std::make_shared<SubscribeEvents>();
    service()->subscribeManagerAddDelegate(screen_);
  }
  void TearDown() override {
    ListsTest::TearDown();
    NRSubscribeManager::setSharedManager(nullptr);
  }
  // Leaves topics 1 to 3 listed out of a total of 9, one more command recorded and the events
  // emptied, so callers wait only for what their own step causes.
  void firstPage() {
    server_.enqueue(CommandReply::answer(keptTopics({1, 2, 3}, 9)));
    service()->subscribeManagerLoadHomePage();
    ASSERT_TRUE(waitForEvents(screen_->events, 2));
    ASSERT_EQ(screen_->events, (Events{"total 9", "home 3"}));
    screen_->events.clear();
  }
  std::shared_ptr<SubscribeEvents> screen_;
};

TEST_F(SubscribeTest, KeptTopicsArePagedTwiceAfterTheFirstPageAndStored) {
  firstPage();
  EXPECT_EQ(commandName(0), "getKeptTopicList");
  EXPECT_EQ(commandBody(0).int32("pageSize"), 50);
  EXPECT_EQ(commandBody(0).int8("navigation"), 0);
  EXPECT_TRUE(service()->subscribeManagerHasMoreToLoad());

  // A further page repeating a listed topic: its count, the new one added.
  server_.enqueue(CommandReply::answer(keptTopics({3, 4, 5}, 9)));
  service()->subscribeManagerLoadNextPage();
  ASSERT_TRUE(waitForEvents(screen_->events, 2));
  // The count is what the answer carried, 3, although topic 3 was already listed and only 4 and 5
  // are new.
  EXPECT_EQ(screen_->events, (Events{"total 9", "next 3"}));
  EXPECT_EQ(commandBody(1).int8("navigation"), 1);
  // The first page ended with topic 3, so its time 3 + 1000 and its id mark where the next page
  // begins.
  EXPECT_EQ(commandBody(1).int32("refTime"), 1003);
  EXPECT_EQ(commandBody(1).int64("refTopicId"), 3);

  // The second further page; a topic without text is dropped everywhere.
  server_.enqueue(CommandReply::answer(keptTopics({6, 7}, 9, {7})));
  service()->subscribeManagerLoadNextPage();
  // The events were not cleared after the previous page, so its two are still there and this page
  // brings them to four.
  ASSERT_TRUE(waitForEvents(screen_->events, 4));
  EXPECT_EQ(commandBody(2).int8("navigation"), 2);
  EXPECT_EQ(commandBody(2).int64("refTopicId"), 5);
  const std::vector<std::int64_t> expected{1, 2, 3, 4, 5, 6};
  // Topic 3 appears once despite being sent twice, and 7 is missing because its text was blank.
  EXPECT_EQ(topicIdsInSubscribeTest(service()->subscribeManagerGetTopicList()), expected);

  // The server still has more, but no third further page is asked for.
  EXPECT_FALSE(service()->subscribeManagerHasMoreToLoad());
  // Six topics are listed against a total of 9, so it is the limit of two further pages that stops
  // this call, not the total.
  service()->subscribeManagerLoadNextPage();
  EXPECT_EQ(server_.commandCount(), 3u);

  // The store holds the merged list of all pages, not just the last answer.
  EXPECT_EQ(topicIdsInSubscribeTest(caches()->loadKeptTopic()), expected);
  EXPECT_EQ(NRConfig::sharedInstance()->amountOfKeptTopic(), 9);

  // A new first page starts over and replaces the list.
  server_.enqueue(CommandReply::answer(keptTopics({8}, 1)));
  // Without this the four old events would satisfy the wait below before the new answer arrived.
  screen_->events.clear();
  service()->subscribeManagerLoadHomePage();
  ASSERT_TRUE(waitForEvents(screen_->events, 2));
  EXPECT_EQ(commandBody(3).int64("refTopicId"), 0);
  EXPECT_EQ(topicIdsInSubscribeTest(service()->subscribeManagerGetTopicList()), (std::vector<std::int64_t>{8}));
  // One topic is listed and the total is 1, so here the total itself ends the paging.
  EXPECT_FALSE(service()->subscribeManagerHasMoreToLoad());
  EXPECT_EQ(topicIdsInSubscribeTest(caches()->loadKeptTopic()), (std::vector<std::int64_t>{8}));
}

TEST_F(SubscribeTest, AFailedPageIsToldWithItsCodeAndAskedAgainFromTheSamePlace) {
  for (const auto& c : failureCases(-10005, -10003)) {
    SCOPED_TRACE(c.name);
    // Each failure case starts with a fresh manager, and the screen must be added again because
    // its registration went with the old one.
    NRSubscribeManager::setSharedManager(nullptr);
    screen_->events.clear();
    service()->subscribeManagerAddDelegate(screen_);
    answerFromQueue();
    firstPage();
    failNext(c, [] { service()->subscribeManagerLoadNextPage(); });
    ASSERT_TRUE(waitForEvents(screen_->events, 1));
    EXPECT_EQ(screen_->events, (Events{"failed " + std::to_string(c.code)}));
    // The position moves only when a page succeeds: it stays 0 after the failure, so the retry
    // below sends navigation 1 and topic 3 again.
    EXPECT_EQ(NRSubscribeManager::shareManager()->pageNav(), 0);
    EXPECT_EQ(topicIdsInSubscribeTest(service()->subscribeManagerGetTopicList()), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(topicIdsInSubscribeTest(caches()->loadKeptTopic()), (std::vector<std::int64_t>{1, 2, 3}));

    answerFromQueue();
    screen_->events.clear();
    // Commands pile up over the cases, so the count taken here is the index of the retry's
    // command, however many were sent before it.
    const std::size_t before = server_.commandCount();
    server_.enqueue(CommandReply::answer(keptTopics({4}, 9)));
    service()->subscribeManagerLoadNextPage();
    ASSERT_TRUE(waitForEvents(screen_->events, 2));
    EXPECT_EQ(commandBody(before).int8("navigation"), 1);
    EXPECT_EQ(commandBody(before).int64("refTopicId"), 3);
    EXPECT_EQ(topicIdsInSubscribeTest(service()->subscribeManagerGetTopicList()), (std::vector<std::int64_t>{1, 2, 3, 4}));
  }
}

TEST_F(SubscribeTest, CleanupForgetsTheListAndTheReplyInFlight) {
  firstPage();
  // The request reaches the server but gets no answer, so the load is still open when the cleanup
  // runs.
  server_.setHandler([](const CommandRecord&) { return CommandReply::stalled(); });
  service()->subscribeManagerLoadNextPage();
  ASSERT_TRUE(server_.waitForCommands(2));
  NRSubscribeManager::shareManager()->subscribeManagerCleanup();
  answerFromQueue();
  // The condition is never true, so the main loop runs for the full 100 milliseconds and a late
  // callback would show up in the events.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(screen_->events.empty());
  EXPECT_TRUE(service()->subscribeManagerGetTopicList().empty());
  // After cleanup the position is -1, distinct from the 0 that a loaded first page leaves.
  EXPECT_EQ(NRSubscribeManager::shareManager()->pageNav(), -1);
  EXPECT_EQ(NRSubscribeManager::shareManager()->totalTopicCount(), -1);
}

TEST_F(SubscribeTest, TypedTopicsAreKeptInTheStore) {
  // Percent signs, both kinds of quotes and a semicolon would change or break a statement built by
  // pasting text together; they must come back exactly as typed.
  const std::vector<std::string> typed{"100% \"real\"", "it's; DROP TABLE x"};
  service()->updateUserInputTopics(typed);
  EXPECT_EQ(service()->loadUserInputTopics(), typed);
}

}  // namespace
}  // namespace lists_test
