// The picture-blog channel-list keeper against the loopback command server
// through the real facade and channel-list manager: the pages it asks for,
// the change announced when the complete list holds a channel not seen, the
// seen ids stored per account when the picture-blog page opens, failures
// that announce and store nothing, and the lifecycle step that reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../logic/ListsTestSupport.h"
#include "discovery_search/NRChannelListController.h"
#include "discovery_search/NRDiscoveryServices.h"
#include "logic/NRChannelListManager.h"
#include "logic/NRLifecycleStepHooks.h"
#include "logic/NRUnreadController.h"
#include "app_shell/NRGetCfgLatestInfoManager.h"

namespace lists_test {
namespace {

using Ids = std::vector<std::int32_t>;
using Events = std::vector<std::string>;

// What a second delegate of content type 4 hears; it is told after the
// keeper, so a "total" here means the keeper has judged the list.
class ChannelEvents : public NRChannelListManagerReportDelegate {
 public:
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

// Counts the posts of one name and keeps their objects.
class PostLog {
 public:
  explicit PostLog(const char* name) {
    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), name, [this](const pf::core::Notification& n) { objects.push_back(n.object); });
  }
  ~PostLog() { pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
  PostLog(const PostLog&) = delete;
  PostLog& operator=(const PostLog&) = delete;
  std::vector<pf::core::Value> objects;
};

// The server's channel list `ids`, five a page, as "getChannelList" answers
// the page the command asks for.
nrtest::CommandServer::Handler serverList(Ids ids) {
  return [ids](const CommandRecord& command) {
    const std::int32_t pageNo = command.body ? command.body->int32("pageNo").value_or(1) : 1;
    std::vector<brisel::Channel> page;
    for (std::size_t i = static_cast<std::size_t>(pageNo - 1) * 5; i < ids.size() && page.size() < 5; ++i) {
      brisel::Channel c;
      c.channelId = ids[i];
      c.channelName = "channel " + std::to_string(ids[i]);
      page.push_back(c);
    }
    AnswerPacket answer;
    handler_test::putList(answer, "channelList", page);
    answer.body().set("total", static_cast<std::int32_t>(ids.size()));
    answer.body().set("timestamp", std::int64_t{1'700'000'000} + pageNo);
    answer.body().set("hashcode", 100 + pageNo);
    return CommandReply::answer(answer);
  };
}

pf::core::Array idArray(const Ids& ids) {
  pf::core::Array a;
  for (auto id : ids) a.emplace_back(id);
  return a;
}

Ids storedIds() {
  Ids ids;
  if (auto stored = NRConfig::getArrayDataForKey(kPictureBlogChannelListKey, false))
    for (const auto& v : *stored) ids.push_back(static_cast<std::int32_t>(v.toInt64()));
  return ids;
}

class ChannelListControllerTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    fresh();
  }
  void TearDown() override {
    unregisterDiscoveryServices();
    NRLogicService::setLifecycleStepRecorder(nullptr);
    // What an account change starts besides the keeper's query.
    NRUnreadController::shareInstance()->stopTimer();
    NRGetCfgLatestInfoManager::shareManager()->cancelAllLatestInfoHandle();
    ListsTest::TearDown();
    NRChannelListController::setSharedInstance(nullptr);
    NRChannelListManager::setSharedManager(nullptr);
  }

  // A new channel-list manager and keeper, as in a new process.
  void fresh() {
    NRChannelListController::setSharedInstance(nullptr);
    NRChannelListManager::setSharedManager(nullptr);
    keeper_ = NRChannelListController::shareInstance();
    watcher_ = std::make_shared<ChannelEvents>();
    service()->ChannelListManagerAddDelegate(watcher_, 4);
  }

  // Makes `account` current with its own settings.
  static void switchTo(const std::string& account) {
    auto record = std::make_shared<NRDataSimpleAccount>();
    record->setAccountId(account);
    NRConfig::addNewLoginUser(record);
    ASSERT_EQ(NRConfig::loadConfigByUn(account), kNRConfigOk);
  }

  // Queries the list the server holds and waits until it is complete.
  void queryUntilComplete(const Ids& server) {
    server_.setCommandHandler("getChannelList", serverList(server));
    watcher_->events.clear();
    keeper_->queryChannelList();
    ASSERT_TRUE(protocol_test::pumpMainUntil(
        [&] { return !watcher_->events.empty() && watcher_->events.back().rfind("total", 0) == 0; }));
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(30));
  }

