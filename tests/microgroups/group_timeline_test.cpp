// A group's timeline and the mention list end to end: pages through the
// facade and the "getWQMsgList" handler, next pages from held records,
// gaps, failures, just-posted and deleted messages.

#include "MicroGroupTestSupport.h"
#include "foundation/DraftRecord.h"
#include "logic/NRDraftManager.h"
#include "protocol/ProtocolRecords.h"

namespace mg_test {
namespace {

// Runs each test on the timeline of group 5, with a recorder as its delegate from the start. A
// test queues an answer, asks for a page through the facade, waits for the report, and then checks
// three sides: the command sent, the report's text and the ids shown.
class GroupTimelineTest : public MicroGroupTest {
 protected:
  void SetUp() override {
    MicroGroupTest::SetUp();
    recorder_ = std::make_shared<EngineRecorder>();
    service()->setWQMessageEngine(key_, recorder_);
  }

  // Refreshes with the answer `page` and waits for the report.
  void refreshWith(AnswerPacket page) {
    // The answer is queued before the request goes out, and the event count is taken first, so the
    // wait ends on this refresh's report and not on an earlier one. A failed assertion returns
    // from this helper only; the test itself goes on.
    server_.enqueue(CommandReply::answer(std::move(page)));
    const auto before = recorder_->events.size();
    ASSERT_TRUE(service()->refreshFirstPage(key_, nullptr));
    ASSERT_TRUE(waitFor(recorder_->events, before + 1));
  }

  // Gives empty attributes when no such command was sent or it had no body, so a check fails on
  // its value instead of on a null pointer.
  nrtest::CommandAttrs lastSent() const {
    const auto sent = commandsNamed("getWQMsgList");
    return sent.empty() || !sent.back().body ? nrtest::CommandAttrs() : *sent.back().body;
  }

  _STWQReqParam key_ = timelineKey(5);
  std::shared_ptr<EngineRecorder> recorder_;
};

TEST_F(GroupTimelineTest, AFirstPageIsAskedForTheNewestAndShownWholeWithItsCount) {
  // The total 777 differs from the builder's default of 500, so the report shows that the number
  // came from this answer.
  server_.enqueue(CommandReply::answer(pageAnswer(range(1030, 1001), false, 1, 777)));
  auto context = std::make_shared<pf::core::Object>();
  ASSERT_TRUE(service()->refreshFirstPage(key_, context));
  ASSERT_TRUE(waitFor(recorder_->events, 1));

  const auto sent = lastSent();
  EXPECT_EQ(sent.int64("wqId"), 5);
  EXPECT_EQ(sent.int8("wqType"), 1);
  EXPECT_EQ(sent.int8("msgType"), 0);
  // 0 asks for the newest page; a next page is sent with 1.
  EXPECT_EQ(sent.int8("navigation"), 0);
  EXPECT_EQ(sent.int32("pageSize"), 30);
  // The largest values mean "newest" and travel as "not sent".
  EXPECT_FALSE(sent.has("refTime"));
  EXPECT_FALSE(sent.has("refMsgId"));
  EXPECT_FALSE(sent.has("refEndId"));
  EXPECT_EQ(sent.int32("refEndTime"), 0);

  // The third number counts records that are new to the list. Nothing was held before, so all 30
  // count.
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"refresh 1 0 30 777"}));
  EXPECT_EQ(recorder_->contexts.front(), context);
  EXPECT_EQ(shownIds(key_), range(1030, 1001));
  auto last = service()->lastMsgRecordForCurDataSource(key_);
  ASSERT_TRUE(last);
  // The list runs newest first, so its last record is the oldest, the one a next page starts from.
  EXPECT_EQ(last->msgId(), 1001);
  EXPECT_EQ(last->time(), timeOf(1001));

  // The next refresh stops at the newest record held.
  refreshWith(pageAnswer({1031, 1030}));
  EXPECT_EQ(lastSent().int64("refEndId"), 1030);
  EXPECT_EQ(lastSent().int32("refEndTime"), timeOf(1030));
  // The answer lists two messages, but 1030 was already held, so one counts as new.
  EXPECT_EQ(recorder_->events.back(), "refresh 1 0 1 500");
  // A refresh brings the shown part back to one page of 30: 1031 comes on top and 1001 falls
  // behind the page.
  EXPECT_EQ(shownIds(key_), range(1031, 1002));
}

