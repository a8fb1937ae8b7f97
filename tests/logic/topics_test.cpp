// Topic message lists end to end: one list per topic and screen, paged
// with "getTopicMsgList" and the server's page reference against the
// loopback command server, and every way a page can fail.

#include <gtest/gtest.h>

#include "ListsTestSupport.h"
#include "logic/NRKeepTopicManager.h"
#include "logic/NRTimeLineMessageEngine.h"

namespace lists_test {
namespace {

class TopicListTest : public ListsTest {};

TEST_F(TopicListTest, TheSameTopicOnTwoScreensKeepsTwoLists) {
  auto topicPage = std::make_shared<TopicRecorder>();
  auto subscriptions = std::make_shared<TopicRecorder>();
  // Equal names in different string objects.
  const NROptString nameOnTopicPage = std::string("abc");
  const NROptString nameOnSubscriptions = std::string("abc");
  service()->topicMsgListManagerAddDelegate(topicPage, nameOnTopicPage);
  service()->topicMsgListManagerAddDelegate(subscriptions, nameOnSubscriptions);

  server_.setCommandHandler("getTopicMsgList", [](const CommandRecord& r) {
    const auto size = r.body ? r.body->int32("pageSize").value_or(0) : 0;
    return CommandReply::answer(size == 30 ? topicAnswer({31, 32}, true, "ref-a") : topicAnswer({41}, false, "ref-b"));
  });
  service()->topicMsgListViewManagerRefreshData(30, nameOnTopicPage, topicPage->context());
  ASSERT_TRUE(waitForEvents(topicPage->events, 1));
  service()->topicMsgListViewManagerRefreshData(20, nameOnSubscriptions, subscriptions->context());
  ASSERT_TRUE(waitForEvents(subscriptions->events, 1));

  EXPECT_EQ(topicPage->events, (std::vector<std::string>{"refresh 1"}));
  EXPECT_EQ(subscriptions->events, (std::vector<std::string>{"refresh 0"}));
  EXPECT_EQ(idsOf(service()->topicMsgListViewManagerGetDataSource(nameOnTopicPage, topicPage->context())),
            (std::vector<std::int64_t>{31, 32}));
  EXPECT_EQ(idsOf(service()->topicMsgListViewManagerGetDataSource(nameOnSubscriptions, subscriptions->context())),
            (std::vector<std::int64_t>{41}));
  EXPECT_EQ(NRTopicMsgListViewManager::registeredManagerCount(), 2u);
  EXPECT_EQ(NRTopicMsgListViewManager::keyFor(nameOnTopicPage, NRContextNumber::make(1234)), "1234abc");

  ASSERT_EQ(commandName(0), "getTopicMsgList");
  const auto body = commandBody(0);
  EXPECT_FALSE(body.has("topicId"));  // the unset value: named by its name alone
  EXPECT_EQ(body.string("topicName"), "abc");
  EXPECT_EQ(body.int8("navigation"), 0);
  EXPECT_EQ(body.int32("pageSize"), 30);
  EXPECT_EQ(text(body.bytes("pageRef")), "<none>");
}

TEST_F(TopicListTest, PagesFollowTheServersPageReference) {
  auto screen = std::make_shared<TopicRecorder>();
  const NROptString topic = std::string("paging");
  service()->topicMsgListManagerAddDelegate(screen, topic);

  server_.enqueue(CommandReply::answer(topicAnswer({9, 8}, true, "after-8", true)));
  service()->topicMsgListViewManagerRefreshData(30, topic, screen->context());
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_TRUE(service()->topicMsgListViewManagerIsKept(topic, screen->context()));

  server_.enqueue(CommandReply::answer(topicAnswer({7, 6}, true, "after-6", false)));
  service()->topicMsgListViewManagerGetMoreData(topic, screen->context());
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  EXPECT_EQ(screen->events.back(), "load 1");
  EXPECT_EQ(commandBody(1).int8("navigation"), 1);
  EXPECT_EQ(text(commandBody(1).bytes("pageRef")), "after-8");
  EXPECT_FALSE(service()->topicMsgListViewManagerIsKept(topic, screen->context()));
  EXPECT_EQ(idsOf(service()->topicMsgListViewManagerGetDataSource(topic, screen->context())),
            (std::vector<std::int64_t>{9, 8, 7, 6}));

  // An empty first page keeps what is shown and still reports its has-more.
  server_.enqueue(CommandReply::answer(topicAnswer({}, false, "fresh")));
  service()->topicMsgListViewManagerRefreshData(30, topic, screen->context());
  ASSERT_TRUE(waitForEvents(screen->events, 3));
  EXPECT_EQ(screen->events.back(), "refresh 0");
  EXPECT_EQ(commandBody(2).int8("navigation"), 0);
  EXPECT_EQ(text(commandBody(2).bytes("pageRef")), "<none>");  // a refresh sends no reference
  EXPECT_EQ(idsOf(service()->topicMsgListViewManagerGetDataSource(topic, screen->context())),
            (std::vector<std::int64_t>{9, 8, 7, 6}));

  // The screen leaves and comes back: the same list.
  service()->topicMsgListManagerRemoveDelegate(screen, topic);
  service()->topicMsgListManagerAddDelegate(screen, topic);
  EXPECT_EQ(idsOf(service()->topicMsgListViewManagerGetDataSource(topic, screen->context())),
            (std::vector<std::int64_t>{9, 8, 7, 6}));
}

// The user's own new post that names the topic leads the topic's list at
// once on every screen that shows it; other posts leave the list alone.
TEST_F(TopicListTest, AnOwnNewPostAboutTheTopicLeadsItsList) {
  auto screen = std::make_shared<TopicRecorder>();
  const NROptString topic = std::string("周末去哪儿");
  service()->topicMsgListManagerAddDelegate(screen, topic);
  server_.enqueue(CommandReply::answer(topicAnswer({31, 32}, true, "r")));
  service()->topicMsgListViewManagerRefreshData(30, topic, screen->context());
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  screen->events.clear();

  auto sent = [](std::int64_t id, const std::string& content) {
    auto record = std::make_shared<NRDataMsgRecord>();
    record->setMsgId(id);
    record->setContent(content);
    record->setIsForged(true);
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(record));
  };
  sent(90, "去公园 #周末去哪儿# 好");
  EXPECT_EQ(screen->events, (std::vector<std::string>{"refresh 1"}));
  sent(90, "去公园 #周末去哪儿# 好");        // told twice: listed once
  sent(91, "无关的话");                     // no topic
  sent(92, "#周末去哪儿吧# 另一个话题");      // another topic that starts alike
  sent(93, "周末去哪儿");                   // the words without the marks
  EXPECT_EQ(screen->events.size(), 1u);
  EXPECT_EQ(idsOf(service()->topicMsgListViewManagerGetDataSource(topic, screen->context())),
            (std::vector<std::int64_t>{90, 31, 32}));
}

// A keep or let-go of the topic reaches every list of it at once: an own
// post that leads the list then shows the topic as it stands, not as the
// last page said.
TEST_F(TopicListTest, AKeptTopicStaysKeptOnItsListsUntilTheNextPage) {
  NRKeepTopicManager::setSharedManager(nullptr);
  auto screen = std::make_shared<TopicRecorder>();
  auto other = std::make_shared<TopicRecorder>();
  const NROptString topic = std::string("周末去哪儿");
  const NROptString otherTopic = std::string("别的话题");
  service()->topicMsgListManagerAddDelegate(screen, topic);
  service()->topicMsgListManagerAddDelegate(other, otherTopic);
  server_.enqueue(CommandReply::answer(topicAnswer({31}, false, "r", false)));
  service()->topicMsgListViewManagerRefreshData(30, topic, screen->context());
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  ASSERT_FALSE(service()->topicMsgListViewManagerIsKept(topic, screen->context()));
  // The same topic on a second screen (a list never loaded) and another topic.
  const auto secondList = NRTopicMsgListViewManager::shareManagerWithTopicName(topic, NRContextNumber::make(4321));

  struct Step {
    std::uint8_t keepType;
    bool kept;
  };
  for (const Step& step : {Step{0, true}, Step{1, false}}) {
    SCOPED_TRACE(static_cast<int>(step.keepType));
    server_.enqueue(CommandReply::answer(AnswerPacket()));
    const std::size_t commands = server_.commandCount();
    service()->keepTopicManagerAddOrRemoveWithTopicId(5, *topic, step.keepType, screen->context());
    ASSERT_TRUE(server_.waitForCommands(commands + 1));
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(service()->topicMsgListViewManagerIsKept(topic, screen->context()), step.kept);
    EXPECT_EQ(secondList->topicMsgListViewManagerIsKept(), step.kept);
    EXPECT_FALSE(service()->topicMsgListViewManagerIsKept(otherTopic, other->context()));

    // An own post about the topic leads the list; the kept state stands.
    auto record = std::make_shared<NRDataMsgRecord>();
    record->setMsgId(90 + step.keepType);
    record->setContent("去公园 #周末去哪儿# 好");
    const std::size_t before = screen->events.size();
    pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(record));
    EXPECT_EQ(screen->events.size(), before + 1);
    EXPECT_EQ(service()->topicMsgListViewManagerIsKept(topic, screen->context()), step.kept);
  }
  // A refused keep changes nothing.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-6)));
  const std::size_t commands = server_.commandCount();
  service()->keepTopicManagerAddOrRemoveWithTopicId(5, *topic, 0, screen->context());
  ASSERT_TRUE(server_.waitForCommands(commands + 1));
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_FALSE(service()->topicMsgListViewManagerIsKept(topic, screen->context()));
  NRKeepTopicManager::setSharedManager(nullptr);
}

