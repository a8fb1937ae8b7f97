// One conversation's deletes of local, mixed and last messages, and messages
// the store keeps at once or has no room for (a send whose answer never came:
// unanswered_send_test.cpp).
#include "ConversationFixture.h"

namespace pm_test {
namespace {

TEST_F(ConversationTest, DeletingLocalMixedAndLastMessages) {
  auto s = openConversation({103, 102, 101});
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(13)));
  s->sendPrivateMessage("local");
  ASSERT_TRUE(waitForSendEnd());
  ASSERT_EQ(states(s), (std::vector<std::int32_t>{0, 0, 0, 2}));
  const std::size_t commandsBefore = server_.commandCount();

  // Only a failed message: removed at once, no request.
  recorder_->events.clear();
  EXPECT_FALSE(s->deleteMessageWithIndexs({3}));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"delete 0"}));
  EXPECT_EQ(states(s), (std::vector<std::int32_t>{0, 0, 0}));
  EXPECT_EQ(server_.commandCount(), commandsBefore);
  EXPECT_FALSE(s->isDeletingMsg());

  // An empty choice.
  recorder_->events.clear();
  EXPECT_FALSE(s->deleteMessageWithIndexs({}));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"delete 0"}));

  // Mixed: only the server's ids are sent; every chosen row goes on success.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(13)));
  s->sendPrivateMessage("local 2");
  ASSERT_TRUE(waitForSendEnd());
  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(1)));
  ASSERT_TRUE(s->deleteMessageWithIndexs({0, 3, 17}));
  EXPECT_TRUE(s->isDeletingMsg());
  EXPECT_FALSE(s->isCanRefresh());
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty(); }));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"delete -1"}));  // refused: nothing removed
  EXPECT_EQ(s->getCount(), 4);
  auto sent = commandsNamed("deletePriMsg");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body->string("hostId"), "DAVE");
  EXPECT_TRUE(hasIdList(*sent[0].body, "msgIdList", {101}));

  recorder_->events.clear();
  server_.enqueue(CommandReply::answer());
  ASSERT_TRUE(s->deleteMessageWithIndexs({0, 3}));
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty(); }));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"delete 0"}));
  EXPECT_EQ(s->getCount(), 2);
  EXPECT_EQ(s->getPrivateMessageByIndex(0)->messageRecord()->msgId(), 102);
  EXPECT_FALSE(s->isDeletingMsg());

  // The last messages: the conversation leaves the list.
  ASSERT_EQ(index_->getCount(), 1);
  server_.enqueue(CommandReply::answer());
  recorder_->events.clear();
  ASSERT_TRUE(s->deleteMessageWithIndexs({0, 1}));
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty(); }));
  EXPECT_EQ(s->getCount(), 0);
  EXPECT_EQ(index_->getCount(), 0);
}

TEST_F(ConversationTest, RowsThatMovedWhileADeleteRanAreFoundByTheirRecord) {
  auto s = openConversation({102, 101});
  server_.enqueue(CommandReply::answer().holdBeforeHead(nrtest::HttpHold::untilReleased()));
  ASSERT_TRUE(s->deleteMessageWithIndexs({0}));  // 101
  ASSERT_TRUE(server_.waitForCommands(2));
  // A newer message arrives meanwhile: rows count from the oldest, so they stay put,
  // but an older page added on top shifts every row.
  server_.setHandler([](const CommandRecord&) { return CommandReply::answer(privateAnswer("dave", {99}, 1'699'990'000)); });
  s->getMoreData(20, nullptr);
  ASSERT_TRUE(waitFor([&] {
    for (const auto& e : recorder_->events)
      if (e.rfind("more", 0) == 0) return true;
    return false;
  }));
  ASSERT_EQ(s->getPrivateMessageByIndex(0)->messageRecord()->msgId(), 99);
  recorder_->events.clear();
  server_.release();
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty(); }));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"delete 0"}));
  ASSERT_EQ(s->getCount(), 2);
  EXPECT_EQ(s->getPrivateMessageByIndex(0)->messageRecord()->msgId(), 99);
  EXPECT_EQ(s->getPrivateMessageByIndex(1)->messageRecord()->msgId(), 102);
}

// Messages deleted by another client of the account: the delete here is
// answered "nothing to remove" and done as asked; the conversation's last
// messages so answered take it off the list.
TEST_F(ConversationTest, ADeleteOfMessagesDeletedElsewhereIsDone) {
  auto s = openConversation({102, 101});
  ASSERT_EQ(index_->getCount(), 1);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    recorder_->events.clear();
    server_.enqueue(CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove)));
    ASSERT_TRUE(s->deleteMessageWithIndexs({0}));
    ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty(); }));
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"delete 0"}));
    EXPECT_EQ(s->getCount(), 1 - round);
    EXPECT_FALSE(s->isDeletingMsg());
  }
  EXPECT_EQ(index_->getCount(), 0);
}