TEST_F(GroupTimelineTest, NextPagesComeFromHeldRecordsFirstAndOnlyTheRestFromTheServer) {
  refreshWith(pageAnswer(range(100, 71)));
  server_.enqueue(CommandReply::answer(pageAnswer(range(70, 41))));
  ASSERT_TRUE(service()->getMoreWQMsgList(key_, nullptr));
  ASSERT_TRUE(waitFor(recorder_->events, 2));
  // The next page is asked below the last shown record, 71. Nothing is hidden behind it, so no end
  // reference is sent.
  EXPECT_EQ(lastSent().int64("refMsgId"), 71);
  EXPECT_EQ(lastSent().int32("refTime"), timeOf(71));
  EXPECT_FALSE(lastSent().has("refEndId"));
  EXPECT_EQ(shownIds(key_).size(), 60u);

  // A newer page that reaches the records held: 29 new records on top, the
  // shown part back to one page, 59 records held behind it.
  refreshWith(pageAnswer(range(129, 100), true));
  EXPECT_EQ(shownIds(key_), range(129, 100));
  EXPECT_EQ(engine(key_)->heldIds().size(), 89u);
  EXPECT_TRUE(engine(key_)->gapIds().empty());

  // A whole page is held: shown at once, without a command.
  const auto commands = server_.commandCount();
  ASSERT_TRUE(service()->getMoreWQMsgList(key_, nullptr));
  ASSERT_TRUE(waitFor(recorder_->events, 4));
  // The answer made without the server carries no total.
  EXPECT_EQ(recorder_->events.back(), "more 1 0 0 0");
  EXPECT_EQ(server_.commandCount(), commands);
  EXPECT_EQ(shownIds(key_), range(129, 70));

  // 29 are held: the server is asked for 1 more, older than the last held.
  server_.enqueue(CommandReply::answer(pageAnswer({40}, false, 0)));
  ASSERT_TRUE(service()->getMoreWQMsgList(key_, nullptr));
  ASSERT_TRUE(waitFor(recorder_->events, 5));
  EXPECT_EQ(server_.commandCount(), commands + 1);
  const auto sent = lastSent();
  EXPECT_EQ(sent.int8("navigation"), 1);
  EXPECT_EQ(sent.int32("pageSize"), 1);
  EXPECT_EQ(sent.int64("refMsgId"), 41);
  EXPECT_EQ(sent.int32("refTime"), timeOf(41));
  EXPECT_FALSE(sent.has("refEndId"));
  EXPECT_EQ(sent.int32("refEndTime"), 0);
  // The leading 0 is this answer's hasNext. The count is 0 although a message arrived, so a next
  // page's size has to be read from the list and not from the report.
  EXPECT_EQ(recorder_->events.back(), "more 0 0 0 500");
  EXPECT_EQ(shownIds(key_), range(129, 40));
}

TEST_F(GroupTimelineTest, AGapHidesTheOlderRecordsUntilANextPageFillsIt) {
  refreshWith(pageAnswer(range(100, 71)));
  // Thirty newer messages that do not reach the held ones.
  refreshWith(pageAnswer(range(200, 171), true));
  EXPECT_EQ(shownIds(key_), range(200, 171));
  EXPECT_EQ(engine(key_)->gapIds(), (Ids{171}));
  EXPECT_EQ(engine(key_)->heldIds().size(), 60u);

  // The next page is asked between the gap and the first hidden record.
  server_.enqueue(CommandReply::answer(pageAnswer(range(170, 150))));
  ASSERT_TRUE(service()->getMoreWQMsgList(key_, nullptr));
  ASSERT_TRUE(waitFor(recorder_->events, 3));
  const auto sent = lastSent();
  EXPECT_EQ(sent.int64("refMsgId"), 171);
  EXPECT_EQ(sent.int32("refTime"), timeOf(171));
  // Unlike a next page with nothing hidden, this one has a lower bound: the first record behind
  // the gap.
  EXPECT_EQ(sent.int64("refEndId"), 100);
  EXPECT_EQ(sent.int32("refEndTime"), timeOf(100));
  EXPECT_EQ(sent.int32("pageSize"), 30);
  // The gap is filled; the page is topped up from the records behind it.
  EXPECT_TRUE(engine(key_)->gapIds().empty());
  Ids expected = range(200, 150);
  // The answer brings 21 messages, so 30 - 21 = 9 come from the held records: 100 down to 92.
  for (auto id : range(100, 92)) expected.push_back(id);
  EXPECT_EQ(shownIds(key_), expected);
}

