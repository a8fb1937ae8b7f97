// The relation cache end to end: relation pages from the loopback command
// server on the virtual clock, the lists stored in the account's real store,
// first-letter sections and recent contacts, and the sync's ending on an
// account change or a cancel-all.

#include <gtest/gtest.h>

#include "RelationTestSupport.h"
#include "foundation/AccountFace.h"
#include "logic/NRSectionKeyOrder.h"
#include "storage/NRPersonSimpleInfo.h"

namespace lists_test {
namespace {

// Nicknames for the bigger lists. They mix Chinese names, Latin names in both cases and one
// starting with a digit, so a list built from them does not fall under a single first letter.
const std::vector<std::string> kNicks = {"张", "Bob", "bella", "李", "7up"};

// Leaves the access time unset, because adding the record as a recent contact is what stamps it
// with the clock's time.
std::shared_ptr<NRPersonSimpleInfo> person(const std::string& id, const std::string& nick) {
  auto p = std::make_shared<NRPersonSimpleInfo>();
  p->setAccountId(id);
  p->setNickName(nick);
  return p;
}

// Puts the keys in the order a picker shows them. The map's own iteration order says nothing about
// that, so the tests compare the result of sortSectionKeys instead.
std::vector<std::string> sectionKeys(const NRRelationSections& sections, bool hasRecent) {
  std::vector<std::string> keys;
  for (const auto& [key, records] : sections) keys.push_back(key);
  sortSectionKeys(keys, hasRecent);
  return keys;
}

class RelationChainTest : public RelationTest {};

// Runs both lists through a first load with the clock under the test's control. The scoped clock
// has to be in place before the reload, or the ten-second waits between pages would run on real
// time.
TEST_F(RelationChainTest, AFirstSyncAsksPageByPageTenSecondsApartAndStoresTheList) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  // At 50 per page, 120 accounts arrive as 50, 50 and 20, so this list takes three requests. Kind
  // 1 is the idols' list and kind 2 the fans', which is also the first number in entries such as
  // "1/3" (idols, page 3).
  users_.set(account_, 1, makeAccounts("idol", 120, kNicks));
  users_.set(account_, 2, {});

  relations()->idolsManagerClearAndReload();
  relations()->fansManagerClearAndReload();
  // The stored lists are empty: both lists load from page 1, shown as they arrive.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return idols()->pageNo() == 2; }));
  // On a first load the rows of page 1 are visible while later pages are still to come. A later
  // update behaves differently and swaps the list in at its end.
  EXPECT_EQ(idols()->relationData().size(), 50u);
  EXPECT_TRUE(idols()->isFirstLoading());
  const auto first = commandBody(0);
  EXPECT_EQ(first.int32("pageSize"), 50);
  // A total of 0 completes the fans' update with its first page.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return fans()->isLoadingEnd(); }));
  {
    // The two lists ask independently, so their first requests may reach the server in either
    // order. Sorting keeps the comparison from depending on that.
    auto p = pagesAskedFor(account_);
    std::sort(p.begin(), p.end());
    EXPECT_EQ(p, (std::vector<std::string>{"1/1", "2/1"}));
  }
  // A finished update is stamped even when the list came back empty. An update that gave up leaves
  // this at 0.0.
  EXPECT_NE(NRConfig::lastUpdateTimeForFansOfCurrentUn(), 0.0);

  // Stops just short of the ten seconds. The pump's condition is never true, so it runs for its
  // full 100 ms and gives a request sent too early the chance to reach the server and be counted.
  clock->advance(9.9);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(pagesAskedFor(account_).size(), 2u);
  // 9.9 + 0.1 completes the ten seconds, which releases page 2 and brings the list to 100 rows.
  clock->advance(0.1);
  ASSERT_TRUE(waitForList(idols(), 100));
  clock->advance(10);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return idols()->isLoadingEnd(); }));
  EXPECT_EQ(idols()->relationData().size(), 120u);
  auto asked = pagesAskedFor(account_);
  std::sort(asked.begin(), asked.end());
  // Three idol pages and one fans page: once the total of 120 is reached, no fourth idol page is
  // requested.
  EXPECT_EQ(asked, (std::vector<std::string>{"1/1", "1/2", "1/3", "2/1"}));
  EXPECT_EQ(storedIds(caches()->loadAllFollowers()).size(), 120u);
  EXPECT_TRUE(storedIds(caches()->loadAllFans()).empty());
  // The clock has not moved since the last page was released, so the stamp must equal the current
  // virtual time exactly.
  EXPECT_DOUBLE_EQ(NRConfig::lastUpdateTimeForIdolsOfCurrentUn(), clock->now().secondsSince1970);
}

