/*
 * Builds the answers a scripted server gives, records what the managers report back, and runs both
 * inside one fixture. A test enqueues a packet from one of the answer builders, calls a manager,
 * and pumps the main loop through waitFor until a recorder holds the expected event. The recorders
 * turn each callback into a short string, so a whole sequence of reports is compared as one
 * vector. The fixture's SetUp installs process-wide shared objects and its TearDown takes them out
 * again, so the order inside both matters. The stored... helpers read the account's file through a
 * new store object, apart from the caches under test.
 */
#pragma once
// Support for the private-message manager tests: the account "alice" signed
// in with its object store, the page caches answering the handlers, commands
// routed to a loopback command server and picture uploads to a second one,
// fresh list and upload managers per test, and delegates that record what
// they are told.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../handler_services/SpecialisedHandlerSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PrivateMessageRecords.h"
#include "logic/NRMessageEngineDelegate.h"
#include "logic/NRRichMediaUploadManager.h"
#include "pf/core/NotificationCenter.h"
#include "private_messages/NRPrivateMessageIndexManage.h"
#include "private_messages/NRPrivateMessageNames.h"
#include "private_messages/NRPrivateMessageSessionManage.h"
#include "protocol/NRHandlerQueue.h"
#include "storage/NRPersistentStore.h"
#include "storage/NRUnityCacheManager.h"
#include "storage/StorageHandlerServices.h"
#include "wire/WireTypes.h"

namespace pm_test {

using handler_test::putList;
using handler_test::wireAccount;
using handler_test::wireMsg;
using handler_test::wirePrivateUser;
using nrtest::AnswerPacket;
using nrtest::CommandAttrs;
using nrtest::CommandRecord;
using nrtest::CommandReply;

// Records the reports of the conversation list.
class ListRecorder : public NRMessageEngineDelegate {
 public:
  // Each report becomes a word followed by its numbers, flags as 0 or 1: a refresh with more left,
  // no error and three rows reads "refresh 1 0 3". Tests compare these strings exactly, so a
  // change of wording here breaks them.
  void systemError(std::int32_t code) override { events.push_back("error " + std::to_string(code)); }
  void refreshDataFinish(bool more, std::int32_t err, std::int32_t count, const pf::core::ObjectRef& c) override {
    events.push_back("refresh " + std::to_string(more) + " " + std::to_string(err) + " " + std::to_string(count));
    // Only refresh and get-more reports add a context, so the indexes of contexts and events drift
    // apart once an error, delete, reload or store report comes in between.
    contexts.push_back(c);
  }
  void getMoreDataFinish(bool more, std::int32_t err, std::int32_t count, const pf::core::ObjectRef& c) override {
    events.push_back("more " + std::to_string(more) + " " + std::to_string(err) + " " + std::to_string(count));
    contexts.push_back(c);
  }
  void deleteMessageFinish(std::int32_t code) override { events.push_back("delete " + std::to_string(code)); }
  void dataSourceNeedReload(std::int32_t offset) override { events.push_back("reload " + std::to_string(offset)); }
  // Answers true so that a caller asking first goes on to report reloads, which tests expect as
  // "reload 0".
  bool respondsToDataSourceNeedReload() const override { return true; }
  void conversationStoreResult(std::int32_t result, bool deleted) override {
    events.push_back("store " + std::to_string(result) + (deleted ? " deleted" : " kept in view"));
  }

  std::vector<std::string> events;
  std::vector<pf::core::ObjectRef> contexts;
};

// Records the reports of one conversation.
class SessionRecorder : public NRPrivateMsgEngineDelegate {
 public:
  // ConversationTest::waitForSendEnd looks for the prefix "sent " with its space, so the two must
  // change together.
  void sendMessageFinished(std::int32_t code) override { events.push_back("sent " + std::to_string(code)); }
  void deleteMessageFinish(std::int32_t code) override { events.push_back("delete " + std::to_string(code)); }
  void dataSourceNeedReload(std::int32_t offset) override { events.push_back("reload " + std::to_string(offset)); }
  void getMoreDataFinish(std::int8_t more, std::int32_t err, std::int32_t count, std::uint8_t shield,
                         const pf::core::ObjectRef& c) override {
    // std::to_string widens the int8_t flag to int, so 1 is written as the digit "1" and not as a
    // character. The shield value and the context are not recorded.
    events.push_back("more " + std::to_string(more) + " " + std::to_string(err) + " " + std::to_string(count));
  }
  void refreshDataFinish(std::int8_t more, std::int32_t err, std::int32_t count, std::uint8_t shield,
                         const pf::core::ObjectRef& c) override {
    events.push_back("refresh " + std::to_string(more) + " " + std::to_string(err) + " " + std::to_string(count));
  }
  void systemError(std::int32_t code) override { events.push_back("error " + std::to_string(code)); }
  void messageNotStored(std::int32_t result) override { events.push_back("not stored " + std::to_string(result)); }