// An empty refresh answer says the service lists nothing (the last posts
// deleted there): the list empties, and an empty list has no next page.
TEST_F(GroupTimelineTest, AnEmptyRefreshEmptiesTheListAndAnEmptyListHasNoNextPage) {
  // An empty list has no last record to ask below, so the call gives null instead of a request.
  EXPECT_EQ(service()->getMoreWQMsgList(key_, nullptr), nullptr);
  refreshWith(pageAnswer(range(10, 1)));
  refreshWith(pageAnswer({}));
  // The flag and the total are passed on from the answer even though it brought no message.
  EXPECT_EQ(recorder_->events.back(), "refresh 1 0 0 500");
  EXPECT_EQ(shownIds(key_), Ids{});
  EXPECT_EQ(service()->getMoreWQMsgList(key_, nullptr), nullptr);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  // Two refreshes, two reports: neither of the two refused next pages added one, even after the
  // extra turns of the loop.
  EXPECT_EQ(recorder_->events.size(), 2u);
}

TEST_F(GroupTimelineTest, FailuresReachTheDelegateWithTheirCodeAndChangeNothing) {
  struct Case {
    const char* what;
    CommandReply reply;
    std::string event;
  };
  // An empty event text stands for a failure below the page's own result, which is expected as a
  // system error with a negative code. The first case reaches the page report with its code 17.
  // The refused answers still carry message 300, so an unchanged list shows that their content was
  // not stored.
  const std::vector<Case> cases = {
      {"server refusal", CommandReply::answer(pageAnswer({300}).ret(17)), "refresh 1 17 0 0"},
      {"envelope refusal", CommandReply::answer(pageAnswer({300}).iRet(-3)), ""},
      {"http failure", CommandReply::httpError(500), ""},
      {"dropped", CommandReply::dropped(), ""},
  };
  refreshWith(pageAnswer(range(10, 1)));
  for (const auto& c : cases) {
    // The handler captures the case by reference, which is valid because the cases outlive the
    // loop. It gives the same reply however often the command arrives.
    server_.setCommandHandler("getWQMsgList", [&](const CommandRecord&) { return c.reply; });
    const auto before = recorder_->events.size();
    ASSERT_TRUE(service()->refreshFirstPage(key_, nullptr)) << c.what;
    ASSERT_TRUE(waitFor(recorder_->events, before + 1)) << c.what;
    // `waitFor` would accept more than one new event, so the exact size is checked to show that a
    // failure is reported once.
    EXPECT_EQ(recorder_->events.size(), before + 1) << c.what;
    const auto& event = recorder_->events.back();
    if (!c.event.empty())
      EXPECT_EQ(event, c.event) << c.what;
    else
      EXPECT_TRUE(event.rfind("error -", 0) == 0) << c.what << ": " << event;
    EXPECT_EQ(shownIds(key_), range(10, 1)) << c.what;
  }
}

TEST_F(GroupTimelineTest, ACancelOfEveryRequestEndsThePendingPageOnce) {
  server_.enqueue(CommandReply::stalled());
  ASSERT_TRUE(service()->refreshFirstPage(key_, nullptr));
  // The cancel must meet a request already under way, so the test first waits until the server has
  // the command.
  ASSERT_TRUE(server_.waitForCommands(1));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  ASSERT_TRUE(waitFor(recorder_->events, 1));
  // The whole list is compared after the extra turns of the loop, so a second report for the same
  // request would fail here.
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"error 4"}));
}

