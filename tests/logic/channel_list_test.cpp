// Channel lists against the loopback command server with the real store:
// paging five channels at a time, the complete list written to the store and
// read back, the update time and hash code sent with every page and kept per
// content type, failures that leave list, cursor and stored pair as they
// were, and the merge of a stored list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "logic/NRChannelListEngine.h"
#include "logic/NRChannelListManager.h"

namespace lists_test {
namespace {

using Events = std::vector<std::string>;

// Keeps each delegate call as a word and its count, so that a test can compare the whole course of
// a load. "next" counts the channels of one page, "total" those of the complete list.
class ChannelEvents : public NRChannelListManagerReportDelegate {
 public:
  void ChannelListManagerLocalDataDidLoaded(std::int32_t count) override {
    events.push_back("local " + std::to_string(count));
  }
  void ChannelListManagerFailedToLoadList() override { events.push_back("failed"); }
  void ChannelListManagerDidLoadNextPage(std::int32_t count) override {
    events.push_back("next " + std::to_string(count));
  }
  void ChannelListManagerDidLoadFirstPage(std::int32_t count) override {
    events.push_back("first " + std::to_string(count));
  }
  void ChannelListManagerDidGetTotalList(std::int32_t count) override {
    events.push_back("total " + std::to_string(count));
  }
  Events events;
};

// One page with the ids firstId to firstId + count - 1. The total is the size of the whole list,
// not of the page, and decides whether more pages are to come. time and hash are the pair that the
// client has to send with its next request.
AnswerPacket channelsAnswer(std::int32_t firstId, std::int32_t count, std::int32_t total, std::int64_t time,
                            std::int32_t hash) {
  AnswerPacket answer;
  std::vector<brisel::Channel> channels;
  for (std::int32_t i = 0; i < count; ++i) {
    brisel::Channel c;
    c.channelId = firstId + i;
    c.channelName = "channel " + std::to_string(firstId + i);
    c.summary = "about " + std::to_string(firstId + i);
    c.iconUrl = {"http://icons.test/" + std::to_string(firstId + i) + ".png"};
    channels.push_back(c);
  }
  handler_test::putList(answer, "channelList", channels);
  answer.body().set("total", total);
  answer.body().set("timestamp", time);
  answer.body().set("hashcode", hash);
  return answer;
}

std::vector<std::int32_t> channelIds(const NRChannelList& list) {
  std::vector<std::int32_t> ids;
  for (const auto& c : list) ids.push_back(c->channelId());
  return ids;
}

// A channel with just an id and a name, enough for the merge to tell a repeated id from a new one
// and to show whose content was kept.
std::shared_ptr<NRDataChannel> channel(std::int32_t id, const std::string& name) {
  auto c = std::make_shared<NRDataChannel>();
  c->setChannelId(id);
  c->setChannelName(name);
  return c;
}

class ChannelListTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    // With no shared manager set, the next use makes a new one, so engines and delegates do not
    // carry over between tests.
    NRChannelListManager::setSharedManager(nullptr);
    delegate_ = std::make_shared<ChannelEvents>();
  }
  void TearDown() override {
    ListsTest::TearDown();
    NRChannelListManager::setSharedManager(nullptr);
  }
  static std::shared_ptr<NRChannelListManager> manager() { return NRChannelListManager::shareManager(); }

  // Pages of a list of 12 channels (ids 1..12) until it is complete.
  void loadTwelve(std::uint8_t type) {
    service()->ChannelListManagerAddDelegate(delegate_, type);
    // The pages hold 5, 5 and 2 channels. Their times and hashes all differ, so a request shows
    // which reply its pair was taken from.
    server_.enqueue(CommandReply::answer(channelsAnswer(1, 5, 12, 1000, 11)));
    service()->ChannelListManagerLoadFirstPage(type);
    ASSERT_TRUE(waitForEvents(delegate_->events, 1));
    server_.enqueue(CommandReply::answer(channelsAnswer(6, 5, 12, 2000, 22)));
    service()->ChannelListManagerLoadNextPage(type);
    ASSERT_TRUE(waitForEvents(delegate_->events, 2));
    server_.enqueue(CommandReply::answer(channelsAnswer(11, 2, 12, 3000, 33)));
    service()->ChannelListManagerLoadNextPage(type);
    // Waits for four events after three pages, because the last page brings two: "next 2" for
    // itself and "total 12" for the list that it completes.
    ASSERT_TRUE(waitForEvents(delegate_->events, 4));
  }

  std::shared_ptr<ChannelEvents> delegate_;
};

