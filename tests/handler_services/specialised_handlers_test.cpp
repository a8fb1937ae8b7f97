// The specialised handlers end to end against the loopback command server,
// with recording stand-ins for the caches and the micro-group manager.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "HandlerServiceFakes.h"
#include "SpecialisedHandlerSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/MainThread.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRNetworEngine.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRGetAudioHandler.h"
#include "storage/NRGetImageHandler.h"
#include "richtext/NRElement.h"
#include "wire/PlaceStructs.h"

using handler_test::FakeCaches;
using handler_test::FakeGroups;
using handler_test::putList;
using handler_test::wireAccount;
using handler_test::wireMsg;
using handler_test::wirePrivateMsg;
using handler_test::wirePrivateUser;
using nrtest::AnswerPacket;
using nrtest::CommandReply;
using protocol_test::pumpMainUntil;

namespace {

// Fixture for the tests below. It puts recording fakes where the handlers look up their cache and
// group services, so a test can read back which calls a handler made and with what values.
// GoogleTest builds a new fixture object for each test and SetUp makes new fakes, so the recorded
// calls start empty and a check for no calls covers the whole test body.
class SpecialisedHandlerTest : public handler_test::HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    caches_ = std::make_shared<FakeCaches>();
    groups_ = std::make_shared<FakeGroups>();
    // The setters return the service that was installed before. It is kept because these services
    // are process-wide and have to be put back for whatever runs next in the same process.
    previousCaches_ = setHandlerCacheServices(caches_);
    previousGroups_ = setGroupMsgServices(groups_);
  }
  void TearDown() override {
    // The earlier services go back in before the base class tears down, the reverse of the order
    // in SetUp.
    setHandlerCacheServices(previousCaches_);
    setGroupMsgServices(previousGroups_);
    HandlerTest::TearDown();
  }

  // An answer holding two messages by bob and carol and their accounts.
  static AnswerPacket pageAnswer(const std::string& msgListName = "msgList",
                                 const std::string& accountListName = "refAccountList") {
    // The list names are parameters because the commands do not agree on them; the values do not
    // change. Ids run 21 then 20, so a test can check that order survives decoding, and the
    // accounts give "bob" the nickname "Bob", so it can check that authors are joined to their
    // messages.
    AnswerPacket answer;
    putList(answer, msgListName, std::vector<brisel::Msg>{wireMsg(21, "bob", "hello"), wireMsg(20, "carol", "hi")});
    putList(answer, accountListName,
            std::vector<brisel::SimpleAccount>{wireAccount("bob", "Bob"), wireAccount("carol", "Carol")});
    return answer;
  }

  // Whether the message `id` left the page caches and the group lists (one
  // deletion more than before in each) or stayed (none).
  void expectDropped(std::size_t cachedBefore, std::size_t groupsBefore, std::int64_t id, bool dropped) {
    // The fakes keep their calls for the whole test, so a looping test cannot expect an absolute
    // count. The caller takes both counts before its request, and this compares against them: with
    // 2 deletions before, a dropped message must make 3 and a kept one must leave 2.
    const auto deletes = caches_->callsOf("deleteMsg");
    const auto groups = groups_->deleted();
    if (dropped) {
      // The size is asserted first because back() on an empty vector is undefined. A failed ASSERT
      // returns from this helper only; the calling test goes on with its next case.
      ASSERT_EQ(deletes.size(), cachedBefore + 1);
      EXPECT_EQ(deletes.back().msgId, id);
      ASSERT_EQ(groups.size(), groupsBefore + 1);
      EXPECT_EQ(groups.back(), id);
    } else {
      EXPECT_EQ(deletes.size(), cachedBefore);
      EXPECT_EQ(groups.size(), groupsBefore);
    }
  }

  std::shared_ptr<FakeCaches> caches_;
  std::shared_ptr<FakeGroups> groups_;
  std::shared_ptr<NRHandlerCacheServices> previousCaches_;
  std::shared_ptr<NRGroupMsgServices> previousGroups_;
};

// Reduces records to their ids in list order, so one comparison checks content, count and order
// together.
std::vector<std::int64_t> idsOf(const NRMsgRecordArray& records) {
  std::vector<std::int64_t> ids;
  for (const auto& r : records) ids.push_back(r->msgId());
  return ids;
}

// ---- Display records ---------------------------------------------------------------

struct RecordCase {
  // Serves both as the trace label and as the functionName the response must report.
  const char* command;
  const char* msgListName;
  const char* accountListName;
  // A factory rather than a ready request, so the table can also hold a lambda that sets fields
  // before handing the request over, as getMsgList needs.
  std::function<std::shared_ptr<NRBaseRequest>()> request;
  // Takes the base response, since the getter's name and the response class differ from command to
  // command.
  std::function<NRMsgRecordArray(const std::shared_ptr<NRBaseResponse>&)> records;
};