TEST_F(GroupTimelineTest, KeysThatDifferOnlyInTheGroupTypeShareOneEngine) {
  refreshWith(pageAnswer(range(10, 1)));
  const auto other = timelineKey(5, 9);
  EXPECT_EQ(shownIds(other), range(10, 1));
  EXPECT_EQ(engine(other), engine(key_));
  server_.enqueue(CommandReply::answer(pageAnswer({11})));
  ASSERT_TRUE(service()->refreshFirstPage(other, nullptr));
  ASSERT_TRUE(waitFor(recorder_->events, 2));
  // The request goes out with type 1, from the key the list was first named with, and not with the
  // 9 of the key used for this call.
  EXPECT_EQ(lastSent().int8("wqType"), 1);
  // A key never named answers an empty list.
  EXPECT_EQ(service()->numbersOfMsgRecordForDataSource(timelineKey(6)), 0);
  EXPECT_EQ(service()->msgRecordForCurIndex(timelineKey(6), 0), nullptr);
  EXPECT_EQ(service()->firstMsgRecordForCurDataSource(timelineKey(6)), nullptr);
}

TEST_F(GroupTimelineTest, AJustPostedMessageGoesOnTopOnceUntilARefreshConfirmsIt) {
  auto info = std::make_shared<NRDataWQSmpInf>();
  info->setWqId(5);
  info->setWqType(1);
  info->setWqName(std::string("Film club"));
  // This overload gives the list its group's details. The posted record below sets neither name
  // nor type and takes both from here.
  service()->setWQMessageEngine(key_, info);
  refreshWith(pageAnswer(range(10, 1)));

  auto posted = std::make_shared<NRDataMsgRecord>();
  posted->setMsgId(50);
  posted->setWqId(5);
  posted->setTime(timeOf(50));
  posted->setContent(std::string("just posted"));
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.post(kNotificationForAddForgedWQMsgName, pf::core::Value(posted));
  // Checked without turning the loop: the post reaches the engine and the delegate before `post`
  // returns.
  ASSERT_EQ(recorder_->events.size(), 2u);
  EXPECT_EQ(recorder_->events.back().rfind("reload ", 0), 0u);
  // Skips the seven characters of "reload " to read the height, which must be positive for the new
  // row.
  EXPECT_GT(std::stoi(recorder_->events.back().substr(7)), 0);
  EXPECT_TRUE(posted->isForged());
  EXPECT_EQ(posted->wqName(), "Film club");
  EXPECT_EQ(posted->wqType(), 1);
  Ids expected{50};
  for (auto id : range(10, 1)) expected.push_back(id);
  EXPECT_EQ(shownIds(key_), expected);
  // The first record in this sense is the newest confirmed one, so 10 is given although the forged
  // 50 stands above it.
  EXPECT_EQ(service()->firstMsgRecordForCurDataSource(key_)->msgId(), 10);

  // The same message again changes nothing and tells nobody.
  center.post(kNotificationForAddForgedWQMsgName, pf::core::Value(posted));
  EXPECT_EQ(recorder_->events.size(), 2u);
  EXPECT_EQ(shownIds(key_), expected);

  // The refresh stops at the newest confirmed record and replaces the forged one.
  refreshWith(pageAnswer({50, 11}));
  // Had the refresh stopped at 50, message 11 would lie below its end reference and could be
  // missed. It stops at 10, the newest record the server itself has listed.
  EXPECT_EQ(lastSent().int64("refEndId"), 10);
  EXPECT_FALSE(service()->msgRecordForCurIndex(key_, 0)->isForged());
  EXPECT_EQ(shownIds(key_).front(), 50);
  // 50, 11 and 10 to 1 make 12: the confirmed 50 took the forged one's place and was not added
  // beside it.
  EXPECT_EQ(shownIds(key_).size(), 12u);
}

