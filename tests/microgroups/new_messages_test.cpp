// New-message counts: the manager's answers, the poller's schedule on the
// virtual clock and its notifications, and the unread poll's mention count.

#include "MicroGroupTestSupport.h"
#include "pf/core/Clock.h"

namespace mg_test {
namespace {

// The amounts callback carries no numbers, so tests read the counts through the manager's getter
// afterwards. The mention callback brings its count along, and it becomes part of the event.
class CountRecorder : public pf::core::Object, public NRWQNewMsgManagerDelegate {
 public:
  void wqNewMsgManagerDidGetNewMsgAmount() override { events.push_back("amounts"); }
  void wqNewMsgManagerDidGetNewMentioned(std::int32_t count) override { events.push_back("mentioned " + std::to_string(count)); }
  void wqNewMsgManagerRequestFailedWithErrCode(std::int32_t code) override { events.push_back("error " + std::to_string(code)); }
  std::vector<std::string> events;
};

// The counts carry no group ids. They are matched by position with the ids in the request, so
// their number has to equal the number of groups asked for.
AnswerPacket amounts(const std::vector<std::int32_t>& counts) {
  AnswerPacket answer;
  putIntList(answer, "wqAmtList", counts);
  return answer;
}

AnswerPacket mentioned(std::int32_t count) {
  AnswerPacket answer;
  answer.body().set("newMentionedAmount", count);
  return answer;
}

// Derives the name from the id, so a list of observed groups can be written as bare numbers.
std::shared_ptr<NRDataWQSmpInf> group(std::int64_t id) {
  auto g = std::make_shared<NRDataWQSmpInf>();
  g->setWqId(id);
  g->setWqName("group " + std::to_string(id));
  return g;
}

TEST_F(MicroGroupTest, NewMessageCountsAreKeptPerGroupAndAMismatchedAnswerIsAFailure) {
  auto recorder = std::make_shared<CountRecorder>();
  service()->wqNewMsgManagerSetDelegate(recorder);
  server_.enqueue(CommandReply::answer(amounts({4, 0, 120})));
  ASSERT_TRUE(service()->wqNewMsgManagerRequestNewMsgAmount({5, 6, 7}));
  ASSERT_TRUE(waitFor(recorder->events, 1));
  EXPECT_TRUE(carriesIds(*commandsNamed("getWQMsgAmount").back().body, "wqIdList", {5, 6, 7}));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"amounts"}));
  // By position, 4, 0 and 120 belong to groups 5, 6 and 7.
  EXPECT_EQ(service()->wqNewMsgManagerGetNewMsgOfGroup(5), 4);
  EXPECT_EQ(service()->wqNewMsgManagerGetNewMsgOfGroup(7), 120);
  // A group that was never asked about reads as 0, the same as a group without new messages.
  EXPECT_EQ(service()->wqNewMsgManagerGetNewMsgOfGroup(99), 0);

  // Three counts for four groups: nothing stored, a failure reported.
  server_.enqueue(CommandReply::answer(amounts({1, 1, 1})));
  ASSERT_TRUE(service()->wqNewMsgManagerRequestNewMsgAmount({5, 6, 7, 8}));
  ASSERT_TRUE(waitFor(recorder->events, 2));
  // The server reported no error here; the code stands for an answer that cannot be used. The
  // negative mention count below gives the same one.
  EXPECT_EQ(recorder->events.back(), "error -10005");
  // Still 4 from the first answer. Had the three counts been stored as far as they go, this would
  // be 1.
  EXPECT_EQ(service()->wqNewMsgManagerGetNewMsgOfGroup(5), 4);

  // Mentions: a count, a negative count (a failure), a refusal.
  const std::vector<std::pair<AnswerPacket, std::string>> cases = {
      {mentioned(3), "mentioned 3"}, {mentioned(-1), "error -10005"}, {AnswerPacket().ret(9), "error 9"}};
  for (const auto& [answer, event] : cases) {
    server_.enqueue(CommandReply::answer(answer));
    const auto before = recorder->events.size();
    ASSERT_TRUE(service()->wqNewMsgManagerRequestNewMentioned(std::string("alice")));
    ASSERT_TRUE(waitFor(recorder->events, before + 1)) << event;
    EXPECT_EQ(recorder->events.size(), before + 1) << event;
    EXPECT_EQ(recorder->events.back(), event);
  }
  EXPECT_EQ(commandsNamed("getWQCount").back().body->string("hostId"), "alice");

  // Whoever asked last hears the answer; removing another object changes nothing.
  auto other = std::make_shared<CountRecorder>();
  service()->wqNewMsgManagerRemoveDelegate(other);
  server_.enqueue(CommandReply::answer(mentioned(2)));
  ASSERT_TRUE(service()->wqNewMsgManagerRequestNewMentioned(std::string("alice")));
  // The sixth event: one for the amounts, one for the mismatch, three from the mention cases and
  // now this one. It also shows that removing an object that is not the delegate leaves the
  // recorder in place.
  ASSERT_TRUE(waitFor(recorder->events, 6));
  EXPECT_EQ(recorder->events.back(), "mentioned 2");
  service()->wqNewMsgManagerRemoveDelegate(recorder);
  server_.enqueue(CommandReply::answer(mentioned(1)));
  // Taken before the request, so that the wait below is for this very command to reach the server.
  const std::size_t sent = server_.commandCount();
  ASSERT_TRUE(service()->wqNewMsgManagerRequestNewMentioned(std::string("alice")));
  ASSERT_TRUE(server_.waitForCommands(sent + 1));
  // The condition never holds, so the main queue is pumped for the full 200 ms. This gives a
  // callback to the removed delegate time to arrive before the count is checked.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(recorder->events.size(), 6u);
}

