// The discovery hall's lists against the loopback command server: first and
// next pages, the end of a list, a server error and a network failure that
// leave the list and the cursor as they were, answers kept to the delegate
// that asked, and a delegate set to none starting the list again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "wire/PlaceStructs.h"
#include "logic/NRGetFamousUserViewManager.h"
#include "logic/NRGetHotDirectMsgViewManager.h"
#include "logic/NRGetHotTopicViewManager.h"
#include "logic/NRGetHotUserViewManager.h"
#include "logic/NRGetKnownUserViewManager.h"

namespace lists_test {
namespace {

using Events = std::vector<std::string>;

// Turns each callback into a short string in order of arrival, so a test compares the whole
// sequence at once. A first page ends in "ok" and "time", a following page in "next" and "next
// ok", which tells the two paths apart. The failure text is kept as part of its event.
class MsgEvents : public NRGetHotDirectMsgViewManagerDelegate {
 public:
  void getHotDirectMsgViewManagerWillBeginLoading() override { events.push_back("begin"); }
  void getHotDirectMsgViewManagerDidLoadNextPageDataSucceed() override { events.push_back("next ok"); }
  void getHotDirectMsgViewManagerDidLoadNextPage() override { events.push_back("next"); }
  void getHotDirectMsgViewManagerDidLoadDataFailed(const std::string& text) override {
    events.push_back("failed " + text);
  }
  void getHotDirectMsgViewManagerDidLoadDataSucceedUpdateTime() override { events.push_back("time"); }
  void getHotDirectMsgViewManagerDidLoadDataSucceed() override { events.push_back("ok"); }
  void getHotDirectMsgViewManagerDidLoadDataHasMore(bool more) override {
    // std::to_string has no bool overload; the flag is promoted to int, so the event reads "more
    // 1" or "more 0".
    events.push_back("more " + std::to_string(more));
  }
  void getHotDirectMsgViewManagerDidLoadDataResponseError() override { events.push_back("error"); }
  Events events;
};

// A successful answer without topics has its own event, "no data", instead of "ok". The failure
// text is dropped, so only the kind of failure can be compared.
class TopicEvents : public NRGetHotTopicViewManagerDelegate {
 public:
  void getHotTopicViewManagerWillBeginLoading() override { events.push_back("begin"); }
  void getHotTopicViewManagerDidLoadDataFailed(const std::string&) override { events.push_back("failed"); }
  void getHotTopicViewManagerDidLoadDataSucceedUpdateTime() override { events.push_back("time"); }
  void getHotTopicViewManagerDidLoadDataSucceedButNoData() override { events.push_back("no data"); }
  void getHotTopicViewManagerDidLoadDataSucceed() override { events.push_back("ok"); }
  void getHotTopicViewManagerDidLoadDataHasMore(bool more) override {
    events.push_back("more " + std::to_string(more));
  }
  void getHotTopicViewManagerDidLoadDataResponseError() override { events.push_back("error"); }
  Events events;
};

// The success callback carries the page number, so "ok 1" and "ok 2" show which page was taken in
// without looking at the request.
class FamousEvents : public NRGetFamousUserViewManagerDelegate {
 public:
  void getFamousUserViewManagerDidLoadDataHasMore(bool more) override {
    events.push_back("more " + std::to_string(more));
  }
  void getFamousUserViewManagerDidLoadDataResponseError() override { events.push_back("error"); }
  void getFamousUserViewManagerWillBeginLoading() override { events.push_back("begin"); }
  void getFamousUserViewManagerDidLoadDataFailed(const std::string&) override { events.push_back("failed"); }
  void getFamousUserViewManagerDidLoadDataSucceedNoData() override { events.push_back("no data"); }
  void getFamousUserViewManagerDidLoadDataSucceed(std::int32_t page) override {
    events.push_back("ok " + std::to_string(page));
  }
  void getFamousUserViewManagerWillLoadData() override { events.push_back("will load"); }
  Events events;
};

// No callback here reports whether more pages follow, so a test learns about paging only from the
// page number in the next command. "no response" is recorded too, so that an unexpected one would
// break the comparison of the sequence.
class HotUserEvents : public NRGetHotUserViewManagerDelegate {
 public:
  void getHotUserViewManagerDidLoadDataResponseError() override { events.push_back("error"); }
  void getHotUserViewManagerWillBeginLoading() override { events.push_back("begin"); }
  void getHotUserViewManagerDidLoadDataFailed(const std::string&) override { events.push_back("failed"); }
  void getHotUserViewManagerDidLoadDataNoResponse() override { events.push_back("no response"); }
  void getHotUserViewManagerDidLoadDataSucceedNoData() override { events.push_back("no data"); }
  void getHotUserViewManagerDidLoadDataSucceed() override { events.push_back("ok"); }
  Events events;
};

// The types that come with this list are not passed to a callback; a test reads them from the
// service once "ok" has arrived.
class KnownUserEvents : public NRGetKnownUserViewManagerDelegate {
 public:
  void getKnownUserViewManagerDidLoadDataResponseError() override { events.push_back("error"); }
  void getKnownUserViewManagerWillBeginLoading() override { events.push_back("begin"); }
  void getKnownUserViewManagerDidLoadDataFailed(const std::string&) override { events.push_back("failed"); }
  void getKnownUserViewManagerDidLoadDataNoResponse() override { events.push_back("no response"); }
  void getKnownUserViewManagerDidLoadDataSucceedNoData() override { events.push_back("no data"); }
  void getKnownUserViewManagerDidLoadDataSucceed() override { events.push_back("ok"); }
  Events events;
};

// The flag is independent of the ids: hotMsgAnswer({7}, false) is a last page that still holds a
// message.
AnswerPacket hotMsgAnswer(const std::vector<std::int64_t>& ids, bool hasNext) {
  AnswerPacket answer = messagesAnswer(ids);
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  return answer;
}

// The list name is the key in the answer's body, and it differs per command: "userList",
// "hotUserList" or "accList". No "hasNext" is set here; a caller that wants a further page adds
// it.
AnswerPacket usersAnswer(const std::string& listName, const std::vector<std::string>& ids) {
  AnswerPacket answer;
  std::vector<brisel::SimpleAccount> users;
  for (const auto& id : ids) users.push_back(handler_test::wireAccount(id, "nick " + id));
  handler_test::putList(answer, listName, users);
  return answer;
}

// A user without an account id becomes an empty string instead of being skipped, so the result
// keeps the length and order of the list.
std::vector<std::string> hallAccountIds(const NRHallUserList& users) {
  std::vector<std::string> ids;
  for (const auto& u : users) ids.push_back(u->accountId().value_or(""));
  return ids;
}

// A server error and a network failure; both leave list and cursor alone.
std::vector<std::pair<const char*, std::function<CommandReply()>>> failures() {
  // Each entry builds its reply when called, so every enqueue gets a new one. The first failure is
  // an answer that arrives with the code -7; in the second, no answer arrives at all.
  return {{"server error", [] { return CommandReply::answer(AnswerPacket().ret(-7)); }},
          {"network failure", [] { return CommandReply::dropped(); }}};
}

// The five managers are shared instances that keep their list, page cursor and delegate for as
// long as they live. Dropping them before and after each test keeps one test's pages out of the
// next, and out of other suites in the same process.
class HallListsTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    reset();
  }
  void TearDown() override {
    ListsTest::TearDown();
    reset();
  }
  static void reset() {
    NRGetHotDirectMsgViewManager::setSharedManager(nullptr);
    NRGetHotTopicViewManager::setSharedManager(nullptr);
    NRGetFamousUserViewManager::setSharedManager(nullptr);
    NRGetHotUserViewManager::setSharedManager(nullptr);
    NRGetKnownUserViewManager::setSharedManager(nullptr);
  }
};

