// One conversation: paging requests as decoded, optimistic text sends
// replaced by the answer, refusals with their texts, transport and iRet-only
// failures, resends, deletes of local, mixed and last messages, and a send
// whose answer never came reading failed after a restart.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "PrivateMessageTestSupport.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/StoreResult.h"

namespace pm_test {
namespace {

class ConversationTest : public PrivateMessageTest {
 protected:
  // Waits for the post answer of a send to be reported.
  bool waitForSendEnd() {
    return waitFor([&] {
      for (const auto& e : recorder_->events)
        if (e.rfind("sent ", 0) == 0) return true;
      return false;
    });
  }
};

TEST_F(ConversationTest, PagingRequestsAreSentAsDecoded) {
  auto s = session();
  s->setEngineDelegate(recorder_);
  // Empty conversation: the newest page with open ends.
  server_.enqueue(CommandReply::answer(privateAnswer(kPartner, {105, 104, 103})));
  ASSERT_TRUE(s->refreshData(20, nullptr));
  ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 2; }));
  auto body = *server_.commands()[0].body;
  EXPECT_EQ(body.int8("msgType"), 2);
  EXPECT_EQ(body.int8("navigation"), 0);
  EXPECT_EQ(body.string("hostId"), "DAVE");
  EXPECT_EQ(body.int32("pageSize"), 20);
  EXPECT_FALSE(body.has("refEndId"));
  EXPECT_FALSE(body.has("refEndTime"));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"reload 2147483647", "refresh 0 0 3"}));
  EXPECT_EQ(s->getCount(), 3);
  EXPECT_EQ(s->getPrivateMessageByIndex(0)->messageRecord()->msgId(), 103);  // oldest first
  EXPECT_EQ(s->getPrivateMessageByIndex(2)->messageRecord()->msgId(), 105);

  // After a delivered message: only what is newer.
  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(privateAnswer(kPartner, {})));
  ASSERT_TRUE(s->refreshData(20, nullptr));
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty(); }));
  body = *server_.commands()[1].body;
  EXPECT_EQ(body.int64("refEndId"), 105);
  EXPECT_EQ(body.int32("refEndTime"), 1'700'000'000);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"refresh 0 0 0"}));

  ASSERT_EQ(s->getCount(), 3);
  // Get-more starts below the oldest message.
  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(privateAnswer(kPartner, {102, 101}, 1'699'999'000)));
  ASSERT_TRUE(s->getMoreData(20, nullptr));
  ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 2; }));
  body = *server_.commands()[2].body;
  EXPECT_EQ(body.int8("navigation"), 1);
  EXPECT_EQ(body.int64("refMsgId"), 103);
  EXPECT_EQ(body.int32("refTime"), 1'700'000'000 - 120);
  ASSERT_EQ(recorder_->events.size(), 2u);
  EXPECT_EQ(recorder_->events[0].rfind("reload ", 0), 0u);
  EXPECT_NE(recorder_->events[0], "reload 0");  // the height of the two rows added on top
  EXPECT_EQ(recorder_->events[1], "more 1 0 2");
  EXPECT_EQ(s->getCount(), 5);
}

TEST_F(ConversationTest, ListFailuresEndInSystemErrorWithTheirCode) {
  auto s = openConversation({});
  server_.enqueue(CommandReply::answer(AnswerPacket().iRet(101)));
  ASSERT_TRUE(s->refreshData(20, nullptr));
  ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 2; }));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"refresh 0 1000 0", "error 101"}));

  recorder_->events.clear();
  server_.enqueue(CommandReply::stalled());
  ASSERT_TRUE(s->getMoreData(20, nullptr));
  ASSERT_TRUE(server_.waitForCommands(2));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 2; }));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"refresh 0 1000 0", "error 4"}));
}

