// The message detail managers end to end: messages fetched by id, keep and
// un-keep, delete reaching every open list, and every failure ending in the
// delegate's failure call with its code.

#include <atomic>

#include "TimelineTestSupport.h"

namespace timeline_test {
namespace {

// A "getMsgInfo" answer with the messages (id, status).
AnswerPacket infoAnswer(const std::vector<std::pair<std::int64_t, std::int8_t>>& msgs) {
  // Each message's text and time follow from its id, so a test needs to give only the id and the
  // status it cares about.
  AnswerPacket answer;
  std::vector<brisel::Msg> list;
  for (const auto& [id, status] : msgs) {
    auto m = handler_test::wireMsg(id, "author", "text " + std::to_string(id), timeOf(id));
    m.status = status;
    list.push_back(m);
  }
  // Counts every message given, those with a hiding status included, so three messages of which
  // one is hidden still announce 3.
  answer.body().set("totalCount", static_cast<std::int32_t>(msgs.size()));
  // With no messages the list is left out of the body altogether, so infoAnswer({}) is a
  // successful reply with totalCount 0 and no msgList.
  if (!list.empty()) handler_test::putList(answer, "msgList", list);
  // One account is enough because every message above is written by "author".
  handler_test::putList(answer, "refAccountList", std::vector{handler_test::wireAccount("author", "Author")});
  return answer;
}

// Whether the command asked for exactly these ids.
bool asksFor(const nrtest::CommandAttrs& body, const std::vector<std::int64_t>& ids) {
  // The expected list goes through the same setter as a real command body, so both sides are
  // compared in the form the attributes store.
  nrtest::CommandAttrs expected;
  expected.set("msgIdList", ids);
  // has() is asked first, so a command without the list gives false instead of reaching at() with
  // a missing key.
  return body.has("msgIdList") && body.map().at("msgIdList") == expected.map().at("msgIdList");
}

// What a detail screen heard.
class InfoRecorder : public pf::core::Object, public NRMessageDetailGetMsgInfoDelegate {
 public:
  void messageDetailManagerDidGetMsgInfoList() override { events.push_back("list"); }
  void messageDetailManagerFailedToGetMsgRecord(std::int32_t code) override {
    events.push_back("failed " + std::to_string(code));
  }
  void messageDetailManagerDidGetMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record) override {
    // A null record is logged as "record -1", so it shows up as a failed comparison and not as a
    // crash.
    events.push_back("record " + std::to_string(record ? record->msgId() : -1));
  }
  std::vector<std::string> events;
};

// What the detail manager's delegate heard, in a log it may share.
class ActionRecorder : public pf::core::Object, public NRMessageDetailDelegate {
 public:
  // The log is held by reference and must outlive the recorder. The tests pass the fixture's log_,
  // which other observers may write to as well, and that makes the order between them visible.
  explicit ActionRecorder(std::vector<std::string>& log) : log(log) {}
  void messageDetailManagerNetWorkError(std::int64_t id, std::int32_t code) override {
    log.push_back("network " + std::to_string(id) + " " + std::to_string(code));
  }
  void messageDetailManagerKeepMsgFail(std::int64_t id, std::int32_t ret) override {
    log.push_back("keep fail " + std::to_string(id) + " " + std::to_string(ret));
  }
  // A successful un-keep arrives through this same call, so the log cannot tell the two apart;
  // tests look at the sent keepType for that.
  void messageDetailManagerKeepMsgSuccess(std::int64_t id) override { log.push_back("keep ok " + std::to_string(id)); }
  void messageDetailManagerDeleteFail(std::int64_t id, std::int32_t ret) override {
    log.push_back("delete fail " + std::to_string(id) + " " + std::to_string(ret));
  }
  void messageDetailManagerDeleteSuccess(std::int64_t id) override {
    log.push_back("delete ok " + std::to_string(id));
  }
  std::vector<std::string>& log;
};

// The ways a request can end badly: a ret in the answer, an iRet in the envelope, a lost
// connection, and a cancel while the reply is outstanding.
enum class Failure { Refused, EnvelopeCode, Dropped, Cancelled };

// One row for the failure loops. Keep and delete tests expect code, fetch tests expect fetchCode;
// the two differ only for the dropped connection.
struct FailureCase {
  const char* name;
  Failure failure;
  std::int32_t code;
  // A fetch reports the reply's ret first: a failed transport's is -10086.
  std::int32_t fetchCode;
};

// The codes of the first two rows must match what failCommand scripts, ret 3 and iRet 101. The
// other two come from the client side, since no answer is ever received.
const FailureCase kFailures[] = {
    {"command refused", Failure::Refused, 3, 3},
    {"envelope code without a classified error", Failure::EnvelopeCode, 101, 101},
    {"connection dropped", Failure::Dropped, -10003, -10086},
    {"every request cancelled", Failure::Cancelled, 4, 4},
};

// Shared by the fetch, keep and delete tests. A failure test calls failCommand, notes the command
// count, sends its request and then calls cancelIfStalled, which does nothing unless the case is
// Cancelled.
class MessageDetailTest : public LogicCacheTest {
 protected:
  // Scripts `command` to fail as the case says.
  void failCommand(const std::string& command, Failure failure) {
    // The handler stays until it is replaced, so each later request of this command fails the same
    // way. The failure is captured by value because the handler runs after this method has
    // returned.
    server_.setCommandHandler(command, [failure](const CommandRecord&) {
      switch (failure) {
        case Failure::Refused: return CommandReply::answer(AnswerPacket().ret(3));
        case Failure::EnvelopeCode: return CommandReply::answer(AnswerPacket().iRet(101));
        case Failure::Dropped: return CommandReply::dropped();
        // Leaves the switch for the stalled reply below: the request has to stay in flight until
        // cancelIfStalled cancels it.
        case Failure::Cancelled: break;
      }
      return CommandReply::stalled();
    });
  }
  // For a stalled command: cancels every request once it reached the server.
  void cancelIfStalled(Failure failure, std::size_t commandsBefore) {
    if (failure != Failure::Cancelled) return;
    // Without this wait the cancel could run before the command was sent. With 4 commands before,
    // it waits for the fifth. A failed assertion leaves only this helper, not the calling test.
    ASSERT_TRUE(server_.waitForCommands(commandsBefore + 1));
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    // Lets go of the stalled reply only after the cancel, so that it cannot end the request first.
    server_.release();
  }

