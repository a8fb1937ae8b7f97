// The facade's account lifecycle hooks: every sequence in its order (the
// step recorder against the table of steps), the steps whose managers live
// in other libraries running through their registered slots or skipped,
// and what the sequences leave in the managers (the unread poll, the draft
// manager, cancelled requests, the channel-list time, the local-data report)
// against the loopback command server.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../logic/ManagerTestSupport.h"
#include "app_shell/NRGetCfgLatestInfoManager.h"
#include "logic/NRCollectionManager.h"
#include "logic/NRDraftManager.h"
#include "logic/NRLifecycleStepHooks.h"
#include "logic/NRMessageManager.h"
#include "logic/NRPushManager.h"
#include "logic/NRRelationChainManager.h"
#include "logic/NRRichMediaManager.h"
#include "logic/NRSubscribeManager.h"
#include "logic/NRUpdateCheckManager.h"
#include "map/NRMapHotSpotController.h"
#include "map/NRMapServices.h"
#include "microgroups/NRMicroGroupServices.h"
#include "microgroups/NRWQGroupMsgManager.h"
#include "microgroups/NRWQNewMsgController.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageServices.h"

namespace manager_test {
namespace {

using Steps = std::vector<std::string>;

// A plain entry is written by the service's step recorder and a "ran" entry by the slot itself, so
// each pair shows that the slot runs right after its step is recorded. Cancelling comes first:
// requests sent by later steps, such as the unread query, would otherwise be cancelled with the
// old account's.
const Steps kDidChangeAccount = {
    "NRHandlerQueue cancelAllOperations",
    "NRPushManager initOrRestorePushParameter",
    "YLUserProfileManager switchProfileWithAccount",
    "YLUserProfileManager synchUserProfileWithServer",
    "NRUpdateUserFlagManager updateUserFlagManagerUpdateAll",
    "NRShieldNullReferManager sendUnsent",
    "NRRichMediaManager cancelAllRequest",
    "NRRelationChainManager fansManagerClearAndReload",
    "NRRelationChainManager idolsManagerClearAndReload",
    "NRThemeManager accountSwitchNotify",
    "NRCollectionManager collectManagerCleanup",
    "NRSubscribeManager subscribeManagerCleanup",
    "NRDraftManager draftManageCleanup",
    "NRUnreadController reset",
    "NRUnreadController queryUnread",
    "NRUnreadController startTimer",
    "NRChannelListController queryChannelList",
    "ran channelListControllerQueryChannelList",
    "NRUpdateCheckManager checkForUpdate",
    "NRPrivateMessageIndexManage resetManage",
    "ran privateMessageIndexResetManage",
    "NRBannerSetManager bannerSetReset",
    "NRGetCfgLatestInfoManager cancelAllLatestInfoHandle",
    "NRMessageManager clearAllEngine",
    "NRWQGroupMsgManager OnLogicOutFinishCleanUp",
    "ran wqGroupMsgManagerOnLogicOutFinishCleanUp",
    "NRMapHotSpotController reset",
    "ran mapHotSpotControllerReset",
};

// The cache is set up for the account before its messages are loaded. The last two entries are the
// same two steps that serviceDataMigrate runs on its own.
const Steps kAutoLogin = {
    "NRConfig setLastUpdateTimeForChannelList",
    "NRUnityCacheLogicManager initUnityCacheSystemForCurAccount",
    "NRUnityCacheLogicManager loadLocalMsgData",
    "NRDataMigrateManager beginMigrateAccount",
    "NRDataMigrateManager beginMigrateDataForCurUser",
};

// The micro-group poll is asked whether it is active, and with the answer false nothing more is
// done to it.
const Steps kEnterBackgroundPollInactive = {
    "NRUnityCacheLogicManager saveMsgDataToLocalInBackground",
    "NRUnreadController stopTimer",
    "NRWQNewMsgController isActive",
    "ran wqNewMsgControllerIsActive",
};

// The same start as the idle list; the answer true adds the stop step and its slot.
const Steps kEnterBackgroundPollActive = {
    "NRUnityCacheLogicManager saveMsgDataToLocalInBackground",
    "NRUnreadController stopTimer",
    "NRWQNewMsgController isActive",
    "ran wqNewMsgControllerIsActive",
    "NRWQNewMsgController stopTimer",
    "ran wqNewMsgControllerStopTimer",
};

// The unread count is queried before its timer starts, so a fresh count does not wait for the
// first tick.
const Steps kEnterForegroundPollInactive = {
    "NRPrivateMessageMediaCacheManager cleanupMediaLocalCache",
    "ran privateMessageMediaCacheCleanupMediaLocalCache",
    "NRRichMediaManager cleanupLocalAudioIfNeed",
    "NRUnreadController queryUnread",
    "NRUnreadController startTimer",
    "NRWQNewMsgController isActive",
    "ran wqNewMsgControllerIsActive",
    "NRChannelListController queryChannelList",
    "ran channelListControllerQueryChannelList",
    "NRRelationChainManager idolsManagerUpdateIdolList",
    "NRRelationChainManager fansManagerUpdateFansList",
};

// Differs from the idle list only by the request and start steps, which come directly after the
// activity check and before the channel list.
const Steps kEnterForegroundPollActive = {
    "NRPrivateMessageMediaCacheManager cleanupMediaLocalCache",
    "ran privateMessageMediaCacheCleanupMediaLocalCache",
    "NRRichMediaManager cleanupLocalAudioIfNeed",
    "NRUnreadController queryUnread",
    "NRUnreadController startTimer",
    "NRWQNewMsgController isActive",
    "ran wqNewMsgControllerIsActive",
    "NRWQNewMsgController requestNewMsg",
    "ran wqNewMsgControllerRequestNewMsg",
    "NRWQNewMsgController startTimer",
    "ran wqNewMsgControllerStartTimer",
    "NRChannelListController queryChannelList",
    "ran channelListControllerQueryChannelList",
    "NRRelationChainManager idolsManagerUpdateIdolList",
    "NRRelationChainManager fansManagerUpdateFansList",
};

// Told when the stored messages are in memory.
class LocalDataReport : public pf::core::Object, public NRLoadLocalDataFinishReportDelegate {
 public:
  void unityCacheLoadLocalDataFinish() override { ++told; }
  // A counter rather than a flag, so waiting for exactly 1 tells a single report from a repeated
  // one.
  int told = 0;
};

// Gives every test its own managers, empty step slots and a recorder that writes into steps_.
// Because that state sits behind static setters and outlives the fixture, TearDown has to undo
// what SetUp installs.
class LifecycleTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    NRDraftManager::setSharedManager(nullptr);
    NRCollectionManager::setSharedManager(std::make_shared<NRCollectionManager>());
    NRSubscribeManager::setSharedManager(std::make_shared<NRSubscribeManager>());
    NRMessageManager::setSharedManager(std::make_shared<NRMessageManager>());
    NRLifecycleStepHooks::reset();
    // The recorder captures this, so it must not outlive the fixture; TearDown removes it before
    // anything else.
    NRLogicService::setLifecycleStepRecorder([this](std::string_view step) { steps_.emplace_back(step); });
  }