// Turns a pointer to a member getter into a function on the base response. Response is deduced
// from the pointer, so a table row names only the getter; the cast at call time then checks that
// the handler really produced that response type.
template <class Response>
std::function<NRMsgRecordArray(const std::shared_ptr<NRBaseResponse>&)> field(
    const NRMsgRecordArray& (Response::*getter)() const) {
  return [getter](const std::shared_ptr<NRBaseResponse>& r) {
    auto typed = std::dynamic_pointer_cast<Response>(r);
    return typed ? (typed.get()->*getter)() : NRMsgRecordArray{NRMsgRecordArray::value_type()};
  };
}

// Request cannot be deduced and must be spelled out at the call. Nothing is built until the
// returned function runs.
template <class Request>
std::function<std::shared_ptr<NRBaseRequest>()> make() {
  return [] { return std::make_shared<Request>(); };
}

TEST_F(SpecialisedHandlerTest, ListHandlersDeliverDisplayRecordsOfUsableAnswers) {
  // The list names are the point of the table: getHotMsg reads its messages from "hotMsgList",
  // while getKeptMsg and searchMessage read their accounts from "refAccList". A handler that
  // looked under the usual names would deliver no records or records without accounts.
  const RecordCase cases[] = {
      {"getAroundMsgList", "msgList", "refAccountList", make<NRGetAroundMsgListRequest>(),
       field(&NRGetAroundMsgListResponse::msgRecordList)},
      {"getChannelMsgList", "msgList", "refAccountList", make<NRGetChannelMsgListRequest>(),
       field(&NRGetChannelMsgListResponse::msgRecordList)},
      {"getHotDirectMsg", "msgList", "refAccountList", make<NRGetHotDirectMsgResquest>(),
       field(&NRGetHotDirectMsgResponse::messageRecordList)},
      {"getHotMsg", "hotMsgList", "refAccountList", make<NRGetHotMsgRequest>(),
       field(&NRGetHotMsgResponse::messageRecordList)},
      {"getKeptMsg", "msgList", "refAccList", make<NRGetKeptMsgRequest>(),
       field(&NRGetKeptMsgResponse::keptMsgListFinal)},
      {"getMsgListOfWall", "msgList", "refAccountList", make<NRGetMsgListOfWallRequest>(),
       field(&NRGetMsgListOfWallResponse::msgRecordList)},
      {"getMsgsByThread", "msgList", "refAccountList", make<NRGetMsgsByThreadRequest>(),
       field(&NRGetMsgsByThreadResponse::messageRecordList)},
      {"getTopicMsgList", "msgList", "refAccountList", make<NRGetTopicMsgListRequest>(),
       field(&NRGetTopicMsgListResponse::messageRecordList)},
      {"postMsg", "msgList", "refAccountList", make<NRPostMsgRequest>(),
       field(&NRPostMsgResponse::messageRecordList)},
      {"searchMessage", "msgList", "refAccList", make<NRSearchMessageRequest>(),
       field(&NRSearchMessageResponse::messageRecordList)},
      {"getMsgList", "msgList", "refAccountList",
       [] {
         // The type matters here: a first page of type 0 leaves msgRecordList empty because the
         // page cache takes the messages, so that type could not show the records.
         auto r = std::make_shared<NRGetMsgListRequest>();
         r->setMsgType(1);  // a list without page cache
         return r;
       },
       field(&NRGetMsgListResponse::msgRecordList)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    server_.enqueue(CommandReply::answer(pageAnswer(c.msgListName, c.accountListName)));
    auto response = run(c.request());
    ASSERT_TRUE(response);
    ASSERT_TRUE(response->isUsable());
    EXPECT_EQ(response->functionName(), c.command);
    const auto records = c.records(response);
    // Ids are compared as a vector, so the server's order, 21 before 20, has to be kept.
    EXPECT_EQ(idsOf(records), (std::vector<std::int64_t>{21, 20}));
    ASSERT_EQ(records.size(), 2u);
    ASSERT_TRUE(records[0]->account());
    EXPECT_EQ(records[0]->account()->nickName(), "Bob");
  }
}

TEST_F(SpecialisedHandlerTest, AServerFailureArrivesAsDecodedWithoutRecordsOrCacheChanges) {
  struct Failure {
    const char* name;
    // Changes only the return code. The answer still carries both messages and accounts, so empty
    // records below prove that the handler ignored them, not that there was nothing to convert.
    std::function<void(AnswerPacket&)> spoil;
  };
  const Failure failures[] = {
      {"ret 5", [](AnswerPacket& a) { a.ret(5); }},
      {"ret -1", [](AnswerPacket& a) { a.ret(-1); }},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    auto answer = pageAnswer();
    f.spoil(answer);
    server_.enqueue(CommandReply::answer(answer));
    auto thread = std::make_shared<NRGetMsgsByThreadRequest>();
    thread->setMessageId(77);
    auto response = std::dynamic_pointer_cast<NRGetMsgsByThreadResponse>(run(thread));
    ASSERT_TRUE(response);
    EXPECT_FALSE(response->isUsable());
    EXPECT_TRUE(response->messageRecordList().empty());

    // A queued reply serves one command, so the same failing answer is queued again for the
    // deletion. Its purpose is the check at the end: a refused deletion must not remove message 77
    // from any cache.
    server_.enqueue(CommandReply::answer(answer));
    auto deletion = std::make_shared<NRDeleteMsgRequest>();
    deletion->setMsgId(77);
    ASSERT_TRUE(run(deletion));
  }
  // A transport failure (classified) is delivered unchanged too.
  server_.enqueue(CommandReply::httpError(500));
  server_.enqueue(CommandReply::httpError(500));
  auto deletion = std::make_shared<NRDeleteMsgRequest>();
  deletion->setMsgId(78);
  deletion->setMaxRetryCount(0);
  auto response = run(deletion);
  ASSERT_TRUE(response);
  // A failure of the transport shows in this error type, unlike the refusals above, which arrive
  // as a decoded answer with a non-zero ret.
  EXPECT_NE(response->commomErrorType(), 0);

  // Holds for all the requests of this test together: the two refused threads, the two refused
  // deletions and the deletion that met an HTTP error.
  EXPECT_TRUE(caches_->calls().empty());
  EXPECT_TRUE(groups_->deleted().empty());
}

// ---- Cache updates -------------------------------------------------------------------

TEST_F(SpecialisedHandlerTest, ADeletedMessageLeavesThePageCachesAndTheMicroGroups) {
  server_.enqueue(CommandReply::answer());
  auto request = std::make_shared<NRDeleteMsgRequest>();
  // The id does not fit in 32 bits. Cut to 32 bits it would become 410065409, so the checks on the
  // sent body, the cache and the groups would all notice a narrowing along the way.
  request->setMsgId(9'000'000'001);
  auto response = run(request);
  ASSERT_TRUE(response);
  EXPECT_TRUE(std::dynamic_pointer_cast<NRDeleteMsgHandler>(handler_));
  ASSERT_EQ(server_.commandCount(), 1u);
  EXPECT_EQ(server_.commands()[0].body->int64("msgId"), 9'000'000'001);

  const auto deletes = caches_->callsOf("deleteMsg");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].msgId, 9'000'000'001);
  EXPECT_EQ(groups_->deleted(), (std::vector<std::int64_t>{9'000'000'001}));
}

// The update is put together from both sides: the message id (555) and the type (2, from pageType)
// come from the request, the count (42) from "tNum" in the answer. The messages of the page
// itself, 21 and 20, get no update.
TEST_F(SpecialisedHandlerTest, AThreadPageRefreshesTheForwardCountOfItsMessage) {
  auto answer = pageAnswer();
  answer.body().set("tNum", std::int32_t{42});
  server_.enqueue(CommandReply::answer(answer));
  auto request = std::make_shared<NRGetMsgsByThreadRequest>();
  request->setMessageId(555);
  request->setPageType(2);
  ASSERT_TRUE(run(request));

  const auto updates = caches_->callsOf("updateForwardTimes");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].msgId, 555);
  EXPECT_EQ(updates[0].msgType, 2);
  EXPECT_EQ(updates[0].forwardTimes, 42);
  EXPECT_EQ(groups_->forwardTimes(), (std::vector<std::pair<std::int64_t, std::int32_t>>{{555, 42}}));
}

// ---- Timeline pages ("getMsgList") --------------------------------------------------

std::shared_ptr<NRGetMsgListRequest> timelineRequest(std::uint8_t type, std::uint8_t navigation) {
  // Navigation 0 asks for the first page and 1 for the next one. Type, content type 3, sub type 1
  // and group 88 together form the key of the page in the cache; ids 500 and 100 are the bounds a
  // next page may have narrowed by the cache.
  auto r = std::make_shared<NRGetMsgListRequest>();
  r->setMsgType(type);
  r->setContentType(3);
  r->setSubType(1);
  r->setGroupid(88);
  r->setNavigation(navigation);
  r->setPageSize(30);
  r->setRefMsgId(500);
  r->setRefEndId(100);
  return r;
}

TEST_F(SpecialisedHandlerTest, AFirstTimelinePageIsMergedIntoItsPageCache) {
  // What the fake reports as the number of new messages; it must come out of the response as
  // refreshMsgCnt.
  caches_->newMsgCount = 2;
  auto answer = pageAnswer();
  // The flag is inverted on its way to the cache: hasGapEnd 0 becomes isHasGap true here, and
  // hasGapEnd 1 becomes false in the next-page test below.
  answer.body().set("hasGapEnd", std::int8_t{0});
  server_.enqueue(CommandReply::answer(answer));
  auto response = std::dynamic_pointer_cast<NRGetMsgListResponse>(run(timelineRequest(0, 0)));
  ASSERT_TRUE(response);
  EXPECT_TRUE(std::dynamic_pointer_cast<NRGetMsgListHandler>(handler_));
  EXPECT_EQ(response->refreshMsgCnt(), 2);
  EXPECT_TRUE(response->msgRecordList().empty());  // the page cache holds them

  const auto refreshes = caches_->callsOf("refresh");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].page, (MsgTypeParam{0, 3, 1, 88}));
  EXPECT_TRUE(refreshes[0].isHasGap);  // the page did not reach its end
  EXPECT_EQ(refreshes[0].pageSize, 30);
  EXPECT_EQ(refreshes[0].refEndMsgId, 100);
  EXPECT_EQ(refreshes[0].msgIds, (std::vector<std::int64_t>{21, 20}));
}

TEST_F(SpecialisedHandlerTest, ANextTimelinePageAsksTheServerOnlyForWhatTheCacheLacks) {
  // Scripts the cache as already holding 12 messages of the page and as moving both bounds. The
  // handler must then ask the server for 30 - 12 = 18 messages, between id 480 and id 300, with
  // the matching times.
  caches_->nextPage = {true, 12, 480, 1'600'000'000, 300, 1'500'000'000};
  auto answer = pageAnswer();
  answer.body().set("hasGapEnd", std::int8_t{1});
  server_.enqueue(CommandReply::answer(answer));
  auto request = timelineRequest(2, 1);
  auto response = run(request);
  ASSERT_TRUE(response);

  ASSERT_EQ(server_.commandCount(), 1u);
  const auto sent = server_.commands();
  const auto& body = *sent[0].body;
  EXPECT_EQ(body.int32("pageSize"), 18);
  EXPECT_EQ(body.int64("refMsgId"), 480);
  EXPECT_EQ(body.int32("refTime"), 1'600'000'000);
  EXPECT_EQ(body.int64("refEndId"), 300);
  EXPECT_EQ(body.int32("refEndTime"), 1'500'000'000);

  const auto asked = caches_->callsOf("nextPage");
  // The cache is asked with the caller's own values, 30 and 500, before the request is narrowed.
  // The merge afterwards uses the narrowed ones, 18, 480 and 300, so that the answer is stored
  // against the range that was really requested.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].pageSize, 30);
  EXPECT_EQ(asked[0].refMsgId, 500);
  const auto merged = caches_->callsOf("getMore");
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].refMsgId, 480);
  EXPECT_EQ(merged[0].refEndMsgId, 300);
  EXPECT_EQ(merged[0].pageSize, 18);
  EXPECT_FALSE(merged[0].isHasGap);
}

TEST_F(SpecialisedHandlerTest, ANextTimelinePageTheCacheAnswersSendsNothing) {
  // Two ways to need no server: the cache served all 30 messages, leaving 30 - 30 = 0 to ask for,
  // or it did not serve the page at all. Both end in a response made locally with ret 0, hasNext 1
  // and no messages. No reply is queued, as no command may leave.
  const handler_test::NextPage answers[] = {{true, 30, 0, 0, 0, 0}, {false, 0, 0, 0, 0, 0}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.served);
    caches_->nextPage = a;
    auto response = std::dynamic_pointer_cast<NRGetMsgListResponse>(run(timelineRequest(0, 1)));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->hasNext(), 1);
    EXPECT_EQ(response->ret(), 0);
    EXPECT_TRUE(response->msgList().empty());
  }
  EXPECT_EQ(server_.commandCount(), 0u);
  EXPECT_TRUE(caches_->callsOf("getMore").empty());
}

