// Favourite messages against the loopback command server: the first page
// with its total, next pages by the server's references with repeats
// dropped, and failures told with their codes, the references unchanged;
// topics kept and un-kept, told only to the screen that asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "logic/NRCollectionManager.h"
#include "logic/NRKeepTopicManager.h"
#include "logic/NRSubscribeManager.h"

namespace lists_test {
namespace {

using Events = std::vector<std::string>;

// Keeps the callbacks as text in order of arrival. The two failure callbacks get different words,
// so a failed next page cannot pass for a failed first page.
class FavouriteEvents : public NRCollectionManagerReportDelegate {
 public:
  void collectManagerDidLoadTotalCount(std::int32_t total) override { events.push_back("total " + std::to_string(total)); }
  void collectManagerDidLoadHomePageData(bool more) override { events.push_back("home " + std::to_string(more)); }
  void collectManagerDidLoadNextPageData(bool more) override { events.push_back("next " + std::to_string(more)); }
  void collectManagerDidFailedLoadHomePageData(std::int32_t code) override {
    events.push_back("home failed " + std::to_string(code));
  }
  void collectManagerDidFailedLoadNextPageData(std::int32_t code) override {
    events.push_back("next failed " + std::to_string(code));
  }
  Events events;
};

// Builds one page of favourites with the references for the page after it. The tests pass
// reference times near 1'600'000'000 while the messages lie near 1'700'000'000, so a request that
// took its time from a message instead of the server's reference would be noticed.
AnswerPacket keptPage(const std::vector<std::int64_t>& ids, bool hasNext, std::int32_t total, std::int64_t referTime,
                      std::int32_t referAmount) {
  AnswerPacket answer;
  std::vector<brisel::Msg> msgs;
  for (std::size_t i = 0; i < ids.size(); ++i) msgs.push_back(wireMsg(ids[i], 1'700'000'000 - static_cast<int>(i)));
  handler_test::putList(answer, "msgList", msgs);
  handler_test::putList(answer, "refAccList", std::vector<brisel::SimpleAccount>{handler_test::wireAccount("bob", "Bob")});
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  answer.body().set("tNum", total);
  answer.body().set("nextReferTime", referTime);
  answer.body().set("nextReferAmount", referAmount);
  return answer;
}

class CollectionTest : public ListsTest {
 protected:
  // The manager is dropped before the delegate is added; in the other order the screen would be
  // registered with the discarded manager and hear nothing.
  void SetUp() override {
    ListsTest::SetUp();
    NRCollectionManager::setSharedManager(nullptr);
    screen_ = std::make_shared<FavouriteEvents>();
    service()->collectManagerAddDelegate(screen_);
  }
  void TearDown() override {
    ListsTest::TearDown();
    NRCollectionManager::setSharedManager(nullptr);
  }
  // Brings the manager to a known state for the paging tests: 50 and 49 held, total 3, more to
  // come, references 1'600'000'100 and 2. The events are cleared at the end so that callers count
  // from zero.
  void firstPage() {
    server_.enqueue(CommandReply::answer(keptPage({50, 49}, true, 3, 1'600'000'100, 2)));
    // A count of -1 means that nothing has been loaded yet, unlike 0 for an empty list. The same
    // call starts the first page, so the answer has to be queued before it.
    EXPECT_EQ(service()->collectManagerGetNumberOfCollectMsgCount(), -1);
    ASSERT_TRUE(waitForEvents(screen_->events, 2));
    ASSERT_EQ(screen_->events, (Events{"total 3", "home 1"}));
    screen_->events.clear();
  }
  std::shared_ptr<FavouriteEvents> screen_;
};

TEST_F(CollectionTest, FavouritesArePagedByTheServersReferencesWithoutRepeats) {
  firstPage();
  EXPECT_EQ(commandName(0), "getKeptMsg");
  EXPECT_EQ(commandBody(0).int32("pNav"), 0);
  EXPECT_EQ(commandBody(0).int32("pSize"), 10);
  EXPECT_EQ(service()->collectManagerGetNumberOfCollectMsgCount(), 3);

  // Message 49 comes a second time, as the last of the first page and the first of this one. The
  // list must show it once: 50, 49, 48.
  server_.enqueue(CommandReply::answer(keptPage({49, 48}, false, 3, 1'600'000'000, 3)));
  service()->collectManagerRequestNextPageData();
  ASSERT_TRUE(waitForEvents(screen_->events, 1));
  const auto next = commandBody(1);
  EXPECT_EQ(next.int32("pNav"), 1);
  // The id is that of the last message held, while the time and the amount are the values the
  // first answer gave as nextReferTime and nextReferAmount.
  EXPECT_EQ(next.int64("refMId"), 49);
  EXPECT_EQ(next.int32("refTime"), 1'600'000'100);
  EXPECT_EQ(next.int32("refAmount"), 2);
  EXPECT_EQ(screen_->events, (Events{"next 0"}));
  EXPECT_EQ(idsOf(service()->collectManagerGetCollectsList()), (std::vector<std::int64_t>{50, 49, 48}));

  // No further page is asked once the server said there is none.
  service()->collectManagerRequestNextPageData();
  // Still the first page and one next page: the answer with hasNext 0 stops the third request
  // before it is sent.
  EXPECT_EQ(server_.commandCount(), 2u);
}

TEST_F(CollectionTest, AFailedNextPageIsToldWithItsCodeAndAskedAgainFromTheSamePlace) {
  for (const auto& c : failureCases(-10005, -10003)) {
    SCOPED_TRACE(c.name);
    // Each case needs a new manager, since firstPage expects the count of -1 that a manager gives
    // before loading. The screen must then be added again, as its registration went with the old
    // one.
    NRCollectionManager::setSharedManager(nullptr);
    screen_->events.clear();
    service()->collectManagerAddDelegate(screen_);
    answerFromQueue();
    firstPage();
    failNext(c, [] { service()->collectManagerRequestNextPageData(); });
    ASSERT_TRUE(waitForEvents(screen_->events, 1));
    EXPECT_EQ(screen_->events, (Events{"next failed " + std::to_string(c.code)}));
    // The failure must leave the reference at 49, and the list at two messages, for the retry to
    // continue from there.
    EXPECT_EQ(NRCollectionManager::shareManager()->refMId(), 49);
    EXPECT_EQ(service()->collectManagerGetCollectsList().size(), 2u);

    answerFromQueue();
    screen_->events.clear();
    const std::size_t before = server_.commandCount();
    server_.enqueue(CommandReply::answer(keptPage({48}, false, 3, 1'600'000'000, 3)));
    service()->collectManagerRequestNextPageData();
    ASSERT_TRUE(waitForEvents(screen_->events, 1));
    EXPECT_EQ(commandBody(before).int64("refMId"), 49);
    // The amount is still 2 from the first page; the failed request neither advanced nor cleared
    // it.
    EXPECT_EQ(commandBody(before).int32("refAmount"), 2);
    EXPECT_EQ(idsOf(service()->collectManagerGetCollectsList()), (std::vector<std::int64_t>{50, 49, 48}));
  }
}

// A first page is what the service keeps now: a message deleted by its
// author leaves the list at the next first page, the last one too.
TEST_F(CollectionTest, AFirstPageReplacesTheListAlsoWhenItIsEmpty) {
  firstPage();
  // Message 50 is absent from this answer. If the page were merged into the list, 50 would remain
  // beside 49.
  server_.enqueue(CommandReply::answer(keptPage({49}, false, 1, 1'600'000'000, 1)));
  service()->collectManagerRequestHomePageData();
  ASSERT_TRUE(waitForEvents(screen_->events, 2));
  EXPECT_EQ(idsOf(service()->collectManagerGetCollectsList()), (std::vector<std::int64_t>{49}));

  screen_->events.clear();
  server_.enqueue(CommandReply::answer(keptPage({}, false, 0, 0, 0)));
  service()->collectManagerRequestHomePageData();
  // An empty first page is a success and makes the same two events as a full one.
  ASSERT_TRUE(waitForEvents(screen_->events, 2));
  EXPECT_EQ(screen_->events, (Events{"total 0", "home 0"}));
  EXPECT_TRUE(service()->collectManagerGetCollectsList().empty());
  // With no message left the reference goes back to 0, so it does not point at a message that is
  // gone.
  EXPECT_EQ(NRCollectionManager::shareManager()->refMId(), 0);
}

class KeepEvents : public NRKeepTopicManagerDelegate {
 public:
  void keepTopicManagerOperationFailed(std::int32_t code) override { events.push_back("failed " + std::to_string(code)); }
  void keepTopicManagerOperationSucceed(const std::string& name, std::uint64_t id) override {
    events.push_back("done " + name + " " + std::to_string(id));
  }
  // A number derived from this very object. Passed along with a request, it lets the outcome be
  // matched to the screen that asked, though both screens are registered.
  NRContextNumberRef context() const { return NRContextNumber::make(NRContextNumber::identityOf(this)); }
  Events events;
};

TEST_F(CollectionTest, AKeptTopicIsToldOnlyToTheScreenThatAsked) {
  // The fixture resets just the favourites manager, so this test clears the topic manager itself,
  // before and after.
  NRKeepTopicManager::setSharedManager(nullptr);
  auto asking = std::make_shared<KeepEvents>();
  auto other = std::make_shared<KeepEvents>();
  service()->keepTopicManagerSetDelegate(asking);
  service()->keepTopicManagerSetDelegate(other);
  // The percent sign, quotes and space would be altered by careless formatting or escaping. The
  // name must reach both the server and the delegate unchanged.
  const std::string name = "100% \"real\"";

  // An answer with no return code set counts as success.
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  service()->keepTopicManagerAddOrRemoveWithTopicId(77, name, 0, asking->context());
  ASSERT_TRUE(waitForEvents(asking->events, 1));
  EXPECT_EQ(commandName(0), "keepTopic");
  EXPECT_EQ(commandBody(0).string("topicName"), name);
  EXPECT_EQ(commandBody(0).int64("topicId"), 77);
  EXPECT_EQ(commandBody(0).int8("keepType"), 0);

  // A code sent by the server is handed on as it is, here -6. The dropped reply further down has
  // no server code and is told as -10003.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-6)));
  service()->keepTopicManagerAddOrRemoveWithTopicId(77, name, 1, asking->context());
  ASSERT_TRUE(waitForEvents(asking->events, 2));
  EXPECT_EQ(commandBody(1).int8("keepType"), 1);

  server_.setHandler([](const CommandRecord&) { return CommandReply::dropped(); });
  service()->keepTopicManagerAddOrRemoveWithTopicId(77, name, 1, asking->context());
  ASSERT_TRUE(waitForEvents(asking->events, 3));
  answerFromQueue();

  EXPECT_EQ(asking->events, (Events{"done " + name + " 77", "failed -6", "failed -10003"}));
  EXPECT_TRUE(other->events.empty());
  NRKeepTopicManager::setSharedManager(nullptr);
}

// A topic let go by another client of the account: letting it go here is
// answered "nothing to remove", which is done (the kept list drops it); a keep
// so answered (no such topic) fails.
TEST_F(CollectionTest, LettingGoOfATopicNoLongerKeptIsDone) {
  NRKeepTopicManager::setSharedManager(nullptr);
  // Setting the shared manager returns the one before it, which is put back at the end. Starting
  // with none means the single topic counted below comes from this test's own keep.
  const auto previousSubscribe = NRSubscribeManager::setSharedManager(nullptr);
  auto asking = std::make_shared<KeepEvents>();
  service()->keepTopicManagerSetDelegate(asking);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  service()->keepTopicManagerAddOrRemoveWithTopicId(77, "读书笔记", 0, asking->context());
  ASSERT_TRUE(waitForEvents(asking->events, 1));
  // A successful keep puts the topic into the subscription list without a separate load; the
  // removal below relies on it being there.
  ASSERT_EQ(service()->subscribeManagerGetTopicList().size(), 1u);

  server_.enqueue(CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove)));
  service()->keepTopicManagerAddOrRemoveWithTopicId(77, "读书笔记", 1, asking->context());
  ASSERT_TRUE(waitForEvents(asking->events, 2));
  EXPECT_TRUE(service()->subscribeManagerGetTopicList().empty());

  // The same return code as before, now for type 0, which keeps a topic, where type 1 lets it go.
  // The request type decides the result: done for 77, failed with -404 for 78.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove)));
  service()->keepTopicManagerAddOrRemoveWithTopicId(78, "无此话题", 0, asking->context());
  ASSERT_TRUE(waitForEvents(asking->events, 3));
  EXPECT_EQ(asking->events, (Events{"done 读书笔记 77", "done 读书笔记 77", "failed -404"}));
  NRKeepTopicManager::setSharedManager(nullptr);
  NRSubscribeManager::setSharedManager(previousSubscribe);
}

}  // namespace
}  // namespace lists_test
