// The specialised handlers with the storage services registered: answers
// reach the real page caches on the handler thread, before delivery.

#include <gtest/gtest.h>

#include "SpecialisedHandlerSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/ProtocolRecords.h"
#include "storage/NRMsgMemoryCacher.h"
#include "storage/NRPageCacheDirectory.h"
#include "storage/NRPrivateMsgCacher.h"
#include "storage/StorageHandlerServices.h"

using handler_test::putList;
using handler_test::wireAccount;
using handler_test::wireMsg;
using handler_test::wirePrivateMsg;
using handler_test::wirePrivateUser;
using nrtest::AnswerPacket;
using nrtest::CommandReply;

namespace {

// Looks at the page cache at the moment the response is delivered.
class CacheProbe : public pf::core::Object {
 public:
  CacheProbe(std::shared_ptr<NRPageCacheDirectory> directory, MsgTypeParam page)
      : directory_(std::move(directory)), page_(page) {}
  // Runs as a delegate of the request, which fixes the moment of the look: whatever is stored
  // after delivery is not counted.
  void take(const std::shared_ptr<NRBaseResponse>&) {
    const auto records = directory_->msgMemoryCacherForPage(page_)->allCachedMsgRecords();
    cachedAtDelivery = records ? static_cast<int>(records->size()) : 0;
  }
  // Stays -1 if take never ran, which differs from 0, delivered while the cache was empty.
  int cachedAtDelivery = -1;