TEST_F(GroupTimelineTest, APostToTheGroupThroughTheDraftsLandsOnTopOfItsTimeline) {
  NRConfig::setUin(std::string("4000000001"), "alice");
  // Drops the shared draft manager so that this test does not work on one left by another. It is
  // dropped again at the end for the tests that follow.
  NRDraftManager::setSharedManager(nullptr);
  refreshWith(pageAnswer(range(10, 1)));

  AnswerPacket posted;
  posted.body().set("msgId", std::int64_t{60});
  auto msg = handler_test::wireMsg(60, "author", "to the group", timeOf(60));
  // The answer's message must name group 5, the group whose timeline is expected to take it.
  msg.wqId = 5;
  handler_test::putList(posted, "msgList", std::vector{msg});
  handler_test::putList(posted, "refAccountList", std::vector{handler_test::wireAccount("author", "Author")});
  // Answers by command name, so the reply goes to the post and cannot be taken by another command.
  server_.setCommandHandler("postMsg", [&](const CommandRecord&) { return CommandReply::answer(posted); });

  auto draft = std::make_shared<NRDraftType>();
  draft->setIdx(NRConfig::sharedInstance()->serialNumber());
  draft->setContent(std::string("to the group"));
  draft->setIsTriggerSend(1);
  draft->setSaveDateDouble(1'700'000'000);
  draft->setWqId(5);
  ASSERT_TRUE(service()->draftmanagerSaveDraft(draft, true));
  // The first event was the refresh, so the second is the reload that the finished post causes.
  ASSERT_TRUE(waitFor(recorder_->events, 2));
  EXPECT_EQ(commandsNamed("postMsg").back().body->int64("wqId"), 5);
  EXPECT_EQ(recorder_->events.back().rfind("reload ", 0), 0u);
  EXPECT_EQ(shownIds(key_).front(), 60);
  // The server has answered the post, but the record counts as forged until a refresh lists it.
  EXPECT_TRUE(service()->msgRecordForCurIndex(key_, 0)->isForged());
  NRDraftManager::setSharedManager(nullptr);
}

TEST_F(GroupTimelineTest, AConfirmedDeletionLeavesEveryListThatHeldTheMessage) {
  refreshWith(pageAnswer(range(10, 1)));
  auto mentions = std::make_shared<EngineRecorder>();
  service()->setWQMessageEngine(mentionKey(), mentions);
  // Message 8 is now in both lists, and 3 stays behind as the one that must survive in the
  // mentions.
  server_.enqueue(CommandReply::answer(pageAnswer({8, 3})));
  ASSERT_TRUE(service()->refreshFirstPage(mentionKey(), nullptr));
  ASSERT_TRUE(waitFor(mentions->events, 1));
  EXPECT_EQ(commandsNamed("getWQMsgList").back().body->int8("msgType"), 2);
  EXPECT_EQ(shownIds(mentionKey()), (Ids{8, 3}));

  // Created before the deletion is asked for, so that its notification cannot be missed.
  NotificationLog deleted("kMsgDeleteCommonNotification");
  server_.enqueue(CommandReply::answer());
  ASSERT_TRUE(service()->messageDetailManagerDelete(8, 0, std::nullopt));
  ASSERT_TRUE(waitFor(deleted.objects, 1));
  EXPECT_EQ(commandsNamed("deleteMsg").back().body->int64("msgId"), 8);
  EXPECT_EQ(shownIds(key_), (Ids{10, 9, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(shownIds(mentionKey()), (Ids{3}));

  // A refused deletion leaves the lists alone.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(5)));
  // The count is taken first, so the wait below ends on the second deletion's command.
  const std::size_t sent = server_.commandCount();
  ASSERT_TRUE(service()->messageDetailManagerDelete(7, 0, std::nullopt));
  ASSERT_TRUE(server_.waitForCommands(sent + 1));
  // A refused deletion gives the lists nothing to wait for, so the loop turns for a fixed 200 ms
  // to let the answer arrive before the check.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(shownIds(key_).size(), 9u);
}

TEST_F(GroupTimelineTest, AnAnsweredCommentPageGivesItsTotalToEveryGroupListHoldingTheMessage) {
  refreshWith(pageAnswer(range(10, 1)));
  auto mentions = std::make_shared<EngineRecorder>();
  service()->setWQMessageEngine(mentionKey(), mentions);
  server_.enqueue(CommandReply::answer(pageAnswer({8, 3})));
  ASSERT_TRUE(service()->refreshFirstPage(mentionKey(), nullptr));
  ASSERT_TRUE(waitFor(mentions->events, 1));

  // The detail asks for the message's comments; the thread holds 3.
  auto thread = pageAnswer({31, 30, 29});
  // The thread's own count, 3, differs from the 500 that `pageAnswer` sets as the total. The final
  // checks thus show which of the two the records take.
  thread.body().set("tNum", std::int32_t{3});
  server_.enqueue(CommandReply::answer(std::move(thread)));
  NotificationLog answered("TestThreadPageAnswered");
  // The request goes straight to the handler queue, past any detail screen, so the count must
  // reach the lists from the answer itself.
  auto request = std::make_shared<NRGetMsgsByThreadRequest>();
  request->setMessageId(8);
  request->setNotificationName(std::string("TestThreadPageAnswered"));
  ASSERT_TRUE(NRHandlerQueue::sharedInstance()->addRequest(request));
  ASSERT_TRUE(waitFor(answered.objects, 1));

  auto countOf = [](const _STWQReqParam& key, std::int64_t msgId) {
    const auto n = service()->numbersOfMsgRecordForDataSource(key);
    for (std::int32_t i = 0; i < n; ++i)
      if (auto r = service()->msgRecordForCurIndex(key, i); r && r->msgId() == msgId) return r->forwardTimes();
    // Tells "not shown" apart from a shown message with no comments, which gives 0.
    return -1;
  };
  EXPECT_EQ(countOf(key_, 8), 3);
  EXPECT_EQ(countOf(mentionKey(), 8), 3);
  EXPECT_EQ(countOf(key_, 7), 0);  // the other messages keep theirs
}

TEST_F(GroupTimelineTest, AnAccountChangeStartsEveryListAgain) {
  refreshWith(pageAnswer(range(10, 1)));
  service()->OnLogicOutFinishCleanUp();
  // The engines are dropped, not just emptied, and the recorder goes with them. It has to be set
  // again before the next refresh can report to it.
  EXPECT_EQ(NRWQGroupMsgManager::shareInstance()->engineCount(), 0u);
  EXPECT_EQ(shownIds(key_), Ids{});

  // A list named under another account is that account's own.
  service()->setWQMessageEngine(key_, recorder_);
  refreshWith(pageAnswer(range(10, 1)));
  // The lists are not cleaned up here: the same key must read as empty merely because another
  // account is signed in.
  signIn("bob");
  EXPECT_EQ(shownIds(key_), Ids{});
  // `TearDown` then runs under the account that `SetUp` opened the caches for.
  signIn("alice");
}

}  // namespace
}  // namespace mg_test

namespace mg_test {
namespace {

TEST_F(MicroGroupTest, TheScreenThatLeavesDoesNotSilenceTheOtherOnTheSameList) {
  const auto key = timelineKey(5);
  auto timeline = std::make_shared<EngineRecorder>();
  auto profile = std::make_shared<EngineRecorder>();
  service()->setWQMessageEngine(key, timeline);
  service()->setWQMessageEngine(key, profile);
  // The timeline leaves while the profile page shows the list.
  service()->removeWQMessageEngine(key, timeline);
  server_.enqueue(CommandReply::answer(pageAnswer({3, 2, 1})));
  ASSERT_TRUE(service()->refreshFirstPage(key, nullptr));
  ASSERT_TRUE(waitFor(profile->events, 1));
  EXPECT_EQ(profile->events, (std::vector<std::string>{"refresh 1 0 3 500"}));
  EXPECT_TRUE(timeline->events.empty());
  // When the profile page leaves too, nobody is told.
  service()->removeWQMessageEngine(key, profile);
  server_.enqueue(CommandReply::answer(pageAnswer({4})));
  ASSERT_TRUE(service()->refreshFirstPage(key, nullptr));
  // No report will come, so the test waits for the second command at the server and then gives the
  // answer 200 ms to be handled.
  ASSERT_TRUE(server_.waitForCommands(2));
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(profile->events.size(), 1u);
  // The page is stored even with nobody listening: 4 is on top when the list is next read.
  EXPECT_EQ(shownIds(key).front(), 4);
}

}  // namespace
}  // namespace mg_test