TEST_F(MicroGroupTest, ThePollerBacksOffOnTheTimerAndAsksForMentionsOnlyWhenPolledDirectly) {
  // Installed before the poller starts its timer, so the schedule runs on virtual time and moves
  // when the test advances it. Waits for server and main queue still take real milliseconds.
  pf::core::ScopedClock scoped(std::make_shared<pf::core::VirtualClock>());
  auto clock = std::static_pointer_cast<pf::core::VirtualClock>(pf::core::Clock::current());
  // Numbers the answers: the nth poll reports n new messages for group 5, so the stored count
  // shows which answer was taken last.
  std::int32_t served = 0;
  server_.setCommandHandler("getWQMsgAmount", [&](const CommandRecord&) {
    ++served;
    return CommandReply::answer(amounts({served, 0}));
  });
  server_.setCommandHandler("getWQCount", [](const CommandRecord&) { return CommandReply::answer(mentioned(6)); });
  NotificationLog groupsLog(kNotificationForPeltoGroupNewGroupMsg);
  NotificationLog mentionsLog(kNotificationForPeltoGroupNewMentionedMsg);

  auto poller = NRWQNewMsgController::shareInstance();
  EXPECT_FALSE(poller->isActive());
  poller->observeNewMsgForWqList({group(5), group(6)});
  // This is the poll at once, asking for counts and mentions. startTimer adds no request of its
  // own, it just begins the schedule.
  poller->requestNewMsg();
  poller->startTimer();
  EXPECT_TRUE(poller->isActive());
  EXPECT_TRUE(poller->isTimerActive());
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return groupsLog.count() == 1 && mentionsLog.count() == 1; }));
  EXPECT_EQ(poller->newMentionedMsg(), 6);
  EXPECT_EQ(poller->newMsgOfGroup(5), 1);
  EXPECT_EQ(mentionsLog.objects.front().objectAs<NRWQNewMsgController>(), poller);
  EXPECT_EQ(commandsNamed("getWQCount").back().body->string("hostId"), "alice");

  // Timed polls 60, 240, 540 and 840 seconds after the start; none asks for mentions.
  const double moments[] = {60, 240, 540, 840};
  for (std::size_t i = 0; i < 4; ++i) {
    // Stops one second short of the next moment. In the second round the clock reads 60, so it
    // advances 240 - 1 - 60 = 179 seconds to 239, and the single second below makes the poll due.
    clock->advance(moments[i] - 1 - pf::core::monotonicNow());
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(20));
    // The poll at once plus i timed ones have been sent so far.
    EXPECT_EQ(commandsNamed("getWQMsgAmount").size(), i + 1) << "no poll before " << moments[i];
    clock->advance(1);
    // Counts all commands: two from the poll at once and i + 1 timed ones. For i = 0 that makes 3.
    ASSERT_TRUE(server_.waitForCommands(i + 3)) << moments[i];
    // Waiting for the notification, and not just for the command, makes sure the answer has been
    // stored before the count is read and the clock moves on.
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return groupsLog.count() == i + 2; })) << moments[i];
    EXPECT_EQ(poller->newMsgOfGroup(5), static_cast<std::int32_t>(i + 2));
  }
  EXPECT_EQ(commandsNamed("getWQCount").size(), 1u);
  EXPECT_EQ(mentionsLog.count(), 1u);

  // To the background: the timer stops and nothing more is asked.
  poller->stopTimer();
  EXPECT_FALSE(poller->isTimerActive());
  const auto stopped = server_.commandCount();
  const auto amountsAtStop = commandsNamed("getWQMsgAmount").size();
  // Far longer than the widest gap of 300 seconds, so a timer still running would have come due.
  clock->advance(1200);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(server_.commandCount(), stopped);

  // Back in the foreground: a poll at once with the mentions, the schedule anew.
  ASSERT_TRUE(poller->isActive());
  poller->requestNewMsg();
  poller->startTimer();
  // Both answers of the poll at once arrive before the timer fires: a timed
  // poll replaces a count request still in flight.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return mentionsLog.count() == 2 && groupsLog.count() == 6; }));
  EXPECT_EQ(commandsNamed("getWQCount").size(), 2u);
  // 60 seconds are enough again, where the old schedule had reached gaps of 300.
  clock->advance(60);
  // The poll at once (counts and mentions) and the first timed one.
  ASSERT_TRUE(server_.waitForCommands(stopped + 3));
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  // One poll at once and one timed poll since the stop. The mention requests went up by one alone,
  // from 1 to 2.
  EXPECT_EQ(commandsNamed("getWQMsgAmount").size(), amountsAtStop + 2);
  EXPECT_EQ(commandsNamed("getWQCount").size(), 2u);
}

