// Channel message lists against the loopback command server: first and next
// pages anchored on the last message, the end of a list, one list for the
// hall's channel tab and one per channel for the picture-blog waterfall,
// failures that leave list and anchor as they were, and delegates per
// content type or per channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "logic/NRChannelMsgListHolder.h"
#include "logic/NRChannelMsgListManager.h"

namespace lists_test {
namespace {

using Events = std::vector<std::string>;

// Records each callback as one line of text, so a test can compare order and arguments together.
// Booleans go through std::to_string and read 1 or 0: "first 3 1 7" means three messages, more to
// come, channel 7.
class MsgListEvents : public NRChannelMsgListManagerReportDelegate {
 public:
  void ChannelMsgListManagerFailedToLoadList(std::int32_t channelId) override {
    events.push_back("failed " + std::to_string(channelId));
  }
  void ChannelMsgListManagerDidLoadNextPage(std::int32_t count, bool hasMore, std::int32_t channelId) override {
    events.push_back("next " + std::to_string(count) + " " + std::to_string(hasMore) + " " +
                     std::to_string(channelId));
  }
  void ChannelMsgListManagerDidLoadFirstPage(std::int32_t count, bool hasMore, std::int32_t channelId) override {
    events.push_back("first " + std::to_string(count) + " " + std::to_string(hasMore) + " " +
                     std::to_string(channelId));
  }
  void ChannelMsgListManagerDidGetTotalList(std::int32_t total, std::int32_t channelId) override {
    events.push_back("total " + std::to_string(total) + " " + std::to_string(channelId));
  }
  Events events;
};

// Time of the newest message in a page. The anchors expected below put each following message 60
// seconds earlier, so the third of a page stands at kNewest - 120.
constexpr std::int32_t kNewest = 1'700'000'000;

// Adds the paging fields to a plain message answer. hasNext travels as an int8, and total is
// independent of how many ids the page carries: the first test sends three ids with a total of 5.
AnswerPacket pageAnswer(const std::vector<std::int64_t>& ids, bool hasNext, std::int32_t total,
                        std::int32_t newestTime = kNewest) {
  AnswerPacket answer = messagesAnswer(ids, newestTime);
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  answer.body().set("totalMessage", total);
  return answer;
}

class ChannelMsgListTest : public ListsTest {
 protected:
  // Drops the shared manager so that lists, anchors and delegates of an earlier test cannot leak
  // into this one.
  void SetUp() override {
    ListsTest::SetUp();
    NRChannelMsgListManager::setSharedManager(nullptr);
    delegate_ = std::make_shared<MsgListEvents>();
  }
  void TearDown() override {
    ListsTest::TearDown();
    NRChannelMsgListManager::setSharedManager(nullptr);
  }
  // Asks for the shared manager on each call instead of keeping a pointer, because SetUp and
  // TearDown replace it.
  static std::shared_ptr<NRChannelMsgListManager> manager() { return NRChannelMsgListManager::shareManager(); }

