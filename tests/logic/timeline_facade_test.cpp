// The facade's timeline, message, draft, cache, banner, init-info and report
// operations: exactly the operations of each protocol, with their argument
// and result types, and each protocol driven through the facade against the
// loopback command server and the account's real page caches and store.

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "TimelineTestSupport.h"
#include "foundation/DraftRecord.h"
#include "logic/NRBannerSetManager.h"
#include "logic/NRDraftManager.h"
#include "logic/NRGroupManager.h"
#include "logic/NRInformManager.h"
#include "logic/NRInitInfoManager.h"
#include "logic/NRMessageEngineV2.h"
#include "logic/NRMsgCmtListManager.h"
#include "logic/NRTopicMsgListViewManager.h"
#include "pf/core/MainThread.h"
#include "pf/core/Paths.h"
#include "storage/NRMsgMemoryCacher.h"
#include "storage/NRPersistentStore.h"

namespace timeline_test {
namespace {

// ---- The operation lists ------------------------------------------------------------------

// Every protocol of these areas is a base of the facade.
static_assert(std::is_base_of_v<NRMessageManagerProtocol, NRLogicService>);
static_assert(std::is_base_of_v<NRMessageDetailProtocol, NRLogicService>);
static_assert(std::is_base_of_v<NRMessageDetailCommentListProtocol, NRLogicService>);
static_assert(std::is_base_of_v<NRMsgCmtListProtocol, NRLogicService>);
static_assert(std::is_base_of_v<NRTopicMsgListManagerProtocol, NRLogicService>);
static_assert(std::is_base_of_v<NRGroupProtocol, NRLogicService>);
static_assert(std::is_base_of_v<NRDraftManageProtocol, NRLogicService>);
static_assert(std::is_base_of_v<NRUnityCacheLogicManagerProtocol, NRLogicService>);
static_assert(std::is_base_of_v<NRBannerSetManagerProtocol, NRLogicService>);
static_assert(std::is_base_of_v<NRInitInfoManagerProtocol, NRLogicService>);
static_assert(std::is_base_of_v<NRInformManagerPtotocol, NRLogicService>);

// An operation of the facade with exactly this result and these parameters
// (a list key passed by value stays by value, a flag stays a flag, a
// 64-bit id stays 64 bits); the build fails otherwise.
#define EXPECT_FACADE_OPERATION(Result, name, ...)                                                  \
  static_assert(std::is_same_v<decltype(static_cast<Result (NRLogicService::*)(__VA_ARGS__)>(      \
                                   &NRLogicService::name)),                                         \
                               Result (NRLogicService::*)(__VA_ARGS__)>,                            \
                #name)

using Records = std::vector<std::shared_ptr<NRDataMsgRecord>>;
using Handler = std::shared_ptr<NRHandlerBase>;
using Record = std::shared_ptr<NRDataMsgRecord>;
using Host = const NROptString&;
using Context = const pf::core::ObjectRef&;
using InfoDelegate = const NRMessageDetailGetMsgInfoDelegateRef&;
using TopicContext = const NRContextNumberRef&;

// NRMessageManagerProtocol
EXPECT_FACADE_OPERATION(void, cleanupMsgData, std::uint8_t, Host, const std::vector<std::int64_t>&);
EXPECT_FACADE_OPERATION(void, clearEngineByMsgTypeV2, MsgTypeParam, Host, const NRMessageEngineDelegateRef&);
EXPECT_FACADE_OPERATION(void, setEngineDelegateV2, const NRMessageEngineDelegateRef&, MsgTypeParam, Host);
EXPECT_FACADE_OPERATION(Records, listOfMsgRecordForDataSource, MsgTypeParam, Host);
EXPECT_FACADE_OPERATION(Record, getDataMsgRecordByIndexV2, std::int32_t, MsgTypeParam, Host);
EXPECT_FACADE_OPERATION(void, cleanupMemCacheForEngine, MsgTypeParam, Host);
EXPECT_FACADE_OPERATION(std::int32_t, getCountV2, MsgTypeParam, Host);
EXPECT_FACADE_OPERATION(std::int32_t, loadCacheData, std::int32_t, MsgTypeParam, Host, Context);
EXPECT_FACADE_OPERATION(Handler, getMoreDataV2, std::int32_t, MsgTypeParam, Host, Context);
EXPECT_FACADE_OPERATION(Handler, refreshDataV2, std::int32_t, MsgTypeParam, Host, Context);
// NRMessageDetailProtocol
EXPECT_FACADE_OPERATION(void, messageDetailManagerSetDelegate, const NRMessageDetailDelegateRef&);
EXPECT_FACADE_OPERATION(Handler, messageDetailManagerUnKeepMsg, std::int64_t);
EXPECT_FACADE_OPERATION(Handler, messageDetailManagerKeepMsg, std::int64_t);
EXPECT_FACADE_OPERATION(Handler, messageDetailManagerDelete, std::int64_t, std::uint8_t, Host);
// NRMessageDetailCommentListProtocol
EXPECT_FACADE_OPERATION(void, messageDetailManagerSetShieldState, std::int64_t, bool, std::int32_t);
EXPECT_FACADE_OPERATION(bool, messageDetailManagerGetShieldState, std::int64_t, std::int32_t);
EXPECT_FACADE_OPERATION(Records, messageDetailManagerGetMsgInfoList);
EXPECT_FACADE_OPERATION(void, messageDetailManagerRemoveMsgInfoDelegate, InfoDelegate);
EXPECT_FACADE_OPERATION(void, messageDetailManagerSetMsgInfoDelegate, InfoDelegate);
EXPECT_FACADE_OPERATION(void, messageDetailManagerGetMsgInfoList, const std::vector<std::int64_t>&);
EXPECT_FACADE_OPERATION(void, messageDetailManagerGetMsgInfo, std::int64_t);
EXPECT_FACADE_OPERATION(void, messageDetailManagerAddDelegate, InfoDelegate, std::int64_t);
EXPECT_FACADE_OPERATION(void, messageDetailManagerRemoveDelegate, std::int64_t, InfoDelegate);
// NRMsgCmtListProtocol
EXPECT_FACADE_OPERATION(std::int32_t, msgCmtListManagerListCountWithMsgRecord, const Record&);
EXPECT_FACADE_OPERATION(NRMsgCmtList, msgCmtListManagerGetListWithMsgRecord, const Record&);
EXPECT_FACADE_OPERATION(Handler, msgCmtListManagerLoadData, std::int32_t, const Record&);
EXPECT_FACADE_OPERATION(Handler, msgCmtListManagerRefreshData, std::int32_t, const Record&);
EXPECT_FACADE_OPERATION(void, msgCmtListManagerRemoveDelegate, const NRMsgCmtListDelegateRef&, const Record&);
EXPECT_FACADE_OPERATION(void, msgCmtListManagerAddDelegate, const NRMsgCmtListDelegateRef&, const Record&);
// NRTopicMsgListManagerProtocol
EXPECT_FACADE_OPERATION(NRTopicMsgList, topicMsgListViewManagerGetDataSource, Host, TopicContext);
EXPECT_FACADE_OPERATION(bool, topicMsgListViewManagerIsKept, Host, TopicContext);
EXPECT_FACADE_OPERATION(void, topicMsgListViewManagerGetMoreData, Host, TopicContext);
EXPECT_FACADE_OPERATION(void, topicMsgListViewManagerRefreshData, std::int32_t, Host, TopicContext);
EXPECT_FACADE_OPERATION(void, topicMsgListManagerRemoveDelegate, const NRTopicMsgListDelegateRef&, Host);
EXPECT_FACADE_OPERATION(void, topicMsgListManagerAddDelegate, const NRTopicMsgListDelegateRef&, Host);
// NRGroupProtocol
EXPECT_FACADE_OPERATION(void, groupManagerRefresh, const NRGroupDelegateRef&);
EXPECT_FACADE_OPERATION(NRGroupInfoArray, groupManagerGetGroupList);
EXPECT_FACADE_OPERATION(void, groupManagerReset);
// NRDraftManageProtocol (a save answers whether the draft was taken)
EXPECT_FACADE_OPERATION(bool, draftmanagerSaveDraft, const NRDraftRef&, bool);
EXPECT_FACADE_OPERATION(bool, draftManageDeleteDraftAtIndex, std::int32_t);
EXPECT_FACADE_OPERATION(NRDraftList, draftManageGetAllDraftList);
// NRUnityCacheLogicManagerProtocol
EXPECT_FACADE_OPERATION(void, saveMsgDataToLocalInBackground);
EXPECT_FACADE_OPERATION(void, saveMsgDataToLocalSync);
EXPECT_FACADE_OPERATION(void, setLoadLocalDataFinishDelegate, std::weak_ptr<NRLoadLocalDataFinishReportDelegate>);
EXPECT_FACADE_OPERATION(void, loadLocalMsgData);
EXPECT_FACADE_OPERATION(void, loadLocalMsgDataNow);
EXPECT_FACADE_OPERATION(void, initUnityCacheSystemForCurAccount, Host);
// NRBannerSetManagerProtocol
EXPECT_FACADE_OPERATION(NRBannerList, getOperationBannerArray);
EXPECT_FACADE_OPERATION(NRBannerList, getLbsBannerArray);
EXPECT_FACADE_OPERATION(std::shared_ptr<pf::gfx::Image>, getCurrentCommonBannerImage);
EXPECT_FACADE_OPERATION(std::shared_ptr<NRDataBannerInfo>, getCurrentCommonBannerInfo);
EXPECT_FACADE_OPERATION(void, makeCurrentCommonBannerExpired);
EXPECT_FACADE_OPERATION(bool, commonBannerIsNeedShow);
// NRInitInfoManagerProtocol
EXPECT_FACADE_OPERATION(std::string, getMsgOriginWithExtSource, Host);
EXPECT_FACADE_OPERATION(void, initInfoManagerGetInitInfo, Host);
// NRInformManagerPtotocol
EXPECT_FACADE_OPERATION(void, informManagerInformSomething, Host, std::uint8_t);
EXPECT_FACADE_OPERATION(void, informManagerRemoveDelegate, const NRInformDelegateRef&);
EXPECT_FACADE_OPERATION(void, informManagerSetDelegate, const NRInformDelegateRef&);

#undef EXPECT_FACADE_OPERATION

#define OPERATION_NAME(Result, name, params, call) #name,

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The facade offers these protocols' operations and no others: a
// manager's further operations (the account-change clean-ups, picture
// uploads, draft updates) are not screens' business.
TEST(TimelineFacadeOperationsTest, EachProtocolOffersExactlyItsOperations) {
  struct Protocol {
    const char* name;
    std::vector<std::string> offered;
    std::vector<std::string> listed;
  };
  const Protocol protocols[] = {
      {"NRMessageManagerProtocol",
       {NR_MESSAGE_MANAGER_PROTOCOL(OPERATION_NAME, ~)},
       {"cleanupMsgData", "clearEngineByMsgTypeV2", "setEngineDelegateV2", "listOfMsgRecordForDataSource",
        "getDataMsgRecordByIndexV2", "cleanupMemCacheForEngine", "getCountV2", "loadCacheData", "getMoreDataV2",
        "refreshDataV2"}},
      {"NRMessageDetailProtocol",
       {NR_MESSAGE_DETAIL_PROTOCOL(OPERATION_NAME, ~)},
       {"messageDetailManagerSetDelegate", "messageDetailManagerUnKeepMsg", "messageDetailManagerKeepMsg",
        "messageDetailManagerDelete"}},
      {"NRMessageDetailCommentListProtocol",
       {NR_MESSAGE_DETAIL_COMMENT_LIST_PROTOCOL(OPERATION_NAME, ~)},
       {"messageDetailManagerSetShieldState", "messageDetailManagerGetShieldState",
        "messageDetailManagerGetMsgInfoList", "messageDetailManagerRemoveMsgInfoDelegate",
        "messageDetailManagerSetMsgInfoDelegate", "messageDetailManagerGetMsgInfoList",
        "messageDetailManagerGetMsgInfo", "messageDetailManagerAddDelegate", "messageDetailManagerRemoveDelegate"}},
      {"NRMsgCmtListProtocol",
       {NR_MSG_CMT_LIST_PROTOCOL(OPERATION_NAME, ~)},
       {"msgCmtListManagerListCountWithMsgRecord", "msgCmtListManagerGetListWithMsgRecord",
        "msgCmtListManagerLoadData", "msgCmtListManagerRefreshData", "msgCmtListManagerRemoveDelegate",
        "msgCmtListManagerAddDelegate"}},
      {"NRTopicMsgListManagerProtocol",
       {NR_TOPIC_MSG_LIST_MANAGER_PROTOCOL(OPERATION_NAME, ~)},
       {"topicMsgListViewManagerGetDataSource", "topicMsgListViewManagerIsKept", "topicMsgListViewManagerGetMoreData",
        "topicMsgListViewManagerRefreshData", "topicMsgListManagerRemoveDelegate", "topicMsgListManagerAddDelegate"}},
      {"NRGroupProtocol",
       {NR_GROUP_PROTOCOL(OPERATION_NAME, ~)},
       {"groupManagerRefresh", "groupManagerGetGroupList", "groupManagerReset"}},
      {"NRDraftManageProtocol",
       {NR_DRAFT_MANAGE_PROTOCOL(OPERATION_NAME, ~)},
       {"draftmanagerSaveDraft", "draftManageDeleteDraftAtIndex", "draftManageGetAllDraftList"}},
      {"NRUnityCacheLogicManagerProtocol",
       {NR_UNITY_CACHE_LOGIC_MANAGER_PROTOCOL(OPERATION_NAME, ~)},
       {"saveMsgDataToLocalInBackground", "saveMsgDataToLocalSync", "setLoadLocalDataFinishDelegate",
        "loadLocalMsgData", "loadLocalMsgDataNow", "initUnityCacheSystemForCurAccount"}},
      {"NRBannerSetManagerProtocol",
       {NR_BANNER_SET_MANAGER_PROTOCOL(OPERATION_NAME, ~)},
       {"getOperationBannerArray", "getLbsBannerArray", "getCurrentCommonBannerImage", "getCurrentCommonBannerInfo",
        "makeCurrentCommonBannerExpired", "commonBannerIsNeedShow"}},
      {"NRInitInfoManagerProtocol",
       {NR_INIT_INFO_MANAGER_PROTOCOL(OPERATION_NAME, ~)},
       {"getMsgOriginWithExtSource", "initInfoManagerGetInitInfo"}},
      {"NRInformManagerPtotocol",
       {NR_INFORM_MANAGER_PROTOCOL(OPERATION_NAME, ~)},
       {"informManagerInformSomething", "informManagerRemoveDelegate", "informManagerSetDelegate"}},
  };
  for (const auto& p : protocols) EXPECT_EQ(sorted(p.offered), sorted(p.listed)) << p.name;
}

#undef OPERATION_NAME

// ---- End to end -------------------------------------------------------------------------------

// A message id wider than 32 bits.
constexpr std::int64_t kWide = 0x7fff'ffff'0000'0001;

AnswerPacket infoAnswer(const Ids& ids) {
  AnswerPacket answer;
  std::vector<brisel::Msg> list;
  for (auto id : ids) list.push_back(handler_test::wireMsg(id, "author", "text", 1'700'000'000));
  answer.body().set("totalCount", static_cast<std::int32_t>(ids.size()));
  handler_test::putList(answer, "msgList", list);
  handler_test::putList(answer, "refAccountList", std::vector{handler_test::wireAccount("author", "Author")});
  return answer;
}

Ids idsOf(const Records& records) {
  Ids ids;
  for (const auto& r : records) ids.push_back(r ? r->msgId() : -1);
  return ids;
}

class InfoRecorder : public pf::core::Object, public NRMessageDetailGetMsgInfoDelegate {
 public:
  void messageDetailManagerDidGetMsgInfoList() override { events.push_back("list"); }
  void messageDetailManagerFailedToGetMsgRecord(std::int32_t code) override {
    events.push_back("failed " + std::to_string(code));
  }
  void messageDetailManagerDidGetMsgRecord(const Record& record) override {
    events.push_back("record " + std::to_string(record ? record->msgId() : -1));
  }
  std::vector<std::string> events;
};

class ActionRecorder : public pf::core::Object, public NRMessageDetailDelegate {
 public:
  void messageDetailManagerNetWorkError(std::int64_t id, std::int32_t code) override {
    events.push_back("network " + std::to_string(id) + " " + std::to_string(code));
  }
  void messageDetailManagerKeepMsgFail(std::int64_t id, std::int32_t ret) override {
    events.push_back("keep fail " + std::to_string(id) + " " + std::to_string(ret));
  }
  void messageDetailManagerKeepMsgSuccess(std::int64_t id) override { events.push_back("keep " + std::to_string(id)); }
  void messageDetailManagerDeleteFail(std::int64_t id, std::int32_t ret) override {
    events.push_back("delete fail " + std::to_string(id) + " " + std::to_string(ret));
  }
  void messageDetailManagerDeleteSuccess(std::int64_t id) override {
    events.push_back("delete " + std::to_string(id));
  }
  std::vector<std::string> events;
};

class LoadFinishRecorder : public NRLoadLocalDataFinishReportDelegate {
 public:
  void unityCacheLoadLocalDataFinish() override {
    ++told;
    onMainThread = pf::core::isMainThread();
  }
  int told = 0;
  bool onMainThread = false;
};

class InformRecorder : public pf::core::Object, public NRInformManagerDelegate {
 public:
  void informManagerDidInformFailed(std::int32_t ret) override { events.push_back("failed " + std::to_string(ret)); }
  void informManagerDidInformSuccess() override { events.push_back("success"); }
  std::vector<std::string> events;
};

// An account of the test's own whose store starts empty on every run, and
// fresh shared managers.
class TimelineFacadeTest : public LogicCacheTest {
 protected:
  void SetUp() override {
    LogicCacheTest::SetUp();
    caches_->cleanupLastUserFromCache();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    account_ = "facade-" + std::string(info->name());
    std::transform(account_.begin(), account_.end(), account_.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    removeStoreOf(account_);
    removeStoreOf(otherAccount());
    signIn(account_);
    caches_->initCacheSystemForCurAccount(account_);
    NRDraftManager::setSharedManager(nullptr);
    NRInformManager::setSharedInstance(std::make_shared<NRInformManager>());
  }

  void TearDown() override {
    NRMsgMemoryCacher::setCleanupMsgDataHook(nullptr);
    NRDraftManager::setSharedManager(nullptr);
    NRInformManager::setSharedInstance(nullptr);
    LogicCacheTest::TearDown();
  }

  std::string otherAccount() const { return account_ + "-other"; }

  static void removeStoreOf(const std::string& account) {
    const auto name = NRPersistentStore::storeFileNameForAccount(account);
    ASSERT_TRUE(name);
    const std::string file = pf::core::Paths::documents() + "/" + *name;
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file + suffix, ec);
  }

  // What the account's store holds for the page: its memory cache is
  // dropped and the first page read back from the store.
  Ids storedIds(const MsgTypeParam& page) {
    caches_->cleanupMsgCacherForPage(page);
    caches_->loadFirstPageFromLocal(page, 30);
    return shownIds(page);
  }

  std::string account_;
};

// Every timeline operation, on a timeline-group list whose group id is
// wider than 32 bits: the key reaches the engine, the request and the page
// caches whole, and the store keeps what was saved.
TEST_F(TimelineFacadeTest, TimelineOperationsCarryTheirListKeyToTheServerTheCachesAndTheStore) {
  const MsgTypeParam group{11, 2, 3, 0x1'0000'0005};
  const MsgTypeParam sameLowBits{11, 2, 3, 5};
  auto manager = NRMessageManager::shareManager();
  auto screen = std::make_shared<EngineRecorder>();

  service()->setEngineDelegateV2(screen, group, std::nullopt);
  ASSERT_EQ(manager->engineArray().size(), 1u);
  const auto engine = manager->engineArray()[0];
  EXPECT_EQ(engine->pageTypeParam(), group);
  EXPECT_EQ(engine->delegate(), screen);
  EXPECT_EQ(engine->hostId(), account_);

  // Refresh: the whole key is on the wire.
  server_.enqueue(CommandReply::answer(pageAnswer({305, 304, 303, 302, 301})));
  auto context = std::make_shared<pf::core::Object>();
  ASSERT_TRUE(service()->refreshDataV2(7, group, std::nullopt, context));
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(screen->events.at(0), "refresh 1 0 5");
  EXPECT_EQ(screen->contexts.at(0), context);
  ASSERT_EQ(server_.commands().at(0).functionName, "getMsgList");
  auto body = sent(0);
  EXPECT_EQ(body.int8("msgType"), 11);
  EXPECT_EQ(body.int8("contentType"), 2);
  EXPECT_EQ(body.int8("subType"), 3);
  EXPECT_EQ(body.int64("groupid"), 0x1'0000'0005);
  EXPECT_EQ(body.int32("pageSize"), 7);

  // The reading operations answer from the page's cache.
  const Ids page = {305, 304, 303, 302, 301};
  EXPECT_EQ(shownIds(group), page);
  EXPECT_EQ(service()->getCountV2(group, std::nullopt), 5);
  ASSERT_TRUE(service()->getDataMsgRecordByIndexV2(4, group, std::nullopt));
  EXPECT_EQ(service()->getDataMsgRecordByIndexV2(4, group, std::nullopt)->msgId(), 301);
  EXPECT_FALSE(service()->getDataMsgRecordByIndexV2(5, group, std::nullopt));
  EXPECT_FALSE(service()->getDataMsgRecordByIndexV2(-1, group, std::nullopt));
  EXPECT_EQ(idsOf(service()->listOfMsgRecordForDataSource(group, std::nullopt)), page);
  // The given host names the same list as none.
  EXPECT_EQ(service()->getCountV2(group, account_), 5);
  // A group id equal in its low 32 bits is another list.
  EXPECT_EQ(service()->getCountV2(sameLowBits, std::nullopt), 0);
  EXPECT_EQ(manager->engineArray().size(), 2u);

  // Load more from the oldest message shown.
  server_.enqueue(CommandReply::answer(pageAnswer({300, 299, 298})));
  ASSERT_TRUE(service()->getMoreDataV2(3, group, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  EXPECT_EQ(screen->events.at(1), "more 1 0 3");
  body = sent(1);
  EXPECT_EQ(body.int8("navigation"), 1);
  EXPECT_EQ(body.int32("pageSize"), 3);
  EXPECT_EQ(body.int64("refMsgId"), 301);
  EXPECT_EQ(body.int64("groupid"), 0x1'0000'0005);
  EXPECT_EQ(service()->getCountV2(group, std::nullopt), 8);

  // Saved, dropped from memory, and shown again from the store.
  service()->saveMsgDataToLocalSync();
  service()->cleanupMemCacheForEngine(group, std::nullopt);
  EXPECT_FALSE(caches_->existingMsgCacherForPage(group));
  EXPECT_EQ(service()->getCountV2(group, std::nullopt), 0);
  EXPECT_EQ(service()->loadCacheData(30, group, std::nullopt, nullptr), 8);
  EXPECT_EQ(shownIds(group), (Ids{305, 304, 303, 302, 301, 300, 299, 298}));
  // The engine and its delegate outlive the memory clean-up.
  EXPECT_EQ(manager->engineArray()[0], engine);
  EXPECT_EQ(engine->delegate(), screen);

  // Trimmed ids: the engine of the kind's plain list for that host is
  // found or made; nothing is asked and no list changes.
  const std::size_t commands = server_.commandCount();
  service()->cleanupMsgData(255, otherAccount(), {301, kWide});
  ASSERT_EQ(manager->engineArray().size(), 3u);
  const auto trimmed = manager->engineArray()[2];
  EXPECT_EQ(trimmed->pageTypeParam(), (MsgTypeParam{255, 0, 0, 0}));
  EXPECT_EQ(trimmed->hostId(), otherAccount());
  EXPECT_EQ(server_.commandCount(), commands);
  EXPECT_EQ(service()->getCountV2(group, std::nullopt), 8);

  // Only the list's own delegate takes its engine away.
  auto other = std::make_shared<EngineRecorder>();
  service()->clearEngineByMsgTypeV2(group, std::nullopt, other);
  EXPECT_EQ(manager->engineArray().size(), 3u);
  service()->clearEngineByMsgTypeV2(group, std::nullopt, screen);
  ASSERT_EQ(manager->engineArray().size(), 2u);
  EXPECT_NE(manager->engineArray()[0], engine);
  EXPECT_EQ(manager->engineArray()[0]->pageTypeParam(), sameLowBits);
}

// A page cache cut to its limit by a refresh reports the ids it dropped
// through cleanupMsgData on the main thread: the plain list of that kind
// and account is found or made.
TEST_F(TimelineFacadeTest, APageCacheTrimReachesCleanupMsgData) {
  NRMessageManager::registerPageCacheTrimReports();
  const MsgTypeParam filtered{2, 0, 5, 0};
  auto manager = NRMessageManager::shareManager();
  auto screen = std::make_shared<EngineRecorder>();
  service()->setEngineDelegateV2(screen, filtered, std::nullopt);
  auto plainOfKind = [&] {
    for (const auto& e : manager->engineArray())
      if (e->pageTypeParam() == MsgTypeParam{2, 0, 0, 0} && e->hostId() == account_) return true;
    return false;
  };

  // A page that fits leaves the list alone.
  Ids ids;
  for (std::int64_t id = 3000; id > 2500; --id) ids.push_back(id);
  server_.enqueue(CommandReply::answer(pageAnswer(ids)));
  ASSERT_TRUE(service()->refreshDataV2(30, filtered, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_FALSE(plainOfKind());

  // Ten more than the limit: the oldest ten are dropped and reported.
  ids.clear();
  for (std::int64_t id = 4000; id > 3490; --id) ids.push_back(id);
  server_.enqueue(CommandReply::answer(pageAnswer(ids, /*gap=*/true)));
  ASSERT_TRUE(service()->refreshDataV2(30, filtered, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  ASSERT_TRUE(protocol_test::pumpMainUntil(plainOfKind));
  EXPECT_EQ(manager->engineArray().size(), 2u);
  NRMsgMemoryCacher::setCleanupMsgDataHook(nullptr);
}

// The cache operations: saving in the background or at once writes the
// account's store, an unsaved page is not there, the cache system follows
// the account it is started for, and the stored messages come back with
// the load-finished delegate told on the main thread.
TEST_F(TimelineFacadeTest, CacheOperationsSaveSwitchAndLoadTheAccountsStore) {
  const MsgTypeParam home{0, 0, 0, 0};
  const MsgTypeParam mentions{2, 0, 0, 0};
  auto screen = std::make_shared<EngineRecorder>();
  service()->setEngineDelegateV2(screen, home, std::nullopt);
  service()->setEngineDelegateV2(screen, mentions, std::nullopt);
  server_.enqueue(CommandReply::answer(pageAnswer({212, 211, 210, 209, 208, 207, 206, 205, 204, 203, 202, 201})));
  ASSERT_TRUE(service()->refreshDataV2(30, home, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(screen->events, 1));

  // A background save runs off the caller's thread.
  std::vector<std::string> started;
  std::thread::id savedOn;
  caches_->setBackgroundStarter([&](const std::string& name, std::function<void()> body) {
    started.push_back(name);
    std::thread([&] {
      savedOn = std::this_thread::get_id();
      body();
    }).join();
  });
  service()->saveMsgDataToLocalInBackground();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_NE(savedOn, std::this_thread::get_id());
  caches_->waitUntilBackgroundWorkFinished();

  // Mentions arrive after the save and are not saved.
  server_.enqueue(CommandReply::answer(pageAnswer({150, 149})));
  ASSERT_TRUE(service()->refreshDataV2(30, mentions, std::nullopt, nullptr));
  ASSERT_TRUE(waitForEvents(screen->events, 2));
  EXPECT_EQ(shownIds(mentions), (Ids{150, 149}));
  EXPECT_TRUE(storedIds(mentions).empty());
  // (A page read back from the store starts with its ten newest.)
  EXPECT_EQ(storedIds(home), (Ids{212, 211, 210, 209, 208, 207, 206, 205, 204, 203}));

  // Started for another account, the caches read that account's store.
  service()->initUnityCacheSystemForCurAccount(otherAccount());
  EXPECT_TRUE(storedIds(home).empty());

  // Back on the test's account: the stored messages come back into memory
  // in the background and the delegate hears it on the main thread; the
  // list then shows them.
  caches_->setBackgroundStarter([](const std::string&, std::function<void()> body) { std::thread(std::move(body)).join(); });
  service()->initUnityCacheSystemForCurAccount(account_);
  EXPECT_FALSE(caches_->existingMsgCacherForPage(home));
  auto finish = std::make_shared<LoadFinishRecorder>();
  service()->setLoadLocalDataFinishDelegate(finish);
  service()->loadLocalMsgData();
  ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return finish->told == 1; }));
  EXPECT_TRUE(finish->onMainThread);
  caches_->waitUntilBackgroundWorkFinished();
  ASSERT_TRUE(caches_->existingMsgCacherForPage(home));
  EXPECT_EQ(service()->loadCacheData(30, home, std::nullopt, nullptr), 12);
  EXPECT_EQ(service()->getDataMsgRecordByIndexV2(0, home, std::nullopt)->msgId(), 212);
  EXPECT_EQ(service()->getDataMsgRecordByIndexV2(11, home, std::nullopt)->msgId(), 201);
  service()->setLoadLocalDataFinishDelegate({});
  service()->loadLocalMsgData();
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  caches_->waitUntilBackgroundWorkFinished();
  EXPECT_EQ(finish->told, 1);
}

// Keep, un-keep and delete carry the whole id; delete's kind and host
// arrive with the deletion.
TEST_F(TimelineFacadeTest, MessageActionsCarryWideIdsKindAndHost) {
  auto actions = std::make_shared<ActionRecorder>();
  service()->messageDetailManagerSetDelegate(actions);
  server_.enqueue(CommandReply::answer());
  server_.enqueue(CommandReply::answer());
  server_.enqueue(CommandReply::answer());
  std::vector<std::shared_ptr<NRDeleteMsgRequest>> deletions;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, kMsgDeleteCommonNotification, [&](const pf::core::Notification& n) {
        deletions.push_back(n.object.objectAs<NRDeleteMsgRequest>());
      });

  ASSERT_TRUE(service()->messageDetailManagerKeepMsg(kWide));
  ASSERT_TRUE(waitForEvents(actions->events, 1));
  ASSERT_TRUE(service()->messageDetailManagerUnKeepMsg(kWide));
  ASSERT_TRUE(waitForEvents(actions->events, 2));
  ASSERT_TRUE(service()->messageDetailManagerDelete(kWide, 255, otherAccount()));
  ASSERT_TRUE(waitForEvents(actions->events, 3));
  pf::core::NotificationCenter::defaultCenter().removeObserver(this);

  const std::string id = std::to_string(kWide);
  EXPECT_EQ(actions->events, (std::vector<std::string>{"keep " + id, "keep " + id, "delete " + id}));
  ASSERT_EQ(server_.commandCount(), 3u);
  EXPECT_EQ(server_.commands()[0].functionName, "keepMsg");
  EXPECT_EQ(sent(0).int64("messageId"), kWide);
  EXPECT_EQ(sent(0).int8("keepType"), 0);
  EXPECT_EQ(sent(1).int64("messageId"), kWide);
  EXPECT_EQ(sent(1).int8("keepType"), 1);
  EXPECT_EQ(server_.commands()[2].functionName, "deleteMsg");
  EXPECT_EQ(sent(2).int64("msgId"), kWide);
  ASSERT_EQ(deletions.size(), 1u);
  ASSERT_TRUE(deletions[0]);
  EXPECT_EQ(deletions[0]->msgId(), kWide);
  EXPECT_EQ(deletions[0]->msgType(), 255);
  EXPECT_EQ(deletions[0]->hostId(), otherAccount());
}

// Fetches by id for the list delegate and for the pages of one id, the
// delegates' registrations, and the shield state, all with wide ids.
TEST_F(TimelineFacadeTest, FetchesByIdAndShieldStatesKeepWideIdsApart) {
  auto map = std::make_shared<InfoRecorder>();
  service()->messageDetailManagerSetMsgInfoDelegate(map);
  server_.enqueue(CommandReply::answer(infoAnswer({kWide, kWide + 1})));
  service()->messageDetailManagerGetMsgInfoList({kWide, kWide + 1});
  ASSERT_TRUE(waitForEvents(map->events, 1));
  EXPECT_EQ(map->events, (std::vector<std::string>{"list"}));
  ASSERT_EQ(server_.commands().at(0).functionName, "getMsgInfo");
  nrtest::CommandAttrs asked;
  asked.set("msgIdList", std::vector<std::int64_t>{kWide, kWide + 1});
  EXPECT_EQ(sent(0).map().at("msgIdList"), asked.map().at("msgIdList"));
  EXPECT_EQ(idsOf(service()->messageDetailManagerGetMsgInfoList()), (Ids{kWide, kWide + 1}));

  // Once removed, the list delegate hears nothing; the list still changes.
  service()->messageDetailManagerRemoveMsgInfoDelegate(map);
  server_.enqueue(CommandReply::answer(infoAnswer({kWide + 1})));
  service()->messageDetailManagerGetMsgInfoList({kWide + 1});
  ASSERT_TRUE(protocol_test::pumpMainUntil(
      [] { return idsOf(NRMessageDetailListManager::shareInstance()->messageDetailManagerGetMsgInfoList()) == Ids{kWide + 1}; }));
  protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(map->events.size(), 1u);

  // A page of one id; the same low 32 bits are another id.
  auto page = std::make_shared<InfoRecorder>();
  auto lowBits = std::make_shared<InfoRecorder>();
  service()->messageDetailManagerAddDelegate(page, kWide);
  service()->messageDetailManagerAddDelegate(lowBits, 1);
  server_.enqueue(CommandReply::answer(infoAnswer({kWide})));
  service()->messageDetailManagerGetMsgInfo(kWide);
  ASSERT_TRUE(waitForEvents(page->events, 1));
  EXPECT_EQ(page->events, (std::vector<std::string>{"record " + std::to_string(kWide)}));
  EXPECT_TRUE(lowBits->events.empty());
  // Removed, the page hears no later fetch of its id.
  service()->messageDetailManagerRemoveDelegate(kWide, page);
  server_.enqueue(CommandReply::answer(infoAnswer({kWide})));
  service()->messageDetailManagerAddDelegate(lowBits, kWide);
  service()->messageDetailManagerGetMsgInfo(kWide);
  ASSERT_TRUE(waitForEvents(lowBits->events, 1));
  EXPECT_EQ(page->events.size(), 1u);

  // Shield states: the flag goes in and comes out; the kind is not part
  // of the key.
  service()->messageDetailManagerSetShieldState(kWide, true, -1);
  EXPECT_TRUE(service()->messageDetailManagerGetShieldState(kWide, 2147483647));
  EXPECT_FALSE(service()->messageDetailManagerGetShieldState(1, -1));
  service()->messageDetailManagerSetShieldState(kWide, false, 0);
  EXPECT_FALSE(service()->messageDetailManagerGetShieldState(kWide, -1));
}

// Drafts are saved, listed and deleted by the idx the screens hold as a
// signed number; an idx above 2^31 is reached by its negative reading.
TEST_F(TimelineFacadeTest, DraftsAreSavedListedAndDeletedByTheirIdx) {
  auto draft = [](std::uint32_t idx, const std::string& text) {
    auto d = std::make_shared<NRDraftType>();
    d->setIdx(idx);
    d->setContent(text);
    d->setSaveDateDouble(1'700'000'000 + idx % 1000);
    return d;
  };
  EXPECT_TRUE(service()->draftManageGetAllDraftList().empty());
  const auto low = draft(17, "low");
  const auto high = draft(0x8000'0002u, "high");
  ASSERT_TRUE(service()->draftmanagerSaveDraft(low, false));
  ASSERT_TRUE(service()->draftmanagerSaveDraft(high, false));
  EXPECT_FALSE(service()->draftmanagerSaveDraft(nullptr, false));
  auto listed = service()->draftManageGetAllDraftList();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], high);
  EXPECT_EQ(listed[1], low);
  EXPECT_TRUE(server_.commands().empty());

  EXPECT_FALSE(service()->draftManageDeleteDraftAtIndex(-1));
  EXPECT_FALSE(service()->draftManageDeleteDraftAtIndex(2));
  EXPECT_EQ(service()->draftManageGetAllDraftList().size(), 2u);
  EXPECT_TRUE(service()->draftManageDeleteDraftAtIndex(static_cast<std::int32_t>(0x8000'0002u)));
  EXPECT_EQ(service()->draftManageGetAllDraftList(), (NRDraftList{low}));
  // The store agrees (a manager made now reads it).
  const auto stored = NRDraftManager::create()->allDrafts();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->idx(), 17u);
  EXPECT_TRUE(service()->draftManageDeleteDraftAtIndex(17));
  EXPECT_FALSE(service()->draftManageDeleteDraftAtIndex(17));
  EXPECT_TRUE(service()->draftManageGetAllDraftList().empty());
  EXPECT_TRUE(NRDraftManager::create()->allDrafts().empty());
}

// The report kind goes to the server as the byte it is.
TEST_F(TimelineFacadeTest, ReportsCarryTheirTextAndKind) {
  auto screen = std::make_shared<InformRecorder>();
  service()->informManagerSetDelegate(screen);
  server_.enqueue(CommandReply::answer());
  // (255 is a byte's "not sent" value.)
  service()->informManagerInformSomething(std::string("42|bob"), 200);
  ASSERT_TRUE(waitForEvents(screen->events, 1));
  EXPECT_EQ(screen->events, (std::vector<std::string>{"success"}));
  ASSERT_EQ(server_.commands().at(0).functionName, "informSomething");
  EXPECT_EQ(sent(0).int8("type"), static_cast<std::int8_t>(200));
  const auto informText = sent(0).bytes("informText");
  ASSERT_TRUE(informText);
  EXPECT_EQ(std::string(informText->begin(), informText->end()), "42|bob");
  service()->informManagerRemoveDelegate(screen);
  EXPECT_FALSE(NRInformManager::sharedInstance()->delegate());
}

// Each shared row acts on its manager's current instance, also right after
// the instance was replaced: the facade keeps none.
TEST_F(TimelineFacadeTest, EachSharedRowReachesTheCurrentInstance) {
  const MsgTypeParam home{0, 0, 0, 0};
  struct Row {
    const char* protocol;
    std::function<void()> replace;
    std::function<bool()> reachesCurrent;
  };
  const std::vector<Row> rows = {
      {"NRMessageManagerProtocol", [] { NRMessageManager::setSharedManager(std::make_shared<NRMessageManager>()); },
       [&] {
         service()->getCountV2(home, std::nullopt);
         return NRMessageManager::shareManager()->engineArray().size() == 1;
       }},
      {"NRMessageDetailProtocol", [] { NRMessageDetailManager::setSharedManager(NRMessageDetailManager::create()); },
       [&] {
         auto actions = std::make_shared<ActionRecorder>();
         service()->messageDetailManagerSetDelegate(actions);
         server_.enqueue(CommandReply::answer());
         if (!NRMessageDetailManager::shareManager()->messageDetailManagerKeepMsg(9)) return false;
         return waitForEvents(actions->events, 1) && actions->events == std::vector<std::string>{"keep 9"};
       }},
      {"NRMessageDetailCommentListProtocol",
       [] { NRMessageDetailListManager::setSharedInstance(NRMessageDetailListManager::create()); },
       [] {
         service()->messageDetailManagerSetShieldState(9, true, 0);
         return NRMessageDetailListManager::shareInstance()->messageDetailManagerGetShieldState(9, 0);
       }},
      {"NRDraftManageProtocol", [] { NRDraftManager::setSharedManager(NRDraftManager::create()); },
       [] {
         auto d = std::make_shared<NRDraftType>();
         d->setIdx(NRConfig::sharedInstance()->serialNumber());
         if (!NRDraftManager::shareDraftManager()->saveDraft(d, false)) return false;
         const auto listed = service()->draftManageGetAllDraftList();
         const bool found = std::find(listed.begin(), listed.end(), d) != listed.end();
         NRDraftManager::shareDraftManager()->deleteDraft(d->idx());
         return found;
       }},
      {"NRInformManagerPtotocol", [] { NRInformManager::setSharedInstance(std::make_shared<NRInformManager>()); },
       [] {
         auto screen = std::make_shared<InformRecorder>();
         service()->informManagerSetDelegate(screen);
         return NRInformManager::sharedInstance()->delegate() == screen;
       }},
  };
  for (const auto& row : rows) EXPECT_TRUE(row.reachesCurrent()) << row.protocol;
  for (const auto& row : rows) {
    row.replace();
    EXPECT_TRUE(row.reachesCurrent()) << row.protocol << " after replacement";
  }
}

}  // namespace
}  // namespace timeline_test
