// Timeline groups end to end: the list stored for the account, refreshed
// with "getGroupList" from the loopback command server and stored again,
// and every way a refresh can fail.

#include <gtest/gtest.h>

#include "ListsTestSupport.h"

namespace lists_test {
namespace {

class GroupListTest : public ListsTest {
 protected:
  // Each group becomes "id name", so group 7 called friends reads "7 friends", and one vector
  // comparison checks count, order, ids and names together. A group without a name leaves just the
  // id and a trailing space.
  static std::vector<std::string> names(const NRGroupInfoArray& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(std::to_string(g->groupId()) + " " + g->groupName().value_or(""));
    return out;
  }
  // Reads what the cache holds, not what the manager shows. A load that returns nothing and a
  // stored empty list both come back as an empty vector, so tests cannot tell them apart here.
  std::vector<std::string> storedNames() const {
    const auto stored = caches()->loadAllTimelineMsgGroupInfo();
    return stored ? names(*stored) : std::vector<std::string>{};
  }
};

TEST_F(GroupListTest, ARefreshedListIsShownAndStored) {
  // The last field is the group id given to wireGroup below, 7 and 8; it ties a cached timeline
  // page to its group.
  const MsgTypeParam friends{11, 0, 0, 7};
  const MsgTypeParam family{11, 0, 0, 8};
  caches()->saveTimelineMsgGroupInfo({});
  auto screen = std::make_shared<GroupRecorder>();

  server_.enqueue(CommandReply::answer(groupsAnswer({wireGroup(7, "friends"), wireGroup(8, "family")})));
  service()->groupManagerRefresh(screen);
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(screen->events, (std::vector<std::string>{"success"}));
  EXPECT_EQ(commandName(0), "getGroupList");
  EXPECT_EQ(names(service()->groupManagerGetGroupList()), (std::vector<std::string>{"7 friends", "8 family"}));
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"7 friends", "8 family"}));

  // A later start shows the stored list before asking the server.
  NRGroupManager::setSharedManager(nullptr);
  // A new manager starts with an empty list. The stored groups appear only after
  // groupManagerReset, so this check has to come before that call.
  EXPECT_TRUE(service()->groupManagerGetGroupList().empty());
  service()->groupManagerReset();
  EXPECT_EQ(names(service()->groupManagerGetGroupList()), (std::vector<std::string>{"7 friends", "8 family"}));

  // A group that leaves the list takes its cached page with it.
  loadTimelinePage(friends, {71, 70});
  loadTimelinePage(family, {81});
  // This answer leaves out group 7, so its stored row and its cached page {71, 70} must go, while
  // page {81} of group 8 stays as the control.
  server_.enqueue(CommandReply::answer(groupsAnswer({wireGroup(8, "family")})));
  service()->groupManagerRefresh(screen);
  // The recorder is not cleared between refreshes, so the count to wait for is the running total.
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"8 family"}));
  EXPECT_TRUE(cachedIds(friends).empty());
  EXPECT_EQ(cachedIds(family), (std::vector<std::int64_t>{81}));
}

TEST_F(GroupListTest, AFailedRefreshIsToldWithItsCodeAndChangesNothing) {
  for (const auto& c : failureCases(-10005, -10003)) {
    SCOPED_TRACE(c.name);
    // Every failure case gets a new manager and one good refresh first, so there is a known list,
    // "3 work", that the failure could damage.
    NRGroupManager::setSharedManager(nullptr);
    auto screen = std::make_shared<GroupRecorder>();
    server_.enqueue(CommandReply::answer(groupsAnswer({wireGroup(3, "work")})));
    service()->groupManagerRefresh(screen);
    ASSERT_TRUE(waitForEvents(screen->events, 1));

    failNext(c, [&] { service()->groupManagerRefresh(screen); });
    ASSERT_TRUE(waitForEvents(screen->events, 2));
    EXPECT_EQ(screen->events, (std::vector<std::string>{"success", "failed " + std::to_string(c.code)}));
    EXPECT_EQ(names(service()->groupManagerGetGroupList()), (std::vector<std::string>{"3 work"}));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"3 work"}));
    EXPECT_EQ(NRGroupManager::shareManager()->netWorkRequest(), nullptr);
    // The next round starts with a queued answer again, so the failing behaviour must not outlive
    // its own round.
    answerFromQueue();
  }
}

TEST_F(GroupListTest, ARefreshWithoutAScreenDropsItsReply) {
  auto screen = std::make_shared<GroupRecorder>();
  server_.enqueue(CommandReply::answer(groupsAnswer({wireGroup(3, "work")})));
  service()->groupManagerRefresh(screen);
  ASSERT_TRUE(waitForEvents(screen->events, 1));

  server_.enqueue(CommandReply::answer(groupsAnswer({wireGroup(4, "play")})));
  service()->groupManagerRefresh(nullptr);
  // The shown list is emptied within the call itself, before any reply can be handled, because
  // main has not been pumped yet.
  EXPECT_TRUE(service()->groupManagerGetGroupList().empty());
  ASSERT_TRUE(server_.waitForCommands(2));
  // With no delegate there is no event to wait for; the manager letting go of its request is the
  // sign that the reply has been dealt with.
  ASSERT_TRUE(protocol_test::pumpMainUntil([] { return !NRGroupManager::shareManager()->netWorkRequest(); }));
  EXPECT_TRUE(service()->groupManagerGetGroupList().empty());
  // The stored list still comes from the first refresh: the dropped reply with "4 play" reaches
  // neither the cache nor the earlier screen.
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"3 work"}));
  EXPECT_EQ(screen->events.size(), 1u);
}

TEST_F(GroupListTest, OnlyTheCurrentScreenCanLeave) {
  auto screen = std::make_shared<GroupRecorder>();
  auto stranger = std::make_shared<GroupRecorder>();
  // A stalled reply keeps the request outstanding, so the delegate and the request can both be
  // inspected before and after each removal.
  server_.enqueue(CommandReply::stalled());
  service()->groupManagerRefresh(screen);
  ASSERT_TRUE(server_.waitForCommands(1));
  auto manager = NRGroupManager::shareManager();
  manager->groupManagerRemoveDelegate(stranger);
  EXPECT_EQ(manager->delegate(), screen);
  EXPECT_TRUE(manager->netWorkRequest());
  // When the current delegate leaves, its outstanding request goes too; the stranger's removal
  // above touched neither.
  manager->groupManagerRemoveDelegate(screen);
  EXPECT_EQ(manager->delegate(), nullptr);
  EXPECT_EQ(manager->netWorkRequest(), nullptr);
  server_.release();
  // The condition never holds, so main is pumped for the full 100 ms. That gives the released
  // reply time to arrive, if it were going to be delivered.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(screen->events.empty());
}

}  // namespace
}  // namespace lists_test
