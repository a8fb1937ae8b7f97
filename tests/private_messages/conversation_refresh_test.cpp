// One conversation's list entry, held input words, a cancelled queue, and
// refreshes and deletions that meet messages deleted elsewhere.
#include "ConversationFixture.h"

namespace pm_test {
namespace {

// The conversation list's entry shows the conversation's newest message, a
// failed one of this device included, as the conversation shows it: a
// refresh that brings messages older than the failed one leaves it there,
// in the cache and in the store.
TEST_F(ConversationTest, TheListEntryKeepsTheConversationsNewestMessageFailedOnesIncluded) {
  auto s = openConversation({101});
  server_.enqueue(CommandReply::httpError(500));
  s->sendPrivateMessage("停服私信三");
  ASSERT_TRUE(waitFor([&] { return states(s) == std::vector<std::int32_t>{0, 2}; }));
  const std::int64_t failed = s->getPrivateMessageByIndex(1)->serialId();
  const auto listShows = [&] {
    for (std::int32_t i = 0; i < caches_->numbersOfMsgRecordOfDataSourceForMainPage(); ++i) {
      auto r = caches_->msgRecordForCurIndexMainPage(i);
      if (r && r->messageRecord())
        return r->messageRecord()->content().value_or("") + " " + std::to_string(r->msgState());
    }
    return std::string("nothing");
  };
  const auto stored = [&] {
    for (const auto& entry : storedList())
      if (entry.second == failed) return true;
    return false;
  };
  ASSERT_EQ(listShows(), "停服私信三 2");
  ASSERT_TRUE(stored());

  // The service back: the refresh brings a message newer than 101 and older
  // than the failed one.
  server_.enqueue(CommandReply::answer(privateAnswer(kPartner, {102, 101})));
  s->refreshData(20, nullptr);
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("refresh", 0) == 0; }));
  ASSERT_GE(s->getCount(), 2);
  EXPECT_EQ(s->getPrivateMessageByIndex(s->getCount() - 2)->messageRecord()->msgId(), 102);
  EXPECT_EQ(s->getPrivateMessageByIndex(s->getCount() - 1)->serialId(), failed);
  EXPECT_EQ(listShows(), "停服私信三 2");
  EXPECT_TRUE(stored());
}

// The input's words a refused save holds go in with the next write of the
// conversation that the store takes (here a message sent), nothing typed.
TEST_F(ConversationTest, HeldInputWordsGoInWithTheNextWriteTheStoreTakes) {
  auto s = openConversation({101});
  auto db = caches_->persistentStore()->persistentStoreCoordinator();
  ASSERT_EQ(db->execute("CREATE TRIGGER refuseWords BEFORE INSERT ON PrivateMsgSessionMode "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            kNRStoreOk);
  EXPECT_NE(s->saveInputText("还没写完"), kNRStoreOk);
  ASSERT_EQ(db->execute("DROP TRIGGER refuseWords"), kNRStoreOk);
  EXPECT_EQ(s->loadInputText(), "还没写完");
  EXPECT_EQ(caches_->loadPrivateMsgSessionMode(kPartner), nullptr);
  server_.enqueue(CommandReply::stalled());
  s->sendPrivateMessage("另一条");
  auto mode = caches_->loadPrivateMsgSessionMode(kPartner);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->textContent(), std::optional<std::string>("还没写完"));
}

TEST_F(ConversationTest, ACancelledQueueLeavesTheSendFailed) {
  auto s = openConversation({});
  server_.enqueue(CommandReply::stalled());
  s->sendPrivateMessage("cut");
  ASSERT_TRUE(server_.waitForCommands(1));
  recorder_->events.clear();
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty(); }));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"reload 0"}));
  EXPECT_EQ(states(s), (std::vector<std::int32_t>{2}));
  EXPECT_FALSE(s->isSendingMsg());
}

TEST_F(ConversationTest, ARefreshWithNothingNewClearsTheUnreadCount) {
  server_.enqueue(CommandReply::answer(listAnswer({{"dave", 101}})));
  index_->refreshData(20, nullptr);
  ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
  index_->getMsgRecordByIndex(0)->privateUser()->setTargetUnreadCount(3);
  caches_->updateUnredMsgCntForMsgRecordOfMainPage(3, kSession);
  list_->events.clear();
  auto s = openConversation({});
  server_.enqueue(CommandReply::answer(privateAnswer(kPartner, {})));
  s->refreshData(20, nullptr);
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty(); }));
  EXPECT_EQ(index_->getMsgRecordByIndex(0)->privateUser()->targetUnreadCount(), 0);
  EXPECT_EQ(list_->events, (std::vector<std::string>{"reload 0"}));
}