TEST_F(HallListsTest, HotMessagesPageToTheEndAndAFailedPageIsAskedAgain) {
  for (const auto& [name, fail] : failures()) {
    SCOPED_TRACE(name);
    // A new manager puts the cursor back at page 1 for the second kind of failure, which runs
    // against the same server.
    NRGetHotDirectMsgViewManager::setSharedManager(nullptr);
    auto screen = std::make_shared<MsgEvents>();
    service()->getHotDirectMsgViewManagerSetDelegate(screen);
    // The server's command log runs on through both rounds, so commands are indexed from the count
    // at the start of the round.
    const std::size_t base = server_.commandCount();
    server_.enqueue(CommandReply::answer(hotMsgAnswer({9, 8}, true)));
    service()->getHotDirectMsgViewManagerRefreshData(30);
    ASSERT_TRUE(waitForEvents(screen->events, 4));
    EXPECT_EQ(screen->events, (Events{"begin", "ok", "time", "more 1"}));
    EXPECT_EQ(commandName(base), "getHotDirectMsg");
    EXPECT_EQ(commandBody(base).int32("pageNo"), 1);
    EXPECT_EQ(commandBody(base).int32("pageSize"), 30);

    screen->events.clear();
    server_.enqueue(fail());
    service()->getHotDirectMsgViewManagerGetMoreData();
    ASSERT_TRUE(waitForEvents(screen->events, 2));
    // Only "begin" is checked by name, since this step serves both kinds of failure.
    EXPECT_EQ(screen->events.front(), "begin");
    EXPECT_EQ(idsOf(service()->getHotDirectMsgViewManagerGetDataSource()), (std::vector<std::int64_t>{9, 8}));

    screen->events.clear();
    server_.enqueue(CommandReply::answer(hotMsgAnswer({7}, false)));
    service()->getHotDirectMsgViewManagerGetMoreData();
    ASSERT_TRUE(waitForEvents(screen->events, 4));
    EXPECT_EQ(screen->events, (Events{"begin", "next", "next ok", "more 0"}));
    // base + 2 is the third command of the round, after the first page and the failed one. It asks
    // for page 2 just as the failed one did: the cursor moves only on success, and the failed page
    // was not resent by itself, or the index would be off.
    EXPECT_EQ(commandBody(base + 2).int32("pageNo"), 2);
    EXPECT_EQ(idsOf(service()->getHotDirectMsgViewManagerGetDataSource()), (std::vector<std::int64_t>{9, 8, 7}));
  }
}

