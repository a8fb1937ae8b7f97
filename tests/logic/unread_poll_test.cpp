// The unread counters and their poll: the thinning schedule on the virtual
// clock against the loopback command server, what a reply changes and
// broadcasts, the banner set a reply announces, the micro-group mention
// count through its hook, and the counters' own rules.

#include <gtest/gtest.h>

#include "ManagerTestSupport.h"
#include "http_server.h"
#include "pf/core/Clock.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace manager_test {
namespace {

// The micro-group new-message manager as the poll sees it: records when it
// was asked and answers when the test says so.
class FakeMentionSource : public NRUnreadMentionSource {
 public:
  void wqNewMsgManagerSetDelegate(const std::shared_ptr<NRWQNewMsgManagerDelegate>& d) override {
    delegate = d;
    delegateAddress = d.get();
  }
  void wqNewMsgManagerRemoveDelegate(const NRWQNewMsgManagerDelegate* d) override {
    if (d == delegateAddress) {
      delegate.reset();
      delegateAddress = nullptr;
    }
  }
  void wqNewMsgManagerRequestNewMentioned(const NROptString& accountId) override {
    askedAt.push_back(pf::core::monotonicNow());
    accounts.push_back(accountId);
  }
  void answer(std::int32_t count) {
    if (auto d = delegate.lock()) d->wqNewMsgManagerDidGetNewMentioned(count);
  }

  std::weak_ptr<NRWQNewMsgManagerDelegate> delegate;
  const NRWQNewMsgManagerDelegate* delegateAddress = nullptr;
  std::vector<double> askedAt;
  std::vector<NROptString> accounts;
};

struct Counts {
  std::int32_t home, atme, direct, follower;
  bool operator==(const Counts&) const = default;
};

Counts countsOf(const NRUnreadController& c) {
  return {c.unreadHome(), c.unreadAtme(), c.unreadDirect(), c.unreadFollower()};
}

AnswerPacket latestInfo(Counts counts, std::int64_t bannerSetId = 0) {
  AnswerPacket answer;
  answer.body()
      .set("newMsgAmount", counts.home)
      .set("newMentionedAmount", counts.atme)
      .set("newDirectAmount", counts.direct)
      .set("newFollowerAmount", counts.follower)
      .set("bannerSetId", bannerSetId);
  return answer;
}

class UnreadPollTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    source_ = std::make_shared<FakeMentionSource>();
    NRUnreadMentionSource::setShared(source_);
    NRUnreadController::setLatestConfigurationRequest([this] { ++configurationRequests_; });
  }

  // Waits until `log` has `n` posts.
  static bool waitForPosts(const NotificationLog& log, std::size_t n) {
    return protocol_test::pumpMainUntil([&] { return log.count() >= n; });
  }

  std::shared_ptr<FakeMentionSource> source_;
  int configurationRequests_ = 0;
};

TEST_F(UnreadPollTest, PollsThinOutOnTheTimerAndEveryAnswerIsBroadcast) {
  pf::core::ScopedClock scoped(std::make_shared<pf::core::VirtualClock>());
  auto clock = std::static_pointer_cast<pf::core::VirtualClock>(pf::core::Clock::current());

  // The answers of the polls, in order; the third one fails.
  const std::vector<AnswerPacket> answers = {
      latestInfo({3, 1, 0, 2}),
      latestInfo({5, -1, 4, -1}),  // negative amounts leave their counters alone
      AnswerPacket().ret(12),
      latestInfo({0, 0, 0, 0}),
  };
  std::size_t served = 0;
  server_.setCommandHandler("getLatestInfo", [&](const CommandRecord&) {
    return CommandReply::answer(answers.at(std::min(served++, answers.size() - 1)));
  });
  NotificationLog changed(kNotificationOfUnreadChanged);

  unread()->startTimer();
  const double moments[] = {60, 240, 540, 840};
  const Counts after[] = {{3, 1, 0, 2}, {5, 1, 4, 2}, {5, 1, 4, 2}, {0, 0, 0, 0}};
  const std::size_t postsAfter[] = {1, 2, 2, 3};
  for (std::size_t i = 0; i < 4; ++i) {
    clock->advance(moments[i] - 1 - pf::core::monotonicNow());
    EXPECT_EQ(source_->askedAt.size(), i) << "no poll before " << moments[i];
    clock->advance(1);
    ASSERT_EQ(source_->askedAt.size(), i + 1) << "a poll at " << moments[i];
    EXPECT_DOUBLE_EQ(source_->askedAt.back(), moments[i]);
    ASSERT_TRUE(server_.waitForCommands(i + 1));
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return unread()->netWorkRequest() == nullptr; }));
    EXPECT_EQ(countsOf(*unread()), after[i]) << "after the poll at " << moments[i];
    EXPECT_EQ(changed.count(), postsAfter[i]) << "after the poll at " << moments[i];
  }
  // Every post names the controller; the failed poll asked for no configuration.
  for (const auto& object : changed.objects) EXPECT_EQ(object.objectAs<NRUnreadController>(), unread());
  EXPECT_EQ(configurationRequests_, 3);
  EXPECT_EQ(commandsNamed("getLatestInfo").size(), 4u);
  EXPECT_EQ(source_->accounts.front(), std::string(kAccount));

  // Stopped, it polls no more.
  unread()->stopTimer();
  clock->advance(600);
  EXPECT_EQ(source_->askedAt.size(), 4u);
  EXPECT_FALSE(unread()->isPolling());
}

