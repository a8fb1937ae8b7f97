// A profile's own messages and pictures end to end: the list engines of the
// broadcast list manager paging "getMsgList" through the message-list
// handler of the loopback command server, shared per registration name,
// every way a page fails, and a deleted message leaving the list.

#include <gtest/gtest.h>

#include "ListsTestSupport.h"
#include "logic/NRManagerConfig.h"
#include "logic/NRPersonalAccountEngine.h"
#include "logic/NRPersonalBroadcastListManager.h"

namespace lists_test {
namespace {

// Writes each delegate call down as one line of text: the kind of event, the id, then hasNext as 0
// or 1 and the count. "refresh HOST 1 2" is a refresh that brought two messages with more to come.
// Comparing the whole vector checks the order and number of calls as well as their content.
class BroadcastScreen : public pf::core::Object, public NRBroadcastListManagerReportDelegate {
 public:
  void broadcastManagerDidFailedLoadList(const std::string& id, std::int32_t code) override {
    events.push_back("failed " + id + " " + std::to_string(code));
  }
  void broadcastManagerDidRefreshMsgList(bool hasNext, std::int32_t count, const std::string& id) override {
    events.push_back("refresh " + id + " " + std::to_string(hasNext) + " " + std::to_string(count));
  }
  // A load may come without an id, as it does after a deletion; it is then written as "-".
  void broadcastManagerDidLoadMsgList(bool hasNext, std::int32_t count, const NROptString& id) override {
    events.push_back("load " + id.value_or("-") + " " + std::to_string(hasNext) + " " + std::to_string(count));
  }
  std::vector<std::string> events;
};

// A page of messages whose first one carries newestTime and whose next is 60 seconds older.
AnswerPacket page(const std::vector<std::int64_t>& ids, bool hasNext, std::int32_t newestTime = 1'700'000'000) {
  AnswerPacket answer = messagesAnswer(ids, newestTime);
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  return answer;
}

class BroadcastListTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    // Takes the shared manager away for the length of a test, so that no registration from
    // elsewhere shares its engines. TearDown puts it back.
    previous_ = NRPersonalBroadcastListManager::setSharedManager(nullptr);
  }
  void TearDown() override {
    NRPersonalBroadcastListManager::setSharedManager(previous_);
    ListsTest::TearDown();
  }
  // Registers a screen under the name made of host and flag, such as "host_1". Flag 1 stands for
  // messages and 2 for pictures, and screens under one name share one engine.
  std::shared_ptr<NRManagerConfig> registerScreen(const std::shared_ptr<BroadcastScreen>& screen, std::int32_t flag) {
    auto config = std::make_shared<NRManagerConfig>(service()->broadcastManagerSreviceName("host", flag),
                                                    pf::core::Value(flag), screen);
    service()->broadcastManagerRegisterService(config);
    return config;
  }
  std::vector<std::int64_t> shown(std::int32_t flag) {
    std::vector<std::int64_t> ids;
    const auto list =
        service()->broadcastManagerGetBroadcastList("host", service()->broadcastManagerSreviceName("host", flag));
    // A name with no list gives an empty result, the same as a list with nothing in it.
    if (list)
      for (const auto& item : *list) ids.push_back(std::dynamic_pointer_cast<NRDataMsgRecord>(item)->msgId());
    return ids;
  }
  std::shared_ptr<NRPersonalBroadcastListManager> previous_;
};

