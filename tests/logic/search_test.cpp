// Message, topic and account search against the loopback command server,
// and the local search history in the account's real store: pages per
// screen, pages that move on only when they arrived, failures with their
// codes, and keywords with quotes and percent signs kept as plain text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRAccountResultEngine.h"
#include "logic/NRAccountResultManager.h"
#include "logic/NRGetSearchRecordManager.h"
#include "logic/NRKeepSearchRecordManager.h"
#include "logic/NRMsgResultManager.h"
#include "logic/NRSearchHistoryManager.h"
#include "logic/NRTopicResultManager.h"
#include "pf/core/Clock.h"
#include "wire/PlaceStructs.h"

namespace lists_test {
namespace {

using Events = std::vector<std::string>;

// Holds both kinds of quote, a percent sign and an underscore, which quoting or wildcard matching
// would treat specially. It has to come back character for character from the server's request and
// from the store.
const std::string kTrickyWord = "50% \"off\" it's_%";

// Turns each callback into a line of text, so a test can compare which callbacks came, in which
// order and with which values. The flag for more pages prints as 1 or 0.
class SearchMsgEvents : public NRMsgResultManagerDelegate {
 public:
  void msgResultManagerDidFailRefreshData(std::int32_t ret) override { events.push_back("refresh failed " + std::to_string(ret)); }
  void msgResultManagerDidFailLoadData(std::int32_t ret) override { events.push_back("load failed " + std::to_string(ret)); }
  void msgResultManagerDidRefreshData(bool more) override { events.push_back("refresh " + std::to_string(more)); }
  void msgResultManagerDidLoadData(bool more) override { events.push_back("load " + std::to_string(more)); }
  void msgResultManagerDidLoadNextPage() override { events.push_back("next page"); }
  void msgResultManagerDidLoadDataNoResponse(std::int32_t code) override {
    events.push_back("no response " + std::to_string(code));
  }
  void msgResultManagerDidLoadDataResponseError(std::int32_t code) override {
    events.push_back("error " + std::to_string(code));
  }
  Events events;
};

// The same recorder for topic search. It has no line for a response error, since a failure without
// a usable answer is reported here as no response.
class TopicEvents : public NRTopicResultManagerDelegate {
 public:
  void topicResultManagerDidFailRefreshData(std::int32_t ret) override { events.push_back("refresh failed " + std::to_string(ret)); }
  void topicResultManagerDidFailLoadData(std::int32_t ret) override { events.push_back("load failed " + std::to_string(ret)); }
  void topicResultManagerDidRefreshData(bool more) override { events.push_back("refresh " + std::to_string(more)); }
  void topicResultManagerDidLoadData(bool more) override { events.push_back("load " + std::to_string(more)); }
  void topicResultManagerDidLoadNextPage() override { events.push_back("next page"); }
  void topicResultManagerDidLoadDataNoResponse(std::int32_t code) override {
    events.push_back("no response " + std::to_string(code));
  }
  Events events;
};

// The same recorder for account search. A test with several keys uses one instance per key to see
// which list a callback belonged to.
class AccountEvents : public NRAccountResultManagerDelegate {
 public:
  void accountResultManagerDidFailRefreshData(std::int32_t ret) override { events.push_back("refresh failed " + std::to_string(ret)); }
  void accountResultManagerDidFailLoadData(std::int32_t ret) override { events.push_back("load failed " + std::to_string(ret)); }
  void accountResultManagerDidRefreshData(bool more) override { events.push_back("refresh " + std::to_string(more)); }
  void accountResultManagerDidLoadData(bool more) override { events.push_back("load " + std::to_string(more)); }
  void accountResultManagerDidLoadNextPage() override { events.push_back("next page"); }
  void accountResultManagerDidLoadDataNoResponse(std::int32_t code) override {
    events.push_back("no response " + std::to_string(code));
  }
  Events events;
};

// Builds a search answer with messages in the order of the given ids. Each also gets a number one
// lower than the message before it: ids 30 and 29 get 1,700,000,000 and 1,699,999,999. hasNext is
// written as a one-byte 1 or 0 and comes back as the flag in "refresh 1" or "load 0".
AnswerPacket msgPage(const std::vector<std::int64_t>& ids, bool hasNext) {
  AnswerPacket answer;
  std::vector<brisel::Msg> msgs;
  for (std::size_t i = 0; i < ids.size(); ++i) msgs.push_back(wireMsg(ids[i], 1'700'000'000 - static_cast<int>(i)));
  handler_test::putList(answer, "msgList", msgs);
  handler_test::putList(answer, "refAccList", std::vector<brisel::SimpleAccount>{handler_test::wireAccount("bob", "Bob")});
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  return answer;
}

// Sets just the id and a text derived from it, which is enough because the tests recognise topics
// by id.
AnswerPacket topicPage(const std::vector<std::int64_t>& ids, bool hasNext) {
  AnswerPacket answer;
  std::vector<brisel::Topic> topics;
  for (auto id : ids) {
    brisel::Topic t;
    t.topicId = id;
    t.text = "topic " + std::to_string(id);
    topics.push_back(t);
  }
  handler_test::putList(answer, "topicList", topics);
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  return answer;
}

// The nickname is derived from the id, so each account in a page is distinct and can be recognised
// by id alone.
AnswerPacket accountPage(const std::vector<std::string>& ids, bool hasNext) {
  AnswerPacket answer;
  std::vector<brisel::SimpleAccount> accounts;
  for (const auto& id : ids) accounts.push_back(handler_test::wireAccount(id, "nick " + id));
  handler_test::putList(answer, "accList", accounts);
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  return answer;
}

std::vector<std::int64_t> topicIds(const NRTopicResultList& list) {
  std::vector<std::int64_t> ids;
  for (const auto& t : list) ids.push_back(t->topicId());
  return ids;
}

// An account without an id appears as an empty string, so it fails a comparison visibly instead of
// throwing.
std::vector<std::string> resultAccountIds(const NRAccountResultList& list) {
  std::vector<std::string> ids;
  for (const auto& a : list) ids.push_back(a->accountId().value_or(""));
  return ids;
}

class SearchTest : public ListsTest {
 protected:
  // The managers are shared across the process, so they are dropped before and after each test.
  // Otherwise rows, page numbers and delegates of one test would be found by the next.
  void SetUp() override {
    ListsTest::SetUp();
    reset();
  }
  void TearDown() override {
    ListsTest::TearDown();
    reset();
  }
  // Message search has two shared instances, one for the search screen and one for the kept word,
  // and both must be dropped. The next use then gets a new manager with no rows and no delegate.
  static void reset() {
    NRMsgResultManager::setSharedManager(nullptr);
    NRMsgResultManager::setSharedKeyManager(nullptr);
    NRTopicResultManager::setSharedManager(nullptr);
    NRAccountResultManager::setSharedManager(nullptr);
    NRSearchHistoryManager::setSharedManager(nullptr);
    NRGetSearchRecordManager::setSharedManager(nullptr);
    NRKeepSearchRecordManager::setSharedManager(nullptr);
  }
  // n counts the commands the server received, starting at 0, so the check also fixes the position
  // of a request among the others. For example, index 2 is the third command of the test.
  void expectPageAsked(std::size_t n, const std::string& command, const std::string& keyword, std::int32_t pNo,
                       std::int32_t pSize) {
    const auto body = commandBody(n);
    EXPECT_EQ(commandName(n), command);
    EXPECT_EQ(body.string("keyword"), keyword);
    EXPECT_EQ(body.int32("pNo"), pNo);
    EXPECT_EQ(body.int32("pSize"), pSize);
  }
};

// ---- message search --------------------------------------------------------------

TEST_F(SearchTest, MessageSearchPagesTheSearchScreenAndTheKeptWordApart) {
  auto general = std::make_shared<SearchMsgEvents>();
  auto keyword = std::make_shared<SearchMsgEvents>();
  service()->msgResultManagerSetDelegate(general);
  service()->msgResultKeyManagerSetDelegate(keyword);

  // The answer is queued before the request is made, because the server hands out its queued
  // answers in order as commands arrive.
  server_.enqueue(CommandReply::answer(msgPage({30, 29}, true)));
  service()->msgResultManagerRefreshData(kTrickyWord);
  ASSERT_TRUE(waitForEvents(general->events, 1));
  // Message search starts at page 1 with ten messages per page, and the keyword must arrive with
  // its quotes and percent signs unchanged.
  expectPageAsked(0, "searchMessage", kTrickyWord, 1, 10);

  server_.enqueue(CommandReply::answer(msgPage({7}, false)));
  service()->msgResultKeyManagerRefreshData("kept");
  ASSERT_TRUE(waitForEvents(keyword->events, 1));

  server_.enqueue(CommandReply::answer(msgPage({28}, false)));
  // No word is passed here. The manager repeats the one from its own last refresh, even though the
  // other instance has searched for "kept" in between.
  service()->msgResultManagerGetMoreData();
  // Loading more adds two events, "next page" and "load", to the one from the refresh.
  ASSERT_TRUE(waitForEvents(general->events, 3));
  expectPageAsked(2, "searchMessage", kTrickyWord, 2, 10);

  EXPECT_EQ(general->events, (Events{"refresh 1", "next page", "load 0"}));
  EXPECT_EQ(keyword->events, (Events{"refresh 0"}));
  // Page 2 is appended after page 1, and the kept word's message stays in its own list.
  EXPECT_EQ(idsOf(service()->msgResultManagerGetDataSource()), (std::vector<std::int64_t>{30, 29, 28}));
  EXPECT_EQ(idsOf(service()->msgResultKeyManagerGetDataSource()), (std::vector<std::int64_t>{7}));
  ASSERT_TRUE(service()->msgResultManagerGetDataSource()[0]->account());
  EXPECT_EQ(NRMsgResultManager::shareManager()->pageNo(), 2);

  // The screen leaving empties its list only.
  service()->msgResultManagerSetDelegate(nullptr);
  EXPECT_TRUE(service()->msgResultManagerGetDataSource().empty());
  EXPECT_EQ(service()->msgResultKeyManagerGetDataSource().size(), 1u);
}

TEST_F(SearchTest, AFailedRefreshOfTheKeptWordKeepsItsMessages) {
  auto keyword = std::make_shared<SearchMsgEvents>();
  service()->msgResultKeyManagerSetDelegate(keyword);
  server_.enqueue(CommandReply::answer(msgPage({7, 6}, false)));
  service()->msgResultKeyManagerRefreshData("kept");
  ASSERT_TRUE(waitForEvents(keyword->events, 1));

  // A well-formed answer with a negative ret is a refusal by the server, unlike a lost connection,
  // and is reported with that ret.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-4)));
  service()->msgResultKeyManagerRefreshData("kept");
  ASSERT_TRUE(waitForEvents(keyword->events, 2));
  EXPECT_EQ(keyword->events, (Events{"refresh 0", "refresh failed -4"}));
  // The word is the same as before, so its old rows still answer the question and stay visible,
  // and the page number stays with them.
  EXPECT_EQ(idsOf(service()->msgResultKeyManagerGetDataSource()), (std::vector<std::int64_t>{7, 6}));
  EXPECT_EQ(NRMsgResultManager::shareKeyManager()->pageNo(), 1);
}

TEST_F(SearchTest, AFailedNextPageIsReportedWithItsCodeAndAskedAgainFromTheSamePage) {
  // The first code is the one expected after a cancel-all and the second the one for a dropped
  // connection. Each case gets its own pass with a new manager and a new recorder.
  for (const auto& c : failureCases(-10005, -10003)) {
    SCOPED_TRACE(c.name);
    NRMsgResultManager::setSharedManager(nullptr);
    auto screen = std::make_shared<SearchMsgEvents>();
    service()->msgResultManagerSetDelegate(screen);
    // A failure case of the pass before may have left another handler in the server, so answering
    // from the queue is switched on again first.
    answerFromQueue();
    server_.enqueue(CommandReply::answer(msgPage({30, 29}, true)));
    service()->msgResultManagerRefreshData("word");
    ASSERT_TRUE(waitForEvents(screen->events, 1));
    // Removes the refresh event, so the waits and comparisons below see nothing but the failed
    // page.
    screen->events.clear();

    failNext(c, [] { service()->msgResultManagerGetMoreData(); });
    ASSERT_TRUE(waitForEvents(screen->events, 1));
    const std::string code = std::to_string(c.code);
    // A refusal is an answer that arrived, so "next page" is reported before the failure. A
    // cancel-all ends as no response. The remaining cases go to the response error callback with
    // their own code, and in neither of these is "next page" reported.
    const Events expected = c.code == -7           ? Events{"next page", "load failed -7"}
                            : std::string(c.name) == "cancel-all" ? Events{"no response -10005"}
                                                                  : Events{"error " + code};
    EXPECT_EQ(screen->events, expected);
    EXPECT_EQ(idsOf(service()->msgResultManagerGetDataSource()), (std::vector<std::int64_t>{30, 29}));
    // The page number moves on when a page has arrived and not when it is asked for, so it is
    // still 1 after the failure.
    EXPECT_EQ(NRMsgResultManager::shareManager()->pageNo(), 1);

    answerFromQueue();
    screen->events.clear();
    // Taken just before the retry, because the number of commands sent so far depends on the
    // failure case. It is then the index of the retry itself.
    const std::size_t before = server_.commandCount();
    server_.enqueue(CommandReply::answer(msgPage({28}, false)));
    service()->msgResultManagerGetMoreData();
    ASSERT_TRUE(waitForEvents(screen->events, 2));
    // The retry asks for page 2 again. Had the failure moved the page on, it would ask for 3 and
    // the rows of page 2 would be lost.
    EXPECT_EQ(commandBody(before).int32("pNo"), 2);
    EXPECT_EQ(idsOf(service()->msgResultManagerGetDataSource()), (std::vector<std::int64_t>{30, 29, 28}));
  }
}

// ---- topic search ----------------------------------------------------------------

TEST_F(SearchTest, TopicSearchPagesAndAFailedFirstPageKeepsOnlyItsOwnSearchsRows) {
  auto screen = std::make_shared<TopicEvents>();
  service()->topicResultManagerSetDelegate(screen);
  server_.enqueue(CommandReply::answer(topicPage({1, 2}, true)));
  service()->topicResultManagerRefreshData("cats");
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  // Topic search asks for 50 rows per page, where message search asks for 10.
  expectPageAsked(0, "searchTopic", "cats", 1, 50);
  server_.enqueue(CommandReply::answer(topicPage({3}, false)));
  service()->topicResultManagerGetMoreData();
  ASSERT_TRUE(waitForEvents(screen->events, 3));
  EXPECT_EQ(topicIds(service()->topicResultManagerGetDataSource()), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(screen->events, (Events{"refresh 1", "next page", "load 0"}));

  // A network failure of a refresh of the same search keeps its rows.
  screen->events.clear();
  // From here the server drops each connection, until answerFromQueue is called again.
  server_.setHandler([](const CommandRecord&) { return CommandReply::dropped(); });
  service()->topicResultManagerRefreshData("cats");
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(screen->events, (Events{"no response -10003"}));
  EXPECT_EQ(topicIds(service()->topicResultManagerGetDataSource()), (std::vector<std::int64_t>{1, 2, 3}));
  // Two pages of rows were kept, so the page number stays at 2. A refresh does not put it back
  // before its first page has arrived.
  EXPECT_EQ(NRTopicResultManager::shareManager()->pageNo(), 2);

  // A refusal of a new search leaves no row of the last one.
  answerFromQueue();
  screen->events.clear();
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-3)));
  service()->topicResultManagerRefreshData("dogs");
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(screen->events, (Events{"refresh failed -3"}));
  EXPECT_TRUE(service()->topicResultManagerGetDataSource().empty());
  // 0 means that no page of this word has arrived, in contrast to 1 after a first page.
  EXPECT_EQ(NRTopicResultManager::shareManager()->pageNo(), 0);

  // A first page that arrives replaces them.
  screen->events.clear();
  server_.enqueue(CommandReply::answer(topicPage({9}, false)));
  service()->topicResultManagerRefreshData("dogs");
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  // Topic 9 stands alone: a first page replaces the list, where a next page is appended to it.
  EXPECT_EQ(topicIds(service()->topicResultManagerGetDataSource()), (std::vector<std::int64_t>{9}));
  EXPECT_EQ(NRTopicResultManager::shareManager()->pageNo(), 1);
}

// A search for another word that fails in any way (refused, a broken
// envelope, the network, a cancel-all) leaves the list without the rows of
// the word searched before: they answered another question. A later
// refresh of the same word that fails keeps the rows it had.
TEST_F(SearchTest, AFailedSearchForAnotherWordShowsNoRowOfTheLastWord) {
  // What the test needs from one kind of search. With it, the same sequence runs against messages,
  // topics and users.
  struct Kind {
    const char* name;
    std::function<void()> setDelegate;
    std::function<void(const std::string&)> refresh;
    std::function<std::size_t()> rows;
    // Returns a reference because the wait has to watch the recorder's live list. A copy would
    // never grow.
    std::function<const Events&()> events;
    std::function<AnswerPacket()> page;
  };
  // The recorders live through all passes, so their events are cleared at the start of each one.
  auto msgs = std::make_shared<SearchMsgEvents>();
  auto topics = std::make_shared<TopicEvents>();
  auto users = std::make_shared<AccountEvents>();
  const Kind kinds[] = {
      {"messages", [&] { service()->msgResultManagerSetDelegate(msgs); },
       [](const std::string& w) { service()->msgResultManagerRefreshData(w); },
       [] { return service()->msgResultManagerGetDataSource().size(); }, [&]() -> const Events& { return msgs->events; },
       [] { return msgPage({30, 29}, true); }},
      {"topics", [&] { service()->topicResultManagerSetDelegate(topics); },
       [](const std::string& w) { service()->topicResultManagerRefreshData(w); },
       [] { return service()->topicResultManagerGetDataSource().size(); },
       [&]() -> const Events& { return topics->events; }, [] { return topicPage({1, 2}, true); }},
      {"users", [&] { service()->accountResultManagerSetDelegate(users, "k"); },
       [](const std::string& w) { service()->accountResultManagerRefreshData(w, "k"); },
       [] { return service()->accountResultManagerGetDataSource("k").size(); },
       [&]() -> const Events& { return users->events; }, [] { return accountPage({"ann", "amy"}, true); }},
  };
  for (const Kind& kind : kinds) {
    // Each kind of search meets each failure case, and the trace names both, since a failing check
    // would otherwise not say which pair it was.
    for (const auto& c : failureCases(-10005, -10003)) {
      SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
      // Drops the managers together with their delegates, which is why the delegate is set again
      // right below.
      reset();
      msgs->events.clear();
      topics->events.clear();
      users->events.clear();
      kind.setDelegate();
      answerFromQueue();
      server_.enqueue(CommandReply::answer(kind.page()));
      kind.refresh("linxi");
      ASSERT_TRUE(waitForEvents(kind.events(), 1));
      // Stops the pass if the rows are not there to begin with; an empty list at the end would
      // then prove nothing.
      ASSERT_EQ(kind.rows(), 2u);

      // The same word again, failing: its rows stay.
      failNext(c, [&] { kind.refresh("linxi"); });
      // A failed refresh adds one event whatever the cause, which makes this the second and the
      // other word's failure the third.
      ASSERT_TRUE(waitForEvents(kind.events(), 2));
      EXPECT_EQ(kind.rows(), 2u);

      // Another word, failing: none of them is left under it.
      answerFromQueue();
      failNext(c, [&] { kind.refresh("sakura"); });
      // Waiting for the report first makes sure that the rows are counted after the failure has
      // been handled.
      ASSERT_TRUE(waitForEvents(kind.events(), 3));
      EXPECT_EQ(kind.rows(), 0u);
      // Leaves the server answering from its queue for the next pass or kind.
      answerFromQueue();
    }
  }
}

// ---- account search --------------------------------------------------------------

TEST_F(SearchTest, AccountSearchKeepsOneListPerKey) {
  auto users = std::make_shared<AccountEvents>();
  auto mentions = std::make_shared<AccountEvents>();
  const std::string usersKey = "kNRSearchUserAdapter";
  const std::string mentionKey = "NRAtlistSearchResultViewController";
  // Each key has an engine of its own with its own delegate, word, page and rows, so two screens
  // can search for accounts at the same time.
  service()->accountResultManagerSetDelegate(users, usersKey);
  service()->accountResultManagerSetDelegate(mentions, mentionKey);

  server_.enqueue(CommandReply::answer(accountPage({"ann", "amy"}, true)));
  service()->accountResultManagerRefreshData("a", usersKey);
  ASSERT_TRUE(waitForEvents(users->events, 1));
  expectPageAsked(0, "searchAccount", "a", 1, 50);
  server_.enqueue(CommandReply::answer(accountPage({"bob"}, false)));
  service()->accountResultManagerRefreshData("b", mentionKey);
  ASSERT_TRUE(waitForEvents(mentions->events, 1));

  // A refused next page: reported, the page stays, and is asked again.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-9)));
  service()->accountResultManagerGetMoreData(usersKey);
  // The refused page adds two events, "next page" and "load failed -9", to the first refresh,
  // which makes three.
  ASSERT_TRUE(waitForEvents(users->events, 3));
  // The number is still 1 after the refusal, so the next request asks for page 2 again.
  EXPECT_EQ(NRAccountResultManager::shareManager()->existingEngine(usersKey)->pageNo(), 1);
  server_.enqueue(CommandReply::answer(accountPage({"abe"}, false)));
  service()->accountResultManagerGetMoreData(usersKey);
  ASSERT_TRUE(waitForEvents(users->events, 5));
  // Index 3 is the retry. Before it came the refresh for "a", the refresh for "b" and the refused
  // page.
  EXPECT_EQ(commandBody(3).int32("pNo"), 2);

  EXPECT_EQ(users->events, (Events{"refresh 1", "next page", "load failed -9", "next page", "load 0"}));
  // The other screen saw nothing of the paging or the refusal under the first key.
  EXPECT_EQ(mentions->events, (Events{"refresh 0"}));
  EXPECT_EQ(resultAccountIds(service()->accountResultManagerGetDataSource(usersKey)),
            (std::vector<std::string>{"ann", "amy", "abe"}));
  EXPECT_EQ(resultAccountIds(service()->accountResultManagerGetDataSource(mentionKey)), (std::vector<std::string>{"bob"}));

  // Clearing a key's delegate drops its list; the other key keeps its own.
  service()->accountResultManagerSetDelegate(nullptr, usersKey);
  // The engine itself is gone and not just emptied. Asking for the rows of a key without an engine
  // gives an empty list.
  EXPECT_FALSE(NRAccountResultManager::shareManager()->existingEngine(usersKey));
  EXPECT_TRUE(service()->accountResultManagerGetDataSource(usersKey).empty());
  EXPECT_EQ(service()->accountResultManagerGetDataSource(mentionKey).size(), 1u);
}

// A refresh for another word empties the key's list at once: the accounts of
// the last word are not offered while the new word's first page is awaited.
TEST_F(SearchTest, AccountSearchForAnotherWordStartsFromAnEmptyList) {
  auto users = std::make_shared<AccountEvents>();
  service()->accountResultManagerSetDelegate(users, "k");
  server_.enqueue(CommandReply::answer(accountPage({"ann", "amy"}, true)));
  service()->accountResultManagerRefreshData("a", "k");
  ASSERT_TRUE(waitForEvents(users->events, 1));
  ASSERT_EQ(service()->accountResultManagerGetDataSource("k").size(), 2u);

  server_.enqueue(CommandReply::answer(accountPage({"bob"}, false)));
  service()->accountResultManagerRefreshData("b", "k");
  // Read right after the refresh and before any waiting, so the new page has not been handled yet.
  // An empty list here can come from nothing but the refresh itself.
  EXPECT_TRUE(service()->accountResultManagerGetDataSource("k").empty());
  ASSERT_TRUE(waitForEvents(users->events, 2));
  EXPECT_EQ(resultAccountIds(service()->accountResultManagerGetDataSource("k")), (std::vector<std::string>{"bob"}));
}

// Failures of the first page. A refusal goes to the refresh callback with the server's code, and
// the other cases are reported as no response with theirs, so one report tells the screen that the
// search has ended.
TEST_F(SearchTest, AccountSearchFailuresEndInOneReportWithTheCode) {
  for (const auto& c : failureCases(-10005, -10003)) {
    SCOPED_TRACE(c.name);
    NRAccountResultManager::setSharedManager(nullptr);
    auto screen = std::make_shared<AccountEvents>();
    service()->accountResultManagerSetDelegate(screen, "k");
    failNext(c, [] { service()->accountResultManagerRefreshData("x", "k"); });
    ASSERT_TRUE(waitForEvents(screen->events, 1));
    const Events expected = c.code == -7 ? Events{"refresh failed -7"} : Events{"no response " + std::to_string(c.code)};
    EXPECT_EQ(screen->events, expected);
    // The engine stays after a failure, and its page number of 0 says that no page has arrived.
    EXPECT_EQ(NRAccountResultManager::shareManager()->existingEngine("k")->pageNo(), 0);
    // Undoes what the failure case did to the server before the next pass.
    answerFromQueue();
  }
}

// ---- search history --------------------------------------------------------------

std::shared_ptr<NRSearchHistoryInfo> historyOf(const std::string& word) {
  // No time is set here. The order the tests expect follows from the clock at the moment each word
  // is added.
  auto info = std::make_shared<NRSearchHistoryInfo>();
  info->setWord(word);
  return info;
}

TEST_F(SearchTest, HistoryIsKeptFilteredAndCleared) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  // One second between the words gives each its own time, so newest first is Abc, xab, ab.
  for (const char* word : {"ab", "xab", "Abc"}) {
    service()->searchHistoryManagerAddRecent(historyOf(word));
    clock->advance(1);
  }
  service()->searchHistoryManagerSetWord(std::string("ab"));
  // The filter ignores case and matches anywhere in a word, so it finds both "Abc" and "xab". The
  // word "ab" equals the filter itself and is left out.
  EXPECT_EQ(service()->searchHistoryManagerGetDataSource(), (NRSearchWordList{"Abc", "xab"}));
  EXPECT_EQ(service()->searchHistoryManagerGetWord(), "ab");
  // No word means no filter, so the whole history is listed. An empty string, used further down,
  // has the same effect.
  service()->searchHistoryManagerSetWord(std::nullopt);
  EXPECT_EQ(service()->searchHistoryManagerGetDataSource(), (NRSearchWordList{"Abc", "xab", "ab"}));