TEST_F(MicroGroupTest, APollWithoutGroupsStillAsksWithAnEmptyList) {
  // The queued replies name no command, so they are served by order of arrival: the counts first,
  // then the mentions.
  server_.enqueue(CommandReply::answer(amounts({})));
  server_.enqueue(CommandReply::answer(mentioned(0)));
  NotificationLog groupsLog(kNotificationForPeltoGroupNewGroupMsg);
  NRWQNewMsgController::shareInstance()->requestNewMsg();
  // No counts for no groups is a matching answer, so it is treated as a success and the
  // notification is posted.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return groupsLog.count() == 1; }));
  const auto body = *commandsNamed("getWQMsgAmount").back().body;
  // An empty list travels as "not sent".
  EXPECT_TRUE(!body.has("wqIdList") || carriesIds(body, "wqIdList", {})) << body.names().size();
}

TEST_F(MicroGroupTest, TheUnreadPollCountsMentionsAndThePollerHearsNothingOfIt) {
  NotificationLog mentionsLog(kNotificationForPeltoGroupNewMentionedMsg);
  NotificationLog unreadLog(kNotificationOfUnreadChanged);
  auto poller = NRWQNewMsgController::shareInstance();
  server_.setCommandHandler("getWQCount", [](const CommandRecord&) { return CommandReply::answer(mentioned(7)); });
  // Refuses the other command. The mention count still has to reach the unread controller,
  // whatever becomes of this one.
  server_.setCommandHandler("getLatestInfo", [](const CommandRecord&) { return CommandReply::answer(AnswerPacket().ret(1)); });

  NRUnreadController::shareInstance()->queryUnread();
  ASSERT_TRUE(protocol_test::pumpMainUntil([] { return NRUnreadController::shareInstance()->unreadWqAtme() == 7; }));
  EXPECT_EQ(commandsNamed("getWQCount").back().body->string("hostId"), "alice");
  EXPECT_GE(unreadLog.count(), 1u);
  // Pumps for the full 100 ms, so that a notification posted by mistake would be logged before the
  // checks for zero.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(mentionsLog.count(), 0u);
  EXPECT_EQ(poller->newMentionedMsg(), 0);
}

}  // namespace
}  // namespace mg_test

namespace mg_test {
namespace {

TEST_F(MicroGroupTest, ThePollerAndTheUnreadPollEachHearTheCountsTheyAskedFor) {
  NotificationLog groupLog(kNotificationForPeltoGroupNewGroupMsg);
  NotificationLog mentionsLog(kNotificationForPeltoGroupNewMentionedMsg);
  // One count, because the poller observes one group; any other number would be a mismatch and a
  // failure.
  server_.setCommandHandler("getWQMsgAmount", [](const CommandRecord&) { return CommandReply::answer(amounts({4})); });
  server_.setCommandHandler("getWQCount", [](const CommandRecord&) { return CommandReply::answer(mentioned(7)); });
  server_.setCommandHandler("getLatestInfo", [](const CommandRecord&) { return CommandReply::answer(AnswerPacket().ret(1)); });
  auto poller = NRWQNewMsgController::shareInstance();
  // This local hides the helper function of the same name for the rest of the test.
  auto group = std::make_shared<NRDataWQSmpInf>();
  group->setWqId(5);
  poller->observeNewMsgForWqList({group});
  // The poller asks for group and mention counts; the unread poll then asks
  // for mentions too and becomes the manager's delegate.
  poller->requestNewMsg();
  NRUnreadController::shareInstance()->queryUnread();
  // Waits for all three results, as the answers may arrive in any order. The unread poll alone
  // posts no mention notification, as the test before shows, so a logged one means that the poller
  // heard the answer to its own request.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] {
    return groupLog.count() >= 1 && mentionsLog.count() >= 1 && NRUnreadController::shareInstance()->unreadWqAtme() == 7;
  }));
  EXPECT_EQ(poller->newMsgOfGroup(5), 4);
  EXPECT_EQ(poller->newMentionedMsg(), 7);
}

}  // namespace
}  // namespace mg_test