// The accounts cover the section rules: a Chinese nickname goes under a Latin letter (张 under z, 李
// under l), upper and lower case share a letter, a digit is its own section, and an empty nickname
// goes under "#". The ids a3 and A3 differ only in case and must end up as one record.
TEST_F(RelationChainTest, SectionsGoByFirstLetterWithRecentContactsFirst) {
  users_.set(account_, 1,
             {{"a1", "张三"},
              {"a2", "Bob"},
              {"a3", "bella"},
              {"A3", "bella again"},
              {"a4", "李四"},
              {"a5", "7up"},
              {"a6", ""}});
  relations()->idolsManagerClearAndReload();
  // Waiting for the end of loading alone could be satisfied by a list that has not received
  // anything, so rows are required as well.
  ASSERT_TRUE(
      protocol_test::pumpMainUntil([&] { return idols()->isLoadingEnd() && !idols()->relationData().empty(); }));

  // a4 is added before a1, which makes a1 the newest. Both also stay in their letter sections, as
  // the expected map shows.
  relations()->idolsManagerAddRecentContact(person("a4", "李四"));
  relations()->idolsManagerAddRecentContact(person("a1", "张三"));
  const auto sections = service()->idolsManagerListForTableView();
  std::map<std::string, std::vector<std::string>> ids;
  for (const auto& [key, records] : sections)
    for (const auto& r : records) {
      // Sections hold two record types behind one base. The "recent " prefix keeps them apart, so
      // a recent contact that landed in a letter section, or an account in the recent section,
      // would break the comparison.
      if (auto a = std::dynamic_pointer_cast<NRDataSimpleAccount>(r)) ids[key].push_back(*a->accountId());
      if (auto p = std::dynamic_pointer_cast<NRPersonSimpleInfo>(r)) ids[key].push_back("recent " + *p->accountId());
    }
  // The order inside a section is not what this comparison is about. The order of the recent
  // contacts is checked separately below.
  for (auto& [key, list] : ids) std::sort(list.begin(), list.end());
  // Under b stands A3 and not a3: of two fetched accounts whose ids differ only in case, the later
  // one stays.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"z", {"a1"}}, {"b", {"A3", "a2"}}, {"l", {"a4"}},
      {"7", {"a5"}}, {"#", {"a6"}},       {kNRRecentContactsSectionKey, {"recent a1", "recent a4"}}};
  EXPECT_EQ(ids, expected);
  // After the recent contacts the keys follow their character values: "#" is 0x23, "7" is 0x37,
  // and the lower-case letters come after both.
  EXPECT_EQ(sectionKeys(sections, true),
            (std::vector<std::string>{kNRRecentContactsSectionKey, "#", "7", "b", "l", "z"}));
  // Newest first, in the section and in the store.
  const auto recent = service()->idolsManagerRecentContactList();
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(*recent[0]->accountId(), "a1");
  const auto storedRecent = caches()->loadRecentFollowers();
  ASSERT_TRUE(storedRecent);
  EXPECT_EQ(storedRecent->size(), 2u);
}