  std::vector<std::string> events;
};

// Counts the posts of one notification name and keeps their user info.
class NotificationLog {
 public:
  explicit NotificationLog(std::string name) {
    // The object's address is the observer key and the callback captures this, so the log must
    // stay at one address while registered. That is why copying is deleted and the destructor
    // removes the observer by the same key.
    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(this), name, [this](const pf::core::Notification& n) { infos.push_back(n.userInfo); });
  }
  ~NotificationLog() { pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this)); }
  NotificationLog(const NotificationLog&) = delete;
  NotificationLog& operator=(const NotificationLog&) = delete;
  std::vector<pf::core::Value> infos;
};

// A private message of the conversation with `partner` as the server writes it.
inline brisel::PrivateMsg wireConversationMsg(std::int64_t id, const std::string& author, std::int32_t time,
                                              std::int8_t box = 1) {
  brisel::PrivateMsg p;
  // The text is derived from the id, so message 103 reads "text 103" and a test can tell rows
  // apart by content.
  p.message = wireMsg(id, author, "text " + std::to_string(id), time);
  p.msgBox = box;
  return p;
}

// A page of private messages: `ids` newest first, one minute apart;
// `olderLeft` says whether older messages follow it.
inline AnswerPacket privateAnswer(const std::string& partner, const std::vector<std::int64_t>& ids,
                                  std::int32_t newestTime = 1'700'000'000, bool olderLeft = true) {
  AnswerPacket answer;
  std::vector<brisel::PrivateMsg> msgs;
  // The position in ids sets the time: with ids {103, 102} and the default newestTime, 103 gets
  // 1700000000 and 102 gets 1699999940. The caller must therefore pass the newest first. With no
  // ids the message list is empty, but the partner's user and account records are still sent.
  for (std::size_t i = 0; i < ids.size(); ++i)
    msgs.push_back(wireConversationMsg(ids[i], partner, newestTime - static_cast<std::int32_t>(i) * 60));
  putList(answer, "privateMsgList", msgs);
  putList(answer, "privateUserList", std::vector<brisel::PrivateUser>{wirePrivateUser(partner, "Nick " + partner)});
  putList(answer, "refAccountList", std::vector<brisel::SimpleAccount>{wireAccount(partner, "Nick " + partner)});
  answer.body().set("hasNext", static_cast<std::int8_t>(olderLeft ? 1 : 0));
  return answer;
}

// The conversation list: one newest message per partner, newest first.
inline AnswerPacket listAnswer(const std::vector<std::pair<std::string, std::int64_t>>& conversations,
                               std::int32_t newestTime = 1'700'000'000) {
  AnswerPacket answer;
  std::vector<brisel::PrivateMsg> msgs;
  std::vector<brisel::PrivateUser> users;
  std::vector<brisel::SimpleAccount> accounts;
  for (std::size_t i = 0; i < conversations.size(); ++i) {
    const auto& [partner, id] = conversations[i];
    // Times fall by 60 seconds per entry, so the order of the argument is the order by time. A
    // following page needs a newestTime below the oldest row already listed, as the get-more test
    // does with oldest->time() - 60.
    msgs.push_back(wireConversationMsg(id, partner, newestTime - static_cast<std::int32_t>(i) * 60));
    users.push_back(wirePrivateUser(partner, "Nick " + partner));
    accounts.push_back(wireAccount(partner, "Nick " + partner));
  }
  putList(answer, "privateMsgList", msgs);
  putList(answer, "privateUserList", users);
  putList(answer, "refAccountList", accounts);
  // Older conversations are always announced, which is why reports of these pages start with
  // "refresh 1" or "more 1".
  answer.body().set("hasNext", static_cast<std::int8_t>(1));
  return answer;
}

