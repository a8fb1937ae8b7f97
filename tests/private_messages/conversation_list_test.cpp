// The conversation list: requests as the server decodes them, answers
// reported to the list delegates, failures with their codes, partner
// managers, whole-conversation deletes and the lifecycle calls.

#include "PrivateMessageTestSupport.h"
#include "../support/no_room.h"
#include "storage/StoreResult.h"

namespace pm_test {
namespace {

class ConversationListTest : public PrivateMessageTest {
 protected:
  // Delivers the first page of the list.
  void loadList(const std::vector<std::pair<std::string, std::int64_t>>& conversations) {
    server_.enqueue(CommandReply::answer(listAnswer(conversations)));
    index_->refreshData(20, nullptr);
    ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
    list_->events.clear();
  }
};

TEST_F(ConversationListTest, RefreshAndGetMoreAreSentAsDecodedAndReported) {
  // An empty cache: get-more asks for the newest page and is answered as a refresh.
  server_.enqueue(CommandReply::answer(listAnswer({{"bob", 300}, {"carol", 200}, {"dave", 100}})));
  auto context = std::make_shared<pf::core::Object>();
  ASSERT_TRUE(index_->getMoreData(20, context));
  ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
  ASSERT_EQ(server_.commandCount(), 1u);
  auto body = *server_.commands()[0].body;
  EXPECT_EQ(server_.commands()[0].functionName, "getPrivateMsgList");
  EXPECT_EQ(body.int8("msgType"), 1);
  EXPECT_EQ(body.int8("navigation"), 0);
  EXPECT_EQ(body.int32("pageSize"), 20);
  // The open ends (the largest values) are left out of what is sent.
  EXPECT_FALSE(body.has("refTime"));
  EXPECT_FALSE(body.has("refMsgId"));
  EXPECT_FALSE(body.has("refEndId"));
  EXPECT_EQ(body.string("hostId"), "alice");
  EXPECT_EQ(list_->events, (std::vector<std::string>{"refresh 1 0 3"}));
  EXPECT_EQ(list_->contexts[0], context);
  EXPECT_EQ(index_->getCount(), 3);
  EXPECT_EQ(index_->sessionManageDic().size(), 3u);
  EXPECT_TRUE(index_->sessionManageDic().count("CAROL"));

  // Get-more starts below the oldest listed conversation.
  const auto oldest = index_->getMsgRecordByIndex(2)->messageRecord();
  server_.enqueue(CommandReply::answer(listAnswer({{"erin", 50}}, oldest->time() - 60)));
  list_->events.clear();
  ASSERT_TRUE(index_->getMoreData(20, nullptr));
  ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
  body = *server_.commands()[1].body;
  EXPECT_EQ(body.int8("navigation"), 1);
  EXPECT_EQ(body.int32("refTime"), oldest->time());
  EXPECT_EQ(body.int64("refMsgId"), oldest->msgId());
  EXPECT_EQ(list_->events, (std::vector<std::string>{"more 1 0 1"}));
  EXPECT_EQ(index_->getCount(), 4);
  EXPECT_TRUE(index_->sessionManageDic().count("ERIN"));
}

struct ListFailure {
  const char* name;
  std::function<CommandReply()> reply;
  std::string expected;
};

TEST_F(ConversationListTest, FailuresReachTheDelegatesWithTheirCode) {
  const std::vector<ListFailure> cases = {
      {"iRet only", [] { return CommandReply::answer(AnswerPacket().iRet(101)); }, "error 101"},
      {"refused", [] { return CommandReply::answer(AnswerPacket().ret(7)); }, "refresh 0 7 0"},
      {"http error", [] { return CommandReply::httpError(500); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list_->events.clear();
    server_.enqueue(c.reply());
    ASSERT_TRUE(index_->refreshData(20, nullptr));
    ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
    ASSERT_EQ(list_->events.size(), 1u);
    if (!c.expected.empty()) {
      EXPECT_EQ(list_->events[0], c.expected);
    } else {
      EXPECT_EQ(list_->events[0].rfind("error ", 0), 0u);
      EXPECT_NE(list_->events[0], "error 0");
    }
    EXPECT_EQ(index_->getCount(), 0);
    EXPECT_TRUE(index_->sessionManageDic().empty());
  }
}

TEST_F(ConversationListTest, ACancelledQueueEndsTheRequestWithCodeFourAndACancelledRequestSaysNothing) {
  server_.enqueue(CommandReply::stalled());
  ASSERT_TRUE(index_->refreshData(20, nullptr));
  ASSERT_TRUE(server_.waitForCommands(1));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
  EXPECT_EQ(list_->events, (std::vector<std::string>{"error 4"}));

  list_->events.clear();
  server_.enqueue(CommandReply::stalled());
  auto handler = index_->refreshData(20, nullptr);
  ASSERT_TRUE(server_.waitForCommands(2));
  index_->cancelRequest(handler);
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  settle();
  EXPECT_TRUE(list_->events.empty());
}

TEST_F(ConversationListTest, GetMoreBelowAConversationWithoutMessageSendsNothing) {
  loadList({{"bob", 300}});
  index_->getMsgRecordByIndex(0)->setMessageRecord(nullptr);
  EXPECT_FALSE(index_->getMoreData(20, nullptr));
  settle();
  EXPECT_EQ(server_.commandCount(), 1u);
}

TEST_F(ConversationListTest, PartnerManagersAreOnePerUpperCaseIdAndNilGivesNothing) {
  auto a = index_->getSessionManageWithHostId(std::string("Dave"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->hostId(), "DAVE");
  EXPECT_EQ(index_->getSessionManageWithHostId(std::string("dAVE")), a);
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("dave"));
  EXPECT_EQ(index_->getSessionManageWithSimpleAcct(account), a);
  EXPECT_EQ(a->simpleAcctInfoForCurAcct(), account);

  EXPECT_FALSE(index_->getSessionManageWithHostId(std::nullopt));
  EXPECT_FALSE(index_->getSessionManageWithSimpleAcct(nullptr));
  EXPECT_EQ(index_->getSessionDataCountWithHostId(std::nullopt), 0);
  EXPECT_FALSE(index_->refreshSessionData(20, std::nullopt, nullptr));
  EXPECT_FALSE(index_->isCanRefreshSessionData(std::nullopt));
  EXPECT_TRUE(index_->isCanRefreshSessionData(std::string("dave")));
  EXPECT_EQ(index_->sessionManageDic().size(), 1u);

  // A delegate registered twice is called once; the reset keeps delegates.
  index_->setEngineDelegate(list_);
  index_->notifyReloadDataForMainPage();
  EXPECT_EQ(list_->events, (std::vector<std::string>{"reload 0"}));
  index_->resetManage();
  EXPECT_TRUE(index_->sessionManageDic().empty());
  EXPECT_FALSE(index_->delegate());
  index_->notifyReloadDataForMainPage();
  EXPECT_EQ(list_->events.size(), 2u);
}

TEST_F(ConversationListTest, LifecycleCallsPostTheirNotifications) {
  NotificationLog back(kNotificationForPrivateMsgBackBackground), enter(kNotificationForPrivateMsgEnterBackground);
  index_->didBecomeActive();
  index_->didResignActive();
  EXPECT_EQ(back.infos.size(), 1u);
  EXPECT_EQ(enter.infos.size(), 1u);
}

TEST_F(ConversationListTest, AFailedConversationDeleteKeepsTheRowAndTellsThePartnersManager) {
  loadList({{"bob", 300}, {"dave", 100}});
  auto s = session();
  s->setEngineDelegate(recorder_);
  struct Case {
    const char* name;
    std::function<CommandReply()> reply;
    std::int32_t code;  // 0: any non-zero code
  };
  const std::vector<Case> cases = {
      {"iRet only", [] { return CommandReply::answer(AnswerPacket().iRet(101)); }, 101},
      {"refused", [] { return CommandReply::answer(AnswerPacket().ret(3)); }, 3},
      {"http error", [] { return CommandReply::httpError(503); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list_->events.clear();
    recorder_->events.clear();
    server_.enqueue(c.reply());
    ASSERT_TRUE(index_->deleteMessageIndex(std::string("dave")));
    ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty(); }));
    ASSERT_EQ(list_->events.size(), 1u);
    if (c.code != 0) {
      EXPECT_EQ(list_->events[0], "delete " + std::to_string(c.code));
    }
    EXPECT_NE(list_->events[0], "delete 0");
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{list_->events[0]}));
    EXPECT_EQ(index_->getCount(), 2);
  }
  const auto sent = commandsNamed("deletePriMsg");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].body->string("hostId"), "dave");
  EXPECT_TRUE(!sent[0].body->has("msgIdList") || hasIdList(*sent[0].body, "msgIdList", {}));

  // Success drops the conversation; its manager stays.
  list_->events.clear();
  server_.enqueue(CommandReply::answer());
  ASSERT_TRUE(index_->deleteMessageIndex(std::string("dave")));
  ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
  EXPECT_EQ(list_->events, (std::vector<std::string>{"delete 0"}));
  EXPECT_EQ(index_->getCount(), 1);
  EXPECT_EQ(*index_->getMsgRecordByIndex(0)->privateUser()->simpleAccount()->accountId(), "bob");
  EXPECT_EQ(session(), s);
}