// Type 6 has no page cache, so even with navigation 1 the request goes out with its full size of
// 30 and the records travel in the response. The check covers all cache calls, not just nextPage.
TEST_F(SpecialisedHandlerTest, ANextPageOfAnUncachedListNeverAsksTheCache) {
  server_.enqueue(CommandReply::answer(pageAnswer()));
  auto response = std::dynamic_pointer_cast<NRGetMsgListResponse>(run(timelineRequest(6, 1)));
  ASSERT_TRUE(response);
  EXPECT_EQ(idsOf(response->msgRecordList()), (std::vector<std::int64_t>{21, 20}));
  EXPECT_TRUE(caches_->calls().empty());
  ASSERT_EQ(server_.commandCount(), 1u);
  EXPECT_EQ(server_.commands()[0].body->int32("pageSize"), 30);
}

TEST_F(SpecialisedHandlerTest, WithoutCacheServicesATimelinePageStillArrivesWithRecords) {
  // The returned service can be dropped here, because SetUp already saved the one TearDown
  // restores. caches_ stays alive but uninstalled, so its empty call list at the end shows that no
  // handler held on to it.
  setHandlerCacheServices(nullptr);
  server_.enqueue(CommandReply::answer(pageAnswer()));
  server_.enqueue(CommandReply::answer(pageAnswer()));
  auto first = std::dynamic_pointer_cast<NRGetMsgListResponse>(run(timelineRequest(0, 0)));
  ASSERT_TRUE(first);
  // With nobody to store the page, a type 0 list must hand its records to the caller, the opposite
  // of the merged first page above.
  EXPECT_EQ(idsOf(first->msgRecordList()), (std::vector<std::int64_t>{21, 20}));
  auto next = std::dynamic_pointer_cast<NRGetMsgListResponse>(run(timelineRequest(0, 1)));
  ASSERT_TRUE(next);
  EXPECT_EQ(idsOf(next->msgRecordList()), (std::vector<std::int64_t>{21, 20}));
  ASSERT_EQ(server_.commandCount(), 2u);
  EXPECT_EQ(server_.commands()[1].body->int64("refMsgId"), 500);  // unchanged
  EXPECT_TRUE(caches_->calls().empty());
}