 private:
  std::shared_ptr<NRPageCacheDirectory> directory_;
  MsgTypeParam page_;
};

// The test and the registered services share one directory, so a test can look straight into the
// caches that the handlers fill.
class CacheServicesTest : public handler_test::HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    directory_ = std::make_shared<NRPageCacheDirectory>();
    // Clears the current services and keeps them for TearDown; the storage services are registered
    // after that.
    previous_ = setHandlerCacheServices(nullptr);
    services_ = registerStorageHandlerServices(directory_);
  }
  void TearDown() override {
    setHandlerCacheServices(previous_);
    HandlerTest::TearDown();
  }

  // A page of `count` messages, newest first, ids from `newest` down.
  static AnswerPacket timelineAnswer(std::int64_t newest, int count, bool reachedEnd) {
    AnswerPacket answer;
    // For newest 1005 and count 3 this gives ids 1005, 1004, 1003 by bob, carol, bob, each 60
    // seconds older than the one before.
    std::vector<brisel::Msg> msgs;
    for (int i = 0; i < count; ++i)
      msgs.push_back(wireMsg(newest - i, i % 2 ? "carol" : "bob", "message " + std::to_string(newest - i),
                             1'700'000'000 - i * 60));
    // The list names are the keys the handler looks up in the answer body. Both accounts are sent
    // even when a short page has messages by bob alone.
    putList(answer, "msgList", msgs);
    putList(answer, "refAccountList",
            std::vector<brisel::SimpleAccount>{wireAccount("bob", "Bob"), wireAccount("carol", "Carol")});
    answer.body().set("hasGapEnd", static_cast<std::int8_t>(reachedEnd ? 1 : 0));
    return answer;
  }

  // The four page fields are copied into the request, and they must agree with the page a test
  // later looks up in the directory, or it would inspect another cache. Navigation 0 asks for a
  // first page and 1 for a next page.
  static std::shared_ptr<NRGetMsgListRequest> timelineRequest(MsgTypeParam page, std::uint8_t navigation,
                                                              std::int32_t pageSize) {
    auto r = std::make_shared<NRGetMsgListRequest>();
    r->setMsgType(page.timeLineType);
    r->setContentType(page.msgContentType);
    r->setSubType(page.msgSubType);
    r->setGroupid(page.msgGroupId);
    r->setNavigation(navigation);
    r->setPageSize(pageSize);
    // Both ends are left open, which suits a first page. Tests for a next page overwrite the
    // reference id with that of the last message shown.
    r->setRefMsgId(NRMsgMemoryCacher::kOpenEndMsgId);
    r->setRefEndId(NRMsgMemoryCacher::kOpenEndMsgId);
    return r;
  }

  // Loads a first page of `count` messages into the page's cache.
  void loadFirstPage(MsgTypeParam page, std::int64_t newest, int count) {
    server_.enqueue(CommandReply::answer(timelineAnswer(newest, count, true)));
    // A failed ASSERT returns from this helper alone; the calling test is marked as failed but
    // goes on.
    ASSERT_TRUE(run(timelineRequest(page, 0, count)));
  }

  // Ids in the order the cache holds them, so the comparisons check the sorting too. A cache
  // without a record list gives an empty result.
  static std::vector<std::int64_t> cachedIds(const std::shared_ptr<NRMsgMemoryCacher>& cache) {
    std::vector<std::int64_t> ids;
    const auto records = cache->allCachedMsgRecords();
    if (records)
      for (const auto& r : *records) ids.push_back(r->msgId());
    return ids;
  }

  std::shared_ptr<NRPageCacheDirectory> directory_;
  std::shared_ptr<NRStorageHandlerServices> services_;
  std::shared_ptr<NRHandlerCacheServices> previous_;
};

TEST_F(CacheServicesTest, ATimelinePageIsInItsPageCacheBeforeItIsDelivered) {
  const MsgTypeParam home{0, 0, 0, 0};
  auto probe = std::make_shared<CacheProbe>(directory_, home);
  server_.enqueue(CommandReply::answer(timelineAnswer(1005, 3, true)));
  auto request = timelineRequest(home, 0, 20);
  // Has to be attached before the request runs, or the probe would miss the delivery.
  request->delegates().push_back(NRTargetAction::make(probe, &CacheProbe::take));
  auto response = std::dynamic_pointer_cast<NRGetMsgListResponse>(run(request));
  ASSERT_TRUE(response);

  // Three records already at delivery: the cache was filled first, so a receiver may read it at
  // once.
  EXPECT_EQ(probe->cachedAtDelivery, 3);
  EXPECT_EQ(response->refreshMsgCnt(), 3);
  // The messages are not handed over in the response as well; the receiver gets the count and
  // reads the records from the cache.
  EXPECT_TRUE(response->msgRecordList().empty());
  auto cache = directory_->msgMemoryCacherForPage(home);
  EXPECT_EQ(cachedIds(cache), (std::vector<std::int64_t>{1005, 1004, 1003}));
  // Display records, with their authors and lexed text.
  auto first = cache->msgRecordForCurIndex(0);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->account());
  EXPECT_EQ(first->account()->nickName(), "Bob");
  ASSERT_TRUE(first->elementArray());
  EXPECT_FALSE(first->elementArray()->empty());

  // The same page again brings nothing new.
  server_.enqueue(CommandReply::answer(timelineAnswer(1005, 3, true)));
  response = std::dynamic_pointer_cast<NRGetMsgListResponse>(run(timelineRequest(home, 0, 20)));
  ASSERT_TRUE(response);
  // All three ids are already held, so none counts as new and the cache does not grow.
  EXPECT_EQ(response->refreshMsgCnt(), 0);
  EXPECT_EQ(cachedIds(cache).size(), 3u);
}

TEST_F(CacheServicesTest, ADeletedMessageLeavesEveryPageAndGroupCache) {
  const MsgTypeParam home{0, 0, 0, 0};
  const MsgTypeParam mentions{2, 0, 0, 0};
  const MsgTypeParam group{11, 0, 0, 7};
  loadFirstPage(home, 2003, 3);
  // Two messages, 2003 and 2002, against three in the other caches, so after the deletion a single
  // one is left here.
  loadFirstPage(mentions, 2003, 2);
  loadFirstPage(group, 2003, 3);

  // An empty answer is enough, since the id to remove comes from the request.
  server_.enqueue(CommandReply::answer());
  auto request = std::make_shared<NRDeleteMsgRequest>();
  request->setMsgId(2002);
  ASSERT_TRUE(run(request));

  EXPECT_EQ(cachedIds(directory_->msgMemoryCacherForPage(home)), (std::vector<std::int64_t>{2003, 2001}));
  EXPECT_EQ(cachedIds(directory_->msgMemoryCacherForPage(mentions)), (std::vector<std::int64_t>{2003}));
  EXPECT_EQ(cachedIds(directory_->msgMemoryCacherForPage(group)), (std::vector<std::int64_t>{2003, 2001}));
}