  // Filled by ActionRecorder and, in the delete tests, by the notification observer too.
  std::vector<std::string> log_;
};

// ---- Fetch by id --------------------------------------------------------------------

TEST_F(MessageDetailTest, AFetchedMessageReachesEveryScreenOfItsIdOnly) {
  auto first = std::make_shared<InfoRecorder>();
  auto second = std::make_shared<InfoRecorder>();
  auto other = std::make_shared<InfoRecorder>();
  // Two screens share id 7 and a third watches id 8, which must hear nothing of the fetch.
  service()->messageDetailManagerAddDelegate(first, 7);
  service()->messageDetailManagerAddDelegate(second, 7);
  service()->messageDetailManagerAddDelegate(other, 8);

  server_.enqueue(CommandReply::answer(infoAnswer({{7, 0}})));
  service()->messageDetailManagerGetMsgInfo(7);
  // Only the second screen is waited for, so the first must have been told by the time this wait
  // ends.
  ASSERT_TRUE(waitForEvents(second->events, 1));
  EXPECT_EQ(first->events, (std::vector<std::string>{"record 7"}));
  EXPECT_EQ(second->events, (std::vector<std::string>{"record 7"}));
  EXPECT_TRUE(other->events.empty());
  const auto body = sent(0);
  EXPECT_EQ(server_.commands().at(0).functionName, "getMsgInfo");
  EXPECT_TRUE(asksFor(body, {7}));

  // A deleted message: the server's status is the failure code.
  first->events.clear();
  // Status 1 turns a successful reply into "failed 1"; no record event may come with it.
  server_.enqueue(CommandReply::answer(infoAnswer({{7, 1}})));
  service()->messageDetailManagerGetMsgInfo(7);
  ASSERT_TRUE(waitForEvents(first->events, 1));
  EXPECT_EQ(first->events, (std::vector<std::string>{"failed 1"}));
}

TEST_F(MessageDetailTest, AListFetchSkipsHiddenMessagesAndOnlyTheNewestFetchIsReported) {
  auto map = std::make_shared<InfoRecorder>();
  auto screen = std::make_shared<InfoRecorder>();
  service()->messageDetailManagerSetMsgInfoDelegate(map);
  service()->messageDetailManagerAddDelegate(screen, 7);

  // The reply depends on the ids asked for: the fetch of 7 alone hangs, while the list fetch is
  // answered at once with statuses 0, 3 and 0.
  server_.setCommandHandler("getMsgInfo", [](const CommandRecord& r) {
    if (r.body && asksFor(*r.body, {7})) return CommandReply::stalled();
    return CommandReply::answer(infoAnswer({{7, 0}, {8, 3}, {9, 0}}));
  });
  service()->messageDetailManagerGetMsgInfo(7);
  // Makes sure the single fetch is really in flight before the list fetch replaces it.
  ASSERT_TRUE(server_.waitForCommands(1));
  service()->messageDetailManagerGetMsgInfoList({7, 8, 9});
  ASSERT_TRUE(waitForEvents(map->events, 1));
  // The older fetch is let go only after the newer one was reported, so a late answer would have
  // its chance to show up.
  server_.release();
  // The condition is never true, so the main loop is pumped for the whole 100 ms and a stray
  // report would be recorded before the checks.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(map->events, (std::vector<std::string>{"list"}));
  // The replaced fetch ends silently: its screen gets neither a record nor a failure.
  EXPECT_TRUE(screen->events.empty());
  Ids ids;
  for (const auto& r : service()->messageDetailManagerGetMsgInfoList()) ids.push_back(r->msgId());
  // Message 8 came with status 3 and is left out; the others keep the order of the answer.
  EXPECT_EQ(ids, (Ids{7, 9}));
}

TEST_F(MessageDetailTest, RemovingTheLastScreenOfTheFetchedIdCancelsTheFetch) {
  auto a = std::make_shared<InfoRecorder>();
  auto b = std::make_shared<InfoRecorder>();
  service()->messageDetailManagerAddDelegate(a, 7);
  service()->messageDetailManagerAddDelegate(b, 8);
  // The reply never comes by itself, so isFetching can turn false only through the removal below.
  server_.setCommandHandler("getMsgInfo", [](const CommandRecord&) { return CommandReply::stalled(); });
  service()->messageDetailManagerGetMsgInfo(7);
  auto manager = NRMessageDetailListManager::shareInstance();
  // Id 8 is not the one being fetched: its relation data goes, yet the fetch of 7 carries on.
  service()->messageDetailManagerRemoveDelegate(8, b);
  EXPECT_TRUE(manager->isFetching());
  EXPECT_FALSE(manager->relationDataFor(8));
  service()->messageDetailManagerRemoveDelegate(7, a);
  // Checked without pumping the main loop, so the cancel has to take effect inside the remove
  // call.
  EXPECT_FALSE(manager->isFetching());
  EXPECT_FALSE(manager->relationDataFor(7));
}

TEST_F(MessageDetailTest, EveryFetchFailureEndsInTheFailureCallWithItsCode) {
  auto screen = std::make_shared<InfoRecorder>();
  auto map = std::make_shared<InfoRecorder>();
  service()->messageDetailManagerAddDelegate(screen, 7);
  service()->messageDetailManagerSetMsgInfoDelegate(map);
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    failCommand("getMsgInfo", c.failure);
    // Both kinds of fetch run against the same scripted failure, first the single message, then
    // the list.
    for (const bool list : {false, true}) {
      // A single fetch reports to the screen registered for its id, a list fetch to the delegate
      // set with messageDetailManagerSetMsgInfoDelegate.
      auto& events = list ? map->events : screen->events;
      events.clear();
      // Taken before the request is made, so that cancelIfStalled waits for this very command.
      const std::size_t before = server_.commandCount();
      if (list) service()->messageDetailManagerGetMsgInfoList({7, 8});
      else service()->messageDetailManagerGetMsgInfo(7);
      cancelIfStalled(c.failure, before);
      ASSERT_TRUE(waitForEvents(events, 1));
      EXPECT_EQ(events, (std::vector<std::string>{"failed " + std::to_string(c.fetchCode)}));
    }
  }
  // A list answer with no message to show says nothing of why.
  server_.setCommandHandler("getMsgInfo", [](const CommandRecord&) { return CommandReply::answer(infoAnswer({})); });
  map->events.clear();
  service()->messageDetailManagerGetMsgInfoList({7});
  ASSERT_TRUE(waitForEvents(map->events, 1));
  // The reply itself succeeded, so there is no server code to pass on and -10005 is reported
  // instead.
  EXPECT_EQ(map->events, (std::vector<std::string>{"failed -10005"}));
}

