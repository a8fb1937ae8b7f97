// The picture albums against the loopback command server, through the logic
// facade: a topic's picture messages and an account's topics with pictures,
// paged for every screen registered under one service name, with the page
// position moving only when a page arrived, failures and cancel-all each
// ending in one report, and the server running dry on topics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "foundation/GroupRecords.h"
#include "logic/NREngineInfo.h"
#include "logic/NRManagerConfig.h"
#include "logic/NRTopicPicKey.h"
#include "logic/NRTopicPicListEngine.h"
#include "logic/NRTopicPicListManager.h"
#include "logic/NRTopicPicsEngine.h"
#include "logic/NRTopicPicsManager.h"
#include "wire/AccountStructs.h"
#include "wire/PlaceStructs.h"

namespace lists_test {
namespace {

using Events = std::vector<std::string>;

// One album screen: hears both lists.
class AlbumScreen : public pf::core::Object,
                    public NRTopicPicListManagerDelegate,
                    public NRTopicPicsManagerDelegate {
 public:
  void topicPicListManagerDidFailedLoadListWithErrCode(std::int32_t code, bool isRefresh,
                                                      const std::string& name) override {
    events.push_back("failed " + std::to_string(code) + " " + std::to_string(isRefresh) + " " + name);
  }
  void topicPicListManagerDidLoadMsgListWithContext(const std::string& name) override {
    events.push_back("load " + name);
  }
  void topicPicListManagerDidRefreshMsgListWithContext(const std::string& name) override {
    events.push_back("refresh " + name);
  }
  void topicPicsManagerDidFailedLoadListWithErrCode(std::int32_t code, bool isRefresh) override {
    events.push_back("failed " + std::to_string(code) + " " + std::to_string(isRefresh));
  }
  void topicPicsManagerDidLoadMsgListWithContext() override { events.push_back("load"); }
  void topicPicsManagerDidRefreshMsgListWithContext() override { events.push_back("refresh"); }
  Events events;
};

brisel::SmpMsg smpMsg(std::int64_t id) {
  brisel::SmpMsg m{};
  m.msgId = id;
  m.time = 1'700'000'000 - static_cast<std::int32_t>(id);
  m.author = "bob";
  m.content = "picture " + std::to_string(id);
  return m;
}

// A page of a topic's picture messages.
AnswerPacket picturesAnswer(const std::vector<std::int64_t>& ids, std::int32_t total) {
  AnswerPacket answer;
  std::vector<brisel::SmpMsg> msgs;
  for (auto id : ids) msgs.push_back(smpMsg(id));
  handler_test::putList(answer, "msgList", msgs);
  brisel::SmpAcc bob{};
  bob.accId = "bob";
  bob.nickName = "Bob";
  bob.faceUrl = "http://face.example/bob";
  handler_test::putList(answer, "accList", std::vector<brisel::SmpAcc>{bob});
  answer.body().set("totolNum", total);
  return answer;
}

// A page of an account's topics with pictures.
AnswerPacket topicsAnswer(const std::vector<std::int64_t>& ids, std::int32_t total) {
  AnswerPacket answer;
  std::vector<brisel::SmpTopic> topics;
  for (auto id : ids) {
    brisel::SmpTopic t{};
    t.topicId = id;
    t.text = "topic " + std::to_string(id);
    t.totalMessage = 3;
    topics.push_back(t);
  }
  if (!topics.empty()) handler_test::putList(answer, "topicList", topics);
  answer.body().set("totolNum", total);
  return answer;
}

std::vector<std::int64_t> pictureIds(const std::optional<NRTopicPicList>& list) {
  std::vector<std::int64_t> ids;
  if (list)
    for (const auto& item : *list) {
      auto record = std::dynamic_pointer_cast<NRDataMsgRecord>(item);
      ids.push_back(record ? record->msgId() : -1);
    }
  return ids;
}

std::vector<std::int64_t> topicIds(const std::optional<NRTopicPicsList>& list) {
  std::vector<std::int64_t> ids;
  if (list)
    for (const auto& item : *list) {
      auto topic = std::dynamic_pointer_cast<NRDataSmpTopic>(item);
      ids.push_back(topic ? topic->topicId() : -1);
    }
  return ids;
}

class TopicPicsTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    NRTopicPicListManager::setSharedManager(nullptr);
    NRTopicPicsManager::setSharedManager(nullptr);
    first_ = std::make_shared<AlbumScreen>();
    second_ = std::make_shared<AlbumScreen>();
    listName_ = service()->topicPicListManagerSreviceName(77, std::string("album"));
  }
  void TearDown() override {
    ListsTest::TearDown();
    NRTopicPicListManager::setSharedManager(nullptr);
    NRTopicPicsManager::setSharedManager(nullptr);
  }

