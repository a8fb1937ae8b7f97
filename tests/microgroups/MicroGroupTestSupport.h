/*
 * Ties a test's parts into one path: a packet from the builders is queued on the loopback server,
 * a call through `service()` sends the command, and the answer comes back while `waitFor` turns
 * the main loop. The engine then reports to an `EngineRecorder`, whose texts the test compares.
 * The fixture works on process-wide shared managers, so `SetUp` replaces them before a test and
 * `TearDown` stops the pending requests before it takes them away. Message ids drive the rest of
 * the data: texts and times are derived from them, so a list of ids describes a whole page.
 */
#pragma once
// Support for the micro-group tests: the account "alice" signed in with its
// real store and page caches, the loopback command server, the micro-group
// hooks registered, fresh shared managers per test, recorders of what the
// delegates hear, and micro-group answers as the server writes them.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../handler_services/SpecialisedHandlerSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRMessageDetailManager.h"
#include "logic/NRUnreadController.h"
#include "logic/NRUnreadMentionSource.h"
#include "logic_facade/NRLogicService.h"
#include "microgroups/NRMicroGroupServices.h"
#include "microgroups/NRWQGroupInfoManager.h"
#include "microgroups/NRWQGroupListManager.h"
#include "microgroups/NRWQGroupMemberManager.h"
#include "microgroups/NRWQGroupMsgManager.h"
#include "microgroups/NRWQNewMsgController.h"
#include "microgroups/NRWQNewMsgManager.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerQueue.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StorageHandlerServices.h"
#include "wire/AttrBundle.h"
#include "wire/BixOutputStream.h"
#include "wire/MicroGroupStructs.h"

