// Timeline engines end to end: the registry, refresh and load-more through
// the message-list handler into the real page caches, the just-posted
// message, failures and accounts.

#include <filesystem>
#include <future>

#include "TimelineTestSupport.h"
#include "logic/NRMessageEngineV2.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "logic/NRUnreadController.h"
#include "pf/core/Paths.h"

namespace timeline_test {
namespace {

const MsgTypeParam kHome{0, 0, 0, 0};

class TimelineTest : public LogicCacheTest {
 protected:
  void SetUp() override {
    LogicCacheTest::SetUp();
    recorder_ = std::make_shared<EngineRecorder>();
    service()->setEngineDelegateV2(recorder_, kHome, std::nullopt);
  }

  std::shared_ptr<EngineRecorder> recorder_;
};

TEST_F(TimelineTest, RefreshesLoadsMoreFromTheCacheAndPutsTheJustPostedMessageOnTop) {
  auto context = std::make_shared<pf::core::Object>();
  // First refresh: the newest page of an empty list.
  server_.enqueue(CommandReply::answer(pageAnswer({120, 119, 118, 117, 116, 115, 114, 113, 112, 111})));
  ASSERT_TRUE(service()->refreshDataV2(5, kHome, std::nullopt, context));
  ASSERT_TRUE(waitForEvents(recorder_->events, 1));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"refresh 1 0 10"}));
  EXPECT_EQ(recorder_->contexts.at(0), context);
  auto first = sent(0);
  EXPECT_EQ(first.int8("msgType"), 0);
  EXPECT_EQ(first.int8("navigation"), 0);
  EXPECT_EQ(first.int32("pageSize"), 5);
  // 2147483647 and 9223372036854775807 mean "not sent".
  EXPECT_FALSE(first.has("refTime"));
  EXPECT_FALSE(first.has("refMsgId"));
  EXPECT_FALSE(first.has("refEndId"));
  EXPECT_EQ(first.int32("refEndTime"), 0);
  const Ids afterFirst = shownIds(kHome);
  ASSERT_FALSE(afterFirst.empty());
  EXPECT_EQ(afterFirst.front(), 120);
  EXPECT_EQ(service()->getCountV2(kHome, std::nullopt), static_cast<std::int32_t>(afterFirst.size()));

  // Second refresh: five newer messages that do not reach back to 120.
  server_.enqueue(CommandReply::answer(pageAnswer({135, 134, 133, 132, 131}, /*gap=*/true)));
  ASSERT_TRUE(service()->refreshDataV2(5, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(recorder_->events, 2));
  EXPECT_EQ(recorder_->events.at(1), "refresh 1 0 5");
  auto second = sent(1);
  EXPECT_EQ(second.int64("refEndId"), 120);
  EXPECT_EQ(second.int32("refEndTime"), timeOf(120));
  EXPECT_FALSE(second.has("refMsgId"));
  const Ids afterSecond = shownIds(kHome);
  ASSERT_GE(afterSecond.size(), 5u);
  EXPECT_EQ((Ids(afterSecond.begin(), afterSecond.begin() + 5)), (Ids{135, 134, 133, 132, 131}));

  // Load-more below 131: the gap down to 120 is asked of the server, which
  // answers a page that does not reach 120 yet.
  server_.enqueue(CommandReply::answer(pageAnswer({130, 129, 128, 127, 126}, /*gap=*/true)));
  const std::size_t before = server_.commandCount();
  ASSERT_TRUE(service()->getMoreDataV2(5, kHome, std::nullopt, context));
  ASSERT_TRUE(waitForEvents(recorder_->events, 3));
  EXPECT_EQ(recorder_->events.at(2), "more 1 0 5");
  ASSERT_EQ(server_.commandCount(), before + 1);
  auto more = sent(before);
  EXPECT_EQ(more.int8("navigation"), 1);
  EXPECT_EQ(more.int64("refMsgId"), afterSecond.back());
  EXPECT_EQ(more.int64("refEndId"), 120);
  const Ids afterMore = shownIds(kHome);
  EXPECT_EQ(afterMore.back(), 126);

  // Next load-more: 125 .. 121 close the gap.
  server_.enqueue(CommandReply::answer(pageAnswer({125, 124, 123, 122, 121})));
  ASSERT_TRUE(service()->getMoreDataV2(5, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(recorder_->events, 4));
  EXPECT_EQ(recorder_->events.at(3), "more 1 0 5");
  auto closing = sent(before + 1);
  EXPECT_EQ(closing.int64("refMsgId"), 126);
  EXPECT_EQ(closing.int64("refEndId"), 120);
  EXPECT_EQ(shownIds(kHome).back(), 121);

  // A load-more of 12: the page cache still holds 120 .. 111 from the first
  // refresh and serves them; only the two older messages are asked for.
  server_.enqueue(CommandReply::answer(pageAnswer({110, 109})));
  ASSERT_TRUE(service()->getMoreDataV2(12, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(recorder_->events, 5));
  EXPECT_EQ(recorder_->events.at(4), "more 1 0 2");
  ASSERT_EQ(server_.commandCount(), before + 3);
  auto rest = sent(before + 2);
  EXPECT_EQ(rest.int32("pageSize"), 2);
  EXPECT_EQ(rest.int64("refMsgId"), 111);
  EXPECT_EQ(rest.int32("refTime"), timeOf(111));
  const Ids afterRest = shownIds(kHome);
  ASSERT_EQ(afterRest.size(), 27u);
  EXPECT_EQ((Ids(afterRest.end() - 12, afterRest.end())),
            (Ids{120, 119, 118, 117, 116, 115, 114, 113, 112, 111, 110, 109}));

  // A just-posted message goes on top; the delegate hears the row height.
  auto posted = std::make_shared<NRDataMsgRecord>();
  posted->setMsgId(900);
  posted->setTime(timeOf(200));
  posted->setIsForged(1);
  posted->setContent(std::string("just posted"));
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(posted));
  ASSERT_EQ(recorder_->events.size(), 6u);
  EXPECT_EQ(recorder_->events.at(5).rfind("reload ", 0), 0u);
  EXPECT_GT(std::stoi(recorder_->events.at(5).substr(7)), 0);
  EXPECT_EQ(shownIds(kHome).front(), 900);
  EXPECT_EQ(service()->getDataMsgRecordByIndexV2(0, kHome, std::nullopt), posted);

  // The next refresh looks past the placeholder to the newest server message.
  server_.enqueue(CommandReply::answer(pageAnswer({})));
  const std::size_t beforeThird = server_.commandCount();
  ASSERT_TRUE(service()->refreshDataV2(5, kHome, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(recorder_->events, 7));
  EXPECT_EQ(recorder_->events.at(6), "refresh 1 0 0");
  EXPECT_EQ(sent(beforeThird).int64("refEndId"), 135);
}


}  // namespace
}  // namespace timeline_test

