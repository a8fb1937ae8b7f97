#pragma once
// Support for the tests of the comment, topic and group lists: a test
// routed to the loopback command server with an account of its own whose
// store and page caches are the real ones (the handlers answer into the
// same caches), recorders of what the delegates hear, and answers as the
// server sends them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../handler_services/SpecialisedHandlerSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "logic/NRGroupManager.h"
#include "logic/NRMsgCmtListManager.h"
#include "logic/NRTopicMsgListViewManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/core/NotificationCenter.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRHandlerServices.h"
#include "storage/NRMsgMemoryCacher.h"
#include "storage/NRPageCacheDirectory.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StorageHandlerServices.h"
#include "wire/DiscoveryStructs.h"

namespace lists_test {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;

// What a delegate heard, one text per call ("refresh 1", "load failed -7").
class CommentRecorder : public pf::core::Object, public NRMessageDetailCommentListDelegate {
 public:
  void messageDetailManagerDidFailedLoadReplyList(std::int32_t code) override {
    events.push_back("load failed " + std::to_string(code));
  }
  void messageDetailManagerDidFailedRefreshReplyList(std::int32_t code) override {
    events.push_back("refresh failed " + std::to_string(code));
  }
  void messageDetailManagerDidRefreshReplyList(bool hasMore) override {
    events.push_back("refresh " + std::to_string(hasMore));
  }
  void messageDetailManagerDidLoadReplyList(bool hasMore) override {
    events.push_back("load " + std::to_string(hasMore));
  }
  std::vector<std::string> events;
};

class TopicRecorder : public pf::core::Object, public NRTopicMsgListViewManagerDelegate {
 public:
  void topicMsgListViewManagerDidLoadDataFailed(std::int32_t code) override {
    events.push_back("load failed " + std::to_string(code));
  }
  void topicMsgListViewManagerDidRefreshDataFailed(std::int32_t code) override {
    events.push_back("refresh failed " + std::to_string(code));
  }
  void topicMsgListViewManagerDidRefreshDataSucceed(bool hasMore) override {
    events.push_back("refresh " + std::to_string(hasMore));
  }
  void topicMsgListViewManagerDidLoadDataSucceed(bool hasMore) override {
    events.push_back("load " + std::to_string(hasMore));
  }
  // The request context this screen passes with its data operations.
  NRContextNumberRef context() const { return NRTopicRequestContextOf(this); }
  std::vector<std::string> events;
};

class GroupRecorder : public pf::core::Object, public NRGroupDelegate {
 public:
  void groupArrayLoadFail(std::int32_t code) override { events.push_back("failed " + std::to_string(code)); }
  void groupArrayLoadSuccess() override { events.push_back("success"); }
  std::vector<std::string> events;
};

// A message as the server sends it, by `author`.
inline brisel::Msg wireMsg(std::int64_t id, std::int32_t time, const std::string& author = "bob") {
  return handler_test::wireMsg(id, author, "text of " + std::to_string(id), time);
}

// A page of messages (newest first, each a minute older than the one
// before it, from `newestTime`).
inline AnswerPacket messagesAnswer(const std::vector<std::int64_t>& ids, std::int32_t newestTime = 1'700'000'000) {
  AnswerPacket answer;
  std::vector<brisel::Msg> msgs;
  for (std::size_t i = 0; i < ids.size(); ++i)
    msgs.push_back(wireMsg(ids[i], newestTime - static_cast<std::int32_t>(i) * 60));
  handler_test::putList(answer, "msgList", msgs);
  handler_test::putList(answer, "refAccountList",
                        std::vector<brisel::SimpleAccount>{handler_test::wireAccount("bob", "Bob")});
  return answer;
}

// A page of comments of "getMsgsByThread".
inline AnswerPacket commentsAnswer(const std::vector<std::int64_t>& ids, bool hasNext,
                                   std::int32_t newestTime = 1'700'000'000) {
  AnswerPacket answer = messagesAnswer(ids, newestTime);
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  answer.body().set("tNum", static_cast<std::int32_t>(ids.size()));
  return answer;
}

// A page of "getTopicMsgList".
inline AnswerPacket topicAnswer(const std::vector<std::int64_t>& ids, bool hasNext, const std::string& pageRef,
                                bool kept = false) {
  AnswerPacket answer = messagesAnswer(ids);
  answer.body().set("hasNext", static_cast<std::int8_t>(hasNext ? 1 : 0));
  answer.body().set("isTopicKept", static_cast<std::int8_t>(kept ? 1 : 0));
  answer.body().set("pageRef", qor::Bytes(pageRef.begin(), pageRef.end()));
  return answer;
}

inline brisel::GroupInf wireGroup(std::int64_t id, const std::string& name) {
  brisel::GroupInf g;
  g.groupId = id;
  g.groupType = 1;
  g.groupName = name;
  return g;
}

inline AnswerPacket groupsAnswer(const std::vector<brisel::GroupInf>& groups) {
  AnswerPacket answer;
  handler_test::putList(answer, "groupList", groups);
  return answer;
}

// The display record of a message a screen shows (the root of a comment
// list), optionally a repost of `reposted`.
inline std::shared_ptr<NRDataMsgRecord> shownRecord(std::int64_t id, std::uint8_t msgType = 1,
                                                    std::int64_t reposted = 0) {
  auto record = std::make_shared<NRDataMsgRecord>();
  record->setMsgId(id);
  record->setMsgType(msgType);
  record->setTime(1'600'000'000);
  if (reposted != 0) {
    auto ref = std::make_shared<NRDataMsgRecord>();
    ref->setMsgId(reposted);
    record->setRefMsgRecord(ref);
  }
  return record;
}

inline std::vector<std::int64_t> idsOf(const std::vector<std::shared_ptr<NRDataMsgRecord>>& records) {
  std::vector<std::int64_t> ids;
  for (const auto& r : records) ids.push_back(r ? r->msgId() : -1);
  return ids;
}

inline std::string text(const std::optional<qor::Bytes>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

// How a request can fail, and the code its delegate is told.
struct FailureCase {
  const char* name;
  // Sets the server up to fail the next command (or to hold it).
  std::function<void(nrtest::CommandServer&)> arrange;
  // True: the test cancels every request while this one is held.
  bool cancelAll = false;
  std::int32_t code = 0;
};

class ListsTest : public transport_test::TransportTest {
 protected:
  static void SetUpTestSuite() {
    TransportTest::SetUpTestSuite();
    registerRichTextServices();
  }

  void SetUp() override {
    TransportTest::SetUp();
    // An account of the test's own, so its store file starts empty.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    account_ = "lists-" + std::string(info->name());
    std::transform(account_.begin(), account_.end(), account_.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId(account_);
    NRConfig::addNewLoginUser(account);
    NRConfig::loadConfigByUn(account_);
    caches()->initCacheSystemForCurAccount(account_);
    caches()->saveTimelineMsgGroupInfo({});
    previousServices_ = setHandlerCacheServices(nullptr);
    services_ = registerStorageHandlerServices(caches()->pageCacheDirectory());
    previousGroup_ = NRGroupManager::setSharedManager(nullptr);
  }

  void TearDown() override {
    server_.release();
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(20));
    NRMsgCmtListManager::removeAllManagers();
    NRTopicMsgListViewManager::removeAllManagers();
    NRGroupManager::setSharedManager(previousGroup_);
    caches()->cleanupLastUserFromCache();
    setHandlerCacheServices(previousServices_);
    TransportTest::TearDown();
  }

  static std::shared_ptr<NRLogicService> service() { return NRLogicService::shareService(); }
  static std::shared_ptr<NRUnityCacheManager> caches() { return NRUnityCacheManager::shareInstance(); }

  // Turns the main loop until `events` holds `n` entries; then a little
  // longer, so that a further call would be seen.
  static bool waitForEvents(const std::vector<std::string>& events, std::size_t n) {
    const bool got = protocol_test::pumpMainUntil([&] { return events.size() >= n; });
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
    return got;
  }

  // The body of the n-th command the server received (0 first).
  nrtest::CommandAttrs commandBody(std::size_t n) const {
    const auto commands = server_.commands();
    EXPECT_LT(n, commands.size());
    if (n >= commands.size() || !commands[n].body) return {};
    return *commands[n].body;
  }
  std::string commandName(std::size_t n) const {
    const auto commands = server_.commands();
    return n < commands.size() ? commands[n].functionName : std::string("<none>");
  }

  // Loads a timeline page (and with it its page cache) through the
  // message-list handler, as the timeline engines do.
  void loadTimelinePage(const MsgTypeParam& page, const std::vector<std::int64_t>& ids) {
    AnswerPacket answer = messagesAnswer(ids);
    answer.body().set("hasGapEnd", static_cast<std::int8_t>(1));
    server_.enqueue(CommandReply::answer(answer));
    auto request = std::make_shared<NRGetMsgListRequest>();
    request->setMsgType(page.timeLineType);
    request->setContentType(page.msgContentType);
    request->setSubType(page.msgSubType);
    request->setGroupid(page.msgGroupId);
    request->setPageSize(20);
    request->setRefMsgId(NRMsgMemoryCacher::kOpenEndMsgId);
    request->setRefEndId(NRMsgMemoryCacher::kOpenEndMsgId);
    auto receiver = std::make_shared<transport_test::Receiver>();
    request->delegates().push_back(NRTargetAction::make(receiver, &transport_test::Receiver::take));
    ASSERT_TRUE(NRHandlerQueue::sharedInstance()->addRequest(request));
    ASSERT_TRUE(protocol_test::pumpMainUntil([&] { return !receiver->responses().empty(); }));
  }

  std::vector<std::int64_t> cachedIds(const MsgTypeParam& page) const {
    std::vector<std::int64_t> ids;
    auto cache = caches()->existingMsgCacherForPage(page);
    const auto records = cache ? cache->allCachedMsgRecords() : nullptr;
    if (records)
      for (const auto& r : *records) ids.push_back(r->msgId());
    return ids;
  }

  // Every way a request fails: a server result (-7), an envelope result
  // (-5), a network failure and a cancel-all, with the code the delegate
  // hears for the envelope result and the network failure (a manager that
  // reports the classified failure first hears -10005 and -10003, one that
  // reports the command result first -5 and -10086).
  static std::vector<FailureCase> failureCases(std::int32_t envelopeCode, std::int32_t networkCode) {
    using nrtest::CommandServer;
    auto always = [](std::function<CommandReply()> reply) {
      return [reply](CommandServer& s) { s.setHandler([reply](const CommandRecord&) { return reply(); }); };
    };
    return {
        {"server result", always([] { return CommandReply::answer(AnswerPacket().ret(-7)); }), false, -7},
        {"envelope result", always([] { return CommandReply::answer(AnswerPacket().iRet(-5)); }), false, envelopeCode},
        {"network failure", always([] { return CommandReply::dropped(); }), false, networkCode},
        {"cancel-all", always([] { return CommandReply::stalled(); }), true, -10005},
    };
  }

  // Fails the next request as the case says (cancelling everything for a
  // cancel-all once the server holds it); then lets the server answer from
  // its queue again.
  void failNext(const FailureCase& c, const std::function<void()>& send) {
    c.arrange(server_);
    const std::size_t before = server_.commandCount();
    send();
    if (c.cancelAll) {
      ASSERT_TRUE(server_.waitForCommands(before + 1));
      NRHandlerQueue::sharedInstance()->cancelAllOperations();
    }
  }
  void answerFromQueue() {
    server_.setHandler(nullptr);
    server_.release();
  }

  std::string account_;
  std::shared_ptr<NRStorageHandlerServices> services_;
  std::shared_ptr<NRHandlerCacheServices> previousServices_;
  std::shared_ptr<NRGroupManager> previousGroup_;
};

}  // namespace lists_test