// Adds p0 to p20, which is one more than the limit of 20, so the last add pushes out p0. Adding p5
// again must then reorder the list without evicting p1. The result runs p5, p20 down to p6, then
// p4 down to p1: 1 + 15 + 4 = 20.
TEST_F(RelationChainTest, RecentContactsKeepTwentyAndMoveARepeatToTheFront) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  for (int i = 0; i < 21; ++i) {
    relations()->fansManagerAddRecentContact(person("p" + std::to_string(i), "n"));
    // Gives each contact its own access time, so newest first has a single correct answer.
    clock->advance(1);
  }
  relations()->fansManagerAddRecentContact(person("p5", "n"));
  const auto recent = relations()->fansManagerRecentContactList();
  ASSERT_EQ(recent.size(), 20u);
  EXPECT_EQ(*recent.front()->accountId(), "p5");
  // The repeated add stamps p5 with the time now, 21 seconds after the start, in place of its
  // first time.
  EXPECT_DOUBLE_EQ(recent.front()->accessTime(), clock->now().secondsSince1970);
  EXPECT_EQ(*recent.back()->accountId(), "p1");  // p0 pushed out
  const auto stored = caches()->loadRecentFans();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 20u);
  // The limit applies to the store as well, so p0 cannot come back when the contacts are loaded
  // again.
  for (const auto& p : *stored) EXPECT_NE(*p->accountId(), "p0");
}

// The user picked from the network search is a recent contact of their own;
// the face they save reaches that record in the list, the sections and the
// store, in its place and with its access time. Both lists keep recent
// contacts the same way.
TEST_F(RelationChainTest, TheUsersNewFaceReachesTheirRecentContactRecordAndItsStore) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  // One set of accessors per list, so the same steps and checks run against the followed accounts
  // and the fans.
  struct Kind {
    const char* name;
    std::function<void(const std::shared_ptr<NRPersonSimpleInfo>&)> add;
    std::function<NRRelationPersons()> recent;
    std::function<NRRelationSections()> sections;
    std::function<NRPersonSimpleInfoList()> stored;
  };
  const std::vector<Kind> kinds = {
      {"the @ chooser's (followed accounts)", [](const auto& p) { relations()->idolsManagerAddRecentContact(p); },
       [] { return relations()->idolsManagerRecentContactList(); },
       [] { return relations()->idolsManagerListForTableView(); }, [] { return caches()->loadRecentFollowers(); }},
      {"the private message picker's (fans)", [](const auto& p) { relations()->fansManagerAddRecentContact(p); },
       [] { return relations()->fansManagerRecentContactList(); },
       [] { return relations()->fansManagerListForTableView(); }, [] { return caches()->loadRecentFans(); }},
  };
  const std::string oldFace = "http://face.example/me";
  const std::string newFace = "http://face.example/me-2";
  // Shows a missing face as a readable word in a failure message and keeps the comparison free of
  // optionals.
  auto faceOf = [](const std::shared_ptr<NRPersonSimpleInfo>& p) { return p->faceUrl().value_or("<none>"); };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // The other contact goes in first and the user a second later, so the user's record is
    // expected at index 0 and the other at index 1.
    auto other = person("bob", "Bob");
    other->setFaceUrl(std::string("http://face.example/bob"));
    auto me = person(account_, "Me");
    me->setFaceUrl(oldFace);
    kind.add(other);
    clock->advance(1);
    kind.add(me);
    // Moves time past the pick. If saving the face stamped the record again, its access time would
    // now differ from pickedAt.
    clock->advance(1);
    // Can be read from the test's own pointer because the list takes the record it is given and
    // stamps it; recent[1] being the same object as other shows this too.
    const double pickedAt = me->accessTime();

    // The id as the editor has it, in another case than the record's.
    std::string upperId = account_;
    // The parameter is an unsigned char because std::toupper is undefined for negative values,
    // which a plain char can hold.
    std::transform(upperId.begin(), upperId.end(), upperId.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // The lists are read straight afterwards without pumping the main queue, so the new face has
    // to be applied before this call returns.
    NRPostAccountFaceSaved(upperId, newFace);
    const auto recent = kind.recent();
    ASSERT_EQ(recent.size(), 2u);
    // The id keeps the record's own spelling; the upper-case id from the editor serves to find the
    // record and is not copied into it.
    EXPECT_EQ(recent[0]->accountId(), std::optional<std::string>(account_));
    EXPECT_EQ(faceOf(recent[0]), newFace);
    EXPECT_EQ(recent[0]->nickName(), std::optional<std::string>("Me"));
    EXPECT_DOUBLE_EQ(recent[0]->accessTime(), pickedAt);
    // Compares pointers: a contact with another id must remain the very same object and not be
    // copied along with the changed one.
    EXPECT_EQ(recent[1], other);
    // The record held before is a copy away.
    EXPECT_EQ(faceOf(me), oldFace);
    const auto sections = kind.sections();
    ASSERT_TRUE(sections.count(kNRRecentContactsSectionKey));
    const auto shown = std::dynamic_pointer_cast<NRPersonSimpleInfo>(sections.at(kNRRecentContactsSectionKey).at(0));
    ASSERT_TRUE(shown);
    EXPECT_EQ(faceOf(shown), newFace);
    // Stored with the new face and the same access time: the next start shows it too.
    const auto stored = kind.stored();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 2u);
    for (const auto& p : *stored) {
      // Finds the user's record by id, so this check does not depend on the order in which the
      // store returns the contacts.
      if (p->accountId() != std::optional<std::string>(account_)) continue;
      EXPECT_EQ(faceOf(p), newFace);
      EXPECT_DOUBLE_EQ(p->accessTime(), pickedAt);
    }
    // No face at all is a face too.
    NRPostAccountFaceSaved(account_, std::nullopt);
    // A save without a face clears the old address and is not taken to mean that nothing changed.
    EXPECT_EQ(kind.recent()[0]->faceUrl(), std::nullopt);
    EXPECT_EQ(kind.recent()[1], other);
  }
}