// A conversation deleted by another client of the account: the delete here
// is answered "nothing to remove" and done as asked.
TEST_F(ConversationListTest, AConversationDeletedElsewhereIsDeletedHereAtTheFirstTry) {
  loadList({{"bob", 300}, {"dave", 100}});
  session()->setEngineDelegate(recorder_);
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove)));
  ASSERT_TRUE(index_->deleteMessageIndex(std::string("dave")));
  ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
  EXPECT_EQ(list_->events, (std::vector<std::string>{"delete 0"}));
  EXPECT_EQ(index_->getCount(), 1);
  EXPECT_EQ(*index_->getMsgRecordByIndex(0)->privateUser()->simpleAccount()->accountId(), "bob");
}

// A deletion of a whole conversation the server took is in the store before
// its answer comes: a program ended meanwhile does not list the
// conversation nor keep its messages. Refused or cancelled, both are stored
// again; the conversation stays in view meanwhile.
TEST_F(ConversationListTest, AConversationBeingDeletedIsOutOfTheStoreUntilTheDeletionIsRefused) {
  using List = std::vector<std::pair<std::string, std::int64_t>>;
  loadList({{kPartner, 103}, {"bob", 50}});
  auto s = openConversation({103, 102});
  caches_->saveMsgToLocalSync();
  ASSERT_EQ(storedList(), (List{{kPartner, 103}, {"bob", 50}}));
  ASSERT_EQ(storedConversation(kSession), (std::vector<std::int64_t>{103, 102}));
  struct Case {
    const char* name;
    CommandReply answer;  // held until released
    bool cancel;          // the queue gives up before the answer
    List after;
    std::vector<std::int64_t> conversationAfter;
  } cases[] = {
      {"refused", CommandReply::answer(AnswerPacket().ret(3)), false, {{kPartner, 103}, {"bob", 50}}, {103, 102}},
      {"cancelled", CommandReply::stalled(), true, {{kPartner, 103}, {"bob", 50}}, {103, 102}},
      {"deleted", CommandReply::answer(), false, {{"bob", 50}}, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    list_->events.clear();
    const std::size_t before = server_.commandCount();
    server_.enqueue(c.answer.holdBeforeHead(nrtest::HttpHold::untilReleased()));
    ASSERT_TRUE(index_->deleteMessageIndex(std::string(kPartner)));
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    EXPECT_EQ(storedList(), (List{{"bob", 50}}));
    EXPECT_TRUE(storedConversation(kSession).empty());
    // A save of every page meanwhile leaves it out too; it is still in view.
    caches_->saveMsgToLocalSync();
    EXPECT_EQ(storedList(), (List{{"bob", 50}}));
    EXPECT_TRUE(storedConversation(kSession).empty());
    EXPECT_EQ(index_->getCount(), 2);
    EXPECT_EQ(s->getCount(), 2);

    if (c.cancel) NRHandlerQueue::sharedInstance()->cancelAllOperations();
    server_.release();
    ASSERT_TRUE(waitFor([&] { return !list_->events.empty() && list_->events.back().rfind("delete", 0) == 0; }));
    EXPECT_EQ(storedList(), c.after);
    EXPECT_EQ(storedConversation(kSession), c.conversationAfter);
    caches_->saveMsgToLocalSync();
    EXPECT_EQ(storedList(), c.after);
    EXPECT_EQ(storedConversation(kSession), c.conversationAfter);
  }
}

// A deletion of a whole conversation whose writes the store refuses (no
// room, as on a full disk) is told: at once when the store cannot forget the
// conversation before the request leaves, and again after the deletion's end
// when its last write is refused too. A deletion told so whose end is kept
// says that it is kept after all; one the server refused says nothing more
// once the conversation is stored again.
TEST_F(ConversationListTest, AConversationDeletionTheStoreRefusesIsTold) {
  loadList({{"bob", 500}, {"carol", 400}, {"dave", 300}, {"erin", 200}, {"frank", 100}});
  caches_->saveMsgToLocalSync();
  const auto inStore = [](const std::string& partner) {
    for (const auto& [author, id] : storedList())
      if (author == partner) return true;
    return false;
  };
  const std::string full = "store " + std::to_string(kNRStoreErrorFull);
  struct Case {
    const char* partner;
    AnswerPacket answer;
    bool roomAtAnswer;  // room again before the answer arrives
    std::vector<std::string> told;
    bool storedAfter;  // what the next start would list
  };
  const std::vector<Case> cases = {
      {"bob", AnswerPacket(), false, {full + " deleted", "delete 0", full + " deleted"}, true},
      {"carol", AnswerPacket(), true, {full + " deleted", "delete 0", "store 0 deleted"}, false},
      {"dave", AnswerPacket().ret(3), false, {full + " deleted", "delete 3", full + " kept in view"}, true},
      {"erin", AnswerPacket().ret(3), true, {full + " deleted", "delete 3"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.partner);
    list_->events.clear();
    const std::size_t before = server_.commandCount();
    server_.enqueue(CommandReply::answer(c.answer).holdBeforeHead(nrtest::HttpHold::untilReleased()));
    const auto finished = [&] {
      return std::any_of(list_->events.begin(), list_->events.end(),
                         [](const std::string& e) { return e.rfind("delete", 0) == 0; });
    };
    {
      nr_test::NoRoom noRoom;
      ASSERT_TRUE(noRoom.ok());
      ASSERT_TRUE(index_->deleteMessageIndex(std::string(c.partner)));
      EXPECT_EQ(list_->events, (std::vector<std::string>{full + " deleted"})) << "told before the request leaves";
      ASSERT_TRUE(server_.waitForCommands(before + 1));
      if (!c.roomAtAnswer) {
        server_.release();
        ASSERT_TRUE(waitFor(finished));
      }
    }
    if (c.roomAtAnswer) {
      server_.release();
      ASSERT_TRUE(waitFor(finished));
    }
    EXPECT_EQ(list_->events, c.told);
    EXPECT_EQ(inStore(c.partner), c.storedAfter);
  }
  // With room the deletion of the last one is kept and nothing more is said.
  list_->events.clear();
  server_.enqueue(CommandReply::answer());
  ASSERT_TRUE(index_->deleteMessageIndex(std::string("frank")));
  ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
  EXPECT_EQ(list_->events, (std::vector<std::string>{"delete 0"}));
  EXPECT_FALSE(inStore("frank"));
}

}  // namespace
}  // namespace pm_test