TEST_F(HallListsTest, AHotMessagePageAskedByAnEarlierScreenIsDropped) {
  auto first = std::make_shared<MsgEvents>();
  auto second = std::make_shared<MsgEvents>();
  service()->getHotDirectMsgViewManagerSetDelegate(first);
  // The first request is held at the server so that the delegate can change while it is
  // outstanding.
  server_.setHandler([](const CommandRecord&) { return CommandReply::stalled(); });
  service()->getHotDirectMsgViewManagerRefreshData(30);
  // The request must have reached the server before the delegate changes. Otherwise the test would
  // not cover a reply that belongs to an earlier screen.
  ASSERT_TRUE(server_.waitForCommands(1));
  service()->getHotDirectMsgViewManagerSetDelegate(second);
  // From here on a command would be answered with message 5, which must not show up on either
  // screen or in the list.
  server_.setHandler([](const CommandRecord&) { return CommandReply::answer(hotMsgAnswer({5}, false)); });
  server_.release();
  // The condition never holds, so this pumps main for the whole 300 ms and gives a late reply its
  // chance to do harm.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(300));
  // Not even "begin" was recorded, so the refresh did not tell its delegate during the call; by
  // the time main is pumped, the first screen is no longer the delegate.
  EXPECT_TRUE(first->events.empty());
  EXPECT_TRUE(second->events.empty());
  EXPECT_TRUE(service()->getHotDirectMsgViewManagerGetDataSource().empty());

  // Set to none: empty, nothing pending, more again.
  service()->getHotDirectMsgViewManagerSetDelegate(nullptr);
  // Clearing the delegate while a page may be pending must leave the manager ready for a new
  // start: a stuck loading flag or a false hasMore would describe a list that no longer exists.
  EXPECT_FALSE(NRGetHotDirectMsgViewManager::shareManager()->isLoading());
  EXPECT_TRUE(NRGetHotDirectMsgViewManager::shareManager()->hasMore());
}