TEST_F(RelationChainTest, ARestartServesTheStoredListsAtOnceAndUpdatesTwiceADayAtMost) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  // Thirty accounts fit in one page, so the first load finishes without the clock having to move.
  users_.set(account_, 1, makeAccounts("idol", 30, kNicks));
  relations()->idolsManagerClearAndReload();
  ASSERT_TRUE(
      protocol_test::pumpMainUntil([&] { return idols()->isLoadingEnd() && idols()->relationData().size() == 30; }));
  // The baseline for the later checks: the restart must add nothing to it, and the update must add
  // exactly its two pages.
  const std::size_t asked = server_.commandCount();

  // A new process: the stored list is shown without asking the server.
  NRRelationChainManager::setSharedManager(nullptr);
  // Dropping the shared manager loses what was in memory, while the stored list and its update
  // time remain. That time is still fresh, so the reload is served from the store.
  relations()->idolsManagerClearAndReload();
  ASSERT_TRUE(waitForList(idols(), 30));
  EXPECT_TRUE(idols()->isLoadingEnd());
  EXPECT_EQ(server_.commandCount(), asked);

  // Twelve hours later one update runs, however often it is asked for; the
  // shown list changes only when it is complete.
  users_.set(account_, 1, makeAccounts("idol", 60, kNicks));
  // Twelve hours are 43,200 seconds; one more puts the last update just past the limit.
  clock->advance(43201);
  service()->idolsManagerUpdateIdolList();
  // The second request arrives while the first update is running and must not start another.
  // Otherwise the command count below would rise by more than two.
  service()->idolsManagerUpdateIdolList();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return idols()->pageNo() == 2; }));
  // Page 1 of the update has arrived, yet the old 30 rows are still shown. The new list replaces
  // them once page 2 is in.
  EXPECT_EQ(idols()->relationData().size(), 30u);
  clock->advance(10);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return idols()->isLoadingEnd(); }));
  EXPECT_EQ(idols()->relationData().size(), 60u);
  // Sixty accounts take two pages, 50 and 10.
  EXPECT_EQ(server_.commandCount(), asked + 2);
  EXPECT_EQ(storedIds(caches()->loadAllFollowers()).size(), 60u);
}