// ---- Private-message pages ------------------------------------------------------------

std::shared_ptr<NRGetPrivateMsgListRequest> privateRequest(std::uint8_t type, std::uint8_t navigation) {
  // Type 1 addresses the main list and type 2 one conversation, for which the host id "dave"
  // becomes the session id in the cache. The page size is 20, which the counts in the tests below
  // are measured against.
  auto r = std::make_shared<NRGetPrivateMsgListRequest>();
  r->setMsgType(type);
  r->setNavigation(navigation);
  r->setPageSize(20);
  r->setRefMsgId(700);
  r->setRefTime(1'650'000'000);
  r->setRefEndId(600);
  r->setHostId(std::string("dave"));
  return r;
}

AnswerPacket privateAnswer() {
  AnswerPacket answer;
  putList(answer, "privateMsgList",
          std::vector<brisel::PrivateMsg>{wirePrivateMsg(31, "dave", 1'700'000'100),
                                          wirePrivateMsg(30, "dave", 1'700'000'000)});
  putList(answer, "privateUserList", std::vector<brisel::PrivateUser>{wirePrivateUser("dave", "Dave")});
  // Unlike on timeline pages, this flag reaches the private cache as it stands: the stored call is
  // expected to show hasGapEnd 1.
  answer.body().set("hasGapEnd", std::int8_t{1});
  return answer;
}

TEST_F(SpecialisedHandlerTest, ANextPrivatePageHeldWhollyByTheCacheSendsNothing) {
  // The cache holds 20 of the 20 messages wanted, so nothing is left to ask for.
  caches_->nextPage = {true, 20, 0, 0, 0, 0};
  // hasNext of a locally made response is worked out from these two numbers: 40 shown of 55 means
  // more to come (1), and 55 of 55 further down means the end (0).
  caches_->sessionShown = 40;
  caches_->sessionTotal = 55;
  auto response = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(run(privateRequest(2, 1)));
  ASSERT_TRUE(response);
  EXPECT_EQ(server_.commandCount(), 0u);
  EXPECT_EQ(response->hasNext(), 1);
  EXPECT_EQ(response->ret(), 0);
  EXPECT_EQ(response->iRet(), 0);
  // No network answer exists here, so the handler has to link the response to its request itself;
  // a receiver could not tell otherwise which request was answered.
  EXPECT_EQ(response->request(), handler_->request());
  const auto asked = caches_->callsOf("pmNextSession");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].sessionId, "dave");

  caches_->sessionShown = 55;
  response = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(run(privateRequest(1, 1)));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->hasNext(), 0);
  EXPECT_EQ(caches_->callsOf("pmNextMain").size(), 1u);
  EXPECT_EQ(server_.commandCount(), 0u);
}

TEST_F(SpecialisedHandlerTest, ANextPrivatePageAsksForTheRestAndStoresItWithTheReducedSize) {
  // The cache holds 3 of the 20 messages, so 17 are asked for, between ids 650 and 610. The same
  // 17 must be used when the answer is stored, which is why the narrowed values are written into
  // the request itself.
  caches_->nextPage = {true, 3, 650, 1'640'000'000, 610, 1'630'000'000};
  caches_->newMsgCount = 2;
  server_.enqueue(CommandReply::answer(privateAnswer()));
  auto request = privateRequest(2, 1);
  auto response = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(run(request));
  ASSERT_TRUE(response);
  ASSERT_EQ(server_.commandCount(), 1u);
  const auto sent = server_.commands();
  const auto& body = *sent[0].body;
  EXPECT_EQ(body.int32("pageSize"), 17);
  EXPECT_EQ(body.int64("refMsgId"), 650);
  EXPECT_EQ(body.int32("refTime"), 1'640'000'000);
  EXPECT_EQ(body.int64("refEndId"), 610);
  EXPECT_EQ(body.int32("refEndTime"), 1'630'000'000);
  // The caller sees the narrowed request.
  EXPECT_EQ(request->pageSize(), 17);

  const auto stored = caches_->callsOf("pmGetMoreSession");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].pageSize, 17);
  EXPECT_EQ(stored[0].refMsgId, 650);
  EXPECT_EQ(stored[0].refEndMsgId, 610);
  EXPECT_EQ(stored[0].sessionId, "dave");
  EXPECT_EQ(stored[0].hasGapEnd, 1);
  EXPECT_EQ(stored[0].msgIds, (std::vector<std::int64_t>{31, 30}));
  EXPECT_EQ(response->retNewMsgCnt(), 2);
}

TEST_F(SpecialisedHandlerTest, FirstPrivatePagesAreStoredByType) {
  struct Case {
    std::uint8_t type;
    const char* op;
  };
  // A null op stands for a type no cache keeps. Its page must still arrive, but with a new-message
  // count of 0 although the fake would have reported 4.
  const Case cases[] = {{1, "pmRefreshMain"}, {2, "pmRefreshSession"}, {5, nullptr}};
  caches_->newMsgCount = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    server_.enqueue(CommandReply::answer(privateAnswer()));
    auto response = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(run(privateRequest(c.type, 0)));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->retNewMsgCnt(), c.op ? 4 : 0);
    if (c.op) {
      const auto stored = caches_->callsOf(c.op);
      ASSERT_EQ(stored.size(), 1u);
      // A first page is stored with the size the caller asked for, as nothing was narrowed.
      EXPECT_EQ(stored[0].pageSize, 20);
    }
  }
  EXPECT_EQ(caches_->calls().size(), 2u);  // type 5 touches no cache
  EXPECT_EQ(server_.commandCount(), 3u);
}