TEST_F(MessageDetailTest, ShieldStateIsKeptPerMessageWhateverTheType) {
  // Set with type 1 and read with type 0, then cleared with type 3 and read with type 1: only the
  // id decides.
  service()->messageDetailManagerSetShieldState(5, true, 1);
  EXPECT_TRUE(service()->messageDetailManagerGetShieldState(5, 0));
  EXPECT_FALSE(service()->messageDetailManagerGetShieldState(6, 1));
  service()->messageDetailManagerSetShieldState(5, false, 3);
  EXPECT_FALSE(service()->messageDetailManagerGetShieldState(5, 1));
}

// ---- Keep and un-keep -------------------------------------------------------------------

TEST_F(MessageDetailTest, KeepAndUnKeepOneAtATime) {
  auto delegate = std::make_shared<ActionRecorder>(log_);
  service()->messageDetailManagerSetDelegate(delegate);
  server_.enqueue(CommandReply::answer());
  server_.enqueue(CommandReply::answer());
  ASSERT_TRUE(service()->messageDetailManagerKeepMsg(7));
  // The first request cannot have finished yet, as nothing has waited for its report; the second
  // is turned down with false and no event.
  EXPECT_FALSE(service()->messageDetailManagerUnKeepMsg(7));  // one in flight
  ASSERT_TRUE(waitForEvents(log_, 1));
  ASSERT_TRUE(service()->messageDetailManagerUnKeepMsg(7));
  ASSERT_TRUE(waitForEvents(log_, 2));
  // The second line is the un-keep, reported through the same success call.
  EXPECT_EQ(log_, (std::vector<std::string>{"keep ok 7", "keep ok 7"}));
  // Two commands for three calls: the one turned down was never sent.
  ASSERT_EQ(server_.commandCount(), 2u);
  // On the wire keepType 0 keeps and 1 un-keeps.
  EXPECT_EQ(sent(0).int8("keepType"), 0);
  EXPECT_EQ(sent(0).int64("messageId"), 7);
  EXPECT_EQ(sent(1).int8("keepType"), 1);
}

