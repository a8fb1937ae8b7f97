// A message deleted anywhere ("kMsgDeleteCommonNotification") leaves the
// comment and topic lists that show it; the delete command itself has
// already taken it out of the page caches, timeline groups included.

#include <gtest/gtest.h>

#include "ListsTestSupport.h"
#include "logic/NRMsgDeleteNotification.h"

namespace lists_test {
namespace {

class DeletedMessageTest : public ListsTest {
 protected:
  // A comment list of message 800 showing comments 901 and 899, and a topic
  // list showing 902 and 901.
  void showLists() {
    server_.enqueue(CommandReply::answer(commentsAnswer({901, 899}, false)));
    const std::size_t commentEvents = commentScreen_->events.size();
    service()->msgCmtListManagerRefreshData(10, message_);
    ASSERT_TRUE(waitForEvents(commentScreen_->events, commentEvents + 1));
    server_.enqueue(CommandReply::answer(topicAnswer({902, 901}, false, "r")));
    const std::size_t topicEvents = topicScreen_->events.size();
    service()->topicMsgListViewManagerRefreshData(30, topic_, topicScreen_->context());
    ASSERT_TRUE(waitForEvents(topicScreen_->events, topicEvents + 1));
    ASSERT_EQ(comments(), (std::vector<std::int64_t>{800, 901, 899}));
    ASSERT_EQ(topicList(), (std::vector<std::int64_t>{902, 901}));
  }
  void SetUp() override {
    ListsTest::SetUp();
    service()->msgCmtListManagerAddDelegate(commentScreen_, message_);
    service()->topicMsgListManagerAddDelegate(topicScreen_, topic_);
  }
  std::vector<std::int64_t> comments() const {
    return idsOf(service()->msgCmtListManagerGetListWithMsgRecord(message_));
  }
  std::vector<std::int64_t> topicList() const {
    return idsOf(service()->topicMsgListViewManagerGetDataSource(topic_, topicScreen_->context()));
  }

  std::shared_ptr<NRDataMsgRecord> message_ = shownRecord(800);
  NROptString topic_ = std::string("news");
  std::shared_ptr<CommentRecorder> commentScreen_ = std::make_shared<CommentRecorder>();
  std::shared_ptr<TopicRecorder> topicScreen_ = std::make_shared<TopicRecorder>();
};

// The delete as the message detail manager does it: the command, then on
// its success the notification with the request as object.
TEST_F(DeletedMessageTest, ADeletedMessageLeavesTheListsAndTheGroupCache) {
  const MsgTypeParam group{11, 0, 0, 7};
  const MsgTypeParam home{0, 0, 0, 0};
  loadTimelinePage(group, {901, 900});
  loadTimelinePage(home, {902, 901});
  showLists();

  auto& center = pf::core::NotificationCenter::defaultCenter();
  int posted = 0;
  center.addObserver(static_cast<const void*>(this), "NotificationOfDeleteMsg", [&](const pf::core::Notification& n) {
    auto response = n.object.objectAs<NRBaseResponse>();
    if (response && response->isUsable()) {
      center.post(kMsgDeleteCommonNotification, pf::core::Value(response->request()));
      ++posted;
    }
  });
  server_.enqueue(CommandReply::answer());
  auto request = std::make_shared<NRDeleteMsgRequest>();
  request->setMsgId(901);
  request->setNotificationName(std::string("NotificationOfDeleteMsg"));
  ASSERT_TRUE(NRHandlerQueue::sharedInstance()->addRequest(request));
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return posted == 1; }));
  center.removeObserver(static_cast<const void*>(this));

  EXPECT_EQ(comments(), (std::vector<std::int64_t>{800, 899}));
  EXPECT_EQ(topicList(), (std::vector<std::int64_t>{902}));
  EXPECT_EQ(cachedIds(group), (std::vector<std::int64_t>{900}));
  EXPECT_EQ(cachedIds(home), (std::vector<std::int64_t>{902}));
}