TEST_F(RelationChainTest, AnAccountChangeInTheMiddleOfASyncLeavesTheNewAccountsListsUntouched) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  const std::string other = account_ + "-b";
  // With 120 accounts the old sync still has two pages to fetch when the account changes after
  // page 1.
  users_.set(account_, 1, makeAccounts("old", 120, kNicks));
  users_.set(other, 1, {{"new1", "Nina"}});

  // Runs the change with and without a reload for the new account. With one, a new sync takes
  // over; without one, the old sync has to notice the change by itself.
  for (bool reloaded : {true, false}) {
    SCOPED_TRACE(reloaded ? "the account-change hook reloads" : "nobody reloads");
    // Each pass starts from a fresh manager on the first account. Its stored list is empty, so the
    // reload really asks the server for page 1.
    NRRelationChainManager::setSharedManager(nullptr);
    NRConfig::loadConfigByUn(account_);
    caches()->initCacheSystemForCurAccount(account_);
    relations()->idolsManagerClearAndReload();
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return idols()->pageNo() == 2; }));

    // From here the current configuration and store belong to the other account. A late step of
    // the old sync that wrote to the current store would therefore put old rows into the new
    // account's lists.
    auto b = std::make_shared<NRDataSimpleAccount>();
    b->setAccountId(other);
    NRConfig::addNewLoginUser(b);
    NRConfig::loadConfigByUn(other);
    caches()->initCacheSystemForCurAccount(other);
    // The first pass leaves new1 in this store. Emptying it lets the second pass tell an untouched
    // store from leftovers.
    caches()->saveAllFollowers({});
    if (reloaded) {
      relations()->idolsManagerClearAndReload();
      // Waiting for exactly one row tells the new account's list from the old sync's 50 rows.
      ASSERT_TRUE(
          protocol_test::pumpMainUntil([&] { return idols()->isLoadingEnd() && idols()->relationData().size() == 1; }));
    }
    // Three ten-second steps are more than pages 2 and 3 would have needed, and the pump after
    // each gives a wrong request time to arrive.
    for (int i = 0; i < 3; ++i) {
      clock->advance(10);
      protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return idols()->isLoadingEnd(); }));
    EXPECT_EQ(storedIds(caches()->loadAllFollowers()),
              reloaded ? std::vector<std::string>{"new1"} : std::vector<std::string>{});
    if (reloaded) {
      EXPECT_EQ(accountIds(idols()->relationData()), (std::vector<std::string>{"new1"}));
    }
    // The server's record runs through both passes, so one page 1 per pass makes 1 and then 2.
    EXPECT_EQ(pagesAskedFor(account_).size(), reloaded ? 1u : 2u) << "the old sync asked for no further page";
    // The old account's store was not written either.
    caches()->initCacheSystemForCurAccount(account_);
    EXPECT_TRUE(storedIds(caches()->loadAllFollowers()).empty());
    caches()->saveAllFollowers({});
  }
}

TEST_F(RelationChainTest, FailedPagesAreRetriedThriceThenTheUpdateGivesUp) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  users_.set(account_, 1, makeAccounts("idol", 5, kNicks));
  // Four failures cover the first attempt and its three retries, so the update runs out of
  // attempts and the request after that is answered normally.
  users_.failNext(4, -7);
  relations()->idolsManagerClearAndReload();
  for (std::int32_t n = 1; n <= 3; ++n) {
    // The failed page is retried ten seconds later.
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return idols()->errorCnt() == n; })) << n;
    EXPECT_FALSE(idols()->isLoadingEnd());
    clock->advance(9.9);
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
    // After the nth failure exactly n requests have been sent, and 9.9 seconds of waiting must not
    // add another.
    EXPECT_EQ(server_.commandCount(), static_cast<std::size_t>(n));
    clock->advance(0.1);
  }
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return idols()->isLoadingEnd(); }));
  // Page 1 is asked for four times, because a failure does not move the page on.
  EXPECT_EQ(pagesAskedFor(account_), (std::vector<std::string>{"1/1", "1/1", "1/1", "1/1"}));
  EXPECT_TRUE(idols()->relationData().empty());
  // An update that gave up is not recorded as done, so it does not use up the twelve-hour
  // allowance.
  EXPECT_EQ(NRConfig::lastUpdateTimeForIdolsOfCurrentUn(), 0.0);
  // Not stuck: the picker's reload starts a new update, which succeeds.
  service()->idolsManagerTryReloadIfIsEmpty();
  ASSERT_TRUE(waitForList(idols(), 5));
}