  // Searching a word again moves it to the top, with one record.
  service()->searchHistoryManagerAddRecent(historyOf("ab"));
  // The word is set again after each change before the list is read, so the list is built from the
  // history as it now stands.
  service()->searchHistoryManagerSetWord(std::string());
  EXPECT_EQ(service()->searchHistoryManagerGetDataSource(), (NRSearchWordList{"ab", "Abc", "xab"}));

  service()->deleteSearchHistoryWithWord("xab");
  service()->searchHistoryManagerSetWord(std::string());
  EXPECT_EQ(service()->searchHistoryManagerGetDataSource(), (NRSearchWordList{"ab", "Abc"}));

  service()->deleteAllSearchHistory();
  service()->searchHistoryManagerSetWord(std::string());
  EXPECT_TRUE(service()->searchHistoryManagerGetDataSource().empty());
}

TEST_F(SearchTest, HistoryWordsWithQuotesAndPercentSignsAreText) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  // The words are chosen in pairs that a pattern match would confuse: "a_c" also fits "abc", and
  // "50%" also fits the tricky word and "50 off".
  for (const std::string& word : {std::string("a_c"), std::string("abc"), kTrickyWord, std::string("50 off")}) {
    service()->searchHistoryManagerAddRecent(historyOf(word));
    clock->advance(1);
  }
  // A percent sign or an underscore matches only itself.
  service()->searchHistoryManagerSetWord(std::string("%"));
  // Taken as a wildcard, the percent sign would have listed all four words; as text it is found in
  // one of them.
  EXPECT_EQ(service()->searchHistoryManagerGetDataSource(), (NRSearchWordList{kTrickyWord}));
  service()->deleteSearchHistoryWithWord("a_c");
  // No history word is exactly "50%", so this deletes nothing. As a pattern it would have removed
  // the two words starting with 50.
  service()->deleteSearchHistoryWithWord("50%");
  service()->searchHistoryManagerSetWord(std::string());
  // Three of the four words are left, which shows that "a_c" went without taking "abc" along.
  EXPECT_EQ(service()->searchHistoryManagerGetDataSource(), (NRSearchWordList{"50 off", kTrickyWord, "abc"}));
  // Deleting works for a word with quotes and percent signs too, provided it is given whole.
  service()->deleteSearchHistoryWithWord(kTrickyWord);
  service()->searchHistoryManagerSetWord(std::string());
  EXPECT_EQ(service()->searchHistoryManagerGetDataSource(), (NRSearchWordList{"50 off", "abc"}));
}