  std::shared_ptr<NRManagerConfig> listConfig(const std::shared_ptr<AlbumScreen>& screen) const {
    return std::make_shared<NRManagerConfig>(listName_, pf::core::Value(std::make_shared<NRTopicPicKey>(77, "bob")),
                                             screen);
  }
  std::shared_ptr<NRManagerConfig> topicsConfig(const std::shared_ptr<AlbumScreen>& screen) const {
    const std::string name = service()->topicPicsManagerSreviceName(std::string("bob"));
    return std::make_shared<NRManagerConfig>(name, pf::core::Value(std::string("bob")), screen);
  }

  // Registers the first screen for the topic's pictures and loads the first
  // page (ids 1 and 2 of 3).
  void firstPicturePage() {
    service()->topicPicListManagerRegisterService(listConfig(first_));
    server_.enqueue(CommandReply::answer(picturesAnswer({1, 2}, 3)));
    service()->topicPicListManagerRefreshData(listName_);
    ASSERT_TRUE(waitForEvents(first_->events, 1));
    ASSERT_EQ(first_->events, (Events{"refresh 77_album"}));
  }

  // Turns the main loop a little, so that a report that should not come
  // would be seen.
  static void settle() { protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100)); }

  std::shared_ptr<AlbumScreen> first_;
  std::shared_ptr<AlbumScreen> second_;
  std::string listName_;
};

// ---- a topic's picture messages ------------------------------------------------------