TEST_F(HallListsTest, HotTopicsKeepTheListOnAnEmptyFirstPage) {
  auto screen = std::make_shared<TopicEvents>();
  service()->getHotTopicViewManagerSetDelegate(screen);
  AnswerPacket page;
  std::vector<brisel::Topic> topics;
  for (int i = 1; i <= 2; ++i) {
    brisel::Topic t;
    t.topicId = i;
    t.text = "topic " + std::to_string(i);
    topics.push_back(t);
  }
  // The page holds two topics while "total" says 4 and "hasNext" is 1, so the expected "more 1"
  // agrees with both fields.
  handler_test::putList(page, "hotTopicList", topics);
  page.body().set("hasNext", static_cast<std::int8_t>(1));
  page.body().set("total", 4);
  server_.enqueue(CommandReply::answer(page));
  service()->getHotTopicViewManagerRefreshData(30);
  ASSERT_TRUE(waitForEvents(screen->events, 4));
  EXPECT_EQ(screen->events, (Events{"begin", "ok", "time", "more 1"}));
  // The class id is left unset, so it is not sent.
  EXPECT_FALSE(commandBody(0).int32("classId"));

  screen->events.clear();
  AnswerPacket empty;
  // This answer has no "hotTopicList" at all, and an absent list counts as an empty page.
  empty.body().set("hasNext", static_cast<std::int8_t>(0));
  server_.enqueue(CommandReply::answer(empty));
  service()->getHotTopicViewManagerRefreshData(30);
  ASSERT_TRUE(waitForEvents(screen->events, 3));
  // "no data" stands in for both "ok" and "time", so three events come instead of four. The two
  // topics survive although this was a refresh of the first page, not a request for more.
  EXPECT_EQ(screen->events, (Events{"begin", "no data", "more 0"}));
  EXPECT_EQ(service()->getHotTopicViewManagerGetDataSource().size(), 2u);
}

// A hot-topic page is sent four times in all before its failure is told
// (the manager allows three resends): against a service that takes the
// request and never answers, each try ends on the transport's clock, so the
// tab's spinner turns about four times as long as a single try.
TEST_F(HallListsTest, AHotTopicPageThatNeverGetsThroughIsSentFourTimes) {
  auto screen = std::make_shared<TopicEvents>();
  service()->getHotTopicViewManagerSetDelegate(screen);
  // A handler is used instead of the queue because it answers every command; one queued reply
  // would drop only the first try and leave the resends without it.
  server_.setHandler([](const CommandRecord&) { return CommandReply::dropped(); });
  service()->getHotTopicViewManagerRefreshData(30);
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  // Resends are silent: four commands give one "begin" and one "error".
  EXPECT_EQ(screen->events, (Events{"begin", "error"}));
  EXPECT_EQ(server_.commandCount(), 4u);
  for (std::size_t i = 0; i < server_.commandCount(); ++i) EXPECT_EQ(commandName(i), "getHotTopic");
}