// ---- Topic pages -------------------------------------------------------------------------

TEST_F(SpecialisedHandlerTest, AFirstTopicPageCarriesTheDescriptionAsElements) {
  for (std::uint8_t navigation : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(navigation));
    auto answer = pageAnswer();
    brisel::Topic topic;
    topic.topicId = 5;
    topic.text = "Spring";
    // The mention is in upper case while the account in the answer is "bob". The lookup must
    // ignore case, yet the element must keep the id as written, so the text becomes "Bob" and the
    // target stays "BOB".
    topic.description = "ask @BOB";
    answer.body().set("topic", topic);
    server_.enqueue(CommandReply::answer(answer));
    auto request = std::make_shared<NRGetTopicMsgListRequest>();
    request->setNavigation(navigation);
    auto response = std::dynamic_pointer_cast<NRGetTopicMsgListResponse>(run(request));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->messageRecordList().size(), 2u);
    const auto& elements = response->topicDescriptionElementArr();
    // The records arrive for both navigations, but the description is turned into elements on the
    // first page only, even when a next page carries the topic again.
    if (navigation != 0) {
      EXPECT_TRUE(elements.empty());
      continue;
    }
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[1]->type(), 2);
    EXPECT_EQ(elements[1]->text(), "Bob");  // nickname looked up by the lower-cased id
    EXPECT_EQ(elements[1]->pelToId(), "BOB");
  }
}