TEST_F(MessageDetailTest, EveryKeepFailureEndsInAFailureCallAndReopensTheGate) {
  auto delegate = std::make_shared<ActionRecorder>(log_);
  service()->messageDetailManagerSetDelegate(delegate);
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    failCommand("keepMsg", c.failure);
    log_.clear();
    const std::size_t before = server_.commandCount();
    // From the second case on, this also proves that the failure before it opened the gate again.
    ASSERT_TRUE(service()->messageDetailManagerKeepMsg(7));
    cancelIfStalled(c.failure, before);
    ASSERT_TRUE(waitForEvents(log_, 1));
    // Only a ret in the answer counts as a refusal. The rest go to the network call, for example
    // "network 7 -10003" for the dropped connection.
    const std::string expected = c.failure == Failure::Refused ? "keep fail 7 3" : "network 7 " + std::to_string(c.code);
    EXPECT_EQ(log_, (std::vector<std::string>{expected}));
  }
}

// Another client of the account took the message out of the favourites: the
// service answers an un-keep with "nothing to remove", which is the state asked
// for; the same answer to a keep (no such message) stays a refusal.
TEST_F(MessageDetailTest, AnUnKeepAnsweredNothingToRemoveIsDoneAndAKeepSoAnsweredFails) {
  auto delegate = std::make_shared<ActionRecorder>(log_);
  service()->messageDetailManagerSetDelegate(delegate);
  server_.setCommandHandler("keepMsg", [](const CommandRecord&) {
    return CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove));
  });
  ASSERT_TRUE(service()->messageDetailManagerUnKeepMsg(7));
  ASSERT_TRUE(waitForEvents(log_, 1));
  ASSERT_TRUE(service()->messageDetailManagerKeepMsg(8));
  ASSERT_TRUE(waitForEvents(log_, 2));
  // The same ret of -404 gives success for the un-keep of 7 and a failure for the keep of 8.
  EXPECT_EQ(log_, (std::vector<std::string>{"keep ok 7", "keep fail 8 -404"}));
  // The gate is open again: the next tap is sent.
  EXPECT_TRUE(service()->messageDetailManagerUnKeepMsg(7));
}