TEST_F(UnreadPollTest, AnnouncedBannerSetLoadsOnceAndExpiredBannersDrop) {
  pf::core::ScopedClock scoped(std::make_shared<pf::core::VirtualClock>());
  auto clock = std::static_pointer_cast<pf::core::VirtualClock>(pf::core::Clock::current());
  const std::int64_t now = static_cast<std::int64_t>(pf::core::now().secondsSince1970);

  nrtest::HttpServer pictures;
  pictures.setHandler([](const nrtest::HttpRequestRecord&) {
    auto png = pf::gfx::encodePNG(*pf::gfx::Image::filled(4, 2, pf::gfx::Color::rgba(0.1, 0.5, 0.9)));
    return nrtest::HttpReply::ok(std::string(png->begin(), png->end()));
  });
  server_.setCommandHandler("getLatestInfo",
                            [](const CommandRecord&) { return CommandReply::answer(latestInfo({1, 0, 0, 0}, 7)); });
  server_.setCommandHandler("getBannerSetInfoById", [&](const CommandRecord&) {
    return CommandReply::answer(bannerSetAnswer({
        wireBanner(1, 0, now + 10'000, pictures.url("/common.png")),
        wireBanner(2, -4, now + 100),     // an operation banner that ends soon
        wireBanner(3, -4, now + 10'000),
        wireBanner(4, 12, now - 1),       // a location banner already over
        wireBanner(5, 12, now + 10'000),
    }));
  });
  NotificationLog arrays(kNotificationOfBannerArrayReady);
  NotificationLog common(kNotificationOfBannerReady);

  unread()->startTimer();
  clock->advance(60);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return arrays.count() == 1 && common.count() == 1; }));
  ASSERT_EQ(commandsNamed("getBannerSetInfoById").size(), 1u);
  EXPECT_EQ(commandsNamed("getBannerSetInfoById")[0].body->int64("bannerSetId"), 7);
  EXPECT_EQ(idsOf(service()->getOperationBannerArray()), (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(idsOf(service()->getLbsBannerArray()), (std::vector<std::int64_t>{5}));
  EXPECT_TRUE(service()->commonBannerIsNeedShow());
  EXPECT_EQ(service()->getCurrentCommonBannerInfo()->bannerId(), 1);

  // The next poll announces the same set: no load, but the operation banner
  // that ended in between is dropped.
  clock->advance(180);
  ASSERT_TRUE(server_.waitForCommands(3));
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return arrays.count() == 2; }));
  settle();
  EXPECT_EQ(commandsNamed("getLatestInfo").size(), 2u);
  EXPECT_EQ(commandsNamed("getBannerSetInfoById").size(), 1u);
  EXPECT_EQ(idsOf(service()->getOperationBannerArray()), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(arrays.infos.back()[kNotificationBannerType].toInt64(), NRBannerSetManager::kOperationBanners);
  EXPECT_FALSE(arrays.infos.back()[kNotificationBannerSetFromNetWork].toBool());
  EXPECT_EQ(idsOf(service()->getLbsBannerArray()), (std::vector<std::int64_t>{5}));
  EXPECT_EQ(common.count(), 1u);
}

TEST_F(UnreadPollTest, ARequestCarriesTheEmptyRepostSwitchAndOnlyOneIsOutstanding) {
  struct RestoreProvider {
    ~RestoreProvider() { NRConfig::setProfileValueProvider(nullptr); }
  } restore;
  server_.setCommandHandler("getLatestInfo", [](const CommandRecord&) { return CommandReply::stalled(); });

  // No preferences yet: the switch is not sent.
  unread()->queryUnread();
  ASSERT_TRUE(server_.waitForCommands(1));
  EXPECT_FALSE(commandsNamed("getLatestInfo")[0].body->has("nullRefFlag"));

  NRConfig::setProfileValueProvider([](const std::string& key) { return key == "kYLKD_PAD_KEY_ShieldBlankRelay" ? 1 : -1; });
  const auto first = unread()->netWorkRequest();
  unread()->queryUnread();
  ASSERT_TRUE(server_.waitForCommands(2));
  EXPECT_EQ(commandsNamed("getLatestInfo")[1].body->int8("nullRefFlag"), 1);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isCancelled());
  EXPECT_NE(unread()->netWorkRequest(), first);
  EXPECT_EQ(source_->askedAt.size(), 2u);
}