namespace timeline_test {
namespace {

const MsgTypeParam kHomeParam{0, 0, 0, 0};

class TimelineRegistryTest : public LogicCacheTest {};

TEST_F(TimelineRegistryTest, FindsOrMakesOneEnginePerKey) {
  auto manager = NRMessageManager::shareManager();
  // Asking for a count makes the engine; an empty list counts 0.
  EXPECT_EQ(service()->getCountV2(kHomeParam, std::nullopt), 0);
  ASSERT_EQ(manager->engineArray().size(), 1u);
  auto home = manager->engineArray()[0];
  EXPECT_TRUE(std::dynamic_pointer_cast<NRTimeLineMessageEngine>(home));
  EXPECT_EQ(home->hostId(), "alice");
  // A null host and the current account's id name the same engine.
  EXPECT_EQ(manager->getEngineByMsgTypeParam(kHomeParam, std::string("alice")), home);

  struct Case {
    MsgTypeParam param;
    bool timeline;
    std::string name;
  };
  const Case cases[] = {
      {{0, 4, 6, 0}, false, "NotificationOfGetMsgList_0_4_6_alice"},
      {{2, 0, 5, 0}, false, "NotificationOfGetMsgList_2_0_5_alice"},
      {{11, 0, 0, 42}, false, "NotificationOfGetMsgList_11_0_0_42_alice"},
  };
  for (const auto& c : cases) {
    auto engine = manager->getEngineByMsgTypeParam(c.param, std::nullopt);
    ASSERT_TRUE(engine);
    EXPECT_EQ(std::dynamic_pointer_cast<NRTimeLineMessageEngine>(engine) != nullptr, c.timeline);
    EXPECT_EQ(engine->notifyName(), c.name);
    EXPECT_EQ(engine->pageTypeParam(), c.param);
  }
  EXPECT_EQ(manager->engineArray().size(), 4u);
  // The group id counts only for timeline groups.
  EXPECT_EQ(manager->getEngineByMsgTypeParam({2, 0, 5, 7}, std::nullopt), manager->engineArray()[2]);
  const auto group42 = manager->engineArray()[3];
  EXPECT_NE(manager->getEngineByMsgTypeParam({11, 0, 0, 43}, std::nullopt), group42);
  EXPECT_EQ(manager->engineArray().size(), 5u);
}

TEST_F(TimelineRegistryTest, RemovesAnEngineOnlyForItsOwnDelegate) {
  auto manager = NRMessageManager::shareManager();
  auto screen = std::make_shared<EngineRecorder>();
  auto other = std::make_shared<EngineRecorder>();
  service()->setEngineDelegateV2(screen, kHomeParam, std::nullopt);
  auto engine = manager->getEngineByMsgTypeParam(kHomeParam, std::nullopt);

  service()->clearEngineByMsgTypeV2(kHomeParam, std::nullopt, other);
  ASSERT_EQ(manager->engineArray().size(), 1u);
  EXPECT_EQ(engine->delegate(), screen);

  service()->clearEngineByMsgTypeV2(kHomeParam, std::nullopt, screen);
  EXPECT_TRUE(manager->engineArray().empty());

  service()->setEngineDelegateV2(screen, kHomeParam, std::nullopt);
  const std::string name = manager->engineArray().at(0)->notifyName();
  manager->clearAllEngine();
  EXPECT_TRUE(manager->engineArray().empty());
  EXPECT_EQ(service()->getCountV2(kHomeParam, std::nullopt), 0);
  ASSERT_EQ(manager->engineArray().size(), 1u);
  EXPECT_EQ(manager->engineArray()[0]->notifyName(), name);
  EXPECT_FALSE(manager->engineArray()[0]->delegate());
}

TEST_F(TimelineRegistryTest, EnginesOfTwoAccountsNeitherShareRepliesNorPages) {
  auto alice = std::make_shared<EngineRecorder>();
  auto bob = std::make_shared<EngineRecorder>();
  service()->setEngineDelegateV2(alice, kHomeParam, std::nullopt);
  service()->setEngineDelegateV2(bob, kHomeParam, std::string("bob"));
  auto manager = NRMessageManager::shareManager();
  ASSERT_EQ(manager->engineArray().size(), 2u);
  EXPECT_NE(manager->engineArray()[0]->notifyName(), manager->engineArray()[1]->notifyName());

  server_.enqueue(CommandReply::answer(pageAnswer({30, 29, 28})));
  ASSERT_TRUE(service()->refreshDataV2(30, kHomeParam, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(alice->events, 1));
  EXPECT_EQ(alice->events, (std::vector<std::string>{"refresh 1 0 3"}));
  EXPECT_TRUE(bob->events.empty());

  // Alice's page is not Bob's: his engine shows nothing and sends nothing.
  EXPECT_EQ(service()->getCountV2(kHomeParam, std::nullopt), 3);
  EXPECT_EQ(service()->getCountV2(kHomeParam, std::string("bob")), 0);
  EXPECT_FALSE(service()->getDataMsgRecordByIndexV2(0, kHomeParam, std::string("bob")));
  EXPECT_FALSE(service()->refreshDataV2(30, kHomeParam, std::string("bob"), nullptr));
  EXPECT_FALSE(service()->getMoreDataV2(30, kHomeParam, std::string("bob"), nullptr));
  auto posted = std::make_shared<NRDataMsgRecord>();
  posted->setMsgId(77);
  posted->setIsForged(1);
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForAddForgedMsg, pf::core::Value(posted));
  EXPECT_EQ(shownIds(kHomeParam), (Ids{77, 30, 29, 28}));  // inserted once, by Alice's engine
  EXPECT_EQ(server_.commandCount(), 1u);
  EXPECT_TRUE(bob->events.empty());
}

// A post sent by one account whose answer arrives after a switch to another
// (the old account's post still being sent) is not the new account's own
// post: it does not go on top of the new account's home list.
TEST_F(TimelineRegistryTest, AJustPostedMessageGoesOnlyIntoTheListOfTheAccountThatPostedIt) {
  auto alice = std::make_shared<EngineRecorder>();
  service()->setEngineDelegateV2(alice, kHomeParam, std::nullopt);
  server_.enqueue(CommandReply::answer(pageAnswer({30, 29})));
  ASSERT_TRUE(service()->refreshDataV2(30, kHomeParam, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(alice->events, 1));
  alice->events.clear();

  auto postedBy = [](std::int64_t id, std::optional<std::string> author) {
    auto posted = std::make_shared<NRDataMsgRecord>();
    posted->setMsgId(id);
    posted->setIsForged(1);
    if (author) {
      auto account = std::make_shared<NRDataSimpleAccount>();
      account->setAccountId(*author);
      posted->setAccount(account);
    }
    return posted;
  };
  auto& centre = pf::core::NotificationCenter::defaultCenter();
  centre.post(kNotificationForAddForgedMsg, pf::core::Value(postedBy(81, std::string("bob"))));
  EXPECT_EQ(shownIds(kHomeParam), (Ids{30, 29}));
  EXPECT_TRUE(alice->events.empty());

  centre.post(kNotificationForAddForgedMsg, pf::core::Value(postedBy(82, std::string("Alice"))));
  EXPECT_EQ(shownIds(kHomeParam), (Ids{82, 30, 29}));
  ASSERT_EQ(alice->events.size(), 1u);
  EXPECT_EQ(alice->events.front().rfind("reload ", 0), 0u);
}

// A refresh sent by one account and answered after a switch to another: the
// page caches now hold the new account's lists, and the answer of the account
// left is not spliced into them.
TEST_F(TimelineRegistryTest, ARefreshAnsweredAfterASwitchOfAccountLeavesTheNewAccountsListAlone) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(pf::core::Paths::documents(), ec))
    if (entry.path().filename().string().rfind("carl_new.sqlite", 0) == 0) std::filesystem::remove(entry.path(), ec);
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  server_.setCommandHandler("getMsgList", [released](const CommandRecord&) {
    released.wait();
    return CommandReply::answer(pageAnswer({40, 39}));
  });
  auto alice = std::make_shared<EngineRecorder>();
  service()->setEngineDelegateV2(alice, kHomeParam, std::nullopt);
  ASSERT_TRUE(service()->refreshDataV2(30, kHomeParam, std::nullopt, nullptr));
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return server_.commandCount() >= 1; }));

  signIn("carl");
  caches_->initCacheSystemForCurAccount(std::string("carl"));
  caches_->loadLocalMsgToCache();
  const Ids carls = shownIds(kHomeParam);
  release->set_value();
  ASSERT_TRUE(waitForEvents(alice->events, 1));
  EXPECT_EQ(alice->events.front().rfind("refresh 1 0 ", 0), 0u) << alice->events.front();
  EXPECT_EQ(shownIds(kHomeParam), carls);
  EXPECT_TRUE(carls.empty());

}