// ---- Posting and uploads ---------------------------------------------------------------

TEST_F(SpecialisedHandlerTest, PostMsgAlwaysTravelsAsRequestType6) {
  // Type 1 would go to the upload servers, which no list names here.
  server_.enqueue(CommandReply::answer(pageAnswer()));
  auto request = std::make_shared<NRPostMsgRequest>();
  request->setContent(std::string("posted"));
  // Deliberately the wrong type: the handler has to replace it before the request is routed. The
  // replacement is written to the caller's own request object, which is checked after the run.
  request->setRequestType(kNRRequestTypeUpload);
  auto response = std::dynamic_pointer_cast<NRPostMsgResponse>(run(request));
  ASSERT_TRUE(response);
  EXPECT_TRUE(response->isUsable());
  EXPECT_EQ(request->requestType(), kNRRequestTypePostMessage);
  ASSERT_EQ(server_.commandCount(), 1u);
  EXPECT_EQ(server_.commands()[0].functionName, "postMsg");
  EXPECT_EQ(server_.commands()[0].body->string("content"), "posted");
  EXPECT_EQ(response->messageRecordList().size(), 2u);
}

// The service refuses a comment or repost of a message that no longer
// exists (deleted by its author, perhaps from another client): the message
// leaves the caches as a deletion would (11). One refused as the comment or
// repost its words quote is gone (6) leaves the message it names listed;
// other refusals change nothing.
TEST_F(SpecialisedHandlerTest, APostRefusedAsItsMessageIsGoneTakesThatMessageOutOfTheCaches) {
  struct Case {
    const char* name;
    std::int32_t ret;
    std::int8_t postType;
    bool dropped;
  };
  // A drop needs both ret 11 and a public post type. Types 4, 2 and 1 name an existing message
  // through relMsgId; type 3 is private, so ret 11 leaves the caches alone there even though a
  // related id is set.
  const Case cases[] = {
      {"comment, ret 11", 11, 4, true},   {"repost, ret 11", 11, 2, true}, {"reply, ret 11", 11, 1, true},
      {"comment, ret 6", 6, 4, false},    {"repost, ret 6", 6, 2, false},  {"comment, ret 13", 13, 4, false},
      {"private, ret 11", 11, 3, false},
  };
  // Raised before each use, so the first case names ...101. A fresh id per case lets the check on
  // the last deletion tell this case's message from an earlier one's.
  std::int64_t id = 9'000'000'100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t cachedBefore = caches_->callsOf("deleteMsg").size();
    const std::size_t groupsBefore = groups_->deleted().size();
    AnswerPacket answer;
    answer.ret(c.ret);
    server_.enqueue(CommandReply::answer(answer));
    auto request = std::make_shared<NRPostMsgRequest>();
    request->setContent(std::string("还在吗"));
    request->setPostType(c.postType);
    request->setRelMsgId(++id);
    auto response = run(request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->ret(), c.ret);
    expectDropped(cachedBefore, groupsBefore, id, c.dropped);
  }
}