TEST_F(BroadcastListTest, PagesAreAskedForByKindAndAppended) {
  auto screen = std::make_shared<BroadcastScreen>();
  // A second screen under the same name. It must hear the same events, though each page is asked
  // for once.
  auto sharer = std::make_shared<BroadcastScreen>();
  registerScreen(screen, 1);
  registerScreen(sharer, 1);
  const auto name = service()->broadcastManagerSreviceName("host", 1);
  EXPECT_EQ(name, "host_1");

  server_.enqueue(CommandReply::answer(page({30, 29}, true)));
  service()->broadcastManagerRefreshMsgList("host", name);
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  server_.enqueue(CommandReply::answer(page({28}, false, 1'699'999'000)));
  service()->broadcastManagerLoadMsgList("host", name);
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  // The screens are told the id in upper case, while the command still carries "host" as it was
  // given.
  EXPECT_EQ(screen->events, (std::vector<std::string>{"refresh HOST 1 2", "load HOST 0 1"}));
  EXPECT_EQ(sharer->events, screen->events);
  EXPECT_EQ(shown(1), (std::vector<std::int64_t>{30, 29, 28}));

  const auto first = commandBody(0);
  EXPECT_EQ(first.string("hostId"), "host");
  EXPECT_EQ(first.int8("msgType"), 1);
  EXPECT_EQ(first.int8("contentType"), 0);
  EXPECT_EQ(first.int32("pageSize"), 10);
  // A navigation of 0 asks for the newest page and 1 for the page after a known message, which
  // refMsgId and refTime then name.
  EXPECT_EQ(first.int8("navigation"), 0);
  const auto more = commandBody(1);
  EXPECT_EQ(more.int8("navigation"), 1);
  EXPECT_EQ(more.int64("refMsgId"), 29);
  // The reference is the last message shown: 30 has the newest time and 29 is 60 seconds older, so
  // 1,699,999,940 is sent.
  EXPECT_EQ(more.int32("refTime"), 1'700'000'000 - 60);

  // A refresh replaces the list; an empty page says there is no more.
  server_.enqueue(CommandReply::answer(page({}, true)));
  service()->broadcastManagerRefreshMsgList("host", name);
  ASSERT_TRUE(waitForEvents(screen->events, 3));
  // The answer claimed that more would follow, but a page without messages ends the list whatever
  // it says.
  EXPECT_EQ(screen->events.back(), "refresh HOST 0 0");
  EXPECT_TRUE(shown(1).empty());

  // Pictures: their own engine and kind.
  auto album = std::make_shared<BroadcastScreen>();
  registerScreen(album, 2);
  server_.enqueue(CommandReply::answer(page({5}, false)));
  service()->broadcastManagerRefreshMsgList("host", "host_2");
  ASSERT_TRUE(waitForEvents(album->events, 1));
  // Index 3 is the fourth command, after a refresh, a load and another refresh of the messages.
  const auto pictures = commandBody(3);
  EXPECT_EQ(pictures.int8("msgType"), 6);
  EXPECT_EQ(pictures.int8("contentType"), 4);
  EXPECT_EQ(pictures.int32("pageSize"), 30);
  EXPECT_EQ(service()->broadcastManagerGetPhotoUrlList("host", "host_2")->size(), 1u);
  // Nobody registered this name, so there is no engine to refresh and the call returns null.
  EXPECT_EQ(service()->broadcastManagerRefreshMsgList("host", "nobody_1"), nullptr);
}

TEST_F(BroadcastListTest, AFailedPageIsToldWithItsCodeAndLeavesTheList) {
  auto screen = std::make_shared<BroadcastScreen>();
  registerScreen(screen, 1);
  server_.enqueue(CommandReply::answer(page({30, 29}, true)));
  service()->broadcastManagerRefreshMsgList("host", "host_1");
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  // Each case is one way for a page to fail, with the code that the screen has to be told.
  for (const auto& c : failureCases(-5, -10086)) {
    SCOPED_TRACE(c.name);
    screen->events.clear();
    failNext(c, [] { service()->broadcastManagerLoadMsgList("host", "host_1"); });
    ASSERT_TRUE(waitForEvents(screen->events, 1));
    EXPECT_EQ(screen->events, (std::vector<std::string>{"failed HOST " + std::to_string(c.code)}));
    EXPECT_EQ(shown(1), (std::vector<std::int64_t>{30, 29}));
    // Has the server take queued answers again, which the load after the loop depends on.
    answerFromQueue();
  }
  // The retry asks from the same place.
  server_.enqueue(CommandReply::answer(page({28}, false)));
  service()->broadcastManagerLoadMsgList("host", "host_1");
  // Two events, because the last failure is still in the list: it was cleared before that failure,
  // not after.
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  EXPECT_EQ(commandBody(server_.commandCount() - 1).int64("refMsgId"), 29);
  EXPECT_EQ(shown(1), (std::vector<std::int64_t>{30, 29, 28}));
}

TEST_F(BroadcastListTest, ADeletedMessageLeavesTheListAndEveryListReloads) {
  auto screen = std::make_shared<BroadcastScreen>();
  registerScreen(screen, 1);
  server_.enqueue(CommandReply::answer(page({30, 29}, true)));
  service()->broadcastManagerRefreshMsgList("host", "host_1");
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.post("kMsgDeleteCommonNotification", pf::core::Value(shownRecord(29)));
  // Message 99 is not in the list. Nothing is removed for it, yet the screen is told to reload all
  // the same, which makes the second "load - 1 0".
  center.post("kMsgDeleteCommonNotification", pf::core::Value(shownRecord(99)));
  EXPECT_EQ(shown(1), (std::vector<std::int64_t>{30}));
  // The deletion is told as a load of 0 new messages without an id, and hasNext stays 1 because
  // the last page said more would follow. No wait is needed, as the posts are handled before they
  // return.
  EXPECT_EQ(screen->events, (std::vector<std::string>{"refresh HOST 1 2", "load - 1 0", "load - 1 0"}));
}

}  // namespace
}  // namespace lists_test