// Senders name the deleted message in several forms; each is understood.
TEST_F(DeletedMessageTest, EveryFormOfTheNotificationIsUnderstood) {
  auto deleteRequest = std::make_shared<NRDeleteMsgRequest>();
  deleteRequest->setMsgId(901);
  auto deleteResponse = std::make_shared<NRDeleteMsgResponse>();
  deleteResponse->setRequest(deleteRequest);
  struct Form {
    const char* name;
    pf::core::Value object;
    bool names901;
  };
  const std::vector<Form> forms = {
      {"the delete request", pf::core::Value(deleteRequest), true},
      {"the delete response", pf::core::Value(deleteResponse), true},
      {"the message's display record", pf::core::Value(shownRecord(901)), true},
      {"the id as a number", pf::core::Value(static_cast<std::int64_t>(901)), true},
      {"the id as a number object", pf::core::Value(NRContextNumber::make(901)), true},
      {"another message's id", pf::core::Value(static_cast<std::int64_t>(902000)), false},
      {"nothing", pf::core::Value(), false},
      {"a text", pf::core::Value("901"), false},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    showLists();
    pf::core::NotificationCenter::defaultCenter().post(kMsgDeleteCommonNotification, form.object);
    if (form.names901) {
      EXPECT_EQ(comments(), (std::vector<std::int64_t>{800, 899}));
      EXPECT_EQ(topicList(), (std::vector<std::int64_t>{902}));
    } else {
      EXPECT_EQ(comments(), (std::vector<std::int64_t>{800, 901, 899}));
      EXPECT_EQ(topicList(), (std::vector<std::int64_t>{902, 901}));
    }
  }
}