  std::shared_ptr<NRChannelListController> keeper_;
  std::shared_ptr<ChannelEvents> watcher_;
  std::vector<std::string> steps_;
};

TEST_F(ChannelListControllerTest, OneInstanceAsksForTheFirstPageThenPagesToTheEnd) {
  EXPECT_EQ(NRChannelListController::shareInstance(), keeper_);
  queryUntilComplete({11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22});

  ASSERT_EQ(server_.commandCount(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto body = commandBody(i);
    EXPECT_EQ(commandName(i), "getChannelList");
    EXPECT_EQ(body.int32("pageNo"), static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(body.int32("pageSize"), 5);
    EXPECT_EQ(body.int8("contentType"), 4);
    // Each page sends the pair the page before it brought.
    EXPECT_EQ(body.int64("timestamp"), i == 0 ? 0 : std::int64_t{1'700'000'000} + static_cast<std::int64_t>(i));
    EXPECT_EQ(body.int32("hashcode"), i == 0 ? 0 : 100 + static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(watcher_->events, (Events{"first 5", "next 5", "next 2", "total 12"}));
  EXPECT_EQ(service()->ChannelListManagerGetChannelList(4).size(), 12u);

  // A list of one page is complete at once.
  queryUntilComplete({1, 2});
  EXPECT_EQ(server_.commandCount(), 4u);
  EXPECT_EQ(commandBody(3).int32("pageNo"), 1);
  EXPECT_EQ(watcher_->events, (Events{"total 2"}));
}

struct AnnounceCase {
  const char* name;
  std::optional<Ids> stored;  // nothing: the page was never opened
  Ids server;
  bool announced;
};

TEST_F(ChannelListControllerTest, AnUnseenChannelIsAnnouncedOnce) {
  const std::vector<AnnounceCase> cases = {
      {"nothing stored", std::nullopt, {1, 2, 3}, false},
      {"an empty list stored", Ids{}, {1, 2, 3}, false},
      {"same channels in another order", Ids{3, 5, 8}, {5, 3}, false},
      {"a new channel after a seen one", Ids{3, 5, 8}, {3, 9}, true},
      {"two new channels", Ids{3, 5, 8}, {9, 10}, true},
      {"every channel seen, three pages", Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, false},
      {"a new channel on the third page", Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true},
      {"an empty server list", Ids{3}, {}, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An account of the case's own, so nothing is stored unless it says so.
    switchTo(account_ + "-case" + std::to_string(++n));
    fresh();
    if (c.stored) NRConfig::saveArrayData(idArray(*c.stored), kPictureBlogChannelListKey, false);
    PostLog changed(kNotificationForPictureBlogChannelListChanged);
    queryUntilComplete(c.server);
    ASSERT_EQ(changed.objects.size(), c.announced ? 1u : 0u);
    if (c.announced) {
      EXPECT_EQ(changed.objects[0].objectAs<NRChannelListController>(), keeper_);
    }
    // Judging stores nothing.
    EXPECT_EQ(storedIds(), c.stored.value_or(Ids{}));
  }
}

TEST_F(ChannelListControllerTest, OpeningThePictureBlogStoresTheSeenIdsOfTheCurrentAccount) {
  PostLog changed(kNotificationForPictureBlogChannelListChanged);
  queryUntilComplete({4, 7, 2, 30, 31, 32});
  // The page opened: the channels held, in order, are the seen ones.
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForPictureBlogChannelListCleared);
  EXPECT_EQ(storedIds(), (Ids{4, 7, 2, 30, 31, 32}));
  const auto stored = NRConfig::getArrayDataForKey(kPictureBlogChannelListKey, false);
  ASSERT_TRUE(stored);
  for (const auto& v : *stored) EXPECT_EQ(v.kind(), pf::core::Value::Kind::Integer);

  // Another account has seen nothing: its list is never announced, and the
  // first account's ids stay its own.
  const std::string first = account_;
  switchTo(account_ + "-other");
  EXPECT_TRUE(storedIds().empty());
  queryUntilComplete({4, 7, 99});
  EXPECT_TRUE(changed.objects.empty());
  pf::core::NotificationCenter::defaultCenter().post(kNotificationForPictureBlogChannelListCleared,
                                                     pf::core::Value("any sender"));
  EXPECT_EQ(storedIds(), (Ids{4, 7, 99}));

  switchTo(first);
  EXPECT_EQ(storedIds(), (Ids{4, 7, 2, 30, 31, 32}));
  queryUntilComplete({2, 4, 7});
  EXPECT_TRUE(changed.objects.empty());
  queryUntilComplete({2, 4, 7, 99});
  EXPECT_EQ(changed.objects.size(), 1u);
}

struct FailCase {
  const char* name;
  std::function<CommandReply()> reply;
  bool cancelAll;
};

TEST_F(ChannelListControllerTest, AFailedListAnnouncesAndStoresNothing) {
  const std::vector<FailCase> cases = {
      {"server result", [] { return CommandReply::answer(AnswerPacket().ret(-7)); }, false},
      {"envelope result", [] { return CommandReply::answer(AnswerPacket().iRet(-5)); }, false},
      {"network failure", [] { return CommandReply::dropped(); }, false},
      {"cancel-all", [] { return CommandReply::stalled(); }, true},
  };
  NRConfig::saveArrayData(idArray({1}), kPictureBlogChannelListKey, false);
  PostLog changed(kNotificationForPictureBlogChannelListChanged);
  for (std::int32_t failingPage : {1, 2}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on page " + std::to_string(failingPage));
      fresh();
      // The list would hold a new channel; the keeper asks for page 2 by
      // itself after page 1.
      const auto good = serverList({1, 2, 3, 4, 5, 6});
      server_.setCommandHandler("getChannelList", [reply = c.reply, good, failingPage](const CommandRecord& command) {
        const std::int32_t page = command.body ? command.body->int32("pageNo").value_or(0) : 0;
        return page == failingPage ? reply() : good(command);
      });
      const std::size_t before = server_.commandCount();
      keeper_->queryChannelList();
      if (c.cancelAll) {
        // Page 2 is asked once page 1 was delivered on this thread.
        ASSERT_TRUE(protocol_test::pumpMainUntil(
            [&] { return server_.commandCount() >= before + static_cast<std::size_t>(failingPage); }));
        NRHandlerQueue::sharedInstance()->cancelAllOperations();
      }
      ASSERT_TRUE(protocol_test::pumpMainUntil(
          [&] { return !watcher_->events.empty() && watcher_->events.back() == "failed"; }));
      protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
      // Nothing is asked after the failed page (the transport may have
      // tried the failed one more than once).
      const auto commands = server_.commands();
      for (std::size_t i = before; i < commands.size(); ++i)
        EXPECT_LE(commands[i].body ? commands[i].body->int32("pageNo").value_or(0) : 0, failingPage);
      EXPECT_TRUE(changed.objects.empty());
      EXPECT_EQ(storedIds(), (Ids{1}));
      server_.release();
    }
  }
  // Answered, the same list is announced.
  fresh();
  queryUntilComplete({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(changed.objects.size(), 1u);
}

// The start-up query failed (the service away, on either page): the next
// reload of the hall asks again from the first page, and the new channel is
// announced; a query that ended well, or one still running, is not repeated.
TEST_F(ChannelListControllerTest, AFailedQueryIsAskedAgainWhenAReloadCallsForIt) {
  NRConfig::saveArrayData(idArray({1}), kPictureBlogChannelListKey, false);
  PostLog changed(kNotificationForPictureBlogChannelListChanged);
  const auto good = serverList({1, 2, 3, 4, 5, 6});
  for (std::int32_t failingPage : {1, 2}) {
    SCOPED_TRACE("failing page " + std::to_string(failingPage));
    fresh();
    changed.objects.clear();
    server_.setCommandHandler("getChannelList", [good, failingPage](const CommandRecord& command) {
      const std::int32_t page = command.body ? command.body->int32("pageNo").value_or(0) : 0;
      return page == failingPage ? CommandReply::dropped() : good(command);
    });
    keeper_->queryChannelList();
    ASSERT_TRUE(protocol_test::pumpMainUntil(
        [&] { return !watcher_->events.empty() && watcher_->events.back() == "failed"; }));
    EXPECT_TRUE(keeper_->lastQueryFailed());
    EXPECT_TRUE(changed.objects.empty());
    server_.release();

    // The service back: the reload asks from the first page.
    server_.setCommandHandler("getChannelList", good);
    watcher_->events.clear();
    const std::size_t before = server_.commandCount();
    keeper_->queryChannelListIfFailed();
    keeper_->queryChannelListIfFailed();  // a second reload while it runs asks nothing more
    ASSERT_TRUE(protocol_test::pumpMainUntil(
        [&] { return !watcher_->events.empty() && watcher_->events.back().rfind("total", 0) == 0; }));
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(30));
    ASSERT_EQ(server_.commandCount(), before + 2);
    EXPECT_EQ(commandBody(before).int32("pageNo"), 1);
    EXPECT_EQ(changed.objects.size(), 1u) << "the new channel is marked";
    EXPECT_FALSE(keeper_->lastQueryFailed());

    // Complete now: a reload asks nothing.
    keeper_->queryChannelListIfFailed();
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(server_.commandCount(), before + 2);
  }
}

TEST_F(ChannelListControllerTest, TheLifecycleStepReachesTheKeeperOnlyWhileRegistered) {
  NRLogicService::setLifecycleStepRecorder([this](std::string_view step) { steps_.emplace_back(step); });
  NRConfig::saveArrayData(idArray({5}), kPictureBlogChannelListKey, false);
  PostLog changed(kNotificationForPictureBlogChannelListChanged);
  server_.setCommandHandler("getChannelList", serverList({5, 6}));

  registerDiscoveryServices();
  ASSERT_TRUE(NRLifecycleStepHooks::shared().channelListControllerQueryChannelList);
  service()->serviceDidChangeAccount();
  EXPECT_NE(std::find(steps_.begin(), steps_.end(), "NRChannelListController queryChannelList"), steps_.end());
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return changed.objects.size() == 1; }));
  auto asked = [this] {
    std::size_t n = 0;
    for (const auto& c : server_.commands())
      if (c.functionName == "getChannelList" && c.body && c.body->int8("contentType") == 4) ++n;
    return n;
  };
  EXPECT_EQ(asked(), 1u);

  // The return to the foreground asks again.
  service()->serviceWillEnterForeground();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return changed.objects.size() == 2; }));
  EXPECT_EQ(asked(), 2u);

  unregisterDiscoveryServices();
  EXPECT_FALSE(NRLifecycleStepHooks::shared().channelListControllerQueryChannelList);
  service()->serviceDidChangeAccount();
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(asked(), 2u);
}

}  // namespace
}  // namespace lists_test