TEST_F(RelationChainTest, AnEmptyPageEndsTheListWhateverTheTotalSays) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  // Fifty fans fill page 1 exactly. The overstated total makes the sync ask for page 2, which
  // comes back empty and must end the list even though the total was not reached.
  users_.set(account_, 2, makeAccounts("fan", 50, kNicks));
  users_.overstateTotals(30);
  relations()->fansManagerClearAndReload();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return fans()->pageNo() == 2; }));
  clock->advance(10);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return fans()->isLoadingEnd(); }));
  // Well beyond the ten-second step, so a page 3 still being scheduled would show up in the pages
  // asked for.
  clock->advance(60);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(pagesAskedFor(account_), (std::vector<std::string>{"2/1", "2/2"}));
  EXPECT_EQ(storedIds(caches()->loadAllFans()).size(), 50u);
}

TEST_F(RelationChainTest, ACancelAllEndsTheSyncForGood) {
  auto clock = std::make_shared<pf::core::VirtualClock>();
  pf::core::ScopedClock scoped(clock);
  // Sixty accounts need two pages, so the cancel hits the sync while it waits between them with no
  // request under way.
  users_.set(account_, 1, makeAccounts("idol", 60, kNicks));
  relations()->idolsManagerClearAndReload();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return idols()->pageNo() == 2; }));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  // Read without pumping: the cancel has to clear the loading state before it returns.
  EXPECT_TRUE(idols()->isLoadingEnd());
  clock->advance(30);
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(pagesAskedFor(account_).size(), 1u);
  // An incomplete list is not stored, so a later start cannot take page 1 for the whole list.
  EXPECT_TRUE(storedIds(caches()->loadAllFollowers()).empty());
  // Held on the server when cancelled: the flag does not stick either.
  server_.setHandler([](const CommandRecord&) { return CommandReply::stalled(); });
  relations()->idolsManagerClearAndReload();
  // The first sync sent one command, so the second is the new request, now held by the server.
  // This is the other moment a cancel can strike, with a request in flight.
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return server_.commandCount() >= 2; }));
  NRHandlerQueue::sharedInstance()->cancelAllOperations();
  EXPECT_TRUE(idols()->isLoadingEnd());
  // Lets go of the held request so that it is not left waiting when the test ends.
  server_.release();
}

TEST_F(RelationChainTest, AddingAndDeletingKeepOneRecordPerIdInListAndStore) {
  auto account = [](const std::string& id) {
    auto a = std::make_shared<NRDataSimpleAccount>();
    a->setAccountId(id);
    a->setNickName("n" + id);
    return a;
  };
  relations()->fansManagerAddFans(account("x1"));
  // The same id in another case: the record already there stays and keeps its spelling, x1.
  relations()->fansManagerAddFans(account("X1"));
  relations()->fansManagerAddRecentContact(person("x1", "nx1"));
  EXPECT_EQ(accountIds(fans()->relationData()), (std::vector<std::string>{"x1"}));
  EXPECT_EQ(storedIds(caches()->loadAllFans()), (std::vector<std::string>{"x1"}));
  // One delete, again in another case, has to clear the list, its store and the recent contacts
  // together.
  relations()->fansManagerDeleteFans(account("X1"));
  EXPECT_TRUE(fans()->relationData().empty());
  EXPECT_TRUE(storedIds(caches()->loadAllFans()).empty());
  EXPECT_TRUE(relations()->fansManagerRecentContactList().empty());
  EXPECT_TRUE(caches()->loadRecentFans()->empty());
  // Deleting an id that is not in the list changes nothing.
  relations()->fansManagerDeleteFans(account("none"));
  EXPECT_TRUE(fans()->relationData().empty());
}

}  // namespace
}  // namespace lists_test