TEST_F(ChannelListTest, PagesUntilCompleteThenStoresTheList) {
  loadTwelve(0);
  EXPECT_EQ(delegate_->events, (Events{"first 5", "next 5", "next 2", "total 12"}));
  EXPECT_EQ(channelIds(service()->ChannelListManagerGetChannelList(0)),
            (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_FALSE(manager()->ChannelListManagerChannelHasMore(0));
  EXPECT_EQ(manager()->ChannelListManagerGetChannelTotalCount(0), 12);

  // Each page sends the pair of the page before it.
  ASSERT_EQ(server_.commandCount(), 3u);
  // The values move along by one request: the first sends 0 and 0, as nothing is stored, the
  // second the 1000 and 11 of page one, the third the 2000 and 22 of page two.
  const std::int64_t times[] = {0, 1000, 2000};
  const std::int32_t hashes[] = {0, 11, 22};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto body = commandBody(i);
    EXPECT_EQ(commandName(i), "getChannelList");
    // Pages are numbered from 1.
    EXPECT_EQ(body.int32("pageNo"), static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(body.int32("pageSize"), 5);
    EXPECT_EQ(body.int64("timestamp"), times[i]);
    EXPECT_EQ(body.int32("hashcode"), hashes[i]);
    EXPECT_EQ(body.int8("contentType"), 0);
  }
  auto stored = caches()->loadChannelListWithType(0);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 12u);
  // The pair of the last page, 3000 and 33, is the one that stays with the stored list.
  EXPECT_EQ(NRConfig::getLastUpdateTimeForChannelList(0), 3000);
  EXPECT_EQ(NRConfig::getLastHashCodeForChannelList(0), 33);
}

TEST_F(ChannelListTest, AStoredListIsServedAndItsPairSentWithTheNextFirstPage) {
  loadTwelve(0);
  // As after a restart: a new manager reads the stored list.
  NRChannelListManager::setSharedManager(nullptr);
  // A screen of its own, so the events of the first manager's load do not mix with those of the
  // new one.
  auto screen = std::make_shared<ChannelEvents>();
  service()->ChannelListManagerAddDelegate(screen, 0);
  service()->ChannelListManagerLoadChannelData(0);
  // The stored list is read within the call, so its event is there without pumping.
  EXPECT_EQ(screen->events, (Events{"local 12"}));
  EXPECT_EQ(service()->ChannelListManagerGetChannelList(0).size(), 12u);
  // Still the three commands of loadTwelve: reading the store asks nothing of the server.
  EXPECT_EQ(server_.commandCount(), 3u);

  // The first page asks with the pair of the stored list, so the server can
  // tell that nothing changed.
  server_.enqueue(CommandReply::answer(channelsAnswer(1, 5, 12, 3000, 33)));
  service()->ChannelListManagerLoadFirstPage(0);
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  EXPECT_EQ(commandBody(3).int64("timestamp"), 3000);
  EXPECT_EQ(commandBody(3).int32("hashcode"), 33);
}

TEST_F(ChannelListTest, UpdateTimeAndHashAreKeptPerContentType) {
  auto keeper = std::make_shared<ChannelEvents>();
  service()->ChannelListManagerAddDelegate(keeper, 4);
  // Two channels out of two: the first page completes the list, so one "total 2" is told and no
  // "first".
  server_.enqueue(CommandReply::answer(channelsAnswer(40, 2, 2, 4444, 44)));
  service()->ChannelListManagerLoadFirstPage(4);
  ASSERT_TRUE(waitForEvents(keeper->events, 1));
  EXPECT_EQ(keeper->events, (Events{"total 2"}));

  service()->ChannelListManagerAddDelegate(delegate_, 0);
  server_.enqueue(CommandReply::answer(channelsAnswer(1, 3, 3, 1000, 11)));
  service()->ChannelListManagerLoadFirstPage(0);
  ASSERT_TRUE(waitForEvents(delegate_->events, 1));
  // Type 4 has saved 4444 and 44 by now. A pair shared by all types would show up here, where type
  // 0 must still send zeros.
  EXPECT_EQ(commandBody(1).int64("timestamp"), 0);
  EXPECT_EQ(commandBody(1).int32("hashcode"), 0);
  EXPECT_EQ(commandBody(1).int8("contentType"), 0);
  EXPECT_EQ(NRConfig::getLastUpdateTimeForChannelList(4), 4444);
  EXPECT_EQ(NRConfig::getLastUpdateTimeForChannelList(0), 1000);
  // Each engine holds only its own channels.
  EXPECT_EQ(channelIds(service()->ChannelListManagerGetChannelList(4)), (std::vector<std::int32_t>{40, 41}));
  EXPECT_EQ(channelIds(service()->ChannelListManagerGetChannelList(0)), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(ChannelListTest, AShortListIsCompleteAtOnceAndNotStored) {
  service()->ChannelListManagerAddDelegate(delegate_, 0);
  server_.enqueue(CommandReply::answer(channelsAnswer(1, 3, 3, 1000, 11)));
  service()->ChannelListManagerLoadFirstPage(0);
  ASSERT_TRUE(waitForEvents(delegate_->events, 1));
  EXPECT_EQ(delegate_->events, (Events{"total 3"}));
  const auto stored = caches()->loadChannelListWithType(0);
  // Both a missing result and an empty one count as nothing stored.
  EXPECT_TRUE(!stored || stored->empty());

  // Nothing stored: reading it back clears the pair.
  service()->ChannelListManagerCleanup(0);
  // The page had left the pair 1000 and 11. With no stored list it is set back to 0, for otherwise
  // the server could answer that nothing had changed about a list the client does not have.
  service()->ChannelListManagerLoadChannelData(0);
  EXPECT_EQ(NRConfig::getLastUpdateTimeForChannelList(0), 0);
  EXPECT_EQ(NRConfig::getLastHashCodeForChannelList(0), 0);
  EXPECT_TRUE(service()->ChannelListManagerGetChannelList(0).empty());
  EXPECT_EQ(manager()->ChannelListManagerGetChannelTotalCount(0), 0);
}

TEST_F(ChannelListTest, AFailedNextPageLeavesListCursorAndPairAsTheyWere) {
  // The codes do not matter here, since the failed event carries none; the cases differ in how the
  // page fails.
  for (const auto& c : failureCases(0, 0)) {
    SCOPED_TRACE(c.name);
    delegate_->events.clear();
    // The case before may have left the server failing, so it is set to take queued answers before
    // the first page is asked for.
    answerFromQueue();
    service()->ChannelListManagerAddDelegate(delegate_, 0);
    server_.enqueue(CommandReply::answer(channelsAnswer(1, 5, 12, 1000, 11)));
    service()->ChannelListManagerLoadFirstPage(0);
    ASSERT_TRUE(waitForEvents(delegate_->events, 1));

    failNext(c, [] { service()->ChannelListManagerLoadNextPage(0); });
    ASSERT_TRUE(waitForEvents(delegate_->events, 2));
    EXPECT_EQ(delegate_->events, (Events{"first 5", "failed"}));
    EXPECT_EQ(service()->ChannelListManagerGetChannelList(0).size(), 5u);
    // The 1000 and 11 of page one. The pair moves on with a page that arrived, not with one that
    // was asked for.
    EXPECT_EQ(NRConfig::getLastUpdateTimeForChannelList(0), 1000);
    EXPECT_EQ(NRConfig::getLastHashCodeForChannelList(0), 11);

    // The failed page is asked again.
    answerFromQueue();
    server_.enqueue(CommandReply::answer(channelsAnswer(6, 5, 12, 2000, 22)));
    // The index that the repeated command will have, since commands are counted from 0.
    const std::size_t before = server_.commandCount();
    service()->ChannelListManagerLoadNextPage(0);
    ASSERT_TRUE(waitForEvents(delegate_->events, 3));
    EXPECT_EQ(delegate_->events.back(), "next 5");
    // Page 2 again and not 3: a cursor that moved on with the failed request would skip channels 6
    // to 10.
    EXPECT_EQ(commandBody(before).int32("pageNo"), 2);
    EXPECT_EQ(service()->ChannelListManagerGetChannelList(0).size(), 10u);
    // Empties the list, so the next case starts again with a first page of five.
    service()->ChannelListManagerCleanup(0);
  }
}

TEST_F(ChannelListTest, MergeAppendsOnlyNewIdsAndRemovingTheLastDelegateCleansUp) {
  auto engine = manager()->engineForContentType(0);
  engine->ChannelListManagerSetChannelList({channel(3, "three"), channel(1, "one")});
  // The order held after the first call is read back and not assumed; the merge is then measured
  // against it.
  const auto held = channelIds(engine->ChannelListManagerGetChannelList());
  ASSERT_EQ(held.size(), 2u);
  // Channel 1 is held already, while 7 is new and comes twice, so the three entries add one
  // channel to the two held.
  engine->ChannelListManagerSetChannelList({channel(1, "one again"), channel(7, "seven"), channel(7, "seven late")});
  const auto list = engine->ChannelListManagerGetChannelList();
  ASSERT_EQ(list.size(), 3u);
  // Held channels keep their place and content; a later repeat wins.
  EXPECT_EQ((std::vector<std::int32_t>{list[0]->channelId(), list[1]->channelId()}), held);
  for (const auto& c : list)
    if (c->channelId() == 1) {
      EXPECT_EQ(c->channelName(), "one");
    }
  // Within one incoming list the later of two entries with the same id is kept, unlike a channel
  // already held, which does not give way.
  EXPECT_EQ(list[2]->channelName(), "seven late");
  EXPECT_EQ(engine->ChannelListManagerGetChannelTotalCount(), 3);

  service()->ChannelListManagerAddDelegate(delegate_, 0);
  // No reply comes, so the load is still running when the delegate is removed.
  server_.setHandler([](const CommandRecord&) { return CommandReply::stalled(); });
  service()->ChannelListManagerLoadFirstPage(0);
  ASSERT_TRUE(server_.waitForCommands(1));
  EXPECT_TRUE(engine->isLoading());
  // This was the only delegate of type 0. Its removal stops the running load and empties the list,
  // including the three channels merged above.
  service()->ChannelListManagerRemoveDelegate(delegate_, 0);
  EXPECT_FALSE(engine->isLoading());
  EXPECT_TRUE(service()->ChannelListManagerGetChannelList(0).empty());
  answerFromQueue();
  // The condition does not come true, so this pumps for the full 100 milliseconds and gives a late
  // callback the chance to show itself.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(delegate_->events.empty());
}

}  // namespace
}  // namespace lists_test