class TimelineFailureTest : public LogicCacheTest {
 protected:
  void SetUp() override {
    LogicCacheTest::SetUp();
    recorder_ = std::make_shared<EngineRecorder>();
    service()->setEngineDelegateV2(recorder_, kHomeParam, std::nullopt);
    server_.enqueue(CommandReply::answer(pageAnswer({50, 49, 48, 47, 46})));
    service()->refreshDataV2(5, kHomeParam, std::nullopt, nullptr);
    EXPECT_TRUE(waitForEvents(recorder_->events, 1));
    recorder_->events.clear();
  }
  std::shared_ptr<EngineRecorder> recorder_;
};

TEST_F(TimelineFailureTest, EveryFailureEndsInOneReportChangesNoPageAndLoadMoreRetriesFromTheSamePlace) {
  enum class Mode { Refused, EnvelopeCode, Dropped, NoNetwork, Stalled };
  auto mode = std::make_shared<std::atomic<Mode>>(Mode::Refused);
  server_.setCommandHandler("getMsgList", [mode](const CommandRecord&) {
    switch (mode->load()) {
      case Mode::Refused: return CommandReply::answer(AnswerPacket().ret(5));
      case Mode::EnvelopeCode: return CommandReply::answer(AnswerPacket().iRet(101));
      case Mode::Dropped: return CommandReply::dropped();
      case Mode::NoNetwork:
      case Mode::Stalled: break;
    }
    return CommandReply::stalled();
  });
  struct Case {
    const char* name;
    Mode mode;
    const char* refresh;
    const char* more;
  };
  const Case cases[] = {
      {"command refused", Mode::Refused, "refresh 1 5 0", "more 0 5 0"},
      {"envelope code without a classified error", Mode::EnvelopeCode, "error 101", "error 101"},
      {"connection dropped", Mode::Dropped, "error -10003", "error -10003"},
      {"no network", Mode::NoNetwork, "error -10001", "error -10001"},
      {"every request cancelled", Mode::Stalled, "error 4", "error 4"},
  };
  const Ids shown = shownIds(kHomeParam);
  ASSERT_EQ(shown, (Ids{50, 49, 48, 47, 46}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mode->store(c.mode);
    pf::core::Reachability::setStatus(c.mode == Mode::NoNetwork ? pf::core::NetworkStatus::NotReachable
                                                                : pf::core::NetworkStatus::ReachableViaWiFi);
    for (const bool more : {false, true}) {
      recorder_->events.clear();
      const std::size_t before = server_.commandCount();
      auto token = more ? service()->getMoreDataV2(5, kHomeParam, std::nullopt, nullptr)
                        : service()->refreshDataV2(5, kHomeParam, std::nullopt, nullptr);
      ASSERT_TRUE(token);
      if (c.mode == Mode::Stalled) {
        ASSERT_TRUE(server_.waitForCommands(before + 1));
        NRHandlerQueue::sharedInstance()->cancelAllOperations();
        server_.release();
      }
      ASSERT_TRUE(waitForEvents(recorder_->events, 1));
      EXPECT_EQ(recorder_->events, (std::vector<std::string>{more ? c.more : c.refresh}));
      EXPECT_EQ(shownIds(kHomeParam), shown);
      if (more && c.mode != Mode::NoNetwork) {
        // Every attempt asks from the same place.
        const auto body = sent(before);
        EXPECT_EQ(body.int64("refMsgId"), 46);
        EXPECT_EQ(body.int32("pageSize"), 5);
        EXPECT_EQ(body.int32("refTime"), timeOf(46));
      }
    }
  }

  // The retried load-more arrives and is merged below 46.
  server_.setCommandHandler("getMsgList", [](const CommandRecord&) {
    return CommandReply::answer(pageAnswer({45, 44, 43}, /*gap=*/true, /*hasNext=*/0));
  });
  recorder_->events.clear();
  ASSERT_TRUE(service()->getMoreDataV2(5, kHomeParam, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(recorder_->events, 1));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"more 0 0 3"}));
  EXPECT_EQ(sent(server_.commandCount() - 1).int64("refMsgId"), 46);
  EXPECT_EQ(shownIds(kHomeParam), (Ids{50, 49, 48, 47, 46, 45, 44, 43}));
}

