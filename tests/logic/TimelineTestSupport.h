#pragma once
// Support for the timeline and message detail tests: a signed-in account
// whose real page caches (NRUnityCacheManager, with its SQLite store) are
// the ones the command handlers merge into, a loopback command server, fresh
// shared managers per test, recorders of what the delegates hear, and
// message pages as the server sends them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../handler_services/SpecialisedHandlerSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "logic/NRMessageDetailListManager.h"
#include "logic/NRMessageDetailManager.h"
#include "logic/NRMessageManager.h"
#include "logic/NRMsgDeleteNotification.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerQueue.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StorageHandlerServices.h"

namespace timeline_test {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using Ids = std::vector<std::int64_t>;

// Messages `ids` (newest first) by "author", each at time 1'700'000'000 + id.
inline std::vector<brisel::Msg> wireMsgs(const Ids& ids) {
  std::vector<brisel::Msg> msgs;
  for (auto id : ids)
    msgs.push_back(handler_test::wireMsg(id, "author", "text " + std::to_string(id),
                                         1'700'000'000 + static_cast<std::int32_t>(id)));
  return msgs;
}

// A "getMsgList" page of the messages; hasGapEnd 1 (the page reached the
// message it was to stop at) unless `gap`.
inline AnswerPacket pageAnswer(const Ids& ids, bool gap = false, std::int8_t hasNext = 1) {
  AnswerPacket answer;
  answer.body().set("hasGapEnd", std::int8_t{gap ? std::int8_t{0} : std::int8_t{1}}).set("hasNext", hasNext);
  if (!ids.empty()) handler_test::putList(answer, "msgList", wireMsgs(ids));
  handler_test::putList(answer, "refAccountList", std::vector{handler_test::wireAccount("author", "Author")});
  return answer;
}

inline std::int32_t timeOf(std::int64_t id) { return 1'700'000'000 + static_cast<std::int32_t>(id); }

// What an engine's delegate heard, one text per call.
class EngineRecorder : public pf::core::Object, public NRMessageEngineDelegate {
 public:
  void systemError(std::int32_t code) override { events.push_back("error " + std::to_string(code)); }
  void refreshDataFinish(bool hasMore, std::int32_t err, std::int32_t count, const pf::core::ObjectRef& c) override {
    events.push_back("refresh " + std::to_string(hasMore) + " " + std::to_string(err) + " " + std::to_string(count));
    contexts.push_back(c);
  }
  void getMoreDataFinish(bool hasMore, std::int32_t err, std::int32_t count, const pf::core::ObjectRef& c) override {
    events.push_back("more " + std::to_string(hasMore) + " " + std::to_string(err) + " " + std::to_string(count));
    contexts.push_back(c);
  }
  void dataSourceNeedReload(std::int32_t offset) override { events.push_back("reload " + std::to_string(offset)); }
  bool respondsToDataSourceNeedReload() const override { return true; }

  std::vector<std::string> events;
  std::vector<pf::core::ObjectRef> contexts;
};

class LogicCacheTest : public transport_test::TransportTest {
 protected:
  static void SetUpTestSuite() {
    TransportTest::SetUpTestSuite();
    registerRichTextServices();
  }

  void SetUp() override {
    TransportTest::SetUp();
    signIn("alice");
    caches_ = NRUnityCacheManager::shareInstance();
    // Background loads and saves run to their end before the call returns.
    caches_->setBackgroundStarter([](const std::string&, std::function<void()> body) { std::thread(std::move(body)).join(); });
    caches_->initCacheSystemForCurAccount(std::string("alice"));
    previousServices_ = handlerCacheServices();
    registerStorageHandlerServices(caches_->pageCacheDirectory());
    previousMessages_ = NRMessageManager::setSharedManager(std::make_shared<NRMessageManager>());
    previousDetail_ = NRMessageDetailManager::setSharedManager(NRMessageDetailManager::create());
    previousDetailList_ = NRMessageDetailListManager::setSharedInstance(NRMessageDetailListManager::create());
  }

  void TearDown() override {
    server_.release();
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(20));
    NRMessageDetailListManager::setSharedInstance(previousDetailList_);
    NRMessageDetailManager::setSharedManager(previousDetail_);
    NRMessageManager::setSharedManager(previousMessages_);
    caches_->cleanupLastUserFromCache();
    setHandlerCacheServices(previousServices_);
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
  static Ids shownIds(const MsgTypeParam& page) {
    Ids ids;
    auto list = NRUnityCacheManager::shareInstance()->listOfMsgRecordForDataSource(page);
    if (list)
      for (const auto& r : *list) ids.push_back(r->msgId());
    return ids;
  }

  // Turns the main loop until `events` holds `n` entries, then a little
  // longer, so that a second report would be seen.
  static bool waitForEvents(const std::vector<std::string>& events, std::size_t n) {
    const bool got = protocol_test::pumpMainUntil([&] { return events.size() >= n; });
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
    return got;
  }

  // The body of the `i`-th command the server received.
  nrtest::CommandAttrs sent(std::size_t i) const {
    const auto commands = server_.commands();
    return i < commands.size() && commands[i].body ? *commands[i].body : nrtest::CommandAttrs();
  }

  std::shared_ptr<NRUnityCacheManager> caches_;
  std::shared_ptr<NRHandlerCacheServices> previousServices_;
  std::shared_ptr<NRMessageManager> previousMessages_;
  std::shared_ptr<NRMessageDetailManager> previousDetail_;
  std::shared_ptr<NRMessageDetailListManager> previousDetailList_;
};

}  // namespace timeline_test