// An envelope the server refuses (iRet 9) is tried again; however the last
// try ends (refused again, or an answer that cannot be read), the page's
// refresh ends before the error, which carries the classified code.
TEST_F(ConversationTest, AnEnvelopeRefusalEndsTheRefreshBeforeTheSystemError) {
  auto s = openConversation({});
  struct Case {
    const char* name;
    std::function<CommandReply()> retry;  // the answer to every later try
  };
  const std::vector<Case> cases = {
      {"refused each time", [] { return CommandReply::answer(AnswerPacket().iRet(9)); }},
      {"then unreadable", [] { return CommandReply::httpError(404, "not a packet"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_->events.clear();
    auto tries = std::make_shared<std::atomic<int>>(0);
    server_.setCommandHandler("getPrivateMsgList", [tries, retry = c.retry](const CommandRecord&) {
      return (*tries)++ == 0 ? CommandReply::answer(AnswerPacket().iRet(9)) : retry();
    });
    ASSERT_TRUE(s->refreshData(20, nullptr));
    ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("error", 0) == 0; }));
    EXPECT_GE(tries->load(), 2);
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"refresh 0 1000 0", "error -10005"}));
  }
}

TEST_F(ConversationTest, ATextSendIsShownAtOnceAndReplacedByTheAnswer) {
  auto s = openConversation({101});
  server_.enqueue(CommandReply::answer(postAnswer(9001, "hello")).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  ASSERT_TRUE(s->sendPrivateMessage("hello"));
  // Shown at once, being sent.
  ASSERT_EQ(s->getCount(), 2);
  auto record = s->getPrivateMessageByIndex(1);
  EXPECT_EQ(record->msgState(), 1);
  EXPECT_EQ(record->msgBox(), 2);
  EXPECT_EQ(record->mediaType(), 1);
  EXPECT_EQ(record->messageRecord()->msgId(), record->serialId());
  EXPECT_EQ(*record->messageRecord()->content(), "hello");
  EXPECT_TRUE(s->isSendingMsg());
  EXPECT_FALSE(s->isCanRefresh());
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"reload 2147483647"}));

  ASSERT_TRUE(server_.waitForCommands(2));
  const auto post = commandsNamed("postMsg");
  ASSERT_EQ(post.size(), 1u);
  EXPECT_EQ(post[0].body->int8("postType"), 3);
  EXPECT_EQ(post[0].body->string("relAccountId"), "DAVE");
  EXPECT_EQ(post[0].body->string("content"), "hello");

  server_.release();
  ASSERT_TRUE(waitForSendEnd());
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"reload 2147483647", "sent 0", "reload 0"}));
  // The same record, confirmed, now showing the answered message.
  auto confirmed = s->getPrivateMessageByIndex(1);
  EXPECT_EQ(confirmed, record);
  EXPECT_EQ(record->msgState(), 3);
  EXPECT_EQ(record->messageRecord()->msgId(), 9001);
  EXPECT_TRUE(record->messageRecord()->isForged());
  EXPECT_FALSE(s->isSendingMsg());
  auto stored = caches_->msgDataForMsgIdOfSessionPage(9001, kSession);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->msgState(), 3);
  // The conversation list shows it.
  ASSERT_GE(index_->getCount(), 1);
  EXPECT_EQ(index_->getMsgRecordByIndex(0)->messageRecord()->msgId(), 9001);
}

struct SendFailure {
  const char* name;
  std::function<CommandReply()> reply;
  std::vector<std::string> events;  // after the first reload
  std::string text;                 // of the error notification, empty: none
};