TEST_F(TimelineFailureTest, ALoadMoreOfAnEmptyListSendsNothingAndReportsNothing) {
  const MsgTypeParam mentions{2, 0, 0, 0};
  auto screen = std::make_shared<EngineRecorder>();
  service()->setEngineDelegateV2(screen, mentions, std::nullopt);
  EXPECT_FALSE(service()->getMoreDataV2(30, mentions, std::nullopt, nullptr));
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(screen->events.empty());
  EXPECT_EQ(server_.commandCount(), 1u);  // the set-up refresh only
}

TEST_F(TimelineFailureTest, RefreshesOfTheUnreadListsHandTheAmountsToTheCounters) {
  std::vector<std::string> handed;
  NRMessageEngineV2::setUnreadAmountsHandler([&](std::int32_t h, std::int32_t a, std::int32_t d, std::int32_t f) {
    handed.push_back(std::to_string(h) + " " + std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(f));
  });
  struct Case {
    MsgTypeParam param;
    std::int32_t ret;
    bool handed;
  };
  const Case cases[] = {
      {{2, 0, 0, 0}, 0, true}, {{0, 4, 6, 0}, 0, true}, {{2, 0, 0, 0}, 3, false},
      {{9, 0, 0, 0}, 0, false}, {{11, 0, 0, 5}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.param.timeLineType) + " ret " + std::to_string(c.ret));
    handed.clear();
    auto screen = std::make_shared<EngineRecorder>();
    service()->setEngineDelegateV2(screen, c.param, std::nullopt);
    auto answer = pageAnswer({});
    answer.ret(c.ret);
    answer.body().set("newMsgAmount", 4).set("newMentionedAmount", 3).set("newDirectAmount", 2).set(
        "newFollowerAmount", -1);
    server_.enqueue(CommandReply::answer(answer));
    ASSERT_TRUE(service()->refreshDataV2(30, c.param, std::nullopt, nullptr));
    ASSERT_TRUE(waitForEvents(screen->events, 1));
    EXPECT_EQ(screen->events.at(0), "refresh 1 " + std::to_string(c.ret) + " 0");
    EXPECT_EQ(handed, c.handed ? std::vector<std::string>{"4 3 2 -1"} : std::vector<std::string>{});
  }
  NRMessageEngineV2::setUnreadAmountsHandler(nullptr);
}