// Another client of the account deleted messages, then the whole
// conversation: each refresh's answer is the conversation as the server keeps
// it for the account, from the page's oldest message up (to its start when
// nothing older is left). What it no longer lists leaves the open
// conversation, the list and the store; a message of this device the server
// does not hold yet stays, and so do messages older than the page.
TEST_F(ConversationTest, MessagesDeletedElsewhereLeaveAtTheNextRefresh) {
  server_.enqueue(CommandReply::answer(listAnswer({{"dave", 105}})));
  index_->refreshData(20, nullptr);
  ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
  auto s = openConversation({105, 104, 103, 102, 101});
  auto ids = [&] {
    std::vector<std::int64_t> out;
    for (std::int32_t r = 0; r < s->getCount(); ++r) out.push_back(s->getPrivateMessageByIndex(r)->messageRecord()->msgId());
    return out;
  };
  auto refresh = [&](const std::vector<std::int64_t>& page, bool olderLeft) {
    recorder_->events.clear();
    server_.enqueue(CommandReply::answer(privateAnswer(kPartner, page, 1'700'000'000, olderLeft)));
    s->refreshData(20, nullptr);
    ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("refresh", 0) == 0; }));
  };

  // 104 deleted; the page ends at 103 with older ones left: 101 and 102 are
  // below it and stay.
  refresh({105, 103}, true);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{101, 102, 103, 105}));
  EXPECT_EQ(recorder_->events.front(), "reload 0");

  // 105 deleted, the page reaches the start: 102 went too.
  refresh({103, 101}, false);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{101, 103}));
  ASSERT_EQ(index_->getCount(), 1);
  EXPECT_EQ(index_->getMsgRecordByIndex(0)->messageRecord()->msgId(), 103);

  // Nothing changed elsewhere: nothing leaves, nothing is reloaded.
  refresh({103, 101}, false);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{101, 103}));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"refresh 0 0 0"}));

  // An empty page that says older messages are left proves nothing.
  refresh({}, true);
  EXPECT_EQ(ids(), (std::vector<std::int64_t>{101, 103}));

  // A failed message of this device, then the whole conversation deleted
  // elsewhere: only the failed message stays.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(13)));
  s->sendPrivateMessage("local");
  ASSERT_TRUE(waitForSendEnd());
  refresh({}, false);
  ASSERT_EQ(states(s), (std::vector<std::int32_t>{2}));
  EXPECT_EQ(*s->getPrivateMessageByIndex(0)->messageRecord()->content(), "local");

  // Deleted here too (no request: the server does not hold it): the
  // conversation leaves the list, and a new start reads it empty.
  EXPECT_FALSE(s->deleteMessageWithIndexs({0}));
  EXPECT_EQ(index_->getCount(), 0);
  index_->resetManage();
  s.reset();
  settle();
  caches_->initCacheSystemForCurAccount(std::string("alice"));
  caches_->loadLocalMsgToCache();
  auto again = session();
  again->loadCacheData(20, nullptr);
  EXPECT_EQ(again->getCount(), 0);
  EXPECT_EQ(caches_->numbersOfMsgRecordOfDataSourceForMainPage(), 0);
}

// A message deleted elsewhere is gone after a new start even when the
// conversation was left open without any other change.
TEST_F(ConversationTest, AMessageDeletedElsewhereStaysGoneAfterANewStart) {
  auto s = openConversation({103, 102, 101});
  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(privateAnswer(kPartner, {103, 101}, 1'700'000'000, false)));
  s->refreshData(20, nullptr);
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("refresh", 0) == 0; }));
  index_->resetManage();
  s.reset();
  settle();
  caches_->initCacheSystemForCurAccount(std::string("alice"));
  caches_->loadLocalMsgToCache();
  auto again = session();
  again->loadCacheData(20, nullptr);
  ASSERT_EQ(again->getCount(), 2);
  EXPECT_EQ(again->getPrivateMessageByIndex(0)->messageRecord()->msgId(), 101);
  EXPECT_EQ(again->getPrivateMessageByIndex(1)->messageRecord()->msgId(), 103);
}