// The answer to a post: the message id and the message as posted.
inline AnswerPacket postAnswer(std::int64_t id, const std::string& content, const std::string& picUrl = {}) {
  AnswerPacket answer;
  answer.body().set("msgId", id);
  // The post is dated 500 seconds after the default newestTime of the page builders, so it is
  // newer than the messages of a default page.
  auto msg = wireMsg(id, "alice", content, 1'700'000'500);
  // Without a picture address the message's imageUrls stay as wireMsg left them.
  if (!picUrl.empty()) msg.imageUrls = {picUrl};
  putList(answer, "msgList", std::vector<brisel::Msg>{msg});
  return answer;
}

inline AnswerPacket picAnswer(const std::string& url) {
  AnswerPacket answer;
  answer.body().set("picURL", url);
  return answer;
}

// Whether the body carries exactly `ids` under `name` (a 64-bit list).
inline bool hasIdList(const CommandAttrs& body, const std::string& name, const std::vector<std::int64_t>& ids) {
  // The expected list goes through the same set call as a real body, so both sides are compared in
  // the same stored form. The has check comes first so that at is reached only for a name that is
  // present. An empty ids therefore matches a field that is there and empty, not one left out.
  CommandAttrs expected;
  expected.set(name, ids);
  return body.has(name) && body.map().at(name) == expected.map().at(name);
}

// Signs in, wires the servers and managers before each test and undoes it afterwards. A derived
// fixture that overrides SetUp or TearDown has to call these.
class PrivateMessageTest : public transport_test::TransportTest {
 protected:
  static constexpr const char* kPartner = "dave";
  // The managers key a conversation by the upper-case partner id, so store reads take kSession
  // while requests and answers use kPartner.
  static constexpr const char* kSession = "DAVE";

  static void SetUpTestSuite() {
    TransportTest::SetUpTestSuite();
    registerRichTextServices();
  }

  void SetUp() override {
    TransportTest::SetUp();
    // Commands to the command server, picture uploads to the upload server.
    const auto cmd = server_.port(), up = uploads_.port();
    // Each port is written as two bytes, high byte first: port 50000 is 0xC350 and goes in as
    // 0xC3, 0x50. The ports are known only at run time, so the list is rebuilt for each test.
    config_->setIpList(pf::core::Bytes{2,   0, 1, 1, 127, 0, 0, 1, 0, 0, std::uint8_t(cmd >> 8), std::uint8_t(cmd & 0xff),
                                       0,   4, 1, 127, 0, 0, 1, 0, 0, std::uint8_t(up >> 8), std::uint8_t(up & 0xff)});
    auto account = std::make_shared<NRDataSimpleAccount>();
    // The same account name is written out in postAnswer, storedList and storedConversation, so it
    // has to be changed in all of them together.
    account->setAccountId(std::string("alice"));
    NRConfig::addNewLoginUser(account);
    NRConfig::loadConfigByUn("alice");
    caches_ = NRUnityCacheManager::shareInstance();
    // Background work still runs on a thread of its own, but the join makes the starter return
    // only when it is done, so a test can read the store right afterwards. It is set before the
    // cache system starts so that work begun there is covered too.
    caches_->setBackgroundStarter([](const std::string&, std::function<void()> body) { std::thread(std::move(body)).join(); });
    caches_->initCacheSystemForCurAccount(std::string("alice"));
    // Taken before the storage services are registered in their place; read later, it would hold
    // the test's own services and TearDown would restore the wrong ones.
    previousServices_ = handlerCacheServices();
    registerStorageHandlerServices(caches_->pageCacheDirectory());
    NRRichMediaUploadManager::setSharedManager(std::make_shared<NRRichMediaUploadManager>());
    index_ = NRPrivateMessageIndexManage::create();
    NRPrivateMessageIndexManage::setSharedManager(index_);
    list_ = std::make_shared<ListRecorder>();
    index_->setEngineDelegate(list_);
  }

  void TearDown() override {
    // Held answers are let go first, then the queue is cancelled, and the short pump lets
    // callbacks already queued for the main loop run while the managers still exist.
    server_.release();
    uploads_.release();
    NRHandlerQueue::sharedInstance()->cancelAllOperations();
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(20));
    index_.reset();
    NRPrivateMessageIndexManage::setSharedManager(nullptr);
    NRRichMediaUploadManager::setSharedManager(nullptr);
    caches_->cleanupLastUserFromCache();
    setHandlerCacheServices(previousServices_);
    // Reset only after the cache cleanup, so work started by that cleanup still runs joined.
    caches_->setBackgroundStarter(nullptr);
    TransportTest::TearDown();
  }

  // Repeated calls give the same manager as long as the index is not reset, so a test may compare
  // the pointers.
  std::shared_ptr<NRPrivateMessageSessionManage> session() { return index_->getSessionManageWithHostId(std::string(kPartner)); }

  // A conversation manager with a recorder, its first page delivered.
  std::shared_ptr<NRPrivateMessageSessionManage> openConversation(const std::vector<std::int64_t>& ids) {
    auto s = session();
    s->setEngineDelegate(recorder_);
    // With no ids nothing is requested: the manager comes back with the recorder attached and no
    // page loaded.
    if (!ids.empty()) {
      server_.enqueue(CommandReply::answer(privateAnswer(kPartner, ids)));
      const std::size_t before = recorder_->events.size();
      s->refreshData(20, nullptr);
      // The recorder may hold events of an earlier step, so the wait asks for growth past the old
      // size as well as a refresh as the latest event. Clearing afterwards leaves a test only the
      // reports it causes itself.
      EXPECT_TRUE(waitFor([&] { return recorder_->events.size() > before && recorder_->events.back().rfind("refresh", 0) == 0; }));
      recorder_->events.clear();
    }
    return s;
  }

  template <class P>
  static bool waitFor(P done) {
    const bool got = protocol_test::pumpMainUntil(done);
    // Pumps 50 ms more after the condition holds, so a late or repeated report is recorded too and
    // exact comparisons of the event list catch it. The result is still that of the first wait.
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(50));
    return got;
  }
  static void settle() { protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100)); }

  std::vector<CommandRecord> commandsNamed(const std::string& name) const {
    std::vector<CommandRecord> out;
    // Looks only at the command server; picture uploads arrive at uploads_ and are not found here.
    for (auto& c : server_.commands())
      if (c.functionName == name) out.push_back(c);
    return out;
  }

  // States of the conversation's rows, oldest first.
  std::vector<std::int32_t> states(const std::shared_ptr<NRPrivateMessageSessionManage>& s) {
    std::vector<std::int32_t> out;
    for (std::int32_t r = 0; r < s->getCount(); ++r) out.push_back(s->getPrivateMessageByIndex(r)->msgState());
    return out;
  }

  // What the account's store holds, read from the file as the next start
  // would: the conversation list's entries (partner and message id, in
  // stored order) and the messages of one conversation.
  static std::vector<std::pair<std::string, std::int64_t>> storedList() {
    auto file = std::make_shared<NRPersistentStore>();
    file->setCurAccount(std::string("alice"));
    NRPrivateMessageList msgs;
    NRPrivateUserList users;
    file->loadPrivateMsgForMainPage(&msgs, &users);
    std::vector<std::pair<std::string, std::int64_t>> out;
    // A list the load left null counts as empty, so a test sees an empty vector and not a crash.
    for (const auto& pm : msgs ? *msgs : std::vector<std::shared_ptr<NRDataPrivateMessage>>{})
      out.emplace_back(pm->message()->author().value_or(""), pm->message()->messageId());
    return out;
  }
  static std::vector<std::int64_t> storedConversation(const std::string& sessionId) {
    auto file = std::make_shared<NRPersistentStore>();
    file->setCurAccount(std::string("alice"));
    NRPrivateSimpleAcctDict dict;
    NRPrivateMessageList msgs;
    NRPrivateUserList partners;
    NRSimpleAccountList accounts;
    // The bounds are as wide as their types allow, so the read is not meant to stop at a page's
    // size.
    file->loadPrivateMsgForSessionPage(sessionId, 0, INT64_MAX, INT32_MAX, &dict, &msgs, &partners, &accounts);
    std::vector<std::int64_t> out;
    for (const auto& pm : msgs ? *msgs : std::vector<std::shared_ptr<NRDataPrivateMessage>>{})
      out.push_back(pm->message()->messageId());
    return out;
  }

  nrtest::CommandServer uploads_;
  std::shared_ptr<NRUnityCacheManager> caches_;
  std::shared_ptr<NRHandlerCacheServices> previousServices_;
  std::shared_ptr<NRPrivateMessageIndexManage> index_;
  std::shared_ptr<ListRecorder> list_;
  // Attached to a conversation only by openConversation or by the test itself; until then it stays
  // empty.
  std::shared_ptr<SessionRecorder> recorder_ = std::make_shared<SessionRecorder>();
};

}  // namespace pm_test