// The message itself deleted: its comments go with it (also a page that was
// on its way), and nothing more is asked for it.
TEST_F(DeletedMessageTest, TheDeletedMessageItselfEmptiesItsCommentList) {
  showLists();
  server_.enqueue(
      CommandReply::answer(commentsAnswer({905, 904}, true)).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  service()->msgCmtListManagerRefreshData(10, message_);
  ASSERT_TRUE(server_.waitForCommands(3));
  pf::core::NotificationCenter::defaultCenter().post(kMsgDeleteCommonNotification,
                                                     pf::core::Value(static_cast<std::int64_t>(800)));
  EXPECT_TRUE(comments().empty());
  server_.release();
  ASSERT_TRUE(waitForEvents(commentScreen_->events, 2));
  EXPECT_EQ(commentScreen_->events.back(), "refresh 1");
  EXPECT_TRUE(comments().empty());

  const std::size_t sent = server_.commandCount();
  EXPECT_EQ(service()->msgCmtListManagerRefreshData(10, message_), nullptr);
  EXPECT_EQ(service()->msgCmtListManagerLoadData(10, message_), nullptr);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(server_.commandCount(), sent);
}

// The service refuses the comments of a message deleted elsewhere (the code
// of a message that no longer exists): the message leaves the page caches and
// every list as a deletion does, and the screen hears the failure with that
// code. Any other refusal leaves everything as it was.
TEST_F(DeletedMessageTest, AThreadAnsweredAsGoneTakesItsMessageOutOfEveryList) {
  const MsgTypeParam home{0, 0, 0, 0};
  struct Case {
    const char* name;
    std::int32_t ret;
    bool gone;
  };
  for (const Case c : {Case{"ret 13", 13, false}, Case{"ret 11", 11, true}}) {
    SCOPED_TRACE(c.name);
    loadTimelinePage(home, {901, 800});
    server_.enqueue(CommandReply::answer(topicAnswer({902, 800}, false, "r")));
    const std::size_t topicEvents = topicScreen_->events.size();
    service()->topicMsgListViewManagerRefreshData(30, topic_, topicScreen_->context());
    ASSERT_TRUE(waitForEvents(topicScreen_->events, topicEvents + 1));
    ASSERT_EQ(topicList(), (std::vector<std::int64_t>{902, 800}));

    std::vector<std::int64_t> announced;
    auto& center = pf::core::NotificationCenter::defaultCenter();
    center.addObserver(static_cast<const void*>(this), kMsgDeleteCommonNotification,
                       [&](const pf::core::Notification& n) {
                         if (auto id = deletedMsgIdOf(n)) announced.push_back(*id);
                         EXPECT_TRUE(commentScreen_->events.empty()) << "announced before the failure is told";
                       });
    commentScreen_->events.clear();
    AnswerPacket refused;
    refused.ret(c.ret);
    server_.enqueue(CommandReply::answer(refused));
    service()->msgCmtListManagerRefreshData(10, message_);
    ASSERT_TRUE(waitForEvents(commentScreen_->events, 1));
    center.removeObserver(static_cast<const void*>(this));
    EXPECT_EQ(commentScreen_->events, (std::vector<std::string>{"refresh failed " + std::to_string(c.ret)}));
    if (c.gone) {
      EXPECT_EQ(announced, (std::vector<std::int64_t>{800}));
      EXPECT_EQ(cachedIds(home), (std::vector<std::int64_t>{901}));
      EXPECT_EQ(topicList(), (std::vector<std::int64_t>{902}));
      EXPECT_TRUE(comments().empty());
    } else {
      EXPECT_TRUE(announced.empty());
      EXPECT_EQ(cachedIds(home), (std::vector<std::int64_t>{901, 800}));
      EXPECT_EQ(topicList(), (std::vector<std::int64_t>{902, 800}));
      EXPECT_EQ(comments(), (std::vector<std::int64_t>{800}));
    }
  }
}

// A delete of a message deleted meanwhile (from another client of its
// author) is answered as gone: it leaves the caches and every list as a
// deletion does; a refusal of another kind changes nothing.
TEST_F(DeletedMessageTest, ADeleteAnsweredAsGoneTakesTheMessageOutOfEveryList) {
  const MsgTypeParam home{0, 0, 0, 0};
  struct Case {
    const char* name;
    std::int32_t ret;
    bool gone;
  };
  for (const Case c : {Case{"not the user's", -404, false}, Case{"gone", 11, true}, Case{"gone (6)", 6, true}}) {
    SCOPED_TRACE(c.name);
    loadTimelinePage(home, {902, 901});
    showLists();
    std::vector<std::int64_t> announced;
    auto& center = pf::core::NotificationCenter::defaultCenter();
    center.addObserver(static_cast<const void*>(this), kMsgDeleteCommonNotification,
                       [&](const pf::core::Notification& n) {
                         if (auto id = deletedMsgIdOf(n)) announced.push_back(*id);
                       });
    AnswerPacket refused;
    refused.ret(c.ret);
    server_.enqueue(CommandReply::answer(refused));
    const std::size_t before = server_.commandCount();
    ASSERT_TRUE(service()->messageDetailManagerDelete(901, 0, std::string("alice")));
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    protocol_test::pumpMainUntil([&] { return !announced.empty(); }, std::chrono::milliseconds(c.gone ? 5000 : 300));
    center.removeObserver(static_cast<const void*>(this));
    if (c.gone) {
      EXPECT_EQ(announced, (std::vector<std::int64_t>{901}));
      EXPECT_EQ(cachedIds(home), (std::vector<std::int64_t>{902}));
      EXPECT_EQ(comments(), (std::vector<std::int64_t>{800, 899}));
      EXPECT_EQ(topicList(), (std::vector<std::int64_t>{902}));
    } else {
      EXPECT_TRUE(announced.empty());
      EXPECT_EQ(cachedIds(home), (std::vector<std::int64_t>{902, 901}));
      EXPECT_EQ(topicList(), (std::vector<std::int64_t>{902, 901}));
    }
  }
}

// A comment list whose own message was deleted elsewhere (a comment sent to
// it was refused as gone) asks nothing more, and every refresh or load-more a
// screen makes still ends, in the failure the service gives a gone message:
// the screen's spinner stops and it says why.
TEST_F(DeletedMessageTest, AListWhoseMessageIsGoneAnswersEveryAskAsGone) {
  showLists();
  postMsgGoneNotification(800);
  ASSERT_TRUE(comments().empty());
  commentScreen_->events.clear();
  const std::size_t sent = server_.commandCount();
  service()->msgCmtListManagerRefreshData(10, message_);
  ASSERT_TRUE(waitForEvents(commentScreen_->events, 1));
  service()->msgCmtListManagerLoadData(30, message_);
  ASSERT_TRUE(waitForEvents(commentScreen_->events, 2));
  EXPECT_EQ(commentScreen_->events, (std::vector<std::string>{"refresh failed 6", "load failed 6"}));
  EXPECT_EQ(server_.commandCount(), sent);
  EXPECT_TRUE(comments().empty());
}

}  // namespace
}  // namespace lists_test