// ---- Delete ---------------------------------------------------------------------------------

class MessageDeleteTest : public MessageDetailTest {
 protected:
  const MsgTypeParam home_{0, 0, 0, 0};
  const MsgTypeParam group_{11, 0, 0, 5};

  void SetUp() override {
    MessageDetailTest::SetUp();
    timeline_ = std::make_shared<EngineRecorder>();
    groupScreen_ = std::make_shared<EngineRecorder>();
    // Both lists are open with a delegate of their own before any page is loaded.
    service()->setEngineDelegateV2(timeline_, home_, std::nullopt);
    service()->setEngineDelegateV2(groupScreen_, group_, std::nullopt);
    server_.enqueue(CommandReply::answer(pageAnswer({115, 114, 113, 112, 111})));
    service()->refreshDataV2(30, home_, std::nullopt, nullptr);
    ASSERT_TRUE(waitForEvents(timeline_->events, 1));
    // Message 113 is on both pages, so one deletion has to change two lists, while 99 stays to
    // show that the group list is not simply emptied.
    server_.enqueue(CommandReply::answer(pageAnswer({113, 99})));
    service()->refreshDataV2(30, group_, std::nullopt, nullptr);
    ASSERT_TRUE(waitForEvents(groupScreen_->events, 1));
    // Drops the reports of the two page loads, so the tests see only what a deletion causes.
    timeline_->events.clear();
    groupScreen_->events.clear();
    delegate_ = std::make_shared<ActionRecorder>(log_);
    service()->messageDetailManagerSetDelegate(delegate_);
    // Writes to the same log as the delegate, which lets a test check which of the two was told
    // first.
    pf::core::NotificationCenter::defaultCenter().addObserver(
        this, kMsgDeleteCommonNotification, [this](const pf::core::Notification& n) {
          const auto id = deletedMsgIdOf(n);
          log_.push_back("deleted " + (id ? std::to_string(*id) : std::string("?")));
        });
  }
  void TearDown() override {
    // The observer's lambda uses this, so it is removed before the fixture is taken down.
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    MessageDetailTest::TearDown();
  }

  std::shared_ptr<EngineRecorder> timeline_;
  std::shared_ptr<EngineRecorder> groupScreen_;
  std::shared_ptr<ActionRecorder> delegate_;
};