  void TearDown() override {
    NRLogicService::setLifecycleStepRecorder(nullptr);
    NRLifecycleStepHooks::reset();
    // The timer stops before the requests are cancelled, so that no tick can queue a new request
    // after the cancel.
    NRUnreadController::shareInstance()->stopTimer();
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    NRGetCfgLatestInfoManager::shareManager()->cancelAllLatestInfoHandle();
    // Lets pending work finish while the managers it may call are still installed.
    settle();
    NRDraftManager::setSharedManager(nullptr);
    NRCollectionManager::setSharedManager(nullptr);
    NRSubscribeManager::setSharedManager(nullptr);
    NRMessageManager::setSharedManager(nullptr);
    ManagerTest::TearDown();
  }

  // Every slot of the libraries that register their steps, each writing
  // "ran <slot>" into the step list; the micro-group poll answers `active`.
  void registerAllSlots(bool active) {
    // The slots are shared by the whole process and capture this, so they have to be reset before
    // the fixture goes away. The table test does that after each first run, and TearDown does it
    // for every test.
    auto& h = NRLifecycleStepHooks::shared();
    // A function that makes slots: each inner lambda keeps its own copies of this and the name
    // pointer. The names passed in are string literals, so the pointer stays valid for as long as
    // the slot exists.
    auto ran = [this](const char* name) { return [this, name] { steps_.push_back(std::string("ran ") + name); }; };
    h.privateMessageIndexResetManage = ran("privateMessageIndexResetManage");
    h.privateMessageIndexDidResignActive = ran("privateMessageIndexDidResignActive");
    h.privateMessageIndexDidBecomeActive = ran("privateMessageIndexDidBecomeActive");
    h.privateMessageMediaCacheCleanupMediaLocalCache = ran("privateMessageMediaCacheCleanupMediaLocalCache");
    h.channelListControllerQueryChannelList = ran("channelListControllerQueryChannelList");
    h.wqGroupMsgManagerOnLogicOutFinishCleanUp = ran("wqGroupMsgManagerOnLogicOutFinishCleanUp");
    h.mapHotSpotControllerReset = ran("mapHotSpotControllerReset");
    // Written out separately because this slot has to return a value: its answer decides whether
    // the stop, request and start steps happen at all.
    h.wqNewMsgControllerIsActive = [this, active] {
      steps_.emplace_back("ran wqNewMsgControllerIsActive");
      return active;
    };
    h.wqNewMsgControllerStopTimer = ran("wqNewMsgControllerStopTimer");
    h.wqNewMsgControllerRequestNewMsg = ran("wqNewMsgControllerRequestNewMsg");
    h.wqNewMsgControllerStartTimer = ran("wqNewMsgControllerStartTimer");
  }