TEST_F(CacheServicesTest, AThreadPageRefreshesForwardCountsInCachesOfItsPageType) {
  const MsgTypeParam home{0, 0, 0, 0};
  const MsgTypeParam homeFiltered{0, 1, 2, 0};
  const MsgTypeParam mentions{2, 0, 0, 0};
  loadFirstPage(home, 3003, 3);
  loadFirstPage(homeFiltered, 3003, 3);
  loadFirstPage(mentions, 3003, 3);

  AnswerPacket answer;
  // The new forward count of the thread's message, which the handler passes on to the caches.
  answer.body().set("tNum", std::int32_t{42});
  server_.enqueue(CommandReply::answer(answer));
  auto request = std::make_shared<NRGetMsgsByThreadRequest>();
  request->setMessageId(3002);
  // Page type 0 is that of home and homeFiltered, which differ just in their other fields;
  // mentions has type 2 and must stay as it was.
  request->setPageType(0);
  ASSERT_TRUE(run(request));

  // Gives -1 when the message is not in the cache, so a lost message cannot pass for one with no
  // forwards.
  auto forwardsOf = [&](MsgTypeParam page) {
    const auto records = directory_->msgMemoryCacherForPage(page)->allCachedMsgRecords();
    if (records)
      for (const auto& r : *records)
        if (r->msgId() == 3002) return r->forwardTimes();
    return -1;
  };
  EXPECT_EQ(forwardsOf(home), 42);
  EXPECT_EQ(forwardsOf(homeFiltered), 42);
  // The same message is held here too, but still with the count it was loaded with.
  EXPECT_EQ(forwardsOf(mentions), 0);
}

TEST_F(CacheServicesTest, ANextTimelinePageComesFromTheCacheFirst) {
  const MsgTypeParam home{0, 0, 0, 0};
  // A first page of 10 answered with 20 messages: the cache holds 20 and
  // shows the first page.
  server_.enqueue(CommandReply::answer(timelineAnswer(4020, 20, true)));
  ASSERT_TRUE(run(timelineRequest(home, 0, 10)));
  auto cache = directory_->msgMemoryCacherForPage(home);
  ASSERT_EQ(cachedIds(cache).size(), 20u);
  ASSERT_EQ(cache->numbersOfMsgRecordForDataSource(), 10);

  // A next page that the cache holds wholly sends nothing.
  auto request = timelineRequest(home, 1, 4);
  // The last message shown, not the last one held: with 10 of 20 shown that is 4011, while the
  // cache goes down to 4001.
  request->setRefMsgId(cache->lastMsgRecordForCurDataSource()->msgId());
  auto response = std::dynamic_pointer_cast<NRGetMsgListResponse>(run(request));
  ASSERT_TRUE(response);
  // The one command is that of the first page, so this request was answered without the server.
  EXPECT_EQ(server_.commandCount(), 1u);
  // 14 of the 20 held messages are now shown, so 6 are left to page through.
  EXPECT_EQ(response->hasNext(), 1);
  EXPECT_TRUE(response->msgList().empty());
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 14);

  // A next page of 15: the cache serves the 6 it still holds and the server
  // is asked only for the other 9, below the oldest cached message.
  server_.enqueue(CommandReply::answer(timelineAnswer(4000, 9, false)));
  request = timelineRequest(home, 1, 15);
  // The display has moved on by four, so the reference is now 4007.
  request->setRefMsgId(cache->lastMsgRecordForCurDataSource()->msgId());
  ASSERT_TRUE(run(request));
  ASSERT_EQ(server_.commandCount(), 2u);
  const auto sent = server_.commands();
  // 15 wanted less the 6 still held, 4006 to 4001.
  EXPECT_EQ(sent[1].body->int32("pageSize"), 9);
  // The handler replaces the reference of the request, 4007, with the oldest cached id. Sending
  // 4007 would fetch messages that the cache already has.
  EXPECT_EQ(sent[1].body->int64("refMsgId"), 4001);
  // 20 held plus the 9 new ones, 4000 to 3992, and all of them are shown.
  EXPECT_EQ(cachedIds(cache).size(), 29u);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 29);
}