// Killed while the answer is out: what a new start reads from the file (no
// save of the caches ran) lists the conversation, started here, with its
// message being sent (its answer never came: asked about at the start); the
// failure and the resend keep their states so.
TEST_F(ConversationTest, AMessageBeingSentIsInTheStoreWithItsConversationAtOnce) {
  auto s = openConversation({});
  server_.enqueue(CommandReply::stalled());
  s->sendPrivateMessage("kept");
  ASSERT_TRUE(server_.waitForCommands(1));
  auto file = std::make_shared<NRPersistentStore>();
  file->setCurAccount(std::string("alice"));
  auto stored = [&] {
    NRPrivateMessageList list;
    NRPrivateUserList users;
    file->loadPrivateMsgForMainPage(&list, &users);
    NRPrivateSimpleAcctDict dict;
    NRPrivateMessageList msgs;
    NRPrivateUserList partners;
    NRSimpleAccountList accounts;
    file->loadPrivateMsgForSessionPage(kSession, 0, INT64_MAX, INT32_MAX, &dict, &msgs, &partners, &accounts);
    std::vector<std::string> out;
    for (const auto& pm : list ? *list : std::vector<std::shared_ptr<NRDataPrivateMessage>>{})
      out.push_back("list " + pm->message()->parentAuthor().value_or("") + " " + pm->message()->content().value_or("") +
                    " " + std::to_string(pm->msgState()));
    for (const auto& pm : msgs ? *msgs : std::vector<std::shared_ptr<NRDataPrivateMessage>>{})
      out.push_back("conversation " + pm->message()->content().value_or("") + " " + std::to_string(pm->msgState()));
    return out;
  };
  EXPECT_EQ(stored(), (std::vector<std::string>{"list DAVE kept 1", "conversation kept 1"}));

  // The queue gives up: failed, as stored.
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  ASSERT_TRUE(waitFor([&] { return states(s) == std::vector<std::int32_t>{2}; }));
  EXPECT_EQ(stored(), (std::vector<std::string>{"list DAVE kept 2", "conversation kept 2"}));

  // Sent again and confirmed: stored as sent, never offered again.
  server_.release();
  server_.enqueue(CommandReply::answer(postAnswer(9800, "kept")));
  ASSERT_TRUE(s->reSendPrivateMessage(s->getPrivateMessageByIndex(0)));
  ASSERT_TRUE(waitFor([&] { return states(s) == std::vector<std::int32_t>{3}; }));
  EXPECT_EQ(stored(), (std::vector<std::string>{"list DAVE kept 3", "conversation kept 3"}));
  EXPECT_EQ(commandsNamed("postMsg").size(), 2u);
}

// No room in the store (the file at the size it may grow to, as on a full
// disk): the conversation is told at once, once for the message, that it was
// not kept; the message stays in the conversation, what was stored before
// stays readable, and the next save with room again stores it.
TEST_F(ConversationTest, AMessageTheStoreHasNoRoomForIsToldAtOnceAndStoredOnceThereIsRoom) {
  auto s = openConversation({101});
  caches_->saveMsgToLocalSync();
  auto file = std::make_shared<NRPersistentStore>();
  file->setCurAccount(std::string("alice"));
  auto stored = [&] {
    NRPrivateSimpleAcctDict dict;
    NRPrivateMessageList msgs;
    NRPrivateUserList partners;
    NRSimpleAccountList accounts;
    file->loadPrivateMsgForSessionPage(kSession, 0, INT64_MAX, INT32_MAX, &dict, &msgs, &partners, &accounts);
    std::vector<std::string> out;
    for (const auto& pm : msgs ? *msgs : std::vector<std::shared_ptr<NRDataPrivateMessage>>{})
      out.push_back(pm->message()->content().value_or("").substr(0, 8) + " " + std::to_string(pm->msgState()));
    return out;
  };
  ASSERT_EQ(stored(), (std::vector<std::string>{"text 101 0"}));

  auto db = caches_->persistentStore()->persistentStoreCoordinator();
  // No free pages left in the file: the message needs the file to grow.
  ASSERT_EQ(db->execute("VACUUM"), kNRStoreOk);
  ASSERT_EQ(db->execute("PRAGMA max_page_count = 1"), kNRStoreOk);
  server_.enqueue(CommandReply::httpError(500));
  const std::string text(64 * 1024, 'w');
  s->sendPrivateMessage(text);
  ASSERT_FALSE(recorder_->events.empty());
  EXPECT_EQ(recorder_->events.front(), "not stored " + std::to_string(kNRStoreErrorFull)) << "told before anything else";

  // The send fails: its write is refused again, and not told a second time.
  ASSERT_TRUE(waitFor([&] { return states(s) == std::vector<std::int32_t>{0, 2}; }));
  EXPECT_EQ(std::count(recorder_->events.begin(), recorder_->events.end(),
                       "not stored " + std::to_string(kNRStoreErrorFull)),
            1);
  EXPECT_EQ(*s->getPrivateMessageByIndex(1)->messageRecord()->content(), text);
  EXPECT_EQ(stored(), (std::vector<std::string>{"text 101 0"}));

  ASSERT_EQ(db->execute("PRAGMA max_page_count = 1073741823"), kNRStoreOk);
  caches_->saveMsgToLocalSync();
  EXPECT_EQ(stored(), (std::vector<std::string>{"wwwwwwww 2", "text 101 0"}));
}

}  // namespace
}  // namespace pm_test