// The shared unread counters take the amounts of a timeline refresh as soon
// as they exist; a negative amount leaves its counter alone.
TEST_F(TimelineFailureTest, TheSharedUnreadCountersTakeTheAmountsOfARefresh) {
  auto previous = NRUnreadController::setSharedInstance(nullptr);
  auto unread = NRUnreadController::shareInstance();
  unread->setUnReadHome(0, 0, 0, 7);
  const MsgTypeParam home{0, 0, 0, 0};
  auto screen = std::make_shared<EngineRecorder>();
  service()->setEngineDelegateV2(screen, home, std::nullopt);
  auto answer = pageAnswer({});
  answer.body().set("newMsgAmount", 4).set("newMentionedAmount", 3).set("newDirectAmount", 2).set(
      "newFollowerAmount", -1);
  server_.enqueue(CommandReply::answer(answer));
  ASSERT_TRUE(service()->refreshDataV2(30, home, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(unread->unreadHome(), 4);
  EXPECT_EQ(unread->unreadAtme(), 3);
  EXPECT_EQ(unread->unreadDirect(), 2);
  EXPECT_EQ(unread->unreadFollower(), 7);
  NRMessageEngineV2::setUnreadAmountsHandler(nullptr);
  NRUnreadController::setSharedInstance(previous);
}

}  // namespace
}  // namespace timeline_test