TEST_F(ConversationTest, FailedSendsReadFailedWithTheirCodeAndText) {
  const auto bundle = pf::core::Bundle::mainBundle();
  const std::vector<SendFailure> cases = {
      {"transport", [] { return CommandReply::httpError(500); }, {"reload 0"}, ""},
      {"iRet only", [] { return CommandReply::answer(AnswerPacket().iRet(101)); }, {"reload 0"}, ""},
      {"no relation", [] { return CommandReply::answer(AnswerPacket().ret(5)); }, {"sent 5", "reload 0"}, "两个人的关系不存在!"},
      {"bad parameter", [] { return CommandReply::answer(AnswerPacket().ret(7)); }, {"sent 7", "reload 0"}, "请求参数填写错误!"},
      {"too long", [] { return CommandReply::answer(AnswerPacket().ret(8)); }, {"sent 8", "reload 0"}, "发表的内容过长!"},
      {"spam", [] { return CommandReply::answer(AnswerPacket().ret(9)); }, {"sent 9", "reload 0"},
       "发表的内容中含有垃圾信息和恶意链接!"},
      {"repeated", [] { return CommandReply::answer(AnswerPacket().ret(13)); }, {"sent 13", "reload 0"}, "重复发送!"},
      {"sensitive", [] { return CommandReply::answer(AnswerPacket().ret(4)); }, {"sent 4", "reload 0"},
       bundle->localizedStringForKey("str_msg_sensitive_words")},
      {"too often", [] { return CommandReply::answer(AnswerPacket().ret(10)); }, {"sent 10", "reload 0"},
       bundle->localizedStringForKey("str_msg_send_frequently")},
      {"other code", [] { return CommandReply::answer(AnswerPacket().ret(6)); }, {"sent 6", "reload 0"}, ""},
  };
  auto s = openConversation({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NotificationLog texts(kNotificationForPrivateMsgSendErrNotify);
    server_.setHandler([&](const CommandRecord&) { return c.reply(); });
    recorder_->events.clear();
    ASSERT_TRUE(s->sendPrivateMessage(c.name));
    ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 1 + c.events.size(); }));
    std::vector<std::string> expected{"reload 2147483647"};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(recorder_->events, expected);
    auto record = s->getPrivateMessageByIndex(s->getCount() - 1);
    EXPECT_EQ(record->msgState(), 2);
    EXPECT_EQ(caches_->msgDataForMsgIdOfSessionPage(record->serialId(), kSession)->msgState(), 2);
    EXPECT_FALSE(s->isSendingMsg());
    if (c.text.empty()) {
      EXPECT_TRUE(texts.infos.empty());
    } else {
      ASSERT_EQ(texts.infos.size(), 1u);
      EXPECT_EQ(*texts.infos[0][kKeyOfErrMessageContent].string(), c.text);
    }
    // The conversation list shows the failed message.
    EXPECT_EQ(index_->getMsgRecordByIndex(0)->msgState(), 2);
  }
  EXPECT_NE(pf::core::Bundle::mainBundle()->localizedStringForKey("str_msg_sensitive_words"), "str_msg_sensitive_words");
}

TEST_F(ConversationTest, AFailedTextIsResentAndConfirmed) {
  auto s = openConversation({});
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(13)));
  s->sendPrivateMessage("again");
  ASSERT_TRUE(waitForSendEnd());
  auto record = s->getPrivateMessageByIndex(0);
  ASSERT_EQ(record->msgState(), 2);

  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(postAnswer(9100, "again")));
  ASSERT_TRUE(s->reSendPrivateMessage(record));
  EXPECT_EQ(record->msgState(), 1);
  EXPECT_TRUE(s->isSendingMsg());
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"reload 2147483647"}));
  ASSERT_TRUE(waitForSendEnd());
  const auto posts = commandsNamed("postMsg");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1].body->string("content"), "again");
  EXPECT_EQ(record->msgState(), 3);
  EXPECT_EQ(record->messageRecord()->msgId(), 9100);
  EXPECT_FALSE(s->isSendingMsg());

  // A delivered or confirmed message is not sent again.
  EXPECT_FALSE(s->reSendPrivateMessage(record));
  EXPECT_EQ(record->msgState(), 3);
}

