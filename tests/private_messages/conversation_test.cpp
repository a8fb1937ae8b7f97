// One conversation: paging requests as decoded, optimistic text sends
// replaced by the answer, refusals with their texts, transport and iRet-only
// failures, and resends.
#include "ConversationFixture.h"

namespace pm_test {
namespace {

// The three requests are read back by position, commands()[0], [1] and [2], so the refresh, second
// refresh and get-more must stay in this order with no other command between them.
TEST_F(ConversationTest, PagingRequestsAreSentAsDecoded) {
  auto s = session();
  s->setEngineDelegate(recorder_);
  // Empty conversation: the newest page with open ends.
  server_.enqueue(CommandReply::answer(privateAnswer(kPartner, {105, 104, 103})));
  ASSERT_TRUE(s->refreshData(20, nullptr));
  // Two events are awaited because a page that brings rows reports a reload and then the refresh;
  // waiting for one could read the list between them.
  ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 2; }));
  auto body = *server_.commands()[0].body;
  EXPECT_EQ(body.int8("msgType"), 2);
  EXPECT_EQ(body.int8("navigation"), 0);
  EXPECT_EQ(body.string("hostId"), "DAVE");
  EXPECT_EQ(body.int32("pageSize"), 20);
  // With nothing held there is no bound to ask from, so both fields must be absent from the
  // packet, not sent as zero.
  EXPECT_FALSE(body.has("refEndId"));
  EXPECT_FALSE(body.has("refEndTime"));
  // 2147483647 is the largest 32-bit integer, the offset reported when the list is to show its
  // end. The last number of the refresh event matches the three messages answered.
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
  // The bound is the newest message held: id 105 with its own time. An empty answer then adds no
  // row, so a single refresh event comes and no reload before it.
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
  // The first page put 105 at 1,700,000,000 and 103 two places below it, 120 seconds earlier.
  // Get-more must send the oldest row's own time along with its id, not the time of the page.
  EXPECT_EQ(body.int32("refTime"), 1'700'000'000 - 120);
  ASSERT_EQ(recorder_->events.size(), 2u);
  // The offset depends on the measured row heights, so the test pins the prefix and that it is not
  // zero, but no exact number.
  EXPECT_EQ(recorder_->events[0].rfind("reload ", 0), 0u);
  EXPECT_NE(recorder_->events[0], "reload 0");  // the height of the two rows added on top
  EXPECT_EQ(recorder_->events[1], "more 1 0 2");
  EXPECT_EQ(s->getCount(), 5);
}

TEST_F(ConversationTest, ListFailuresEndInSystemErrorWithTheirCode) {
  auto s = openConversation({});
  // The refresh event carries the general code 1000, while the answer's own iRet, 101, arrives in
  // the error event after it.
  server_.enqueue(CommandReply::answer(AnswerPacket().iRet(101)));
  ASSERT_TRUE(s->refreshData(20, nullptr));
  ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 2; }));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"refresh 0 1000 0", "error 101"}));

  recorder_->events.clear();
  server_.enqueue(CommandReply::stalled());
  ASSERT_TRUE(s->getMoreData(20, nullptr));
  // The stalled request must have reached the server before the cancel, so that what ends is a
  // request in flight. On an empty conversation a failed get-more is reported as a refresh, as the
  // events below show, and the cancel reads as error 4.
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
    // The handler stays installed after this round of the loop, and the server calls it on its own
    // schedule, so the counter is shared and atomic, and the retry function is captured by value.
    auto tries = std::make_shared<std::atomic<int>>(0);
    server_.setCommandHandler("getPrivateMsgList", [tries, retry = c.retry](const CommandRecord&) {
      // The post-increment makes the first request see 0 and get the refusal; the second and later
      // ones see 1 or more and get the case's own answer.
      return (*tries)++ == 0 ? CommandReply::answer(AnswerPacket().iRet(9)) : retry();
    });
    ASSERT_TRUE(s->refreshData(20, nullptr));
    // Waiting for a closing error event, not for a number of events, lets the exact comparison
    // below catch an extra refresh reported between tries.
    ASSERT_TRUE(waitFor([&] { return !recorder_->events.empty() && recorder_->events.back().rfind("error", 0) == 0; }));
    // At least one retry is required; how many more may follow is left open.
    EXPECT_GE(tries->load(), 2);
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"refresh 0 1000 0", "error -10005"}));
  }
}

TEST_F(ConversationTest, ATextSendIsShownAtOnceAndReplacedByTheAnswer) {
  auto s = openConversation({101});
  // The answer is held until release(), so the checks of the state in between cannot race with the
  // confirmation.
  server_.enqueue(CommandReply::answer(postAnswer(9001, "hello")).holdBeforeHead(nrtest::HttpHold::untilReleased()));
  ASSERT_TRUE(s->sendPrivateMessage("hello"));
  // Shown at once, being sent.
  ASSERT_EQ(s->getCount(), 2);
  auto record = s->getPrivateMessageByIndex(1);
  EXPECT_EQ(record->msgState(), 1);
  EXPECT_EQ(record->msgBox(), 2);
  EXPECT_EQ(record->mediaType(), 1);
  // Until the service gives an id, the local serial id stands in as the message id; the answer
  // later replaces it with 9001.
  EXPECT_EQ(record->messageRecord()->msgId(), record->serialId());
  EXPECT_EQ(*record->messageRecord()->content(), "hello");
  EXPECT_TRUE(s->isSendingMsg());
  EXPECT_FALSE(s->isCanRefresh());
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"reload 2147483647"}));

  // openConversation({101}) used the first command to load its page, so the post is the second.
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
  // This compares pointers: the confirmation updates the record in place, so whoever already holds
  // it sees the new state and id.
  EXPECT_EQ(confirmed, record);
  EXPECT_EQ(record->msgState(), 3);
  EXPECT_EQ(record->messageRecord()->msgId(), 9001);
  EXPECT_TRUE(record->messageRecord()->isForged());
  EXPECT_FALSE(s->isSendingMsg());
  // The cache finds the record under the answered id, so a confirmation has to change the key
  // there as well as the row on show.
  auto stored = caches_->msgDataForMsgIdOfSessionPage(9001, kSession);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->msgState(), 3);
  // The conversation list shows it.
  ASSERT_GE(index_->getCount(), 1);
  EXPECT_EQ(index_->getMsgRecordByIndex(0)->messageRecord()->msgId(), 9001);
}