// ---- kept search words -----------------------------------------------------------

class KeptEvents : public NRGetSearchRecordManagerDelegate, public NRKeepSearchRecordManagerDelegate {
 public:
  // One recorder listens to both managers, the one that loads the kept words and the one that
  // changes them. Their lines start differently, so a mixed sequence remains readable.
  void getSearchRecordManagerDidLoadDataFailed(const std::string&, std::int32_t ret) override {
    events.push_back("failed " + std::to_string(ret));
  }
  void getSearchRecordManagerDidLoadDataNoResponse(std::int32_t code) override {
    events.push_back("no response " + std::to_string(code));
  }
  void getSearchRecordManagerDidLoadDataHasMore(bool more) override { events.push_back("loaded " + std::to_string(more)); }
  void keepSearchRecordManagerOperationFailed(std::int32_t code) override {
    events.push_back("keep failed " + std::to_string(code));
  }
  void keepSearchRecordManagerOperationSucceed() override { events.push_back("kept"); }
  Events events;
};

// Builds a page of kept words. lastPos is the cursor the client has to send back for the next
// page, which takes the place of a page number here.
AnswerPacket keptPage(const std::vector<std::string>& words, bool hasNext, std::int32_t lastPos) {
  AnswerPacket answer;
  std::vector<brisel::KeptRecordInf> records;
  for (const auto& w : words) {
    brisel::KeptRecordInf r;
    r.keyword = w;
    r.updtime = 1'600'000'000;
    records.push_back(r);
  }
  handler_test::putList(answer, "keptRecordList", records);
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  answer.body().set("lastPos", lastPos);
  return answer;
}