TEST_F(TopicListTest, OnlyTheScreenThatAskedHearsTheAnswer) {
  auto asking = std::make_shared<TopicRecorder>();
  auto other = std::make_shared<TopicRecorder>();
  const NROptString topic = std::string("shared");
  auto list = NRTopicMsgListViewManager::shareManagerWithTopicName(topic, asking->context());
  list->addDelegate(asking);
  list->addDelegate(other);
  server_.enqueue(CommandReply::answer(topicAnswer({1}, false, "r")));
  service()->topicMsgListViewManagerRefreshData(30, topic, asking->context());
  ASSERT_TRUE(waitForEvents(asking->events, 1));
  EXPECT_EQ(asking->events, (std::vector<std::string>{"refresh 0"}));
  EXPECT_TRUE(other->events.empty());
}

// A failed page changes nothing but (for a server result) the kept flag;
// the next page is asked from the last page shown, a failed refresh too.
TEST_F(TopicListTest, AFailedPageEndsInAFailureWithItsCodeAndKeepsTheCursor) {
  for (const auto& c : failureCases(-10005, -10003)) {
    for (const bool refresh : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (refresh ? ", refresh" : ", load-more"));
      NRTopicMsgListViewManager::removeAllManagers();
      auto screen = std::make_shared<TopicRecorder>();
      const NROptString topic = std::string("failing");
      service()->topicMsgListManagerAddDelegate(screen, topic);
      server_.enqueue(CommandReply::answer(topicAnswer({5, 4}, true, "after-4", false)));
      service()->topicMsgListViewManagerRefreshData(30, topic, screen->context());
      ASSERT_TRUE(waitForEvents(screen->events, 1));

      failNext(c, [&] {
        if (refresh)
          service()->topicMsgListViewManagerRefreshData(30, topic, screen->context());
        else
          service()->topicMsgListViewManagerGetMoreData(topic, screen->context());
      });
      ASSERT_TRUE(waitForEvents(screen->events, 2));
      EXPECT_EQ(screen->events.back(), std::string(refresh ? "refresh" : "load") + " failed " + std::to_string(c.code));
      const auto list = NRTopicMsgListViewManager::shareManagerWithTopicName(topic, screen->context());
      EXPECT_EQ(idsOf(list->topicMsgListViewManagerGetDataSource()), (std::vector<std::int64_t>{5, 4}));
      EXPECT_TRUE(list->hasMore());
      EXPECT_EQ(text(list->refData()), "after-4");
      EXPECT_EQ(list->requestsInFlight(), 0u);

      answerFromQueue();
      server_.enqueue(CommandReply::answer(topicAnswer({3}, false, "end")));
      service()->topicMsgListViewManagerGetMoreData(topic, screen->context());
      ASSERT_TRUE(waitForEvents(screen->events, 3));
      EXPECT_EQ(screen->events.back(), "load 0");
      EXPECT_EQ(text(commandBody(server_.commandCount() - 1).bytes("pageRef")), "after-4");
      EXPECT_EQ(idsOf(list->topicMsgListViewManagerGetDataSource()), (std::vector<std::int64_t>{5, 4, 3}));
    }
  }
}

}  // namespace
}  // namespace lists_test
