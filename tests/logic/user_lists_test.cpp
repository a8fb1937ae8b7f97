// The profile page's relation lists and account end to end against the
// loopback command server: the followed and listened user lists paged per
// account, follow and unfollow reflected in the lists, the account's counts
// and the relation cache, the account record, and every way a request fails.

#include <gtest/gtest.h>

#include "RelationTestSupport.h"
#include "logic/NRPersonalAccountManager.h"
#include "logic/NRPersonalFollowUserListManager.h"
#include "logic/NRPersonalListenUserListManager.h"

namespace lists_test {
namespace {

// A profile page: hears every report of the follow, listen and account managers.
class ProfileScreen : public pf::core::Object,
                      public NRFollowUserListManagerReportDelegate,
                      public NRListenUserListManagerReportDelegate,
                      public NRAccountManagerReportDeleage {
 public:
  // Here key is the current account's id in upper case, not the user to be followed: a refused
  // follow of "nobody" is recorded under me_. A failed follow adds this one event, while a follow
  // or unfollow that succeeds adds two.
  void followManagerFailedFollowUser(const std::string& key, std::int32_t code) override {
    events.push_back("follow failed " + key + " " + std::to_string(code));
  }
  // Second of the two reports of one successful request; type is 0 after a follow and 1 after an
  // unfollow. The flag prints as a digit, so following "mutual" gives "followed MUTUAL 1" and then
  // "followed MUTUAL type 0 1".
  void followManagerDidFollowUser(const std::string& id, std::int8_t type, bool ok) override {
    events.push_back("followed " + id + " type " + std::to_string(type) + " " + std::to_string(ok));
  }
  void followManagerDidFollowUser(const std::string& id, bool ok) override {
    events.push_back("followed " + id + " " + std::to_string(ok));
  }
  void followManagerDidFailedGetList(const std::string& id, std::int32_t code) override {
    events.push_back("followers failed " + id + " " + std::to_string(code));
  }
  // Load reports a further page and refresh the first one; the different words let a test tell
  // which request was answered. The final digit is hasNext.
  void followManagerDidLoadFollowList(bool hasNext, const std::string& id) override {
    events.push_back("followers load " + id + " " + std::to_string(hasNext));
  }
  void followManagerDidRefreshFollowList(bool hasNext, const std::string& id) override {
    events.push_back("followers refresh " + id + " " + std::to_string(hasNext));
  }
  // The listen manager's list holds the accounts a user follows, so its events say "following"
  // where the follow manager's say "followers".
  void listenManagerDidFailedLoadListenList(const std::string& id, std::int32_t code) override {
    events.push_back("following failed " + id + " " + std::to_string(code));
  }
  void listenManagerDidLoadListenList(bool hasNext, const std::string& id) override {
    events.push_back("following load " + id + " " + std::to_string(hasNext));
  }
  void listenManagerDidRefreshListenList(bool hasNext, const std::string& id) override {
    events.push_back("following refresh " + id + " " + std::to_string(hasNext));
  }
  // Keeps the record as well as the event, so that a test can read its counts after the wait. A
  // failure leaves the record of the last success in place.
  void accountManagerDidGetAccount(const std::shared_ptr<NRDataAccount>& account, const std::string& id) override {
    events.push_back("account " + id);
    last = account;
  }
  void accountManagerDidFailedGetAccount(const std::shared_ptr<NRDataAccount>&, const std::string& id,
                                         std::int32_t code) override {
    events.push_back("account failed " + id + " " + std::to_string(code));
  }
  // Reports of all three managers in order of arrival. Tests wait for a total number of entries,
  // so each further wait must add to what is already here, or clear the vector first.
  std::vector<std::string> events;
  std::shared_ptr<NRDataAccount> last;
};

// The managers report ids in upper case, so expected events need the test account in that form.
// The lambda takes unsigned char because std::toupper is undefined for negative char values, which
// bytes above 127 can be.
std::string upperOf(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// followsMe decides how far a follow reaches: with true the account enters both relation lists,
// with false only the followed one.
std::shared_ptr<NRDataSimpleAccount> simpleAccount(const std::string& id, bool followsMe) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName("nick " + id);
  a->setIsFollower(followsMe ? 1 : 0);
  return a;
}

// Gives each test its own follow, listen and account managers, so that lists, page cursors,
// delegates and requests in flight do not pass from one test to the next. The user directory
// users_ answers the commands, where list 0 of an account is its followers and list 1 the accounts
// it follows.
class UserListsTest : public RelationTest {
 protected:
  void SetUp() override {
    RelationTest::SetUp();
    // Clearing a shared manager hands back the one that was set. All three are kept, because
    // TearDown has to put back exactly these.
    previousFollow_ = NRPersonalFollowUserListManager::setSharedManager(nullptr);
    previousListen_ = NRPersonalListenUserListManager::setSharedManager(nullptr);
    previousAccount_ = NRPersonalAccountManager::setSharedManager(nullptr);
    me_ = upperOf(account_);
    users_.setMe(account_);
  }
  void TearDown() override {
    // The managers go back before the base fixture is taken down, in the reverse order of SetUp.
    NRPersonalFollowUserListManager::setSharedManager(previousFollow_);
    NRPersonalListenUserListManager::setSharedManager(previousListen_);
    NRPersonalAccountManager::setSharedManager(previousAccount_);
    RelationTest::TearDown();
  }
  std::vector<std::string> following(const std::string& id) {
    const auto list = service()->listenManagerGetListenList(id);
    return list ? accountIds(*list) : std::vector<std::string>{"<none>"};
  }