// A record without a keyword appears as an empty string, so it shows up in a comparison instead of
// being skipped.
std::vector<std::string> keptWords(const NRKeptRecordList& list) {
  std::vector<std::string> words;
  for (const auto& r : list) words.push_back(r->keyword().value_or(""));
  return words;
}

TEST_F(SearchTest, KeptWordsArePagedByCursorAndStored) {
  auto screen = std::make_shared<KeptEvents>();
  service()->getSearchRecordManagerSetDelegate(screen);
  server_.enqueue(CommandReply::answer(keptPage({"rain", kTrickyWord}, true, 40)));
  service()->getSearchRecordManagerRefreshData();
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(commandName(0), "getSearchRecord");
  // The first request starts from cursor 0 and asks for 20 words. The answer queued above moves
  // the cursor to 40.
  EXPECT_EQ(commandBody(0).int32("lastPos"), 0);
  EXPECT_EQ(commandBody(0).int32("pageSize"), 20);

  // A refused and a failed next page keep the cursor.
  answerFromQueue();
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-4)));
  service()->getSearchRecordManagerGetMoreData();
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  // The second failure loses the connection, while the first was a refusal. They are reported
  // through different callbacks, but neither may touch the cursor.
  server_.setHandler([](const CommandRecord&) { return CommandReply::dropped(); });
  service()->getSearchRecordManagerGetMoreData();
  ASSERT_TRUE(waitForEvents(screen->events, 3));
  answerFromQueue();
  // The index of the next command, taken after both failures so that it does not depend on how
  // many requests they used.
  const std::size_t before = server_.commandCount();
  server_.enqueue(CommandReply::answer(keptPage({"snow"}, false, 60)));
  service()->getSearchRecordManagerGetMoreData();
  ASSERT_TRUE(waitForEvents(screen->events, 4));
  // 40 is the position from the last page that arrived, so the two failed attempts have neither
  // skipped nor repeated any words.
  EXPECT_EQ(commandBody(before).int32("lastPos"), 40);

  EXPECT_EQ(screen->events, (Events{"loaded 1", "failed -4", "no response -10003", "loaded 0"}));
  // The failures left the first two words in place, and the new page is appended to them.
  EXPECT_EQ(keptWords(service()->getSearchRecordManagerGetDataSource()),
            (std::vector<std::string>{"rain", kTrickyWord, "snow"}));
  const auto stored = caches()->loadAllKeptRecordInfo();
  ASSERT_TRUE(stored);
  // The store holds the words of both pages, so storing the second has not replaced the first.
  EXPECT_EQ(keptWords(NRKeptRecordList(stored->begin(), stored->end())).size(), 3u);
}