// The service refuses the comments of a message that no longer exists: the
// message leaves the caches as a deletion would; other refusals change nothing.
TEST_F(SpecialisedHandlerTest, AThreadRefusedAsItsMessageIsGoneTakesThatMessageOutOfTheCaches) {
  struct Case {
    const char* name;
    std::int32_t ret;
    bool dropped;
  };
  // For a thread, ret 6 drops the message just as 11 does, whereas a refused post keeps it on 6.
  // The two handlers must therefore not share one set of codes.
  const Case cases[] = {{"ret 11", 11, true}, {"ret 6", 6, true}, {"ret -404", -404, false}};
  std::int64_t id = 9'000'000'200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t cachedBefore = caches_->callsOf("deleteMsg").size();
    const std::size_t groupsBefore = groups_->deleted().size();
    AnswerPacket answer;
    answer.ret(c.ret);
    server_.enqueue(CommandReply::answer(answer));
    auto request = std::make_shared<NRGetMsgsByThreadRequest>();
    request->setMsgType(1);
    request->setMessageId(++id);
    request->setPageSize(10);
    auto response = run(request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->ret(), c.ret);
    expectDropped(cachedBefore, groupsBefore, id, c.dropped);
  }
}

TEST_F(SpecialisedHandlerTest, PictureUploadsReportTheirProgress) {
  struct Progress {
    std::int64_t sent = 0;
    std::int64_t total = 0;
    std::uint64_t taskId = 0;
    bool hasObject = false;
    bool onMain = false;
  };
  std::vector<Progress> seen;
  std::vector<std::string> posted;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The hook sees posts that no observer listens for, which is the only way here to notice
  // progress posted by the unnamed upload. It holds a reference to a local vector, so it has to be
  // taken out before the test returns.
  auto previousHook = center.setPostHook([&posted](const pf::core::Notification& n) { posted.push_back(n.name); });
  center.addObserver(static_cast<const void*>(this), "picProgress", [&seen](const pf::core::Notification& n) {
    Progress p;
    p.sent = n.userInfo[NRUploadPicHandler::kKeyOfBytesUploadedForMsgPic].toInt64();
    p.total = n.userInfo[NRUploadPicHandler::kKeyOfTotalBytesForMsgPic].toInt64();
    // Read as 64 bits first, because the id 4,000,000,000 is above the signed 32-bit limit of
    // 2,147,483,647 and would turn negative if it were narrowed on the way.
    p.taskId = static_cast<std::uint64_t>(n.userInfo[NRUploadPicHandler::kKeyOfTaskIdForUploadMsgPic].toInt64());
    p.hasObject = !n.object.isNull();
    p.onMain = pf::core::isMainThread();
    seen.push_back(p);
  });

  // The same upload runs twice and differs only in whether a notification name is set.
  for (bool named : {true, false}) {
    server_.enqueue(CommandReply::answer());
    auto request = std::make_shared<NRUploadPicRequest>();
    request->setPicData(pf::core::Bytes(300 * 1024, 0x5a));
    request->setRequestMsgPicId(4'000'000'000u);
    if (named) request->setNotificationNameForProgress(std::string("picProgress"));
    ASSERT_TRUE(run(request));
  }
  // Both callbacks capture locals by reference and the centre outlives this test, so they are
  // removed before the vectors go out of scope.
  center.removeObserver(static_cast<const void*>(this));
  center.setPostHook(previousHook);

  ASSERT_FALSE(seen.empty());
  for (const auto& p : seen) {
    EXPECT_EQ(p.taskId, 4'000'000'000u);
    EXPECT_FALSE(p.hasObject);
    EXPECT_TRUE(p.onMain);
    EXPECT_LE(p.sent, p.total);
  }
  // The last report must be complete. The total is above the picture's 307,200 bytes because it
  // counts the whole request body and not only the picture.
  EXPECT_EQ(seen.back().sent, seen.back().total);
  EXPECT_GT(seen.back().total, 300 * 1024);
  // The unnamed upload posted no progress at all.
  std::size_t progressPosts = 0;
  // Error-centre posts are left out, as they are no progress. What remains must equal the number
  // the named observer saw; any surplus would come from the unnamed upload.
  for (const auto& name : posted)
    if (name != kNotificationOfErrorCenter) ++progressPosts;
  EXPECT_EQ(progressPosts, seen.size());
}

// ---- Cancelling and registration ---------------------------------------------------------

TEST_F(SpecialisedHandlerTest, CancellingAListHandlerStopsItsEngine) {
  // The stalled reply keeps the command in flight, so there is something to cancel.
  server_.enqueue(CommandReply::stalled());
  auto request = std::make_shared<NRGetHotMsgRequest>();
  // The request is queued by hand with its own delegate, since the test needs the handler while
  // the command is still running, not a finished response.
  request->delegates().push_back(NRTargetAction::make(receiver_, &handler_test::Receiver::take));
  auto handler = NRHandlerQueue::sharedInstance()->addRequest(request);
  ASSERT_TRUE(handler);
  // Cancelling has to wait until the server has the command and the engine exists; earlier there
  // would be no engine whose state could be checked.
  ASSERT_TRUE(pumpMainUntil([&] { return server_.commandCount() == 1; }));
  auto network = std::dynamic_pointer_cast<NRNetworkHandlerBase>(handler);
  ASSERT_TRUE(network);
  ASSERT_TRUE(pumpMainUntil([&] { return network->networkEngine() != nullptr; }));
  NRHandlerQueue::sharedInstance()->cancelRequest(handler);
  EXPECT_TRUE(network->networkEngine()->isCancelled());
  server_.release();
  // The condition is never true, so this pumps the main thread for the full 200 ms. That gives a
  // late answer, now released, the time to arrive wrongly before the receiver is checked.
  pumpMainUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_TRUE(receiver_->responses().empty());
}

// Needs neither server nor fakes, so it does without the fixture. It follows the path a queued
// command takes: the command finds a class name in the table, the registry creates an object from
// that name, and the casts show which base it has.
TEST(SpecialisedHandlerRegistrationTest, EveryCommandWithBehaviourGetsItsOwnHandler) {
  // One call registers the specialised handlers with the plain ones; the
  // separate call stays harmless afterwards.
  ASSERT_EQ(registerNetworkHandlers(), 0);
  ASSERT_EQ(registerSpecialisedHandlers(), 0);
  ASSERT_EQ(registerNetworkHandlers(), 0);
  const std::pair<const char*, const char*> commands[] = {
      {"deleteMsg", "NRDeleteMsgHandler"},
      {"deletePriMsg", "NRDeletePriMsgHandler"},
      {"getAroundMsgList", "NRGetAroundMsgListHandler"},
      {"getBannerSetInfoById", "NRGetBannerSetInfoByIdHandler"},
      {"getChannelMsgList", "NRGetChannelMsgListHandler"},
      {"getHotDirectMsg", "NRGetHotDirectMsgHandler"},
      {"getHotMsg", "NRGetHotMsgHandler"},
      {"getHotTopic", "NRGetHotTopicHandler"},
      {"getKeptMsg", "NRGetKeptMsgHandler"},
      {"getMsgList", "NRGetMsgListHandler"},
      {"getMsgListOfWall", "NRGetMsgListOfWallHandler"},
      {"getMsgsByThread", "NRGetMsgsByThreadHandler"},
      {"getPrivateMsgList", "NRGetPrivateMsgListHandler"},
      {"getSurroundingUserList", "NRGetSurroundingUserListHandler"},
      {"getTopicMsgList", "NRGetTopicMsgListHandler"},
      {"getUserList", "NRGetUserListHandler"},
      {"login", "NRLoginHandler"},
      {"postMsg", "NRPostMsgHandler"},
      {"searchMessage", "NRSearchMessageHandler"},
      {"uploadAudio", "NRUploadAudioHandler"},
      {"uploadPic", "NRUploadPicHandler"},
  };
  const auto& table = NRHandlerQueue::handlerTable();
  for (const auto& [command, className] : commands) {
    SCOPED_TRACE(command);
    auto entry = table.find(command);
    ASSERT_NE(entry, table.end());
    EXPECT_EQ(entry->second, className);
    auto handler = pf::core::ClassRegistry::shared().create(entry->second);
    ASSERT_TRUE(std::dynamic_pointer_cast<NRNetworkHandlerBase>(handler));
    // Every one but login stops its engine when cancelled.
    EXPECT_EQ(std::dynamic_pointer_cast<NRSpecialisedNetworkHandler>(handler) != nullptr,
              std::string(command) != "login");
  }
}

// Walks the whole table rather than a fixed list, so a new entry whose class was never registered
// fails here. It registers the handlers itself so that it also passes when run alone.
TEST(HandlerTableRegistrationTest, EveryEntryOfTheTableNamesARegisteredHandlerClass) {
  // What start-up registers up to the storage layer.
  ASSERT_EQ(registerNetworkHandlers(), 0);
  NRGetImageHandler::registerClass();
  NRGetAudioHandler::registerClass();
  // The logic services register these two when they are built.
  const std::set<std::string> registeredByLogic = {"getMsgInfo", "getWQMsgList"};
  for (const auto& [command, className] : NRHandlerQueue::handlerTable()) {
    SCOPED_TRACE(command + " -> " + className);
    if (registeredByLogic.count(command)) continue;
    auto handler = pf::core::ClassRegistry::shared().create(className);
    // The registry gives a null object for a class it does not know, which is the expected result
    // for this one entry and a failure for the others that are checked.
    if (command == "loadLocalData") {
      EXPECT_FALSE(handler) << "this entry names no class on purpose";
      continue;
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<NRHandlerBase>(handler)) << "no handler class registered";
  }
}

}  // namespace