TEST_F(MessageDeleteTest, ADeletionReachesTheDelegateFirstThenEveryOpenList) {
  server_.enqueue(CommandReply::answer());
  ASSERT_TRUE(service()->messageDetailManagerDelete(113, 0, std::string("alice")));
  EXPECT_FALSE(service()->messageDetailManagerDelete(112, 0, std::string("alice")));  // one in flight
  // Waits for two lines, the delegate's and the notification's.
  ASSERT_TRUE(waitForEvents(log_, 2));
  EXPECT_EQ(log_, (std::vector<std::string>{"delete ok 113", "deleted 113"}));
  // Index 2, because the two page loads in SetUp were commands 0 and 1.
  EXPECT_EQ(sent(2).int64("msgId"), 113);
  EXPECT_EQ(shownIds(home_), (Ids{115, 114, 112, 111}));
  EXPECT_EQ(shownIds(group_), (Ids{99}));
  EXPECT_EQ(timeline_->events, (std::vector<std::string>{"reload 0"}));
  EXPECT_EQ(groupScreen_->events, (std::vector<std::string>{"reload 0"}));
}

TEST_F(MessageDeleteTest, EveryDeleteFailureEndsInAFailureCallAndChangesNoList) {
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    failCommand("deleteMsg", c.failure);
    log_.clear();
    // SetUp and the earlier cases have already sent commands, so the count is taken anew for each
    // case.
    const std::size_t before = server_.commandCount();
    ASSERT_TRUE(service()->messageDetailManagerDelete(113, 0, std::string("alice")));
    cancelIfStalled(c.failure, before);
    ASSERT_TRUE(waitForEvents(log_, 1));
    const std::string expected =
        c.failure == Failure::Refused ? "delete fail 113 3" : "network 113 " + std::to_string(c.code);
    EXPECT_EQ(log_, (std::vector<std::string>{expected}));
    // Message 113 is still in both lists, so nothing is taken out before the server has confirmed.
    EXPECT_EQ(shownIds(home_), (Ids{115, 114, 113, 112, 111}));
    EXPECT_EQ(shownIds(group_), (Ids{113, 99}));
    EXPECT_TRUE(timeline_->events.empty());
  }
}

}  // namespace
}  // namespace timeline_test

namespace timeline_test {
namespace {

TEST_F(MessageDetailTest, CancellingAnotherQueueLeavesTheRequestsInFlightAlone) {
  auto delegate = std::make_shared<ActionRecorder>(log_);
  service()->messageDetailManagerSetDelegate(delegate);
  auto screen = std::make_shared<EngineRecorder>();
  const MsgTypeParam home{0, 0, 0, 0};
  service()->setEngineDelegateV2(screen, home, std::nullopt);
  // Both replies are held before their head, so the keep and the refresh are still open when the
  // other queue cancels.
  server_.setCommandHandler("keepMsg", [](const CommandRecord&) {
    return CommandReply::answer().holdBeforeHead(nrtest::HttpHold::untilReleased());
  });
  server_.setCommandHandler("getMsgList", [](const CommandRecord&) {
    return CommandReply::answer(pageAnswer({3, 2, 1})).holdBeforeHead(nrtest::HttpHold::untilReleased());
  });
  ASSERT_TRUE(service()->messageDetailManagerKeepMsg(7));
  ASSERT_TRUE(service()->refreshDataV2(30, home, std::nullopt, nullptr));
  // Both commands must have arrived first, otherwise the cancel might find nothing in flight to
  // disturb.
  ASSERT_TRUE(server_.waitForCommands(2));
  // A picture queue of its own announces that it cancels everything it runs.
  NRHandlerQueue::newPrivateQueue()->cancelAllOperations();
  // Pumps for the full 50 ms, so a cancel that wrongly reached these requests would be logged as a
  // failure before the replies are let go.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
  server_.release();
  ASSERT_TRUE(waitForEvents(log_, 1));
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  // One success line and nothing else: a cancelled keep would have logged a network failure.
  EXPECT_EQ(log_, (std::vector<std::string>{"keep ok 7"}));
  EXPECT_EQ(screen->events, (std::vector<std::string>{"refresh 1 0 3"}));
}

}  // namespace
}  // namespace timeline_test