TEST_F(SearchTest, KeepingAWordIsStoredOnlyWhenTheServerAccepted) {
  auto screen = std::make_shared<KeptEvents>();
  service()->keepSearchRecordManagerSetDelegate(screen);
  // A refusal: reported as a failure with its code, nothing stored.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(-2)));
  // The second argument is the operation: 0 keeps the word and 1 drops it. It is sent to the
  // server as oprType.
  service()->keepSearchRecordManagerAddOrRemoveKeyword(kTrickyWord, 0);
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(commandName(0), "keepSearchRecord");
  EXPECT_EQ(commandBody(0).string("keyword"), kTrickyWord);
  EXPECT_EQ(commandBody(0).int8("oprType"), 0);
  auto stored = caches()->loadAllKeptRecordInfo();
  // The store may give either no list or an empty one when nothing is kept, and both count as
  // nothing stored.
  EXPECT_TRUE(!stored || stored->empty());
  // The refused word must not appear in the list in memory either.
  EXPECT_TRUE(service()->getSearchRecordManagerGetDataSource().empty());

  // An answer with no ret set counts as accepted.
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  service()->keepSearchRecordManagerAddOrRemoveKeyword(kTrickyWord, 0);
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  // Keeping the same word twice is a success both times, but it must leave a single record in the
  // list and in the store.
  service()->keepSearchRecordManagerAddOrRemoveKeyword(kTrickyWord, 0);
  ASSERT_TRUE(waitForEvents(screen->events, 3));
  EXPECT_EQ(screen->events, (Events{"keep failed -2", "kept", "kept"}));
  // The word shows up in the loading manager's list although that manager has asked the server for
  // nothing in this test. Keeping a word adds it there directly.
  EXPECT_EQ(keptWords(service()->getSearchRecordManagerGetDataSource()), (std::vector<std::string>{kTrickyWord}));
  stored = caches()->loadAllKeptRecordInfo();
  ASSERT_TRUE(stored);
  EXPECT_EQ(keptWords(NRKeptRecordList(stored->begin(), stored->end())), (std::vector<std::string>{kTrickyWord}));

  // Dropping it removes the stored record only.
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  service()->keepSearchRecordManagerAddOrRemoveKeyword(kTrickyWord, 1);
  ASSERT_TRUE(waitForEvents(screen->events, 4));
  stored = caches()->loadAllKeptRecordInfo();
  EXPECT_TRUE(!stored || stored->empty());
  // The list in memory still shows the word after the drop, while the store no longer has it.
  EXPECT_EQ(service()->getSearchRecordManagerGetDataSource().size(), 1u);
}