namespace mg_test {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using Ids = std::vector<std::int64_t>;

// Stands for "no bound": the cache look-up answers it as the end id when no hidden record limits
// the next page.
inline constexpr std::int64_t kLargestId = std::numeric_limits<std::int64_t>::max();

// A higher id gets a later time, so order by id and order by time agree: id 1001 gives
// 1'700'001'001. Ids must stay at or below 447'483'647, or the 32-bit sum overflows.
inline std::int32_t timeOf(std::int64_t id) { return 1'700'000'000 + static_cast<std::int32_t>(id); }

// Ids from `newest` down to `oldest`.
inline Ids range(std::int64_t newest, std::int64_t oldest) {
  Ids ids;
  // Both ends are included: `range(1030, 1001)` gives 30 ids. With `newest` below `oldest` the
  // result is empty.
  for (auto id = newest; id >= oldest; --id) ids.push_back(id);
  return ids;
}

// A group's timeline key and the mention list's key.
inline _STWQReqParam timelineKey(std::int64_t wqId, std::uint8_t wqType = 1) {
  // The message type keeps its default, which is what sets a timeline key apart from the mention
  // key. The group type travels in requests but does not select another engine.
  _STWQReqParam p;
  p.wqType = wqType;
  p.wqId = wqId;
  return p;
}
// Names no group: the message type alone selects this list.
inline _STWQReqParam mentionKey() {
  _STWQReqParam p;
  p.msgType = 2;
  return p;
}

// A "getWQMsgList" page of the messages (newest first) by "author";
// hasGapEnd 1 (the page reached its end reference) unless `gap`.
inline AnswerPacket pageAnswer(const Ids& ids, bool gap = false, std::int8_t hasNext = 1, std::int32_t total = 500) {
  AnswerPacket answer;
  answer.body()
      .set("hasGapEnd", std::int8_t{gap ? std::int8_t{0} : std::int8_t{1}})
      .set("hasNext", hasNext)
      .set("total", total);
  std::vector<brisel::Msg> msgs;
  for (auto id : ids) msgs.push_back(handler_test::wireMsg(id, "author", "text " + std::to_string(id), timeOf(id)));
  // Without ids the list is left out altogether, so `pageAnswer({})` is a successful answer that
  // lists nothing, not a failure.
  if (!msgs.empty()) handler_test::putList(answer, "msgList", msgs);
  handler_test::putList(answer, "refAccountList", std::vector{handler_test::wireAccount("author", "Author")});
  return answer;
}

inline brisel::WQSmpInf wireGroup(std::int64_t id, std::string name, std::int8_t type = 0) {
  brisel::WQSmpInf g;
  g.wqId = id;
  g.wqName = std::move(name);
  g.wqType = type;
  g.wqIconUrl = "http://icons.example/" + std::to_string(id);
  return g;
}

inline brisel::WQDtl wireDetail(std::int64_t id, std::string name) {
  brisel::WQDtl d;
  d.wqId = id;
  d.wqName = std::move(name);
  d.wqNumber = 12;
  d.wqMsgTotal = 340;
  d.wqIntro = "about " + std::to_string(id);
  d.wqLabelList = {"music", "film"};
  return d;
}

// Files a list of 32-bit integers under `name` ("intlist").
inline void putIntList(AnswerPacket& answer, const std::string& name, const std::vector<std::int32_t>& values) {
  // The list is written by hand as a head, the element count and then the values, all with tag 0.
  // The count must match the values that follow, since a reader relies on it to find the end.
  qor::BixOutputStream out;
  out.writeHead(qor::kBixList, 0);
  out.writeInt32(static_cast<std::int32_t>(values.size()), 0);
  for (auto v : values) out.writeInt32(v, 0);
  // The body is rebuilt from a changed copy of its map, so attributes set earlier stay, and an
  // entry of the same name and type is replaced.
  qor::AttrMap map = answer.body().map();
  map[name]["list<int32>"] = qor::Bytes(out.data(), out.data() + out.length());
  answer.body() = nrtest::CommandAttrs(std::move(map));
}

// Whether the body carries `ids` as the 64-bit id list `name` ("longList").
inline bool carriesIds(const nrtest::CommandAttrs& body, const std::string& name, const Ids& ids) {
  // The expected ids are encoded and the whole entry compared, so the type name and the order of
  // the ids count too. A missing attribute gives false.
  qor::AttrBundle expected;
  expected.put(name, ids);
  const auto sent = body.map().find(name);
  return sent != body.map().end() && sent->second == expected.attributes().at(name);
}

// What a message engine's delegate heard, one text per call.
class EngineRecorder : public pf::core::Object, public NRWQGroupMsgManagerReportDelegate {
 public:
  // The text holds hasMore, error, count and total in that order: a good first page of 30 out of
  // 777 reads "refresh 1 0 30 777". `std::to_string` promotes the 8-bit flag to int, so it appears
  // as a digit and not as a character.
  void refreshDataFinish(std::int8_t hasMore, std::int32_t err, std::int32_t count, std::int32_t total,
                         const pf::core::ObjectRef& context) override {
    events.push_back("refresh " + std::to_string(hasMore) + " " + std::to_string(err) + " " + std::to_string(count) +
                     " " + std::to_string(total));
    contexts.push_back(context);
  }
  void getMoreDataFinish(std::int8_t hasMore, std::int32_t err, std::int32_t count, std::int32_t total,
                         const pf::core::ObjectRef& context) override {
    events.push_back("more " + std::to_string(hasMore) + " " + std::to_string(err) + " " + std::to_string(count) +
                     " " + std::to_string(total));
    contexts.push_back(context);
  }
  void systemError(std::int32_t code) override { events.push_back("error " + std::to_string(code)); }
  void dataSourceNeedReload(std::int32_t height) override { events.push_back("reload " + std::to_string(height)); }
  bool respondsToDataSourceNeedReload() const override { return true; }

  std::vector<std::string> events;
  // Filled by the two page reports but not by errors or reloads, so an index here matches one in
  // `events` only while neither of those has come.
  std::vector<pf::core::ObjectRef> contexts;
};

class MicroGroupTest : public transport_test::TransportTest {
 protected:
  // Hides the base class's function of the same name, so that one has to be called explicitly.
  static void SetUpTestSuite() {
    TransportTest::SetUpTestSuite();
    registerRichTextServices();
  }

  void SetUp() override {
    TransportTest::SetUp();
    signIn("alice");
    caches_ = NRUnityCacheManager::shareInstance();
    // Background work runs on a thread of its own but is joined at once, so its results are there
    // when the starter returns. A body that waited for the calling thread would hang.
    caches_->setBackgroundStarter([](const std::string&, std::function<void()> body) { std::thread(std::move(body)).join(); });
    caches_->initCacheSystemForCurAccount(std::string("alice"));
    caches_->saveWQSmpInfArrayToLocal({});
    // Read before the storage services are registered, so that `TearDown` can put back what was
    // there.
    previousServices_ = handlerCacheServices();
    registerStorageHandlerServices(caches_->pageCacheDirectory());
    // A failure here ends `SetUp` and skips the test body, but `TearDown` still runs.
    ASSERT_EQ(registerMicroGroupServices(), 0);
    NRWQGroupMsgManager::setSharedManager(std::make_shared<NRWQGroupMsgManager>());
    NRWQGroupListManager::setSharedManager(std::make_shared<NRWQGroupListManager>());
    NRWQGroupInfoManager::setSharedManager(std::make_shared<NRWQGroupInfoManager>());
    NRWQGroupMemberManager::setSharedManager(std::make_shared<NRWQGroupMemberManager>());
    NRWQNewMsgManager::setSharedManager(std::make_shared<NRWQNewMsgManager>());
    NRWQNewMsgController::releaseIntance();
    NRUnreadController::setSharedInstance(std::make_shared<NRUnreadController>());
    // The setter hands back the manager it replaces, which is kept for `TearDown`.
    previousDetail_ = NRMessageDetailManager::setSharedManager(NRMessageDetailManager::create());
  }

  void TearDown() override {
    server_.release();
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    // The condition is never met, so the loop turns for the full 30 ms. Reports of the cancelled
    // requests can arrive while the shared managers still exist.
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(30));
    NRWQNewMsgController::releaseIntance();
    NRUnreadController::setSharedInstance(nullptr);
    NRMessageDetailManager::setSharedManager(previousDetail_);
    NRWQGroupMsgManager::setSharedManager(nullptr);
    NRWQGroupListManager::setSharedManager(nullptr);
    NRWQGroupInfoManager::setSharedManager(nullptr);
    NRWQGroupMemberManager::setSharedManager(nullptr);
    NRWQNewMsgManager::setSharedManager(nullptr);
    unregisterMicroGroupServices();
    caches_->cleanupLastUserFromCache();
    setHandlerCacheServices(previousServices_);
    // Reset after the cache clean-up, so that any background work of the clean-up is still joined.
    caches_->setBackgroundStarter(nullptr);
    TransportTest::TearDown();
  }

  static void signIn(const std::string& id) {
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(id);
    NRConfig::addNewLoginUser(account);
    NRConfig::loadConfigByUn(id);
  }

  static std::shared_ptr<NRLogicService> service() { return NRLogicService::shareService(); }

  // The ids the list shows, in order.
  static Ids shownIds(const _STWQReqParam& key) {
    // Walks the facade's count and index, so records hidden behind a gap are left out, unlike in
    // the engine's `heldIds()`. An index without a record is skipped.
    Ids ids;
    const auto n = service()->numbersOfMsgRecordForDataSource(key);
    for (std::int32_t i = 0; i < n; ++i)
      if (auto r = service()->msgRecordForCurIndex(key, i)) ids.push_back(r->msgId());
    return ids;
  }
  // Also gives a usable engine for a key that no screen has named yet.
  static std::shared_ptr<NRWQGroupMessageEngine> engine(const _STWQReqParam& key) {
    return NRWQGroupMsgManager::shareInstance()->getEngineForWQReqParam(key);
  }

  // Turns the main loop until `events` holds `n` entries, then a little
  // longer, so that a further report would be seen.
  template <class List>
  static bool waitFor(const List& events, std::size_t n) {
    // `n` is the total since the list began, so callers add to the size they saw before. More than
    // `n` entries also pass, so a test that wants exactly `n` must compare the size itself.
    const bool got = protocol_test::pumpMainUntil([&] { return events.size() >= n; });
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
    return got;
  }

  // The commands of one function name the server received, in order.
  std::vector<CommandRecord> commandsNamed(const std::string& functionName) const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == functionName) out.push_back(c);
    return out;
  }

  std::shared_ptr<NRUnityCacheManager> caches_;
  std::shared_ptr<NRHandlerCacheServices> previousServices_;
  std::shared_ptr<NRMessageDetailManager> previousDetail_;
};

// Counts the posts of one notification name and keeps their objects.
class NotificationLog {
 public:
  explicit NotificationLog(std::string name) {
    // The object's own address identifies the observer and is captured by the callback. That is
    // why copying is deleted and the destructor must unregister.
    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), std::move(name),
        [this](const pf::core::Notification& n) { objects.push_back(n.object); });
  }
  ~NotificationLog() { pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
  NotificationLog(const NotificationLog&) = delete;
  NotificationLog& operator=(const NotificationLog&) = delete;
  std::size_t count() const { return objects.size(); }
  // Posts made before construction are missed, so a log has to exist before the request it
  // watches.
  std::vector<pf::core::Value> objects;
};

}  // namespace mg_test