TEST_F(TopicPicsTest, PicturesOfATopicArePagedForEveryScreenOfTheName) {
  EXPECT_EQ(listName_, "77_album");
  service()->topicPicListManagerRegisterService(listConfig(first_));
  service()->topicPicListManagerRegisterService(listConfig(second_));
  ASSERT_EQ(NRTopicPicListManager::shareInstance()->engineInfoForName(listName_)->userCount(), 2);

  server_.enqueue(CommandReply::answer(picturesAnswer({1, 2}, 3)));
  service()->topicPicListManagerRefreshData(listName_);
  ASSERT_TRUE(waitForEvents(first_->events, 1));
  EXPECT_EQ(commandName(0), "getTopicPicList");
  const auto body = commandBody(0);
  EXPECT_EQ(body.int64("topicId"), 77);
  EXPECT_EQ(body.string("hostId"), "bob");
  EXPECT_EQ(body.int32("pSize"), 30);
  EXPECT_EQ(body.int32("pNo"), 1);
  EXPECT_EQ(first_->events, (Events{"refresh 77_album"}));
  EXPECT_EQ(second_->events, (Events{"refresh 77_album"}));
  EXPECT_EQ(pictureIds(service()->topicPicListManagerGetData(listName_)), (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(service()->topicPicListManagerHasMoreData(listName_));

  // The next page is appended; the list now holds the server's total.
  server_.enqueue(CommandReply::answer(picturesAnswer({3}, 3)));
  service()->topicPicListManagerLoadNextPageData(listName_);
  ASSERT_TRUE(waitForEvents(first_->events, 2));
  EXPECT_EQ(commandBody(1).int32("pNo"), 2);
  EXPECT_EQ(second_->events.back(), "load 77_album");
  EXPECT_EQ(pictureIds(service()->topicPicListManagerGetData(listName_)), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_FALSE(service()->topicPicListManagerHasMoreData(listName_));

  // A refresh replaces the list.
  server_.enqueue(CommandReply::answer(picturesAnswer({9}, 5)));
  service()->topicPicListManagerRefreshData(listName_);
  ASSERT_TRUE(waitForEvents(first_->events, 3));
  EXPECT_EQ(commandBody(2).int32("pNo"), 1);
  EXPECT_EQ(pictureIds(service()->topicPicListManagerGetData(listName_)), (std::vector<std::int64_t>{9}));
  EXPECT_TRUE(service()->topicPicListManagerHasMoreData(listName_));

}

TEST_F(TopicPicsTest, AFailedPageLeavesTheListAndIsAskedAgainFromTheSamePage) {
  for (const auto& c : failureCases(-10005, -10003)) {
    SCOPED_TRACE(c.name);
    first_->events.clear();
    NRTopicPicListManager::setSharedManager(nullptr);
    firstPicturePage();

    failNext(c, [&] { service()->topicPicListManagerLoadNextPageData(listName_); });
    ASSERT_TRUE(waitForEvents(first_->events, 2));
    answerFromQueue();
    EXPECT_EQ(first_->events, (Events{"refresh 77_album", "failed " + std::to_string(c.code) + " 0 77_album"}));
    EXPECT_EQ(pictureIds(service()->topicPicListManagerGetData(listName_)), (std::vector<std::int64_t>{1, 2}));
    EXPECT_TRUE(service()->topicPicListManagerHasMoreData(listName_));

    // The same page is asked for again.
    server_.enqueue(CommandReply::answer(picturesAnswer({3}, 3)));
    service()->topicPicListManagerLoadNextPageData(listName_);
    ASSERT_TRUE(waitForEvents(first_->events, 3));
    EXPECT_EQ(commandBody(server_.commandCount() - 1).int32("pNo"), 2);
    EXPECT_EQ(first_->events.back(), "load 77_album");

    // A failed refresh says so and keeps the list.
    failNext(c, [&] { service()->topicPicListManagerRefreshData(listName_); });
    ASSERT_TRUE(waitForEvents(first_->events, 4));
    answerFromQueue();
    EXPECT_EQ(first_->events.back(), "failed " + std::to_string(c.code) + " 1 77_album");
    EXPECT_EQ(pictureIds(service()->topicPicListManagerGetData(listName_)), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(first_->events.size(), 4u);
  }
}

TEST_F(TopicPicsTest, NextPageBeforeAnyRefreshAsksForTheFirstPage) {
  service()->topicPicListManagerRegisterService(listConfig(first_));
  server_.enqueue(CommandReply::answer(picturesAnswer({1}, 1)));
  service()->topicPicListManagerLoadNextPageData(listName_);
  ASSERT_TRUE(waitForEvents(first_->events, 1));
  EXPECT_EQ(commandBody(0).int32("pNo"), 1);
  EXPECT_EQ(first_->events, (Events{"refresh 77_album"}));
}

TEST_F(TopicPicsTest, ANewRequestReplacesTheOutstandingOneWhichReportsNothing) {
  firstPicturePage();
  server_.enqueue(CommandReply::stalled());
  service()->topicPicListManagerLoadNextPageData(listName_);
  ASSERT_TRUE(server_.waitForCommands(2));
  server_.enqueue(CommandReply::answer(picturesAnswer({5}, 9)));
  service()->topicPicListManagerRefreshData(listName_);
  ASSERT_TRUE(waitForEvents(first_->events, 2));
  server_.release();
  settle();
  EXPECT_EQ(first_->events, (Events{"refresh 77_album", "refresh 77_album"}));
  EXPECT_EQ(pictureIds(service()->topicPicListManagerGetData(listName_)), (std::vector<std::int64_t>{5}));
}

TEST_F(TopicPicsTest, TheLastScreenLeavingDropsTheEngineAndItsRequest) {
  firstPicturePage();
  service()->topicPicListManagerRegisterService(listConfig(second_));
  const std::weak_ptr<NRTopicPicListEngine> engine = NRTopicPicListManager::shareInstance()->engineNamed(listName_);
  ASSERT_FALSE(engine.expired());

  // The first screen leaves: the engine stays, only the second hears.
  service()->topicPicListManagerUnregisterService(listConfig(first_));
  server_.enqueue(CommandReply::answer(picturesAnswer({3}, 3)));
  service()->topicPicListManagerLoadNextPageData(listName_);
  ASSERT_TRUE(waitForEvents(second_->events, 1));
  EXPECT_EQ(second_->events, (Events{"load 77_album"}));
  EXPECT_EQ(first_->events, (Events{"refresh 77_album"}));

  // The last one leaves while a page is outstanding: nothing reports.
  server_.enqueue(CommandReply::stalled());
  service()->topicPicListManagerRefreshData(listName_);
  ASSERT_TRUE(server_.waitForCommands(3));
  service()->topicPicListManagerUnregisterService(listConfig(second_));
  EXPECT_FALSE(NRTopicPicListManager::shareInstance()->engineNamed(listName_));
  EXPECT_TRUE(engine.expired());
  server_.release();
  settle();
  EXPECT_EQ(second_->events.size(), 1u);

  // A name nobody registered: nothing to read, nothing sent.
  EXPECT_FALSE(service()->topicPicListManagerGetData(listName_));
  EXPECT_FALSE(service()->topicPicListManagerHasMoreData(listName_));
  service()->topicPicListManagerRefreshData(listName_);
  settle();
  EXPECT_EQ(server_.commandCount(), 3u);
}

TEST_F(TopicPicsTest, ADeletedMessageLeavesThePictureList) {
  firstPicturePage();
  // A message the list does not hold changes nothing.
  pf::core::NotificationCenter::defaultCenter().post("kMsgDeleteCommonNotification",
                                                     pf::core::Value(std::int64_t{99}));
  EXPECT_EQ(first_->events.size(), 1u);
  pf::core::NotificationCenter::defaultCenter().post("kMsgDeleteCommonNotification", pf::core::Value(std::int64_t{1}));
  EXPECT_EQ(pictureIds(service()->topicPicListManagerGetData(listName_)), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(first_->events, (Events{"refresh 77_album", "load 77_album"}));
}

// ---- an account's topics with pictures ----------------------------------------------

TEST_F(TopicPicsTest, TopicsOfAnAccountArePagedWithoutRepeats) {
  service()->topicPicsManagerRegisterService(topicsConfig(first_));
  server_.enqueue(CommandReply::answer(topicsAnswer({1, 2}, 4)));
  service()->topicPicsManagerRefreshData(std::string("bob"));
  ASSERT_TRUE(waitForEvents(first_->events, 1));
  EXPECT_EQ(commandName(0), "getTopicPics");
  const auto body = commandBody(0);
  EXPECT_EQ(body.string("hostId"), "bob");
  EXPECT_EQ(body.int32("pSize"), 30);
  EXPECT_EQ(body.int32("pNo"), 1);
  EXPECT_EQ(first_->events, (Events{"refresh"}));
  EXPECT_TRUE(service()->topicPicsManagerHasMoreData(std::string("bob")));

  // Topic 2 again is not added; the first copy stays.
  server_.enqueue(CommandReply::answer(topicsAnswer({2, 3}, 4)));
  service()->topicPicsManagerLoadNextPageData(std::string("bob"));
  ASSERT_TRUE(waitForEvents(first_->events, 2));
  EXPECT_EQ(commandBody(1).int32("pNo"), 2);
  EXPECT_EQ(first_->events.back(), "load");
  EXPECT_EQ(topicIds(service()->topicPicsManagerGetData(std::string("bob"))), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_TRUE(service()->topicPicsManagerHasMoreData(std::string("bob")));

  server_.enqueue(CommandReply::answer(topicsAnswer({4}, 4)));
  service()->topicPicsManagerLoadNextPageData(std::string("bob"));
  ASSERT_TRUE(waitForEvents(first_->events, 3));
  EXPECT_FALSE(service()->topicPicsManagerHasMoreData(std::string("bob")));
}

TEST_F(TopicPicsTest, ThreeAnswersWithoutTopicsEndTheTopicsUntilARefresh) {
  service()->topicPicsManagerRegisterService(topicsConfig(first_));
  server_.enqueue(CommandReply::answer(topicsAnswer({1}, 10)));
  service()->topicPicsManagerRefreshData(std::string("bob"));
  ASSERT_TRUE(waitForEvents(first_->events, 1));
  const auto engine = NRTopicPicsManager::shareInstance()->engineNamed(std::string("bob"));
  ASSERT_TRUE(engine);

  struct Step {
    std::vector<std::int64_t> topics;
    bool hasMore;
    std::int32_t retryCount;
  };
  const std::vector<Step> steps = {
      {{}, true, 1}, {{}, true, 2}, {{}, false, 2},
      // Once the count reached 2, topics do not bring hasMore back.
      {{5}, false, 2},
  };
  std::size_t n = 1;
  for (const auto& step : steps) {
    SCOPED_TRACE(n);
    server_.enqueue(CommandReply::answer(topicsAnswer(step.topics, 10)));
    service()->topicPicsManagerLoadNextPageData(std::string("bob"));
    ASSERT_TRUE(waitForEvents(first_->events, ++n));
    EXPECT_EQ(service()->topicPicsManagerHasMoreData(std::string("bob")), step.hasMore);
    EXPECT_EQ(engine->retryCount(), step.retryCount);
  }
  // A refresh counts again.
  server_.enqueue(CommandReply::answer(topicsAnswer({}, 10)));
  service()->topicPicsManagerRefreshData(std::string("bob"));
  ASSERT_TRUE(waitForEvents(first_->events, ++n));
  EXPECT_TRUE(service()->topicPicsManagerHasMoreData(std::string("bob")));
  EXPECT_EQ(engine->retryCount(), 1);
  EXPECT_TRUE(topicIds(service()->topicPicsManagerGetData(std::string("bob"))).empty());
}

TEST_F(TopicPicsTest, FailedTopicPagesReportOnceWithTheirCode) {
  service()->topicPicsManagerRegisterService(topicsConfig(first_));
  server_.enqueue(CommandReply::answer(topicsAnswer({1}, 10)));
  service()->topicPicsManagerRefreshData(std::string("bob"));
  ASSERT_TRUE(waitForEvents(first_->events, 1));
  std::size_t n = 1;
  for (const auto& c : failureCases(-10005, -10003)) {
    SCOPED_TRACE(c.name);
    failNext(c, [&] { service()->topicPicsManagerLoadNextPageData(std::string("bob")); });
    ASSERT_TRUE(waitForEvents(first_->events, ++n));
    answerFromQueue();
    EXPECT_EQ(first_->events.back(), "failed " + std::to_string(c.code) + " 0");
    EXPECT_EQ(first_->events.size(), n);
    EXPECT_EQ(commandBody(server_.commandCount() - 1).int32("pNo"), 2);
    EXPECT_EQ(topicIds(service()->topicPicsManagerGetData(std::string("bob"))), (std::vector<std::int64_t>{1}));
  }
}

}  // namespace
}  // namespace lists_test