// The reply is a function, not a finished answer, because the server handler builds a new one for
// every request it gets.
struct SendFailure {
  const char* name;
  std::function<CommandReply()> reply;
  std::vector<std::string> events;  // after the first reload
  std::string text;                 // of the error notification, empty: none
};

TEST_F(ConversationTest, FailedSendsReadFailedWithTheirCodeAndText) {
  const auto bundle = pf::core::Bundle::mainBundle();
  // The cases differ in how far the answer got. A transport error or a bare iRet gives no sent
  // event and no text; a ret code gives a sent event with that code. Code 6 has no text of its
  // own, so it must raise the event without a notification.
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
    // A new log for each case starts empty, so the count of one below cannot include a text from
    // an earlier case.
    NotificationLog texts(kNotificationForPrivateMsgSendErrNotify);
    server_.setHandler([&](const CommandRecord&) { return c.reply(); });
    recorder_->events.clear();
    ASSERT_TRUE(s->sendPrivateMessage(c.name));
    // The extra one is the reload that showed the message at once. For the transport case that
    // makes 1 + 1 = 2 events, for a ret code 1 + 2 = 3.
    ASSERT_TRUE(waitFor([&] { return recorder_->events.size() >= 1 + c.events.size(); }));
    std::vector<std::string> expected{"reload 2147483647"};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(recorder_->events, expected);
    // The conversation is shared by the cases and gains a failed row with each, so the message
    // just sent is the last row.
    auto record = s->getPrivateMessageByIndex(s->getCount() - 1);
    EXPECT_EQ(record->msgState(), 2);
    // A failed message never got an id from the service, so the cache still holds it under its
    // serial id.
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
  // If the key were missing from the bundle and the lookup gave the key back, the expected and the
  // notified text would agree on it; this makes sure a real text was compared.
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
  // The state goes back from 2 to 1 within the call, before any answer, and the list is reloaded
  // at its end just as for a new message.
  EXPECT_EQ(record->msgState(), 1);
  EXPECT_TRUE(s->isSendingMsg());
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"reload 2147483647"}));
  ASSERT_TRUE(waitForSendEnd());
  const auto posts = commandsNamed("postMsg");
  // The failed first try counts too, so the resend is posts[1]; it must carry the same words.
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
  // The clock is replaced before the conversation opens, so that message times come from it and
  // move just when the test advances it.
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped{clock};
  auto s = openConversation({});
  for (const char* words : {"一", "二"}) {
    server_.enqueue(CommandReply::answer(AnswerPacket().ret(13)));
    recorder_->events.clear();
    s->sendPrivateMessage(words);
    ASSERT_TRUE(waitForSendEnd());
    // Five seconds between the sends give the two messages different times, so their order does
    // not rest on a tie.
    clock->advance(5);
  }
  const auto contents = [&] {
    std::vector<std::string> out;
    for (std::int32_t r = 0; r < s->getCount(); ++r)
      out.push_back(s->getPrivateMessageByIndex(r)->messageRecord()->content().value_or(""));
    return out;
  };
  const auto nowSeconds = [&] { return static_cast<std::int32_t>(clock->now().secondsSince1970); };
  // An answer with the id alone leaves the time and the words to the local record, which is what
  // makes the resend time matter here.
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
  // The resend moved the first message to the time it was sent again, 120 seconds on, so the
  // second, still at its old time, now comes first. The service's copy, known by id 9101, replaces
  // the words.
  ASSERT_EQ(contents(), (std::vector<std::string>{"二", "text 9101"})) << "the failed one was written earlier";

  // Ten more seconds put the second resend later than 9101. Row 0 is now the second message, since
  // the first moved below it.
  clock->advance(10);
  recorder_->events.clear();
  server_.enqueue(CommandReply::answer(idOnly(9102)));
  ASSERT_TRUE(s->reSendPrivateMessage(s->getPrivateMessageByIndex(0)));
  ASSERT_TRUE(waitForSendEnd());
  EXPECT_EQ(contents(), (std::vector<std::string>{"text 9101", "二"}));
  auto last = s->getPrivateMessageByIndex(1);
  EXPECT_EQ(last->msgState(), 3);
  // The clock has not moved since the resend, so its present second is the exact time that both
  // the shown record and the cached one must carry.
  EXPECT_EQ(last->messageRecord()->time(), nowSeconds());
  EXPECT_EQ(caches_->msgDataForMsgIdOfSessionPage(9102, kSession)->message()->time(), nowSeconds());
}

}  // namespace
}  // namespace pm_test