// Two messages fail; long after, the first is sent again and the
// conversation's refresh brings the service's copy of it; then the second is
// sent again. The service's answers name only the new ids: the second, sent
// last, stands after the first, as the service lists them.
TEST_F(ConversationTest, MessagesSentAgainStandInTheOrderTheyWereSent) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped{clock};
  auto s = openConversation({});
  for (const char* words : {"一", "二"}) {
    server_.enqueue(CommandReply::answer(AnswerPacket().ret(13)));
    recorder_->events.clear();
    s->sendPrivateMessage(words);
    ASSERT_TRUE(waitForSendEnd());
    clock->advance(5);
  }
  const auto contents = [&] {
    std::vector<std::string> out;
    for (std::int32_t r = 0; r < s->getCount(); ++r)
      out.push_back(s->getPrivateMessageByIndex(r)->messageRecord()->content().value_or(""));
    return out;
  };
  const auto nowSeconds = [&] { return static_cast<std::int32_t>(clock->now().secondsSince1970); };
  const auto idOnly = [](std::int64_t id) {
    AnswerPacket answer;
    answer.body().set("msgId", id);
    return answer;
  };
  ASSERT_EQ(contents(), (std::vector<std::string>{"一", "二"}));

  clock->advance(120);
  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(idOnly(9101)));
  ASSERT_TRUE(s->reSendPrivateMessage(s->getPrivateMessageByIndex(0)));
  ASSERT_TRUE(waitForSendEnd());
  // Everything newer than what the page held: no gap below it.
  auto page = privateAnswer(kPartner, {9101}, nowSeconds());
  page.body().set("hasGapEnd", static_cast<std::int8_t>(1));
  server_.enqueue(CommandReply::answer(page));
  recorder_->events.clear();
  s->refreshData(20, nullptr);
  ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("refresh", 0) == 0; }));
  ASSERT_EQ(contents(), (std::vector<std::string>{"二", "text 9101"})) << "the failed one was written earlier";

  clock->advance(10);
  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(idOnly(9102)));
  ASSERT_TRUE(s->reSendPrivateMessage(s->getPrivateMessageByIndex(0)));
  ASSERT_TRUE(waitForSendEnd());
  EXPECT_EQ(contents(), (std::vector<std::string>{"text 9101", "二"}));
  auto last = s->getPrivateMessageByIndex(1);
  EXPECT_EQ(last->msgState(), 3);
  EXPECT_EQ(last->messageRecord()->time(), nowSeconds());
  EXPECT_EQ(caches_->msgDataForMsgIdOfSessionPage(9102, kSession)->message()->time(), nowSeconds());
}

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

TEST_F(ConversationTest, AnUnansweredSendReadsFailedAfterARestart) {
  auto s = openConversation({101});
  server_.enqueue(CommandReply::stalled());
  s->sendPrivateMessage("lost");
  ASSERT_TRUE(server_.waitForCommands(2));
  ASSERT_EQ(states(s), (std::vector<std::int32_t>{0, 1}));

  // The program ends without an answer; the account opens again.
  index_->resetManage();
  s.reset();
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  server_.release();
  settle();
  caches_->initCacheSystemForCurAccount(std::string("alice"));
  caches_->loadLocalMsgToCache();
  auto again = session();
  again->loadCacheData(20, nullptr);
  ASSERT_EQ(again->getCount(), 2);
  EXPECT_EQ(states(again), (std::vector<std::int32_t>{0, 2}));
  auto failed = again->getPrivateMessageByIndex(1);
  EXPECT_EQ(*failed->messageRecord()->content(), "lost");

  // It can be sent again and is confirmed.
  again->setEngineDelegate(recorder_);
  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(postAnswer(9700, "lost")));
  ASSERT_TRUE(again->reSendPrivateMessage(failed));
  ASSERT_TRUE(waitFor([&] { return failed->msgState() == 3; }));
  EXPECT_EQ(failed->messageRecord()->msgId(), 9700);
  EXPECT_EQ(caches_->msgDataForMsgIdOfSessionPage(9700, kSession)->msgState(), 3);
  EXPECT_FALSE(again->isSendingMsg());
}

// Killed while the answer is out: what a new start reads from the file (no
// save of the caches ran) lists the conversation, started here, with its
// message failed; the failure and the resend keep it so.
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
  EXPECT_EQ(stored(), (std::vector<std::string>{"list DAVE kept 2", "conversation kept 2"}));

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