// A deletion the server took is in the store before its answer comes: a
// program ended meanwhile does not show the messages again at its next
// start. A deletion refused or cancelled stores them again.
TEST_F(ConversationTest, MessagesBeingDeletedAreOutOfTheStoreUntilTheDeletionIsRefused) {
  auto file = std::make_shared<NRPersistentStore>();
  file->setCurAccount(std::string("alice"));
  auto stored = [&] {
    NRPrivateSimpleAcctDict dict;
    NRPrivateMessageList msgs;
    NRPrivateUserList partners;
    NRSimpleAccountList accounts;
    file->loadPrivateMsgForSessionPage(kSession, 0, INT64_MAX, INT32_MAX, &dict, &msgs, &partners, &accounts);
    std::vector<std::int64_t> out;
    for (const auto& pm : msgs ? *msgs : std::vector<std::shared_ptr<NRDataPrivateMessage>>{})
      out.push_back(pm->message()->messageId());
    return out;
  };
  // Rows count from the oldest message.
  struct Case {
    const char* name;
    CommandReply answer;  // held until released
    bool cancel;          // the queue gives up before the answer
    std::int32_t row;
    std::vector<std::int64_t> meanwhile, after;
  } cases[] = {
      {"deleted", CommandReply::answer(), false, 1, {103, 101}, {103, 101}},
      {"refused", CommandReply::answer(AnswerPacket().ret(1)), false, 1, {101}, {103, 101}},
      {"cancelled", CommandReply::stalled(), true, 0, {103}, {103, 101}},
  };
  auto s = openConversation({103, 102, 101});
  caches_->saveMsgToLocalSync();
  ASSERT_EQ(stored(), (std::vector<std::int64_t>{103, 102, 101}));
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_->events.clear();
    const std::size_t before = server_.commandCount();
    server_.enqueue(c.answer.holdBeforeHead(nrtest::HttpHold::untilReleased()));
    ASSERT_TRUE(s->deleteMessageWithIndexs({c.row}));
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    EXPECT_EQ(stored(), c.meanwhile);
    // A save of every page meanwhile leaves it out too; it is still in view.
    caches_->saveMsgToLocalSync();
    EXPECT_EQ(stored(), c.meanwhile);
    EXPECT_EQ(s->getCount(), static_cast<std::int32_t>(c.meanwhile.size()) + 1);

    if (c.cancel) NRHandlerQueue::sharedInstance()->cancelAllOperations();
    server_.release();
    ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("delete", 0) == 0; }));
    EXPECT_EQ(stored(), c.after);
    caches_->saveMsgToLocalSync();
    EXPECT_EQ(stored(), c.after);
    EXPECT_EQ(s->getCount(), static_cast<std::int32_t>(c.after.size()));
  }
}

// While a deletion of a conversation's newest message is on its way, the
// conversation list is stored with the newest message still kept, so that a
// program ended before the answer does not list the deleted one; a refusal
// or a cancel stores the list as it was.
TEST_F(ConversationTest, TheListIsStoredWithTheNewestMessageStillKeptWhileADeletionIsOnItsWay) {
  using List = std::vector<std::pair<std::string, std::int64_t>>;
  // The entries by partner (102 and bob's entry are as old).
  const auto stored = [] {
    auto list = storedList();
    std::sort(list.begin(), list.end());
    return list;
  };
  server_.enqueue(CommandReply::answer(listAnswer({{kPartner, 103}, {"bob", 50}})));
  index_->refreshData(20, nullptr);
  ASSERT_TRUE(waitFor([&] { return !list_->events.empty(); }));
  auto s = openConversation({103, 102, 101});
  caches_->saveMsgToLocalSync();
  ASSERT_EQ(stored(), (List{{"bob", 50}, {kPartner, 103}}));
  // Rows count from the oldest message.
  struct Case {
    const char* name;
    CommandReply answer;  // held until released
    bool cancel;          // the queue gives up before the answer
    std::vector<std::int32_t> rows;
    List meanwhile, after;
  } cases[] = {
      {"refused", CommandReply::answer(AnswerPacket().ret(1)), false, {2}, {{"bob", 50}, {kPartner, 102}},
       {{"bob", 50}, {kPartner, 103}}},
      {"cancelled", CommandReply::stalled(), true, {2}, {{"bob", 50}, {kPartner, 102}}, {{"bob", 50}, {kPartner, 103}}},
      {"an older message", CommandReply::answer(AnswerPacket().ret(1)), false, {1}, {{"bob", 50}, {kPartner, 103}},
       {{"bob", 50}, {kPartner, 103}}},
      {"every message", CommandReply::answer(AnswerPacket().ret(1)), false, {0, 1, 2}, {{"bob", 50}},
       {{"bob", 50}, {kPartner, 103}}},
      {"deleted", CommandReply::answer(), false, {2}, {{"bob", 50}, {kPartner, 102}}, {{"bob", 50}, {kPartner, 102}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_->events.clear();
    const std::size_t before = server_.commandCount();
    server_.enqueue(c.answer.holdBeforeHead(nrtest::HttpHold::untilReleased()));
    ASSERT_TRUE(s->deleteMessageWithIndexs(c.rows));
    ASSERT_TRUE(server_.waitForCommands(before + 1));
    EXPECT_EQ(stored(), c.meanwhile);
    caches_->saveMsgToLocalSync();
    EXPECT_EQ(stored(), c.meanwhile);
    // In view the row is unchanged until the answer.
    EXPECT_EQ(caches_->msgRecordForCurIndexMainPage(0)->messageRecord()->msgId(), 103);

    if (c.cancel) NRHandlerQueue::sharedInstance()->cancelAllOperations();
    server_.release();
    ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("delete", 0) == 0; }));
    EXPECT_EQ(stored(), c.after);
    caches_->saveMsgToLocalSync();
    EXPECT_EQ(stored(), c.after);
  }
}

}  // namespace
}  // namespace pm_test