// ---- Private messages ------------------------------------------------------------------

AnswerPacket privateAnswer(std::int64_t newest, int count, bool reachedEnd) {
  AnswerPacket answer;
  // Ids count down from the newest in steps of 60 seconds, as in timelineAnswer, but with dave as
  // the author of each message.
  std::vector<brisel::PrivateMsg> msgs;
  for (int i = 0; i < count; ++i) msgs.push_back(wirePrivateMsg(newest - i, "dave", 1'700'000'000 - i * 60));
  putList(answer, "privateMsgList", msgs);
  putList(answer, "privateUserList", std::vector<brisel::PrivateUser>{wirePrivateUser("dave", "Dave")});
  putList(answer, "refAccountList", std::vector<brisel::SimpleAccount>{wireAccount("dave", "Dave")});
  answer.body().set("hasGapEnd", static_cast<std::int8_t>(reachedEnd ? 1 : 0));
  return answer;
}

std::shared_ptr<NRGetPrivateMsgListRequest> conversationRequest(std::uint8_t navigation, std::int32_t pageSize) {
  auto r = std::make_shared<NRGetPrivateMsgListRequest>();
  // The message type picks a conversation rather than the main page, and the host id names whose.
  // Unlike the timeline request, this one carries a reference time that has to be left open too.
  r->setMsgType(NRGetPrivateMsgListHandler::kMsgTypeSessionPage);
  r->setHostId(std::string("dave"));
  r->setNavigation(navigation);
  r->setPageSize(pageSize);
  r->setRefMsgId(NRPrivateMsgCacher::kOpenEndMsgId);
  r->setRefTime(NRPrivateMsgCacher::kOpenEndMsgTime);
  r->setRefEndId(NRPrivateMsgCacher::kOpenEndMsgId);
  return r;
}

TEST_F(CacheServicesTest, PrivatePagesAreStoredAndServedFromTheConversationCache) {
  // 30 messages for a page size of 20: more than was asked for, so that some are held in the cache
  // without being shown.
  server_.enqueue(CommandReply::answer(privateAnswer(5030, 30, true)));
  auto response = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(run(conversationRequest(0, 20)));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->retNewMsgCnt(), 30);
  // Lower and upper case name the same conversation.
  auto cache = directory_->privateMsgCacherForSessionPage("DAVE");
  EXPECT_EQ(cache, directory_->privateMsgCacherForSessionPage("dave"));
  EXPECT_EQ(cache->totalMsgRecordCnt(), 30);
  // Read from the cache rather than fixed here. The two checks below make sure that one part is
  // shown and another is left, since the next step needs both.
  const std::int32_t shown = cache->numbersOfMsgRecordForDataSource();
  ASSERT_GT(shown, 0);
  ASSERT_LT(shown, 30);

  // The next page of the records already held: no command.
  auto next = conversationRequest(1, 30 - shown);
  next->setRefMsgId(cache->lastMsgRecordForDataSource()->messageRecord()->msgId());
  response = std::dynamic_pointer_cast<NRGetPrivateMsgListResponse>(run(next));
  ASSERT_TRUE(response);
  // Still just the command of the first page.
  EXPECT_EQ(server_.commandCount(), 1u);
  EXPECT_EQ(cache->numbersOfMsgRecordForDataSource(), 30);
  EXPECT_EQ(response->hasNext(), 0);  // everything held is shown
}

}  // namespace