TEST_F(UnreadPollTest, FailedPollsChangeNothing) {
  struct Case {
    const char* what;
    std::function<CommandReply()> reply;
  };
  const std::vector<Case> cases = {
      {"command refused", [] { return CommandReply::answer(latestInfo({9, 9, 9, 9}, 7).ret(3)); }},
      {"envelope failure", [] { return CommandReply::answer(latestInfo({9, 9, 9, 9}, 7).iRet(-2)); }},
      {"connection dropped", [] { return CommandReply::dropped(); }},
  };
  unread()->setUnReadHome(1, 2, 3, 4);
  NotificationLog changed(kNotificationOfUnreadChanged);
  for (const auto& c : cases) {
    server_.setCommandHandler("getLatestInfo", [reply = c.reply](const CommandRecord&) { return reply(); });
    unread()->queryUnread();
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return unread()->netWorkRequest() == nullptr; })) << c.what;
    settle();
    EXPECT_EQ(countsOf(*unread()), (Counts{1, 2, 3, 4})) << c.what;
    EXPECT_EQ(changed.count(), 0u) << c.what;
    EXPECT_EQ(configurationRequests_, 0) << c.what;
    EXPECT_EQ(banners()->currentBannerSetId(), -1) << c.what;
  }
  EXPECT_TRUE(commandsNamed("getBannerSetInfoById").empty());
}

TEST_F(UnreadPollTest, CountersFollowTheirSetters) {
  NotificationLog changed(kNotificationOfUnreadChanged);
  unread()->setUnReadHome(4, 5, 6, 7);
  unread()->setUnReadHome(0, -1, -1, -1);  // the home list was read
  EXPECT_EQ(countsOf(*unread()), (Counts{0, 5, 6, 7}));
  EXPECT_EQ(changed.count(), 2u);

  // The micro-group mention counter: set quietly, or by the count that
  // arrives for the poll (broadcast).
  unread()->setUnreadWqAtme(2);
  EXPECT_EQ(changed.count(), 2u);
  unread()->queryUnread();
  source_->answer(8);
  EXPECT_EQ(unread()->unreadWqAtme(), 8);
  EXPECT_EQ(changed.count(), 3u);

  // Reset zeroes the four others, stops the poll, and tells no one.
  unread()->startTimer();
  unread()->reset();
  EXPECT_EQ(countsOf(*unread()), (Counts{0, 0, 0, 0}));
  EXPECT_EQ(unread()->unreadWqAtme(), 8);
  EXPECT_FALSE(unread()->isPolling());
  EXPECT_EQ(unread()->netWorkRequest(), nullptr);
  EXPECT_EQ(changed.count(), 3u);
}

TEST_F(UnreadPollTest, RestartingTheTimerStartsTheThinningOver) {
  pf::core::ScopedClock scoped(std::make_shared<pf::core::VirtualClock>());
  auto clock = std::static_pointer_cast<pf::core::VirtualClock>(pf::core::Clock::current());
  server_.setCommandHandler("getLatestInfo", [](const CommandRecord&) { return CommandReply::answer(latestInfo({0, 0, 0, 0})); });

  unread()->stopTimer();  // without a timer: only the tick values
  EXPECT_EQ(unread()->tickNum(), 0);
  unread()->startTimer();
  clock->advance(60);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return unread()->netWorkRequest() == nullptr; }));
  clock->advance(120);  // two of the three ticks before the second poll
  EXPECT_EQ(unread()->tickNum(), 2);
  EXPECT_EQ(unread()->catchNum(), 1);

  unread()->startTimer();
  unread()->startTimer();
  EXPECT_EQ(unread()->tickNum(), 0);
  EXPECT_EQ(unread()->catchNum(), 0);
  clock->advance(60);  // one timer, one poll, one tick after the restart
  ASSERT_EQ(source_->askedAt.size(), 2u);
  EXPECT_DOUBLE_EQ(source_->askedAt[1], 240);
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return unread()->netWorkRequest() == nullptr; }));
  EXPECT_EQ(commandsNamed("getLatestInfo").size(), 2u);
}

TEST_F(UnreadPollTest, AControllerThatGoesAwayLeavesTheMentionManager) {
  unread()->queryUnread();
  EXPECT_EQ(source_->delegateAddress, static_cast<NRWQNewMsgManagerDelegate*>(unread().get()));
  const auto pending = unread()->netWorkRequest();
  ASSERT_TRUE(pending);
  NRUnreadController::setSharedInstance(nullptr);
  EXPECT_EQ(source_->delegateAddress, nullptr);
  EXPECT_TRUE(pending->isCancelled());
}

}  // namespace
}  // namespace manager_test