  std::shared_ptr<MsgListEvents> delegate_;
};

TEST_F(ChannelMsgListTest, PagesAreAnchoredOnTheLastMessageUntilTheEnd) {
  // The two-argument form registers by content type alone and hears whichever channel the hall's
  // list shows. The three-argument form used further down names a channel as well.
  service()->ChannelMsgListManagerAddDelegate(delegate_, std::uint8_t{0});
  server_.enqueue(CommandReply::answer(pageAnswer({30, 29, 28}, true, 5)));
  service()->ChannelMsgListManagerLoadFirstPageWithChannelId(7, 0);
  // A first page makes two events, the page and then the total. A next page adds just one, hence
  // the wait for three below.
  ASSERT_TRUE(waitForEvents(delegate_->events, 2));
  EXPECT_EQ(delegate_->events, (Events{"first 3 1 7", "total 5 7"}));
  auto first = commandBody(0);
  EXPECT_EQ(commandName(0), "getChannelMsgList");
  EXPECT_EQ(first.int32("channelId"), 7);
  EXPECT_EQ(first.int32("pageSize"), 30);
  EXPECT_EQ(first.int8("navigation"), 0);
  EXPECT_TRUE(manager()->ChannelMsgListManagerMsgHasMore(7, 0));

  // This page starts 600 seconds back, so its times cannot be mistaken for the anchor time, which
  // must come from the first page.
  server_.enqueue(CommandReply::answer(pageAnswer({27, 26}, false, 5, kNewest - 600)));
  service()->ChannelMsgListManagerLoadNextPageWithChannelId(7, 0);
  ASSERT_TRUE(waitForEvents(delegate_->events, 3));
  EXPECT_EQ(delegate_->events.back(), "next 2 0 7");
  auto next = commandBody(1);
  EXPECT_EQ(next.int8("navigation"), 1);
  // Message 28 is third in the first page, two steps of 60 seconds after the newest: time and id
  // must both come from that same message.
  EXPECT_EQ(next.int32("refTime"), kNewest - 120);
  EXPECT_EQ(next.int64("refMsgId"), 28);
  EXPECT_EQ(idsOf(service()->ChannelMsgListManagerGetChannelMsgList(7, 0)),
            (std::vector<std::int64_t>{30, 29, 28, 27, 26}));
  EXPECT_FALSE(manager()->ChannelMsgListManagerMsgHasMore(7, 0));
}

TEST_F(ChannelMsgListTest, AFailedNextPageIsAskedAgainFromTheSameAnchor) {
  // The failure callback carries the channel and no code, so the codes handed to failureCases are
  // not compared here.
  for (const auto& c : failureCases(0, 0)) {
    SCOPED_TRACE(c.name);
    // The manager lives on through the cases, so from the second one on the list still holds 30,
    // 29, 28 when the first page is loaded. Finding 30, 29 afterwards shows that a first page
    // replaces the list.
    delegate_->events.clear();
    answerFromQueue();
    service()->ChannelMsgListManagerAddDelegate(delegate_, 3, 4);
    server_.enqueue(CommandReply::answer(pageAnswer({30, 29}, true, 9)));
    service()->ChannelMsgListManagerLoadFirstPageWithChannelId(3, 4);
    ASSERT_TRUE(waitForEvents(delegate_->events, 2));

    failNext(c, [] { service()->ChannelMsgListManagerLoadNextPageWithChannelId(3, 4); });
    ASSERT_TRUE(waitForEvents(delegate_->events, 3));
    EXPECT_EQ(delegate_->events.back(), "failed 3");
    // Exactly one event may follow the failed request. As the delegate is added again in each
    // case, this also requires that a repeated add does not double its events.
    EXPECT_EQ(delegate_->events.size(), 3u);
    EXPECT_EQ(idsOf(service()->ChannelMsgListManagerGetChannelMsgList(3, 4)), (std::vector<std::int64_t>{30, 29}));
    // Navigation stays at 1, the next-page value, so the retry does not fall back to a first page.
    EXPECT_EQ(manager()->holderFor(3, 4)->pageNavi(), 1);

    answerFromQueue();
    server_.enqueue(CommandReply::answer(pageAnswer({28}, false, 9, kNewest - 120)));
    // Command indexes start at 0, so the count taken before the retry is the index of the retry
    // itself, whatever earlier cases have sent.
    const std::size_t before = server_.commandCount();
    service()->ChannelMsgListManagerLoadNextPageWithChannelId(3, 4);
    ASSERT_TRUE(waitForEvents(delegate_->events, 4));
    EXPECT_EQ(delegate_->events.back(), "next 1 0 3");
    EXPECT_EQ(commandBody(before).int64("refMsgId"), 29);
    EXPECT_EQ(commandBody(before).int32("refTime"), kNewest - 60);
    EXPECT_EQ(idsOf(service()->ChannelMsgListManagerGetChannelMsgList(3, 4)),
              (std::vector<std::int64_t>{30, 29, 28}));
  }
}

TEST_F(ChannelMsgListTest, PictureChannelsKeepTheirOwnLists) {
  auto other = std::make_shared<MsgListEvents>();
  service()->ChannelMsgListManagerAddDelegate(delegate_, 7, 4);
  service()->ChannelMsgListManagerAddDelegate(other, 9, 4);
  // Distinct notification names keep an answer for channel 7 from being delivered to the list of
  // channel 9.
  EXPECT_NE(manager()->holderFor(7, 4)->notificationName(), manager()->holderFor(9, 4)->notificationName());
  server_.enqueue(CommandReply::answer(pageAnswer({70, 69}, false, 2)));
  service()->ChannelMsgListManagerLoadFirstPageWithChannelId(7, 4);
  ASSERT_TRUE(waitForEvents(delegate_->events, 2));
  server_.enqueue(CommandReply::answer(pageAnswer({90}, false, 1)));
  service()->ChannelMsgListManagerLoadFirstPageWithChannelId(9, 4);
  ASSERT_TRUE(waitForEvents(other->events, 2));

  EXPECT_EQ(delegate_->events, (Events{"first 2 0 7", "total 2 7"}));
  EXPECT_EQ(other->events, (Events{"first 1 0 9", "total 1 9"}));
  // Read after channel 9 has loaded, to show that its first page did not replace the list of
  // channel 7.
  EXPECT_EQ(idsOf(service()->ChannelMsgListManagerGetChannelMsgList(7, 4)), (std::vector<std::int64_t>{70, 69}));
  EXPECT_EQ(idsOf(service()->ChannelMsgListManagerGetChannelMsgList(9, 4)), (std::vector<std::int64_t>{90}));
  EXPECT_EQ(commandBody(1).int32("channelId"), 9);
}

TEST_F(ChannelMsgListTest, TheHallListFollowsTheLastOpenedChannel) {
  service()->ChannelMsgListManagerAddDelegate(delegate_, std::uint8_t{0});
  // A per-channel delegate of the hall's list hears nothing.
  auto stray = std::make_shared<MsgListEvents>();
  service()->ChannelMsgListManagerAddDelegate(stray, 7, 0);
  server_.setHandler([](const CommandRecord&) { return CommandReply::stalled(); });
  service()->ChannelMsgListManagerLoadFirstPageWithChannelId(7, 0);
  // The first request must have reached the server before the handler is removed. Otherwise it
  // could take the queued answer meant for channel 9.
  ASSERT_TRUE(server_.waitForCommands(1));
  // The first channel's request stays held while the list moves to the
  // second channel, whose answer comes from the queue.
  server_.setHandler(nullptr);
  server_.enqueue(CommandReply::answer(pageAnswer({90, 89}, false, 2)));
  service()->ChannelMsgListManagerLoadFirstPageWithChannelId(9, 0);
  ASSERT_TRUE(waitForEvents(delegate_->events, 2));
  EXPECT_EQ(delegate_->events, (Events{"first 2 0 9", "total 2 9"}));
  EXPECT_TRUE(stray->events.empty());
  EXPECT_EQ(idsOf(service()->ChannelMsgListManagerGetChannelMsgList(9, 0)), (std::vector<std::int64_t>{90, 89}));
  // The abandoned request's late answer changes nothing.
  server_.release();
  // There is no event to wait for when nothing should happen, so the condition stays false and the
  // main loop runs for the full 100 ms, giving a late answer time to show up.
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(delegate_->events, (Events{"first 2 0 9", "total 2 9"}));
  EXPECT_EQ(idsOf(service()->ChannelMsgListManagerGetChannelMsgList(9, 0)), (std::vector<std::int64_t>{90, 89}));

  // Removing the last delegate empties the list.
  service()->ChannelMsgListManagerRemoveDelegate(delegate_, std::uint8_t{0});
  // The per-channel delegate was never removed, yet the list is emptied: it does not count as a
  // listener that keeps the hall's list alive.
  EXPECT_TRUE(service()->ChannelMsgListManagerGetChannelMsgList(9, 0).empty());
  // No list for other content types.
  service()->ChannelMsgListManagerLoadFirstPageWithChannelId(9, 2);
  EXPECT_EQ(manager()->holderFor(9, 2), nullptr);
}

TEST_F(ChannelMsgListTest, TheCountStartsAFirstPageWhenNothingWasLoaded) {
  service()->ChannelMsgListManagerAddDelegate(delegate_, 5, 4);
  server_.enqueue(CommandReply::answer(pageAnswer({50}, false, 1)));
  // Asking for the count is what sends the request here; no load method is called. The answer is
  // queued first, and the call itself returns 0 without waiting for it.
  EXPECT_EQ(manager()->ChannelMsgListManagerGetTotalChannelCountWithChannelId(5, 4), 0);
  ASSERT_TRUE(waitForEvents(delegate_->events, 2));
  EXPECT_EQ(delegate_->events, (Events{"first 1 0 5", "total 1 5"}));
  EXPECT_EQ(manager()->ChannelMsgListManagerGetTotalChannelCountWithChannelId(5, 4), 1);
  // The second count call found a loaded list and sent no further command.
  EXPECT_EQ(server_.commandCount(), 1u);
}

}  // namespace
}  // namespace lists_test