// A word dropped by another client of the account: the drop here is
// answered "nothing to remove" and is done as asked (reported a success, the
// stored record gone); the same answer to a keep is still a failure.
TEST_F(SearchTest, DroppingAWordNoLongerKeptIsDone) {
  auto screen = std::make_shared<KeptEvents>();
  service()->keepSearchRecordManagerSetDelegate(screen);
  server_.enqueue(CommandReply::answer(AnswerPacket()));
  service()->keepSearchRecordManagerAddOrRemoveKeyword("rain", 0);
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  // Makes sure the word is kept before it is dropped, so that the empty store below is the work of
  // the drop.
  ASSERT_EQ(keptWords(service()->getSearchRecordManagerGetDataSource()), (std::vector<std::string>{"rain"}));

  // The server answers with the code for nothing to remove. For a drop the wanted state is already
  // reached, so the code is turned into a success and the stored record is still deleted.
  server_.enqueue(CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove)));
  service()->keepSearchRecordManagerAddOrRemoveKeyword("rain", 1);
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  const auto stored = caches()->loadAllKeptRecordInfo();
  EXPECT_TRUE(!stored || stored->empty());

  server_.enqueue(CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove)));
  // The same code in reply to a keep means that the word was not kept, so it is passed on as a
  // failure. The operation decides, not the code alone.
  service()->keepSearchRecordManagerAddOrRemoveKeyword("snow", 0);
  ASSERT_TRUE(waitForEvents(screen->events, 3));
  EXPECT_EQ(screen->events, (Events{"kept", "kept", "keep failed " + std::to_string(kNRRetNothingToRemove)}));
}

}  // namespace
}  // namespace lists_test