  // The test account in upper case, as the failure report of a follow names it.
  std::string me_;
  std::shared_ptr<NRPersonalFollowUserListManager> previousFollow_;
  std::shared_ptr<NRPersonalListenUserListManager> previousListen_;
  std::shared_ptr<NRPersonalAccountManager> previousAccount_;
};

// The 45 records arrive as pages of 20, 20 and 5. One of them repeats an earlier account, so 44
// remain. Refresh asks for the first page, and each load for the page at the cursor.
TEST_F(UserListsTest, ListsPageTwentyAtATimeAndKeepOneRecordPerAccount) {
  auto screen = std::make_shared<ProfileScreen>();
  // 45 followers; the second page repeats an account of the first.
  auto followers = makeAccounts("fan", 45, {"f"});
  // Index 20 is the first record of the second page. The upper case spelling checks that records
  // are matched without regard to case.
  followers[20].first = "FAN3";
  users_.set("host", 0, followers);
  // The delegate registers as "Host" while the requests say "host" and "HOST". All of them must
  // meet in one list, and the command carries the upper case form.
  service()->followManagerAddDelegate(screen, "Host");
  service()->followManagerRefreshFollowList("host");
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(commandBody(0).string("hostId"), "HOST");
  EXPECT_EQ(commandBody(0).int8("userType"), 0);
  EXPECT_EQ(commandBody(0).int32("pageSize"), 20);
  service()->followManagerLoadFollowList("HOST");
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  service()->followManagerLoadFollowList("host");
  ASSERT_TRUE(waitForEvents(screen->events, 3));
  // The third page already said that nothing follows, yet a load still sends a request. Its answer
  // is empty and is reported with hasNext 0 like any other page.
  service()->followManagerLoadFollowList("host");
  ASSERT_TRUE(waitForEvents(screen->events, 4));
  EXPECT_EQ(screen->events, (std::vector<std::string>{"followers refresh HOST 1", "followers load HOST 1",
                                                      "followers load HOST 0", "followers load HOST 0"}));
  EXPECT_EQ(service()->followManagerGetFollowList("host")->size(), 44u);
  EXPECT_EQ(commandBody(3).int32("pageNo"), 4) << "an empty page leaves the cursor";
  // An account whose list was never asked for has no value, which differs from an empty list.
  EXPECT_FALSE(service()->followManagerGetFollowList("other").has_value());
}

// Events are counted throughout: a refresh of list and account adds two, a follow or unfollow two,
// and an unfollow one more for the changed followed list.
TEST_F(UserListsTest, FollowAndUnfollowReachTheListsTheCountsAndTheRelationCache) {
  auto screen = std::make_shared<ProfileScreen>();
  users_.set(account_, 1, {{"old", "Old"}});
  service()->followManagerSetCurrentAccountId(account_);
  service()->followManagerAddDelegate(screen, account_);
  service()->listenManagerAddDelegate(screen, account_);
  service()->accountManagerAddDelegate(screen, account_);

  // n is the number of events already received. The requests go one after the other, each waiting
  // for its report, so the order of events is fixed. A failing ASSERT in here leaves only the
  // lambda, not the test.
  auto refreshAll = [&](std::size_t n) {
    service()->listenManagerRefreshListenList(account_);
    ASSERT_TRUE(waitForEvents(screen->events, n + 1));
    service()->accountManagerRefreshAccount(account_);
    ASSERT_TRUE(waitForEvents(screen->events, n + 2));
  };
  refreshAll(0);
  EXPECT_EQ(following(account_), (std::vector<std::string>{"old"}));
  EXPECT_EQ(screen->last->followingAmount(), 1);

  // One who follows me: both relation lists; one who does not: only the followed list.
  service()->followManagerRequestFollowUser(kNRFollowTypeFollow, simpleAccount("mutual", true));
  ASSERT_TRUE(waitForEvents(screen->events, 4));
  // Sent only after both reports of the first follow, because a new follow request would cancel
  // one still in flight.
  service()->followManagerRequestFollowUser(kNRFollowTypeFollow, simpleAccount("idol", false));
  ASSERT_TRUE(waitForEvents(screen->events, 6));
  // Six events so far: two from the refresh and two from each follow. The later indexes build on
  // this number.
  const std::size_t before = screen->events.size();
  EXPECT_EQ(std::vector<std::string>(screen->events.begin() + 2, screen->events.end()),
            (std::vector<std::string>{"followed MUTUAL 1", "followed MUTUAL type 0 1", "followed IDOL 1",
                                      "followed IDOL type 0 1"}));
  EXPECT_EQ(accountIds(idols()->relationData()), (std::vector<std::string>{"mutual", "idol"}));
  EXPECT_EQ(accountIds(fans()->relationData()), (std::vector<std::string>{"mutual"}));
  // loadAllFollowers gives the accounts the user follows, so both new ones count; loadAllFans
  // holds only the one who follows back.
  EXPECT_EQ(storedIds(caches()->loadAllFollowers()).size(), 2u);
  EXPECT_EQ(storedIds(caches()->loadAllFans()), (std::vector<std::string>{"mutual"}));
  refreshAll(before);
  // The directory took both follows: "old" was there from the start, and the two new accounts make
  // the amount 3.
  EXPECT_EQ(following(account_), (std::vector<std::string>{"old", "mutual", "idol"}));
  EXPECT_EQ(screen->last->followingAmount(), 3);

  // Puts the account among the recent contacts too, so that the unfollow has something to remove
  // there. The unfollow then spells the id in upper case and must still find it.
  relations()->fansManagerAddRecentContact([] {
    auto p = std::make_shared<NRPersonSimpleInfo>();
    p->setAccountId("mutual");
    p->setNickName("nick mutual");
    return p;
  }());
  service()->followManagerRequestFollowUser(kNRFollowTypeUnfollow, simpleAccount("MUTUAL", true));
  // Six events before, two from the second refresh and two from the unfollow make before + 4, so
  // index before + 3 is the typed report.
  ASSERT_TRUE(waitForEvents(screen->events, before + 4));
  EXPECT_EQ(screen->events[before + 3], "followed MUTUAL type 1 1");
  EXPECT_EQ(accountIds(idols()->relationData()), (std::vector<std::string>{"idol"}));
  EXPECT_TRUE(fans()->relationData().empty());
  EXPECT_TRUE(relations()->fansManagerRecentContactList().empty());
  EXPECT_TRUE(storedIds(caches()->loadAllFans()).empty());
  // The account left leaves the user's followed list at once (one report of that list).
  ASSERT_TRUE(waitForEvents(screen->events, before + 5));
  // rfind with position 0 looks only at the start of the string, so this accepts a refresh or a
  // load report and leaves the rest open.
  EXPECT_EQ(screen->events[before + 4].rfind("following ", 0), 0u) << screen->events[before + 4];
  EXPECT_EQ(following(account_), (std::vector<std::string>{"old", "idol"}));
  // Asks the server again: its list must agree with the one the manager had already shortened by
  // itself.
  refreshAll(before + 5);
  EXPECT_EQ(following(account_), (std::vector<std::string>{"old", "idol"}));
  EXPECT_EQ(screen->last->followingAmount(), 2);
  EXPECT_EQ(screen->last->accountId(), account_);
}

// Another client of the account stopped following the account: the unfollow
// here is answered "nothing to remove" and is done (the relation lists drop
// it, the screen hears type 1); following again works. A follow so answered
// (no such account) fails.
TEST_F(UserListsTest, AnUnfollowOfAnAccountNoLongerFollowedIsDone) {
  auto screen = std::make_shared<ProfileScreen>();
  service()->followManagerSetCurrentAccountId(account_);
  service()->followManagerAddDelegate(screen, account_);
  service()->followManagerRequestFollowUser(kNRFollowTypeFollow, simpleAccount("gone", true));
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  // Empties the followed list on the server alone. The relation lists here still hold "gone", so
  // the unfollow meets an account the server no longer has.
  users_.set(account_, 1, {});  // unfollowed elsewhere

  service()->followManagerRequestFollowUser(kNRFollowTypeUnfollow, simpleAccount("gone", true));
  ASSERT_TRUE(waitForEvents(screen->events, 4));
  EXPECT_EQ(std::vector<std::string>(screen->events.begin() + 2, screen->events.end()),
            (std::vector<std::string>{"followed GONE 1", "followed GONE type 1 1"}));
  EXPECT_TRUE(idols()->relationData().empty());
  EXPECT_TRUE(fans()->relationData().empty());

  service()->followManagerRequestFollowUser(kNRFollowTypeFollow, simpleAccount("gone", true));
  ASSERT_TRUE(waitForEvents(screen->events, 6));
  EXPECT_EQ(screen->events[5], "followed GONE type 0 1");
  EXPECT_EQ(accountIds(idols()->relationData()), (std::vector<std::string>{"gone"}));

  // Answers every command the same way, whatever it asks, until users_.install puts the directory
  // back at the end.
  server_.setHandler([](const CommandRecord&) { return CommandReply::answer(AnswerPacket().ret(kNRRetNothingToRemove)); });
  service()->followManagerRequestFollowUser(kNRFollowTypeFollow, simpleAccount("nobody", false));
  // Only one event is added, 6 to 7, since a refused follow has no "followed" report. The same
  // answer that completed the unfollow above is a failure here.
  ASSERT_TRUE(waitForEvents(screen->events, 7));
  EXPECT_EQ(screen->events[6], "follow failed " + me_ + " -404");
  users_.install(server_);
}

// Runs each operation against each failure case. A round loads a first page where one is needed,
// fails the request, compares the single report, restores the server and then checks the kept
// state.
TEST_F(UserListsTest, EveryFailureIsToldWithItsCodeAndChangesNothing) {
  struct Op {
    const char* name;
    std::function<void()> prime;  // a first page that succeeds
    std::function<void()> send;   // the request that fails
    // Builds the one event expected for a given code.
    std::function<std::string(std::int32_t)> told;
    // Checks the state after the failure. For the two paged lists it also sends the load again,
    // and the loop below waits for that answer.
    std::function<void()> unchanged;
  };
  auto screen = std::make_shared<ProfileScreen>();
  users_.set("host", 0, makeAccounts("fan", 30, {"f"}));
  users_.set("host", 1, makeAccounts("idol", 30, {"i"}));
  // The failed follow is reported under the current account, so the screen registers for that
  // account as well as for "host".
  service()->followManagerSetCurrentAccountId(account_);
  service()->followManagerAddDelegate(screen, account_);
  service()->followManagerAddDelegate(screen, "host");
  service()->listenManagerAddDelegate(screen, "host");
  service()->accountManagerAddDelegate(screen, "host");
  const std::vector<Op> ops = {
      {"followers page", [] { service()->followManagerRefreshFollowList("host"); },
       [] { service()->followManagerLoadFollowList("host"); },
       [](std::int32_t c) { return "followers failed HOST " + std::to_string(c); },
       [&] {
         // 30 accounts exist and the first page brought 20; the failed second page must neither
         // add to them nor drop them.
         EXPECT_EQ(service()->followManagerGetFollowList("host")->size(), 20u);
         service()->followManagerLoadFollowList("host");
       }},
      {"following page", [] { service()->listenManagerRefreshListenList("host"); },
       [] { service()->listenManagerLoadListenList("host"); },
       [](std::int32_t c) { return "following failed HOST " + std::to_string(c); },
       [&] {
         EXPECT_EQ(following("host").size(), 20u);
         service()->listenManagerLoadListenList("host");
       }},
      {"account", nullptr, [] { service()->accountManagerRefreshAccount("host"); },
       [](std::int32_t c) { return "account failed HOST " + std::to_string(c); }, nullptr},
      {"follow", nullptr, [] { service()->followManagerRequestFollowUser(0, simpleAccount("x", true)); },
       [this](std::int32_t c) { return "follow failed " + me_ + " " + std::to_string(c); },
       [&] {
         // "x" is marked as following the user, so a follow wrongly taken as done would show up in
         // both lists.
         EXPECT_TRUE(idols()->relationData().empty());
         EXPECT_TRUE(fans()->relationData().empty());
       }},
  };
  for (const auto& op : ops) {
    for (const auto& c : failureCases(-5, -10086)) {
      SCOPED_TRACE(std::string(op.name) + ": " + c.name);
      screen->events.clear();
      // prime and unchanged are empty for some operations, and calling an empty std::function
      // throws, hence the checks.
      if (op.prime) {
        op.prime();
        ASSERT_TRUE(waitForEvents(screen->events, 1));
        // Drops the report of the first page, so that the next event counted is the failure.
        screen->events.clear();
      }
      // Commands are indexed from 0, so the count before sending is the index of the request about
      // to fail.
      const std::size_t sent = server_.commandCount();
      failNext(c, op.send);
      ASSERT_TRUE(waitForEvents(screen->events, 1));
      EXPECT_EQ(screen->events, (std::vector<std::string>{op.told(c.code)}));
      answerFromQueue();
      // The directory must answer again before unchanged() runs, because that call sends the
      // retry.
      users_.install(server_);
      if (op.unchanged) {
        op.unchanged();
        if (op.prime) {
          // The retry asks for the same page again.
          ASSERT_TRUE(waitForEvents(screen->events, 2));
          // The last command is the retry. Both ask for page 2: a failure does not move the
          // cursor, otherwise the accounts of that page would be skipped.
          EXPECT_EQ(commandBody(server_.commandCount() - 1).int32("pageNo"), commandBody(sent).int32("pageNo"));
          EXPECT_EQ(commandBody(sent).int32("pageNo"), 2);
        }
      }
    }
  }
}

// The screen is registered for both accounts, so a report about the replaced request, even of a
// failure, would appear among its events.
TEST_F(UserListsTest, ANewRequestReplacesTheOneInFlightWithoutAReport) {
  auto screen = std::make_shared<ProfileScreen>();
  users_.set("b", 1, {{"b1", "B1"}});
  service()->listenManagerAddDelegate(screen, "a");
  service()->listenManagerAddDelegate(screen, "b");
  server_.setHandler([](const CommandRecord&) { return CommandReply::stalled(); });
  service()->listenManagerRefreshListenList("a");
  // The first request has to reach the stalling handler before the directory is put back;
  // otherwise it could get an ordinary answer.
  ASSERT_TRUE(server_.waitForCommands(1));
  users_.install(server_);
  service()->listenManagerRefreshListenList("b");
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  server_.release();
  // The condition is never true, so this runs the main loop for the full 100 ms and gives a late
  // report from the released reply time to arrive.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(screen->events, (std::vector<std::string>{"following refresh B 0"}));

  // The account: B's refresh cancels A's; A's delegates hear nothing.
  auto other = std::make_shared<ProfileScreen>();
  // A separate screen hears only about A, registered in upper case while the request says "a".
  service()->accountManagerAddDelegate(other, "A");
  service()->accountManagerAddDelegate(screen, "b");
  server_.setHandler([](const CommandRecord&) { return CommandReply::stalled(); });
  service()->accountManagerRefreshAccount("a");
  // Third command in all, after the two list requests.
  ASSERT_TRUE(server_.waitForCommands(3));
  users_.install(server_);
  service()->accountManagerRefreshAccount("b");
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  server_.release();
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(screen->events.back(), "account B");
  EXPECT_TRUE(other->events.empty());
}

// Covers two ways a follow is given up: another follow takes its place, or a screen leaves.
// Neither may produce a report or touch the relation lists.
TEST_F(UserListsTest, AReplacedOrAbandonedFollowChangesNothing) {
  auto screen = std::make_shared<ProfileScreen>();
  service()->followManagerSetCurrentAccountId(account_);
  service()->followManagerAddDelegate(screen, account_);
  // Following B while the follow of A is held: only B is reported and kept.
  server_.enqueue(CommandReply::stalled());
  service()->followManagerRequestFollowUser(kNRFollowTypeFollow, simpleAccount("a", true));
  // Makes sure the follow of A takes the stalled reply from the queue, since B's request could get
  // it otherwise.
  ASSERT_TRUE(server_.waitForCommands(1));
  service()->followManagerRequestFollowUser(kNRFollowTypeFollow, simpleAccount("b", false));
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  server_.release();
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(screen->events, (std::vector<std::string>{"followed B 1", "followed B type 0 1"}));
  EXPECT_EQ(accountIds(idols()->relationData()), (std::vector<std::string>{"b"}));
  // A is marked as following the user and B is not, so any entry here would come from the
  // cancelled follow.
  EXPECT_TRUE(fans()->relationData().empty());

  // The last screen of any account leaving cancels the list and follow requests in flight.
  auto guest = std::make_shared<ProfileScreen>();
  service()->followManagerAddDelegate(guest, "guest");
  service()->followManagerAddDelegate(guest, "other");
  server_.setHandler([](const CommandRecord&) { return CommandReply::stalled(); });
  service()->followManagerRefreshFollowList("guest");
  service()->followManagerRequestFollowUser(kNRFollowTypeFollow, simpleAccount("c", true));
  // Commands three and four: the list and the follow are in flight together, each with a context
  // of its own.
  ASSERT_TRUE(server_.waitForCommands(4));
  // Guest was the only screen for "other". Its leaving cancels both requests, although the list in
  // flight belongs to "guest", for which it is still registered.
  service()->followManagerRemoveDelegate(guest, "other");
  auto manager = NRPersonalFollowUserListManager::shareInstance();
  // Read before the replies are released, so the contexts are gone because of the removal and not
  // because an answer came.
  EXPECT_EQ(manager->requestFollowUserListContext(), nullptr);
  EXPECT_EQ(manager->requestFollowUserContext(), nullptr);
  server_.release();
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(screen->events.size(), 2u);
  EXPECT_TRUE(guest->events.empty());
  EXPECT_EQ(accountIds(idols()->relationData()), (std::vector<std::string>{"b"}));
}

// The upper case form of the signed-in id must still count as the own account, whose request has
// needErrorDeal off; any other account has it on.
TEST_F(UserListsTest, TheOwnAccountIsAskedForWithoutAnErrorShown) {
  auto manager = NRPersonalAccountManager::shareInstance();
  server_.setHandler([](const CommandRecord&) { return CommandReply::stalled(); });
  for (const auto& [id, shown] :
       std::vector<std::pair<std::string, bool>>{{upperOf(account_), false}, {"someone", true}}) {
    service()->accountManagerRefreshAccount(id);
    // The stalled reply keeps the request in flight, so its context can be examined. The second
    // round replaces the first request, and the context is then that of "someone".
    ASSERT_TRUE(manager->getAccountRequestContext());
    const auto request = std::dynamic_pointer_cast<NRGetAccountRequest>(manager->getAccountRequestContext()->request());
    EXPECT_EQ(request->needErrorDeal(), shown) << id;
    EXPECT_EQ(request->accountId(), id) << "sent as given";
  }
  server_.release();
}

}  // namespace
}  // namespace lists_test