  // Drops the entries written by slots and keeps the order of the rest, which gives the list
  // expected when nothing is registered.
  static Steps withoutSlots(const Steps& steps) {
    Steps out;
    for (const auto& s : steps) {
      if (s.rfind("ran ", 0) != 0) out.push_back(s);
    }
    return out;
  }

  // Written by both the service's recorder and the slots, so the order between a step and its slot
  // can be read from one list.
  Steps steps_;
};

// The expected list is the one with all slots registered; the list for the run without them is
// derived from it in the test.
struct HookCase {
  const char* name;
  std::function<void(NRLogicService&)> call;
  bool pollActive;
  Steps expected;
};

// Runs every row twice, first with all slots registered and then with none, and compares the
// complete step list each time, so an extra, missing or moved step fails.
TEST_F(LifecycleTest, EveryHookRunsItsStepsInOrderWithAndWithoutRegisteredSlots) {
  const std::vector<HookCase> cases = {
      {"serviceDidChangeAccount", [](NRLogicService& s) { s.serviceDidChangeAccount(); }, false, kDidChangeAccount},
      {"serviceWillBeginAutoLogin", [](NRLogicService& s) { s.serviceWillBeginAutoLogin(kAccount); }, false, kAutoLogin},
      {"serviceDataMigrate", [](NRLogicService& s) { s.serviceDataMigrate(); }, false,
       {"NRDataMigrateManager beginMigrateAccount", "NRDataMigrateManager beginMigrateDataForCurUser"}},
      {"serviceWillBeginLogOut", [](NRLogicService& s) { s.serviceWillBeginLogOut(kAccount); }, false,
       {"NRUnityCacheLogicManager initUnityCacheSystemForCurAccount"}},
      {"serviceWillResignActive", [](NRLogicService& s) { s.serviceWillResignActive(); }, false,
       {"NRPrivateMessageIndexManage didResignActive", "ran privateMessageIndexDidResignActive"}},
      {"serviceDidBecomeActive", [](NRLogicService& s) { s.serviceDidBecomeActive(); }, false,
       {"NRPrivateMessageIndexManage didBecomeActive", "ran privateMessageIndexDidBecomeActive"}},
      {"serviceDidEnterBackGround (micro-group poll idle)", [](NRLogicService& s) { s.serviceDidEnterBackGround(); },
       false, kEnterBackgroundPollInactive},
      {"serviceDidEnterBackGround (micro-group poll active)", [](NRLogicService& s) { s.serviceDidEnterBackGround(); },
       true, kEnterBackgroundPollActive},
      {"serviceWillEnterForeground (micro-group poll idle)", [](NRLogicService& s) { s.serviceWillEnterForeground(); },
       false, kEnterForegroundPollInactive},
      {"serviceWillEnterForeground (micro-group poll active)",
       [](NRLogicService& s) { s.serviceWillEnterForeground(); }, true, kEnterForegroundPollActive},
      {"serviceWillEnterBackGround", [](NRLogicService& s) { s.serviceWillEnterBackGround(); }, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed in every round, because the second half of the round before has emptied the slots and
    // the poll's answer differs between rows.
    registerAllSlots(c.pollActive);
    steps_.clear();
    c.call(*service());
    EXPECT_EQ(steps_, c.expected);

    // Unregistered slots are skipped and every other step keeps its place;
    // without a registered micro-group poll it counts as idle.
    NRLifecycleStepHooks::reset();
    steps_.clear();
    c.call(*service());
    // Removing the "ran" entries is enough for the idle rows, since a step is recorded even when
    // its slot is empty.
    Steps expected = withoutSlots(c.expected);
    if (c.pollActive) {
      // Without a slot nobody can answer that the poll is active, so its follow-up steps have to
      // go as well. For the active foreground row, 15 entries become 10 without the slots' own and
      // 8 without the request and start steps.
      expected.erase(std::remove_if(expected.begin(), expected.end(),
                                    [](const std::string& s) {
                                      // The activity check itself stays, as it is recorded before
                                      // the answer is known. NRWQGroupMsgManager entries do not
                                      // begin with this prefix and are left alone.
                                      return s.rfind("NRWQNewMsgController", 0) == 0 && s != "NRWQNewMsgController isActive";
                                    }),
                     expected.end());
    }
    EXPECT_EQ(steps_, expected);
    // The hooks start real work in the managers; it is given time to finish before the next row
    // clears the list.
    settle();
  }
}

// Checks the effect of the order and not just the step names: the old request is cancelled, while
// the one sent by the same account change survives.
TEST_F(LifecycleTest, AccountChangeCancelsFirstThenLeavesOneFreshPollAndANewDraftManager) {
  NotificationLog cancelled("kAllRequestCancelled");
  // A request of the previous account, queued before the change.
  unread()->queryUnread();
  // Kept so that the old request can still be examined after the manager has replaced it with a
  // new one.
  const auto before = unread()->netWorkRequest();
  ASSERT_NE(before, nullptr);
  const auto drafts = NRDraftManager::shareDraftManager();

  service()->serviceDidChangeAccount();
  // One notification for each account change; the second change below brings the count to 2.
  EXPECT_EQ(cancelled.count(), 1u);
  EXPECT_TRUE(before->isCancelled());
  // The latest-info request of step 14 was sent after the cancel and stands.
  ASSERT_NE(unread()->netWorkRequest(), nullptr);
  EXPECT_NE(unread()->netWorkRequest(), before);
  // Would fail if the cancel step ran after the unread query, because the new request would then
  // be caught by it too.
  EXPECT_FALSE(unread()->netWorkRequest()->isCancelled());
  EXPECT_NE(NRDraftManager::shareDraftManager(), drafts);

  // Changing again while the new poll is already running must leave one running poll with both of
  // its counters back at 0.
  service()->serviceDidChangeAccount();
  EXPECT_EQ(cancelled.count(), 2u);
  EXPECT_TRUE(unread()->isPolling());
  EXPECT_EQ(unread()->tickNum(), 0);
  EXPECT_EQ(unread()->catchNum(), 0);
  // The command is sent asynchronously, so the main loop is run until the server has seen it.
  EXPECT_TRUE(protocol_test::pumpMainUntil([&] { return !commandsNamed("getLatestInfo").empty(); }));
}

TEST_F(LifecycleTest, BackgroundStopsThePollAndForegroundRestartsItWithoutResettingCounters) {
  unread()->startTimer();
  // Four different values, so that a counter which is reset or swapped with another is noticed.
  unread()->setUnReadHome(3, 4, 5, 6);
  bool stopped = false, started = false;
  auto& h = NRLifecycleStepHooks::shared();
  h.wqNewMsgControllerIsActive = [] { return false; };
  // These slots write to local variables by reference. That is sound only because TearDown resets
  // the slots and nothing calls them after the test body ends.
  h.wqNewMsgControllerStopTimer = [&] { stopped = true; };
  h.wqNewMsgControllerStartTimer = [&] { started = true; };

  service()->serviceDidEnterBackGround();
  EXPECT_FALSE(unread()->isPolling());
  EXPECT_FALSE(stopped);  // an idle micro-group poll is left alone

  service()->serviceWillEnterForeground();
  EXPECT_TRUE(unread()->isPolling());
  EXPECT_NE(unread()->netWorkRequest(), nullptr);  // asked at once
  // Coming back to the foreground asks for new numbers but keeps the old ones until an answer
  // arrives; the account change is the hook that resets the unread controller.
  EXPECT_EQ(unread()->unreadHome(), 3);
  EXPECT_EQ(unread()->unreadAtme(), 4);
  EXPECT_EQ(unread()->unreadDirect(), 5);
  EXPECT_EQ(unread()->unreadFollower(), 6);
  EXPECT_FALSE(started);  // nor started
}

// This hook has no steps: the recorder stays empty and a running poll keeps running, unlike
// serviceDidEnterBackGround, which saves the messages and stops the timer.
TEST_F(LifecycleTest, TerminationSavesAndStopsNothing) {
  unread()->startTimer();
  service()->serviceWillEnterBackGround();
  EXPECT_TRUE(steps_.empty());
  EXPECT_TRUE(unread()->isPolling());
}

TEST_F(LifecycleTest, AutoLoginClearsTheChannelListTimeAndReportsTheLocalLoad) {
  // There are two stored times, one for a given type and one without a type. The explicit integer
  // types select the right overload, and both are set to a non-zero value so that clearing them
  // can be seen.
  NRConfig::setLastUpdateTimeForChannelList(std::uint8_t{4}, 1'700'000'000);
  NRConfig::setLastUpdateTimeForChannelList(std::int64_t{1'700'000'000});
  auto report = std::make_shared<LocalDataReport>();
  service()->setLoadLocalDataFinishDelegate(report);

  service()->serviceWillBeginAutoLogin(kAccount);
  EXPECT_EQ(NRConfig::getLastUpdateTimeForChannelList(std::uint8_t{4}), 0);
  EXPECT_EQ(NRConfig::getLastUpdateTimeForChannelList(), 0);
  // The report may come after the hook has returned, so the main loop is run until it has been
  // told once.
  EXPECT_TRUE(protocol_test::pumpMainUntil([&] { return report->told == 1; }));
  // The delegate is taken off the service before the local report object goes out of scope.
  service()->setLoadLocalDataFinishDelegate({});
  EXPECT_TRUE(server_.commands().empty());  // no network
}

// Uses the slots that the map and micro-group libraries register themselves, in place of recording
// ones, and looks at the managers' state afterwards.
TEST_F(LifecycleTest, TheRegisteredMapAndMicroGroupStepsReachTheirManagers) {
  registerMicroGroupServices();
  registerMapServices();
  auto hotSpots = NRMapHotSpotController::sharedInstance();
  // Set to true first, since a reset could not be told from no reset if the value were already
  // false.
  hotSpots->setNeedShowHotSpot(true);
  _STWQReqParam key{};
  key.wqType = 1;
  key.wqId = 42;
  // Asking for the engine of a new key creates it, which gives the account change something to
  // clear: the count goes from 1 to 0.
  NRWQGroupMsgManager::shareInstance()->getEngineForWQReqParam(key);
  ASSERT_EQ(NRWQGroupMsgManager::shareInstance()->engineCount(), 1u);

  service()->serviceDidChangeAccount();
  EXPECT_FALSE(hotSpots->needShowHotSpot());
  EXPECT_EQ(NRWQGroupMsgManager::shareInstance()->engineCount(), 0u);
  // An idle micro-group poll stays idle in the background and the foreground.
  service()->serviceDidEnterBackGround();
  // With the real slots in place the poll answers that it is not active, so neither hook may start
  // it.
  service()->serviceWillEnterForeground();
  EXPECT_FALSE(NRWQNewMsgController::shareInstance()->isActive());

  unregisterMapServices();
  unregisterMicroGroupServices();
  // An empty slot converts to false, so these checks show that unregistering removed the functions
  // and later hooks will skip those steps.
  EXPECT_FALSE(NRLifecycleStepHooks::shared().mapHotSpotControllerReset);
  EXPECT_FALSE(NRLifecycleStepHooks::shared().wqGroupMsgManagerOnLogicOutFinishCleanUp);
}

// The same check for the private messages: the registered slot has to empty the list of
// conversations when the account changes.
TEST_F(LifecycleTest, TheRegisteredPrivateMessageStepsReachTheConversationList) {
  registerPrivateMessageServices();
  auto index = NRPrivateMessageIndexManage::create();
  // The list is installed after the slots were registered, so the reset can reach it only if the
  // slot looks up the shared manager when it runs. The former manager is returned and kept for the
  // end of the test.
  auto previous = NRPrivateMessageIndexManage::setSharedManager(index);
  // Asking for a partner's session adds it to the list, so there is one entry for the reset to
  // remove.
  index->getSessionManageWithHostId(NROptString("partner_a"));
  ASSERT_EQ(index->sessionManageDic().size(), 1u);

  service()->serviceDidChangeAccount();
  EXPECT_TRUE(index->sessionManageDic().empty());

  unregisterPrivateMessageServices();
  EXPECT_FALSE(NRLifecycleStepHooks::shared().privateMessageIndexResetManage);
  EXPECT_FALSE(NRLifecycleStepHooks::shared().privateMessageMediaCacheCleanupMediaLocalCache);
  // Puts the former manager back, because the shared one outlives this test.
  NRPrivateMessageIndexManage::setSharedManager(previous);
}

}  // namespace
}  // namespace manager_test