TEST_F(HallListsTest, UserListsPageAndFailWithoutLosingTheList) {
  // Famous users: pages are appended; a failed page is asked again.
  auto famous = std::make_shared<FamousEvents>();
  service()->getFamousUserViewManagerSetDelegate(famous);
  AnswerPacket p1 = usersAnswer("userList", {"ann", "bob"});
  p1.body().set("hasNext", static_cast<std::int8_t>(1));
  server_.enqueue(CommandReply::answer(p1));
  service()->getFamousUserViewManagerRefreshData("", 30);
  ASSERT_TRUE(waitForEvents(famous->events, 4));
  // "will load" is told for the first page only; the second page below gives "begin", "ok 2" and
  // "more 0".
  EXPECT_EQ(famous->events, (Events{"begin", "will load", "ok 1", "more 1"}));
  // Both failures hit the same manager one after the other, with no reset between them, so the
  // list and the cursor have to survive two failed pages in a row.
  for (const auto& [name, fail] : failures()) {
    SCOPED_TRACE(name);
    famous->events.clear();
    server_.enqueue(fail());
    service()->getFamousUserViewManagerGetMoreData();
    ASSERT_TRUE(waitForEvents(famous->events, 2));
    // waitForEvents is given a minimum, so the exact size is checked as well to catch a surplus
    // event after the failure.
    EXPECT_EQ(famous->events.size(), 2u);
    EXPECT_EQ(hallAccountIds(service()->getFamousUserViewManagerGetDataSource()),
              (std::vector<std::string>{"ann", "bob"}));
  }
  famous->events.clear();
  // The second page carries no "hasNext", and the missing field reads as the end of the list: the
  // last event is "more 0".
  AnswerPacket p2 = usersAnswer("userList", {"cid"});
  server_.enqueue(CommandReply::answer(p2));
  // The count before the call is the index of the command about to be sent.
  const std::size_t sent = server_.commandCount();
  service()->getFamousUserViewManagerGetMoreData();
  ASSERT_TRUE(waitForEvents(famous->events, 3));
  EXPECT_EQ(famous->events, (Events{"begin", "ok 2", "more 0"}));
  // Still page 2 after two failed attempts at it.
  EXPECT_EQ(commandBody(sent).int32("pageNo"), 2);
  EXPECT_EQ(hallAccountIds(service()->getFamousUserViewManagerGetDataSource()),
            (std::vector<std::string>{"ann", "bob", "cid"}));

  // Hot users: each page replaces the list; an empty page keeps it.
  auto hot = std::make_shared<HotUserEvents>();
  service()->getHotUserViewManagerSetDelegate(hot);
  server_.enqueue(CommandReply::answer(usersAnswer("hotUserList", {"dan"})));
  service()->getHotUserViewManagerRefreshData("", 30);
  // This recorder is never cleared, so the waits below count up: 2 after the refresh, 4 after the
  // empty page, 6 after the dropped one.
  ASSERT_TRUE(waitForEvents(hot->events, 2));
  server_.enqueue(CommandReply::answer(usersAnswer("hotUserList", {})));
  const std::size_t beforeMore = server_.commandCount();
  service()->getHotUserViewManagerGetMoreData();
  ASSERT_TRUE(waitForEvents(hot->events, 4));
  EXPECT_EQ(hot->events, (Events{"begin", "ok", "begin", "no data"}));
  // The empty page leaves the list alone but still counts as fetched, which is why the request
  // after it asks for page 3.
  EXPECT_EQ(commandBody(beforeMore).int32("pageNo"), 2);
  EXPECT_EQ(hallAccountIds(service()->getHotUserViewManagerGetDataSource()), (std::vector<std::string>{"dan"}));
  // Get-more moves on page by page: the next one asks page 3, not page 2 again.
  server_.enqueue(CommandReply::dropped());
  const std::size_t beforeThird = server_.commandCount();
  service()->getHotUserViewManagerGetMoreData();
  ASSERT_TRUE(waitForEvents(hot->events, 6));
  EXPECT_EQ(hot->events.back(), "error");
  EXPECT_EQ(commandBody(beforeThird).int32("pageNo"), 3);
  // The dropped third page changes nothing either: "dan" dates from page 1, kept first through an
  // empty page and then through a network failure.
  EXPECT_EQ(hallAccountIds(service()->getHotUserViewManagerGetDataSource()), (std::vector<std::string>{"dan"}));

  // People you may know: one list with its types.
  auto known = std::make_shared<KnownUserEvents>();
  service()->getKnownUserViewManagerSetDelegate(known);
  AnswerPacket k = usersAnswer("accList", {"eve"});
  // The types travel as raw bytes beside the users. Two are sent for a single user, and both come
  // back from the service as they were, so they are not cut to the length of the list.
  k.body().set("types", qor::Bytes{1, 2});
  server_.enqueue(CommandReply::answer(k));
  service()->getKnownUserViewManagerRefreshData("", 20);
  ASSERT_TRUE(waitForEvents(known->events, 2));
  EXPECT_EQ(known->events, (Events{"begin", "ok"}));
  EXPECT_EQ(commandName(server_.commandCount() - 1), "knownUser");
  // This command names its page size "pSize", where the hot messages use "pageSize". The last
  // command is the right one to look at because nothing has been sent since the refresh.
  EXPECT_EQ(commandBody(server_.commandCount() - 1).int32("pSize"), 20);
  EXPECT_EQ(service()->getKnownUserViewManagerDatatype(), (pf::core::Bytes{1, 2}));
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-7)));
  service()->getKnownUserViewManagerGetMoreData();
  ASSERT_TRUE(waitForEvents(known->events, 4));
  // An answer with a non-zero ret is told as "failed", and the list from the refresh is kept.
  EXPECT_EQ(known->events.back(), "failed");
  EXPECT_EQ(hallAccountIds(service()->getKnownUserViewManagerGetDataSource()), (std::vector<std::string>{"eve"}));
}

}  // namespace
}  // namespace lists_test
